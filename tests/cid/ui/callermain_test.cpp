#include "cid/ui/callerbig.h"
#include "cid/ui/callermain.h"
#include "cid/ui/calleryn.h"
#include "platform/serial_units.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "support/pty_unit.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace qd::cid;
using namespace qd::cid::ui;

namespace {

const char* kInfo =
    " 고객번호 : 101\r\n 고객성명 : 대한상사\r\n 고객정보 : 총무과\r\n 위치설명 : 역 앞\r\n"
    "            1층\r\n 전화번호 : 031-123-4567\r\n            ";

struct OrderCall {
    std::string date, phone, custNo, mode, line, serial;
};

// One PC: a program folder with its settings, on a shared data folder.
struct Pc {
    std::string program;
    qd::store::Table log;
    std::unique_ptr<TFormSLCallerMain> window;
    std::vector<OrderCall> opened;
    std::vector<OrderCall> newOnes;
    std::vector<std::string> memoSaves;

    void setting(const char* key, const char* value) {
        qd::ini::writeValue(program + "LOG/SLCALLER.INI", "SET", key, value);
    }

    void start(const std::string& data) {
        window = std::make_unique<TFormSLCallerMain>(program, data);
        CallerHost& h = window->host();
        h.OnCallerLookup = [](const std::string& digits, bool) {
            TCallerData c;
            if (digits == "0311234567") {
                c.CustNo = "       101";
                c.CustName = "대한상사/총무과";
                c.Addr1 = " 수원시 팔달구 ";
                c.Addr2 = " 1층";
                c.Info = kInfo;
            }
            return c;
        };
        h.OnOrderOpen = [this](const std::string& d, const std::string& p, const std::string& n,
                               const std::string& m, const std::string& l, const std::string& s) {
            opened.push_back({d, p, n, m, l, s});
            return true;
        };
        h.OnMemoLoad = [](const std::string& n, const std::string&) {
            return n == "101" ? std::string("단골 고객\n오후 배송") : std::string();
        };
        h.OnMemoSave = [this](const std::string& n, const std::string&, const std::string&,
                              const std::string& t) {
            memoSaves.push_back(n + "|" + t);
            return MemoSave{true, {}};
        };
        qd::openTable(log, qd::TableId::CallLog, data, false);
        window->setCallTable(&log);
        window->StartSources(true);
    }
};

class CallerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        a_.program = dir_.path() + "/pcA/";
        b_.program = dir_.path() + "/pcB/";
        std::filesystem::create_directories(a_.program + "LOG");
        std::filesystem::create_directories(b_.program + "LOG");
        // No unit port unless a test gives one.
        a_.setting("CIDP1", "N");
        b_.setting("CIDP1", "N");
    }
    void TearDown() override {
        for (QWidget* w : extra_) delete w;
    }

    QString rowText(Pc& pc, int row, int col) { return pc.window->model()->cellText(row, col); }
    // PC A with a unit of the type on COM1, the pseudo-terminal's other end.
    void startOnUnit(qdtest::PtyUnit& unit, const char* type) {
        qd::ini::writeValue(a_.program + "LOG/SLCALLER.INI", "PORTS", "COM1", unit.device());
        a_.setting("CIDP1", "Y");
        a_.setting("CIDIS", type);
        a_.start(data_);
    }

    qdtest::TempDir dir_;
    std::string data_;
    Pc a_, b_;
    std::vector<QWidget*> extra_;
};

