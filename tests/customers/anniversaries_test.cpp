/*
 * Checks how a customer's anniversary records are added, changed, deleted and renamed, and how
 * each keeps its lines in the yearly day-note tables in step. The fixture stores customer 77 and
 * opens two handles: slms on the anniversary table and tbm on the customer table, and every add
 * and change is given both. An AnniversaryPlace pairs the data folder with the current year, so a
 * yearly entry writes a line on its own date plus a copy on the same month and day of that year.
 * The helpers read records back raw, so tests compare padded field values or trim them first.
 */
#include "customers/anniversaries.h"
#include "calendar/lunar.h"
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "store/daynotes.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <string>

using qd::AnniversaryEntry;
using qd::AnniversaryPlace;
using qd::store::Table;

namespace {

// A customer with anniversaries, and the day notes to look at.
class Anniversaries : public ::testing::Test {
protected:
    // The two phones differ so the first test can see that SLM35 lands in SLDM08 and SLM34 in
    // SLDM09. SLM39 and SLM49 are read back joined as "21".
    void SetUp() override {
        qd::Customer c;
        c.SLM01 = "가나다";
        c.SLM05 = "77";
        c.SLM31 = "12345";
        c.SLM32 = "서울 중구";
        c.SLM34 = "02-111-2222";
        c.SLM35 = "02-333-4444";
        c.SLM39 = "2";
        c.SLM49 = "1";
        office.addCustomer(c);
        qd::openTable(slms, qd::TableId::Anniversaries, office.data(), true);
        qd::openTable(tbm, qd::TableId::Customers, office.data(), true);
    }

    // The year here only steers where a new yearly copy goes. Deletes run with a later year to
    // show the copy is found from the record, not from the current year.
    AnniversaryPlace in(int year) const { return {office.data(), year}; }

    // MEMO1 of a solar day; "-" when the day has no record.
    std::string day(const std::string& date) const {
        Table t;
        // The day-note table is chosen by the date's first four characters, so "1970.05.03" reads
        // the 1970 table. A day whose lines were all removed and a day never written both come
        // back as "-".
        qd::openDayNotes(t, office.data(), false, std::stoi(date.substr(0, 4)));
        if (!t.seekExact(date)) return "-";
        return t.getMemo("MEMO1");
    }
    // Returns the field unpadded as stored, which is why the expectations below either keep
    // leading spaces or call trim.
    std::string field(int recNo, const char* name) {
        slms.go(recNo);
        return slms.getString(name);
    }

    qdtest::Office office;
    Table slms, tbm;
};

// The age " 46" is 2015 − 1970 + 1, right-aligned in three columns. SLMS01 is "M" followed by the
// number padded to ten columns, and SLMS00 is the padded number alone. A non-empty note joins the
// kind after a slash, giving "(생일/양력)". SLMS05 is "Y" for a yearly entry, and SLDM05 holds this
// year's solar date.
TEST_F(Anniversaries, yearlyEntryOfAnotherYearGoesToItsDayAndThisYearsWithItsAgeAndOwnersData) {
    const auto out = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다",
                                        {"1970.05.03", "양", "생일", "양력", true});
    EXPECT_EQ(out.dayNoteProblem, "");
    EXPECT_EQ(day("1970.05.03"), "(생일/양력)가나다");
    EXPECT_EQ(day("2015.05.03"), "(생일/양력)가나다");
    EXPECT_EQ(field(out.recNo, "SLDM04"), " 46");
    EXPECT_EQ(field(out.recNo, "SLMS01"), "M        77");
    EXPECT_EQ(field(out.recNo, "SLMS00"), "        77");
    EXPECT_EQ(qd::trim(field(out.recNo, "SLMS02M")), "05.03");
    EXPECT_EQ(qd::trim(field(out.recNo, "SLDM05")), "2015.05.03");
    EXPECT_EQ(qd::trim(field(out.recNo, "SLDM08")), "02-333-4444");  // second phone first
    EXPECT_EQ(qd::trim(field(out.recNo, "SLDM09")), "02-111-2222");
    EXPECT_EQ(qd::trim(field(out.recNo, "SLDM32")), "서울 중구");
    EXPECT_EQ(field(out.recNo, "SLDM39") + field(out.recNo, "SLDM49"), "21");
    EXPECT_EQ(field(out.recNo, "SLMS05"), "Y");
}

