// The driver board on a data folder: drivers in TBD.DBF, orders saved the
// way the order window saves them, the board driven by its keys, buttons
// and refresh slot, and two boards on one data folder.
#include "drivers/ui/drivermenu.h"
#include "drivers/ui/driveredit.h"
#include "drivers/ui/drivermenubd.h"
#include "drivers/ui/drivertable.h"

#include "customers/customer_table.h"
#include "drivers/board.h"
#include "orders/board_dispatch.h"
#include "orders/dayfile.h"
#include "orders/driver_runs_apply.h"
#include "orders/order_form.h"
#include "orders/progress_apply.h"
#include "orders/save_order.h"
#include "orders/settings.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "support/modal.h"
#include "support/office.h"

#include "controls/ui/txedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qd::drivers::ui {
namespace {

namespace fs = std::filesystem;
using store::Table;
using Side = TFormTSDriverMenu::Side;

const Date kDay{2024, 1, 5};
const DateTime kNow{2024, 1, 5, 10, 30, 0, 0};

using qdtest::labelsOf;
using qdtest::onModal;

// A message text as its window shows it (line breaks as LF).
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\r' ? '\n' : c;
    return out;
}

// Answers the next message with yes / Enter or no / Esc, keeping its text
// and whether the board's clock was held meanwhile.
struct Seen {
    QString text;
    bool clockHeld = false;
};
void answer(Seen& seen, QWidget* board, bool yes = true) {
    onModal([&seen, board, yes](QWidget* w) {
        seen.text = labelsOf(w);
        QTimer* t = board ? board->findChild<QTimer*>() : nullptr;
        seen.clockHeld = t && !t->isActive();
        QTest::keyClick(w, yes ? Qt::Key_Return : Qt::Key_Escape);
    });
}

class Board : public ::testing::Test {
protected:
    void SetUp() override {
        Customer c;
        c.SLM05 = "1";
        c.SLM01 = "한빛상사";
        c.SLM34 = "02-123-4567";
        customer_ = office_.addCustomer(c);
    }
    void TearDown() override {
        boards_.clear();
    }

    void addDriver(const std::string& name, const std::string& side, bool active = true,
                   const std::string& status = "대기", long long runs = 0, long long fares = 0,
                   const std::string& time = "08:00", const std::string& mobile = "010-1111-2222") {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        t.appendBlank();
        t.replace("TBD01", name);
        t.replace("TBD03", mobile);
        t.replace("TBD05", "2024.01.05");
        t.replace("TBD09", time);
        t.replace("TBD10", "사무실");
        t.replace("TBD11", "대기중");
        t.replace("TBD12", status);
        t.replaceInteger("TBD13", runs);
        t.replaceInteger("TBD14", fares);
        t.replace("TBD16", "강남");
        t.replace("TBD17", active ? "1" : "");
        t.replace("TBD77", side);
        t.unlock(t.recNo());
        t.commit();
    }
    DriverRecord driver(const std::string& name) {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        EXPECT_TRUE(t.seekExact(name)) << name;
        return loadDriver(t);
    }
    // A new order saved as the order window saves it; its number.
    std::string saveOrder(long long fare, const std::string& to = "서울역",
                          const std::string& driverName = "") {
        OrderForm f;
        f.orderDate = kDay;
        f.customerNumber = customer_;
        {
            Table tbm, day;
            openTable(tbm, TableId::Customers, data_, false);
            openDay(day, data_, false, kDay);
            loadOrderForm(f, tbm, day, set_, data_, "");
        }
        f.order.TSD11 = "사무실";
        f.order.TSD21 = to;
        f.order.TSD36 = fare;
        f.order.TSD10 = fare;
        f.order.TSD05 = driverName;
        SaveTables tables;
        tables.dataFolder = data_;
        SaveProgress p;
        const SaveOutcome out = SaveOrder(planSaveOrder(f, set_), set_, tables, p);
        EXPECT_EQ(out.status, SaveStatus::Saved) << out.message;
        return p.orderNumber;
    }
    OrderRecord order(const std::string& number) {
        Table t;
        openDay(t, data_, false, kDay);
        t.setOrder("TSD00");
        EXPECT_TRUE(t.seek(number)) << number;
        return loadOrder(t);
    }
    std::string historyDriver(const std::string& number) {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        t.setOrder("TSH00");
        return t.seek(number) ? t.getTrimmed("TSH05") : "?";
    }