TEST_F(CallerWindow, RungNumberIsListedShownAndPopsUp) {
    a_.setting("BIGON", "Y");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    QSignalSpy latest(&w, &TFormSLCallerMain::latestCallerChanged);

    {
        qd::ScopedClock clock(qd::DateTime{2024, 3, 5, 9, 7, 2, 45});
        w.ringNumber("031-123-4567");
    }
    ASSERT_EQ(w.model()->size(), 1);
    EXPECT_EQ(rowText(a_, 0, 0), "   1");
    EXPECT_EQ(rowText(a_, 0, 1), "2024.03.05 09:07");
    EXPECT_EQ(rowText(a_, 0, 2), "031-123-4567");
    EXPECT_EQ(rowText(a_, 0, 3), "시험");
    EXPECT_EQ(rowText(a_, 0, 4), "대한상사/총무과");
    EXPECT_EQ(rowText(a_, 0, 5), "수원시 팔달구 1층");
    EXPECT_EQ(rowText(a_, 0, 6), "101");
    EXPECT_EQ(rowText(a_, 0, 13), "1");
    EXPECT_EQ(w.currentRow(), 0);
    EXPECT_FALSE(w.busy());

    // Wide layout: the right pane holds the call, in blue after the first call.
    EXPECT_EQ(w.currentPane(), w.MemoCID_R);
    const QString pane = QString(" 수신번호 : 031-123-4567  ( 09:07 )\n\n") +
                         QString::fromUtf8(kInfo).replace("\r\n", "\n");
    EXPECT_EQ(w.MemoCID_R->toPlainText(), pane);
    EXPECT_EQ(w.paneColour(), PaneColour::Blue);
    ASSERT_EQ(latest.count(), 1);
    EXPECT_EQ(latest.at(0).at(0).toString(), "031-123-4567\r\n대한상사/총무과");
    EXPECT_EQ(qd::trim(w.latestCall().custNo), "101");

    // The pop-up: headline with the name from the summary, memo loaded.
    TFormSLCallerBig& big = *w.popUp();
    ASSERT_TRUE(big.isVisible());
    EXPECT_EQ(big.MemoCID->toPlainText(), "\n031-123-4567\n대한상사");
    EXPECT_EQ(big.details(), "총무과");
    EXPECT_EQ(big.MemoCall->toPlainText(), "단골 고객\n오후 배송");
    EXPECT_TRUE(big.MemoCall->isEnabled());
    EXPECT_FALSE(big.SpeedButtonMemoSave->isEnabled());
    EXPECT_EQ(big.SpeedButtonInf->text(), "고객정보[F3]");
    ASSERT_TRUE(big.SpeedButtonInf->isEnabled());
    big.CheckBox_ADR->click();
    EXPECT_EQ(big.MemoCID->toPlainText(), "031-123-4567\n대한상사\n수원시 팔달구 1층");
    big.SpeedButtonInf->click();
    ASSERT_EQ(a_.opened.size(), 1u);
    EXPECT_EQ(a_.opened[0].date, "");
    EXPECT_EQ(a_.opened[0].phone, "");
    EXPECT_EQ(a_.opened[0].custNo, "       101");
    EXPECT_EQ(a_.opened[0].line, "시험");
    EXPECT_EQ(a_.opened[0].serial, w.model()->row(0).serial);

    // A second call: the first moves to the left pane, the colour turns red.
    {
        qd::ScopedClock clock(qd::DateTime{2024, 3, 5, 9, 8, 0, 0});
        w.ringNumber("", "본사");
    }
    ASSERT_EQ(w.model()->size(), 2);
    EXPECT_EQ(w.MemoCID_L->toPlainText(), pane);
    EXPECT_EQ(w.MemoCID_R->toPlainText(),
              " 발신자표시제한 : ---------  ( 09:08 )\n\n 등록 안된 곳에서 전화가 걸려왔습니다.");
    EXPECT_EQ(w.paneColour(), PaneColour::Red);
    EXPECT_EQ(rowText(a_, 1, 2), "발신자표시제한");
    EXPECT_EQ(rowText(a_, 1, 3), "본사");
    EXPECT_EQ(w.currentRow(), 1);

    w.show();
    w.grab().save("/tmp/helpl_callermain.png");
    big.grab().save("/tmp/helpl_popup_unknown.png");
    big.close();
    // Closing keeps the pop-up's options in the data folder.
    EXPECT_EQ(qd::ini::readValue(data_ + "LOG/SLCALLER.INI", "BIG", "ADR"), "Y");
}

TEST_F(CallerWindow, UnknownCallerHasNoMemoOrPicture) {
    a_.setting("BIGON", "Y");
    qd::ini::writeValue(data_ + "LOG/SLCALLER.INI", "BIG", "PIC", "Y");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    w.ringNumber("010-9876-5432", "회선A");
    TFormSLCallerBig& big = *w.popUp();
    ASSERT_TRUE(big.isVisible());
    EXPECT_EQ(big.name(), "");
    EXPECT_EQ(big.MemoCID->toPlainText(), "\n010-9876-5432\n");
    EXPECT_FALSE(big.MemoCall->isEnabled());
    EXPECT_FALSE(big.SpeedButtonPicEdit->isEnabled());
    EXPECT_EQ(big.picture().path, "");
    // No new-customer operation: the action button is off.
    EXPECT_EQ(big.SpeedButtonInf->text(), "신규고객[F3]");
    EXPECT_FALSE(big.SpeedButtonInf->isEnabled());

    std::vector<std::string> newCalls;
    w.host().OnOrderNew = [&](const std::string& p, const std::string& l, const std::string& s) {
        newCalls.push_back(p + "|" + l + "|" + s);
        return true;
    };
    w.ringNumber("010-9876-5432", "회선A");
    ASSERT_TRUE(big.SpeedButtonInf->isEnabled());
    big.SpeedButtonInf->click();
    ASSERT_EQ(newCalls.size(), 1u);
    EXPECT_EQ(newCalls[0], "010-9876-5432|회선A|" + w.model()->row(1).serial);
    big.close();
}

