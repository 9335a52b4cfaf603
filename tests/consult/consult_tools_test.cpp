// The consultation tools: the quick search within the active selection, the
// nine conditions of the selection with their date bounds, the period delete
// from two handles, the sheet import with refused rows in its three modes,
// and the two reports' exact lines and bytes.
#include "consult/consult_report.h"
#include "consult/consult_tools.h"

#include "export/sheet.h"
#include "print/printer_sink.h"
#include "print/report_lines.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/job.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/import_race.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qd;
using namespace qd::consult;
using store::Table;

namespace {

class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        openTable(t, TableId::Consultations, office.data(), false);
        openTable(other, TableId::Consultations, office.data(), false);
    }
    int add(const std::string& date, const std::string& time, const std::string& counsellor,
            const std::string& customer, const std::string& phone, const std::string& notes = "",
            bool finished = false) {
        Consultation c;
        c.fields[kDate] = date;
        c.fields[kTime] = time;
        c.fields[kCounsellor] = counsellor;
        c.fields[kCustomer] = customer;
        c.fields[kPhone] = phone;
        c.fields[kSubject] = "배송 문의";
        c.notes = notes;
        c.finished = finished;
        EXPECT_TRUE(addConsultation(other, c).done());
        return c.recNo;
    }
    int count(const Selection& s) {
        Selection copy = s;
        return applySelection(t, copy);
    }
    ScopedClock clock{DateTime{2026, 12, 13, 10, 0, 0}};
    qdtest::Office office;
    Table t, other;
};

TEST_F(Tools, QuickSearchStaysWithinTheActiveSelectionEvenAnEmptyOne) {
    add("2026.12.01", "09:00", "김상담", "홍길동", "02  -123-4567", "택배 분실 건", true);
    add("2026.12.02", "10:00", "이상담", "홍길순", "010-2222-3333", "재배송 요청");
    add("2026.12.03", "11:00", "김상담", "박철수", "031 -555-6666", "요금 문의");

    const Selection all;
    const Selection finished = statusSelection(View::Finished);
    Selection none = {"SLFRONT03 == ?", {"없는사람"}, 0};
    struct Case {
        SeekField field;
        const char* text;
        const Selection* active;
        int hits;
    } cases[] = {
        {SeekField::Info, "홍길", &all, 2},
        {SeekField::Info, "02-123-4567", &all, 1},  // dashes out, as the search text holds it
        {SeekField::Info, "홍길", &finished, 1},
        {SeekField::Info, "홍길", &none, 0},  // a selection with no hits still narrows
        {SeekField::Date, "2026.12.0", &all, 3},
        {SeekField::Counsellor, "김 상담", &all, 2},
        {SeekField::Notes, "분실 건", &all, 1},  // notes keep their blanks
        {SeekField::Notes, "\"", &all, 0},       // a quote is a value, not expression text
    };
    for (const Case& c : cases) {
        const std::optional<Selection> s = seekSelection(c.field, c.text, *c.active);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(count(*s), c.hits) << c.text;
    }
    EXPECT_FALSE(seekSelection(SeekField::Info, "   ", all));
    EXPECT_FALSE(seekSelection(SeekField::Info, " - ", all));
}