    // A board over the data folder whose daily window stands on daily_.
    TFormTSDriverMenu* board() {
        BoardHost host;
        host.shownDate = [this] { return shownDay_; };
        host.currentOrder = [this] { return daily_; };
        host.refreshDaily = [this] { ++dailyRefreshes_; };
        host.showText = [this](QWidget*, const SmsDraft& d) { texts_.push_back(d); };
        boards_.push_back(std::make_unique<TFormTSDriverMenu>(BoardContext{prog_, data_, host}));
        TFormTSDriverMenu* w = boards_.back().get();
        w->show();
        EXPECT_TRUE(w->isOpen());
        return w;
    }
    static QStringList names(TFormTSDriverMenu* w, Side side) {
        QStringList out;
        QAbstractItemModel* m = w->view(side)->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }
    // The text a driver list shows in a driver's row under a field.
    static QString cell(TFormTSDriverMenu* w, Side side, const QString& name, const QString& field) {
        QAbstractItemModel* m = w->view(side)->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->headerData(c, Qt::Horizontal, qd::ui::FieldNameRole).toString() != field) continue;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == name) return m->index(r, c).data().toString();
        }
        return "?";
    }
    // Dispatches the daily window's order to the side's current driver
    // through the dispatch window, typing an allowance and a memo.
    void dispatchOnBoard(TFormTSDriverMenu* w, Side side, const QString& allowance = "3000",
                         bool text = false) {
        onModal([allowance, text](QWidget* m) {
            auto* bd = qobject_cast<TFormTSDriverMenuBD*>(m);
            if (!bd) {
                ADD_FAILURE() << "not the dispatch window: " << labelsOf(m).toStdString();
                m->close();
                return;
            }
            bd->EditTSD08->setText(allowance);
            bd->EditTSD46->setText(QStringLiteral("빠른배송"));
            if (text) bd->RadioText->setChecked(true);
            bd->grab().save("/tmp/helps_dispatch.png");
            QTest::keyClick(bd, Qt::Key_F12);
        });
        w->dispatch(side);
    }

    ScopedClock clock_{kNow};
    qdtest::Office office_;
    TTSSet set_;
    std::string prog_ = office_.prog(), data_ = office_.data(), customer_;
    std::optional<DailyOrder> daily_;
    int dailyRefreshes_ = 0;
    std::vector<SmsDraft> texts_;
    std::vector<std::unique_ptr<TFormTSDriverMenu>> boards_;
    Date shownDay_ = kDay;  // the daily window's date the boards take
};

TEST_F(Board, ListsActiveDriversBySideAndFiltersBySearchAndState) {
    addDriver("김기사", "L");
    addDriver("박기사", "L", false);
    addDriver("이기사", "R", true, " → ");
    addDriver("최기사", "R", true, "대기", 0, 0, "09:30");
    addDriver("정기사", "R", true, "대기", 0, 0, "07:10");
    TFormTSDriverMenu* w = board();
    EXPECT_EQ(w->windowTitle(), " 배달자 당일운행내역조회 / 선택");
    EXPECT_EQ(names(w, Side::Left), QStringList({"김기사"}));
    EXPECT_EQ(names(w, Side::Right), QStringList({"이기사", "정기사", "최기사"}));
    EXPECT_EQ(w->followedDriver(), "김기사");
    EXPECT_EQ(cell(w, Side::Right, "이기사", "TBD12"), " →");
    EXPECT_EQ(w->LeftList->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::yellow));

    // Waiting drivers of both sides, the earliest state change first; the
    // left list shows everyone.
    QTest::mouseClick(w->BitBtnWaiting, Qt::LeftButton);
    EXPECT_EQ(names(w, Side::Right), QStringList({"정기사", "김기사", "박기사", "최기사"}));
    EXPECT_EQ(names(w, Side::Left).size(), 5);
    QTest::mouseClick(w->BitBtnGoing, Qt::LeftButton);
    EXPECT_EQ(names(w, Side::Right), QStringList({"이기사"}));
    QTest::mouseClick(w->BitBtnAll, Qt::LeftButton);
    EXPECT_EQ(names(w, Side::Left), QStringList({"김기사"}));

    // A search puts the left list on the first match among every driver.
    w->EditSearch->setText("박");
    QTest::keyClick(w->EditSearch, Qt::Key_Return);
    EXPECT_EQ(names(w, Side::Left).size(), 5);
    ASSERT_TRUE(w->currentDriver(Side::Left));
    EXPECT_EQ(w->currentDriver(Side::Left)->TBD01, "박기사");
    w->grab().save("/tmp/helps_board_lists.png");
}

