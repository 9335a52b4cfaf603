#include "customers/anniversaries.h"
#include "customers/companion.h"
#include "customers/documents.h"
#include "customers/customer_table.h"
#include "customers/guest_book.h"
#include "customers/guest_lists.h"
#include "store/changelog.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using qd::Customer;
using qd::CustomerError;
using qd::GuestBook;
using qd::GuestMode;
using qd::GuestSaveResult;
using qd::TableId;
using qd::store::Table;

namespace {

Customer person(const std::string& number, const std::string& name,
                const std::string& phone = "02-555-1234") {
    Customer c;
    c.SLM05 = number;
    c.SLM01 = name;
    c.SLM34 = phone;
    c.SLM07 = "2026.01.05";
    c.SLM31 = "123-456";
    c.SLM32 = "서울 중구 태평로";
    c.SLM33 = "1가 31";
    return c;
}

class GuestBookTest : public ::testing::Test {
protected:
    std::string add(const Customer& c) { return office_.addCustomer(c); }

    void addHistory(const std::string& number, const std::string& date, const std::string& time,
                    const std::string& from = "시청", long long fare = 5000, long long owed = 0,
                    const std::string& paid = "") {
        Table t;
        qd::openTable(t, TableId::OrderHistory, office_.data(), false);
        t.appendBlank();
        const int r = t.recNo();
        t.replace("TSH00", "260105-" + std::to_string(++orders_));
        t.replace("TSH01", date);
        t.replace("TSH02", time);
        t.replace("TSH03", qd::customerKey(number));
        t.replace("TSH16", from);
        t.replace("TSH17", "역삼동");
        t.replaceInteger("TSH07", fare);
        t.replaceInteger("TSH09", owed);
        t.replace("TSH11", paid);
        t.unlock(r);
        t.commit();
    }
    int historyCount(const std::string& number) {
        Table t;
        qd::openTable(t, TableId::OrderHistory, office_.data(), false);
        int n = 0;
        for (t.goTop(); !t.eof(); t.skip(1))
            if (t.getString("TSH03") == qd::customerKey(number)) ++n;
        return n;
    }
    // The change log's lines as "action before after", oldest first.
    std::vector<std::string> logLines() {
        Table t;
        qd::openTable(t, TableId::ChangeLog, office_.data(), false);
        t.setOrder(0);
        std::vector<std::string> out;
        for (t.goTop(); !t.eof(); t.skip(1))
            out.push_back(t.getTrimmed("SLEVENT04") + "|" + qd::trim(t.getString("SLEVENT05")) +
                          "|" + qd::trim(t.getString("SLEVENT06")));
        return out;
    }
    // The table codes of the last n change-log lines.
    std::vector<std::string> logCodes(std::size_t n) {
        Table t;
        qd::openTable(t, TableId::ChangeLog, office_.data(), false);
        t.setOrder(0);
        std::vector<std::string> out;
        for (t.goTop(); !t.eof(); t.skip(1)) out.push_back(t.getTrimmed("SLEVENT03"));
        return std::vector<std::string>(out.end() - std::ptrdiff_t(std::min(n, out.size())), out.end());
    }
    void touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }

    qdtest::Office office_;
    int orders_ = 0;
};

// ---- small rules ----

TEST(GuestRules, SortKeysAndSavedOrders) {
    const std::vector<std::pair<char, int>> keys{{'1', 1}, {'9', 9}, {'A', 10}, {'a', 10},
                                                 {'B', 11}, {'b', 11}, {'0', 0}, {'C', 0}};
    for (const auto& [key, order] : keys) EXPECT_EQ(qd::guestSortOrderForKey(key), order) << key;
    const std::vector<std::pair<std::string, int>> saved{
        {"1", 1}, {"11", 11}, {" 7 ", 7}, {"0", 1}, {"12", 1}, {"", 1}, {"x", 1}, {"-3", 1}};
    for (const auto& [text, order] : saved) EXPECT_EQ(qd::guestSortFromText(text), order) << text;
    EXPECT_EQ(qd::guestSortItem(11), "B.실적금액순");
    EXPECT_EQ(qd::guestSortLabel(3), "고객번호순");
    EXPECT_EQ(qd::guestSortLabel(12), "");
}

