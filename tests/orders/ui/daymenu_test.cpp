#include "orders/ui/daymenu.h"
#include "orders/ui/daymenu_dialogs.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "customers/ui/guest_windows.h"
#include "orders/dayfile.h"
#include "orders/order_record.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/listedit.h"
#include "lists/ui/picklist.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "phrases/ui/sltable.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qd::orders::ui {
namespace {

namespace fs = std::filesystem;
using store::Table;

const Date kDay{2024, 1, 5};
const DateTime kNow{2024, 1, 5, 10, 30, 0, 0};
const char* kSerial = "c240105-103000123-12345";

using qdtest::labelsOf;
using qdtest::onModal;

// Chooses the first row of the pick list that comes up; its caption and
// row count are kept.
struct PickSeen {
    QString caption;
    int rows = -1;
};
void chooseFirst(PickSeen& seen) {
    onModal([&seen](QWidget* w) {
        seen.caption = w->windowTitle();
        auto* list = qobject_cast<PickListWindow*>(w);
        if (!list) {
            w->close();
            return;
        }
        seen.rows = list->rowCount();
        list->grab().save(QStringLiteral("/tmp/helpn_pick_%1.png").arg(list->objectName().isEmpty()
                                                                          ? QString::number(seen.rows)
                                                                          : list->objectName()));
        QTest::keyClick(list->GridList, Qt::Key_Return);
    });
}

// Answers the next message window with Enter (information: close; question:
// yes) or Esc (question: no), keeping its text.
void answer(QString& text, bool yes = true) {
    onModal([&text, yes](QWidget* w) {
        text = labelsOf(w);
        QTest::keyClick(w, yes ? Qt::Key_Return : Qt::Key_Escape);
    });
}

class OrderWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setOrderWindowContext({prog_, data_, {}});

        Customer c;
        c.SLM05 = "1";
        c.SLM01 = "한빛상사";
        c.SLM24 = "총무부";
        c.SLM34 = "02-123-4567";
        c.SLM32 = "서울 중구 세종대로 1";
        known_ = office_.addCustomer(c);

        Table dra;
        openTable(dra, TableId::RouteFares, data_, false);
        for (auto [from, to, fare] : {std::tuple{"사무실", "서울역", 12000},
                                      std::tuple{"사무실", "강남역", 15000},
                                      std::tuple{"공항", "사무실", 30000}}) {
            dra.appendBlank();
            dra.replace("DRA12", from);
            dra.replace("DRA22", to);
            dra.replaceInteger("DRA05", fare);
            dra.unlock(dra.recNo());
            dra.commit();
        }
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormTSDayMenu*>(w)) {
                f->setAttribute(Qt::WA_DeleteOnClose, false);
                delete f;
            }
        setOrderWindowContext({});
    }

    static std::string text(TFormTSDayMenu* w, const std::string& field) {
        return trim(w->edit(field)->text().toStdString());
    }
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static int orderWindows() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormTSDayMenu*>(w) && w->isVisible()) ++n;
        return n;
    }

    // Chooses a destination from its pick list by Enter in the edit.
    static PickSeen enterDestination(TFormTSDayMenu* w, const QString& typed) {
        w->edit("TSD21")->setText(typed);
        PickSeen seen;
        chooseFirst(seen);
        QTest::keyClick(w->edit("TSD21"), Qt::Key_Return);
        return seen;
    }

    std::vector<OrderRecord> orders() {
        Table day;
        openDay(day, data_, false, kDay);
        day.setOrder(0);
        std::vector<OrderRecord> v;
        for (day.goTop(); !day.eof(); day.skip(1)) v.push_back(loadOrder(day));
        return v;
    }
    Customer customer(const std::string& number) {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        EXPECT_TRUE(findCustomer(t, number)) << number;
        return loadCustomer(t);
    }
    // History records of an order: customer number of each.
    std::vector<std::string> historyOf(const std::string& orderNumber) {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        t.setOrder(0);
        std::vector<std::string> v;
        for (t.goTop(); !t.eof(); t.skip(1))
            if (t.getTrimmed("TSH00") == orderNumber) v.push_back(t.getString("TSH03"));
        return v;
    }

    ScopedClock clock_{kNow};
    qdtest::Office office_;
    std::string prog_ = office_.prog(), data_ = office_.data(), known_;
};

