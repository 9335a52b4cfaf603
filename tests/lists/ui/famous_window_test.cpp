// The famous places window offscreen: search by part of the name, the
// places as listed out to a sheet through the export window, and that sheet
// (edited) back in through the import window with whole names.
#include "lists/ui/picklist.h"

#include "export/ui/dbf2excel.h"
#include "export/sheet.h"
#include "export/ui/excel2dbf.h"
#include "lists/list_master.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/ui/messages.h"
#include "support/modal.h"
#include "support/office.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qd;
using qd::orders::ui::PickPlace;
using qd::orders::ui::TFormTSFamous;

// Closes every message window that comes up while it lives; the export and
// import progress windows (modal too, their one button cancels) are left be.
struct MessageCloser {
    QTimer timer;
    MessageCloser() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto* m = dynamic_cast<qd::ui::MessageWindow*>(QApplication::activeModalWidget()))
                QTest::keyClick(m, Qt::Key_Return);
        });
        timer.start(20);
    }
};

TEST(FamousWindow, SearchesExportsAndImportsWholeNames) {
    qdtest::Office office;
    const PickPlace place{office.data(), programLog(office.prog())};
    {
        store::Table t, log;
        openTable(t, TableId::FamousPlaces, office.data(), false);
        openTable(log, TableId::ChangeLog, office.data(), false);
        for (std::vector<std::string> v : {std::vector<std::string>{"서울대병원", "종로구 연건동", "", "1000", "본관"},
                                           std::vector<std::string>{"시청", "중구 태평로", "", "0", ""}}) {
            ListEntry e{0, v};
            ASSERT_TRUE(addListEntry(t, &log, listSpec(ListKind::FamousPlaces), e).done());
        }
    }
    TFormTSFamous w(place, "병원");
    w.show();
    EXPECT_EQ(w.GridList->model()->rowCount(), 1) << "only the names holding the text";
    w.grab().save("/tmp/famous_window.png");

    // Out: the places as listed.
    const std::string file = office.root() + "/famous.xlsx";
    w.runSheetWindow = [&](QDialog& d) {
        auto& x = static_cast<sheet::ui::TFormDBF2Excel&>(d);
        x.chooseFile = [&](const QString&) { return QString::fromStdString(file); };
        x.openFile = [](const QString&) {};
        MessageCloser closer;
        x.exportNow();
    };
    w.ActionExport->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));

    // The sheet edited: "서울대병원" described anew and a row "서울대" added.
    const std::string edited = office.root() + "/famous-edited.xlsx";
    {
        sheet::SheetData out = sheet::readSheet(file);
        ASSERT_EQ(out.rows.size(), 2u) << "the title row and the one place listed";
        sheet::Row& hospitalRow = out.rows[1];
        ASSERT_EQ(hospitalRow.at(0).text, "서울대병원");
        bool described = false;
        for (sheet::Cell& c : hospitalRow)
            if (c.text == "본관") c.text = "신관", described = true;
        ASSERT_TRUE(described) << "the description is in the sheet";
        sheet::Row university = hospitalRow;
        university[0].text = "서울대";
        for (sheet::Cell& c : university)
            if (c.text == "신관") c.text = "정문";
        out.rows.push_back(university);
        sheet::SheetWriter writer;
        writer.open(edited);
        for (const sheet::Row& r : out.rows) writer.addRow(r);
        writer.finish();
    }

    // In, over: the sheet row "서울대병원" is written over that place and the
    // row "서울대" adds a place of its own, leaving "서울대병원" as the sheet has it.
    w.runSheetWindow = [&](QDialog& d) {
        auto& x = static_cast<sheet::ui::TFormExcel2DBF&>(d);
        x.chooseMode = [] { return std::optional<sheet::ImportMode>(sheet::ImportMode::Over); };
        MessageCloser closer;
        ASSERT_TRUE(x.loadFile(QString::fromStdString(edited)));
        EXPECT_EQ(x.plan().rows.size(), 2u) << "titles left out";
        x.storeRows();
    };
    ASSERT_TRUE(w.ActionImport->isEnabled());
    w.ActionImport->trigger();
    store::Table t;
    openTable(t, TableId::FamousPlaces, office.data(), false);
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    EXPECT_EQ(listEntries(t, spec).size(), 3u) << "one written over, one added";
    const int hospital = findListKey(t, spec, "서울대병원");
    ASSERT_GT(hospital, 0);
    EXPECT_EQ(readListEntry(t, spec, hospital).values[4], "신관");
    const int university = findListKey(t, spec, "서울대");
    ASSERT_GT(university, 0);
    EXPECT_NE(university, hospital);
    EXPECT_EQ(readListEntry(t, spec, university).values[0], "서울대");
    EXPECT_EQ(readListEntry(t, spec, university).values[4], "정문");
    EXPECT_GT(findListKey(t, spec, "시청"), 0);
    w.reject();
}

