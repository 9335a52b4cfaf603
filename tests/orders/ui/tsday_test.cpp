// The daily order window on a data folder: orders saved as the order window
// saves them, the list in its four modes, the live refresh (what another
// handle wrote shows up; a tick with nothing written reads nothing), and the
// actions through the window's own dialogs.
#include "orders/ui/alarm.h"
#include "orders/ui/progress_dialogs.h"
#include "orders/ui/tsday.h"
#include "orders/ui/tsday_dialogs.h"
#include "orders/ui/tsday_model.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_form.h"
#include "orders/progress_apply.h"
#include "orders/save_order.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/partners_window.h"
#include "lists/ui/picklist.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/codec.h"
#include "store/text.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qd::orders::ui {
namespace {

namespace fs = std::filesystem;
using store::Table;

const Date kDay{2024, 1, 5};
const DateTime kNow{2024, 1, 5, 10, 30, 0, 0};

using qdtest::labelsOf;
using qdtest::onModal;

// The modal window as the type expected; another one is closed (and the
// test fails) so that nothing waits for it.
template <class T>
T* expected(QWidget* d) {
    auto* w = qobject_cast<T*>(d);
    if (!w) {
        ADD_FAILURE() << "unexpected window: " << labelsOf(d).toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
    }
    return w;
}

// Answers the next message window: Enter (yes / close) or Esc (no).
void answer(QString* seen = nullptr, bool yes = true) {
    onModal([seen, yes](QWidget* w) {
        if (seen) *seen = labelsOf(w);
        QTest::keyClick(w, yes ? Qt::Key_Return : Qt::Key_Escape);
    });
}

class DailyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setOrderWindowContext({prog_, data_, {}});

        Customer c;
        c.SLM05 = "1";
        c.SLM01 = "한빛상사";
        c.SLM24 = "총무부";
        c.SLM12 = "010-2222-3333";
        c.SLM34 = "02-123-4567";
        customer_ = office_.addCustomer(c);
        addDriver("김기사", "010-1111-2222", dateText(kDay), 0);
    }
    void TearDown() override {
        window_.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormTSDayMenu*>(w)) {
                f->setAttribute(Qt::WA_DeleteOnClose, false);
                delete f;
            }
        setOrderWindowContext({});
    }

    void addDriver(const std::string& name, const std::string& mobile, const std::string& day,
                   long long runs) {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        t.appendBlank();
        t.replace("TBD01", name);
        t.replace("TBD03", mobile);
        t.replace("TBD05", day);
        t.replace("TBD12", "대기");
        t.replaceInteger("TBD13", runs);
        t.replace("TBD17", "1");
        t.unlock(t.recNo());
        t.commit();
    }
    void setOption(const std::string& key, const std::string& value,
                   const std::string& section = "SET") {
        ini::writeValue(ttsSetPath(prog_), section, key, value);
    }

    // A new order for the customer, saved as the order window saves it.
    std::string saveOrder(long long fare, const std::string& origin = "강남역",
                          const std::string& driver = "") {
        OrderForm f;
        f.orderDate = kDay;
        f.customerNumber = customer_;
        const TTSSet set = readTTSSet(prog_);
        {
            Table tbm, day;
            openTable(tbm, TableId::Customers, data_, false);
            openDay(day, data_, false, kDay);
            loadOrderForm(f, tbm, day, set, data_, "");
        }
        f.order.TSD11 = origin;
        f.order.TSD21 = "서울역";
        f.order.TSD36 = f.order.TSD10 = fare;
        f.order.TSD05 = driver;
        if (!driver.empty()) f.order.TSD35 = "010-1111-2222";
        SaveTables tables;
        tables.dataFolder = data_;
        SaveProgress p;
        const SaveOutcome out = SaveOrder(planSaveOrder(f, set), set, tables, p);
        EXPECT_TRUE(out.saved()) << out.message;
        return p.orderNumber;
    }

    OrderRecord order(const std::string& number) {
        Table t;
        openDay(t, data_, false, kDay);
        t.setOrder("TSD00");
        EXPECT_TRUE(t.seek(padRight(number, 11)));
        return loadOrder(t);
    }
    Customer customer() {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        EXPECT_TRUE(findCustomer(t, customer_));
        return loadCustomer(t);
    }
    DriverRecord driver(const std::string& name) {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        t.setOrder("TBD01");
        EXPECT_TRUE(t.seekExact(padRight(name, 10)));
        return loadDriver(t);
    }

    TFormTSDay* open(TSDayHooks hooks = {}) {
        window_ = std::make_unique<TFormTSDay>(TSDayContext{prog_, data_, std::move(hooks)});
        window_->show();
        EXPECT_TRUE(window_->model()->isOpen());
        return window_.get();
    }
    void selectNumber(TFormTSDay* w, const std::string& number) {
        const int r = w->model()->rowOfNumber(number);
        ASSERT_GE(r, 0);
        w->setCurrentRow(r);
    }

    ScopedClock clock_{kNow};
    qdtest::Office office_;
    std::string prog_ = office_.prog(), data_ = office_.data(), customer_;
    std::unique_ptr<TFormTSDay> window_;
};

