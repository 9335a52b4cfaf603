// " 문자서비스 설정": what it shows of this PC's account (never a stored
// password), the save into SLUSER.INI and the store, a refusal with its
// field, the unsupported services, and the trial that answers in the window.
#include "sms/ui/smssetup.h"

#include "store/ini.h"
#include "support/modal.h"
#include "support/tempdir.h"

#include "sms/fake_transport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/grabs.h"

#include <gtest/gtest.h>

namespace qd::sms::ui {
namespace {

// A service whose login and balance answer from the event loop, or never.
class TrialService : public SmsService {
public:
    bool answers = true;
    ServiceId id() const override { return ServiceId::Munjane; }
    std::string name() const override { return "문자네"; }
    bool supported() const override { return true; }
    void login(std::function<void(LoginResult)> done) override {
        if (answers) QTimer::singleShot(0, [done] { done(LoginResult{true, 1, {}}); });
    }
    void balance(std::function<void(Balance)> done) override {
        QTimer::singleShot(0, [done] { done(Balance{true, 30000, 20, 50, 200, 0, {}}); });
    }
    void send(const Message&, std::function<void(SendReport)>, std::function<void(int, int, int)>) override {}
    void cancel() override {}
    std::string accountPageUrl(AccountPage) const override { return {}; }
};

class SmsSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = dir_.path() + "/prog/";
        ini::IniFile f;
        f.setValue("SMS", "SMS", "5");
        f.setValue("SMS", "User5ID", "office5");
        f.setValue("SMS", "MunjaneURL", "https://sms.test");
        f.save(prog_ + "LOG/SLUSER.INI");
        secrets_.values["sms/User5Pass"] = "stored&pw";
    }
    AccountPlace place() {
        AccountPlace p;
        p.programFolder = prog_;
        p.secrets = &secrets_;
        p.trialService = [this](const ServiceSettings& s, std::string password) -> std::unique_ptr<SmsService> {
            tried_ = s;
            triedPassword_ = password;
            auto t = std::make_unique<TrialService>();
            t->answers = answers_;
            return t;
        };
        p.saved = [this] { ++saved_; };
        return p;
    }
    std::string ini() {
        std::ifstream in(prog_ + "LOG/SLUSER.INI", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Answers the message windows f shows (Yes); their texts.
    QStringList answering(const std::function<void()>& f) {
        QStringList texts;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                texts.append(qdtest::labelsOf(d));
                d->accept();
            }
        });
        timer.start(10);
        f();
        QTest::qWait(30);
        return texts;
    }

    qdtest::TempDir dir_;
    std::string prog_;
    qdtest::MemorySecrets secrets_;
    ServiceSettings tried_;
    std::string triedPassword_;
    bool answers_ = true;
    int saved_ = 0;
};

