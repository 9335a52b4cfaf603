#include "export/import_job.h"
#include "export/places_importer.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qd::sheet;
using Places = std::map<std::string, long long>;

namespace {

SheetData sheetOf(std::vector<std::vector<std::string>> rows) {
    SheetData s;
    for (auto& r : rows) {
        s.rows.emplace_back();
        for (auto& c : r) s.rows.back().push_back(Cell{c, false, 0});
    }
    return s;
}

// 상호/요금 titles, a blank row, a refused row, a name stored twice in the
// file, and fit rows.
const SheetData kSheet = sheetOf({{"상호", "요금"},
                                  {"시청", "5000"},
                                  {"", ""},
                                  {"역전", "만원"},
                                  {"공항", "12000"},
                                  {"시청", "7000"}});

struct PlacesFolder {
    qdtest::TempDir dir;
    std::string path = dir.file("PLACES.DBF");
    PlacesFolder(const Places& start) {
        qdtest::createPlaces(path);
        qdtest::PlacesImporter seed(path);
        for (auto& [name, fare] : start) seed.store(ImportMode::Skip, {name, std::to_string(fare)});
    }
    Places now() {
        qd::store::Table t;
        t.open(path);
        return qdtest::placesIn(t);
    }
};

TEST(Import, RowsAreJudgedFirstThenStoredByMode) {
    struct Case {
        ImportMode mode;
        int duplicate, stored;
        Places after;
    };
    const Case cases[] = {
        {ImportMode::Skip, 2, 1, {{"시청", 100}, {"공항", 12000}}},
        {ImportMode::Over, 0, 3, {{"시청", 7000}, {"공항", 12000}}},
    };
    for (const Case& c : cases) {
        PlacesFolder f({{"시청", 100}});
        qdtest::PlacesImporter imp(f.path);
        ImportPlan plan = planImport(kSheet, imp, true);
        ASSERT_EQ(plan.rows.size(), 5u);
        EXPECT_EQ(plan.firstSheetRow, 2);
        EXPECT_EQ(plan.count(RowKind::Refused), 1);
        EXPECT_EQ(plan.verdicts[2].reason, "요금이 숫자가 아닙니다: 만원");
        ImportJob job(imp, plan, c.mode, f.dir.file("BACKUP"));
        ASSERT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
        const ImportCounts& n = job.counts();
        // The refused row is counted as refused, never as stored.
        EXPECT_EQ(n.rows, 5);
        EXPECT_EQ(n.blank, 1);
        EXPECT_EQ(n.refused, 1);
        EXPECT_EQ(n.failed, 0);
        EXPECT_EQ(n.duplicate, c.duplicate);
        EXPECT_EQ(n.stored, c.stored);
        EXPECT_EQ(f.now(), c.after);
    }
}

TEST(Import, InitChecksEveryRowBeforeTouchingTheTable) {
    PlacesFolder f({{"시청", 100}, {"병원", 200}});
    qdtest::PlacesImporter imp(f.path);
    ImportPlan bad = planImport(kSheet, imp, true);
    try {
        ImportJob job(imp, bad, ImportMode::Init, f.dir.file("BACKUP"));
        ADD_FAILURE() << "started with a refused row";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kInitRefusedText);
    }
    EXPECT_EQ(f.now(), (Places{{"시청", 100}, {"병원", 200}}));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("BACKUP")));
}

TEST(Import, InitCopiesTheTableAsideAndReplacesItUnderATableLock) {
    PlacesFolder f({{"시청", 100}, {"병원", 200}});
    qdtest::PlacesImporter imp(f.path);
    qd::store::Table other;  // another PC
    other.open(f.path);
    const SheetData good = sheetOf({{"시청", "5000"}, {"", ""}, {"공항", "12000"}, {"시청", "7000"}});
    ImportPlan plan = planImport(good, imp, false);
    qd::store::Table::setLockTimeoutMs(100);
    {
        ImportJob job(imp, plan, ImportMode::Init, f.dir.file("BACKUP"));
        EXPECT_THROW(other.lock(1), qd::store::EngineError);  // the table is locked meanwhile
        ASSERT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
        EXPECT_EQ(job.counts().stored, 2);
        EXPECT_EQ(job.counts().duplicate, 1);  // the second 시청 of the file
        EXPECT_EQ(job.counts().blank, 1);
        ASSERT_TRUE(std::filesystem::exists(job.backupPath()));
        qd::store::Table copy;
        copy.open(job.backupPath());
        EXPECT_EQ(qdtest::placesIn(copy), (Places{{"시청", 100}, {"병원", 200}}));
    }
    EXPECT_NO_THROW(other.lock(1));
    other.unlock(1);
    qd::store::Table::setLockTimeoutMs(2000);
    EXPECT_EQ(qdtest::placesIn(other), (Places{{"시청", 5000}, {"공항", 12000}}));
}

