#include "sms/ui/smswindow.h"

#include "sms/library.h"
#include "sms/send_log.h"
#include "sms/ui/smslog.h"
#include "sms/ui/smsmessage.h"
#include "sms/ui/smssetup.h"
#include "store/catalog.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "sms/fake_transport.h"
#include "support/modal.h"
#include "support/tempdir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace qd::sms::ui {
namespace {

class FakeService : public SmsService {
public:
    ServiceId id() const override { return ServiceId::Munjane; }
    std::string name() const override { return "문자네"; }
    bool supported() const override { return isSupported; }
    void login(std::function<void(LoginResult)> done) override {
        QTimer::singleShot(0, [done] { done(LoginResult{true, 1, {}}); });
    }
    void balance(std::function<void(Balance)> done) override {
        ++balanceReads;
        QTimer::singleShot(0, [done, b = cash] { done(b); });
    }
    void send(const Message&, std::function<void(SendReport)>, std::function<void(int, int, int)>) override {
        ADD_FAILURE() << "the window sends through its port";
    }
    void cancel() override { ++cancels; }
    std::string accountPageUrl(AccountPage) const override { return {}; }

    bool isSupported = true;
    Balance cash{true, 100000, 20, 50, 200, 0, {}};
    int balanceReads = 0, cancels = 0;
};

class FakePort : public SendPort {
public:
    SmsService& service() override { return svc; }
    std::string defaultSender() const override { return "02-111-2222"; }
    std::string account() const override { return "office1"; }
    std::vector<std::string> warnings() const override { return warned; }
    void send(const Message& m, std::function<void(SendReport)> done, bool automatic) override {
        sent.push_back(m);
        automaticFlags.push_back(automatic);
        SendReport r;
        for (const Recipient& to : m.recipients) {
            RecipientResult one;
            one.recipient = to;
            one.sent = failPhone.empty() || digitsOnly(to.phone) != failPhone;
            one.code = one.sent ? 1 : -3;
            r.results.push_back(one);
        }
        r.message = "SMS 전송을 완료하였습니다";
        if (hold) {
            held = [done, r] { done(r); };
            return;
        }
        if (done) QTimer::singleShot(0, [done, r] { done(r); });
    }
    void sendAutomatic(const TxSMS& request, std::function<void(SendReport)>) override {
        automatic.push_back(request);
    }
    void cancelSend() override { ++sendCancels; }
    void sendGroup(const Message& m, std::function<void(SendReport)> done,
                   std::function<void(int, int, int)> progress) override {
        groupProgress = progress;
        send(m, std::move(done), false);
    }

    FakeService svc;
    std::vector<Message> sent;
    std::vector<bool> automaticFlags;
    std::vector<TxSMS> automatic;
    std::vector<std::string> warned;
    std::string failPhone;
    bool hold = false;  // keep the answer until release()
    std::function<void()> held;
    std::function<void(int, int, int)> groupProgress;  // of the last group
    int sendCancels = 0;
};

// A program folder with its LOG and a data folder with every table.
class SmsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = dir_.path() + "/prog/";
        data_ = dir_.path() + "/data/";
        std::filesystem::create_directories(prog_ + "LOG");
        ini::writeValue(prog_ + "LOG/SLUSER.INI", "SERVER", "ServerName", data_);
        setProgramFolder(prog_);
        initDataFolder(data_);
        installSendPort(&port_);
    }
    void TearDown() override {
        installSendPort(nullptr);
        setProgramFolder("");
    }
    // Runs f, answering each message window it shows, until `expect` were
    // answered (at most 3 s); their texts.
    QStringList answering(const std::function<void()>& f, bool yes = true, int expect = 1) {
        auto texts = std::make_shared<QStringList>();
        auto timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [texts, yes] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->inherits("qd::ui::ProgressWindow")) return;
            texts->append(qdtest::labelsOf(w));
            auto* d = qobject_cast<QDialog*>(w);
            if (yes) d->accept(); else d->reject();
        });
        timer->start(10);
        f();
        for (int i = 0; i < 300 && texts->size() < expect; ++i) QTest::qWait(10);
        QTest::qWait(20);
        timer->stop();
        delete timer;
        return *texts;
    }
    store::Table& drivers() {
        const std::string path = dir_.path() + "/D.DBF";
        store::Table::create(path, {{"TBD01", 'C', 20}, {"TBD03", 'C', 20}, {"TBD17", 'C', 1}});
        table_.open(path, store::Access::Exclusive);
        const char* rows[][3] = {{"김기사", "010-1111-2222", "1"}, {"이기사", "010-3333-4444", "1"},
                                 {"박기사", "01011112222", "1"}, {"최기사", "010-5555-6666", "0"}};
        for (auto& r : rows) {
            table_.appendBlank();
            table_.replace("TBD01", r[0]);
            table_.replace("TBD03", r[1]);
            table_.replace("TBD17", r[2]);
            table_.commit();
        }
        return table_;
    }
    TxSMS person(const char* message = "안녕하세요") {
        TxSMS r;
        r.mode = "P";
        r.name = "홍길동";
        r.phone = "010-1234-5678";
        r.message = message;
        return r;
    }

    qdtest::TempDir dir_;
    std::string prog_, data_;
    FakePort port_;
    store::Table table_;
};