TEST_F(Tools, SelectionConditionsWithDateBoundsAndRefusals) {
    add("2026.11.30", "09:00", "김상담", "홍길동", "02  -123-4567", "택배 분실", true);
    add("2026.12.01", "10:00", "김철수", "(주)가나", "010-2222-3333");
    add("2026.12.31", "11:00", "이상담", "박\"철수", "031 -555-6666");
    add("2027.01.01", "11:00", "이상담", "다라", "");

    const auto only = [](int key, std::string value, std::string to = "") {
        ScopeConditions c;
        c[std::size_t(key)] = {true, std::move(value), std::move(to)};
        return c;
    };
    struct Case {
        const char* what;
        ScopeConditions c;
        int hits;
    } cases[] = {
        {"nothing ticked: every record", ScopeConditions{}, 4},
        {"both bounds inside", only(kScopeDate, "2026.12.01", "2026.12.31"), 2},
        {"one day", only(kScopeDate, "2026.11.30", "2026.11.30"), 1},
        {"from after to", only(kScopeDate, "2026.12.31", "2026.12.01"), 0},
        {"counsellor begins with", only(kScopeCounsellor, "김"), 2},
        {"customer holds a quote", only(kScopeCustomer, "박\"철"), 1},
        {"customer holds", only(kScopeCustomer, "가나"), 1},
        {"phone in another grouping", only(kScopePhone, "02-123-4567"), 1},
        {"phone part", only(kScopePhone, "555"), 1},
        {"notes", only(kScopeNotes, "분실"), 1},
    };
    for (Case& c : cases) {
        const ScopeOutcome o = scopeSelection(c.c);
        ASSERT_TRUE(o.ok()) << c.what << ": " << o.message;
        EXPECT_EQ(count(o.selection), c.hits) << c.what;
    }
    ScopeConditions two = only(kScopeDate, "2026.12.01", "2027.01.01");
    two[kScopeCounsellor] = {true, "이", ""};
    EXPECT_EQ(count(scopeSelection(two).selection), 2);

    for (const auto& [c, key] : {std::pair{only(kScopeDate, "2026.12.01", ""), int(kScopeDate)},
                                 {only(kScopeDoneDate, "2026.02.30", "2026.03.01"), int(kScopeDoneDate)},
                                 {only(kScopeSubject, "  "), int(kScopeSubject)}}) {
        const ScopeOutcome o = scopeSelection(c);
        EXPECT_EQ(o.refused, key);
        EXPECT_FALSE(o.message.empty());
    }

    // The conditions come back as written; empty values are kept as "_".
    const std::string ini = office.prog() + "LOG/SLFRONT.INI";
    ScopeConditions kept = only(kScopeDate, "2026.12.01", "2026.12.31");
    kept[kScopeCustomer] = {false, "  가나 ", ""};
    writeScope(ini, kept);
    EXPECT_EQ(ini::readValue(ini, "SLFRONT", "CF01"), "Y");
    EXPECT_EQ(ini::readValue(ini, "SLFront", "FF03"), "_");
    const ScopeConditions back = readScope(ini);
    EXPECT_TRUE(back[kScopeDate].on);
    EXPECT_EQ(back[kScopeDate].to, "2026.12.31");
    EXPECT_EQ(back[kScopeCustomer].value, "가나");
    EXPECT_EQ(back[kScopeCounsellor].value, "");
}

TEST_F(Tools, PeriodDeleteTakesRealDatesAndLeavesWhatAnotherPcHolds) {
    add("2026.11.30", "09:00", "a", "1", "");
    const int first = add("2026.12.01", "09:00", "a", "2", "");
    const int held = add("2026.12.15", "09:00", "a", "3", "");
    add("2026.12.31", "09:00", "a", "4", "");
    add("2027.01.01", "09:00", "a", "5", "");

    EXPECT_EQ(checkPeriod({"2026.12.32", "2026.12.31"}), PeriodCheck::BadFrom);
    EXPECT_EQ(checkPeriod({"2026.12.01", ""}), PeriodCheck::BadTo);
    EXPECT_THROW(deletePeriod(t, {"2026.12", "2026.12.31"}), std::invalid_argument);
    EXPECT_TRUE(periodRecords(t, {"2026.12.31", "2026.12.01"}).empty());
    EXPECT_EQ(periodRecords(t, {"2026.12.01", "2026.12.31"}).size(), 3u);

    // A filter on the window's view does not narrow the period.
    Selection s = {"SLFRONT04 == ?", {"1"}, 0};
    applySelection(t, s);
    other.lock(held);
    Table::setLockTimeoutMs(100);
    const PeriodResult r = deletePeriod(t, {"2026.12.01", "2026.12.31"});
    Table::setLockTimeoutMs(2000);
    other.unlock(held);
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(r.held, 1);
    EXPECT_EQ(liveCount(other), 3);
    EXPECT_TRUE(readConsultation(other, first).recNo == 0);
    EXPECT_EQ(readConsultation(other, held).recNo, held);
    EXPECT_NE(periodDoneText(r).find("1개의 자료는 삭제하지 못했습니다"), std::string::npos);
}

