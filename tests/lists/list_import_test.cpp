// The famous places' sheet import on a data folder, with a second handle as
// another PC: whole names in every mode ("서울대" is not "서울대병원"), the
// three modes, and an "init" of a file with a row the table cannot hold
// leaving the table as it was.
#include "lists/list_import.h"

#include "store/openers.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <map>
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

}  // namespace