// With the yearly flag false and an empty note, the line is just "(kind)name" on the entry's own
// date, and the current year gets nothing.
TEST_F(Anniversaries, oneTimeEntryGoesOnlyToItsOwnDay) {
    qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"2013.09.10", "양", "개업", "", false});
    EXPECT_EQ(day("2013.09.10"), "(개업)가나다");
    EXPECT_EQ(day("2015.09.10"), "-");
}

// The line added first starts with the same text as this record's line, so deleting by prefix
// would take the wrong one. The delete is given no name: it rebuilds the line from the name stored
// in the record (가나) and removes only whole lines equal to it. Lines on one day are joined by CRLF
// in the order they were added.
TEST_F(Anniversaries, deleteRemovesWholeLinesBuiltFromTheStoredName) {
    // Another customer's line that begins with this one's.
    qd::addDayNoteLine(office.data(), "2015.05.03", "(생일)가나다", nullptr);
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나", {"2015.05.03", "양", "생일", "", true});
    EXPECT_EQ(day("2015.05.03"), "(생일)가나다\r\n(생일)가나");
    // The customer was renamed since; the record still says 가나.
    const auto out = qd::deleteAnniversary(in(2016), slms, a.recNo, "77");
    EXPECT_EQ(out.dayNoteProblem, "");
    EXPECT_EQ(day("2015.05.03"), "(생일)가나다");
    EXPECT_TRUE(qd::listAnniversaries(slms, "77").empty());
}

// Both customers produce identical lines. Deleting customer 77's record removes one copy, not
// every equal line.
TEST_F(Anniversaries, twoCustomersOfOneNameKeepTheirOwnLineOfTheSameDay) {
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"2015.05.03", "양", "생일", "", false});
    qd::addAnniversary(in(2015), slms, tbm, "78", "가나다", {"2015.05.03", "양", "생일", "", false});
    EXPECT_EQ(day("2015.05.03"), "(생일)가나다\r\n(생일)가나다");
    qd::deleteAnniversary(in(2015), slms, a.recNo, "77");
    EXPECT_EQ(day("2015.05.03"), "(생일)가나다");
}

// The copy was written to 2015 and the delete runs in 2016. The 2015 line is removed and the
// identical 2016 line, belonging to someone else, stays.
TEST_F(Anniversaries, theYearlyCopyLeavesTheYearItWasAddedTo) {
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1970.05.03", "양", "생일", "", true});
    qd::addDayNoteLine(office.data(), "2016.05.03", "(생일)가나다", nullptr);  // another's, same text
    qd::deleteAnniversary(in(2016), slms, a.recNo, "77");
    EXPECT_EQ(day("1970.05.03"), "-");
    EXPECT_EQ(day("2015.05.03"), "-");
    EXPECT_EQ(day("2016.05.03"), "(생일)가나다");
}

// The change runs in 2016, so the old original and its 2015 copy go and the copy is rewritten into
// 2016. The later delete in 2017 still finds 2016.06.01, so the record now holds the new copy's
// date.
TEST_F(Anniversaries, anEditMovesTheLinesAndTheYearlyCopyAlong) {
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1970.05.03", "양", "생일", "", true});
    const auto out = qd::changeAnniversary(in(2016), slms, tbm, a.recNo, "77", "가나다",
                                           {"1970.06.01", "양", "생일", "변경", true});
    EXPECT_EQ(out.dayNoteProblem, "");
    EXPECT_EQ(day("1970.05.03"), "-");
    EXPECT_EQ(day("2015.05.03"), "-");
    EXPECT_EQ(day("1970.06.01"), "(생일/변경)가나다");
    EXPECT_EQ(day("2016.06.01"), "(생일/변경)가나다");
    qd::deleteAnniversary(in(2017), slms, a.recNo, "77");
    EXPECT_EQ(day("1970.06.01"), "-");
    EXPECT_EQ(day("2016.06.01"), "-");
}