TEST_F(SmsWindowTest, TheCounterSwitchesToMmsBeyondNinetyBytes) {
    TFormSLSms w(port_);
    w.MemoMessage->setPlainText(QString(90, QLatin1Char('a')));
    EXPECT_EQ(w.LabelBytes->text(), QStringLiteral("90 / 90 Byte"));
    EXPECT_TRUE(w.RadioSms->isChecked());
    w.MemoMessage->setPlainText(QString(44, QLatin1Char('a')) + "\n" + QString(45, QLatin1Char('b')));
    EXPECT_EQ(w.LabelBytes->text(), QStringLiteral("91 / 90 Byte"));
    EXPECT_TRUE(w.RadioMms->isChecked());
    EXPECT_TRUE(w.LabelBytes->styleSheet().contains("red"));
    w.MemoMessage->setPlainText(QStringLiteral("짧게"));
    EXPECT_TRUE(w.RadioSms->isChecked());
    // A picture keeps MMS for a short text.
    w.attachPicture(QStringLiteral("/nonexistent/a.jpg"));
    EXPECT_EQ(w.BitBtnPicture->text(), QStringLiteral("사진첨부(1)"));
    w.MemoMessage->setPlainText(QStringLiteral("짧은 사진"));
    EXPECT_TRUE(w.RadioMms->isChecked());
    w.attachPicture({});
    EXPECT_EQ(w.BitBtnPicture->text(), QStringLiteral("사진첨부"));
    EXPECT_TRUE(w.RadioSms->isChecked());
    // A symbol goes after the trimmed text.
    w.MemoMessage->setPlainText(QStringLiteral("별  \n"));
    w.findChild<QPushButton*>("BitBtnSymbol4")->click();
    EXPECT_EQ(w.MemoMessage->toPlainText(), QStringLiteral("별★"));
}

TEST_F(SmsWindowTest, OnePersonGetsTheTextWithTheNameForTheLog) {
    TFormSLSms w(port_);
    ASSERT_TRUE(w.take(person()));
    EXPECT_EQ(w.EditSender->text(), QStringLiteral("02-111-2222"));  // the office's number
    EXPECT_EQ(w.EditRecipient->text(), QStringLiteral("010-1234-5678"));
    w.show();
    const QStringList said = answering([&] { w.sendNow(); });
    ASSERT_EQ(port_.sent.size(), 1u);
    const Message& m = port_.sent[0];
    EXPECT_FALSE(port_.automaticFlags[0]);
    ASSERT_EQ(m.recipients.size(), 1u);
    EXPECT_EQ(m.recipients[0].phone, "010-1234-5678");
    EXPECT_EQ(m.recipients[0].name, "홍길동");
    EXPECT_EQ(m.text, "안녕하세요");
    EXPECT_EQ(m.kind, Kind::Sms);
    EXPECT_EQ(m.sender, "02-111-2222");
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("SMS 전송을 완료하였습니다")));

    // A refusal sends nothing and says why.
    w.EditRecipient->setText(QStringLiteral("010-12"));
    const QStringList refused = answering([&] { w.sendNow(); });
    EXPECT_EQ(port_.sent.size(), 1u);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("받을사람 전화번호가 올바르지 않습니다")));
    w.close();
}

