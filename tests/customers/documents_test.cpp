#include "customers/customer.h"
#include "customers/documents.h"
#include "customers/owned_record.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/files.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using qd::DocumentRow;
using qd::store::Table;

namespace {

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        qd::openTable(sldoc, qd::TableId::Documents, office.data(), true);
        folder = qd::documentFolder(qd::programLog(office.prog()), office.data());
        fs::create_directories(office.root() + "/home");
    }
    // A file the operator chooses, outside the document folder.
    std::string chosen(const std::string& name, const std::string& bytes) {
        const std::string p = office.root() + "/home/" + name;
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::vector<DocumentRow> rows(std::initializer_list<std::pair<int, DocumentRow>> filled) {
        std::vector<DocumentRow> r(qd::kDocumentRows);
        for (const auto& [n, row] : filled) r[n - 1] = row;
        return r;
    }

    qdtest::Office office;
    Table sldoc;
    std::string folder;
};

TEST_F(Documents, attachingCopiesUnderTheCustomersPrefixOnceAndProposesTheDescription) {
    EXPECT_EQ(folder, office.data() + "DOCRUN");
    const std::string src = chosen("계약서.hwp", "v1");
    const qd::AttachPlan p = qd::planAttach(sldoc, folder, "1", "가나 다", src);
    EXPECT_EQ(p.target, "가나다_계약서.hwp");
    EXPECT_FALSE(p.exists);
    EXPECT_TRUE(qd::copyDocument(folder, src, p.target, false));
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서.hwp"), "v1");
    EXPECT_EQ(qd::documentDescription(fs::path(src).filename().string()), "계약서");
    // The folder's own file chosen again is itself; a prefixed copy from
    // elsewhere keeps one prefix.
    EXPECT_TRUE(qd::planAttach(sldoc, folder, "1", "가나 다", folder + "/가나다_계약서.hwp").sameFile);
    EXPECT_EQ(qd::planAttach(sldoc, folder, "1", "가나 다", chosen("가나다_계약서.hwp", "v1")).target,
              "가나다_계약서.hwp");
    EXPECT_EQ(qd::documentPrefix("a\\b/c:d*e?f\"g<h>i|j k"), "abcdefghijk_");
}