TEST(GuestRules, WebLoginLengths) {
    // Characters count, not bytes: two Hangul syllables are two characters.
    const std::vector<std::pair<std::string, bool>> cases{
        {"", true}, {"   ", true}, {"abc", false}, {"abcd", true}, {"가나다", false},
        {"가나다라", true}, {"a", false}};
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(qd::webIdProblem(text).empty(), ok) << text;
        EXPECT_EQ(qd::webPasswordProblem(text).empty(), ok) << text;
    }
    EXPECT_EQ(qd::webIdProblem("abc"), "아이디(ID)는 공백이거나 네자리 이상입력하셔야합니다.");
    // The mask tells nothing of the length.
    EXPECT_EQ(qd::maskedPassword("비번12"), qd::kPasswordMask);
    EXPECT_EQ(qd::maskedPassword("a-much-longer-one"), qd::kPasswordMask);
    EXPECT_EQ(qd::maskedPassword("  "), "");
    // Typing over the mask keeps only what was typed.
    const std::vector<std::pair<std::string, std::string>> typed{
        {"********", ""}, {"", ""}, {"new1", "new1"}, {"****pw12****", "pw12"},
        {"********x", "x"}, {"y********", "y"}, {"***", ""}};
    for (const auto& [text, got] : typed) EXPECT_EQ(qd::typedOverMask(qd::kPasswordMask, text), got) << text;
}

TEST(GuestRules, CounterLogTexts) {
    EXPECT_EQ(qd::counterLogText("TBM05", -15000), "05-15000");
    EXPECT_EQ(qd::counterLogText("TBM04", 3), "04+3");
    EXPECT_EQ(qd::counterLogText("TBM10", 9999999), "10+9999999");
    EXPECT_THROW(qd::counterLogText("TBM10", -10000000), CustomerError);
}

// ---- new customers ----

TEST_F(GuestBookTest, FirstCustomerOfAnEmptyTableIsNumberOne) {
    GuestBook book(office_.data());
    EXPECT_FALSE(book.hasCurrent());
    const auto entry = book.beginNew(true);
    EXPECT_EQ(entry.customer.SLM05, "         1");
    EXPECT_EQ(entry.lastNumber, "         0");
    EXPECT_EQ(entry.customer.SLM49, "1");
    EXPECT_EQ(entry.customer.SLM39, "2");
    EXPECT_EQ(entry.customer.SLM12, "01");
    EXPECT_EQ(entry.customer.TBM12, "오프라인");
    EXPECT_EQ(book.mode(), GuestMode::New);

    Customer c = entry.customer;
    c.SLM01 = "한빛상사";
    c.TBM05 = 999999;  // a counter typed into the new entry is not stored
    const auto out = book.save(c, "첫 메모\n둘째 줄");
    EXPECT_EQ(out.result, GuestSaveResult::Saved);
    EXPECT_EQ(out.number, "         1");
    EXPECT_EQ(book.mode(), GuestMode::View);
    EXPECT_EQ(book.current().SLM01, "한빛상사");
    EXPECT_EQ(book.current().TBM05, 0);
    EXPECT_EQ(book.memo(), "첫 메모\n둘째 줄");
    EXPECT_EQ(logLines(), (std::vector<std::string>{"입력|1|"}));
}

TEST_F(GuestBookTest, TakenNumberAsksAndWritesNothingUntilTheNextIsTaken) {
    add(person("7", "기존"));
    GuestBook book(office_.data());
    book.beginNew(false);
    Customer c = person("7", "새고객");
    const int before = book.physicalCount();
    const auto refused = book.save(c, "메모");
    EXPECT_EQ(refused.result, GuestSaveResult::NumberTaken);
    EXPECT_EQ(book.mode(), GuestMode::New);  // the window stays in 입력
    EXPECT_EQ(book.physicalCount(), before);
    EXPECT_FALSE(fs::exists(qd::memoPath(office_.data(), "7")));

    const auto taken = book.save(c, "", true);
    EXPECT_EQ(taken.result, GuestSaveResult::Saved);
    EXPECT_EQ(taken.number, "         8");
    EXPECT_EQ(book.current().SLM01, "새고객");
}

TEST_F(GuestBookTest, TwoPcsOfferingOneNumberNeverStoreItTwice) {
    GuestBook a(office_.data()), b(office_.data());
    const std::string offeredA = a.beginNew(false).customer.SLM05;
    const std::string offeredB = b.beginNew(false).customer.SLM05;
    ASSERT_EQ(offeredA, offeredB);
    EXPECT_EQ(a.save(person(offeredA, "가"), "").result, GuestSaveResult::Saved);
    EXPECT_EQ(b.save(person(offeredB, "나"), "").result, GuestSaveResult::NumberTaken);
    const auto second = b.save(person(offeredB, "나"), "", true);
    EXPECT_EQ(second.number, "         2");
    Table t;
    qd::openTable(t, TableId::Customers, office_.data(), false);
    EXPECT_EQ(t.count(), 2);
}