TEST_F(SmsSetupTest, ShowsTheAccountWithoutItsPasswordAndSavesATypedOneOnlyToTheStore) {
    TFormSLSmsSetup w(place());
    w.show();
    qdtest::keepGrab(w, QStringLiteral("smssetup.png"));
    EXPECT_EQ(w.ComboService->currentIndex(), 4);
    EXPECT_EQ(w.EditAccount->text(), QStringLiteral("office5"));
    EXPECT_TRUE(w.EditPassword->text().isEmpty());
    EXPECT_EQ(w.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w.EditPassword->placeholderText().contains(QStringLiteral("저장되어 있음")));
    EXPECT_TRUE(w.CheckRemovePassword->isEnabled());
    EXPECT_EQ(w.EditServer->text(), QStringLiteral("https://sms.test"));
    EXPECT_FALSE(w.GroupFtp->isEnabled());  // M-Soft's only
    for (QLineEdit* e : w.findChildren<QLineEdit*>())
        EXPECT_FALSE(e->text().contains(QStringLiteral("stored&pw"))) << e->objectName().toStdString();
    w.grab().save(QString::fromStdString(dir_.path() + "/sms_setup.png"));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/sms_setup.png"));

    // Surem: shown as not working here; back to Munjane keeps what was typed.
    w.EditPassword->setText(QStringLiteral("new&pw"));
    w.ComboService->setCurrentIndex(0);
    EXPECT_TRUE(w.LabelState->text().contains(QString::fromUtf8(kUnsupportedText)));
    EXPECT_FALSE(w.EditServer->isEnabled());
    EXPECT_TRUE(w.EditAccount->text().isEmpty());
    w.ComboService->setCurrentIndex(4);
    EXPECT_EQ(w.EditAccount->text(), QStringLiteral("office5"));

    // A refusal goes to its field and writes nothing.
    w.CheckUseSender->setChecked(true);
    const std::string before = ini();
    QStringList said = answering([&] { EXPECT_FALSE(w.save()); });
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("보내는 사람 번호를 입력"))) << said[0].toStdString();
    EXPECT_EQ(w.focusWidget(), w.EditSender);
    EXPECT_EQ(ini(), before);
    EXPECT_EQ(secrets_.values.at("sms/User5Pass"), "stored&pw");

    w.EditSender->setText(QStringLiteral("02-555-1234"));
    said = answering([&] { EXPECT_TRUE(w.save()); });
    EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
    EXPECT_EQ(saved_, 1);
    EXPECT_EQ(secrets_.values.at("sms/User5Pass"), "new&pw");
    const std::string text = ini();
    EXPECT_EQ(text.find("new&pw"), std::string::npos);
    EXPECT_EQ(text.find("stored&pw"), std::string::npos);
    EXPECT_NE(text.find("UserTele=02-555-1234"), std::string::npos);
    EXPECT_NE(text.find("OKTele=Y"), std::string::npos);
}

TEST_F(SmsSetupTest, TheTrialUsesWhatIsShownAndAnswersInTheWindow) {
    TFormSLSmsSetup w(place());
    w.show();
    w.EditServer->setText(QStringLiteral("https://other.test"));
    w.tryNow();
    EXPECT_TRUE(w.trying());
    EXPECT_FALSE(w.BitBtnTrial->isEnabled());
    for (int i = 0; i < 300 && w.trying(); ++i) QTest::qWait(10);
    EXPECT_EQ(tried_.baseUrl, "https://other.test");
    EXPECT_EQ(tried_.account, "office5");
    EXPECT_EQ(triedPassword_, "stored&pw");  // nothing typed: the stored one
    EXPECT_TRUE(w.LabelTrial->text().contains(QStringLiteral("잔액 : 30,000원"))) << w.LabelTrial->text().toStdString();
    EXPECT_TRUE(w.BitBtnTrial->isEnabled());
    EXPECT_EQ(ini().find("other.test"), std::string::npos);  // a trial saves nothing

    // A password typed is tried; a service that never answers is told after its time-out.
    answers_ = false;
    w.EditPassword->setText(QStringLiteral("typed"));
    w.EditTimeOut->setText(QStringLiteral("1"));
    w.tryNow();
    EXPECT_EQ(triedPassword_, "typed");
    for (int i = 0; i < 600 && w.trying(); ++i) QTest::qWait(10);
    EXPECT_FALSE(w.trying());
    EXPECT_TRUE(w.LabelTrial->text().contains(QStringLiteral("응답하지 않습니다"))) << w.LabelTrial->text().toStdString();

    // Nothing to try with: said at once, no service made.
    tried_ = {};
    w.ComboService->setCurrentIndex(2);  // Namoo
    w.tryNow();
    EXPECT_FALSE(w.trying());
    EXPECT_EQ(w.LabelTrial->text(), QString::fromUtf8(kUnsupportedText));
    EXPECT_TRUE(tried_.baseUrl.empty());
}

TEST_F(SmsSetupTest, OnlyThoseAllowedOpenIt) {
    AccountPlace p = place();
    p.allowed = [] { return false; };
    installAccountPlace(p);
    QStringList said = answering([&] { EXPECT_FALSE(openSmsSetup(nullptr)); });
    installAccountPlace({});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("관리자만")));
}

}  // namespace
}  // namespace qd::sms::ui