TEST(DayList, AnEmptyDateMaskIsShownBlank) {
    const std::pair<const char*, const char*> cases[] = {
        {".  .", ""}, {"    .  .  ", ""}, {"", ""}, {"2024.01.31", "2024.01.31"}};
    for (const auto& [stored, shown] : cases) {
        OrderRecord o;
        o.TSD06 = o.TSD09 = stored;
        EXPECT_EQ(dayFieldText(o, "TSD09"), shown) << stored;
        EXPECT_EQ(dayFieldText(o, "TSD06"), shown) << stored;
    }
}

TEST(DayList, PhonesShowWithoutTheAreaCodePadding) {
    OrderRecord o;
    o.TSD13 = "02  -4226-5943";
    o.TSD23 = "031 -123-4567 ";
    o.TSD35 = "010-1234-5678";
    o.TSD11 = "02  -4226-5943";  // an origin that looks like a phone stays as typed
    EXPECT_EQ(dayFieldText(o, "TSD13"), "02-4226-5943");
    EXPECT_EQ(dayFieldText(o, "TSD23"), "031-123-4567");
    EXPECT_EQ(dayFieldText(o, "TSD35"), "010-1234-5678");
    EXPECT_EQ(dayFieldText(o, "TSD11"), "02  -4226-5943");
}

TEST_F(DailyWindow, LookingAtAnEarlierDayMakesNoDayFile) {
    const Date earlier{2024, 1, 2};
    TFormTSDay* w = open();
    w->loadDate(earlier);
    EXPECT_FALSE(dayExists(data_, earlier));
    EXPECT_EQ(w->model()->rowCount(), 0);
    w->tick();
    EXPECT_FALSE(dayExists(data_, earlier)) << "a tick only looks";

    // Another PC saves an order of that day: the next tick shows it.
    {
        Table day;
        openDay(day, data_, false, earlier);
        day.appendBlank();
        day.replace("TSD00", "240102-0001");
        day.replace("TSD02", "한빛상사");
        day.unlock(day.recNo());
        day.commit();
    }
    w->tick();
    ASSERT_TRUE(w->model()->isOpen());
    EXPECT_EQ(w->model()->rowCount(), 1);

    // Today's file is there to take orders.
    w->loadDate(kDay);
    EXPECT_TRUE(w->model()->isOpen());
    EXPECT_TRUE(dayExists(data_, kDay));
}

TEST_F(DailyWindow, ListModesNarrowTheListButTheSumCoversEveryLiveOrder) {
    const std::string waiting = saveOrder(10000);
    const std::string going = saveOrder(12000, "역삼역", "김기사");
    const std::string delivered = saveOrder(15000, "선릉역", "김기사");
    const std::string cancelled = saveOrder(20000, "삼성역");
    {
        ProgressTables t(data_, kDay);
        ASSERT_TRUE(deliverOrder(t, {{delivered, 0}, "김기사", true, "2024.01.05", "10:20", 0}).done());
        ASSERT_TRUE(cancelOrder(t, {{cancelled, 0}, std::nullopt, false}).done());
    }
    TFormTSDay* w = open();
    struct Case {
        ListMode mode;
        std::vector<std::string> listed;
    };
    for (const Case& c : {Case{ListMode::All, {waiting, going, delivered}},
                          Case{ListMode::NotDispatched, {waiting}},
                          Case{ListMode::InProgress, {going}},
                          Case{ListMode::Delivered, {delivered}}}) {
        w->setListMode(c.mode);
        std::vector<std::string> listed;
        for (int r = 0; r < w->model()->rowCount(); ++r) listed.push_back(w->model()->row(r)->order.TSD00);
        EXPECT_EQ(listed, c.listed) << listModeCaption(c.mode);
        EXPECT_EQ(w->model()->sum(), 37000) << listModeCaption(c.mode);
        EXPECT_EQ(w->ButtonMode->text().toStdString(), listModeCaption(c.mode));
    }
    EXPECT_TRUE(w->ButtonSum->text().contains(QStringLiteral("37,000")));
}

