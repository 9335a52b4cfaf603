// The famous places' sheet import on a data folder, with a second handle as
// another PC: whole names in every mode ("서울대" is not "서울대병원"), the
// three modes, and an "init" of a file with a row the table cannot hold
// leaving the table as it was.
#include "lists/list_import.h"

#include "export/export_job.h"

#include "store/openers.h"
#include "store/text.h"
#include "support/import_race.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>

namespace {

using namespace qd;
using namespace qd::sheet;

SheetData sheetOf(std::vector<std::vector<std::string>> rows) {
    SheetData s;
    for (auto& r : rows) {
        s.rows.emplace_back();
        for (auto& c : r) s.rows.back().push_back(Cell{c, false, 0});
    }
    return s;
}

// name -> "destination|extra|fare|description" of every place, from a
// handle of its own.
std::map<std::string, std::string> places(const std::string& data) {
    store::Table t;
    openTable(t, TableId::FamousPlaces, data, false);
    std::map<std::string, std::string> out;
    for (const ListEntry& e : listEntries(t, listSpec(ListKind::FamousPlaces)))
        out[e.values[0]] = e.values[1] + "|" + e.values[2] + "|" + e.values[3] + "|" + e.values[4];
    return out;
}

class FamousImport : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // A new data folder with "서울대병원" and "시청".
    void fresh() {
        t.close();
        log.close();
        office_ = std::make_unique<qdtest::Office>();
        openTable(t, TableId::FamousPlaces, office().data(), false);
        openTable(log, TableId::ChangeLog, office().data(), false);
        for (std::vector<std::string> v :
             {std::vector<std::string>{"서울대병원", "종로구 연건동", "", "1000", "본관"},
              std::vector<std::string>{"시청", "중구 태평로", "", "0", ""}}) {
            ListEntry e{0, v};
            ASSERT_TRUE(addListEntry(t, &log, spec, e).done());
        }
    }
    ImportCounts run(const SheetData& sheet, ImportMode mode) {
        ListImporter imp(t, &log, spec);
        ImportPlan plan = planImport(sheet, imp, true);
        ImportJob job(imp, plan, mode, office().root() + "/BACKUP");
        EXPECT_EQ(runJob(job).end, JobEnd::Finished);
        return job.counts();
    }
    std::unique_ptr<qdtest::Office> office_;
    const qdtest::Office& office() const { return *office_; }
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    store::Table t, log;
};

// Titles, a new place whose name begins another's, an existing place, a
// row without name and a description on two lines.
const SheetData kSheet = sheetOf({{"호칭", "도착지", "추가요금내역", "추가요금", "설명"},
                                  {"서울대", "관악구 신림동", "주말", "2,000", "정문\n경비실"},
                                  {"시청", "중구 세종대로", "", "500", ""},
                                  {"", "어딘가", "", "", ""}});

TEST_F(FamousImport, ModesTakeWholeNamesOnly) {
    struct Case {
        ImportMode mode;
        int stored, duplicate;
        std::map<std::string, std::string> after;
    };
    const std::string hospital = "종로구 연건동||1000|본관";
    const std::string snu = "관악구 신림동|주말|2000|정문\n경비실";
    const Case cases[] = {
        {ImportMode::Skip, 1, 1,
         {{"서울대", snu}, {"서울대병원", hospital}, {"시청", "중구 태평로||0|"}}},
        {ImportMode::Over, 2, 0,
         {{"서울대", snu}, {"서울대병원", hospital}, {"시청", "중구 세종대로||500|"}}},
        {ImportMode::Init, 2, 0, {{"서울대", snu}, {"시청", "중구 세종대로||500|"}}},
    };
    for (const Case& c : cases) {
        fresh();
        const ImportCounts n = run(kSheet, c.mode);
        EXPECT_EQ(n.stored, c.stored) << int(c.mode);
        EXPECT_EQ(n.duplicate, c.duplicate) << int(c.mode);
        EXPECT_EQ(n.blank, 1) << int(c.mode);
        EXPECT_EQ(places(office().data()), c.after) << int(c.mode);
    }
}

TEST_F(FamousImport, InitWithARowTheTableCannotHoldChangesNothing) {
    const auto before = places(office().data());
    const SheetData bad = sheetOf({{"호칭", "도착지", "추가요금내역", "추가요금", "설명"},
                                   {"공항", "강서구", "", "3000", ""},
                                   {"아주아주아주아주긴이름의대학교병원", "어딘가", "", "0", ""},
                                   {"역전", "용산구", "", "삼천원", ""}});
    ListImporter imp(t, &log, spec);
    ImportPlan plan = planImport(bad, imp, true);
    EXPECT_EQ(plan.count(RowKind::Refused), 2);
    EXPECT_THROW(ImportJob(imp, plan, ImportMode::Init, office().root() + "/BACKUP"), std::runtime_error);
    EXPECT_EQ(places(office().data()), before);
    // "over" stores the rows that fit and counts the others.
    ImportJob job(imp, plan, ImportMode::Over, office().root() + "/BACKUP");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    EXPECT_EQ(job.counts().stored, 1);
    EXPECT_EQ(job.counts().refused, 2);
    EXPECT_EQ(places(office().data()).count("공항"), 1u);
}