TEST_F(CallerWindow, PaneOfAnUnknownCallerFollowsTheOrderThatRegisteredIt) {
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    w.ringNumber("010-9876-5432", "회선A");
    ASSERT_TRUE(w.currentPane()->toPlainText().contains(
        QString::fromUtf8("등록 안된 곳에서 전화가 걸려왔습니다.")));
    const std::string serial = w.model()->row(0).serial;

    // An unrelated refresh changes nothing.
    w.refreshCall(QString::fromStdString(serial));
    EXPECT_TRUE(w.currentPane()->toPlainText().contains(
        QString::fromUtf8("등록 안된 곳에서 전화가 걸려왔습니다.")));

    // The order saved for the call registered the caller and linked the call.
    w.host().OnCallerLookup = [](const std::string& digits, bool) {
        TCallerData c;
        if (digits == "01098765432") {
            c.CustNo = "       102";
            c.CustName = "새고객/";
            c.Info = " 고객번호 : 102";
        }
        return c;
    };
    {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::CallLog, data_, false);
        t.setOrder("CIDSNUM");
        ASSERT_TRUE(t.seekExact(serial) && t.found());
        const int r = t.recNo();
        t.lock(r);
        t.replace("CIDSERI", "102");
        t.replace("CIDNAME", "새고객");
        t.unlock(r);
        t.commit();
    }
    w.refreshCall(QString::fromStdString(serial));
    const QString pane = w.currentPane()->toPlainText();
    EXPECT_FALSE(pane.contains(QString::fromUtf8("등록 안된 곳"))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QString::fromUtf8("고객번호 : 102"))) << pane.toStdString();
    EXPECT_TRUE(pane.contains(QStringLiteral("010-9876-5432"))) << pane.toStdString();
}

TEST_F(CallerWindow, PopUpShowsThePictureAndSavesTheMemo) {
    a_.setting("BIGON", "Y");
    const std::string big_ini = data_ + "LOG/SLCALLER.INI";
    qd::ini::writeValue(big_ini, "BIG", "PIC", "Y");
    qd::ini::writeValue(big_ini, "BIG", "INF", "Y");
    qd::ini::writeValue(big_ini, "BIG", "TIM", "Y");
    // Saved on a larger screen: it comes back on this one.
    qd::ini::writeValue(big_ini, "BIG", "FormTop", "-40");
    qd::ini::writeValue(big_ini, "BIG", "FormLeft", "4000");
    qd::ini::writeValue(big_ini, "BIG", "FormWidth", "1000");
    qd::ini::writeValue(big_ini, "BIG", "FormHeight", "700");
    QImage face(200, 150, QImage::Format_RGB32);
    face.fill(QColor(80, 140, 220));
    ASSERT_TRUE(face.save(QString::fromStdString(data_ + "IMAGE/M101.OLE"), "PNG"));
    qd::ini::writeValue(data_ + "IMAGE/SLIMAGE.INI", "STAT", "101", "S");

    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    w.memoCustNo = "       101";
    w.ringNumber("0311234567", "1번");
    TFormSLCallerBig& big = *w.popUp();
    ASSERT_TRUE(big.isVisible());
    EXPECT_TRUE(big.OleContainer->isVisibleTo(&big));
    EXPECT_TRUE(big.CheckBoxMode->isChecked());
    EXPECT_TRUE(big.PanelTime->isVisibleTo(&big));
    EXPECT_TRUE(big.PanelTime->text().contains(':'));
    EXPECT_EQ(big.MemoCID->toPlainText(), "\n031-123-4567\n대한상사\n총무과");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(big.frameGeometry().topLeft()));
    EXPECT_LE(big.frameGeometry().right(), screen.right() + 1);

    // The memo: entering it starts an edit on a new last line; saving hands
    // the text to the host and to the caller-ID window's memo page.
    big.activateWindow();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(big.MemoCall, &in);
    ASSERT_TRUE(big.editingMemo());
    EXPECT_TRUE(big.SpeedButtonMemoSave->isEnabled());
    big.MemoCall->insertPlainText("현관 앞");
    big.SpeedButtonMemoSave->click();
    ASSERT_EQ(a_.memoSaves.size(), 1u);
    EXPECT_EQ(a_.memoSaves[0], "       101|단골 고객\n오후 배송\n현관 앞");
    EXPECT_FALSE(big.editingMemo());
    EXPECT_EQ(w.MemoEdit->toPlainText(), "단골 고객\n오후 배송\n현관 앞");
    big.grab().save("/tmp/helpl_popup.png");
    big.close();
}