TEST_F(SmsWindowTest, AGroupFromATableLeavesOutDuplicatesAndExcludedAndChecksTheBalance) {
    TFormSLSms w(port_);
    TxSMS r;
    r.mode = "A";
    r.dataSet = &drivers();
    r.name = "TBD01";
    r.phone = "TBD03";
    r.flagField = "TBD17";
    r.message = ".NAME님 배차 안내";
    ASSERT_TRUE(w.take(r));
    ASSERT_EQ(w.recipients().size(), 3u);
    EXPECT_EQ(w.EditRecipient->text(), QStringLiteral("단체발송(3)"));
    EXPECT_EQ(w.ListRecipients->model()->rowCount(), 3);
    EXPECT_TRUE(w.ListRecipients->model()->index(2, 0).data().toString().startsWith('*'));

    // Exclude 이기사 through the list's menu.
    w.ListRecipients->setCurrentIndex(w.ListRecipients->model()->index(1, 0));
    w.ListRecipients->findChild<QAction*>("ActionExclude")->trigger();
    EXPECT_TRUE(w.ListRecipients->model()->index(1, 0).data().toString().startsWith('x'));
    EXPECT_TRUE(w.LabelCounts->text().contains(QStringLiteral("제외 1")));

    // Too little money: refused before anything goes.
    port_.svc.cash.cash = 10;
    QStringList said = answering([&] { w.sendNow(); });
    EXPECT_TRUE(port_.sent.empty());
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().contains(QStringLiteral("잔액이 부족합니다"))) << said.join("|").toStdString();
    // A failed price reading refuses too (never divides by 0).
    port_.svc.cash = Balance{};
    said = answering([&] { w.sendNow(); });
    EXPECT_TRUE(port_.sent.empty());
    EXPECT_EQ(said.size(), 1);

    port_.svc.cash = Balance{true, 100000, 20, 50, 200, 0, {}};
    said = answering([&] { w.sendNow(); });
    ASSERT_EQ(port_.sent.size(), 1u);
    const Message& m = port_.sent[0];
    ASSERT_EQ(m.recipients.size(), 1u);  // 김기사 only: 이기사 excluded, 박기사 a duplicate (DUPE default Y)
    EXPECT_EQ(m.recipients[0].text, "김기사님 배차 안내");
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().contains(QStringLiteral("단체발송을 완료하였습니다 ( 1 )")));
    EXPECT_TRUE(said.last().contains(QStringLiteral("1개의 자료가 중복되어")));

    // With DUPE "N" the duplicate goes too.
    ini::writeValue(prog_ + "LOG/SLUSER.INI", "SMS", "DUPE", "N");
    port_.failPhone = "01011112222";
    said = answering([&] { w.sendNow(); });
    ASSERT_EQ(port_.sent.size(), 2u);
    EXPECT_EQ(port_.sent[1].recipients.size(), 2u);
    EXPECT_TRUE(said.last().contains(QStringLiteral("단체발송을 완료하였습니다 ( 0 )")));
    EXPECT_TRUE(said.last().contains(QStringLiteral("2개의 자료가 전송시에 오류가")));
}