TEST_F(OrderWindow, KnownCallerTakesAnOrderAndF12SavesIt) {
    TFormTSDayMenu* w =
        openForCall({kSerial, "회선1", "02-123-4567", known_, "2024.01.05"});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "Formc24010510300012312345");
    EXPECT_EQ(w->windowTitle(), " 접수내역 ");
    EXPECT_EQ(w->GroupBoxCustomer->title(), " 고객정보(기존고객) ");
    EXPECT_EQ(w->GroupBoxOrder->title(), " 접수내용 ( 신규 )");
    EXPECT_EQ(w->edit("SLM05")->text(), "         1");
    EXPECT_TRUE(w->edit("SLM05")->isReadOnly());
    EXPECT_EQ(text(w, "SLM01"), "한빛상사");
    EXPECT_EQ(text(w, "SLM24"), "총무부");
    EXPECT_EQ(text(w, "SLM32"), "서울 중구 세종대로 1");
    EXPECT_EQ(text(w, "TSD79"), "회선1");
    EXPECT_EQ(text(w, "TSD03"), "10:30");
    EXPECT_EQ(text(w, "TSD11"), "사무실");  // the fixed origin of the settings
    EXPECT_EQ(w->edit("SLM34")->color(), QColor(216, 228, 248));  // the caller's number
    EXPECT_EQ(w->SpeedButtonImag->text(), "참조[F5]  ");
    EXPECT_EQ(w->BitBtnSaveOK->text(), "저장[F12]  ");
    EXPECT_EQ(w->caption("TSD11")->text(), "*출 발 지");
    EXPECT_EQ(w->LabelResult->text().toStdString(), kRouteHint);

    // The origin from its pick list (filtered by the text typed), then the
    // destination: the fare of the route.
    w->edit("TSD11")->setText("사무");
    PickSeen from;
    chooseFirst(from);
    QTest::keyClick(w->edit("TSD11"), Qt::Key_Return);
    EXPECT_EQ(from.caption, " 출발지선택");
    EXPECT_EQ(from.rows, 1);
    EXPECT_EQ(text(w, "TSD11"), "사무실");

    w->edit("TSD37")->setText("3000");  // an extra fare typed first is kept
    const PickSeen to = enterDestination(w, "서울");
    EXPECT_EQ(to.caption, " 도착지선택");
    EXPECT_EQ(to.rows, 1);
    EXPECT_EQ(text(w, "TSD21"), "서울역");
    EXPECT_EQ(text(w, "TSD36"), "12,000");
    EXPECT_EQ(text(w, "TSD10"), "15,000");
    EXPECT_EQ(w->LabelResult->text(), "사무실 → 서울역");
    w->edit("TSD04")->setText("서류 봉투");
    w->grab().save("/tmp/helpn_daymenu_known.png");

    QPointer<TFormTSDayMenu> alive(w);
    QTest::keyClick(w->edit("TSD04"), Qt::Key_F12);
    flushDeletes();
    EXPECT_TRUE(alive.isNull()) << "the window closes after a save";

    const auto v = orders();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].TSD00, "240105-0001");
    EXPECT_EQ(v[0].TSD01, known_);
    EXPECT_EQ(v[0].TSD78, kSerial);
    EXPECT_EQ(v[0].TSD79, "회선1");
    EXPECT_EQ(v[0].TSD11, "사무실");
    EXPECT_EQ(v[0].TSD21, "서울역");
    EXPECT_EQ(v[0].TSD36, 12000);
    EXPECT_EQ(v[0].TSD10, 15000);
    EXPECT_EQ(v[0].TSD04, "서류 봉투");
    EXPECT_EQ(historyOf("240105-0001"), std::vector<std::string>{known_});
    const Customer c = customer(known_);
    EXPECT_EQ(c.TBM04, 1);
    EXPECT_EQ(c.TBM05, 15000);
    EXPECT_EQ(c.TBM11, 1);
    EXPECT_EQ(c.TBM03, "2024.01.05");

    // The next call of the customer lists that order; a double-click on it
    // takes its route and fares.
    TFormTSDayMenu* next = openForCall({"c240105-104000000-55555", "회선2", "", known_, ""});
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->ListBoxTSH->model()->rowCount(), 1);
    EXPECT_TRUE(next->ListBoxTSH->model()
                    ->index(0, 0)
                    .data()
                    .toString()
                    .contains(QStringLiteral("사무실▶서울역")));
    next->takeHistoryRow(0);
    next->grab().save("/tmp/helpn_daymenu_history.png");
    EXPECT_EQ(text(next, "TSD21"), "서울역");
    EXPECT_EQ(text(next, "TSD10"), "15,000");
    EXPECT_EQ(text(next, "TBM04"), "1");
}

