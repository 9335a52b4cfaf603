// The caller-ID window's commands: the buttons, the keys, the list's
// context menu and the memo editor, on a data folder with a real call log
// and customer register (two PCs where something is shared).
#include "cid/ui/callerbig.h"
#include "cid/ui/callermain.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "support/grabs.h"
#include "support/modal.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qd::cid;
using namespace qd::cid::ui;

namespace {

struct OrderCall {
    std::string date, phone, custNo, mode, line, serial;
};

// One PC: its program folder, its own handles on the shared tables, the
// window, and what the host was asked.
struct Pc {
    std::string program;
    std::string data;
    qd::store::Table log, tbm;
    std::unique_ptr<TFormSLCallerMain> window;
    std::vector<OrderCall> opened;
    std::map<std::string, TCallerData> callers;  // by digits

    void setting(const char* key, const char* value) {
        qd::ini::writeValue(program + "LOG/SLCALLER.INI", "SET", key, value);
    }

    void start() {
        window = std::make_unique<TFormSLCallerMain>(program, data);
        CallerHost& h = window->host();
        h.OnCallerLookup = [this](const std::string& digits, bool) {
            auto i = callers.find(digits);
            return i == callers.end() ? TCallerData{} : i->second;
        };
        h.OnOrderOpen = [this](const std::string& d, const std::string& p, const std::string& n,
                               const std::string& m, const std::string& l, const std::string& s) {
            opened.push_back({d, p, n, m, l, s});
            return true;
        };
        h.OnMemoLoad = [this](const std::string& n, const std::string& m) {
            return qd::loadMemo(data, n, m);
        };
        h.OnMemoSave = [this](const std::string& n, const std::string& m, const std::string& loaded,
                              const std::string& text) {
            const qd::MemoWrite w = qd::saveMemoOver(tbm, data, n, m, loaded, text);
            return MemoSave{w.saved, w.present};
        };
        h.OnCustomerExists = [this](const std::string& n, const std::string&) {
            return qd::findCustomer(tbm, n);
        };
        qd::openTable(log, qd::TableId::CallLog, data, false);
        qd::openTable(tbm, qd::TableId::Customers, data, false);
        window->setCallTable(&log);
        window->StartSources(true);
    }

    void ring(const char* number, int minute) {
        qd::ScopedClock clock(qd::DateTime{2024, 3, 5, 9, minute, 0, 0});
        window->ringNumber(number, "본사");
    }
};

class CallerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        for (Pc* pc : {&a_, &b_}) {
            pc->program = dir_.path() + (pc == &a_ ? "/pcA/" : "/pcB/");
            pc->data = data_;
            std::filesystem::create_directories(pc->program + "LOG");
            pc->setting("CIDP1", "N");
            pc->setting("SCRON", "N");
        }
        // Two customers of the register, as the lookup finds them.
        qd::store::Table tbm;
        qd::openTable(tbm, qd::TableId::Customers, data_, false);
        for (const char* name : {"대한상사", "푸른약국"}) {
            qd::Customer c;
            c.SLM01 = name;
            numbers_.push_back(qd::addCustomer(tbm, c, qd::NewNumber::Take, nullptr, ""));
        }
        for (Pc* pc : {&a_, &b_}) {
            pc->callers["0311234567"] = caller(numbers_[0], "대한상사");
            pc->callers["01098765432"] = caller(numbers_[1], "푸른약국");
            pc->callers["0315550000"] = caller("       999", "없는고객");
        }
    }

    static TCallerData caller(const std::string& number, const char* name) {
        TCallerData c;
        c.CustNo = number;
        c.CustName = name;
        c.Info = std::string(" 고객성명 : ") + name;
        return c;
    }

    // Answers the next message windows one after the other (yes or the
    // information's one button; no) and keeps their texts.
    static void answer(std::vector<bool> answers, QStringList* texts = nullptr) {
        if (answers.empty()) return;
        qdtest::onModalMessage([answers, texts](QWidget* w) mutable {
            if (texts) *texts << qdtest::labelsOf(w);
            auto* d = static_cast<QDialog*>(w);
            const bool yes = answers.front();
            answers.erase(answers.begin());
            yes ? d->accept() : d->reject();
            answer(answers, texts);
        });
    }
    static void answerNext(bool yes, QString* text = nullptr) {
        qdtest::onModalMessage([yes, text](QWidget* w) {
            if (text) *text = qdtest::labelsOf(w);
            auto* d = static_cast<QDialog*>(w);
            yes ? d->accept() : d->reject();
        });
    }

    // The non-modal message windows the window left open: their texts, closed.
    static QStringList closeNotices() {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = dynamic_cast<qd::ui::MessageWindow*>(w); m && m->isVisible()) {
                out << qdtest::labelsOf(m);
                m->close();
            }
        return out;
    }

    QString cell(Pc& pc, int row, int col) { return pc.window->model()->cellText(row, col); }

    qdtest::TempDir dir_;
    std::string data_;
    std::vector<std::string> numbers_;
    Pc a_, b_;
};

}  // namespace