// The window manager tells the frame after the show: the stored outer size is
// given again then, and the close stores the same size, not one frame more.
TEST_F(CallerWindow, PopUpKeepsItsSizeWhenTheFrameIsToldLate) {
    a_.setting("BIGON", "Y");
    const std::string big_ini = data_ + "LOG/SLCALLER.INI";
    qd::ini::writeValue(big_ini, "BIG", "FormWidth", "760");
    qd::ini::writeValue(big_ini, "BIG", "FormHeight", "700");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    TFormSLCallerBig& big = *w.popUp();
    WindowFrame frame{0, 0};
    big.measureFrame = [&] { return frame; };
    w.ringNumber("0311234567", "1번");
    ASSERT_TRUE(big.isVisible());
    EXPECT_EQ(big.size(), QSize(760, 700));
    frame = {8, 31};
    QMoveEvent moved(big.pos(), big.pos());
    QApplication::sendEvent(&big, &moved);
    EXPECT_EQ(big.size(), QSize(752, 669));
    big.close();
    EXPECT_EQ(qd::ini::readValue(big_ini, "BIG", "FormWidth"), "760");
    EXPECT_EQ(qd::ini::readValue(big_ini, "BIG", "FormHeight"), "700");
}

TEST_F(CallerWindow, BufferedCallIsListedYellowWithoutReactions) {
    a_.setting("BIGON", "Y");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    QSignalSpy latest(&w, &TFormSLCallerMain::latestCallerChanged);
    w.unitCall(1, 2, "0311234567", "2024.03.01 18:30", "B");
    ASSERT_EQ(w.model()->size(), 1);
    EXPECT_EQ(rowText(a_, 0, 3), "회선1x2");
    EXPECT_EQ(rowText(a_, 0, 10), "B");
    EXPECT_EQ(w.model()->data(w.model()->index(0, 1), Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::yellow));
    EXPECT_FALSE(w.model()->data(w.model()->index(0, 3), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(w.popUp()->isVisible());
    EXPECT_EQ(latest.count(), 0);
    EXPECT_EQ(w.paneColour(), PaneColour::Black);

    // An SMS: its line cell is lime, the pane says so; no live-call reactions.
    IncomingSms sms;
    sms.lineName = "KT";
    sms.dateTime = "2024.03.01 18:31";
    sms.number = "01098765432";
    sms.message = "내일 오전\n배송 부탁";
    w.RecordSms(sms);
    ASSERT_EQ(w.model()->size(), 2);
    EXPECT_EQ(rowText(a_, 1, 11), "S");
    EXPECT_EQ(w.model()->data(w.model()->index(1, 3), Qt::BackgroundRole).value<QColor>(),
              QColor(0, 255, 0));
    EXPECT_EQ(w.MemoCID_R->toPlainText(),
              " 문자수신 : 010-9876-5432  ( 18:31 )\n\n 고 객 명: \n\n내일 오전\n배송 부탁");
    EXPECT_FALSE(w.popUp()->isVisible());
    w.show();
    w.GridCID->setCurrentIndex({});
    w.grab().save("/tmp/helpl_colours.png");
}

TEST_F(CallerWindow, NarrowLayoutShowsTheNewestCallOnTheLeft) {
    a_.setting("SCRIS", "2");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    w.ringNumber("0311234567", "1번");
    EXPECT_EQ(w.currentPane(), w.MemoCID_L);
    EXPECT_TRUE(w.MemoCID_L->toPlainText().startsWith(" 수신번호 : 031-123-4567"));
    EXPECT_FALSE(w.MemoCID_R->isVisibleTo(&w));
}

TEST_F(CallerWindow, StartReportsThePortsAndShowsTheLastCall) {
    a_.setting("CIDIS", "4");
    a_.setting("CIDP1", "Y");
    a_.setting("CIDP2", "Y");
    a_.start(data_);
    a_.window->ringNumber("0311234567", "1번");
    a_.window.reset();
    a_.log.close();

    // COM1 opens, COM2 does not; the last stored call is redisplayed.
    a_.window = std::make_unique<TFormSLCallerMain>(a_.program, data_);
    TFormSLCallerMain& w = *a_.window;
    std::vector<int> asked;
    w.StartUnitPorts = [&](qd::UnitType type, bool, const std::array<bool, 5>& inUse) {
        EXPECT_EQ(type, qd::UnitType::Zev);
        for (int p = 0; p < 5; ++p)
            if (inUse[p]) asked.push_back(p + 1);
        return std::vector<std::pair<int, bool>>{{1, true}, {2, false}};
    };
    qd::openTable(a_.log, qd::TableId::CallLog, data_, false);
    w.setCallTable(&a_.log);
    w.StartSources(true);
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(w.MemoCID_L->toPlainText(),
              "\n 통신포트 COM1\n zev 고객관리 CID 단말기가 정상적으로 준비되었습니다.\n"
              "\n 통신포트 COM2\n zev 고객관리 CID 단말기가 초기화에 문제가 발생하였습니다.");
    ASSERT_EQ(w.model()->size(), 1);
    EXPECT_TRUE(w.MemoCID_R->toPlainText().startsWith(" 수신번호 : 031-123-4567"));
    EXPECT_EQ(w.paneColour(), PaneColour::Black);
    EXPECT_FALSE(w.popUp()->isVisible());
}

TEST_F(CallerWindow, CallOfOnePcAppearsOnTheOtherAfterItsPollOnce) {
    a_.start(data_);
    a_.window->ringNumber("0311234567", "1번");  // history before B starts
    b_.setting("BIGON", "Y");
    b_.start(data_);
    TFormSLCallerMain& wa = *a_.window;
    TFormSLCallerMain& wb = *b_.window;
    ASSERT_EQ(wb.model()->size(), 1);
    wb.pollNetwork();  // the history is not replayed as new calls
    EXPECT_EQ(wb.model()->size(), 1);
    EXPECT_FALSE(wb.popUp()->isVisible());

    wa.ringNumber("0311234567", "2번");
    wb.pollNetwork();
    ASSERT_EQ(wb.model()->size(), 2);
    EXPECT_EQ(rowText(b_, 1, 3), "2번");
    EXPECT_EQ(rowText(b_, 1, 4), "대한상사/총무과");
    EXPECT_EQ(wb.currentRow(), 1);
    EXPECT_TRUE(wb.MemoCID_R->toPlainText().startsWith(" 수신번호 : 031-123-4567"));
    EXPECT_TRUE(wb.popUp()->isVisible());
    wb.popUp()->close();

    // Once only, on either PC.
    wb.pollNetwork();
    wa.pollNetwork();
    EXPECT_EQ(wb.model()->size(), 2);
    EXPECT_EQ(wa.model()->size(), 2);

    // Without sharing, B lists the call but shows nothing.
    b_.setting("CIDSH", "N");
    wb.LoadCallerSettings();
    const QString before = wb.MemoCID_R->toPlainText();
    wa.ringNumber("", "3번");
    wb.pollNetwork();
    ASSERT_EQ(wb.model()->size(), 3);
    EXPECT_EQ(rowText(b_, 2, 2), "발신자표시제한");
    EXPECT_EQ(wb.MemoCID_R->toPlainText(), before);
    EXPECT_FALSE(wb.popUp()->isVisible());
}

// A reload of B's list (after a copy, a delete, a repair) does not swallow a
// call A wrote since B's last poll: the poll still lists it once and pops it
// up.
TEST_F(CallerWindow, ReloadDoesNotHideAnotherPcsNewestCall) {
    a_.start(data_);
    b_.setting("BIGON", "Y");
    b_.start(data_);
    TFormSLCallerMain& wb = *b_.window;
    QSignalSpy latest(&wb, &TFormSLCallerMain::latestCallerChanged);
    a_.window->ringNumber("0311234567", "1번");
    wb.LoadCallList();
    EXPECT_EQ(wb.model()->size(), 0);
    wb.pollNetwork();
    ASSERT_EQ(wb.model()->size(), 1);
    EXPECT_EQ(rowText(b_, 0, 3), "1번");
    EXPECT_EQ(latest.count(), 1);
    EXPECT_TRUE(wb.popUp()->isVisible());
    wb.popUp()->close();
    wb.LoadCallList();
    wb.pollNetwork();
    EXPECT_EQ(wb.model()->size(), 1);
    EXPECT_EQ(latest.count(), 1);
}

// A message box left open elsewhere in the program does not hold back the
// calls of other PCs; only this window's own commands pause the poll.
TEST_F(CallerWindow, OtherPcsCallsAreListedWhileAnotherWindowIsModal) {
    a_.start(data_);
    b_.start(data_);
    TFormSLCallerMain& wb = *b_.window;
    wb.show();
    QDialog unanswered;
    unanswered.setModal(true);
    unanswered.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &unanswered);

    a_.window->ringNumber("0311234567", "1번");
    EXPECT_TRUE(QTest::qWaitFor([&] { return wb.model()->size() == 1; }, 4 * kNetworkPollMs));
    EXPECT_TRUE(wb.MemoCID_R->toPlainText().startsWith(" 수신번호 : 031-123-4567"));
    unanswered.close();
}

// With the away notification on and no SMS sender, each live call leaves a
// line in the left pane instead of nothing; a sender, when there is one,
// gets the notice.
TEST_F(CallerWindow, AwayNotificationWithoutASenderIsToldInTheLeftPane) {
    a_.setting("OKCALL", "Y");
    a_.setting("MYCALL", "010-9999-0000");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    const QString line = QString::fromStdString(awayNotSentLine(AwayNotice{"P", "알림이", "010-9999-0000", "", "", true}));
    EXPECT_TRUE(line.contains("010-9999-0000"));

    w.ringNumber("0311234567", "1번");
    EXPECT_EQ(w.MemoCID_L->toPlainText(), line);
    w.ringNumber("0299998888", "2번");
    // The first call moved to the left pane; the second notice follows it.
    EXPECT_TRUE(w.MemoCID_L->toPlainText().startsWith(" 수신번호 : 031-123-4567"));
    EXPECT_TRUE(w.MemoCID_L->toPlainText().endsWith("\n" + line));

    std::vector<AwayNotice> sent;
    w.OnAwayNotice = [&](const AwayNotice& n) { sent.push_back(n); };
    w.ringNumber("0311234567", "3번");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Phone, "010-9999-0000");
    EXPECT_EQ(sent[0].Message, "대한상사/총무과\n031-123-4567");  // the caller's number in the text
    EXPECT_FALSE(w.MemoCID_L->toPlainText().contains(line));
    // A call from a unit's memory is not live: no notice.
    w.unitCall(1, 1, "0311234567", "2024.01.02 09:15", "B");
    EXPECT_EQ(sent.size(), 1u);
}