TEST_F(Board, TheDriversWindowFromTheBoardAndTheListsReadAfterIt) {
    addDriver("김기사", "L");
    TFormTSDriverMenu* w = board();
    ASSERT_EQ(names(w, Side::Right), QStringList());
    bool clockHeld = false;
    QString caption;
    onModal([&](QWidget* m) {
        caption = m->windowTitle();
        QTimer* t = w->findChild<QTimer*>();
        clockHeld = t && !t->isActive();
        auto* editor = qobject_cast<TFormTSDriverEdit*>(m);
        if (!editor) {
            m->close();
            return;
        }
        editor->startNew();
        editor->EditTBD01->setText(QStringLiteral("한기사"));
        editor->ComboTBD77->setCurrentIndex(1);  // the right list
        ASSERT_TRUE(editor->saveCurrent());
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    QTest::keyClick(w, Qt::Key_F9);
    EXPECT_EQ(caption, " 배달자 관리");
    EXPECT_TRUE(clockHeld) << "the board's clock waits while the drivers window is up";
    EXPECT_TRUE(w->findChild<QTimer*>()->isActive());
    EXPECT_EQ(names(w, Side::Right), QStringList({"한기사"}));
    EXPECT_EQ(w->BitBtnDrivers->text(), "배달자관리[F9]");
}

TEST_F(Board, DispatchOnTheBoardGivesTheOrderAndCountsTheRunThenUndoGivesTheDriverBack) {
    addDriver("김기사", "L");
    addDriver("이기사", "R");
    const std::string n = saveOrder(12000);
    TFormTSDriverMenu* w = board();

    // Nothing in the daily window: nothing to dispatch.
    Seen none;
    answer(none, w);
    w->dispatch(Side::Left);
    EXPECT_EQ(none.text.toStdString(), shown(kNothingToDispatch));

    daily_ = DailyOrder{kDay, n, 0, ""};
    ASSERT_TRUE(w->selectDriver(Side::Left, "김기사"));
    const int refreshes = dailyRefreshes_;
    dispatchOnBoard(w, Side::Left, "3000", true);
    const OrderRecord o = order(n);
    EXPECT_EQ(o.TSD05, "김기사");
    EXPECT_EQ(o.TSD35, "010-1111-2222");
    EXPECT_EQ(o.TSD08, 3000);
    EXPECT_EQ(o.TSD46, "빠른배송");
    EXPECT_EQ(o.TSD47, "2");
    EXPECT_EQ(historyDriver(n), "김기사");
    const DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD13, 1);
    EXPECT_EQ(d.TBD14, 12000);
    EXPECT_EQ(d.TBD12, " →");
    EXPECT_EQ(d.TBD11, "서울역");
    EXPECT_GT(dailyRefreshes_, refreshes);
    EXPECT_TRUE(texts_.empty()) << "no text without TSS_SMS2Gisa";
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD13"), "1");
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD14"), "12,000");
    EXPECT_EQ(w->followedDriver(), "김기사");
    ASSERT_TRUE(w->currentOrder());
    EXPECT_EQ(w->currentOrder()->order.TSD00, n);
    w->grab().save("/tmp/helps_board_dispatched.png");

    // The undo gives the driver his state before the dispatch; the run stays counted.
    w->undo();
    const DriverRecord back = driver("김기사");
    EXPECT_EQ(back.TBD12, "대기");
    EXPECT_EQ(back.TBD11, "대기중");
    EXPECT_EQ(back.TBD13, 1);
    EXPECT_EQ(order(n).TSD05, "김기사");
    Seen nothing;
    answer(nothing, w);
    w->undo();
    EXPECT_EQ(nothing.text.toStdString(), shown(kNothingToUndo));
}

TEST_F(Board, UndoWithNothingRememberedAndARecountOfAnotherDay) {
    addDriver("김기사", "L", true, " ← ");
    {
        // The state another PC's change kept for one undo.
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        ASSERT_TRUE(t.seekExact("김기사"));
        t.lock(t.recNo());
        t.replace("TBD20", "역삼동");
        t.replace("TBD21", "서초동");
        t.replace("TBD22", " → ");
        t.replace("TBD29", "07:50");
        t.unlock(t.recNo());
        t.commit();
    }
    const std::string n = saveOrder(12000, "서울역");
    TFormTSDriverMenu* w = board();
    ASSERT_TRUE(w->selectDriver(Side::Left, "김기사"));
    ASSERT_TRUE(w->undoMark().driver.empty()) << "this program remembers nothing";
    QTest::mouseClick(w->BitBtnUndo, Qt::LeftButton);
    const DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD10, "역삼동");
    EXPECT_EQ(d.TBD11, "서초동");
    EXPECT_EQ(d.TBD12, " →");
    EXPECT_EQ(d.TBD09, "07:50");
    EXPECT_EQ(order(n).TSD05, "") << "no order is touched";
    Seen nothing;
    answer(nothing, w);
    w->undo();
    EXPECT_EQ(nothing.text.toStdString(), shown(kNothingToUndo));

    // The counters are today's: another day's board is told so, not asked.
    shownDay_ = Date{2024, 1, 4};
    TFormTSDriverMenu* past = board();
    Seen refused;
    answer(refused, past, false);
    past->recount();
    EXPECT_TRUE(refused.text.contains("2024.01.04")) << refused.text.toStdString();
    EXPECT_FALSE(refused.text.contains(QString::fromStdString(shown(kRecountQuestion))));
    EXPECT_EQ(driver("김기사").TBD10, "역삼동");
}