// The composition in progress survives an automatic notification.
TEST_F(SmsWindowTest, AutomaticSendsNeverTouchTheWindow) {
    TFormSLSms* w = smsWindow();
    ASSERT_NE(w, nullptr);
    TxSMS group;
    group.mode = "A";
    group.dataSet = &drivers();
    group.name = "TBD01";
    group.phone = "TBD03";
    group.message = "단체 공지";
    ASSERT_TRUE(OpenSmsWindow(group));
    ASSERT_TRUE(w->isVisible());
    w->MemoMessage->setPlainText(QStringLiteral("작성중인 단체 문자"));
    const std::size_t listed = w->recipients().size();

    TxSMS away = person("알림이 테스트입니다");
    away.name = "알림이";
    away.autoSend = true;
    ASSERT_TRUE(OpenSmsWindow(away));
    EXPECT_EQ(w->MemoMessage->toPlainText(), QStringLiteral("작성중인 단체 문자"));
    EXPECT_EQ(w->recipients().size(), listed);
    EXPECT_EQ(w->EditRecipient->text(), QStringLiteral("단체발송(4)"));
    ASSERT_EQ(port_.automatic.size(), 1u);
    EXPECT_EQ(port_.automatic[0].message, "알림이 테스트입니다");

    // An automatic group is built and sent apart from the window as well.
    TxSMS autoGroup = group;
    autoGroup.autoSend = true;
    autoGroup.flagField = "TBD17";
    ASSERT_TRUE(OpenSmsWindow(autoGroup));
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_TRUE(port_.automaticFlags[0]);
    EXPECT_EQ(port_.sent[0].recipients.size(), 2u);
    EXPECT_EQ(port_.sent[0].sender, "02-111-2222");
    EXPECT_EQ(w->MemoMessage->toPlainText(), QStringLiteral("작성중인 단체 문자"));

    // A request by hand over the composition asks first; No keeps it.
    answering([&] { OpenSmsWindow(person("새 문자")); }, false);
    EXPECT_EQ(w->MemoMessage->toPlainText(), QStringLiteral("작성중인 단체 문자"));
    answering([&] { OpenSmsWindow(person("새 문자")); }, true);
    EXPECT_EQ(w->MemoMessage->toPlainText(), QStringLiteral("새 문자"));
    EXPECT_TRUE(w->recipients().empty());
    w->close();

    // Without a sender an automatic text cannot go: the caller is told.
    installSendPort(nullptr);
    EXPECT_FALSE(OpenSmsWindow(away));
    EXPECT_EQ(port_.automatic.size(), 1u);
}

TEST_F(SmsWindowTest, WhileSendingTheListIsNotChangedAndTheSendCanBeStopped) {
    TFormSLSms w(port_);
    ASSERT_TRUE(w.take(person()));
    w.show();
    port_.hold = true;
    answering([&] { w.sendNow(); }, true, 0);
    ASSERT_TRUE(w.sending());
    EXPECT_FALSE(w.BitBtnSend->isEnabled());
    EXPECT_TRUE(w.BitBtnStop->isVisible());
    w.BitBtnStop->click();
    EXPECT_EQ(port_.sendCancels, 1);  // its own send, not whatever the service runs
    EXPECT_EQ(port_.svc.cancels, 0);
    const QStringList said = answering([&] { EXPECT_FALSE(w.take(person("다른 문자"))); });
    EXPECT_EQ(w.MemoMessage->toPlainText(), QStringLiteral("안녕하세요"));
    ASSERT_EQ(said.size(), 1);
    answering([&] { port_.held(); });
    EXPECT_FALSE(w.sending());
    EXPECT_TRUE(w.BitBtnSend->isEnabled());
    w.close();
}