// An init import stopped part-way, by a cancel at any step or by a failed
// write, leaves the table as it was: the records come back from the copy aside
// before another PC may write again.
TEST(Import, InitStoppedPartWayPutsTheRecordsBack) {
    const Places before{{"시청", 100}, {"병원", 200}, {"역전", 300}};
    const SheetData good = sheetOf({{"공항", "12000"}, {"시청", "5000"}, {"항구", "800"}});
    // Steps: 3 deletes, then 3 rows. Cancelled before the first step, while
    // deleting, after one row and before the last row.
    for (int after : {0, 1, 4, 5}) {
        SCOPED_TRACE(after);
        PlacesFolder f(before);
        qdtest::PlacesImporter imp(f.path);
        qd::store::Table other;  // another PC
        other.open(f.path);
        ImportPlan plan = planImport(good, imp, false);
        ImportJob job(imp, plan, ImportMode::Init, f.dir.file("BACKUP"));
        int steps = 0;
        ASSERT_EQ(qd::runJob(job, [&] { return steps++ == after; }).end, qd::JobEnd::Cancelled);
        job.rollBack();
        EXPECT_EQ(job.initResult(), after == 0 ? InitResult::Untouched : InitResult::Restored);
        EXPECT_EQ(f.now(), before);
        EXPECT_NO_THROW(other.lock(1));  // the table lock went with the job's end
        other.unlock(1);
    }
    {  // the job dropped without a word: the same
        PlacesFolder f(before);
        qdtest::PlacesImporter imp(f.path);
        ImportPlan plan = planImport(good, imp, false);
        {
            ImportJob job(imp, plan, ImportMode::Init, f.dir.file("BACKUP"));
            for (int i = 0; i < 4; ++i) job.step();
        }
        EXPECT_EQ(f.now(), before);
    }
    {  // run to its end: replaced
        PlacesFolder f(before);
        qdtest::PlacesImporter imp(f.path);
        ImportPlan plan = planImport(good, imp, false);
        ImportJob job(imp, plan, ImportMode::Init, f.dir.file("BACKUP"));
        ASSERT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
        job.rollBack();
        EXPECT_EQ(job.initResult(), InitResult::Replaced);
        EXPECT_EQ(f.now(), (Places{{"공항", 12000}, {"시청", 5000}, {"항구", 800}}));
    }
}

// A put-back that fails (the copy aside cannot be read) is tried again and
// then left with the table and append locks still held, so no other PC
// writes into the half-made table while the operator is asked; trying again
// once the copy can be read puts the records back and gives the locks up.
TEST(Import, AFailedPutBackKeepsTheLocksUntilItIsTriedAgain) {
    const Places before{{"시청", 100}, {"병원", 200}};
    PlacesFolder f(before);
    qdtest::PlacesImporter imp(f.path);
    qd::store::Table other;  // another PC
    other.open(f.path);
    ImportPlan plan = planImport(sheetOf({{"공항", "12000"}, {"항구", "800"}}), imp, false);
    qd::store::Table::setLockTimeoutMs(100);
    ImportJob job(imp, plan, ImportMode::Init, f.dir.file("BACKUP"));
    int steps = 0;
    ASSERT_EQ(qd::runJob(job, [&] { return steps++ == 3; }).end, qd::JobEnd::Cancelled);
    const std::string aside = job.backupPath() + ".away";
    std::filesystem::rename(job.backupPath(), aside);
    job.rollBack();
    EXPECT_EQ(job.initResult(), InitResult::RestoreFailed);
    EXPECT_FALSE(job.restoreError().empty());
    EXPECT_THROW(other.appendBlank(), qd::store::EngineError);
    EXPECT_THROW(other.lock(1), qd::store::EngineError);
    EXPECT_FALSE(job.retryRestore());  // still unreadable
    std::filesystem::rename(aside, job.backupPath());
    EXPECT_TRUE(job.retryRestore());
    EXPECT_EQ(job.initResult(), InitResult::Restored);
    EXPECT_EQ(f.now(), before);
    EXPECT_NO_THROW(other.lock(1));
    other.unlock(1);
    qd::store::Table::setLockTimeoutMs(2000);
}