TEST_F(Documents, anotherCustomersFileOfTheSameNameIsNeverOverwritten) {
    // Customer 1, named 가나다, has its contract in the folder.
    qd::copyDocument(folder, chosen("계약서.hwp", "first"), "가나다_계약서.hwp", false);
    qd::saveDocuments(sldoc, "1", rows({{1, {"계약서", "가나다_계약서.hwp"}}}));
    // Customer 2 has the same name and attaches a different contract.
    const std::string other = chosen("계약서.hwp", "second");
    const qd::AttachPlan p = qd::planAttach(sldoc, folder, "2", "가나다", other);
    EXPECT_TRUE(p.exists);
    EXPECT_FALSE(p.identical);
    EXPECT_TRUE(p.usedByOthers);
    EXPECT_EQ(p.freeName, "가나다_계약서 (2).hwp");
    // Without overwrite an existing name is kept, whatever was planned.
    EXPECT_FALSE(qd::copyDocument(folder, other, p.target, false));
    EXPECT_TRUE(qd::copyDocument(folder, other, p.freeName, false));
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서.hwp"), "first");
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서 (2).hwp"), "second");
    // Customer 1's own file, not named by anyone else, may be replaced.
    const qd::AttachPlan own = qd::planAttach(sldoc, folder, "1", "가나다", chosen("계약서.hwp", "new"));
    EXPECT_TRUE(own.exists);
    EXPECT_FALSE(own.usedByOthers);
    EXPECT_TRUE(qd::copyDocument(folder, office.root() + "/home/계약서.hwp", own.target, true));
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서.hwp"), "new");
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(Documents, twoPcsAttachingUnderTheSameNameEachGetANameOfTheirOwn) {
    // Customer 1's contract is there; customers 2 and 3, both named 가나다,
    // attach files of the same name on two PCs that looked at the folder at
    // the same moment.
    qd::copyDocument(folder, chosen("계약서.hwp", "first"), "가나다_계약서.hwp", false);
    qd::saveDocuments(sldoc, "1", rows({{1, {"계약서", "가나다_계약서.hwp"}}}));
    Table other;
    qd::openTable(other, qd::TableId::Documents, office.data(), true);
    struct Case {
        const char* chosenName;  // what both PCs attach
        const char* aGets;       // the name both planned with
        const char* bGets;       // the later copy's name
    };
    for (const Case& c : {Case{"계약서.hwp", "가나다_계약서 (2).hwp", "가나다_계약서 (3).hwp"},
                          Case{"견적.xls", "가나다_견적.xls", "가나다_견적 (2).xls"}}) {
        SCOPED_TRACE(c.chosenName);
        const std::string a = chosen(std::string("A/") + c.chosenName, "from A");
        const std::string b = chosen(std::string("B/") + c.chosenName, "from B");
        const qd::AttachPlan planA = qd::planAttach(sldoc, folder, "2", "가나다", a);
        const qd::AttachPlan planB = qd::planAttach(other, folder, "3", "가나다", b);
        ASSERT_EQ(planA.exists ? planA.freeName : planA.target, c.aGets);
        ASSERT_EQ(planB.exists ? planB.freeName : planB.target, c.aGets);
        const qd::Attached gotA = qd::attachDocument(folder, a, planA, false);
        const qd::Attached gotB = qd::attachDocument(folder, b, planB, false);
        EXPECT_EQ(gotA.name, c.aGets);
        EXPECT_FALSE(gotA.takenMeanwhile);
        EXPECT_EQ(gotB.name, c.bGets);
        EXPECT_TRUE(gotB.takenMeanwhile);
        EXPECT_EQ(qdtest::readFile(folder + "/" + c.aGets), "from A");
        EXPECT_EQ(qdtest::readFile(folder + "/" + c.bGets), "from B");
    }
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서.hwp"), "first");

    // Many attaches at once from two threads: every copy lands under a name
    // of its own with its own bytes.
    std::vector<std::pair<std::string, std::string>> got[2];  // name, bytes
    const std::string srcs[2] = {chosen("T0/x.txt", ""), chosen("T1/x.txt", "")};
    auto attachMany = [&](int who) {
        Table t;
        qd::openTable(t, qd::TableId::Documents, office.data(), true);
        for (int i = 0; i < 20; ++i) {
            const std::string bytes = "thread " + std::to_string(who) + " #" + std::to_string(i);
            std::ofstream(srcs[who], std::ios::binary | std::ios::trunc) << bytes;
            const qd::AttachPlan p = qd::planAttach(t, folder, "4", "동시", srcs[who]);
            got[who].emplace_back(qd::attachDocument(folder, srcs[who], p, false).name, bytes);
        }
    };
    std::thread t0(attachMany, 0), t1(attachMany, 1);
    t0.join();
    t1.join();
    std::set<std::string> all;
    for (int who : {0, 1})
        for (const auto& [name, bytes] : got[who]) {
            EXPECT_TRUE(all.insert(name).second) << name;
            EXPECT_EQ(qdtest::readFile(folder + "/" + name), bytes) << name;
        }
    EXPECT_EQ(all.size(), 40u);
}

TEST_F(Documents, attachingDoesWhatThePlanAndTheAnswerSay) {
    qd::copyDocument(folder, chosen("계약서.hwp", "old"), "가_계약서.hwp", false);
    struct Case {
        const char* bytes;
        bool overwrite;
        const char* name;
        bool copied;
        const char* targetAfter;
    };
    for (const Case& c : {Case{"old", false, "가_계약서.hwp", false, "old"},   // same bytes: nothing
                          Case{"new", false, "가_계약서 (2).hwp", true, "old"},  // "no": a free name
                          Case{"new", true, "가_계약서.hwp", true, "new"}}) {    // "yes": replaced
        SCOPED_TRACE(c.name);
        const std::string src = chosen("계약서.hwp", c.bytes);
        const qd::AttachPlan p = qd::planAttach(sldoc, folder, "1", "가", src);
        EXPECT_EQ(qd::attachNeedsQuestion(p), std::string(c.bytes) != "old");
        const qd::Attached got = qd::attachDocument(folder, src, p, c.overwrite);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.copied, c.copied);
        EXPECT_EQ(qdtest::readFile(folder + "/가_계약서.hwp"), c.targetAfter);
    }
    // A copy that fails is a failure, never an attached file.
    const qd::AttachPlan p = qd::planAttach(sldoc, folder, "1", "가", chosen("없음.hwp", "x"));
    fs::remove(office.root() + "/home/없음.hwp");
    EXPECT_THROW(qd::attachDocument(folder, office.root() + "/home/없음.hwp", p, false), std::runtime_error);
    EXPECT_FALSE(fs::exists(folder + "/가_없음.hwp"));
}