using Unit = qdtest::PtyUnit;

// A USB unit pulled out is told in the left pane and opened again once it is
// back; its calls count again without a restart.
TEST_F(CallerWindow, UnitPulledOutIsToldAndWorksAgainWhenPluggedBackIn) {
    auto unit = std::make_unique<Unit>();
    ASSERT_FALSE(unit->device().empty()) << "no pseudo-terminal";
    // The port is mapped to a stable name, as a udev link of the unit would be.
    const std::string link = dir_.path() + "/ttyCID";
    std::filesystem::create_symlink(unit->device(), link);
    qd::ini::writeValue(a_.program + "LOG/SLCALLER.INI", "PORTS", "COM1", link);
    a_.setting("CIDP1", "Y");
    a_.setting("CIDIS", "8");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    w.serialPorts()->setRetryIntervalMs(50);
    ASSERT_TRUE(w.serialPorts()->isOpen(1));

    unit.reset();  // pulled out
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.serialPorts()->isLost(1); }));
    EXPECT_FALSE(w.serialPorts()->isOpen(1));
    EXPECT_TRUE(w.MemoCID_L->toPlainText().contains(
        "\n 통신포트 COM1\n 콜스타 USB전용 단말기가 분리되었습니다. 다시 연결하면 자동으로 준비됩니다."))
        << w.MemoCID_L->toPlainText().toStdString();
    QTest::qWait(200);  // tried in vain meanwhile
    EXPECT_TRUE(w.serialPorts()->isLost(1));

    unit = std::make_unique<Unit>();  // plugged back in
    std::filesystem::remove(link);
    std::filesystem::create_symlink(unit->device(), link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.serialPorts()->isOpen(1); }));
    EXPECT_FALSE(w.serialPorts()->isLost(1));
    EXPECT_TRUE(w.MemoCID_L->toPlainText().endsWith(
        "\n 통신포트 COM1\n 콜스타 USB전용 단말기가 정상적으로 준비되었습니다."))
        << w.MemoCID_L->toPlainText().toStdString();
    ASSERT_TRUE(unit->send("\x02" "1I0311234567\x03"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.model()->size() == 1; }));
    EXPECT_EQ(rowText(a_, 0, 4), "대한상사/총무과");
    w.StopSources();
}