TEST_F(DailyWindow, RefreshShowsWhatAnotherHandleWroteAndAnIdleTickReadsNothing) {
    const std::string first = saveOrder(10000);
    const std::string second = saveOrder(11000, "역삼역");
    TFormTSDay* w = open();
    ASSERT_EQ(w->model()->rowCount(), 2);
    EXPECT_EQ(w->currentRow(), 1);  // the last order
    EXPECT_TRUE(w->refreshRunning());
    selectNumber(w, first);

    // Nothing written: no read of the orders, no signal to the view.
    QSignalSpy resets(w->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(w->model(), &QAbstractItemModel::dataChanged);
    const int scans = w->model()->scans();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w->model()->tick(), TSDayModel::Tick::Idle);
    w->tick();
    EXPECT_EQ(w->model()->scans(), scans);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    // Another PC dispatches the first order: read in place, the cursor stays.
    {
        ProgressTables t(data_, kDay);
        DispatchRequest q;
        q.order = {first, 0};
        q.mode = DispatchMode::Dialog;
        q.driver = "김기사";
        q.mobile = "010-1111-2222";
        ASSERT_TRUE(dispatchOrder(t, q).done());
    }
    w->tick();
    EXPECT_EQ(w->model()->scans(), scans + 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD00, first);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD05, "김기사");

    // A new order saved by another handle: listed, and it becomes current.
    const std::string third = saveOrder(12000, "선릉역");
    w->tick();
    ASSERT_EQ(w->model()->rowCount(), 3);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD00, third);
    EXPECT_EQ(w->model()->sum(), 33000);
    (void)second;

    // A new order saved on this PC becomes current as well; a change leaves
    // the cursor where it is.
    selectNumber(w, first);
    const std::string fourth = saveOrder(13000, "삼성역");
    w->orderSaved(fourth, true, false);
    ASSERT_EQ(w->model()->rowCount(), 4);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD00, fourth);
    selectNumber(w, first);
    w->orderSaved(third, false, false);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD00, first);

    // With the clock stopped the list stays as it is.
    w->ButtonClock->click();
    EXPECT_FALSE(w->refreshRunning());
    w->ButtonClock->click();
    EXPECT_TRUE(w->refreshRunning());
}

TEST_F(DailyWindow, RefreshPausesWhileADialogIsOpen) {
    saveOrder(10000);
    TFormTSDay* w = open();
    ASSERT_TRUE(w->refreshRunning());
    bool runningInside = true;
    onModal([&](QWidget* d) {
        runningInside = w->refreshRunning();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w->findInOrders();
    EXPECT_FALSE(runningInside);
    EXPECT_TRUE(w->refreshRunning());
}

TEST_F(DailyWindow, FindMovesToTheOrderHoldingTheText) {
    saveOrder(10000, "강남역");
    const std::string second = saveOrder(11000, "역삼역 3번 출구");
    saveOrder(12000, "선릉역");
    TFormTSDay* w = open();
    w->setCurrentRow(0);
    TFormTSDayFound f(*w->model(), [w] { return w->currentRow(); },
                      [w](int r) { w->setCurrentRow(r); });
    EXPECT_EQ(f.find(false), -1);
    EXPECT_EQ(f.LabelResult->text(), QStringLiteral("검색항목이 공백입니다. 다시 입력하세요."));
    f.EditFind->setText(QStringLiteral("역삼"));
    EXPECT_EQ(f.find(false), 1);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD00, second);
    EXPECT_TRUE(f.LabelResult->text().startsWith(QString::fromStdString("찾기성공: " + second)));
    EXPECT_EQ(f.find(true), -1);  // nothing after it
    EXPECT_EQ(f.LabelResult->text(), QStringLiteral("해당 자료를 찾을수가 없습니다."));
}

TEST_F(DailyWindow, CancelThroughTheWindowTakesTheOrderOffAndBack) {
    const std::string first = saveOrder(10000);
    const std::string second = saveOrder(12000, "역삼역");
    TFormTSDay* w = open();
    const Customer before = customer();
    selectNumber(w, first);

    // "no" leaves everything as it was.
    answer(nullptr, false);
    QTest::keyClick(w->DBGrid1, Qt::Key_F4);
    EXPECT_EQ(order(first).TSD47, "");

    QString question;
    answer(&question);
    QTest::keyClick(w->DBGrid1, Qt::Key_F4);
    EXPECT_TRUE(question.contains(QStringLiteral("확실히 접수를 취소하겠습니까")));
    EXPECT_EQ(order(first).TSD47, "D");
    EXPECT_EQ(customer().TBM04, before.TBM04 - 1);
    EXPECT_EQ(customer().TBM05, before.TBM05 - 10000);
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD00, second);

    // Received again from the list of cancelled orders.
    bool listed = false;
    onModal([&](QWidget* d) {
        auto* del = expected<TFormTSDayDelList>(d);
        if (!del) return;
        listed = del->rowCount() == 1;
        del->grab().save(QStringLiteral("/tmp/helpr_dellist.png"));
        answer();
        QTest::keyClick(del, Qt::Key_F4);
        EXPECT_EQ(del->rowCount(), 0);
        QTest::keyClick(del, Qt::Key_Escape);
    });
    w->ButtonDelList->click();
    EXPECT_TRUE(listed);
    EXPECT_EQ(order(first).TSD47, "");
    EXPECT_EQ(customer().TBM04, before.TBM04);
    EXPECT_EQ(w->model()->rowCount(), 2);
}

