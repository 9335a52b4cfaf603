#include "cid/ui/callerall.h"
#include "cid/ui/callercomp.h"
#include "cid/ui/callersum.h"
#include "controls/ui/txedit.h"
#include "export/sheet.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/winsettings.h"
#include "support/grabs.h"
#include "support/modal.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace qd::cid;
using namespace qd::cid::ui;
using qd::store::Table;

namespace {

struct Call {
    std::string date, time, tele, name = {}, seri = {};
};

int add(Table& t, const Call& c) {
    t.appendBlank();
    const int r = t.recNo();
    t.replace("CIDDATE", c.date);
    t.replace("CIDTIME", c.time);
    t.replace("CIDTELE", c.tele);
    t.replace("CIDDATA", c.tele);
    t.replace("CIDNAME", c.name);
    t.replace("CIDSERI", c.seri);
    t.replace("CIDSNUM", "c" + c.date + c.time + c.tele);
    t.replace("CIDSTAT", "T");
    t.unlock(r);
    t.commit();
    return r;
}

// The text of the next message window, which is closed.
void closeNextMessage(QString* text) {
    qdtest::onModalMessage([text](QWidget* w) {
        if (text) *text = qdtest::labelsOf(w);
        w->close();
    });
}

class CallerHistoryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        qd::thisProgram() = qd::RightsSession{};
        qd::openTable(old_, qd::TableId::OldCallLog, office_.data(), false);
        qd::openTable(cur_, qd::TableId::CallLog, office_.data(), false);
        // Two PCs wrote these: the old log from years ago, the current one now.
        add(old_, {"2023.12.30", "10:00", "02-111-1111", "옛고객", "        11"});
        add(old_, {"2024.01.02", "11:00", "02-111-1111", "옛고객", "        11"});
        add(cur_, {"2024.01.02", "09:00", "031-123-4567"});
        add(cur_, {"2024.03.05", "09:10", "010-9999-8888", "대한상사", "       101"});
        add(cur_, {"2024.03.05", "09:20", "010-9999-8888", "대한상사", "       101"});
        add(cur_, {"2024.03.05", "09:30", "02-222-3333"});
    }
    void TearDown() override { qd::thisProgram() = qd::RightsSession{}; }

    CallHistoryContext context() {
        CallHistoryContext c;
        c.programFolder = office_.prog();
        c.dataFolder = office_.data();
        c.host.OnOrderOpen = [this](const std::string& date, const std::string& phone,
                                    const std::string& custNo, const std::string& mode,
                                    const std::string& line, const std::string& serial) {
            opened_.push_back(date + "|" + phone + "|" + custNo + "|" + mode + "|" + line + "|" + serial);
            return true;
        };
        return c;
    }

    void denyRights(const char* right) {
        qd::ini::writeValue(qd::settingsFile(qd::dataLog(office_.data()), "SLUSER.INI"), "PASS", "PassNoUse", "N");
        qd::writeOption(qd::programLog(office_.prog()), "PASS", right, "N");
        qd::thisProgram() = qd::RightsSession{};
    }

    qdtest::Office office_;
    Table old_, cur_;
    std::vector<std::string> opened_;
};