TEST_F(OrderWindow, PhonesShowWithoutPaddingAndKeepTheirStoredForm) {
    Customer c;
    c.SLM05 = "7";
    c.SLM01 = "다온약국";
    c.SLM34 = "02  -4226-5943";
    c.SLM35 = "031 -123-4567";
    c.SLM36 = "02-777-8888";  // an older record's own form
    const std::string number = office_.addCustomer(c);
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", number, ""});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "SLM34"), "02-4226-5943");
    EXPECT_EQ(text(w, "SLM35"), "031-123-4567");
    EXPECT_EQ(text(w, "SLM36"), "02-777-8888");

    // A phone typed and left shows grouped at once, without padding.
    QApplication::setActiveWindow(w);
    w->edit("SLM27")->setFocus();
    w->edit("SLM27")->setText("0311112222");
    w->edit("TSD04")->setFocus();
    EXPECT_EQ(text(w, "SLM27"), "031-111-2222");
    w->edit("TSD23")->setText(" 0212345678");  // typed, saved without leaving the edit

    enterDestination(w, "서울");
    QTest::keyClick(w->edit("TSD04"), Qt::Key_F12);
    flushDeletes();
    const Customer saved = customer(number);
    EXPECT_EQ(saved.SLM34, "02  -4226-5943");
    EXPECT_EQ(saved.SLM35, "031 -123-4567");
    EXPECT_EQ(saved.SLM36, "02-777-8888");  // left as it was shown: untouched
    EXPECT_EQ(saved.SLM27, "031 -111-2222");
    const auto v = orders();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].TSD23, "02  -1234-5678");
}