TEST(ConsultImportDates, FormsThatGiveADay) {
    ScopedClock clock{DateTime{2026, 12, 13, 10, 0, 0}};
    const std::pair<const char*, const char*> cases[] = {
        {"2026.03.09", "2026.03.09"}, {"2026-3-9", "2026.03.09"},     {"2026/03/09", "2026.03.09"},
        {"2026년 3월 9일", "2026.03.09"}, {"26.3.9", "2026.03.09"},   {"20260309", "2026.03.09"},
        {"3/9", "2026.03.09"},        {"2026.03", "2026.03.01"},      {"2026.02.30", ""},
        {"상담일자", ""},             {"", ""},                       {"2026.13.01", ""},
        {"12345.01.01", ""},
        // A sheet's date cell: days since 1899-12-30, the time as the fraction.
        {"46000", "2025.12.09"},      {"46000.4375", "2025.12.09"},   {"2026-03-09 10:30:00", "2026.03.09"},
        {"1234", ""},                 {"4600", ""},
    };
    for (const auto& [in, out] : cases) {
        const auto d = normaliseDate(in);
        EXPECT_EQ(d.value_or(""), out) << in;
    }
    EXPECT_EQ(normaliseTime("\"9:05").value_or("x"), "09:05");
    EXPECT_EQ(normaliseTime("09:05:30").value_or("x"), "09:05");
    EXPECT_EQ(normaliseTime("").value_or("x"), "");
    EXPECT_FALSE(normaliseTime("25:00"));
    // A sheet's time cell is the fraction of a day, alone or after the day.
    EXPECT_EQ(normaliseTime("0.5").value_or("x"), "12:00");
    EXPECT_EQ(normaliseTime("0.4375").value_or("x"), "10:30");
    EXPECT_EQ(normaliseTime("46000.4201388888888").value_or("x"), "10:05");
    EXPECT_EQ(normaliseTime("2026-03-09 10:30:00").value_or("x"), "10:30");
    EXPECT_FALSE(normaliseTime("10.30"));
    EXPECT_FALSE(normaliseTime("46000"));
}

// The import through the generic import job, as the import window runs it.
class Import : public Tools {
protected:
    sheet::ImportCounts run(const std::string& csv, sheet::ImportMode mode, bool titles = true) {
        ConsultImporter importer(t);
        const sheet::SheetData data = sheet::parseCsv(csv);
        plan = sheet::planImport(data, importer, titles);
        sheet::ImportJob job(importer, plan, mode, office.root() + "/backup");
        EXPECT_EQ(runJob(job).end, JobEnd::Finished);
        return job.counts();
    }
public:
    static std::string row(const std::string& date, const std::string& time, const std::string& counsellor,
                           const std::string& customer, const std::string& notes = "") {
        return date + "," + time + "," + counsellor + ",12," + customer + ",0242265943,01012345678,제목,,,,,,,,," +
               ",\"" + notes + "\"\n";
    }
    sheet::ImportPlan plan;
};

// A sheet written with date and time cells as numbers (what a spreadsheet
// stores for them) imports as the day and time they show.
TEST_F(Import, SheetDateAndTimeCellsAsNumbers) {
    const std::string path = office.root() + "/dates.xlsx";
    {
        sheet::SheetWriter w;
        w.open(path);
        w.addRow(std::vector<std::string>{"상담일자", "상담시간", "상담자"});
        sheet::Row r = {{"46000", true, 46000}, {"0.4375", true, 0.4375}, {"김상담", false, 0}};
        w.addRow(r);
        w.finish();
    }
    const sheet::SheetData data = sheet::readSheet(path);
    ConsultImporter importer(t);
    plan = sheet::planImport(data, importer, true);
    ASSERT_EQ(plan.count(sheet::RowKind::Fit), 1);
    sheet::ImportJob job(importer, plan, sheet::ImportMode::Skip, office.root() + "/backup");
    EXPECT_EQ(runJob(job).end, JobEnd::Finished);
    EXPECT_EQ(job.counts().stored, 1);
    const Consultation c = readConsultation(other, 1);
    EXPECT_EQ(c.fields[kDate], "2025.12.09");
    EXPECT_EQ(c.fields[kTime], "10:30");
}

