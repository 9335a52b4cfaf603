// Ending the program with order windows open: the main window's close asks
// them first, a stop signal keeps their typed orders as drafts, and the next
// start offers the drafts again.
#include "shell/ui/mainwindow.h"
#include "shell/ui/shellapp.h"
#include "controls/ui/txedit.h"
#include "orders/dayfile.h"
#include "orders/order_draft.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/order_windows.h"
#include "platform/termination.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using qd::orders::ui::TFormTSDayMenu;
using qd::shell::ui::ShellApp;

class StopWithOrders : public ::testing::Test {
protected:
    void SetUp() override {
        qd::ini::writeValue(office.prog() + "LOG/SLUSER.INI", "SERVER", "ServerName", office.data());
        // No unit port: COM1 would be this machine's first serial port.
        qd::ini::writeValue(office.prog() + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
        qd::Customer c;
        c.SLM05 = "7";
        c.SLM01 = "한국상사";
        c.SLM34 = "02-555-1234";
        customer = office.addCustomer(c);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormTSDayMenu*>(w)) delete w;
    }
    std::string log() const { return office.prog() + "LOG"; }
    TFormTSDayMenu* typedOrder() {
        TFormTSDayMenu* w = qd::orders::ui::openForNewOrder(qd::today(), customer);
        EXPECT_NE(w, nullptr);
        w->edit("TSD11")->setText(QString::fromUtf8("역삼동 우리빌딩"));
        w->edit("TSD21")->setText(QString::fromUtf8("삼성동"));
        w->Memo1->setPlainText(QString::fromUtf8("뒷문으로"));
        return w;
    }
    // Answers every message window with yes (accept) or no, noting its text,
    // until stopped.
    void answerAll(bool yes, QStringList* seen) {
        auto* t = new QTimer(qApp);
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, yes, seen] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            if (seen) seen->push_back(qdtest::labelsOf(d));
            yes ? d->accept() : d->reject();
        });
        t->start();
        answering = t;
    }
    void stopAnswering() { delete answering; }

    qdtest::Office office;
    std::string customer;
    QPointer<QTimer> answering;
};

TEST_F(StopWithOrders, ExitAsksTheOrderWindowsAndKeepsRunningWhenOneRefuses) {
    ShellApp shell(office.prog());
    shell.start();
    QPointer<TFormTSDayMenu> order = typedOrder();
    QSignalSpy closed(shell.mainWindow(), &qd::shell::ui::TFormMainDODorede::closed);

    // "확실히 저장을 취소하시겠습니까" answered no: everything stays.
    QString asked;
    qdtest::onModal([&](QWidget* m) {
        asked = qdtest::labelsOf(m);
        static_cast<QDialog*>(m)->reject();
    });
    shell.mainWindow()->PopUpExit->trigger();
    EXPECT_TRUE(asked.contains(QString::fromUtf8("확실히 저장을 취소하시겠습니까")));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    ASSERT_FALSE(order.isNull());
    EXPECT_TRUE(order->isVisible());
    EXPECT_TRUE(shell.tables().callLog.isOpen());

    // Answered yes: the order window goes, then the program.
    qdtest::onModal([](QWidget* m) { static_cast<QDialog*>(m)->accept(); });
    shell.mainWindow()->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(order.isNull() || !order->isVisible());
    EXPECT_TRUE(qd::orderDraftFiles(log()).empty());
}

TEST_F(StopWithOrders, StopSignalWhileTheCancelQuestionIsUpKeepsTheOrderAsADraft) {
    ShellApp shell(office.prog());
    shell.start();
    QPointer<TFormTSDayMenu> order = typedOrder();
    QPointer<TFormTSDayMenu> second = qd::orders::ui::openForNewOrder(qd::today(), "0", "010-222-3333");
    ASSERT_FALSE(second.isNull());

    qd::platform::TerminationWatcher watcher;
    ASSERT_TRUE(watcher.installed());
    QObject::connect(&watcher, &qd::platform::TerminationWatcher::terminationRequested,
                     [this] { qd::shell::ui::stopWithoutQuestions(log()); });
    bool signalled = false;
    qdtest::onModal([&](QWidget*) {
        signalled = true;
        ::raise(SIGTERM);
    });
    // A stop that waited on the question would hang here: give up after 5 s.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    fallback.start(5000);
    order->askCancel();  // the question is up when the signal comes
    ASSERT_TRUE(signalled);
    EXPECT_TRUE(fallback.isActive()) << "the question waited for an answer";
    fallback.stop();
    QApplication::processEvents();
    EXPECT_TRUE(order.isNull() || !order->isVisible());
    EXPECT_TRUE(second.isNull() || !second->isVisible());

    const std::vector<std::string> files = qd::orderDraftFiles(log());
    ASSERT_EQ(files.size(), 2u);
    std::vector<qd::OrderDraft> drafts;
    for (const std::string& f : files) drafts.push_back(qd::readOrderDraft(f));
    const auto typed = std::find_if(drafts.begin(), drafts.end(), [](const qd::OrderDraft& d) {
        return !d.form.newCustomer;
    });
    ASSERT_NE(typed, drafts.end());
    EXPECT_EQ(qd::trim(typed->form.order.TSD11), "역삼동 우리빌딩");
    EXPECT_EQ(qd::trim(typed->form.order.TSD21), "삼성동");
    EXPECT_EQ(typed->form.memo, "뒷문으로");
    EXPECT_EQ(qd::trim(typed->form.customer.SLM01), "한국상사");
    EXPECT_EQ(typed->form.orderDate, qd::today());
}