TEST_F(OrderWindow, LargeFiguresShowEveryDigit) {
    {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        ASSERT_TRUE(findCustomer(t, known_));
        t.lock(t.recNo());
        t.replaceInteger("TBM04", 9999);
        t.replaceInteger("TBM05", 123456789012);
        t.replaceInteger("TBM11", 1234567890);
        t.unlock(t.recNo());
        t.commit();
    }
    TFormTSDayMenu* w = openForCall({"c240105-104000000-66666", "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "TBM04"), "9,999");
    EXPECT_EQ(text(w, "TBM05"), "123,456,789,012");
    EXPECT_EQ(text(w, "TBM11"), "1,234,567,890");
}

TEST_F(OrderWindow, UnknownCallerBecomesANewCustomer) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선2", "010-9876-5432", "", ""});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GroupBoxCustomer->title(), " 고객정보(신규고객) ");
    EXPECT_EQ(w->edit("SLM05")->text(), "         2");
    EXPECT_FALSE(w->edit("SLM05")->isReadOnly());
    EXPECT_EQ(text(w, "SLM12"), "010-9876-5432");
    EXPECT_EQ(text(w, "SLM07"), "2024.01.05");
    EXPECT_FALSE(w->SpeedButtonMemo->isEnabled());
    EXPECT_TRUE(w->ListBoxTSH->model()->rowCount() == 0);

    w->edit("SLM01")->setText("새봄꽃집");
    w->edit("SLM34")->setText("031-555-1234");
    enterDestination(w, "강남");
    EXPECT_EQ(text(w, "TSD10"), "15,000");
    w->grab().save("/tmp/helpn_daymenu_new.png");

    QPointer<TFormTSDayMenu> alive(w);
    w->BitBtnSaveOK->click();
    flushDeletes();
    EXPECT_TRUE(alive.isNull());

    const auto v = orders();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].TSD01, "         2");
    EXPECT_EQ(v[0].TSD02, "새봄꽃집");
    EXPECT_EQ(v[0].TSD78, kSerial);
    EXPECT_EQ(v[0].TSD79, "회선2");
    const Customer c = customer("2");
    EXPECT_EQ(c.SLM01, "새봄꽃집");
    EXPECT_EQ(c.SLM12, "010-9876-5432");
    EXPECT_EQ(c.SLM34, "031 -555-1234");  // saved grouped, though the edit was never left
    EXPECT_EQ(c.TBM04, 1);
    EXPECT_EQ(c.TBM05, 15000);
    EXPECT_EQ(historyOf(v[0].TSD00), std::vector<std::string>{"         2"});
}

TEST_F(OrderWindow, OneWindowPerCallSerial) {
    TFormTSDayMenu* a = openForCall({kSerial, "회선1", "", known_, ""});
    TFormTSDayMenu* b = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(orderWindows(), 1);
    TFormTSDayMenu* c = openForCall({"c240105-103500000-77777", "회선1", "", known_, ""});
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(orderWindows(), 2);
    EXPECT_EQ(findOrderWindow(callWindowName(kSerial)), a);
}