// Lunar 12.20 of the current lunar year falls in the next solar year. The record therefore takes
// lunar 2014.12.20, whose solar day (SLDM05) lies in 2015; converting that back with 'N' gives the
// stored lunar date in SLDM06. The test still expects a line on copyDay, the January 2016 day, and
// expects the delete to clear it.
TEST_F(Anniversaries, aLateLunarDateIsTakenFromThePreviousLunarYearAndItsCopyLandsInTheSolarYear) {
    // Lunar 2015.12.20 falls on a day of January 2016.
    const std::string copyDay = qd::LunarConvert("2015.12.20", 'R').date;
    // Guards the premise. If this conversion did not land in January 2016, the case under test
    // would not arise.
    ASSERT_EQ(copyDay.substr(0, 7), "2016.01");
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1980.12.20", "음", "제사", "", true});
    const std::string solar = qd::trim(field(a.recNo, "SLDM05"));
    EXPECT_EQ(solar.substr(0, 4), "2015");
    EXPECT_EQ(qd::trim(field(a.recNo, "SLDM06")), "2014.12.20");
    EXPECT_EQ(qd::LunarConvert(solar, 'N').date, "2014.12.20");
    EXPECT_EQ(day(qd::LunarConvert("1980.12.20", 'R').date), "(제사)가나다");
    EXPECT_EQ(day(copyDay), "(제사)가나다");
    qd::deleteAnniversary(in(2015), slms, a.recNo, "77");
    EXPECT_EQ(day(copyDay), "-");
}