TEST(Import, InitWithAFailedWriteStopsAndPutsTheRecordsBack) {
    const Places before{{"시청", 100}, {"병원", 200}};
    PlacesFolder f(before);
    qdtest::FailingPlacesImporter imp(f.path, "항구");
    ImportPlan plan = planImport(sheetOf({{"공항", "12000"}, {"항구", "800"}, {"역전", "300"}}), imp, false);
    ImportJob job(imp, plan, ImportMode::Init, f.dir.file("BACKUP"));
    const qd::JobOutcome out = qd::runJob(job);
    ASSERT_EQ(out.end, qd::JobEnd::Failed);
    EXPECT_NE(out.message.find("2행을 저장하지 못했습니다: disk full"), std::string::npos) << out.message;
    EXPECT_EQ(job.initResult(), InitResult::Restored);
    EXPECT_EQ(job.counts().stored, 1);
    EXPECT_EQ(f.now(), before);
    qd::store::Table t;
    t.open(f.path);
    EXPECT_TRUE(t.verify().empty());
}

// Putting back keeps every kind of field: text, a number with decimals and a
// memo.
TEST(Import, InitPutsBackMemosAndDecimals) {
    qdtest::TempDir dir;
    const std::string path = dir.file("PLACES.DBF");
    qd::store::Table::create(path, {{"NAME", 'C', 20}, {"FARE", 'N', 9, 2}, {"NOTE", 'M', 10}});
    {
        qd::store::Table t;
        t.open(path, qd::store::Access::Exclusive);
        t.createTag({"NAME", "NAME"});
        t.appendBlank();
        t.replace("NAME", "시청 앞");
        t.replace("FARE", "1234.5");
        t.replace("NOTE", "정문\r\n두 번째 줄");
        t.unlock(t.recNo());
    }
    qdtest::FailingPlacesImporter imp(path, "항구");
    ImportPlan plan = planImport(sheetOf({{"공항", "12000"}, {"항구", "800"}}), imp, false);
    ImportJob job(imp, plan, ImportMode::Init, dir.file("BACKUP"));
    ASSERT_EQ(qd::runJob(job).end, qd::JobEnd::Failed);
    ASSERT_EQ(job.initResult(), InitResult::Restored);
    qd::store::Table t;
    t.open(path);
    ASSERT_EQ(t.count(), 1);
    t.goTop();
    EXPECT_EQ(t.getTrimmed("NAME"), "시청 앞");
    EXPECT_DOUBLE_EQ(t.getNumber("FARE"), 1234.5);
    EXPECT_EQ(t.getMemo("NOTE"), "정문\r\n두 번째 줄");
    EXPECT_TRUE(t.verify().empty());
}

TEST(Import, AFailedWriteIsCountedApartAndNotReportedAsDone) {
    PlacesFolder f({{"시청", 100}});
    qdtest::PlacesImporter imp(f.path);
    qd::store::Table other;
    other.open(f.path);
    other.lock(1);  // another PC is editing 시청
    qd::store::Table::setLockTimeoutMs(50);
    ImportPlan plan = planImport(sheetOf({{"시청", "5000"}, {"공항", "12000"}}), imp, false);
    ImportJob job(imp, plan, ImportMode::Over, f.dir.file("BACKUP"));
    ASSERT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
    qd::store::Table::setLockTimeoutMs(2000);
    EXPECT_EQ(job.counts().failed, 1);
    EXPECT_EQ(job.counts().stored, 1);
    EXPECT_EQ(job.results()[0].kind, RowKind::Failed);
    EXPECT_FALSE(job.results()[0].reason.empty());
    const std::string report = importReport(job.counts());
    EXPECT_NE(report.find("저장하지 못한 자료가 1개"), std::string::npos) << report;
    EXPECT_NE(report.find("정상적으로 1개의 자료가 처리되었습니다."), std::string::npos) << report;
    other.unlock(1);
    EXPECT_EQ(f.now(), (Places{{"시청", 100}, {"공항", 12000}}));
}

}  // namespace