TEST_F(CallerWindow, UnitFrameIsStoredListedAndReachesTheOtherPc) {
    Unit unit;
    ASSERT_FALSE(unit.device().empty()) << "no pseudo-terminal";
    startOnUnit(unit, "4");
    b_.start(data_);
    TFormSLCallerMain& wa = *a_.window;
    EXPECT_EQ(wa.MemoCID_L->toPlainText(),
              "\n 통신포트 COM1\n zev 고객관리 CID 단말기가 정상적으로 준비되었습니다.");

    ASSERT_TRUE(unit.send("\x10" "0311234567" "\x1F"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wa.model()->size() == 1; }));
    EXPECT_EQ(rowText(a_, 0, 3), "회선1x1");
    EXPECT_EQ(rowText(a_, 0, 4), "대한상사/총무과");
    EXPECT_TRUE(wa.MemoCID_R->toPlainText().startsWith(" 수신번호 : 031-123-4567"));
    {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::CallLog, data_, false);
        t.go(1);
        EXPECT_EQ(t.getTrimmed("CIDSERI"), "       101");
        EXPECT_EQ(t.getTrimmed("CIDNAME"), "대한상사/총무과");
        EXPECT_EQ(t.getTrimmed("CIDDATA"), "0311234567");
    }
    b_.window->pollNetwork();
    ASSERT_EQ(b_.window->model()->size(), 1);
    EXPECT_EQ(rowText(b_, 0, 4), "대한상사/총무과");
    EXPECT_EQ(rowText(b_, 0, 3), "회선1x1");
    a_.window->StopSources();
    EXPECT_FALSE(a_.window->serialPorts()->isOpen(1));
}