TEST_F(Board, StatusKeysAndButtonsAndTheUndoOfAButton) {
    addDriver("김기사", "L");
    TFormTSDriverMenu* w = board();
    ASSERT_TRUE(w->selectDriver(Side::Left, "김기사"));

    QTest::keyClick(w->LeftList, Qt::Key_3);  // clock-in: the work area is the destination
    DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD12, "출근");
    EXPECT_EQ(d.TBD11, "강남");
    EXPECT_EQ(d.TBD10, "");
    EXPECT_EQ(d.TBD08, "2024.01.05");
    EXPECT_EQ(d.TBD09, "10:30:00");
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD12"), "출근");
    EXPECT_EQ(w->LeftList->model()
                  ->index(0, 4)
                  .data(Qt::ForegroundRole)
                  .value<QColor>(),
              QColor(Qt::red));
    EXPECT_TRUE(w->undoMark().driver.empty()) << "a key keeps nothing to undo";

    QTest::keyClick(w->LeftList, Qt::Key_2);
    EXPECT_EQ(driver("김기사").TBD12, "왕복");

    QTest::mouseClick(w->BitBtnWait, Qt::LeftButton);  // "1대기" on the current side
    d = driver("김기사");
    EXPECT_EQ(d.TBD12, "대기");
    EXPECT_EQ(d.TBD10, " ＊");
    EXPECT_EQ(d.TBD11, " ＊");
    EXPECT_EQ(w->undoMark().driver, "김기사");

    QTest::mouseClick(w->BitBtnUndo, Qt::LeftButton);
    d = driver("김기사");
    EXPECT_EQ(d.TBD12, "왕복");
    EXPECT_EQ(d.TBD11, "강남");
}