TEST_F(Import, RowsAreJudgedThenStoredByTheirWholeKeyInEachMode) {
    add("2026.03.09", "10:00", "홍길동", "있던 고객", "");
    const std::string sheet = "상담일자,상담시간,상 담 자\n" +                         // caption row, left out
                              row("2026.03.09", "10:00", "홍", "새 고객") +            // not 홍길동's
                              row("2026-03-09", "10:00", "홍길동", "덮어쓸 고객") +   // the stored entry
                              ",,,,,\n" +                                             // blank
                              row("상담일자", "10:00", "김", "제목줄") +              // refused
                              row("2026.03.10", "\"\"\"11:30\"", "김", "둘째", "첫 줄\n둘째\x07 줄");

    const sheet::ImportCounts skip = run(sheet, sheet::ImportMode::Skip);
    EXPECT_EQ(plan.count(sheet::RowKind::Refused), 1);
    EXPECT_EQ(skip.stored, 2);
    EXPECT_EQ(skip.duplicate, 1);
    EXPECT_EQ(skip.blank, 1);
    EXPECT_EQ(skip.refused, 1);
    EXPECT_EQ(liveCount(other), 3);
    const Consultation second = readConsultation(other, 3);
    EXPECT_EQ(trim(second.fields[kCustomer]), "둘째");
    EXPECT_EQ(second.fields[kTime], "11:30");
    EXPECT_EQ(second.fields[kCustNo], "        12");
    EXPECT_EQ(trim(second.fields[kPhone]), "02  -4226-5943");
    EXPECT_EQ(second.notes, "첫 줄\r\n둘째 줄");
    other.go(3);
    EXPECT_EQ(other.getTrimmed("SLFRONT65"), "둘째제목0242265943,01012345678");

    // "over": the same sheet writes over the entries it finds, adds nothing.
    const sheet::ImportCounts over = run(sheet, sheet::ImportMode::Over);
    EXPECT_EQ(over.stored, 3);
    EXPECT_EQ(liveCount(other), 3);
    EXPECT_EQ(trim(readConsultation(other, 1).fields[kCustomer]), "덮어쓸 고객");
    EXPECT_EQ(trim(readConsultation(other, 2).fields[kCounsellor]), "홍");
}

TEST_F(Import, InitReplacesOnlyWhenEveryRowCanBeStored) {
    add("2026.03.01", "08:00", "a", "있던 고객", "");
    // A refused row: the table stays as it was.
    EXPECT_THROW(run(row("2026.03.09", "10:00", "a", "x") + row("2026.99.09", "10:00", "a", "y"),
                     sheet::ImportMode::Init, false),
                 std::runtime_error);
    EXPECT_EQ(liveCount(other), 1);
    // A sheet holding one entry twice stores it once.
    const sheet::ImportCounts c = run(row("2026.03.09", "10:00", "a", "x") + row("2026.03.09", "10:00", "a", "y"),
                                      sheet::ImportMode::Init, false);
    EXPECT_EQ(c.stored, 1);
    EXPECT_EQ(c.duplicate, 1);
    EXPECT_EQ(liveCount(other), 1);
    EXPECT_EQ(trim(readConsultation(other, 2).fields[kCustomer]), "x");
}

// The customers (SLFRONT04) of the live entries of a table file.
std::multiset<std::string> customersIn(const std::string& path) {
    Table t;
    t.open(path);
    std::multiset<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) out.insert(t.getTrimmed("SLFRONT04"));
    return out;
}