// Line noise on a unit's port is told once in the left pane and counted in
// the sources' line; it never becomes a call, and a good frame after it does.
TEST_F(CallerWindow, LineNoiseIsToldOnceAndNeverStored) {
    Unit unit;
    ASSERT_FALSE(unit.device().empty()) << "no pseudo-terminal";
    startOnUnit(unit, "4");
    TFormSLCallerMain& w = *a_.window;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(unit.send("\x10\x05\x06\x1F\x10\x1F"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.serialPorts()->noise(1) == 6; }));
    EXPECT_EQ(w.model()->size(), 0);
    const QString pane = w.MemoCID_L->toPlainText();
    const QString told = QString::fromStdString(lineNoiseLines(qd::UnitType::Zev, 1)[2]);
    EXPECT_EQ(pane.count(told), 1) << pane.toStdString();
    EXPECT_TRUE(w.sourcesText().contains(QStringLiteral("전화번호가 아닌 신호 6건")))
        << w.sourcesText().toStdString();
    ASSERT_TRUE(unit.send("\x10" "0311234567" "\x1F"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.model()->size() == 1; }));
    EXPECT_EQ(a_.log.recCount(), 1);
    w.StopSources();
}

// A window of the program that may hold unsaved work.
class WorkWindow : public QWidget {
public:
    WorkWindow(const char* name, bool refuses) : refuses_(refuses) {
        setObjectName(name);
        setAttribute(Qt::WA_QuitOnClose, false);
    }
    int asked = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++asked;
        if (refuses_) e->ignore();
        else e->accept();
    }

private:
    bool refuses_;
};