TEST_F(Board, CompletionOfTheFollowedDriversOrderAndItsUndo) {
    addDriver("김기사", "L");
    const std::string n = saveOrder(12000, "서울역", "김기사");
    TFormTSDriverMenu* w = board();
    ASSERT_TRUE(w->selectDriver(Side::Left, "김기사"));
    ASSERT_TRUE(w->currentOrder());
    EXPECT_EQ(w->currentOrder()->order.TSD00, n);

    const DriverRecord before = driver("김기사");
    Seen question;
    answer(question, w, true);
    w->complete();
    EXPECT_TRUE(question.text.contains(QString::fromStdString("SEQ : " + n)));
    EXPECT_TRUE(question.clockHeld) << "the clock stops while a question is up";
    EXPECT_TRUE(w->findChild<QTimer*>()->isActive()) << "and runs again afterwards";
    EXPECT_EQ(order(n).TSD07, "10:30");
    DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD12, " ←");
    EXPECT_EQ(d.TBD09, "10:30");

    Seen again;
    answer(again, w);
    w->complete();
    EXPECT_EQ(again.text.toStdString(), shown(kAlreadyDeliveredMessage));

    w->undo();
    EXPECT_EQ(order(n).TSD07, "");
    d = driver("김기사");
    EXPECT_EQ(d.TBD12, before.TBD12);
    EXPECT_EQ(d.TBD11, before.TBD11);
    EXPECT_EQ(d.TBD09, before.TBD09);
    EXPECT_EQ(d.TBD13, 1);
}

TEST_F(Board, RecountCountsTheLiveOrdersAndShowsEveryDriver) {
    addDriver("김기사", "L", true, "대기", 7, 99000);
    addDriver("이기사", "R", false);
    saveOrder(12000, "서울역", "김기사");
    const std::string cancelled = saveOrder(5000, "부산역", "김기사");
    saveOrder(8000, "강남역", "김기사");
    {
        ProgressTables t(data_, kDay);
        ASSERT_TRUE(cancelOrder(t, {{cancelled}, std::string("김기사")}).done());
    }
    TFormTSDriverMenu* w = board();

    const long long runs = driver("김기사").TBD13;
    Seen no;
    answer(no, w, false);
    w->recount();
    EXPECT_EQ(no.text.toStdString(), shown(kRecountQuestion));
    EXPECT_EQ(driver("김기사").TBD13, runs);

    Seen yes;
    answer(yes, w, true);
    w->recount();
    const DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD13, 2);
    EXPECT_EQ(d.TBD14, 20000);
    EXPECT_EQ(d.TBD11, "강남역");
    EXPECT_EQ(names(w, Side::Left), QStringList({"김기사", "이기사"}));
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD14"), "20,000");
}

TEST_F(Board, ARefreshOnANewDayStartsEveryDriversDay) {
    addDriver("김기사", "L", true, " → ", 3, 36000);
    TFormTSDriverMenu* w = board();
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD13"), "3");
    {
        ScopedClock nextDay(DateTime{2024, 1, 6, 8, 0, 0, 0});
        w->refresh();
        EXPECT_EQ(w->BitBtnClock->text(), "08:00:00");
    }
    const DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD05, "2024.01.06");
    EXPECT_EQ(d.TBD13, 0);
    EXPECT_EQ(d.TBD14, 0);
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD13"), "0");
    EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD14"), "0");
}