TEST_F(GuestBookTest, NumberThatCannotNameAFileIsRefusedBeforeAnythingIsWritten) {
    GuestBook book(office_.data());
    for (const char* number : {"../x", "a/b", "a\\b", "..", "1\t2"}) {
        book.beginNew(false);
        EXPECT_THROW(book.save(person(number, "가"), "메모"), CustomerError) << number;
        EXPECT_EQ(book.physicalCount(), 0) << number;
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(GuestBookTest, MemoThatCannotBeStoredLeavesNoCustomer) {
    GuestBook book(office_.data());
    book.beginNew(false);
    EXPECT_THROW(book.save(person("1", "가"), "smile 😀"), CustomerError);
    EXPECT_EQ(book.physicalCount(), 0);
}

TEST_F(GuestBookTest, MemoFailingAfterTheRecordIsToldAndTheEntryEndsSoNothingIsEnteredTwice) {
    GuestBook book(office_.data());
    book.beginNew(false);
    // A folder where the memo file should go: the record is written, the memo cannot be.
    fs::create_directories(qd::memoPath(office_.data(), "1"));
    const qd::GuestSaveOutcome out = book.save(person("1", "가"), "메모");
    EXPECT_EQ(out.result, GuestSaveResult::Saved);
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems[0].rfind("메모: ", 0), 0u) << out.problems[0];
    EXPECT_EQ(book.mode(), GuestMode::View);
    EXPECT_EQ(book.physicalCount(), 1);
}

// ---- editing and the counters ----

TEST_F(GuestBookTest, EditKeepsOtherPcsCounterDeltasAndACreditBalance) {
    add(person("1", "한빛"));
    GuestBook a(office_.data());
    ASSERT_TRUE(a.goNumber("1"));
    ASSERT_TRUE(a.beginEdit());
    Customer edited = a.current();  // what the window shows: TBM05 0, TBM10 0

    // Meanwhile an order on another PC and a payment beyond the balance.
    {
        Table tbm;
        qd::openTable(tbm, TableId::Customers, office_.data(), false);
        qd::correctCounters(tbm, "1", {1, 12000, -3000, 1}, nullptr);
    }
    edited.SLM01 = "한빛상사";
    edited.SLM05 = "99";  // the number cannot change in 수정
    edited.TBM04 = 0;
    edited.TBM05 = 0;
    edited.TBM10 = 3000;  // the sign typed away is not stored either
    a.save(edited, "");
    const Customer stored = a.current();
    EXPECT_EQ(stored.SLM05, "         1");
    EXPECT_EQ(stored.SLM01, "한빛상사");
    EXPECT_EQ(stored.TBM04, 1);
    EXPECT_EQ(stored.TBM05, 12000);
    EXPECT_EQ(stored.TBM10, -3000);
    EXPECT_EQ(stored.TBM11, 1);
    EXPECT_EQ(logLines().back(), "수정|1|1");
}

// The memo of a 수정 is written only when it was changed in this entry, and
// only over the memo the entry started from; another PC (a second book on
// the same folder) saves its memo in between.
TEST_F(GuestBookTest, EditWritesTheMemoOnlyWhenChangedHereAndNeverOverAnotherPcsMemo) {
    struct Case {
        const char* name;
        const char* shown;   // the memo when the entry started ("" none)
        const char* other;   // what the other PC saves meanwhile (nullptr: nothing)
        const char* typed;   // the memo at the save here
        const char* stored;  // the memo afterwards ("" no file)
        bool clash;          // the save asks first
    };
    const std::vector<Case> cases{
        {"untouched memo keeps the other PC's", "가 메모", "나 메모", "가 메모", "나 메모", false},
        {"none shown, the other PC's new memo stays", "", "다 메모", "", "다 메모", false},
        {"changed here, nobody else", "가 메모", nullptr, "가 메모\n추가", "가 메모\n추가", false},
        {"cleared here removes the file", "가 메모", nullptr, "", "", false},
        {"both changed: asked", "가 메모", "나 메모", "라 메모", "나 메모", true},
    };
    int n = 0;
    for (const Case& k : cases) {
        const std::string number = std::to_string(++n);
        add(person(number, "가"));
        if (*k.shown) qd::saveMemo(office_.data(), number, k.shown);
        GuestBook a(office_.data()), b(office_.data());
        ASSERT_TRUE(a.goNumber(number));
        ASSERT_TRUE(a.beginEdit());
        EXPECT_EQ(a.memoBase(), k.shown) << k.name;
        if (k.other) {
            ASSERT_TRUE(b.goNumber(number));
            ASSERT_TRUE(b.beginEdit());
            ASSERT_EQ(b.save(b.editBase(), k.other).result, GuestSaveResult::Saved) << k.name;
        }
        Customer edited = a.editBase();
        edited.SLM02 = "담당";  // the master data changes too
        const qd::GuestSaveOutcome out = a.save(edited, k.typed);
        if (k.clash) {
            ASSERT_EQ(out.result, GuestSaveResult::Clash) << k.name;
            ASSERT_EQ(out.clashes.size(), 1u) << k.name;
            EXPECT_EQ(out.clashes[0].field, qd::kMemoClashField);
            EXPECT_EQ(out.clashes[0].theirs, k.other);
            EXPECT_EQ(a.current().SLM02, "") << "nothing is written before the answer";
            a.settleClashes(false);  // the other PC's memo stays
            EXPECT_EQ(a.save(edited, k.typed).result, GuestSaveResult::Saved) << k.name;
        } else {
            EXPECT_EQ(out.result, GuestSaveResult::Saved) << k.name;
            EXPECT_TRUE(out.problems.empty()) << k.name;
        }
        EXPECT_EQ(qd::loadMemo(office_.data(), number), k.stored) << k.name;
        EXPECT_EQ(fs::exists(qd::memoPath(office_.data(), number)), *k.stored != 0) << k.name;
        EXPECT_EQ(a.current().SLM02, "담당") << k.name;
    }
}

TEST_F(GuestBookTest, MemoClashAnsweredForThisPcWritesTheTypedMemo) {
    add(person("1", "가"));
    qd::saveMemo(office_.data(), "1", "처음");
    GuestBook a(office_.data()), b(office_.data());
    ASSERT_TRUE(a.goNumber("1"));
    ASSERT_TRUE(b.goNumber("1"));
    a.beginEdit();
    b.beginEdit();
    ASSERT_EQ(b.save(b.editBase(), "다른 PC").result, GuestSaveResult::Saved);
    ASSERT_EQ(a.save(a.editBase(), "이 PC").result, GuestSaveResult::Clash);
    a.settleClashes(true);
    EXPECT_EQ(a.save(a.editBase(), "이 PC").result, GuestSaveResult::Saved);
    EXPECT_EQ(qd::loadMemo(office_.data(), "1"), "이 PC");
    // The memo window's save goes over the text it opened with only.
    EXPECT_FALSE(b.saveMemoText("다른 PC", "늦은 메모").saved);
    EXPECT_TRUE(b.saveMemoText("이 PC", "새 메모").saved);
    EXPECT_EQ(qd::loadMemo(office_.data(), "1"), "새 메모");
}

// 수정 writes only the fields changed here onto the record as it is now;
// the fields another PC changed meanwhile stay, and the same field changed on
// both sides is asked about before anything is written.
TEST_F(GuestBookTest, EditMergesOntoAnotherPcsChangesAndAsksWhenTheSameFieldChanged) {
    add(person("1", "한빛"));
    GuestBook a(office_.data()), b(office_.data());
    ASSERT_TRUE(a.goNumber("1"));
    ASSERT_TRUE(b.goNumber("1"));
    ASSERT_TRUE(a.beginEdit());
    ASSERT_TRUE(b.beginEdit());
    Customer theirs = b.editBase();
    theirs.SLM34 = "02-777-8888";
    theirs.SLM02 = "김담당";
    theirs.SLM49 = "0";
    ASSERT_EQ(b.save(theirs, "").result, GuestSaveResult::Saved);

    Customer mine = a.editBase();
    mine.SLM32 = "서울 종로구 세종로";
    mine.TBM21 = "광화문 앞";
    const std::size_t logBefore = logLines().size();
    ASSERT_EQ(a.save(mine, "").result, GuestSaveResult::Saved);
    Customer stored = a.current();
    EXPECT_EQ(stored.SLM34, "02-777-8888");
    EXPECT_EQ(stored.SLM02, "김담당");
    EXPECT_EQ(stored.SLM49, "0");
    EXPECT_EQ(stored.SLM32, "서울 종로구 세종로");
    EXPECT_EQ(stored.TBM21, "광화문 앞");
    // The search texts come from the merged record: both phones' PCs find it.
    EXPECT_NE(stored.SLM65.find("027778888"), std::string::npos) << stored.SLM65;
    EXPECT_NE(stored.SLM66.find("종로구"), std::string::npos) << stored.SLM66;
    EXPECT_EQ(logLines().size(), logBefore + 1);

    // An entry saved with nothing changed writes and logs nothing.
    ASSERT_TRUE(a.beginEdit());
    ASSERT_EQ(a.save(a.editBase(), "").result, GuestSaveResult::Saved);
    EXPECT_EQ(logLines().size(), logBefore + 1);

    // The same field on both sides: asked, nothing written until answered.
    for (const bool keepMine : {true, false}) {
        ASSERT_TRUE(a.beginEdit());
        ASSERT_TRUE(b.beginEdit());
        theirs = b.editBase();
        theirs.SLM02 = keepMine ? "박담당" : "최담당";
        ASSERT_EQ(b.save(theirs, "").result, GuestSaveResult::Saved);
        mine = a.editBase();
        mine.SLM02 = keepMine ? "이담당" : "정담당";
        mine.SLM33 = keepMine ? "2가 10" : "3가 20";
        qd::GuestSaveOutcome out = a.save(mine, "");
        ASSERT_EQ(out.result, GuestSaveResult::Clash);
        ASSERT_EQ(out.clashes.size(), 1u);
        EXPECT_EQ(out.clashes[0].field, "SLM02");
        EXPECT_EQ(out.clashes[0].mine, mine.SLM02);
        EXPECT_EQ(out.clashes[0].theirs, theirs.SLM02);
        EXPECT_NE(qd::clashQuestion(out.clashes).find("담당자명: 다른 PC \"" + theirs.SLM02 + "\""),
                  std::string::npos);
        EXPECT_EQ(a.mode(), GuestMode::Edit);
        EXPECT_EQ(a.current().SLM33, stored.SLM33) << "nothing written before the answer";
        a.settleClashes(keepMine);
        ASSERT_EQ(a.save(mine, "").result, GuestSaveResult::Saved);
        stored = a.current();
        EXPECT_EQ(stored.SLM02, keepMine ? mine.SLM02 : theirs.SLM02);
        EXPECT_EQ(stored.SLM33, mine.SLM33);
    }
}

TEST_F(GuestBookTest, SupervisorCorrectionIsALoggedDeltaOnTheStoredValues) {
    add(person("3", "가"));
    GuestBook a(office_.data()), b(office_.data());
    ASSERT_TRUE(a.goNumber("3"));
    ASSERT_TRUE(b.goNumber("3"));
    Customer seen = a.current();
    Customer typed = seen;
    typed.TBM05 = 50000;
    typed.TBM10 = -2000;
    b.correct({2, 7000, 0, 0});  // another PC first
    const Customer after = a.correct(qd::counterDelta(seen, typed));
    EXPECT_EQ(after.TBM04, 2);
    EXPECT_EQ(after.TBM05, 57000);
    EXPECT_EQ(after.TBM10, -2000);
    const auto log = logLines();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"보정|3|04+2", "보정|3|05+7000", "보정|3|05+50000",
                                        "보정|3|10-2000"}));
}