TEST_F(CallerCommands, ButtonsActOnTheSelectedCall) {
    a_.setting("CIDIS", "1");
    a_.start();
    TFormSLCallerMain& w = *a_.window;
    w.show();
    // Both rows hold every button; without a call the row commands wait.
    EXPECT_EQ(w.AdvSmoothButton1Dup->text(), " 복사[F6]");
    EXPECT_EQ(w.AdvSmoothButton2Sms->text(), " 문자[F10]");
    EXPECT_EQ(w.AdvSmoothButton1Set->text(), "  설정");
    EXPECT_EQ(w.AdvSmoothButton2Chk->text(), " 점검");
    EXPECT_EQ(w.AdvSmoothButton1Esc->text(), "  닫기");
    EXPECT_FALSE(w.AdvSmoothButton1Dup->isEnabled());
    EXPECT_FALSE(w.AdvSmoothButton1Sms->isEnabled());
    // The settings window of this PC; greyed with a reason without one.
    EXPECT_TRUE(w.AdvSmoothButton1Set->isEnabled());
    EXPECT_EQ(w.AdvSmoothButton1Set->toolTip(), QString::fromUtf8(kSetHint));
    w.OpenSettings = nullptr;
    w.hide();
    w.show();  // the buttons are brought up to date when shown
    EXPECT_FALSE(w.AdvSmoothButton1Set->isEnabled());
    EXPECT_EQ(w.AdvSmoothButton1Set->toolTip(), QString::fromUtf8(kNoWindowHint));

    a_.ring("031-123-4567", 0);
    a_.ring("010-9876-5432", 1);
    ASSERT_EQ(w.model()->size(), 2);
    EXPECT_TRUE(w.AdvSmoothButton1Dup->isEnabled());
    // No way to send texts: " 문자" is greyed and says so.
    EXPECT_FALSE(w.AdvSmoothButton1Sms->isEnabled());
    EXPECT_EQ(w.AdvSmoothButton1Sms->toolTip(), QString::fromUtf8(kNoSmsHint));

    // " 문자[F10]" on the second call: its name and mobile number, to compose.
    std::vector<AwayNotice> texts;
    w.OnSmsRequest = [&texts](const AwayNotice& r) { texts.push_back(r); };
    w.GridCID->setCurrentIndex(w.model()->index(0, 1));
    w.GridCID->setCurrentIndex(w.model()->index(1, 1));
    ASSERT_TRUE(w.AdvSmoothButton1Sms->isEnabled());
    QTest::keyClick(w.GridCID, Qt::Key_F10);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Name, "푸른약국");
    EXPECT_EQ(texts[0].Phone, "010-9876-5432");
    EXPECT_FALSE(texts[0].AutoSend);

    // " 복사[F6]" on the first call: a copy of the same date and time listed
    // right after it, current, and the order window opened for the copy.
    w.GridCID->setCurrentIndex(w.model()->index(0, 1));
    QTest::keyClick(w.GridCID, Qt::Key_F6);
    ASSERT_EQ(w.model()->size(), 3);
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(cell(a_, 1, 1), "2024.03.05 09:00");
    EXPECT_EQ(cell(a_, 1, 4), "대한상사");
    ASSERT_EQ(a_.opened.size(), 1u);
    EXPECT_EQ(a_.opened[0].custNo, numbers_[0]);
    EXPECT_EQ(a_.opened[0].serial, w.model()->row(1).serial);
    EXPECT_NE(w.model()->row(1).serial, w.model()->row(0).serial);

    // A call of a customer number the register does not hold: refused.
    a_.ring("031-555-0000", 2);
    QString said;
    answerNext(true, &said);
    w.AdvSmoothButton1Dup->click();
    EXPECT_TRUE(said.contains("고객번호( 999 )가 존재하지 않아 복사가 안됩니다")) << said.toStdString();
    EXPECT_EQ(w.model()->size(), 4);
    // A caller the register does not know: nothing to copy, greyed with why.
    a_.ring("02-777-8888", 3);
    ASSERT_EQ(w.model()->size(), 5);
    for (int r = 0; r < w.model()->size(); ++r)
        if (w.model()->row(r).data == "02-777-8888") w.GridCID->setCurrentIndex(w.model()->index(r, 1));
    ASSERT_EQ(w.model()->row(w.currentRow()).data, "02-777-8888");
    EXPECT_FALSE(w.AdvSmoothButton1Dup->isEnabled());
    EXPECT_EQ(w.AdvSmoothButton1Dup->toolTip(), QString::fromUtf8(kCopyUnregisteredHint));
    QTest::keyClick(w.GridCID, Qt::Key_F6);
    EXPECT_EQ(w.model()->size(), 5);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // "  점검" without a unit type: the left pane says so.
    w.AdvSmoothButton1Chk->click();
    EXPECT_TRUE(w.MemoCID_L->toPlainText().endsWith(" 환경설정에서 단말기 종류를 설정하십시오\n 현재 지정된 단말기가 없습니다."))
        << w.MemoCID_L->toPlainText().toStdString();

    // "  설정": after OK the new settings count and the sources start
    // again (a network source switched on there connects); the list stays.
    QTcpServer ncid;
    ASSERT_TRUE(ncid.listen(QHostAddress::LocalHost, 0));
    EXPECT_EQ(w.callSources().size(), 0u);
    w.OpenSettings = [this, &ncid](QWidget*) {
        a_.setting("SCRIS", "2");
        const std::string ini = a_.program + "LOG/SLCALLER.INI";
        qd::ini::writeValue(ini, "NCID", "Use", "Y");
        qd::ini::writeValue(ini, "NCID", "Host", "127.0.0.1");
        qd::ini::writeValue(ini, "NCID", "Port", std::to_string(ncid.serverPort()));
        return true;
    };
    w.hide();
    w.show();  // the buttons are brought up to date when shown
    ASSERT_TRUE(w.AdvSmoothButton1Set->isEnabled());
    w.AdvSmoothButton1Set->click();
    EXPECT_TRUE(w.settings().narrow());
    EXPECT_TRUE(w.PanelMenu2->isVisible());
    EXPECT_EQ(w.model()->size(), 5);
    // The sources start again from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.sourcesText().contains("NCID: 연결됨"); }, 5000))
        << w.sourcesText().toStdString();
    EXPECT_FALSE(w.restarting());

    // Ctrl+Up / Ctrl+Down move the window by 2 pixels.
    const int y = w.y();
    QTest::keyClick(w.GridCID, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.y() == y - 2; }, 1000)) << w.y() << " " << y;
    QTest::keyClick(w.GridCID, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(w.GridCID, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.y() == y + 2; }, 1000)) << w.y() << " " << y;
    // Up with Shift too is not the window's.
    QTest::keyClick(w.GridCID, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(20);
    EXPECT_EQ(w.y(), y + 2);

    w.grab().save(QString::fromStdString(dir_.path() + "/callercommands.png"));
    qdtest::keepGrab(w, "cidcmd_window.png");
    // "  닫기" hides the window.
    w.AdvSmoothButton2Esc->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CallerCommands, ContextMenuItemsAndTheirCommands) {
    a_.setting("OKCALL", "Y");
    a_.setting("MYCALL", "010-1111-2222");
    a_.start();
    TFormSLCallerMain& w = *a_.window;
    w.show();
    a_.ring("031-123-4567", 0);
    a_.ring("02-777-8888", 1);

    QMenu& menu = *w.PopupMenuGrid;
    QStringList names;
    int separators = 0;
    for (QAction* act : menu.actions()) {
        if (act->isSeparator())
            ++separators;
        else
            names << act->objectName();
    }
    EXPECT_EQ(names, (QStringList{"PopUpCall", "PopUpMyCall", "PopUpAll", "PopUpScan", "PopUpSum",
                                  "PopUpCls", "PopUpCmp", "PopUpBig", "PopUpYN", "PopUpExcel",
                                  "PopUpCheck", "PopUpQook", "PopupHlp"}));
    EXPECT_EQ(separators, 5);
    w.updateMenu();
    // The away item carries the setting's caption; the history windows are
    // there; without them, and without a service that keeps missed calls,
    // their items are greyed with a reason.
    EXPECT_TRUE(w.menuAction(MenuCommand::MyCall)->isEnabled());
    for (MenuCommand c : {MenuCommand::All, MenuCommand::Sum, MenuCommand::Cmp})
        EXPECT_TRUE(w.menuAction(c)->isEnabled());
    w.OpenHistory = w.OpenSummary = w.OpenPeriodDelete = nullptr;
    w.updateMenu();
    for (MenuCommand c : {MenuCommand::All, MenuCommand::Sum, MenuCommand::Cmp, MenuCommand::Qook}) {
        EXPECT_FALSE(w.menuAction(c)->isEnabled());
        EXPECT_FALSE(w.menuAction(c)->toolTip().isEmpty());
    }
    EXPECT_EQ(w.menuAction(MenuCommand::Cls)->shortcut(), QKeySequence("Ctrl+F4"));
    menu.popup(w.GridCID->viewport()->mapToGlobal(QPoint(40, 20)));
    QTest::qWait(20);
    menu.grab().save(QString::fromStdString(dir_.path() + "/callermenu.png"));
    qdtest::keepGrab(menu, "cidcmd_menu.png");
    menu.close();

    // Windows of the program, once there, are opened from their items.
    int history = 0;
    w.OpenHistory = [&history](QWidget*) { ++history; };
    w.runMenu(MenuCommand::All);
    EXPECT_EQ(history, 1);

    // The away notification's test text goes out on its own.
    std::vector<AwayNotice> notices;
    w.OnAwayNotice = [&notices](const AwayNotice& n) { notices.push_back(n); };
    w.runMenu(MenuCommand::MyCall);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Name, "외출중");
    EXPECT_EQ(notices[0].Phone, "010-1111-2222");

    // A service that dials and keeps missed calls: F7 dials the current
    // call's digits; "부재중확인" stores the missed call and confirms it.
    auto sim = std::make_unique<SimulatedSource>("SIM");
    SimulatedSource* s = sim.get();
    s->calls.push_back({"2024-03-05 08:30:00", "501", "0311234567", "", ""});
    w.addCallSource(std::move(sim));
    QTest::keyClick(w.GridCID, Qt::Key_F7);
    EXPECT_EQ(s->dialled, std::vector<std::string>{"027778888"});
    w.runMenu(MenuCommand::Qook);
    ASSERT_EQ(w.model()->size(), 3);
    EXPECT_EQ(w.model()->row(0).serial, "q501");
    EXPECT_EQ(s->confirmedCalls, std::vector<std::string>{"501"});

    // "고객정보 재확인" from the current row on: the unknown caller has since
    // become a customer.
    a_.callers["027778888"] = caller(numbers_[1], "푸른약국");
    w.GridCID->setCurrentIndex(w.model()->index(2, 1));
    QStringList texts;
    answer({true, true}, &texts);  // the question, then the count
    w.runMenu(MenuCommand::Scan);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains("1건의 자료가 갱신되었습니다.")) << texts[1].toStdString();
    QString said;
    EXPECT_EQ(cell(a_, 2, 4), "푸른약국");

    // "크게보기": the large pop-up of the row.
    w.runMenu(MenuCommand::Big);
    EXPECT_TRUE(w.popUp()->isVisible());
    w.popUp()->close();

    // "자료삭제" (Ctrl+F4): asked with the record's fields; no keeps it.
    answerNext(false, &said);
    QTest::keyClick(w.GridCID, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(said.contains("777-8888")) << said.toStdString();
    EXPECT_EQ(w.model()->size(), 3);
    answerNext(true);
    QTest::keyClick(w.GridCID, Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(w.model()->size(), 2);
    EXPECT_EQ(cell(a_, 1, 2), "031-123-4567");

    // F1: the help.
    int help = 0;
    w.OnHelp = [&help] { ++help; };
    QTest::keyClick(w.GridCID, Qt::Key_F1);
    EXPECT_EQ(help, 1);
}

// Enter in the open list menu runs the item chosen there, not the window's
// Enter command on the current call.
TEST_F(CallerCommands, EnterInTheOpenMenuRunsTheChosenItem) {
    a_.setting("ENTON", "Y");
    a_.start();
    TFormSLCallerMain& w = *a_.window;
    w.show();
    a_.ring("031-123-4567", 0);
    w.GridCID->setCurrentIndex(w.model()->index(0, 1));
    int history = 0;
    w.OpenHistory = [&history](QWidget*) { ++history; };
    // Enter on the list is the window's: the customer's order window.
    QTest::keyClick(w.GridCID, Qt::Key_Return);
    ASSERT_EQ(a_.opened.size(), 1u);

    QMenu& menu = *w.PopupMenuGrid;
    w.updateMenu();
    menu.popup(w.GridCID->viewport()->mapToGlobal(QPoint(40, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(w.menuAction(MenuCommand::All));
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_EQ(history, 1);
    EXPECT_EQ(a_.opened.size(), 1u);
    EXPECT_FALSE(menu.isVisible());
}

// Without the DEL right the deletes are greyed and Ctrl+F4 does nothing;
// without the PRT right the export.
TEST_F(CallerCommands, DeletesAndExportFollowTheRights) {
    qd::ini::writeValue(data_ + "LOG/SLUSER.INI", "PASS", "PassNoUse", "N");
    qd::ini::writeValue(a_.program + "LOG/SLSTRING.INI", "PASS", "DEL", "N");
    qd::ini::writeValue(a_.program + "LOG/SLSTRING.INI", "PASS", "PRT", "N");
    a_.start();
    TFormSLCallerMain& w = *a_.window;
    a_.ring("031-123-4567", 0);
    w.OpenPeriodDelete = [](QWidget*) {};
    w.updateMenu();
    for (MenuCommand c : {MenuCommand::Cls, MenuCommand::Cmp, MenuCommand::Excel}) {
        EXPECT_FALSE(w.menuAction(c)->isEnabled());
        EXPECT_FALSE(w.menuAction(c)->toolTip().isEmpty());
    }
    QTest::keyClick(w.GridCID, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(w.model()->size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The memo editor follows the list: a memo typed for one customer is saved
// when the operator moves to another customer's call, whose memo is loaded;
// a memo another PC saved meanwhile is never written over unseen.
TEST_F(CallerCommands, MemoIsSavedOnRowChangeButNeverOverAnotherPcsNewerMemo) {
    for (Pc* pc : {&a_, &b_}) pc->setting("MEMON", "Y");
    qd::saveMemo(data_, numbers_[0], "대한상사 메모");
    a_.start();
    b_.start();
    TFormSLCallerMain& w = *a_.window;
    a_.ring("031-123-4567", 0);
    a_.ring("010-9876-5432", 1);
    auto go = [&w](int row) { w.GridCID->setCurrentIndex(w.model()->index(row, 1)); };

    go(0);
    EXPECT_EQ(w.PageControlMemo->currentIndex(), 1);
    EXPECT_EQ(w.LabelMemoName->text(), "대한상사");
    EXPECT_EQ(w.MemoEdit->toPlainText(), "대한상사 메모\n");
    EXPECT_FALSE(w.editingMemo());
    EXPECT_FALSE(w.SpeedButtonMemoSave->isEnabled());

    // Typed and left for the other customer's call: saved, the next loaded.
    w.MemoEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.MemoEdit, "pm only");  // (key clicks are ASCII)
    EXPECT_TRUE(w.editingMemo());
    EXPECT_TRUE(w.SpeedButtonMemoSave->isEnabled());
    go(1);
    EXPECT_EQ(qd::loadMemo(data_, numbers_[0]), "대한상사 메모\npm only");
    EXPECT_EQ(w.LabelMemoName->text(), "푸른약국");
    EXPECT_EQ(w.MemoEdit->toPlainText(), "");
    EXPECT_FALSE(w.editingMemo());

    // Back on the first customer; PC B saves a memo for him meanwhile.
    go(0);
    QTest::keyClicks(w.MemoEdit, "typed on A");
    CallerHost& hostB = b_.window->host();
    const std::string loadedB = hostB.OnMemoLoad(numbers_[0], "P");
    ASSERT_TRUE(hostB.OnMemoSave(numbers_[0], "P", loadedB, "B의 새 메모").saved);
    // Leaving the row does not write over B's memo: the edit stays, told
    // without waiting.
    go(1);
    EXPECT_EQ(qd::loadMemo(data_, numbers_[0]), "B의 새 메모");
    EXPECT_TRUE(w.editingMemo());
    EXPECT_EQ(w.LabelMemoName->text(), "대한상사");
    const QStringList notices = closeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("다른 PC에서 이 고객의 메모를 먼저 바꾸었습니다")) << notices[0].toStdString();

    // "저장" asks with B's memo; no keeps both, yes writes A's text.
    QString said;
    answerNext(false, &said);
    w.SpeedButtonMemoSave->click();
    EXPECT_TRUE(said.contains("B의 새 메모")) << said.toStdString();
    EXPECT_EQ(qd::loadMemo(data_, numbers_[0]), "B의 새 메모");
    EXPECT_TRUE(w.editingMemo());
    answerNext(true);
    w.SpeedButtonMemoSave->click();
    EXPECT_FALSE(w.editingMemo());
    EXPECT_TRUE(qd::loadMemo(data_, numbers_[0]).find("typed on A") != std::string::npos);

    // "취소" gives the typed text up: the memo as stored shows again.
    QTest::keyClicks(w.MemoEdit, "given up");
    w.SpeedButtonMemoExit->click();
    EXPECT_FALSE(w.editingMemo());
    EXPECT_FALSE(w.MemoEdit->toPlainText().contains("given up"));

    w.show();
    qdtest::keepGrab(w, "cidcmd_memo.png");
}