// A group going out shows " 진행상태" with sent / total and the failures as
// the batches answer; the event loop keeps turning and 작업중단 stops it.
TEST_F(SmsWindowTest, AGroupShowsItsProgressAndCanBeStoppedFromIt) {
    TFormSLSms w(port_);
    TxSMS r;
    r.mode = "A";
    r.dataSet = &drivers();
    r.name = "TBD01";
    r.phone = "TBD03";
    r.message = "공지";
    ini::writeValue(prog_ + "LOG/SLUSER.INI", "SMS", "DUPE", "N");
    ASSERT_TRUE(w.take(r));
    w.show();
    port_.hold = true;
    answering([&] { w.sendNow(); }, true, 0);
    for (int i = 0; i < 300 && !w.groupProgress(); ++i) QTest::qWait(10);  // after the balance check
    ASSERT_TRUE(w.sending());
    qd::ui::ProgressWindow* p = w.groupProgress();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), QStringLiteral(" 진행상태"));
    EXPECT_EQ(p->findChild<QGroupBox*>("GroupBoxTitle")->title(), QStringLiteral("단체발송 처리중입니다."));
    auto* count = p->findChild<QLabel*>("LabelCount");
    auto* bar = p->findChild<QProgressBar*>("ProgressBar");
    EXPECT_EQ(count->text(), QStringLiteral("0 / 4"));
    ASSERT_TRUE(port_.groupProgress);
    port_.groupProgress(2, 4, 0);
    EXPECT_EQ(count->text(), QStringLiteral("2 / 4"));
    port_.groupProgress(4, 4, 1);
    EXPECT_EQ(count->text(), QStringLiteral("4 / 4   (실패 1)"));
    EXPECT_EQ(bar->value(), bar->maximum());
    // Not holding the event loop: a timer set now fires while the send waits.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    QTest::qWait(30);
    EXPECT_TRUE(ticked);
    p->grab().save(QString::fromStdString(dir_.path() + "/sms_progress.png"));
    QTest::keyClick(p, Qt::Key_F12);
    EXPECT_EQ(port_.sendCancels, 1);  // its own send, not whatever the service runs
    EXPECT_EQ(port_.svc.cancels, 0);
    EXPECT_FALSE(p->isVisible());
    answering([&] { port_.held(); });
    EXPECT_FALSE(w.sending());
    EXPECT_EQ(w.groupProgress(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/sms_progress.png"));
    w.close();
}

TEST_F(SmsWindowTest, SettingWarningsAreShownWhenTheWindowOpens) {
    port_.warned = {"plain FTP"};
    TFormSLSms w(port_);
    w.show();
    for (int i = 0; i < 300 && w.LabelBalance->text().isEmpty(); ++i) QTest::qWait(10);  // login, balance
    EXPECT_TRUE(w.LabelStatus->text().startsWith(QStringLiteral("plain FTP")));
    w.close();
}

// The settings button is greyed, with the reason as its tip, for whoever may
// not change them; a supervisor's is live.
TEST_F(SmsWindowTest, TheSettingsButtonIsGreyedWithTheReasonForOthers) {
    qdtest::MemorySecrets secrets;
    const struct {
        bool store;
        bool supervisor;
        const char* tip;
    } cases[] = {
        {false, true, "문자서비스를 설정할 수 없습니다."},
        {true, false, "관리자만 사용할 수 있습니다."},
        {true, true, ""},
    };
    for (const auto& c : cases) {
        AccountPlace p;
        p.programFolder = prog_;
        p.secrets = c.store ? &secrets : nullptr;
        p.allowed = [sup = c.supervisor] { return sup; };
        installAccountPlace(p);
        TFormSLSms w(port_);
        w.show();
        EXPECT_EQ(w.BitBtnSetup->isEnabled(), std::string(c.tip).empty()) << c.tip;
        EXPECT_EQ(w.BitBtnSetup->toolTip(), QString::fromUtf8(c.tip));
        w.close();
    }
    installAccountPlace({});
}

TEST_F(SmsWindowTest, AnUnsupportedServiceSendsNothing) {
    port_.svc.isSupported = false;
    TFormSLSms w(port_);
    w.take(person());
    w.show();
    EXPECT_FALSE(w.BitBtnSend->isEnabled());
    EXPECT_EQ(w.LabelStatus->text(), QString::fromUtf8(kUnsupportedText));
    w.sendNow();
    EXPECT_TRUE(port_.sent.empty());
    w.close();
}

TEST_F(SmsWindowTest, TheKeptTextComesBackWholeAndRecipientsLoadFromASheet) {
    {
        TFormSLSms w(port_);
        w.show();
        w.CheckKeep->setChecked(true);
        w.MemoMessage->setPlainText(QStringLiteral("  첫 줄은 열일곱 글자를 훨씬 넘게 긴 줄입니다\n둘째 줄"));
        w.EditTitle->setText(QStringLiteral("제목"));
        w.close();
    }
    EXPECT_EQ(ini::readValue(prog_ + "LOG/SLSTRING.INI", "Munjane", "UserSave"), "Y");
    TFormSLSms again(port_);
    again.show();
    EXPECT_EQ(again.MemoMessage->toPlainText(),
              QStringLiteral("  첫 줄은 열일곱 글자를 훨씬 넘게 긴 줄입니다\n둘째 줄"));
    EXPECT_EQ(again.EditTitle->text(), QStringLiteral("제목"));
    for (int i = 0; i < 300 && again.LabelBalance->text().isEmpty(); ++i) QTest::qWait(10);  // login, balance
    EXPECT_TRUE(again.LabelBalance->text().startsWith(QStringLiteral("잔액 : 100,000원"))) << again.LabelBalance->text().toStdString();

    const std::string csv = dir_.path() + "/list.csv";
    {
        std::FILE* f = std::fopen(csv.c_str(), "wb");
        std::fputs("010-1111-2222,가\n02-123-4567,나\n01011112222,다\n,빈칸\n", f);
        std::fclose(f);
    }
    const QStringList said = answering([&] { again.loadRecipients(QString::fromStdString(csv)); });
    EXPECT_EQ(again.recipients().size(), 2u);
    EXPECT_EQ(again.EditRecipient->text(), QStringLiteral("단체발송(2)"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("휴대폰번호가 아니므로")));
    const QStringList bad = answering([&] { again.loadRecipients(QStringLiteral("/nonexistent/x.xlsx")); });
    ASSERT_EQ(bad.size(), 1);
    EXPECT_TRUE(bad[0].contains(QString::fromUtf8(kSheetOpenFailed)));
    EXPECT_EQ(again.recipients().size(), 2u);  // a file that cannot be read changes nothing
    again.grab().save(QStringLiteral("/tmp/smsui_window.png"));
    again.close();
}

// A long number sheet is read under the progress window; its stop keeps the
// list as it was and says the read was stopped.
TEST_F(SmsWindowTest, ASheetReadStoppedUnderTheProgressWindowKeepsTheList) {
    TFormSLSms w(port_);
    w.show();
    const std::string small = dir_.path() + "/two.csv", big = dir_.path() + "/big.csv";
    std::ofstream(small) << "010-1111-2222,가\n010-3333-4444,나\n";
    {
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 400000; ++i) out << "010-" << 1000 + i % 9000 << "-" << 1000 + i % 8999 << ",이름" << i << "\n";
    }
    answering([&] { w.loadRecipients(QString::fromStdString(small)); }, true, 0);
    ASSERT_EQ(w.recipients().size(), 2u);

    bool stopped = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (stopped || !m || m->objectName() != "FormProgress") return;
        stopped = true;
        QTest::keyClick(m, Qt::Key_F12);
    });
    stopper.start(0);
    const QStringList said = answering([&] { w.loadRecipients(QString::fromStdString(big)); });
    EXPECT_TRUE(stopped);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("중단"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("big.csv"))) << said[0].toStdString();
    EXPECT_EQ(w.recipients().size(), 2u);
    w.close();
}