TEST_F(GuestBookTest, ACorrectionWhoseLogCannotBeWrittenStandsAndSaysSo) {
    add(person("3", "가"));
    GuestBook a(office_.data());
    ASSERT_TRUE(a.goNumber("3"));
    const auto before = logLines().size();
    // Another PC holds the whole change log: its lines cannot be appended.
    Table log;
    qd::openTable(log, TableId::ChangeLog, office_.data(), false);
    log.lockTable();
    Table::setLockTimeoutMs(100);
    std::string missing;
    Customer after;
    EXPECT_NO_THROW(after = a.correct({1, 5000, 0, 0}, &missing));
    Table::setLockTimeoutMs(2000);
    log.unlockTable();
    EXPECT_EQ(after.TBM04, 1);
    EXPECT_EQ(after.TBM05, 5000);
    EXPECT_NE(missing.find("변경 기록"), std::string::npos) << missing;
    EXPECT_EQ(logLines().size(), before);
    // Told as done, so nobody corrects it again: applied once.
    GuestBook b(office_.data());
    ASSERT_TRUE(b.goNumber("3"));
    EXPECT_EQ(b.current().TBM05, 5000);
}

TEST_F(GuestBookTest, CorrectionsThatCannotBeStoredWriteNothing) {
    add(person("3", "가"));
    GuestBook a(office_.data());
    ASSERT_TRUE(a.goNumber("3"));
    const auto before = logLines().size();
    // A count below 0, an amount the field cannot hold, a delta too long to log.
    EXPECT_THROW(a.correct({-1, 500, 0, 0}), CustomerError);
    EXPECT_THROW(a.correct({10000, 0, 0, 0}), std::exception);
    EXPECT_THROW(a.correct({0, -100000000, 0, 0}), CustomerError);
    EXPECT_EQ(a.current().TBM05, 0);
    EXPECT_EQ(logLines().size(), before);

    // A record another PC holds locked: the correction fails, nothing changes.
    Table other;
    qd::openTable(other, TableId::Customers, office_.data(), false);
    ASSERT_TRUE(qd::findCustomer(other, "3"));
    other.lock(other.recNo());
    Table::setLockTimeoutMs(100);
    EXPECT_THROW(a.correct({1, 0, 0, 0}), std::exception);
    Table::setLockTimeoutMs(2000);
    other.unlock(other.recNo());
    EXPECT_EQ(a.current().TBM04, 0);
}