std::string rowsOf(int n, const std::string& counsellor) {
    std::string csv;
    for (int i = 0; i < n; ++i) {
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", 8 + i / 60, i % 60);
        csv += Import::row("2026.03.09", time, counsellor, "시트" + std::to_string(i));
    }
    return csv;
}

// Another PC saves consultations all through a replace-all import: the
// import runs to its end, and every entry the other PC saved is in the table
// or in the copy aside.
TEST_F(Import, InitWhileAnotherPcSavesLosesNothing) {
    for (int i = 0; i < 20; ++i) add("2026.02.01", "09:00", "전", "있던" + std::to_string(i), "");
    const std::string data = office.data();
    ConsultImporter importer(t);
    plan = sheet::planImport(sheet::parseCsv(rowsOf(40, "가")), importer, false);
    const qdtest::ImportRace r = qdtest::importWhileAnotherPcAdds(
        importer, plan, sheet::ImportMode::Init, office.root(), [data] {
            auto table = std::make_shared<Table>();
            openTable(*table, TableId::Consultations, data, false);
            return [table](int i) {
                Consultation c;
                c.fields[kDate] = "2026.04.01";
                c.fields[kTime] = "10:00";
                c.fields[kCounsellor] = "다른";
                c.fields[kCustomer] = "다른PC" + std::to_string(i);
                const Outcome o = addConsultation(*table, c);
                if (!o.done()) throw store::EngineError(outcomeText(o));
            };
        });
    EXPECT_EQ(r.outcome.end, JobEnd::Finished) << r.outcome.message;
    EXPECT_EQ(r.init, sheet::InitResult::Replaced);
    EXPECT_EQ(r.counts.stored, 40);
    EXPECT_EQ(r.otherExit, 0);
    const auto now = customersIn(t.path()), kept = customersIn(r.backup);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(now.count("시트" + std::to_string(i)), 1u) << i;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kept.count("있던" + std::to_string(i)), 1u) << i;
    for (int i : r.added) {
        const std::string c = "다른PC" + std::to_string(i);
        EXPECT_EQ(now.count(c) + kept.count(c), 1u) << c;
    }
}