TEST_F(Documents, savedRowsCloseTheirGapsAndTwoPcsKeepOneRecordPerCustomer) {
    Table other;
    qd::openTable(other, qd::TableId::Documents, office.data(), true);
    EXPECT_EQ(qd::saveDocuments(sldoc, "7", rows({{2, {"계약서", "a.hwp"}}, {5, {"", "b.xls"}},
                                                  {6, {"설명만", ""}}})),
              2);
    // The other PC had the customer without documents and saves its own.
    EXPECT_EQ(qd::saveDocuments(other, "7", rows({{1, {"견적", "c.doc"}}})), 1);
    const auto back = qd::loadDocuments(sldoc, "7");
    EXPECT_EQ(back[0].file, "c.doc");
    EXPECT_EQ(back[0].description, "견적");
    EXPECT_EQ(back[1].file, "");
    EXPECT_EQ(qd::documentCount(sldoc, "7"), 1);
    EXPECT_EQ(sldoc.count(), 1);
    qd::saveDocuments(sldoc, "7", rows({{2, {"계약서", "a.hwp"}}, {5, {"", "b.xls"}}}));
    EXPECT_EQ(qd::documentCount(other, "7"), 2);
    const auto two = qd::loadDocuments(other, "7");
    EXPECT_EQ(two[0].file + "," + two[1].file + "," + two[2].file, "a.hwp,b.xls,");
    EXPECT_EQ(qd::documentCount(other, "8"), 0);
    EXPECT_THROW(qd::saveDocuments(other, "", rows({{1, {"", "x.doc"}}})), qd::CustomerError);
    EXPECT_EQ(sldoc.count(), 1);
}

TEST_F(Documents, storedNamesThatLeaveTheFolderAreNeverUsed) {
    std::ofstream(office.data() + "secret.txt") << "x";
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"../secret.txt", false}, {"..", false},       {"a/b", false},
                 {"a\\b", false},          {"", false},         {" a.txt", false},
                 {"a\x01.txt", false},     {"a..b.txt", true},  {"가나다_계약서.hwp", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qd::plainFileName(c.name), c.plain);
        EXPECT_EQ(qd::documentPath(folder, c.name).empty(), !c.plain);
    }
    EXPECT_FALSE(qd::documentExists(folder, "../secret.txt"));
    EXPECT_THROW(qd::planAttach(sldoc, folder, "1", "가", chosen("a\x01.txt", "1")), std::invalid_argument);
    EXPECT_EQ(qd::planAttach(sldoc, folder, "1", "../..", chosen("x.txt", "1")).target, "...._x.txt");
}

TEST_F(Documents, theFolderComesFromTheSettingsWithEitherSeparator) {
    const std::string log = qd::programLog(office.prog());
    EXPECT_FALSE(qd::documentFolderSet(log));
    EXPECT_EQ(qd::proposedDocumentFolder("//server/share/QUICK/"), "//server/DOCRUN");
    EXPECT_EQ(qd::proposedDocumentFolder("\\\\server\\share"), "//server/DOCRUN");
    EXPECT_EQ(qd::proposedDocumentFolder("/srv/quick/"), "/srv/quick/DOCRUN");
    qd::setDocumentFolder(log, "\\\\server\\docs\\");
    EXPECT_TRUE(qd::documentFolderSet(log));
    EXPECT_EQ(qd::documentFolder(log, office.data()), "//server/docs");
}

TEST_F(Documents, deletingACustomersDocumentsKeepsFilesOthersStillName) {
    qd::copyDocument(folder, chosen("a.hwp", "a"), "가_a.hwp", false);
    qd::copyDocument(folder, chosen("b.hwp", "b"), "공유.hwp", false);
    qd::saveDocuments(sldoc, "1", rows({{1, {"", "가_a.hwp"}}, {2, {"", "공유.hwp"}}, {3, {"", "없음.hwp"}}}));
    qd::saveDocuments(sldoc, "2", rows({{1, {"", "공유.hwp"}}}));
    std::vector<std::string> problems;
    const qd::DocumentsDeleted d = qd::deleteDocuments(sldoc, folder, "1", problems);
    EXPECT_TRUE(d.record);
    EXPECT_EQ(d.files, 1);
    EXPECT_FALSE(qd::deleteDocuments(sldoc, folder, "1", problems).record);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(fs::exists(folder + "/가_a.hwp"));
    EXPECT_TRUE(fs::exists(folder + "/공유.hwp"));
    EXPECT_EQ(qd::documentCount(sldoc, "1"), 0);
    EXPECT_EQ(qd::documentCount(sldoc, "2"), 1);
}

TEST_F(Documents, aRecordAnotherPcAddsBetweenTheLookAndTheLockIsWrittenNotAddedAgain) {
    Table other;
    qd::openTable(other, qd::TableId::Documents, office.data(), true);
    const std::string key = "M         9";
    int looks = 0;
    auto find = [&] {
        // The other PC saves the customer's first documents right after
        // this one found none.
        if (looks++ == 0) {
            qd::saveDocuments(other, "9", rows({{1, {"다른 PC", "a.doc"}}}));
            return false;
        }
        sldoc.setOrder("SLDOC01");
        return sldoc.seekExact(key) && !sldoc.deleted();
    };
    qd::writeOwnedRecord(sldoc, find, [&] {
        sldoc.replace("SLDOC01", key);
        sldoc.replace("SLDOC11", "이 PC");
    });
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(sldoc.count(), 1);
    EXPECT_EQ(qd::loadDocuments(other, "9")[0].description, "이 PC");
}

}  // namespace