TEST_F(DailyWindow, ADeliveredOrderIsNotCancelled) {
    const std::string number = saveOrder(10000, "강남역", "김기사");
    {
        ProgressTables t(data_, kDay);
        ASSERT_TRUE(deliverOrder(t, {{number, 0}, "김기사", true, "2024.01.05", "10:20", 0}).done());
    }
    TFormTSDay* w = open();
    QString seen;
    answer(&seen);
    w->cancelCurrentOrder();
    EXPECT_TRUE(seen.contains(QStringLiteral("이미 배달처리된 내용은 접수취소가 안됩니다.")));
    EXPECT_EQ(order(number).TSD47, "");
}

TEST_F(DailyWindow, DispatchThroughTheDialogGivesTheDriverTheRun) {
    setOption("TSS_BChaMode", "1");
    const std::string number = saveOrder(12000);
    TFormTSDay* w = open();
    onModal([](QWidget* d) {
        auto* bd = expected<TFormTSDayBD>(d);
        if (!bd) return;
        bd->xEditTSD05->setText(QStringLiteral("김기사"));
        bd->xEditTSD35->setText(QStringLiteral("010-1111-2222"));
        bd->xEditTSD08->setText(QStringLiteral("3000"));
        bd->grab().save(QStringLiteral("/tmp/helpr_dispatch.png"));
        QTest::keyClick(bd, Qt::Key_F12);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_F5);
    const OrderRecord o = order(number);
    EXPECT_EQ(o.TSD05, "김기사");
    EXPECT_EQ(o.TSD08, 3000);
    // No payment date typed: stored blank, not the mask's dots.
    EXPECT_EQ(o.TSD09, "");
    const DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD13, 1);
    EXPECT_EQ(d.TBD14, 12000);
    EXPECT_EQ(trim(d.TBD12), "→");
    EXPECT_EQ(w->model()->row(w->currentRow())->order.TSD05, "김기사");
}