TEST_F(CallerWindow, AutoCloseAsksEachWindowAndStopsAtARefusal) {
    a_.setting("AUTGO", "Y");
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;

    // Nothing to close: no question.
    auto* main = new WorkWindow("FormMainDODorede", false);
    extra_.push_back(main);
    w.ringNumber("0311234567", "1번");
    EXPECT_FALSE(w.autoCloseQuestion()->isVisible());

    auto* day = new WorkWindow("FormTSDay", false);
    auto* guest = new WorkWindow("FormTSGuestMain", false);
    extra_.insert(extra_.end(), {day, guest});
    day->show();
    guest->show();
    main->show();
    // An unregistered caller never raises the question.
    w.ringNumber("0212345678", "1번");
    EXPECT_FALSE(w.autoCloseQuestion()->isVisible());

    w.ringNumber("0311234567", "1번");
    TFormSLCallerYN& yn = *w.autoCloseQuestion();
    ASSERT_TRUE(yn.isVisible());
    EXPECT_EQ(yn.MemoText->toPlainText(), w.currentPane()->toPlainText());
    yn.grab().save("/tmp/helpl_autoclose.png");
    yn.BitBtnYes->click();
    EXPECT_FALSE(day->isVisible());
    EXPECT_FALSE(guest->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(yn.isVisible());
    ASSERT_EQ(a_.opened.size(), 1u);
    EXPECT_EQ(a_.opened[0].custNo, "       101");
    EXPECT_EQ(a_.opened[0].serial, w.model()->row(2).serial);

    // A modal window with unsaved work refuses: it and every other window
    // stay, and the order window still opens.
    day->show();
    guest->show();
    auto* editing = new WorkWindow("FormTSDayMenu", true);
    extra_.push_back(editing);
    editing->setWindowModality(Qt::ApplicationModal);
    editing->show();
    ASSERT_EQ(QApplication::activeModalWidget(), editing);
    w.ringNumber("0311234567", "1번");
    ASSERT_TRUE(yn.isVisible());
    yn.answerYes();
    EXPECT_EQ(editing->asked, 1);
    EXPECT_TRUE(editing->isVisible());
    EXPECT_TRUE(day->isVisible());
    EXPECT_TRUE(guest->isVisible());
    EXPECT_EQ(day->asked, 1);  // only by the first answer
    EXPECT_EQ(a_.opened.size(), 2u);
    EXPECT_FALSE(yn.isVisible());
    editing->hide();

    // No: nothing changes.
    w.ringNumber("0311234567", "1번");
    ASSERT_TRUE(yn.isVisible());
    yn.BitBtnNo->click();
    EXPECT_TRUE(day->isVisible());
    EXPECT_EQ(a_.opened.size(), 2u);
}

TEST_F(CallerWindow, ListHoldsTheNewest9000CallsInDateOrder) {
    {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::CallLog, data_, false);
        t.lockTable();
        // Record 1 is the newest call: it was reported late from a unit.
        for (int i = 1; i <= 9005; ++i) {
            t.appendBlank();
            const int minute = i == 1 ? 9999 : i;
            char date[11], time[6];
            std::snprintf(date, sizeof date, "2024.%02d.%02d", 1 + minute / 1440 % 12, 1 + minute / 60 % 24);
            std::snprintf(time, sizeof time, "%02d:%02d", minute / 60 % 24, minute % 60);
            t.replace("CIDDATE", date);
            t.replace("CIDTIME", time);
            t.replace("CIDTELE", "02  -555-" + std::to_string(1000 + i % 9000));
            t.replace("CIDSTAT", "T");
            t.replace("CIDSNUM", "c" + std::to_string(i));
        }
        t.unlockTable();
        t.commit();
    }
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    CallListModel& m = *w.model();
    ASSERT_EQ(m.size(), 9000);
    for (int i = 1; i < m.size(); ++i)
        ASSERT_LE(m.row(i - 1).dateTime, m.row(i).dateTime) << i;
    EXPECT_EQ(m.row(8999).recno, 1);
    EXPECT_EQ(m.cellText(8999, 0), "9000");
    EXPECT_EQ(w.currentRow(), 8999);
    // The last call is in the pane, as a redisplay.
    EXPECT_TRUE(w.MemoCID_R->toPlainText().startsWith(" 수신번호 : "));
    EXPECT_EQ(w.paneColour(), PaneColour::Black);
}

TEST_F(CallerWindow, NetworkTimerRunsOnceShownAndPausesForCommands) {
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    EXPECT_FALSE(w.networkRunning());
    w.show();
    EXPECT_TRUE(w.networkRunning());
    w.hide();  // hidden, the poll goes on
    EXPECT_TRUE(w.networkRunning());
    w.pauseNetwork();
    EXPECT_FALSE(w.networkRunning());
    w.resumeNetwork();
    EXPECT_TRUE(w.networkRunning());
}

TEST_F(CallerWindow, LabelButtonPrintsTheSelectedCallOnlyWhenItCan) {
    a_.start(data_);
    TFormSLCallerMain& w = *a_.window;
    QPushButton* buttons[] = {w.AdvSmoothButton1Prt, w.AdvSmoothButton1};
    // No way to print on this PC: off, with the reason.
    w.ringNumber(QStringLiteral("0311234567"));
    ASSERT_GE(w.currentRow(), 0);
    for (QPushButton* b : buttons) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip().toStdString(), kLabelNoPrintHint);
    }
    std::vector<std::string> printed;
    w.host().OnLabelPrint = [&](int, const std::string& d, const std::string& t,
                                const std::string& p, const std::string& c) {
        printed.push_back(d + "|" + t + "|" + p + "|" + c);
        return true;
    };
    // No call selected: off, with the reason; F11 prints nothing.
    w.LoadCallList();
    w.GridCID->setCurrentIndex({});
    for (QPushButton* b : buttons) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip().toStdString(), kLabelNoCallHint);
    }
    QTest::keyClick(w.GridCID, Qt::Key_F11);
    EXPECT_TRUE(printed.empty());
    // A call selected: both rows' buttons and F11 print its label.
    w.GridCID->setCurrentIndex(w.model()->index(0, 1));
    for (QPushButton* b : buttons) EXPECT_TRUE(b->isEnabled());
    QTest::keyClick(w.GridCID, Qt::Key_F11);
    w.AdvSmoothButton1->click();
    ASSERT_EQ(printed.size(), 2u);
    const CallRow& row = w.model()->row(0);
    EXPECT_EQ(printed[0], row.dateTime.substr(0, 10) + "|" + row.dateTime.substr(11, 5) + "|" +
                              row.tele + "|       101");
    EXPECT_EQ(printed[1], printed[0]);
}

}  // namespace