TEST_F(Board, TwoBoardsOnOneDataFolderAgreeAfterADispatchOnOne) {
    addDriver("김기사", "L");
    addDriver("이기사", "R");
    const std::string n = saveOrder(15000);
    TFormTSDriverMenu* a = board();
    TFormTSDriverMenu* b = board();
    daily_ = DailyOrder{kDay, n, 0, ""};

    ASSERT_TRUE(a->selectDriver(Side::Left, "김기사"));
    dispatchOnBoard(a, Side::Left);
    EXPECT_EQ(cell(b, Side::Left, "김기사", "TBD13"), "0") << "b has not refreshed yet";
    b->refresh();
    EXPECT_EQ(cell(b, Side::Left, "김기사", "TBD13"), "1");
    EXPECT_EQ(cell(b, Side::Left, "김기사", "TBD14"), "15,000");

    // b's daily window still shows the order without a driver: refused, nothing moves.
    ASSERT_TRUE(b->selectDriver(Side::Right, "이기사"));
    Seen changed;
    answer(changed, b);
    b->dispatch(Side::Right);
    EXPECT_TRUE(changed.text.contains("김기사")) << changed.text.toStdString();
    EXPECT_EQ(driver("이기사").TBD13, 0);

    // Once its list shows 김기사, the order moves: one run leaves, one arrives.
    daily_->driver = "김기사";
    dispatchOnBoard(b, Side::Right, "0");
    a->refresh();
    b->refresh();
    for (TFormTSDriverMenu* w : {a, b}) {
        EXPECT_EQ(cell(w, Side::Left, "김기사", "TBD13"), "0");
        EXPECT_EQ(cell(w, Side::Right, "이기사", "TBD13"), "1");
        EXPECT_EQ(cell(w, Side::Right, "이기사", "TBD14"), "15,000");
    }
    EXPECT_EQ(order(n).TSD05, "이기사");
}

TEST_F(Board, StopsOfTheDriverAndTheChoiceOfOne) {
    addDriver("김기사", "L");
    const std::string first = saveOrder(10000, "서울역", "김기사");
    const std::string second = saveOrder(10000, "강남역", "김기사");
    const std::string third = saveOrder(10000, "잠실역", "김기사");
    TFormTSDriverMenu* w = board();
    ASSERT_TRUE(w->selectDriver(Side::Left, "김기사"));
    const std::vector<Stop> stops = w->stops(Side::Left);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stopCaptions(stops)[1], "2  강남역");
    w->chooseStop(Side::Left, 2);
    EXPECT_EQ(driver("김기사").TBD11, "강남역");
    EXPECT_EQ(order(second).TSD48, "0");
    EXPECT_EQ(order(first).TSD48, "1");
    EXPECT_EQ(order(third).TSD48, "3");
}

TEST_F(Board, TextsToADriverNeedAMobileNumberAndAreNotSent) {
    addDriver("김기사", "L");
    addDriver("이기사", "L", true, "대기", 0, 0, "08:00", "02-123-4567");
    TFormTSDriverMenu* w = board();
    ASSERT_TRUE(w->selectDriver(Side::Left, "김기사"));
    QTest::keyClick(w->LeftList, Qt::Key_F7);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0].mode, "P");
    EXPECT_EQ(texts_[0].name, "김기사");
    EXPECT_EQ(texts_[0].phone, "010-1111-2222");

    ASSERT_TRUE(w->selectDriver(Side::Left, "이기사"));
    Seen refused;
    answer(refused, w);
    w->textDriver();
    EXPECT_EQ(refused.text.toStdString(), shown(kBadDriverPhoneMessage));
    EXPECT_EQ(texts_.size(), 1u);
}

TEST_F(Board, ADispatchTextGoesToTheSmsPart) {
    fs::create_directories(prog_ + "LOG");
    ini::writeValue(ttsSetPath(prog_), "SET", "TSS_SMS2Gisa", "Y");
    addDriver("김기사", "L");
    const std::string n = saveOrder(12000);
    BoardHost host;
    host.shownDate = [] { return kDay; };
    host.currentOrder = [&] { return std::optional<DailyOrder>(DailyOrder{kDay, n, 0, ""}); };
    std::vector<SmsDraft> texts;
    host.showText = [&](QWidget*, const SmsDraft& d) { texts.push_back(d); };
    TFormTSDriverMenu w(BoardContext{prog_, data_, host});
    w.show();
    ASSERT_TRUE(w.selectDriver(Side::Left, "김기사"));
    onModal([&](QWidget* m) { QTest::keyClick(m, Qt::Key_F12); });  // the dispatch window
    w.dispatch(Side::Left);
    EXPECT_EQ(order(n).TSD05, "김기사");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].phone, "010-1111-2222");
}

