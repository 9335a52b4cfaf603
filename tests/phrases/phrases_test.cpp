#include "phrases/phrases.h"

#include "store/catalog.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/import_race.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace qd::phrases;
using qd::store::Table;

namespace {

// SLWITH.DBF with the operators in ASM19 and the anniversary kinds in SLMS04.
class PhraseTable : public ::testing::Test {
protected:
    void SetUp() override {
        Table::create(dir.file("SLWITH.DBF"), qd::tableDef(qd::TableId::Phrases).fields);
        open(a);
        const char* ops[] = {"김철수", "이영희", "박민수", "최지우", "정하나"};
        const char* kinds[] = {"생일", "결혼기념일", "창립일", "", "개업일"};
        for (int i = 0; i < 5; ++i) {
            a.appendBlank();
            a.replace("ASM19", ops[i]);
            a.replace("SLMS04", kinds[i]);
            a.unlock(a.recNo());
            a.commit();
        }
    }
    void open(Table& t) { qd::openTable(t, qd::TableId::Phrases, dir.path(), false); }
    // The sheet's rows through the import job, as the maintenance window runs it.
    void runImport(PhraseImporter& imp, const qd::sheet::SheetData& sheet) {
        const qd::sheet::ImportPlan plan = qd::sheet::planImport(sheet, imp, false);
        imp.begin(plan);
        qd::sheet::ImportJob job(imp, plan, qd::sheet::ImportMode::Over, dir.path() + "/BACKUP");
        qd::runJob(job);
    }
    qdtest::TempDir dir;
    Table a;
};

using Values = std::vector<std::string>;

TEST_F(PhraseTable, InsertMovesOnlyItsColumnDownAndGrowsTheTable) {
    EXPECT_EQ(insertBlankAfter(a, "ASM19", 3), 4);
    EXPECT_EQ(readColumn(a, "ASM19"), (Values{"김철수", "이영희", "박민수", "", "최지우", "정하나"}));
    EXPECT_EQ(readColumn(a, "SLMS04"), (Values{"생일", "결혼기념일", "창립일", "", "개업일", ""}));
    EXPECT_EQ(insertBlankAfter(a, "ASM19", 0), 1);
    EXPECT_EQ(readColumn(a, "ASM19")[0], "");
    EXPECT_EQ(a.recCount(), 7);
}

TEST_F(PhraseTable, DeleteMovesRowsUpAndLeavesTheLastEmpty) {
    EXPECT_TRUE(deleteRow(a, "ASM19", 2, "이영희"));
    EXPECT_EQ(readColumn(a, "ASM19"), (Values{"김철수", "박민수", "최지우", "정하나", ""}));
    EXPECT_EQ(readColumn(a, "SLMS04"), (Values{"생일", "결혼기념일", "창립일", "", "개업일"}));
    EXPECT_EQ(a.recCount(), 5);
    // The row no longer holds what was seen: nothing written.
    EXPECT_FALSE(deleteRow(a, "ASM19", 2, "이영희"));
    EXPECT_EQ(readColumn(a, "ASM19")[1], "박민수");
}

TEST_F(PhraseTable, TwoPcsInsertingAndDeletingLoseNothing) {
    Table b;
    open(b);
    const Values seenByA = readColumn(a, "ASM19");
    // B inserts a row and writes a name into it; A then deletes the row it saw
    // as row 2 and inserts after its row 4: B's row survives, A's delete of a
    // row that moved is refused, the insert keeps every name once.
    const int added = insertBlankAfter(b, "ASM19", 1);
    writeValue(b, "ASM19", added, "한새봄");
    EXPECT_FALSE(deleteRow(a, "ASM19", 2, seenByA[1]));
    insertBlankAfter(a, "ASM19", 4);
    EXPECT_EQ(readColumn(b, "ASM19"), (Values{"김철수", "한새봄", "이영희", "박민수", "", "최지우", "정하나"}));
    EXPECT_EQ(readColumn(a, "SLMS04"), (Values{"생일", "결혼기념일", "창립일", "", "개업일", "", ""}));
}

// An edit goes to the record its row was read from (a deleted record is no
// row, so row and record numbers part), and only while that record holds
// the text the operator saw.
TEST_F(PhraseTable, AnEditIsSavedOnItsOwnRecordOnlyWhileItHoldsWhatWasSeen) {
    Table b;  // another PC
    open(b);
    b.go(2);
    b.lock(2);
    b.deleteRecord();
    b.unlock(2);
    b.commit();
    const std::vector<Phrase> rows = readPhrases(a, "ASM19");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].recno, 3);
    EXPECT_EQ(rows[1].value, "박민수");
    EXPECT_EQ(saveValue(a, "ASM19", rows[1].recno, rows[1].value, "박민호").result, SaveResult::Saved);
    EXPECT_EQ(readColumn(a, "ASM19"), (Values{"김철수", "박민호", "최지우", "정하나"}));

    insertBlankAfter(b, "ASM19", 0);  // the list moves down under the operator
    const SaveOutcome o = saveValue(a, "ASM19", rows[2].recno, rows[2].value, "최지영");
    EXPECT_EQ(o.result, SaveResult::Changed);
    EXPECT_EQ(o.now, "박민호");
    EXPECT_EQ(readColumn(a, "ASM19"), (Values{"", "김철수", "박민호", "최지우", "정하나"}));
    EXPECT_EQ(saveValue(a, "ASM19", 2, "이영희", "누구").result, SaveResult::Gone);
    EXPECT_EQ(saveValue(a, "ASM19", 4, "박민호", "박민호2").result, SaveResult::Saved);  // asked and confirmed
    EXPECT_EQ(readColumn(a, "ASM19")[2], "박민호2");
}