TEST_F(DailyWindow, DeliveryWithAReceivableMovesTheCustomersBalanceAndItsCancelMovesItBack) {
    const std::string number = saveOrder(12000, "강남역", "김기사");
    TFormTSDay* w = open();
    const long long balance = customer().TBM10;
    onModal([](QWidget* d) {
        auto* end = expected<TFormTSDayBDEnd>(d);
        if (!end) return;
        end->xEditTSD39->setText(QStringLiteral("5000"));
        end->grab().save(QStringLiteral("/tmp/helpr_delivery.png"));
        QTest::keyClick(end, Qt::Key_F12);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_F6);
    OrderRecord o = order(number);
    EXPECT_EQ(o.TSD39, 5000);
    EXPECT_EQ(o.TSD07, "10:30");
    EXPECT_EQ(o.TSD06, "2024.01.05");
    EXPECT_EQ(customer().TBM10, balance + 5000);
    EXPECT_EQ(w->detail("TBM10")->text(), QStringLiteral("5,000"));
    w->setListMode(ListMode::Delivered);
    EXPECT_EQ(w->model()->rowCount(), 1);

    QString question;
    answer(&question);
    QTest::keyClick(w->DBGrid1, Qt::Key_F6);
    EXPECT_TRUE(question.contains(QStringLiteral("배달처리를 취소하겠습니까")));
    o = order(number);
    EXPECT_EQ(o.TSD07, "");
    EXPECT_EQ(o.TSD39, 0);
    EXPECT_EQ(customer().TBM10, balance);
    EXPECT_EQ(w->model()->rowCount(), 0);
}

TEST_F(DailyWindow, ACompletionWithoutATimeOrWithANegativeReceivableIsNotWritten) {
    const std::string number = saveOrder(12000, "강남역", "김기사");
    TFormTSDay* w = open();
    const long long balance = customer().TBM10;
    QString seenTime;
    onModal([&](QWidget* d) {
        auto* end = expected<TFormTSDayBDEnd>(d);
        if (!end) return;
        end->xEditTSD39->setText(QStringLiteral("5000"));
        end->xEditTSD07->setText(QString());
        answer(&seenTime);
        QTest::keyClick(end, Qt::Key_F12);
        EXPECT_TRUE(end->isVisible());
        QTest::keyClick(end, Qt::Key_Escape);
    });
    w->delivery();
    EXPECT_TRUE(seenTime.contains(QStringLiteral("배달시간")));
    EXPECT_EQ(order(number).TSD07, "");
    EXPECT_EQ(customer().TBM10, balance);
}

TEST_F(DailyWindow, DriverTextGoesToTheSmsPartOrIsRefusedWithoutAMobile) {
    const std::string number = saveOrder(12000, "강남역", "김기사");
    std::vector<SmsDraft> texts;
    TSDayHooks hooks;
    hooks.sendText = [&](QWidget*, const SmsDraft& d) { texts.push_back(d); };
    TFormTSDay* w = open(std::move(hooks));
    QTest::keyClick(w->DBGrid1, Qt::Key_F7);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].mode, "P");
    EXPECT_EQ(texts[0].phone, "010-1111-2222");

    // A driver without a mobile number gets no text.
    addDriver("박기사", "", dateText(kDay), 0);
    {
        ProgressTables t(data_, kDay);
        DispatchRequest q;
        q.order = {number, 0};
        q.mode = DispatchMode::Dialog;
        q.driver = "박기사";
        ASSERT_TRUE(dispatchOrder(t, q).done());
    }
    w->refreshNow();
    QString refusal;
    answer(&refusal);
    w->textDriver();
    EXPECT_TRUE(refusal.contains(QStringLiteral("문자메세지 호출이 불가능합니다")));
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(DailyWindow, TheMessagePanelLaysTheTextOutAndSendsItFromTheCustomersNumber) {
    setOption("TSS_TabOK", "Y");
    setOption("TSS_BMessageOK", "Y");
    setOption("TSS_BFTelMode", "2");
    saveOrder(12000, "강남역 3번 출구 앞", "김기사");
    std::vector<SmsDraft> texts;
    TSDayHooks hooks;
    hooks.sendText = [&](QWidget*, const SmsDraft& d) { texts.push_back(d); };
    TFormTSDay* w = open(std::move(hooks));
    QTest::keyClick(w->DBGrid1, Qt::Key_F7);
    ASSERT_EQ(w->PanelStack->currentIndex(), 1);
    const QStringList lines = w->MemoMessage->toPlainText().split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 1);
    for (const QString& l : lines) EXPECT_LE(codec::columns(l.toStdString()), 16) << l.toStdString();
    EXPECT_EQ(w->LabelBytes->text().toInt(), messageBytes(w->MemoMessage->toPlainText().toStdString()));
    ASSERT_TRUE(w->grab().save(QStringLiteral("/tmp/helpr_tsday_message.png")));

    w->BitBtnSendText->click();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].sender, "02-123-4567");
    EXPECT_EQ(w->PanelStack->currentIndex(), 0);
}

TEST_F(DailyWindow, ALabelRequestSaysNothingWasPrinted) {
    const std::string number = saveOrder(12000);
    TFormTSDay* w = open();
    QString seen;
    answer(&seen);
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    EXPECT_TRUE(seen.contains(QStringLiteral("인쇄하지 않았습니다")));
    EXPECT_TRUE(seen.contains(QString::fromStdString(number)));
}

TEST_F(DailyWindow, ShowingTheWindowStartsTheDayOfDriversWhoseDayIsOver) {
    addDriver("박기사", "010-3333-4444", "2024.01.04", 7);
    open();
    const DriverRecord d = driver("박기사");
    EXPECT_EQ(d.TBD05, "2024.01.05");
    EXPECT_EQ(d.TBD13, 0);
    EXPECT_EQ(d.TBD12, "대기");
}