// Each bad entry must be reported by checkAnniversaryEntry as a non-empty message, and must make
// addAnniversary throw invalid_argument. The cases include a single-digit month or day, blank date
// digits, a year before 1900, and a multi-line note. Afterwards nothing is listed and no day line
// exists, so refusal happens before any write. The final checks show a leap day, lunar day 30 and
// a blank calendar field are accepted.
TEST_F(Anniversaries, entriesThatCannotBeSavedAreRefusedBeforeAnythingIsWritten) {
    const AnniversaryEntry bad[] = {
        {"2015.02.29", "양", "생일", "", true},    // no such day
        {"2015.13.01", "양", "생일", "", true},
        {"2015.5.3", "양", "생일", "", true},
        {"    .  .  ", "양", "생일", "", true},
        {"1899.12.31", "양", "생일", "", true},
        {"2015.01.31", "음", "생일", "", true},    // lunar months have 29 or 30 days
        {"2015.05.03", "양", "  ", "", true},      // no content
        {"2015.05.03", "양", "생일", "a\r\nb", true},
    };
    for (const auto& e : bad) {
        SCOPED_TRACE(e.date + " " + e.note);
        EXPECT_NE(qd::checkAnniversaryEntry(e), "");
        EXPECT_THROW(qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", e), std::invalid_argument);
    }
    EXPECT_THROW(qd::addAnniversary(in(2015), slms, tbm, " ", "가나다", {"2015.05.03", "양", "생일", "", true}),
                 qd::CustomerError);
    EXPECT_TRUE(qd::listAnniversaries(slms, "77").empty());
    EXPECT_EQ(day("2015.05.03"), "-");
    EXPECT_EQ(qd::checkAnniversaryEntry({"2016.02.29", "양", "생일", "", true}), "");
    EXPECT_EQ(qd::checkAnniversaryEntry({"2015.01.30", "음", "생일", "", true}), "");
    EXPECT_EQ(qd::checkAnniversaryEntry({"2015.01.30", "  ", "생일", "", true}), "");
}

// Record b belongs to 78, so acting on it for customer 77 is refused through any handle. Once
// other has deleted a, slms still holds a's number, but its change and delete throw. They write
// nothing: no line on 05.04 appears and 라마's line stays.
TEST_F(Anniversaries, anotherPcsDeleteOrAnotherCustomersRecordIsNeverChangedHere) {
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"2015.05.03", "양", "생일", "", false});
    const auto b = qd::addAnniversary(in(2015), slms, tbm, "78", "라마", {"2015.05.03", "양", "생일", "", false});
    Table other;
    qd::openTable(other, qd::TableId::Anniversaries, office.data(), true);
    // Not this customer's record.
    EXPECT_THROW(qd::deleteAnniversary(in(2015), other, b.recNo, "77"), qd::CustomerError);
    EXPECT_THROW(qd::changeAnniversary(in(2015), other, tbm, b.recNo, "77", "가나다",
                                       {"2015.05.04", "양", "생일", "", false}),
                 qd::CustomerError);
    qd::deleteAnniversary(in(2015), other, a.recNo, "77");
    EXPECT_EQ(day("2015.05.03"), "(생일)라마");
    // This handle still lists it from before; its edit and delete are refused
    // and the day keeps what it has.
    EXPECT_THROW(qd::changeAnniversary(in(2015), slms, tbm, a.recNo, "77", "가나다",
                                       {"2015.05.04", "양", "생일", "", false}),
                 qd::CustomerError);
    EXPECT_THROW(qd::deleteAnniversary(in(2015), slms, a.recNo, "77"), qd::CustomerError);
    EXPECT_EQ(day("2015.05.04"), "-");
    EXPECT_EQ(day("2015.05.03"), "(생일)라마");
    ASSERT_EQ(qd::listAnniversaries(slms, "78").size(), 1u);
}

// Three lines carry the old name: the yearly entry's original and its 2015 copy, plus the one-time
// entry's line. The rename rewrites each to the name now stored in SLMS06. Run again, it finds no
// old lines and returns 0. The final delete removing the 라마 lines shows deletes now build lines
// from the new name.
TEST_F(Anniversaries, aRenamedCustomersLinesFollowTheNameSoTheyCanStillBeRemoved) {
    const auto a = qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1970.05.03", "양", "생일", "", true});
    qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1999.01.02", "양", "개업", "", false});
    // The customer window's member update writes the new name into the records.
    for (const auto& x : qd::listAnniversaries(slms, "77")) {
        slms.go(x.recNo);
        // The fields are written under a record lock, in the same way as the customer window's
        // member update the comment above names.
        slms.lock(x.recNo);
        slms.replace("SLMS06", "라마");
        slms.unlock(x.recNo);
    }
    slms.commit();
    std::vector<std::string> problems;
    EXPECT_EQ(qd::renameAnniversaryLines(office.data(), slms, "77", "가나다", problems), 3);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(day("1970.05.03"), "(생일)라마");
    EXPECT_EQ(day("2015.05.03"), "(생일)라마");
    EXPECT_EQ(day("1999.01.02"), "(개업)라마");
    // Nothing more to move; a day without the old line gets nothing.
    EXPECT_EQ(qd::renameAnniversaryLines(office.data(), slms, "77", "가나다", problems), 0);
    EXPECT_EQ(day("1999.01.02"), "(개업)라마");
    qd::deleteAnniversary(in(2016), slms, a.recNo, "77");
    EXPECT_EQ(day("1970.05.03"), "-");
    EXPECT_EQ(day("2015.05.03"), "-");
}