TEST_F(GuestBookTest, NameOrPostcodeChangeRewritesTheMailMembersOnly) {
    add(person("4", "옛이름"));
    // Two member records of customer 4 and one of customer 44.
    Table slms;
    qd::openTable(slms, TableId::Anniversaries, office_.data(), false);
    auto member = [&](const std::string& number, const std::string& what) {
        slms.appendBlank();
        const int r = slms.recNo();
        slms.replace("SLMS00", qd::customerKey(number));
        slms.replace("SLMS01", "M" + qd::customerKey(number));
        slms.replace("SLMS04", what);
        slms.replace("SLMS06", "옛이름");
        slms.replace("SLDM13", "M");
        slms.unlock(r);
        slms.commit();
    };
    member("4", "생일");
    member("4", "창립일");
    member("44", "생일");

    GuestBook book(office_.data());
    ASSERT_TRUE(book.goNumber("4"));
    book.beginEdit();
    Customer c = book.current();
    c.SLM34 = "02-777-8888";  // a phone alone touches no member
    EXPECT_EQ(book.save(c, "").mailMembers, 0);

    book.beginEdit();
    c = book.current();
    c.SLM01 = "새이름";
    EXPECT_EQ(book.save(c, "").mailMembers, 2);
    std::vector<std::string> names;
    slms.setOrder(0);
    for (slms.goTop(); !slms.eof(); slms.skip(1))
        names.push_back(slms.getTrimmed("SLMS06") + "/" + slms.getTrimmed("SLDM08"));
    EXPECT_EQ(names, (std::vector<std::string>{"새이름/02-777-8888", "새이름/02-777-8888",
                                               "옛이름/"}));
}