TEST_F(SmsWindowTest, TheLibraryListsChoosesAndDeletes) {
    {
        store::Table t;
        openTable(t, TableId::SmsTexts, data_, false);
        addLibraryEntry(t, "배송", "배송이 완료되었습니다.\r\n감사합니다");
        addLibraryEntry(t, "광고", "이번 달 할인 안내");
    }
    TFormSLSMSMessage lib(data_, prog_ + "LOG/");
    ASSERT_TRUE(lib.opened());
    ASSERT_EQ(lib.GridMessages->rowCount(), 2);
    EXPECT_EQ(lib.GridMessages->item(0, 0)->text(), QStringLiteral("광고"));
    EXPECT_EQ(lib.LabelPosition->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(lib.Previews[1]->text(), QStringLiteral("배송이 완료되었습니다.\n감사합니다"));
    lib.show();
    lib.grab().save(QStringLiteral("/tmp/smsui_library.png"));

    lib.GridMessages->setCurrentCell(1, 0);
    const QStringList asked = answering([&] { lib.BitBtnDelete->click(); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("확실히 삭제하겠습니까")));
    EXPECT_EQ(lib.GridMessages->rowCount(), 1);

    lib.GridMessages->setCurrentCell(0, 0);
    lib.BitBtnSelect->click();
    EXPECT_EQ(lib.result(), QDialog::Accepted);
    EXPECT_EQ(lib.chosen(), "이번 달 할인 안내");

    // "문장저장하기" refuses an empty message and stores a written one with no group.
    const QStringList empty = answering([&] { EXPECT_FALSE(saveToLibrary(QStringLiteral("  \n"), nullptr)); });
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].contains(QString::fromUtf8(kLibraryEmptyMessage)));
    EXPECT_TRUE(saveToLibrary(QStringLiteral("새 문장\n둘째"), nullptr));
    store::Table t;
    openTable(t, TableId::SmsTexts, data_, false);
    const auto all = readLibrary(t);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].group, "");
    EXPECT_EQ(all[0].message, "새 문장\r\n둘째");
}