TEST(FamousWindow, OpensEmptyAndEntersChangesAndDeletesPlacesInItsBox) {
    qdtest::Office office;
    const PickPlace place{office.data(), programLog(office.prog())};
    {
        // One route and one extra fare to pick from.
        store::Table dra, cost;
        openTable(dra, TableId::RouteFares, office.data(), false);
        dra.appendBlank();
        dra.replace("DRA12", "본사");
        dra.replace("DRA22", "종로구 대학로 101");
        dra.unlock(dra.recNo());
        dra.commit();
        openTable(cost, TableId::ExtraFares, office.data(), false);
        cost.appendBlank();
        cost.replace("TSACOST01", "야간할증");
        cost.replaceInteger("TSACOST02", 3000);
        cost.unlock(cost.recNo());
        cost.commit();
    }
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    auto stored = [&] {
        store::Table t;
        openTable(t, TableId::FamousPlaces, office.data(), false);
        return listEntries(t, spec);
    };
    TFormTSFamous w(place, "");
    w.show();
    auto browsing = [&] {
        EXPECT_EQ(w.GroupBoxPlace->title(), QStringLiteral("자료조회"));
        EXPECT_TRUE(w.GridList->isEnabled());
        EXPECT_TRUE(w.EditName->isReadOnly());
        EXPECT_FALSE(w.BitBtnSave->isEnabled());
    };
    browsing();
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_FALSE(w.BitBtnEdit->isEnabled());
    ASSERT_TRUE(w.BitBtnNew->isEnabled());

    // F2: the first place, typed in the box; the pick lists fill the
    // destination and the extra fare.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.GroupBoxPlace->title(), QStringLiteral("신규입력"));
    EXPECT_FALSE(w.GridList->isEnabled());
    EXPECT_FALSE(w.BitBtnNew->isEnabled());
    EXPECT_FALSE(w.EditName->isReadOnly());
    EXPECT_EQ(w.EditFare->text(), QStringLiteral("0"));
    w.EditName->setText(QStringLiteral("서울대병원"));
    QString caption;
    qdtest::onModal([&](QWidget* m) {
        caption = m->windowTitle();
        auto* list = qobject_cast<qd::orders::ui::PickListWindow*>(m);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->rowCount(), 1) << "the destinations holding the typed text";
        QTest::keyClick(list->GridList, Qt::Key_Return);
    });
    w.EditDestination->setText(QStringLiteral("대학로"));
    QTest::keyClick(w.EditDestination, Qt::Key_Return);
    EXPECT_EQ(caption, QStringLiteral(" 도착지선택"));
    EXPECT_EQ(w.EditDestination->text(), QStringLiteral("종로구 대학로 101"));
    qdtest::onModal([&](QWidget* m) {
        caption = m->windowTitle();
        auto* list = qobject_cast<qd::orders::ui::PickListWindow*>(m);
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list->GridList, Qt::Key_Return);
    });
    QTest::keyClick(w.EditFareText, Qt::Key_Return);  // empty: the extra fares
    EXPECT_EQ(caption, QStringLiteral(" 추가요금내역"));
    EXPECT_EQ(w.EditFareText->text(), QStringLiteral("야간할증"));
    EXPECT_EQ(w.EditFare->text(), QStringLiteral("3,000"));
    w.EditDescription->setPlainText(QStringLiteral("본관\n2층"));
    QTest::keyClick(&w, Qt::Key_F12);
    browsing();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].values, (std::vector<std::string>{"서울대병원", "종로구 대학로 101", "야간할증",
                                                            "3000", "본관\n2층"}));
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.EditName->text(), QStringLiteral("서울대병원"));
    EXPECT_EQ(w.LabelRecord->text(), QStringLiteral("1 / 1"));
    w.grab().save("/tmp/famous_window_browse.png");

    // F3, a change, Esc: the place shows again and nothing is written.
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(w.GroupBoxPlace->title(), QStringLiteral("자료수정"));
    w.EditDestination->setText(QStringLiteral("엉뚱한 곳"));
    w.grab().save("/tmp/famous_window_edit.png");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible()) << "Esc while editing only cancels";
    browsing();
    EXPECT_EQ(w.EditDestination->text(), QStringLiteral("종로구 대학로 101"));
    EXPECT_EQ(stored()[0].values[1], "종로구 대학로 101");

    // A second place under a name in use is refused and told; the box keeps
    // what was typed and stays in its mode.
    QTest::keyClick(&w, Qt::Key_F2);
    w.EditName->setText(QStringLiteral("서울대병원"));
    QString told;
    qdtest::onModal([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_FALSE(w.savePlace());
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(w.GroupBoxPlace->title(), QStringLiteral("신규입력"));
    EXPECT_EQ(w.EditName->text(), QStringLiteral("서울대병원"));
    EXPECT_EQ(stored().size(), 1u);
    w.EditName->setText(QStringLiteral("서울대"));
    w.EditFare->setText(QStringLiteral("1만원"));
    qdtest::onModal([&](QWidget* m) { QTest::keyClick(m, Qt::Key_Return); });
    EXPECT_FALSE(w.savePlace()) << "a fare that is no number";
    w.EditFare->setText(QStringLiteral("1,500"));
    ASSERT_TRUE(w.savePlace());
    EXPECT_EQ(w.rowCount(), 2);
    EXPECT_EQ(w.EditName->text(), QStringLiteral("서울대")) << "the new place is current";

    // F4 asks (the box says so meanwhile); yes deletes the place shown.
    QString modeWhileAsked;
    qdtest::onModal([&](QWidget* m) {
        modeWhileAsked = w.GroupBoxPlace->title();
        told = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_Return);
    });
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(modeWhileAsked, QStringLiteral("자료삭제"));
    EXPECT_TRUE(told.contains(QStringLiteral("확실히 삭제하겠습니까?"))) << told.toStdString();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].values[0], "서울대병원");
    browsing();
    EXPECT_EQ(w.rowCount(), 1);
    w.reject();
}

}  // namespace