TEST_F(DailyWindow, TheAlarmAsksUntilAnsweredYesAndThenClearsIt) {
    const std::string number = saveOrder(12000);
    {
        Table t;
        openDay(t, data_, false, kDay);
        t.setOrder("TSD00");
        ASSERT_TRUE(t.seek(padRight(number, 11)));
        t.lock(t.recNo());
        t.replace("TSD44", "10:40");
        t.replace("TSD45", "10:25");
        t.unlock(t.recNo());
        t.commit();
    }
    // Shown by itself when the window opens, unless TSS_NoAlarm is on.
    TFormTSDay* w = open();
    TFormTSDayAlarm* alarm = w->alarmWindow();
    EXPECT_TRUE(QTest::qWaitFor([alarm] { return alarm->isVisible(); }, 2000));
    alarm->close();
    w->close();
    setOption("TSS_NoAlarm", "Y");
    w = open();
    alarm = w->alarmWindow();
    QApplication::processEvents();
    EXPECT_FALSE(alarm->isVisible());
    EXPECT_EQ(w->ButtonAlarm->text(), QStringLiteral("알람중지"));
    w->showAlarm();
    ASSERT_TRUE(alarm->isVisible());
    ASSERT_EQ(alarm->orders().size(), 1u);

    QString question;
    answer(&question, false);
    alarm->check();
    EXPECT_TRUE(question.contains(QString::fromStdString("접수번호: " + number)));
    EXPECT_EQ(order(number).TSD45, "10:25");
    alarm->grab().save(QStringLiteral("/tmp/helpr_alarm.png"));

    answer();
    alarm->check();
    EXPECT_EQ(order(number).TSD45, "");
    EXPECT_TRUE(alarm->orders().empty());

    // Closing the daily window closes the alarm window with it.
    w->close();
    EXPECT_FALSE(alarm->isVisible());
}

TEST_F(DailyWindow, NewOrderStartsFromTheCustomerSearch) {
    TFormTSDay* w = open();
    int rows = -1;
    onModal([&](QWidget* d) {
        auto* scan = expected<TFormTSDayScan>(d);
        if (!scan) return;
        scan->EditSearch->setText(QStringLiteral("없는이름"));
        QTest::keyClick(scan->EditSearch, Qt::Key_Return);
        EXPECT_EQ(scan->LabelInfo->text(), QStringLiteral("해당자료가 없습니다."));
        scan->EditSearch->setText(QStringLiteral("한빛"));
        QTest::keyClick(scan->EditSearch, Qt::Key_Return);
        rows = scan->rowCount();
        scan->grab().save(QStringLiteral("/tmp/helpr_scan.png"));
        QTest::keyClick(scan->GridCustomer, Qt::Key_Return);
    });
    QTest::keyClick(w->DBGrid1, Qt::Key_Space);
    EXPECT_EQ(rows, 1);
    TFormTSDayMenu* form = findOrderWindow("DayFormNew");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(trim(form->edit("SLM01")->text().toStdString()), "한빛상사");
}

TEST_F(DailyWindow, CustomerSearchEnterTakesTheRowChosenWithTheArrows) {
    for (auto [number, name] : {std::pair{"2", "한빛물산"}, std::pair{"3", "한빛전자"}}) {
        Customer c;
        c.SLM05 = number;
        c.SLM01 = name;
        c.SLM34 = "02-555-0000";
        office_.addCustomer(c);
    }
    Table tbm;
    openTable(tbm, TableId::Customers, data_, false);
    const auto numberOfRow = [](TFormTSDayScan& scan, int row) {
        return trim(scan.GridCustomer->model()->index(row, 0).data().toString().toStdString());
    };

    // Arrows in the search field, then Enter: the highlighted customer.
    {
        TFormTSDayScan scan(tbm, prog_);
        scan.EditSearch->setText(QStringLiteral("한빛"));
        QTest::keyClick(scan.EditSearch, Qt::Key_Return);
        ASSERT_EQ(scan.rowCount(), 3);
        QTest::keyClick(scan.EditSearch, Qt::Key_Down);
        QTest::keyClick(scan.EditSearch, Qt::Key_Down);
        const std::string wanted = numberOfRow(scan, 2);
        QTest::keyClick(scan.EditSearch, Qt::Key_Return);
        EXPECT_EQ(scan.result(), TFormTSDayScan::Result::Found);
        EXPECT_EQ(trim(scan.customerNumber()), wanted);
    }
    // Typing after the arrows makes Enter search again.
    {
        TFormTSDayScan scan(tbm, prog_);
        scan.EditSearch->setText(QStringLiteral("한빛"));
        QTest::keyClick(scan.EditSearch, Qt::Key_Return);
        QTest::keyClick(scan.EditSearch, Qt::Key_Down);
        scan.EditSearch->setCursorPosition(2);
        QTest::keyClick(scan.EditSearch, Qt::Key_Backspace);
        ASSERT_EQ(scan.EditSearch->text(), QStringLiteral("한"));
        QTest::keyClick(scan.EditSearch, Qt::Key_Return);
        EXPECT_EQ(scan.result(), TFormTSDayScan::Result::Cancel);
        EXPECT_EQ(scan.rowCount(), 3);
        EXPECT_EQ(scan.GridCustomer->currentIndex().row(), 0) << "searched again";
    }
    // The list with the focus: Enter takes its highlighted row.
    {
        TFormTSDayScan scan(tbm, prog_);
        scan.EditSearch->setText(QStringLiteral("한빛"));
        QTest::keyClick(scan.EditSearch, Qt::Key_Return);
        scan.GridCustomer->setCurrentIndex(scan.GridCustomer->model()->index(1, 0));
        const std::string wanted = numberOfRow(scan, 1);
        QTest::keyClick(scan.GridCustomer, Qt::Key_Return);
        EXPECT_EQ(scan.result(), TFormTSDayScan::Result::Found);
        EXPECT_EQ(trim(scan.customerNumber()), wanted);
    }
}