TEST_F(SmsWindowTest, TheSendLogFiltersAndSendsAFailedTextAgain) {
    const ScopedClock clock(DateTime{2026, 12, 13, 15, 0, 0, 0});
    {
        store::Table log;
        openSmsLog(log, data_, false);
        auto entry = [](const char* date, const char* phone, const char* name, bool sent, bool automatic) {
            SendLogEntry e;
            e.date = date;
            e.time = "10:00:00";
            e.service = "문자네";
            e.phone = phone;
            e.name = name;
            e.kind = "SMS";
            e.sent = sent;
            e.code = sent ? "1" : "-3";
            e.result = sent ? "SMS 전송을 완료하였습니다" : "보유캐쉬 모자름";
            e.automatic = automatic;
            e.sender = "02-111-2222";
            e.text = std::string("배차: ") + name;
            return e;
        };
        appendSendLog(log, {entry("2026.12.12", "010-1111-2222", "김기사", true, true),
                            entry("2026.12.13", "010-3333-4444", "이기사", false, true),
                            entry("2026.12.13", "010-5555-6666", "박기사", true, false)});
    }
    TFormSLSmsLog w(&port_);
    ASSERT_TRUE(w.opened());
    EXPECT_EQ(w.GridLog->rowCount(), 2);  // today only
    w.EditFrom->setText(QStringLiteral("2026.12.01"));
    w.search();
    EXPECT_EQ(w.GridLog->rowCount(), 3);
    w.ComboResult->setCurrentIndex(2);  // failed
    w.search();
    ASSERT_EQ(w.GridLog->rowCount(), 1);
    EXPECT_EQ(w.GridLog->item(0, 4)->text(), QStringLiteral("이기사"));
    EXPECT_EQ(w.MemoText->toPlainText(), QStringLiteral("배차: 이기사"));
    ASSERT_TRUE(w.BitBtnResend->isEnabled());
    w.ComboResult->setCurrentIndex(0);
    w.EditRecipient->setText(QStringLiteral("5555"));
    w.search();
    ASSERT_EQ(w.GridLog->rowCount(), 1);
    EXPECT_FALSE(w.BitBtnResend->isEnabled());  // it was sent
    w.EditRecipient->setText(QStringLiteral("김기사"));
    w.search();
    ASSERT_EQ(w.GridLog->rowCount(), 1);
    w.EditRecipient->clear();
    w.CheckAuto->setChecked(true);
    w.search();
    EXPECT_EQ(w.GridLog->rowCount(), 2);
    w.show();
    w.grab().save(QStringLiteral("/tmp/smsui_log.png"));

    w.CheckAuto->setChecked(false);
    w.ComboResult->setCurrentIndex(2);
    w.search();
    const QStringList said = answering([&] { w.resend(); }, true, 2);
    ASSERT_EQ(port_.sent.size(), 1u);
    EXPECT_FALSE(port_.automaticFlags[0]);
    ASSERT_EQ(port_.sent[0].recipients.size(), 1u);
    EXPECT_EQ(port_.sent[0].recipients[0].phone, "010-3333-4444");
    EXPECT_EQ(port_.sent[0].text, "배차: 이기사");
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains(QStringLiteral("다시 보내겠습니까")));
}

TEST_F(SmsWindowTest, FailuresOfAutomaticSendsGatherInOneNoticeThatDoesNotBlock) {
    showFailureNotice(FailureNotice{"문자 전송 실패: 010-1111-2222 알림이", 1, 1});
    showFailureNotice(FailureNotice{"문자 전송 실패: 010-3333-4444 김기사", 1, 1});
    TFormSLSmsNotice* n = failureNoticeWindow();
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QString text = n->MemoFailures->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("010-1111-2222 알림이")));
    EXPECT_TRUE(text.contains(QStringLiteral("010-3333-4444 김기사")));
    n->grab().save(QStringLiteral("/tmp/smsui_notice.png"));
    n->close();
    for (int i = 0; i < 50 && failureNoticeWindow(); ++i) QTest::qWait(10);
    EXPECT_EQ(failureNoticeWindow(), nullptr);
}

}  // namespace
}  // namespace qd::sms::ui