TEST_F(CallerHistoryWindows, HistoryListsBothLogsSearchesDeletesAndOpensTheCustomer) {
    TFormSLCallerAll w(context());
    w.askOperator = [](const QString&) { return true; };
    w.show();
    ASSERT_EQ(w.model()->rowCount(), 6);
    EXPECT_EQ(w.model()->cellText(0, 12), "D");
    EXPECT_EQ(w.model()->cellText(2, 12), "T");
    EXPECT_EQ(w.GridCID->currentIndex().row(), 5);  // the newest call

    // Search: a date range of one boundary day and a name.
    w.xEditFrom->setText(QStringLiteral("2024.01.02"));
    w.xEditTo->setText(QStringLiteral("2024.01.02"));
    w.search();
    ASSERT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.model()->cellText(0, 2), "02-111-1111");
    EXPECT_EQ(w.model()->cellText(1, 2), "031-123-4567");
    w.xEditFrom->clear();
    w.xEditTo->clear();
    w.xEditName->setText(QStringLiteral("대한"));
    w.search();
    ASSERT_EQ(w.model()->rowCount(), 2);
    // A reversed range is told, nothing searched.
    w.xEditFrom->setText(QStringLiteral("2024.03.05"));
    w.xEditTo->setText(QStringLiteral("2024.01.01"));
    QString told;
    closeNextMessage(&told);
    w.search();
    EXPECT_TRUE(told.contains(QStringLiteral("시작일자가 종료일자보다 늦습니다")));
    EXPECT_EQ(w.model()->rowCount(), 2);

    // F4 deletes the current call of the current log; the row stays, red.
    w.setCurrentListRow(0);
    QTest::keyClick(w.GridCID, Qt::Key_F4);
    const int h = w.currentHistoryRow();
    EXPECT_TRUE(w.history().deleted(h));
    EXPECT_EQ(w.model()->data(w.model()->index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(w.model()->rowCount(), 2);
    cur_.go(2);
    EXPECT_TRUE(cur_.deleted());
    cur_.go(3);
    EXPECT_FALSE(cur_.deleted());

    w.showAll();
    EXPECT_EQ(w.model()->rowCount(), 6);
    w.grab().save(QString::fromStdString(office_.root() + "/callerall.png"));
    qdtest::keepGrab(w, "cidhist_callerall.png");
    w.close();
}

TEST_F(CallerHistoryWindows, F3OpensTheCustomersOrderWindowReadyForInput) {
    // The order window is an ordinary window: a modal window left up would
    // keep every key and click from it.
    QWidget order;
    QLineEdit* field = new QLineEdit(&order);
    bool historyShown = true;
    QWidget* modalOverOrder = nullptr;
    CallHistoryContext c = context();
    const auto record = c.host.OnOrderOpen;
    c.host.OnOrderOpen = [&](const std::string& date, const std::string& phone, const std::string& custNo,
                             const std::string& mode, const std::string& line, const std::string& serial) {
        record(date, phone, custNo, mode, line, serial);
        order.show();
        modalOverOrder = QApplication::activeModalWidget();
        auto* history = qobject_cast<TFormSLCallerAll*>(modalOverOrder);
        historyShown = history && history->isVisible();
        // A modal window left up goes, so that the test ends.
        if (modalOverOrder) QTimer::singleShot(0, modalOverOrder, [m = modalOverOrder] { m->close(); });
        return true;
    };
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TFormSLCallerAll*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "the history opens modally";
        w->xEditName->setText(QStringLiteral("대한"));
        w->search();
        w->setCurrentListRow(0);
        QTest::keyClick(w->GridCID, Qt::Key_F3);
    });
    openCallerAll(nullptr, c);
    ASSERT_EQ(opened_.size(), 1u);
    // The found row's order, for its customer (the serial cut to its field).
    EXPECT_EQ(opened_[0], "2024.03.05|010-9999-8888|       101|||c2024.03.0509:10010-9999");
    EXPECT_EQ(modalOverOrder, nullptr) << "the order window would take no input";
    EXPECT_FALSE(historyShown);
    EXPECT_TRUE(order.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClicks(field, "ok");
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
}

TEST_F(CallerHistoryWindows, ExportWritesTheRowsShown) {
    TFormSLCallerAll w(context());
    const std::string path = office_.root() + "/cid.xlsx";
    QString proposed;
    w.chooseFile = [&](const QString& p) {
        proposed = p;
        return QString::fromStdString(path);
    };
    w.askOperator = [](const QString&) { return false; };
    w.show();
    w.xEditNumber->setText(QStringLiteral("9999-8888"));
    w.search();
    w.exportSheet();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(proposed.contains(QStringLiteral("/DOC/CID-")));
    const qd::sheet::SheetData sheet = qd::sheet::readSheet(path);
    ASSERT_EQ(sheet.rows.size(), 3u);  // titles and the two calls found
    EXPECT_EQ(sheet.text(0, 1), "수신일시");
    EXPECT_EQ(sheet.text(1, 5), "대한상사");
    EXPECT_EQ(sheet.text(2, 1), "2024.03.05 09:20");
    w.close();
}

TEST_F(CallerHistoryWindows, RightsGreyTheDeleteAndExportButtons) {
    denyRights("DEL");
    {
        TFormSLCallerAll w(context());
        EXPECT_FALSE(w.SpeedButtonDel->isEnabled());
        EXPECT_FALSE(w.SpeedButtonCls->isEnabled());
        EXPECT_TRUE(w.SpeedButtonExc->isEnabled());
        w.show();
        w.setCurrentListRow(0);
        QTest::keyClick(w.GridCID, Qt::Key_F4);  // nothing asked, nothing deleted
        old_.go(1);
        EXPECT_FALSE(old_.deleted());
        TFormSLCallerComp comp(office_.prog(), office_.data(), CallLogKind::Current);
        EXPECT_FALSE(comp.BitBtnOK->isEnabled());
        comp.xEditFrom->setText(QStringLiteral("2024.01.01"));
        comp.xEditTo->setText(QStringLiteral("2024.12.31"));
        comp.confirm();
        EXPECT_EQ(comp.deleted(), 0);
        w.close();
    }
    denyRights("PRT");
    TFormSLCallerAll w(context());
    EXPECT_FALSE(w.SpeedButtonExc->isEnabled());
    TFormSLCallerSum sum(office_.prog(), office_.data());
    EXPECT_FALSE(sum.BitBtnReport->isEnabled());
}