TEST_F(DailyWindow, CustomerSearchShowsPhonesWithoutPadding) {
    Customer c;
    c.SLM05 = "2";
    c.SLM01 = "다온약국";
    c.SLM34 = "02  -4226-5943";
    c.SLM12 = "010-2222-3333";
    office_.addCustomer(c);
    Table tbm;
    openTable(tbm, TableId::Customers, data_, false);
    TFormTSDayScan scan(tbm, prog_);
    scan.CheckBoxAuto->setChecked(false);
    scan.EditSearch->setText(QStringLiteral("42265943"));
    QTest::keyClick(scan.EditSearch, Qt::Key_Return);
    ASSERT_EQ(scan.rowCount(), 1);
    EXPECT_TRUE(scan.LabelName->text().endsWith(QStringLiteral(" ( Tel: 02-4226-5943 )")))
        << scan.LabelName->text().toStdString();
    EXPECT_EQ(scan.GridCustomer->model()->index(0, 3).data().toString(), QStringLiteral("02-4226-5943"));
    EXPECT_EQ(scan.GridCustomer->model()->index(0, 4).data().toString(), QStringLiteral("010-2222-3333"));
}

// In the program every order window's save reaches the daily window through
// the host's hook; one opened from the daily window is handled there once
// too, not once more through its own signal (a label would print twice).
TEST_F(DailyWindow, ASaveFromAnOrderWindowOpenedHereIsHandledOnce) {
    const std::string number = saveOrder(10000);
    int routed = 0;
    OrderWindowHooks hooks;
    hooks.orderSaved = [&](const std::string& n, bool newOrder, bool label) {
        ++routed;
        window_->orderSaved(n, newOrder, label);
    };
    setOrderWindowContext({prog_, data_, std::move(hooks)});
    TFormTSDay* w = open();
    selectNumber(w, number);
    w->changeOrder();
    TFormTSDayMenu* form = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormTSDayMenu*>(t); f && f->isVisible()) form = f;
    ASSERT_NE(form, nullptr);
    form->edit("TSD36")->setText("14000");
    form->edit("TSD10")->setText("14000");
    const int scans = w->model()->scans();
    form->save();
    EXPECT_EQ(routed, 1);
    EXPECT_EQ(w->model()->scans(), scans + 1) << "the daily window read the day once";
    EXPECT_EQ(order(number).TSD10, 14000);
}

// The customer panel's 거래내역 and 그림참조 without their windows in the
// program: greyed with the reason, never a message after the click.
TEST_F(DailyWindow, PanelButtonsWithoutTheirWindowAreGreyedAndSayWhy) {
    saveOrder(10000);
    for (const bool hooked : {false, true}) {
        OrderWindowHooks hooks;
        if (hooked) {
            hooks.showHistory = [](QWidget*, const std::string&, const std::string&) {};
            hooks.showPicture = [](QWidget*, const std::string&, const std::string&,
                                   const std::string&, const std::string&) {};
        }
        setOrderWindowContext({prog_, data_, std::move(hooks)});
        TFormTSDay* w = open();
        w->setCurrentRow(0);
        for (QPushButton* b : {w->SpeedButtonHistory, w->SpeedButtonPicture}) {
            EXPECT_EQ(b->isEnabled(), hooked) << b->text().toStdString();
            if (!hooked)
                EXPECT_TRUE(b->toolTip().contains(QStringLiteral("아직 이 프로그램에 없습니다")))
                    << b->toolTip().toStdString();
        }
        window_.reset();
    }
}

TEST_F(DailyWindow, LooksRight) {
    saveOrder(10000, "강남역");
    const std::string going = saveOrder(12000, "역삼역", "김기사");
    const std::string reserved = saveOrder(15000, "선릉역");
    {
        Table t;
        openDay(t, data_, false, kDay);
        t.setOrder("TSD00");
        ASSERT_TRUE(t.seek(padRight(reserved, 11)));
        t.lock(t.recNo());
        t.replace("TSD44", "11:30");
        t.unlock(t.recNo());
        t.commit();
    }
    TFormTSDay* w = open();
    selectNumber(w, going);
    QApplication::processEvents();
    ASSERT_TRUE(w->grab().save(QStringLiteral("/tmp/helpr_tsday.png")));
    const int reservedRow = w->model()->rowOfNumber(reserved);
    const QModelIndex time = w->model()->index(reservedRow, 2);
    EXPECT_EQ(time.data().toString(), QStringLiteral("11:30"));
    EXPECT_TRUE(time.data(TSDayModel::MarkRole).toBool());
    EXPECT_EQ(w->detail("SLM01")->text(), QStringLiteral("한빛상사"));
}