TEST_F(OrderWindow, EscAsksAndAFailedSaveKeepsTheTypedOrder) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    QPointer<TFormTSDayMenu> alive(w);
    enterDestination(w, "서울");

    // Esc, answered no: nothing happens.
    QString question;
    answer(question, false);
    QTest::keyClick(w->edit("TSD21"), Qt::Key_Escape);
    EXPECT_EQ(question, QString::fromUtf8(kCancelQuestion).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_TRUE(w->isVisible());

    // A memo CP949 cannot hold: the save is refused, the window stays with
    // the order as typed and nothing is written.
    w->Memo1->setPlainText(QString::fromUtf8("주차 \xF0\x9F\x98\x80"));
    QString refused;
    answer(refused);
    QTest::keyClick(w->edit("TSD21"), Qt::Key_F12);
    flushDeletes();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(refused.contains(QStringLiteral("메모"))) << refused.toStdString();
    EXPECT_EQ(text(w, "TSD21"), "서울역");
    EXPECT_TRUE(orders().empty());
    EXPECT_EQ(customer(known_).TBM04, 0);

    // Esc, answered yes: closed without saving.
    answer(question, true);
    QTest::keyClick(w->edit("TSD21"), Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(orders().empty());
}

TEST_F(OrderWindow, ACallThatGotItsOrderElsewhereOffersThatOrder) {
    TFormTSDayMenu* mine = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(mine, nullptr);
    enterDestination(mine, "서울");

    // Another PC saves an order for the same call meanwhile.
    {
        OrderForm f;
        f.orderDate = kDay;
        f.customerNumber = known_;
        f.callSerial = kSerial;
        Table tbm, day;
        openTable(tbm, TableId::Customers, data_, false);
        openDay(day, data_, false, kDay);
        const TTSSet set;
        loadOrderForm(f, tbm, day, set, data_, "");
        f.order.TSD21 = "강남역";
        f.order.TSD10 = 15000;
        SaveTables tables;
        tables.dataFolder = data_;
        SaveProgress p;
        ASSERT_TRUE(SaveOrder(planSaveOrder(f, set), set, tables, p).saved());
    }

    QString message;
    answer(message);
    mine->BitBtnSaveOK->click();
    flushDeletes();
    EXPECT_TRUE(message.contains(QStringLiteral("240105-0001"))) << message.toStdString();
    ASSERT_EQ(orders().size(), 1u);
    // The window now shows that order, to be changed.
    EXPECT_EQ(mine->GroupBoxOrder->title(), " 접수내용 ( 1 )");
    EXPECT_EQ(text(mine, "TSD21"), "강남역");
    EXPECT_FALSE(mine->form().newOrder);
}

// In the editor that comes up: the fields typed, saved, and the editor closed.
void addInEditor(std::vector<QString> values, QString& caption) {
    onModal([values = std::move(values), &caption](QWidget* m) {
        caption = m->windowTitle();
        auto* editor = qobject_cast<qd::orders::ui::TFormTSListEdit*>(m);
        if (!editor) {
            m->close();
            return;
        }
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            if (!values[std::size_t(i)].isNull()) editor->setFieldText(i, values[std::size_t(i)]);
        QTest::keyClick(editor, Qt::Key_F12);
        editor->grab().save(QStringLiteral("/tmp/setup_listedit_%1.png").arg(editor->listed().size()));
        QTest::keyClick(editor, Qt::Key_Escape);
    });
}

TEST_F(OrderWindow, EmptyListsOpenAndLeadToTheirEditor) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    // The famous places open with none: "신규입력[F2]" enters one in the
    // window's own box, which is then chosen.
    {
        QString listCaption, editorCaption;
        int rowsBefore = -1, rowsAfter = -1;
        onModal([&](QWidget* m) {
            listCaption = m->windowTitle();
            auto* list = qobject_cast<TFormTSFamous*>(m);
            if (!list) {
                m->close();
                return;
            }
            rowsBefore = list->rowCount();
            list->grab().save(QStringLiteral("/tmp/setup_famous_empty.png"));
            QTest::keyClick(list, Qt::Key_F2);
            editorCaption = list->GroupBoxPlace->title();
            list->EditName->setText(QStringLiteral("시청 앞"));
            list->EditDestination->setText(QStringLiteral("서울시청"));
            list->EditFareText->setText(QStringLiteral("주차"));
            list->EditFare->setText(QStringLiteral("1,000"));
            list->EditDescription->setPlainText(QStringLiteral("정문"));
            QTest::keyClick(list, Qt::Key_F12);
            rowsAfter = list->rowCount();
            QTest::keyClick(list->GridList, Qt::Key_Return);
        });
        w->SpeedButtonFamo->click();
        EXPECT_EQ(listCaption, " 유명한곳 ");
        EXPECT_EQ(editorCaption, "신규입력");
        EXPECT_EQ(rowsBefore, 0);
        EXPECT_EQ(rowsAfter, 1);
        EXPECT_EQ(text(w, "TSD22"), "시청 앞");
        EXPECT_EQ(text(w, "TSD21"), "서울시청");
        EXPECT_EQ(text(w, "TSD38"), "주차");
    }
    // The delivery items likewise, from Enter in the empty item field.
    {
        QString listCaption, editorCaption;
        int rowsBefore = -1;
        onModal([&](QWidget* m) {
            listCaption = m->windowTitle();
            auto* list = qobject_cast<PickListWindow*>(m);
            if (!list) {
                m->close();
                return;
            }
            rowsBefore = list->rowCount();
            addInEditor({QString(), QStringLiteral("서류")}, editorCaption);
            QTest::keyClick(list, Qt::Key_F2);
            QTest::keyClick(list->GridList, Qt::Key_Return);
        });
        QTest::keyClick(w->edit("TSD42"), Qt::Key_Return);
        EXPECT_EQ(listCaption, " 배달품목");
        EXPECT_EQ(editorCaption, " 배달품목 관리");
        EXPECT_EQ(rowsBefore, 0);
        EXPECT_EQ(text(w, "TSD42"), "서류");
    }
    {
        Table t;
        openTable(t, TableId::FamousPlaces, data_, false);
        t.lock(1);
        t.deleteRecord();
        t.unlock(1);
        t.commit();
    }

    // With a famous place stored, choosing it fills the destination and the
    // extra fare and looks up the route's base fare.
    {
        Table t;
        openTable(t, TableId::FamousPlaces, data_, false);
        t.appendBlank();
        t.replace("TSFAMOUS01", "서울역 광장");
        t.replace("TSFAMOUS03", "서울역");
        t.replace("TSFAMOUS04", "주말할증");
        t.replaceInteger("TSFAMOUS05", 2000);
        t.unlock(t.recNo());
        t.commit();
    }
    PickSeen seen;
    chooseFirst(seen);
    QTest::keyClick(w->edit("TSD21"), Qt::Key_F9);
    EXPECT_EQ(seen.caption, " 유명한곳 ");
    EXPECT_EQ(text(w, "TSD21"), "서울역");
    EXPECT_EQ(text(w, "TSD22"), "서울역 광장");
    EXPECT_EQ(text(w, "TSD38"), "주말할증");
    EXPECT_EQ(text(w, "TSD36"), "12,000");
    EXPECT_EQ(text(w, "TSD10"), "14,000");
}