TEST_F(GuestBookTest, RenameMovesTheAnniversariesDayNoteLinesSoADeleteFindsThem) {
    add(person("5", "옛이름"));
    Table slms, tbm;
    qd::openTable(slms, TableId::Anniversaries, office_.data(), false);
    qd::openTable(tbm, TableId::Customers, office_.data(), false);
    qd::addAnniversary({office_.data(), 2026}, slms, tbm, "5", "옛이름",
                       {"2026.05.05", std::string(qd::kSolar), "생일", "", false});
    auto day = [&] {
        Table t;
        qd::openDayNotes(t, office_.data(), false, 2026);
        return t.seekExact("2026.05.05") ? qd::trim(t.getMemo("MEMO1")) : std::string("-");
    };
    ASSERT_EQ(day(), "(생일)옛이름");

    GuestBook book(office_.data(), qd::programLog(office_.prog()));
    ASSERT_TRUE(book.goNumber("5"));
    book.beginEdit();
    Customer c = book.current();
    c.SLM01 = "새이름";
    const qd::GuestSaveOutcome out = book.save(c, "");
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(day(), "(생일)새이름");
    // The delete builds the line from the stored name and finds it.
    ASSERT_TRUE(book.goNumber("5"));
    EXPECT_TRUE(book.deleteCurrent().complete());
    EXPECT_EQ(day().find("이름"), std::string::npos) << day();
}

// ---- deleting ----