// The next start: a draft of a new order and a draft of a change whose order
// another PC changed since.
class NextStart : public StopWithOrders {
protected:
    void SetUp() override {
        StopWithOrders::SetUp();
        qd::store::Table day;
        qd::openDay(day, office.data(), false, qd::today());
        number = qd::orderNumber(qd::today(), 1);
        day.appendBlank();
        day.replace("TSD00", number);
        day.replace("TSD01", customer);
        day.replace("TSD05", "김기사");
        day.replace("TSD11", "역삼동");
        day.unlock(day.recNo());
        day.commit();

        qd::OrderDraft fresh;
        fresh.form.orderDate = qd::today();
        fresh.form.newOrder = true;
        fresh.form.customerNumber = customer;
        fresh.form.customer.SLM01 = "한국상사";
        fresh.form.order.TSD11 = "새 출발지";
        qd::writeOrderDraft(log(), fresh);

        qd::OrderDraft change;
        change.form.orderDate = qd::today();
        change.form.newOrder = false;
        change.form.orderNumber = number;
        change.form.customerNumber = customer;
        change.form.order.TSD00 = number;
        change.form.order.TSD11 = "고친 출발지";
        change.opened = qd::findLiveOrder(day, number);
        ASSERT_TRUE(change.opened.has_value());
        qd::writeOrderDraft(log(), change);

        // Another PC changes the driver after the window opened.
        day.setOrder("TSD00");
        ASSERT_TRUE(day.seek(number));
        day.lock(day.recNo());
        day.replace("TSD05", "박기사");
        day.unlock(day.recNo());
        day.commit();
    }
    std::string number;
};

TEST_F(NextStart, ReopensEachDraftAndTellsOfAChangeMeanwhile) {
    ShellApp shell(office.prog());
    QStringList seen;
    answerAll(true, &seen);
    shell.start();
    stopAnswering();

    EXPECT_EQ(seen.filter(QString::fromUtf8("작성 중이던 접수내역")).size(), 2) << seen.join("|").toStdString();
    EXPECT_EQ(seen.filter(QString::fromUtf8("다른 곳에서 변경되었습니다")).size(), 1);
    EXPECT_TRUE(qd::orderDraftFiles(log()).empty());

    TFormTSDayMenu* change = qd::orders::ui::findOrderWindow("DayForm" + qd::replaceAll(number, "-", ""));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->edit("TSD11")->text().trimmed(), QString::fromUtf8("고친 출발지"));
    EXPECT_EQ(change->edit("TSD05")->text().trimmed(), QString());  // the draft's fields, not the file's
    TFormTSDayMenu* fresh = qd::orders::ui::findOrderWindow("DayFormNew");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->edit("TSD11")->text().trimmed(), QString::fromUtf8("새 출발지"));
    EXPECT_EQ(fresh->edit("SLM01")->text().trimmed(), QString::fromUtf8("한국상사"));
}

TEST_F(NextStart, DeclinedDraftsAreRemovedAndOpenNothing) {
    ShellApp shell(office.prog());
    answerAll(false, nullptr);
    shell.start();
    stopAnswering();
    EXPECT_TRUE(qd::orderDraftFiles(log()).empty());
    EXPECT_EQ(qd::orders::ui::findOrderWindow("DayFormNew"), nullptr);
}

TEST_F(NextStart, UnreadableDraftStaysForLater) {
    const std::string broken = log() + "/DRAFT07.INI";
    std::ofstream(broken) << "[SOMETHING]\r\n";
    ShellApp shell(office.prog());
    answerAll(false, nullptr);
    shell.start();
    stopAnswering();
    EXPECT_EQ(qd::orderDraftFiles(log()), std::vector<std::string>{broken});
}

}  // namespace