// An entry another PC is saving when a replace-all import starts is in the
// copy aside: the copy waits for the save.
TEST_F(Import, InitCopiesAsideWhatAnotherPcIsSaving) {
    add("2026.02.01", "09:00", "전", "있던 고객", "");
    const std::string data = office.data(), saving = office.root() + "/saving";
    const pid_t pc = fork();
    ASSERT_GE(pc, 0);
    if (pc == 0) {
        int rc = 0;
        try {
            Table o;
            openTable(o, TableId::Consultations, data, false);
            o.go(1);
            o.lock(1);
            o.replace("SLFRONT04", "저장중인 고객");
            std::ofstream(saving).put('\n');
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            o.unlock(1);
            o.commit();
        } catch (...) {
            rc = 1;
        }
        _exit(rc);
    }
    while (!std::filesystem::exists(saving)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ConsultImporter importer(t);
    plan = sheet::planImport(sheet::parseCsv(rowsOf(3, "가")), importer, false);
    std::string backup;
    {
        sheet::ImportJob job(importer, plan, sheet::ImportMode::Init, office.root() + "/backup");
        EXPECT_EQ(runJob(job).end, JobEnd::Finished);
        backup = job.backupPath();
    }
    int status = 0;
    waitpid(pc, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(customersIn(backup), std::multiset<std::string>{"저장중인 고객"});
}

// Two PCs import the same sheet in "skip" mode at once: each entry once.
TEST_F(Import, TwoPcsImportingOneSheetStoreEachEntryOnce) {
    const std::string data = office.data(), go = office.root() + "/go";
    const std::string csv = rowsOf(600, "가");
    pid_t pcs[2];
    for (pid_t& pc : pcs) {
        pc = fork();
        ASSERT_GE(pc, 0);
        if (pc != 0) continue;
        int rc = 0;
        try {
            Table o;
            openTable(o, TableId::Consultations, data, false);
            ConsultImporter importer(o);
            const sheet::ImportPlan p = sheet::planImport(sheet::parseCsv(csv), importer, false);
            while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sheet::ImportJob job(importer, p, sheet::ImportMode::Skip, data + "/BACKUP");
            if (runJob(job).end != JobEnd::Finished || job.counts().failed != 0) rc = 2;
        } catch (...) {
            rc = 1;
        }
        _exit(rc);
    }
    std::ofstream(go).put('\n');
    for (pid_t pc : pcs) {
        int status = 0;
        waitpid(pc, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const auto stored = customersIn(t.path());
    EXPECT_EQ(stored.size(), 600u);
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), 600u);
}

// The sheet export read back by the import gives the same entries: notes
// and names with line breaks and texts that look like the sheet format's
// escapes included.
TEST_F(Import, ExportThenImportGivesBackTheSameEntries) {
    add("2026.03.09", "10:00", "홍길동", "홍_x0041_길동", "02  -4226-5943", "첫 줄\r\n_x005F_ 둘째\r\n\r\n셋째 _x000D_", true);
    add("2026.03.10", "11:30", "김", "(주)_x000a_상사", "", "한 줄");
    const std::string out = office.root() + "/consult.xlsx";
    {
        sheet::TableSource source(t, exportColumns());
        sheet::Choice all;
        sheet::ExportJob job(source, all, out);
        ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    }
    const std::vector<Consultation> before = {readConsultation(other, 1), readConsultation(other, 2)};
    ConsultImporter importer(t);
    plan = sheet::planImport(sheet::readSheet(out), importer, true);
    ASSERT_EQ(plan.count(sheet::RowKind::Fit), 2);
    sheet::ImportJob job(importer, plan, sheet::ImportMode::Init, office.root() + "/backup");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    for (int i = 0; i < 2; ++i) {
        const Consultation after = readConsultation(other, 3 + i);
        EXPECT_EQ(after.fields, before[std::size_t(i)].fields) << i;
        EXPECT_EQ(after.notes, before[std::size_t(i)].notes) << i;
        EXPECT_EQ(after.finished, before[std::size_t(i)].finished) << i;
    }
}

// Control characters of a sheet are taken out of every field: the notes
// keep their lines and tabs, the other fields are one line.
TEST_F(Import, ControlCharactersAreTakenOutOfEveryField) {
    sheet::SheetData data;
    data.rows.push_back({});
    const std::vector<std::string> cells = {"2026.03.09", "10:00", "김\x01상담", "12", "고\x1b객\t이름", "", "",
                                            "제\r\n목\x7f", "기타\x02", "", "", "", "", "", "", "처\x03리",
                                            "", "첫\t줄\x07\n둘째\r셋째"};
    for (const std::string& c : cells) data.rows.back().push_back({c, false, 0});
    ConsultImporter importer(t);
    plan = sheet::planImport(data, importer, false);
    sheet::ImportJob job(importer, plan, sheet::ImportMode::Skip, office.root() + "/backup");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    ASSERT_EQ(job.counts().stored, 1);
    const Consultation c = readConsultation(other, 1);
    EXPECT_EQ(trim(c.fields[kCounsellor]), "김상담");
    EXPECT_EQ(trim(c.fields[kCustomer]), "고객 이름");
    EXPECT_EQ(trim(c.fields[kSubject]), "제  목");
    EXPECT_EQ(trim(c.fields[kRemark1]), "기타");
    EXPECT_EQ(trim(c.fields[kHandler]), "처리");
    EXPECT_EQ(c.notes, "첫\t줄\r\n둘째\r\n셋째");
}

// ---- the reports -------------------------------------------------------------

class Reports : public Tools {
protected:
    std::vector<int> recs() { return listRecords(t); }
    std::string notes(int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += (i > 1 ? "\r\n" : "") + std::string("메모") + std::to_string(i);
        return s;
    }
};

TEST_F(Reports, ListLayoutsPrintEveryNotesLineOnce) {
    add("2026.12.01", "09:00", "김상담", "홍길동", "", notes(8));
    add("2026.12.02", "10:00", "이상담", "박철수", "", notes(2));
    using print::marked;
    struct Case {
        const char* rform;
        std::vector<std::string> lines;
        const char* roles;
    } cases[] = {
        {"1",
         marked(18, {{1, ".TITLE"}, {2, ".DATE .PG"}, {12, ".SEQ .F01 .F03"}, {13, ".MEMO1"}, {16, ".MEMO5"},
                     {17, ".MEMO6"}}),
         // The block holds notes 1, 5 and 6: lines 2-4 and 7-8 go on line 17, each once.
         "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L12 L13 L14 L15 L16 L17 L17 L17 L17 L17 L17 L11 L12 L13 L14 L15 L16 L17 "
         "L17 L18 "},
        {"2", marked(18, {{8, ".SEQ .F04"}, {17, ".MEMO6"}}),
         "L1 L2 L3 L4 L5 L6 L8 L9 L17 L17 L17 L17 L17 L17 L17 L17 L7 L8 L9 L17 L17 L10 L11"},
    };
    for (Case& c : cases) {
        TSLPrt3F r(c.lines, c.rform, kListTitle, t, recs());
        print::PageRecorder pages;
        print::PageLayout l = print::tall();
        print::PrintOutput out(print::OutputMode::Preview, l, &pages);
        print::ListReportJob job(r, out, "t", kListFooterReserve);
        ASSERT_EQ(runJob(job).end, JobEnd::Finished);
        EXPECT_EQ(print::roles(pages), c.roles) << c.rform;
        if (std::string(c.rform) == "1") {
            EXPECT_EQ(print::lineOf(pages, "L12"), "L12    1 2026.12.01 김상담");
            const char* seventeen[] = {"L17 메모6", "L17 메모2", "L17 메모3", "L17 메모4", "L17 메모7", "L17 메모8"};
            for (int n = 1; n <= 6; ++n) EXPECT_EQ(print::lineOf(pages, "L17", n), seventeen[n - 1]);
            EXPECT_EQ(trimRight(print::lineOf(pages, "L1")), "L1 " + std::string(14, ' ') + "상담관리대장");
        } else {
            EXPECT_EQ(print::lineOf(pages, "L17", 1), "L17 메모1");
        }
    }
    // Notes lines: at most 100 of at most 67 bytes, never split inside a character, no control bytes.
    std::string many = std::string(66, 'a') + "가나\r\nb\x1b@c\r\n";
    for (int i = 0; i < 120; ++i) many += "줄\r\n";
    const std::vector<std::string> lines = noteLines(many);
    EXPECT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0], std::string(66, 'a'));
    EXPECT_EQ(lines[1], "b@c");
}