TEST_F(CallerHistoryWindows, PeriodDeleteAsksOnceWithTheCountAndLeavesWhatAnotherPcHolds) {
    TFormSLCallerComp w(office_.prog(), office_.data(), CallLogKind::Current);
    // Shown beside the test rather than as the modal window it is in use, so
    // the next modal window is the one it opens (its report), never itself.
    w.setModal(false);
    QStringList asked;
    w.askOperator = [&](const QString& q) {
        asked << q;
        return true;
    };
    w.show();
    // Leaving the from-date with the to-date blank copies it.
    w.xEditFrom->setFocus();
    w.xEditFrom->setText(QStringLiteral("2024.03.05"));
    emit w.xEditFrom->editingFinished();
    EXPECT_EQ(w.xEditTo->text(), QStringLiteral("2024.03.05"));

    // Another PC holds one call of the day.
    Table other;
    qd::openTable(other, qd::TableId::CallLog, office_.data(), false);
    other.go(3);
    other.lock(3);
    Table::setLockTimeoutMs(50);
    qdtest::keepGrab(w, "cidhist_callercomp.png");
    QString told;
    closeNextMessage(&told);
    w.confirm();
    Table::setLockTimeoutMs(2000);
    other.unlock(3);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("3건")));
    EXPECT_EQ(w.deleted(), 2);
    EXPECT_TRUE(told.contains(QStringLiteral("2건의 수신자료를 삭제하였습니다")));
    EXPECT_TRUE(told.contains(QStringLiteral("1건은 다른 PC에서 사용 중")));
    for (int r : {1, 3}) {
        cur_.go(r);
        EXPECT_FALSE(cur_.deleted()) << r;
    }
    // The older log is another table: untouched.
    old_.go(2);
    EXPECT_FALSE(old_.deleted());
}

TEST_F(CallerHistoryWindows, PeriodDeleteRefusesABlankFromDate) {
    TFormSLCallerComp w(office_.prog(), office_.data(), CallLogKind::Current);
    bool asked = false;
    w.askOperator = [&](const QString&) { return asked = true; };
    w.xEditTo->setText(QStringLiteral("2024.12.31"));
    QString told;
    closeNextMessage(&told);
    w.confirm();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(told.contains(QStringLiteral("시작일자")));
    cur_.go(1);
    EXPECT_FALSE(cur_.deleted());
}

TEST_F(CallerHistoryWindows, SummaryCountsBothLogsAndPrintsThroughTheHook) {
    qd::ScopedClock clock(qd::DateTime{2024, 3, 6, 12, 0, 0, 0});
    std::vector<long long> printed;
    callHistoryHooks().printSummary = [&](QWidget*, const CallSummary& s) { printed.push_back(s.total); };
    TFormSLCallerSum w(office_.prog(), office_.data());
    w.show();
    w.showYear(2024);
    const CallSummary& s = w.summary();
    EXPECT_EQ(s.days[0][1], 2);  // the old log's and the current log's call of 2 January
    EXPECT_EQ(s.days[2][4], 2);  // three calls, two of them from one number in a row
    EXPECT_EQ(s.total, 4);
    EXPECT_EQ(w.GridSum->item(0, 0)->text(), QStringLiteral("  2024年"));
    EXPECT_EQ(w.GridSum->item(5, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(w.GridSum->item(32, 0)->text(), QStringLiteral(" 4"));
    EXPECT_EQ(w.GridSum->item(32, 3)->foreground().color(), QColor(Qt::red));
    // The busiest day (2 January, first found) in red, today in blue.
    EXPECT_EQ(w.GridSum->item(2, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(w.GridSum->item(6, 3)->foreground().color(), QColor(Qt::blue));
    qdtest::keepGrab(w, "cidhist_callersum.png");
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(printed, (std::vector<long long>{4}));

    w.showYear(2020);  // a year without calls
    EXPECT_EQ(w.summary().total, 0);
    EXPECT_FALSE(w.GridSum->item(1, 1)->foreground().color() == QColor(Qt::red));
    callHistoryHooks() = {};
    w.close();
}

}  // namespace
