/*
 * Checks removeCustomerExtras, which clears what hangs off a customer number besides the customer
 * record. That covers anniversaries with their day-note lines, the document list and the files it
 * names, the business registration, and the stored picture with its stat. furnish gives two
 * customers one of each through the same calls the program uses, so each test can compare the
 * removed customer with an untouched neighbour. The log handle, when given, receives one row per
 * kind of thing removed.
 */
#include "customers/anniversaries.h"
#include "customers/companion.h"
#include "customers/customer_extras.h"
#include "customers/documents.h"
#include "customers/picture_store.h"
#include "customers/registration.h"
#include "store/daynotes.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using qd::store::Table;

namespace {

// Gives customer `number` one of everything; returns its document file's path.
std::string furnish(const qdtest::Office& office, const std::string& number, const std::string& name) {
    // The yearly birthday added in 2015 puts lines on 1980.03.04 and 2015.03.04. The document file
    // is named after the customer and listed in the first of kDocumentRows rows, with the rest
    // left empty. The returned path lets the caller check the file itself disappears.
    Table slms, tbm, sldoc, asdoc;
    qd::openTable(slms, qd::TableId::Anniversaries, office.data(), true);
    qd::openTable(tbm, qd::TableId::Customers, office.data(), true);
    qd::addAnniversary({office.data(), 2015}, slms, tbm, number, name, {"1980.03.04", "양", "생일", "", true});
    const std::string folder = qd::documentFolder(qd::programLog(office.prog()), office.data());
    fs::create_directories(folder);
    std::ofstream(folder + "/" + name + "_견적.txt") << "q";
    std::vector<qd::DocumentRow> rows(qd::kDocumentRows);
    rows[0] = {"견적", name + "_견적.txt"};
    qd::openTable(sldoc, qd::TableId::Documents, office.data(), true);
    qd::saveDocuments(sldoc, number, rows);
    qd::openBusinessRegs(asdoc, office.data(), true, false);
    qd::saveBusinessReg(asdoc, number, qd::newBusinessReg(name, "", "", "", "", ""));
    qd::saveCustomerPicture(office.data(), number, std::string("\xFF\xD8\xFF\xE0jpeg", 8));
    qd::setPictureStat(office.data(), number, 'C');
    return folder + "/" + name + "_견적.txt";
}

// Like the fixture helper in the anniversary tests, a date with no day-note record reads as "-".
std::string day(const qdtest::Office& office, const std::string& date) {
    Table t;
    qd::openDayNotes(t, office.data(), false, std::stoi(date.substr(0, 4)));
    return t.seekExact(date) ? t.getMemo("MEMO1") : "-";
}

TEST(CustomerExtras, aDeletedCustomersExtrasGoWithItsLinesFilesAndLogAndOthersStay) {
    qdtest::Office office;
    const std::string mine = furnish(office, "21", "가");
    const std::string theirs = furnish(office, "22", "나");
    // Another PC has the anniversaries open meanwhile.
    Table other;
    // Opened before the removal, so the empty listing afterwards shows that a handle opened
    // earlier sees the deletion.
    qd::openTable(other, qd::TableId::Anniversaries, office.data(), true);
    ASSERT_EQ(qd::listAnniversaries(other, "21").size(), 1u);

    Table log;
    qd::openTable(log, qd::TableId::ChangeLog, office.data(), true);
    // Passing the log handle makes the removal write its rows there. The second test passes
    // nullptr and writes none.
    const qd::ExtrasRemoved r =
        qd::removeCustomerExtras(qd::programLog(office.prog()), office.data(), "21", &log);
    EXPECT_TRUE(r.problems.empty()) << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_EQ(r.anniversaries, 1);
    EXPECT_TRUE(r.documents);
    EXPECT_EQ(r.documentFiles, 1);
    EXPECT_TRUE(r.registration);
    EXPECT_TRUE(r.picture);

    EXPECT_TRUE(qd::listAnniversaries(other, "21").empty());
    // Only 가's lines went; 나's lines on both the original day and the 2015 copy remain.
    EXPECT_EQ(day(office, "1980.03.04"), "(생일)나");
    EXPECT_EQ(day(office, "2015.03.04"), "(생일)나");
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(theirs));
    Table sldoc, asdoc;
    qd::openTable(sldoc, qd::TableId::Documents, office.data(), false);
    qd::openBusinessRegs(asdoc, office.data(), false, false);
    EXPECT_EQ(qd::documentCount(sldoc, "21"), 0);
    EXPECT_EQ(qd::documentCount(sldoc, "22"), 1);
    EXPECT_FALSE(qd::loadBusinessReg(asdoc, "21").has_value());
    EXPECT_TRUE(qd::loadBusinessReg(asdoc, "22").has_value());
    EXPECT_EQ(qd::readCustomerPicture(office.data(), "21").state, qd::StoredPicture::State::None);
    EXPECT_EQ(qd::readCustomerPicture(office.data(), "22").state, qd::StoredPicture::State::Picture);
    EXPECT_EQ(qd::pictureStat(office.data(), "22"), 'C');

    std::vector<std::string> logged;
    for (log.setOrder(0), log.goTop(); !log.eof(); log.skip(1))
        logged.push_back(log.getTrimmed("SLEVENT03") + " " + log.getTrimmed("SLEVENT04") + " " +
                         qd::trim(log.getString("SLEVENT05")));
    // One row per kind removed, in the order anniversaries, documents, registration, picture, each
    // with action 삭제 and the customer number.
    EXPECT_EQ(logged, (std::vector<std::string>{"ANV 삭제 21", "DOC 삭제 21", "REG 삭제 21", "IMG 삭제 21"}));

    // Nothing left: nothing done, nothing logged.
    const qd::ExtrasRemoved again =
        qd::removeCustomerExtras(qd::programLog(office.prog()), office.data(), "21", &log);
    // A second run finds nothing, reports zero and false throughout, and adds no log rows, leaving
    // the count at 4.
    EXPECT_EQ(again.anniversaries + again.documentFiles, 0);
    EXPECT_FALSE(again.documents || again.registration || again.picture);
    EXPECT_EQ(log.count(), 4);
}

// A locked anniversary is counted in anniversariesLocked and its message is the only problem
// reported. Documents, registration and picture are still removed, and the file is deleted.
TEST(CustomerExtras, anAnniversaryAnotherPcHoldsIsToldAndTheRestStillGoes) {
    qdtest::Office office;
    const std::string mine = furnish(office, "21", "가");
    Table other;
    qd::openTable(other, qd::TableId::Anniversaries, office.data(), true);
    const int held = qd::listAnniversaries(other, "21").at(0).recNo;
    other.lock(held);
    const int timeout = Table::lockTimeoutMs();
    // The process-wide lock timeout is shortened so the held record is skipped quickly, then
    // restored.
    Table::setLockTimeoutMs(100);
    const qd::ExtrasRemoved r =
        qd::removeCustomerExtras(qd::programLog(office.prog()), office.data(), "21", nullptr);
    Table::setLockTimeoutMs(timeout);
    EXPECT_EQ(r.anniversaries, 0);
    EXPECT_EQ(r.anniversariesLocked, 1);
    EXPECT_EQ(r.problems, std::vector<std::string>{qd::lockedAnniversariesText(1)});
    EXPECT_TRUE(r.documents && r.registration && r.picture);
    EXPECT_FALSE(fs::exists(mine));
}

}  // namespace