// Control characters of a sheet are taken out: the description (a memo)
// keeps its lines and tabs, every other field is one line.
TEST_F(FamousImport, ControlCharactersAreTakenOut) {
    const SheetData sheet = sheetOf({{"공\x01항", "강서\t구", "주\x02말", "3000", "정문\t\x07안쪽\r\n2층"}});
    ListImporter imp(t, &log, spec);
    ImportPlan plan = planImport(sheet, imp, false);
    ImportJob job(imp, plan, ImportMode::Skip, office().root() + "/BACKUP");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    EXPECT_EQ(places(office().data()).at("공항"), "강서 구|주말|3000|정문\t안쪽\n2층");
}

// The famous places exported as the window exports them and read back by
// the import: the same places, descriptions with line breaks and tabs and
// names that look like the sheet format's escapes included.
TEST_F(FamousImport, ExportThenImportGivesBackTheSamePlaces) {
    for (std::vector<std::string> v : {std::vector<std::string>{"호_x0041_텔", "강남구_x000D_", "", "0", "정문\n\t안쪽 _x005F_\n\n2층"},
                                       std::vector<std::string>{"_x0009_", "중구", "주말", "1500", "한 줄"}}) {
        ListEntry e{0, v};
        ASSERT_TRUE(addListEntry(t, &log, spec, e).done());
    }
    const auto before = places(office().data());
    const std::string out = office().root() + "/famous.xlsx";
    {
        std::vector<TableColumn> columns;
        for (const ListField& f : spec.fields) columns.push_back({f.field, f.title});
        TableSource source(t, columns);
        ExportJob job(source, Choice{}, out);
        ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    }
    ListImporter imp(t, &log, spec);
    ImportPlan plan = planImport(readSheet(out), imp, true);
    ImportJob job(imp, plan, ImportMode::Init, office().root() + "/BACKUP");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    EXPECT_EQ(job.counts().stored, 4);
    EXPECT_EQ(places(office().data()), before);
}

// The keys of the live entries of a table file.
std::multiset<std::string> keysIn(const std::string& path, const std::string& field) {
    store::Table t;
    t.open(path);
    std::multiset<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) out.insert(trim(t.getTrimmed(field)));
    return out;
}

// A replace-all import of a list while another PC adds entries to it: the
// import runs to its end and every entry the other PC added is in the table
// or in the copy aside.
TEST(ListImportRace, InitWhileAnotherPcAddsLosesNothing) {
    for (ListKind kind : {ListKind::CustomerCategories, ListKind::FamousPlaces}) {
        const ListSpec& spec = listSpec(kind);
        SCOPED_TRACE(spec.name);
        qdtest::Office office;
        const std::string data = office.data();
        const auto entry = [&spec](const std::string& key) {
            ListEntry e;
            e.values.resize(spec.fields.size());
            e.values[std::size_t(spec.key)] = key;
            return e;
        };
        store::Table t, log;
        openTable(t, spec.table, data, false);
        openTable(log, TableId::ChangeLog, data, false);
        for (int i = 0; i < 10; ++i) {
            ListEntry e = entry("있던" + std::to_string(i));
            ASSERT_TRUE(addListEntry(t, &log, spec, e).done());
        }
        SheetData sheet;
        for (int i = 0; i < 40; ++i) {
            sheet.rows.emplace_back(spec.fields.size());
            sheet.rows.back()[std::size_t(spec.key)].text = "시트" + std::to_string(i);
        }
        ListImporter imp(t, &log, spec);
        const ImportPlan plan = planImport(sheet, imp, false);
        ASSERT_EQ(plan.count(RowKind::Fit), 40);
        const qdtest::ImportRace r = qdtest::importWhileAnotherPcAdds(
            imp, plan, ImportMode::Init, office.root(), [data, &spec, entry] {
                auto pc = std::make_shared<std::pair<store::Table, store::Table>>();
                openTable(pc->first, spec.table, data, false);
                openTable(pc->second, TableId::ChangeLog, data, false);
                return [pc, &spec, entry](int i) {
                    ListEntry e = entry("다른PC" + std::to_string(i));
                    const ListOutcome o = addListEntry(pc->first, &pc->second, spec, e);
                    if (!o.done()) throw store::EngineError(listWriteText(spec, o));
                };
            });
        EXPECT_EQ(r.outcome.end, JobEnd::Finished) << r.outcome.message;
        EXPECT_EQ(r.init, InitResult::Replaced);
        EXPECT_EQ(r.counts.stored, 40);
        EXPECT_EQ(r.otherExit, 0);
        const std::string& key = spec.fields[std::size_t(spec.key)].field;
        const auto now = keysIn(t.path(), key), kept = keysIn(r.backup, key);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(now.count("시트" + std::to_string(i)), 1u) << i;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(kept.count("있던" + std::to_string(i)), 1u) << i;
        for (int i : r.added) {
            const std::string k = "다른PC" + std::to_string(i);
            EXPECT_EQ(now.count(k) + kept.count(k), 1u) << k;
        }
    }
}

}  // namespace