TEST_F(OrderWindow, AfterAnEmptyListsNoticeEnterMovesOn) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    const std::pair<const char*, const char*> cases[] = {
        {"TSD05", "배달자에 등록된 자료가 없습니다."},
    };
    for (const auto& [field, notice] : cases) {
        auto* e = w->edit(field);
        QApplication::setActiveWindow(w);
        e->setFocus();
        ASSERT_EQ(w->focusWidget(), e) << field;
        QString message;
        answer(message);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(message, QString::fromUtf8(notice)) << field;
        EXPECT_EQ(w->focusWidget(), e) << field << ": the first Enter stays for typing";

        // The next Enter shows no notice again and leaves the field.
        int again = 0;
        onModal([&again](QWidget* m) { ++again; m->close(); }, 0);
        QTest::keyClick(e, Qt::Key_Return);
        QTest::qWait(30);
        EXPECT_EQ(again, 0) << field;
        EXPECT_NE(w->focusWidget(), e) << field;
    }
}

TEST_F(OrderWindow, RoadNameBoxShowsFocusTicksWithSpaceAndEnterMovesOn) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "010-5555-0001", "", ""});
    ASSERT_NE(w, nullptr);
    QCheckBox* box = w->CheckBoxSLM80;
    QApplication::setActiveWindow(w);
    int asked = 0;
    onModal([&asked](QWidget* m) { ++asked; m->close(); }, 20);
    box->setFocus();
    ASSERT_EQ(w->focusWidget(), box);
    EXPECT_TRUE(box->autoFillBackground());
    EXPECT_EQ(box->palette().color(QPalette::Window), controls::TxEdit::focusColor());

    const bool was = box->isChecked();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_NE(box->isChecked(), was);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_NE(w->focusWidget(), box);
    EXPECT_FALSE(box->autoFillBackground()) << "the mark goes with the focus";
    QTest::qWait(250);
    EXPECT_EQ(asked, 0);
}