TEST_F(GuestBookTest, DeleteRemovesHistoryMemoPictureAndLogsIt) {
    add(person("1", "가"));
    add(person("11", "나"));
    addHistory("1", "2026.01.02", "10:00");
    addHistory("1", "2026.01.03", "11:00");
    addHistory("11", "2026.01.03", "12:00");
    qd::saveMemo(office_.data(), "1", "메모");
    touch(qd::picturePath(office_.data(), "1"));
    std::vector<std::string> extras;

    GuestBook book(office_.data());
    book.deleteExtras = [&](const std::string&, const std::string& number) {
        extras.push_back(number);
    };
    ASSERT_TRUE(book.goNumber("1"));
    const qd::DeleteReport r = book.deleteCurrent();
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.historyDeleted, 2);
    EXPECT_EQ(historyCount("1"), 0);
    EXPECT_EQ(historyCount("11"), 1);
    EXPECT_FALSE(fs::exists(qd::memoPath(office_.data(), "1")));
    EXPECT_FALSE(fs::exists(qd::picturePath(office_.data(), "1")));
    EXPECT_EQ(extras, (std::vector<std::string>{"         1"}));
    // The customer's line, then one for the two history records that went
    // with it, then one each for the memo and the picture removed here.
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"삭제|1|", "삭제|1|2", "삭제|1|", "삭제|1|"}));
    EXPECT_EQ(logCodes(2), (std::vector<std::string>{"MEM", "IMG"}));
    EXPECT_EQ(book.current().SLM01, "나");

    // The number stays taken.
    book.beginNew(false);
    EXPECT_EQ(book.save(person("1", "다"), "").result, GuestSaveResult::NumberTaken);
}

TEST_F(GuestBookTest, DeleteTakesTheAnniversariesAndDocumentsOfThatCustomerOnly) {
    add(person("1", "가"));
    add(person("2", "나"));
    Table slms, tbm, sldoc;
    qd::openTable(slms, TableId::Anniversaries, office_.data(), false);
    qd::openTable(tbm, TableId::Customers, office_.data(), false);
    qd::openTable(sldoc, TableId::Documents, office_.data(), false);
    for (const char* number : {"1", "2"})
        qd::addAnniversary({office_.data(), 2026}, slms, tbm, number, "가",
                           {"2026.05.05", std::string(qd::kSolar), "생일", "", true});
    const std::string folder = qd::documentFolder(qd::programLog(office_.prog()), office_.data());
    touch(folder + "/가_계약서.pdf");
    touch(folder + "/나_계약서.pdf");
    qd::saveDocuments(sldoc, "1", {{"계약서", "가_계약서.pdf"}});
    qd::saveDocuments(sldoc, "2", {{"계약서", "나_계약서.pdf"}});

    GuestBook book(office_.data(), qd::programLog(office_.prog()));
    ASSERT_TRUE(book.goNumber("1"));
    EXPECT_EQ(book.documents(), 1);
    const qd::DeleteReport r = book.deleteCurrent();
    EXPECT_TRUE(r.complete()) << qd::deleteReportText(r);
    EXPECT_TRUE(qd::listAnniversaries(slms, "1").empty());
    EXPECT_EQ(qd::listAnniversaries(slms, "2").size(), 1u);
    EXPECT_EQ(qd::documentCount(sldoc, "1"), 0);
    EXPECT_EQ(qd::documentCount(sldoc, "2"), 1);
    EXPECT_FALSE(fs::exists(folder + "/가_계약서.pdf"));
    EXPECT_TRUE(fs::exists(folder + "/나_계약서.pdf"));
}

TEST_F(GuestBookTest, HistoryDeleteStopsAndReportsAtARecordItCannotDelete) {
    add(person("5", "가"));
    for (int i = 1; i <= 3; ++i) addHistory("5", "2026.01.0" + std::to_string(i), "09:00");
    Table other;
    qd::openTable(other, TableId::OrderHistory, office_.data(), false);
    other.setOrder("TSH03");
    ASSERT_TRUE(other.seek(qd::customerKey("5") + "2026.01.02"));
    other.lock(other.recNo());  // another PC holds the second one

    GuestBook book(office_.data());
    ASSERT_TRUE(book.goNumber("5"));
    Table::setLockTimeoutMs(100);
    const qd::DeleteReport r = book.deleteCurrent();
    Table::setLockTimeoutMs(2000);
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(r.historyDeleted, 1);
    EXPECT_EQ(r.historyLeft, 2);
    EXPECT_FALSE(r.historyError.empty());
    other.unlock(other.recNo());
    EXPECT_EQ(historyCount("5"), 2);
}

TEST_F(GuestBookTest, CustomerLockedElsewhereIsNotDeletedAtAll) {
    add(person("6", "가"));
    addHistory("6", "2026.01.01", "09:00");
    Table other;
    qd::openTable(other, TableId::Customers, office_.data(), false);
    ASSERT_TRUE(qd::findCustomer(other, "6"));
    other.lock(other.recNo());
    GuestBook book(office_.data());
    ASSERT_TRUE(book.goNumber("6"));
    Table::setLockTimeoutMs(100);
    EXPECT_THROW(book.deleteCurrent(), std::exception);
    Table::setLockTimeoutMs(2000);
    other.unlock(other.recNo());
    EXPECT_EQ(historyCount("6"), 1);
    EXPECT_TRUE(book.goNumber("6"));
}