TEST_F(PhraseTable, LongValuesAreCutAtACharacterAndSaidSo) {
    EXPECT_FALSE(writeValue(a, "ASM19", 1, "홍길동"));
    EXPECT_TRUE(writeValue(a, "ASM19", 1, "가나다라마바"));  // 12 columns into 10
    EXPECT_EQ(readColumn(a, "ASM19")[0], "가나다라마");
    EXPECT_TRUE(writeValue(a, "ASM19", 2, "abc가나다라마"));  // 3 + 10: "가" never halved
    EXPECT_EQ(readColumn(a, "ASM19")[1], "abc가나다");
}

TEST(PhraseSearch, SlashNumberContainsAndBeginsWith) {
    const Values v = {"이김수", "김철수", "박민수", "", "김영희"};
    EXPECT_EQ(findPhrase(v, "/3", 0, false), 2);
    EXPECT_EQ(findPhrase(v, "/12", 0, false), std::nullopt);
    EXPECT_EQ(findPhrase(v, "김", 0, false), 0);
    EXPECT_EQ(findPhrase(v, "김", 0, true), 1);
    EXPECT_EQ(findPhrase(v, "김", 2, true), 4);  // "▷" searches on from the next row
    EXPECT_EQ(findPhrase(v, "없는말", 0, false), std::nullopt);
    EXPECT_EQ(pickCaption("asm19"), " 누구");
    EXPECT_EQ(pickCaption("SLFRONT14"), " 기타사항3");
    EXPECT_EQ(pickCaption("OTHER"), " 테이블");
}