TEST_F(DailyWindow, ALabelNotPrintedLeavesTheSendWorkPending) {
    const std::string number = saveOrder(12000, "강남역", "김기사");
    {
        Table t;
        openDay(t, data_, false, kDay);
        t.setOrder("TSD00");
        ASSERT_TRUE(t.seek(padRight(number, 11)));
        t.lock(t.recNo());
        t.replace("TSD47", "3");  // the driver is to get the label
        t.unlock(t.recNo());
        t.commit();
    }
    bool printed = false;
    int asked = 0;
    TSDayHooks hooks;
    hooks.printLabel = [&](QWidget*, const LabelRequest& r, const std::string&) {
        ++asked;
        EXPECT_EQ(r.orderNumber, number);
        return printed;
    };
    TFormTSDay* w = open(std::move(hooks));
    selectNumber(w, number);
    const auto sendLabel = [&] {
        onModal([](QWidget* d) {
            auto* s = qobject_cast<TFormTSDaySend*>(d);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->choice(), "3");
            s->BitBtnOK->click();
        });
        w->BitBtnSendWork->click();
    };
    sendLabel();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(order(number).TSD47, "3");  // not printed: still to do
    printed = true;
    sendLabel();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(order(number).TSD47, "0");
}

// The visible top-level windows of one kind.
template <class W>
std::vector<W*> shownWindows() {
    std::vector<W*> found;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(t); w && w->isVisible()) found.push_back(w);
    return found;
}

TEST_F(DailyWindow, PartnersOpenInTheOneSharedWindowWithoutWaiting) {
    Customer other;
    other.SLM05 = "2";
    other.SLM01 = "대한물산";
    other.SLM24 = "영업팀";
    office_.addCustomer(other);
    const std::string first = saveOrder(10000);
    TFormTSDay* w = open();
    selectNumber(w, first);
    const auto partnerWindows = shownWindows<TFormTSRecom>;
    // The click returns with the window shown, not waiting on it.
    w->ButtonPartners->click();
    ASSERT_EQ(partnerWindows().size(), 1u);
    TFormTSRecom* shown = partnerWindows().front();
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral(" 한빛상사 고객님의 주거래처"));
    // Again, and for another customer's order: the same window turns to him.
    w->ButtonPartners->click();
    {
        Table day;
        openDay(day, data_, false, kDay);
        day.setOrder("TSD00");
        ASSERT_TRUE(day.seek(padRight(first, 11)));
        day.lock(day.recNo());
        day.replace("TSD01", "2");
        day.replace("TSD02", "대한물산");
        day.replace("TSD43", "영업팀");
        day.unlock(day.recNo());
        day.commit();
    }
    w->tick();
    selectNumber(w, first);
    w->ButtonPartners->click();
    ASSERT_EQ(partnerWindows().size(), 1u);
    EXPECT_EQ(partnerWindows().front(), shown);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral(" 대한물산 고객님의 주거래처"));
    EXPECT_EQ(shown->customerNumber(), "2");
    // Closed, the next click shows it again.
    shown->close();
    EXPECT_TRUE(partnerWindows().empty());
    w->ButtonPartners->click();
    ASSERT_EQ(partnerWindows().size(), 1u);
    EXPECT_EQ(partnerWindows().front(), shown);
    shown->close();
}

TEST_F(DailyWindow, FamousPlacesOpenInTheOneSharedWindowWithoutWaiting) {
    TFormTSDay* w = open();
    const auto famousWindows = shownWindows<TFormTSFamous>;
    // The click returns with the window shown, not waiting on it.
    w->ButtonFamous->click();
    ASSERT_EQ(famousWindows().size(), 1u);
    TFormTSFamous* shown = famousWindows().front();
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shown->where().dataFolder, data_);
    // Again: the same window, never a second one.
    w->ButtonFamous->click();
    ASSERT_EQ(famousWindows().size(), 1u);
    EXPECT_EQ(famousWindows().front(), shown);
    // Closed, the next click shows it again.
    shown->close();
    EXPECT_TRUE(famousWindows().empty());
    w->ButtonFamous->click();
    ASSERT_EQ(famousWindows().size(), 1u);
    EXPECT_EQ(famousWindows().front(), shown);
    shown->close();
}

}  // namespace
}  // namespace qd::orders::ui