// What the history owes follows the one rule of receivable.h, and a customer
// who still owes keeps his history unless the deletion is confirmed.
TEST_F(GuestBookTest, WhatIsOwedGuardsTheDelete) {
    add(person("8", "미수고객"));
    addHistory("8", "2026.01.01", "10:00", "시청", 5000, 5000, "2026.01.09");  // paid
    addHistory("8", "2026.01.02", "10:00", "시청", 7000, 7000, "0000.00.00");  // unpaid
    addHistory("8", "2026.01.03", "10:00", "시청", 3000, 3000, "");
    addHistory("8", "2026.01.04", "10:00", "시청", 2000, 0, "");
    GuestBook book(office_.data());
    ASSERT_TRUE(book.goNumber("8"));
    std::vector<long long> owed;
    for (const auto& h : book.historyRows()) owed.push_back(h.owed);
    EXPECT_EQ(owed, (std::vector<long long>{0, 7000, 3000, 0}));
    EXPECT_EQ(book.outstandingOfCurrent(), 10000);

    try {
        book.deleteCurrent();
        ADD_FAILURE() << "a customer who owes was deleted";
    } catch (const qd::CustomerError& e) {
        EXPECT_EQ(std::string(e.what()), qd::owingRefusal(10000));
        EXPECT_NE(std::string(e.what()).find("10,000원"), std::string::npos);
    }
    EXPECT_EQ(historyCount("8"), 4);
    ASSERT_TRUE(book.goNumber("8"));
    EXPECT_TRUE(book.deleteCurrent(true).complete());
    EXPECT_EQ(historyCount("8"), 0);
    EXPECT_FALSE(book.goNumber("8"));
}

// Another PC delivers an order on account while this one waits for the
// customer's lock: the debt found under the lock stops the delete.
TEST_F(GuestBookTest, WhatIsOwedIsAskedAgainOnceTheCustomerIsLocked) {
    add(person("9", "가"));
    Table other;
    qd::openTable(other, TableId::Customers, office_.data(), false);
    ASSERT_TRUE(qd::findCustomer(other, "9"));
    const int rec = other.recNo();
    other.lock(rec);
    GuestBook book(office_.data());
    ASSERT_TRUE(book.goNumber("9"));
    ASSERT_EQ(book.outstandingOfCurrent(), 0);
    Table::setLockTimeoutMs(10000);
    std::thread pc([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        addHistory("9", "2026.01.02", "10:00", "시청", 7000, 7000, "0000.00.00");
        other.unlock(rec);
    });
    std::string said;
    try {
        book.deleteCurrent();
    } catch (const qd::CustomerError& e) {
        said = e.what();
    }
    pc.join();
    Table::setLockTimeoutMs(2000);
    EXPECT_EQ(said, qd::owingRefusal(7000));
    EXPECT_EQ(historyCount("9"), 1);
    EXPECT_TRUE(book.goNumber("9")) << "the customer stays";
    Table::setLockTimeoutMs(100);
    other.go(rec);
    EXPECT_NO_THROW(other.lock(rec)) << "the lock was given back";
    Table::setLockTimeoutMs(2000);
    other.unlock(rec);
}

// ---- browsing ----

TEST_F(GuestBookTest, BrowsingFollowsTheOrderAndTheHistoryIsTheCustomersOwn) {
    add(person("1", "다"));
    add(person("2", "가"));
    add(person("3", "나"));
    addHistory("2", "2026.01.03", "10:00", "둘째");
    addHistory("2", "2026.01.01", "10:00", "첫째");
    addHistory("3", "2026.01.02", "10:00", "남의것");
    GuestBook book(office_.data());
    EXPECT_EQ(book.current().SLM01, "다");  // the last in name order

    book.goFirst();
    std::vector<std::string> names{book.current().SLM01};
    while (book.next()) names.push_back(book.current().SLM01);
    EXPECT_EQ(names, (std::vector<std::string>{"가", "나", "다"}));
    EXPECT_FALSE(book.next());
    EXPECT_EQ(book.current().SLM01, "다");
    EXPECT_EQ(book.position(), 3);
    EXPECT_EQ(book.physicalCount(), 3);

    ASSERT_TRUE(book.goNumber("2"));
    const auto rows = book.historyRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].TSH16, "첫째");
    EXPECT_EQ(rows[1].TSH16, "둘째");
    EXPECT_EQ(book.historyRows(1).front().TSH16, "둘째");

    EXPECT_FALSE(book.goNumber("77"));
    EXPECT_EQ(book.current().SLM05, "         2");  // the previous one stays
}

}  // namespace