TEST_F(PhraseTable, ImportWritesRowByRowAndKeepsTheRest) {
    // 4 rows over a list of 5 (the title row is not a phrase): rows 1 to 3
    // written, 4 and 5 kept; a long value cut and told.
    qd::sheet::SheetData sheet;
    for (const char* s : {"ASM19", "가", "나", "가나다라마바사"}) sheet.rows.push_back({qd::sheet::Cell{s}});
    PhraseImporter imp(a, "ASM19");
    EXPECT_EQ(imp.check({"ASM19"}).kind, qd::sheet::RowKind::Refused);
    EXPECT_EQ(imp.check({"누구"}).kind, qd::sheet::RowKind::Refused);
    EXPECT_FALSE(imp.check({"가나다라마바사"}).reason.empty());
    for (bool titles : {true, false}) {
        const qd::sheet::ImportPlan plan = qd::sheet::planImport(sheet, imp, titles);
        imp.begin(plan);
        qd::sheet::ImportJob job(imp, plan, qd::sheet::ImportMode::Over, dir.path() + "/BACKUP");
        qd::runJob(job);
        EXPECT_EQ(readColumn(a, "ASM19"), (Values{"가", "나", "가나다라마", "최지우", "정하나"})) << titles;
        EXPECT_EQ(imp.cutRecords(), (std::vector<int>{3})) << titles;
        EXPECT_NE(imp.report().find("3행"), std::string::npos);
    }
    EXPECT_EQ(readColumn(a, "SLMS04")[0], "생일");
}

// Another PC inserts rows into the same list all through an import: the
// import holds the table, so its rows land together, in the sheet's order,
// and no row of either is lost or written over.
TEST_F(PhraseTable, ImportWhileAnotherPcInsertsRows) {
    qd::sheet::SheetData sheet;
    for (int i = 0; i < 200; ++i) sheet.rows.push_back({qd::sheet::Cell{"시트" + std::to_string(i)}});
    PhraseImporter imp(a, "ASM19");
    const qd::sheet::ImportPlan plan = qd::sheet::planImport(sheet, imp, false);
    imp.begin(plan);
    const std::string folder = dir.path();
    const qdtest::ImportRace r = qdtest::importWhileAnotherPcAdds(
        imp, plan, qd::sheet::ImportMode::Over, folder, [folder] {
            auto t = std::make_shared<Table>();
            qd::openTable(*t, qd::TableId::Phrases, folder, false);
            return [t](int) { insertBlankAfter(*t, "ASM19", 0); };
        });
    EXPECT_EQ(r.outcome.end, qd::JobEnd::Finished) << r.outcome.message;
    EXPECT_EQ(r.counts.stored, 200);
    EXPECT_EQ(r.counts.failed, 0);
    EXPECT_EQ(r.otherExit, 0);
    Values written;
    for (const std::string& v : readColumn(a, "ASM19"))
        if (!v.empty()) written.push_back(v);
    Values expected;
    for (int i = 0; i < 200; ++i) expected.push_back("시트" + std::to_string(i));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(readColumn(a, "SLMS04")[4], "개업일");  // other lists stay on their records
}

TEST_F(PhraseTable, ImportTakesControlCharactersOut) {
    qd::sheet::SheetData sheet;
    for (const char* v : {"김\x1f철수", "이\t영희\r\n"}) sheet.rows.push_back({qd::sheet::Cell{v}});
    PhraseImporter imp(a, "ASM19");
    runImport(imp, sheet);
    const Values v = readColumn(a, "ASM19");
    EXPECT_EQ(Values(v.begin(), v.begin() + 2), (Values{"김철수", "이 영희"}));
}

TEST_F(PhraseTable, ImportPastTheCapIsToldNotSilent) {
    qd::sheet::SheetData sheet;
    for (int i = 1; i <= kImportMax + 5; ++i) sheet.rows.push_back({qd::sheet::Cell{std::to_string(i)}});
    PhraseImporter imp(a, "ASM19");
    runImport(imp, sheet);
    const Values v = readColumn(a, "ASM19");
    ASSERT_EQ(v.size(), static_cast<std::size_t>(kImportMax));
    EXPECT_EQ(v.back(), std::to_string(kImportMax));
    EXPECT_EQ(imp.leftOut(), 5);
    EXPECT_NE(imp.report().find("5개"), std::string::npos);
    EXPECT_EQ(readColumn(a, "SLMS04")[4], "개업일");
    // Inserting and deleting work past the old 1,999-row limit.
    EXPECT_EQ(insertBlankAfter(a, "ASM19", 2500), 2501);
    EXPECT_TRUE(deleteRow(a, "ASM19", 2501, ""));
    EXPECT_EQ(readColumn(a, "ASM19")[2500], "2501");
}

}  // namespace