// In a common year the yearly copy of February 29 moves to the 28th, both on the day note and in
// SLDM05, and the delete finds it there.
TEST_F(Anniversaries, yearlyTwentyNinthOfFebruaryFallsOnTheTwentyEighthInACommonYear) {
    const auto out = qd::addAnniversary(in(2026), slms, tbm, "77", "가나다",
                                        {"2024.02.29", "양", "생일", "", true});
    EXPECT_EQ(out.dayNoteProblem, "");
    EXPECT_EQ(day("2024.02.29"), "(생일)가나다");
    EXPECT_EQ(day("2026.02.28"), "(생일)가나다");
    EXPECT_EQ(day("2026.02.29"), "-");
    EXPECT_EQ(qd::trim(field(out.recNo, "SLDM05")), "2026.02.28");
    qd::deleteAnniversary(in(2026), slms, out.recNo, "77");
    EXPECT_EQ(day("2024.02.29"), "-");
    EXPECT_EQ(day("2026.02.28"), "-");
}

// Both of 77's records go along with all three of their lines, including the 2015 copy. 78's
// identical-date line and record are untouched.
TEST_F(Anniversaries, deletingAllOfACustomersEntriesTakesTheirLinesToo) {
    qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1970.05.03", "양", "생일", "", true});
    qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"2000.10.10", "양", "결혼", "", false});
    qd::addAnniversary(in(2015), slms, tbm, "78", "라마", {"2000.10.10", "양", "결혼", "", false});
    std::vector<std::string> problems;
    EXPECT_EQ(qd::deleteAllAnniversaries(office.data(), slms, "77", problems).deleted, 2);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(day("1970.05.03"), "-");
    EXPECT_EQ(day(std::to_string(2015) + ".05.03"), "-");
    EXPECT_EQ(day("2000.10.10"), "(결혼)라마");
    EXPECT_EQ(qd::listAnniversaries(slms, "78").size(), 1u);
}

// With one of three records locked by another handle, the other two are deleted. The held one is
// reported in locked, not in problems. Its record and line stay together, and once released a
// second run deletes exactly it.
TEST_F(Anniversaries, deletingAllGoesPastARecordAnotherPcHoldsAndCountsIt) {
    const int first =
        qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"1999.01.02", "양", "개업", "", false}).recNo;
    const int held =
        qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"2000.10.10", "양", "결혼", "", false}).recNo;
    const int last =
        qd::addAnniversary(in(2015), slms, tbm, "77", "가나다", {"2001.03.04", "양", "이사", "", false}).recNo;
    Table other;  // another PC, in the middle of changing the second one
    qd::openTable(other, qd::TableId::Anniversaries, office.data(), true);
    other.go(held);
    other.lock(held);
    // The lock timeout is process-wide, so it is saved, cut to 100 ms so the held record is given
    // up quickly, and restored before the assertions.
    const int timeout = Table::lockTimeoutMs();
    Table::setLockTimeoutMs(100);
    std::vector<std::string> problems;
    const qd::AnniversariesDeleted out = qd::deleteAllAnniversaries(office.data(), slms, "77", problems);
    Table::setLockTimeoutMs(timeout);
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(out.locked, 1);
    EXPECT_TRUE(problems.empty());
    const auto left = qd::listAnniversaries(slms, "77");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].recNo, held);
    EXPECT_EQ(day("1999.01.02"), "-");
    EXPECT_EQ(day("2001.03.04"), "-");
    EXPECT_EQ(day("2000.10.10"), "(결혼)가나다");  // its line stays with its record
    EXPECT_NE(first, last);
    EXPECT_EQ(qd::lockedAnniversariesText(out.locked),
              "기념일 1건은 다른 PC에서 사용 중이어서 삭제하지 못했습니다.");
    // Once the other PC lets go, a second run takes the rest.
    other.unlock(held);
    EXPECT_EQ(qd::deleteAllAnniversaries(office.data(), slms, "77", problems).deleted, 1);
    EXPECT_EQ(day("2000.10.10"), "-");
}

}  // namespace
