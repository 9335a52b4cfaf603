// The famous places window offscreen: search by part of the name, the
// places as listed out to a sheet through the export window, and that sheet
// (edited) back in through the import window with whole names.
#include "orders/ui/picklist.h"

#include "export/ui/dbf2excel.h"
#include "export/ui/excel2dbf.h"
#include "orders/list_master.h"
#include "store/folders.h"
#include "store/openers.h"
#include "support/office.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qd;
using qd::orders::ui::PickPlace;
using qd::orders::ui::TFormTSFamous;

// Closes every message window that comes up while it lives.
struct MessageCloser {
    QTimer timer;
    MessageCloser() {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) QTest::keyClick(m, Qt::Key_Return);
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

    // In, over: the sheet row "서울대병원" is written over that place; a
    // sheet holding "서울대" adds a place and leaves "서울대병원" alone.
    w.runSheetWindow = [&](QDialog& d) {
        auto& x = static_cast<sheet::ui::TFormExcel2DBF&>(d);
        x.chooseMode = [] { return std::optional<sheet::ImportMode>(sheet::ImportMode::Over); };
        MessageCloser closer;
        ASSERT_TRUE(x.loadFile(QString::fromStdString(file)));
        EXPECT_EQ(x.plan().rows.size(), 1u) << "titles left out";
        x.storeRows();
    };
    ASSERT_TRUE(w.ActionImport->isEnabled());
    w.ActionImport->trigger();
    store::Table t;
    openTable(t, TableId::FamousPlaces, office.data(), false);
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    EXPECT_EQ(listEntries(t, spec).size(), 2u) << "written over, not added";
    const int hospital = findListKey(t, spec, "서울대병원");
    ASSERT_GT(hospital, 0);
    EXPECT_EQ(readListEntry(t, spec, hospital).values[4], "본관");
    EXPECT_EQ(findListKey(t, spec, "서울대"), 0);
    w.reject();
}

}  // namespace