TEST_F(OrderWindow, AnOrderWithoutDestinationAndFareIsSavedOnlyAfterAQuestion) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    w->edit("TSD21")->setText("");
    for (const char* f : {"TSD36", "TSD37", "TSD10"}) w->edit(f)->setText("0");
    QPointer<TFormTSDayMenu> alive(w);

    QString question;
    answer(question, false);
    QTest::keyClick(w->edit("TSD04"), Qt::Key_F12);
    EXPECT_EQ(question, QString::fromUtf8(kUnfinishedQuestion).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    flushDeletes();
    ASSERT_FALSE(alive.isNull()) << "no: the window stays";
    EXPECT_TRUE(orders().empty());

    question.clear();
    answer(question, true);
    QTest::keyClick(w->edit("TSD04"), Qt::Key_F12);
    EXPECT_FALSE(question.isEmpty());
    flushDeletes();
    EXPECT_TRUE(alive.isNull()) << "yes: saved and closed";
    EXPECT_EQ(orders().size(), 1u);
}

TEST_F(OrderWindow, ANewCallerFoundByNameSwitchesToThatCustomer) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "010-5555-0001", "", ""});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption("SLM01")->palette().color(QPalette::WindowText), QColor(Qt::red));
    w->edit("SLM01")->setText("한빛");
    QString caption;
    onModal([&caption](QWidget* m) {
        caption = m->windowTitle();
        auto* list = dynamic_cast<customers::ui::TFormTSGuestDupe*>(m);
        if (!list) {
            m->close();
            return;
        }
        list->CheckBoxCID->setChecked(true);
        QTest::keyClick(list->GridList, Qt::Key_F12);
    });
    QTest::keyClick(w->edit("SLM01"), Qt::Key_Return);
    EXPECT_EQ(caption, " 자료중복확인");
    EXPECT_EQ(w->GroupBoxCustomer->title(), " 고객정보(기존고객) ");
    EXPECT_EQ(w->edit("SLM05")->text(), "         1");
    EXPECT_EQ(text(w, "SLM24"), "총무부");
    // The caller's number joins the customer as its mobile, marked red.
    EXPECT_EQ(text(w, "SLM12"), "010-5555-0001");
    EXPECT_EQ(w->edit("SLM12")->color(), QColor(Qt::red));
    EXPECT_TRUE(w->form().newOrder);
    EXPECT_FALSE(w->form().newCustomer);
}

TEST_F(OrderWindow, AnOrderOpenedForChangeSavesTheChangeByItsDifference) {
    TFormTSDayMenu* first = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(first, nullptr);
    enterDestination(first, "서울");
    first->BitBtnSaveOK->click();
    flushDeletes();
    ASSERT_EQ(customer(known_).TBM05, 12000);

    TFormTSDayMenu* w = openForOrder(kDay, "240105-0001");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "DayForm2401050001");
    EXPECT_EQ(openForOrder(kDay, "240105-0001"), w);
    EXPECT_EQ(w->GroupBoxOrder->title(), " 접수내용 ( 1 )");
    EXPECT_EQ(text(w, "SLM01"), "한빛상사");
    EXPECT_EQ(text(w, "TSD21"), "서울역");
    w->edit("TSD36")->setText("14000");
    w->edit("TSD10")->setText("14000");
    QPointer<TFormTSDayMenu> alive(w);
    w->save();
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    const auto v = orders();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].TSD10, 14000);
    const Customer c = customer(known_);
    EXPECT_EQ(c.TBM04, 1);
    EXPECT_EQ(c.TBM05, 14000);
}

TEST(OrderDialogs, ReservationHoursAfterTenPmStayWithinTheDay) {
    TFormTSDayMenuAlarm d("22:40", "", "");
    std::vector<std::string> hours;
    for (QPushButton* b : d.SpeedButtonHours) hours.push_back(b->text().toStdString());
    EXPECT_EQ(hours, (std::vector<std::string>{"23", "00", "01", "02"}));
    d.SpeedButtonHours[1]->click();
    EXPECT_EQ(d.reservation(), "00:00");
    d.SpeedButtonAlarms[3]->click();  // 1H from the reservation
    EXPECT_EQ(d.alarm(), "01:00");
    d.SpeedButtonDown45->click();
    EXPECT_EQ(d.alarm(), "00:50");
    d.SpeedButtonClear44->click();
    EXPECT_EQ(d.reservation(), "");
    d.SpeedButtonUp44->click();  // an empty reservation starts at the reception time
    EXPECT_EQ(d.reservation(), "22:50");
}