TEST_F(Board, DispatchWindowSettingsLockTheAllowanceOrFillItFromTheFare) {
    writeBoardDispatchSettings(prog_, {true, false, false, 0}, "0");
    addDriver("김기사", "L");
    const std::string n = saveOrder(12000);
    const BoardDispatchForm form = loadBoardDispatch(
        order(n), 1, driver("김기사"), readBoardDispatchSettings(prog_), 0);
    TFormTSDriverMenuBD w(form, prog_);
    w.show();
    EXPECT_EQ(w.windowTitle(), " 기사지정 / 배차업무");
    EXPECT_TRUE(w.EditTSD08->isReadOnly());
    EXPECT_TRUE(w.EditTSD09->isReadOnly());
    EXPECT_EQ(w.EditTBD01->text(), "김기사");

    onModal([](QWidget* m) {
        auto* set = qobject_cast<TFormTSDriverMenuBDSet*>(m);
        ASSERT_NE(set, nullptr);
        set->CheckBoxNoAllowance->setChecked(false);
        set->CheckBoxPercent->setChecked(true);
        set->EditPercent->setText("10");
        QTest::keyClick(set, Qt::Key_F12);
    });
    w.editSettings();
    EXPECT_FALSE(w.EditTSD08->isReadOnly());
    EXPECT_EQ(w.form().allowance, 1200);
    EXPECT_EQ(w.form().payDate, "") << "an untouched payment date is blank, not the mask's dots";
    w.reject();
    EXPECT_EQ(readLastAllowance(programLog(prog_)), 1200) << "remembered on every close";
}

TEST_F(Board, DispatchWindowRefusesAPaymentDateThatIsNoDay) {
    addDriver("김기사", "L");
    const std::string n = saveOrder(12000);
    const BoardDispatchForm form = loadBoardDispatch(
        order(n), 1, driver("김기사"), readBoardDispatchSettings(prog_), 0);
    TFormTSDriverMenuBD w(form, prog_);
    w.show();
    ASSERT_FALSE(w.EditTSD09->isReadOnly());
    w.EditTSD09->setText("2024.02.30");
    QString told;
    onModal([&told](QWidget* m) {
        told = labelsOf(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(told.contains(QStringLiteral("수당지급일이 올바르지 않습니다"))) << told.toStdString();
    EXPECT_TRUE(w.isVisible()) << "the window stays on the date";
    EXPECT_EQ(w.result(), 0);
    w.EditTSD09->setText("2024.02.29");
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// ---- the pick list ----

TEST_F(Board, PickListFiltersOnTheStartTextAndHandsBackNameAndMobile) {
    addDriver("KIM", "L", false);
    addDriver("LEE", "R");
    int rows = -1;
    QString caption;
    onModal([&](QWidget* m) {
        auto* list = qobject_cast<TFormTSDriverTable*>(m);
        ASSERT_NE(list, nullptr);
        caption = list->windowTitle();
        rows = list->rowCount();
        list->grab().save("/tmp/helps_picklist.png");
        QTest::keyClick(list->GridList, Qt::Key_Return);
    });
    const std::optional<PickedDriver> kim = pickDriver(nullptr, " kim ", {prog_, data_, {}});
    EXPECT_EQ(caption, " 배달자 선택");
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(kim);
    EXPECT_EQ(kim->name, "KIM       ");
    EXPECT_EQ(kim->mobile, "010-1111-2222");

    onModal([&](QWidget* m) {
        rows = static_cast<TFormTSDriverTable*>(m)->rowCount();
        QTest::keyClick(m, Qt::Key_Escape);
    });
    EXPECT_FALSE(pickDriver(nullptr, "", {prog_, data_, {}}));
    EXPECT_EQ(rows, 2) << "every driver, active or not";
}

}  // namespace
}  // namespace qd::drivers::ui