TEST_F(Reports, SlipBytesForTheReceiptPrinter) {
    const int rec = add("2026.12.01", "09:00", "김상담", "홍길동", "02  -123-4567", std::string("첫째\x1b@ 줄\r\n둘째"));
    const std::vector<std::string> lines = {".R2C2상담 .F04", ".R1C1.F01 .F02", ".MEMO1", ".MEMO2"};
    const std::string path = office.root() + "/slip.bin";
    print::FilePrinterSink sink(path);
    TSLPrt3L slip(lines, t, {rec});
    slip.setSink(&sink);
    print::DirectReportJob job(slip, kSlipTitle, 0, true);
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    const auto crlf = [](int n) {
        std::string s;
        while (n-- > 0) s += "\r\n";
        return s;
    };
    const std::string want = std::string("\x1bG\x01\x1bM0", 6) + std::string("\x1d!\x12", 3) +
                             qd::codec::toCp949("상담 홍길동") + "\r\n" + std::string("\x1d!\x00", 3) +
                             "2026.12.01 09:00\r\n" + qd::codec::toCp949("첫째@ 줄") + "\r\n" + qd::codec::toCp949("둘째  ") +
                             "\r\n" + crlf(9) + crlf(5) + std::string("\x1dV\x01", 3);
    EXPECT_EQ(got.str(), want);
}

}  // namespace