TEST(OrderDialogs, AGiftIsOfferedWhileThePointsReachIt) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/data/";
    initDataFolder(data);
    {
        Table t;
        openTable(t, TableId::Gifts, data, false);
        for (auto [name, point] : {std::pair{"우산", 30}, std::pair{"머그컵", 50}}) {
            t.appendBlank();
            t.replace("NAME", name);
            t.replaceInteger("POINT", point);
            t.unlock(t.recNo());
            t.commit();
        }
    }
    TFormTSPointSel d({data, ""}, 70, 1);
    EXPECT_EQ(d.windowTitle(), " 사은품선택");
    EXPECT_EQ(d.giftName(), "우산");  // the cheapest first
    EXPECT_EQ(d.LabelCustomerPoints->text(), "70");
    EXPECT_EQ(d.GridPoint->model()->index(1, 1).data().toString(), "50");
    EXPECT_TRUE(d.possible());
    EXPECT_EQ(d.LabelResult->text(), "신청가능");
    d.SpinEditCount->setValue(3);
    EXPECT_EQ(d.pointsNeeded(), 90);
    EXPECT_FALSE(d.possible());
    EXPECT_EQ(d.LabelResult->text(), "신청불가능");
    EXPECT_FALSE(d.BitBtnOK->isEnabled());
    d.SpinEditCount->setValue(2);
    EXPECT_TRUE(d.BitBtnOK->isEnabled());
    d.grab().save("/tmp/helpn_pointsel.png");
}

TEST_F(OrderWindow, OperatorIsPickedFromTheOfficesPhrases) {
    {
        Table t;
        openTable(t, TableId::Phrases, data_, false);
        for (const char* v : {"김철수", "박민수"}) {
            t.appendBlank();
            t.replace("ASM19", v);
            t.unlock(t.recNo());
            t.commit();
        }
    }
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    QString caption;
    onModal([&caption](QWidget* m) {
        caption = m->windowTitle();
        auto* pick = dynamic_cast<phrases::ui::TFormSLTable*>(m);
        if (!pick) {
            m->close();
            return;
        }
        pick->searchEdit()->setText("박");
        pick->search(false);
        pick->choose();
    });
    auto* e = w->edit("TSD40");
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(caption, " 누구");
    EXPECT_EQ(text(w, "TSD40"), "박민수");
}

// A new office has no operators yet: the pick window opens on the empty list
// all the same, and its "자료관리[F5]" is where the first name goes in.
TEST_F(OrderWindow, AnEmptyOperatorListOpensThePickWindowToAddNames) {
    TFormTSDayMenu* w = openForCall({kSerial, "회선1", "", known_, ""});
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    QString caption;
    int rowsShown = -1;
    const std::string data = data_;
    onModal([&caption, &rowsShown, data](QWidget* m) {
        caption = m->windowTitle();
        auto* pick = dynamic_cast<phrases::ui::TFormSLTable*>(m);
        if (!pick) {
            m->close();
            return;
        }
        rowsShown = pick->model()->rowCount();
        pick->openManage = [data] {  // the operator enters a name in the upkeep window
            Table t;
            openTable(t, TableId::Phrases, data, false);
            t.appendBlank();
            t.replace("ASM19", "김접수");
            t.unlock(t.recNo());
            t.commit();
        };
        pick->manage();
        pick->setCurrentRow(0);
        pick->choose();
    });
    auto* e = w->edit("TSD40");
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(caption, " 누구");
    EXPECT_EQ(rowsShown, 0);
    EXPECT_EQ(text(w, "TSD40"), "김접수");
}

}  // namespace
}  // namespace qd::orders::ui
