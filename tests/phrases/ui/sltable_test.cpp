#include "phrases/ui/sltable.h"

#include "export/ui/excel2dbf.h"
#include "support/modal.h"

#include "store/catalog.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qd::phrases;
using namespace qd::phrases::ui;

namespace {

class PhraseWindows : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(prog + "LOG");
        std::filesystem::create_directories(data + "LOG");
        qd::setProgramFolder(prog);
        qd::store::Table::create(data + "SLWITH.DBF", qd::tableDef(qd::TableId::Phrases).fields);
        qd::store::Table t;
        qd::openTable(t, qd::TableId::Phrases, data, false);
        for (const char* v : {"이김수", "김철수", "박민수", "최지우", "김영희"}) {
            t.appendBlank();
            t.replace("ASM19", v);
            t.unlock(t.recNo());
            t.commit();
        }
    }
    void TearDown() override { qd::setProgramFolder(""); }
    PhrasePlace place() const { return {prog, data}; }
    std::vector<std::string> column() const {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::Phrases, data, false);
        return readColumn(t, "ASM19");
    }
    qdtest::TempDir dir;
    std::string prog = dir.path() + "/prog/", data = dir.path() + "/data/";
};

TEST_F(PhraseWindows, PickSearchesAndChoosesAndAFailedSearchChoosesNothing) {
    TFormSLTable w(place(), "ASM19");
    EXPECT_EQ(w.windowTitle(), " 누구");
    w.searchEdit()->setText("김");
    EXPECT_TRUE(w.search(false));
    EXPECT_EQ(w.currentRow(), 0);
    w.noSeekBox()->setChecked(true);
    EXPECT_TRUE(w.search(false));
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_TRUE(w.search(true));  // "▷": on from the next row
    EXPECT_EQ(w.currentRow(), 4);
    w.searchEdit()->setText("/3");
    EXPECT_TRUE(w.search(false));
    EXPECT_EQ(w.currentRow(), 2);
    w.grab().save("/tmp/qd-sltable.png");
    w.searchEdit()->setText("없는이름");
    EXPECT_FALSE(w.search(false));
    EXPECT_FALSE(w.choose());
    EXPECT_NE(w.result(), QDialog::Accepted);
    w.searchEdit()->setText("박");
    w.search(false);
    EXPECT_TRUE(w.choose());
    EXPECT_EQ(w.chosen(), "박민수");
    // NOSEEK is kept for the next window.
    TFormSLTable again(place(), "ASM19");
    EXPECT_TRUE(again.noSeekBox()->isChecked());
}

TEST_F(PhraseWindows, MaintenanceInsertsEditsAndReadsBack) {
    TFormSLTableData w(place(), "ASM19");
    w.setCurrentRow(2);
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.mode(), TFormSLTableData::Mode::New);
    EXPECT_EQ(w.currentRecord(), 4);
    w.entry()->setText("한새봄");
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_EQ(w.mode(), TFormSLTableData::Mode::View);
    EXPECT_EQ(column(), (std::vector<std::string>{"이김수", "김철수", "박민수", "한새봄", "최지우", "김영희"}));
    EXPECT_EQ(w.currentRecord(), 5);  // on to the next record
    EXPECT_EQ(w.entry()->text(), "최지우");
    w.grab().save("/tmp/qd-sltabledata.png");
}

TEST_F(PhraseWindows, MaintenanceFollowsTheOperatorsRights) {
    qd::ini::writeValue(data + "LOG/SLUSER.INI", "PASS", "PassNoUse", "N");
    qd::ini::writeValue(prog + "LOG/SLSTRING.INI", "PASS", "DEL", "N");
    qd::ini::writeValue(prog + "LOG/SLSTRING.INI", "PASS", "ADD", "N");
    TFormSLTableData w(place(), "ASM19");
    EXPECT_FALSE(w.button("BitBtnDelete")->isEnabled());
    EXPECT_FALSE(w.button("BitBtnInsert")->isEnabled());
    EXPECT_FALSE(w.button("BitBtnImport")->isEnabled());
    EXPECT_TRUE(w.button("BitBtnEdit")->isEnabled());
    QTest::keyClick(&w, Qt::Key_F4);  // the key does not pass the right either
    EXPECT_EQ(column().size(), 5u);
}

// Closes every message window that comes up, keeping their texts.
void closeMessages(QStringList& said, int left = 5) {
    qdtest::onModalMessage([&said, left](QWidget* m) {
        said << qdtest::labelsOf(m);
        m->close();
        if (left > 1) closeMessages(said, left - 1);
    });
}

// With a deleted record in the table the rows are not the records: the
// grid shows each row's record number and an edit goes to that record; an
// edit of a row another PC changed meanwhile is asked about, not written.
TEST_F(PhraseWindows, MaintenanceSavesOnTheRecordOfTheRow) {
    qd::store::Table other;
    qd::openTable(other, qd::TableId::Phrases, data, false);
    other.go(2);
    other.lock(2);
    other.deleteRecord();
    other.unlock(2);
    other.commit();
    TFormSLTableData w(place(), "ASM19");
    w.setCurrentRow(1);
    EXPECT_EQ(w.currentRecord(), 3);
    EXPECT_EQ(w.model()->data(w.model()->index(1, 0), Qt::DisplayRole).toString(), "   3");
    QTest::keyClick(&w, Qt::Key_F3);
    w.entry()->setText("박민호");
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_EQ(column(), (std::vector<std::string>{"이김수", "박민호", "최지우", "김영희"}));
    EXPECT_EQ(w.currentRecord(), 4);  // on to the next row

    other.go(4);
    other.lock(4);
    other.replace("ASM19", "다른PC");
    other.unlock(4);
    other.commit();
    QTest::keyClick(&w, Qt::Key_F3);
    w.entry()->setText("최지영");
    QStringList said;
    closeMessages(said, 1);
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(said.join("|").contains("다른PC")) << said.join("|").toStdString();
    EXPECT_EQ(column(), (std::vector<std::string>{"이김수", "박민호", "다른PC", "김영희"}));
    EXPECT_EQ(w.mode(), TFormSLTableData::Mode::View);
}

TEST_F(PhraseWindows, ImportThroughTheImportWindowRowByRow) {
    std::ofstream(dir.file("ops.csv")) << "ASM19\n가\n나\n가나다라마바사\n";
    TFormSLTableData w(place(), "ASM19");
    w.chooseImportFile = [this] { return QString::fromStdString(dir.file("ops.csv")); };
    QString title;
    w.runImport = [&title](QDialog& d) {
        title = d.windowTitle();
        static_cast<qd::sheet::ui::TFormExcel2DBF&>(d).storeRows();
    };
    QStringList said;
    closeMessages(said);
    w.importSheet();
    EXPECT_EQ(title, " 엑셀(EXCEL)에서 불러오기");
    // The title row is not a phrase; rows 1 to 3 written, 4 and 5 kept.
    EXPECT_EQ(column(), (std::vector<std::string>{"가", "나", "가나다라마", "최지우", "김영희"}));
    EXPECT_TRUE(said.join("|").contains("잘라서")) << said.join("|").toStdString();
    EXPECT_EQ(w.model()->values()[2], "가나다라마");
}

}  // namespace
