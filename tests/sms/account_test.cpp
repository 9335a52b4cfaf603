// This PC's SMS account: the rules of the settings window, what goes into
// SLUSER.INI and what only into the secrets store, and the trial.
#include "sms/account.h"

#include "sms/sms_service.h"
#include "store/ini.h"
#include "store/secrets.h"

#include "sms/fake_transport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qd::sms;
using qdtest::answer;
using qdtest::FakeHttp;
using qdtest::MemorySecrets;

namespace {

AccountForm munjane() {
    AccountForm f;
    f.service = ServiceId::Munjane;
    f.account() = "office1";
    f.password().typed = "pw&=1";
    f.useSender = true;
    f.sender = "02-555-1234";
    f.munjaneUrl = "https://sms.test";
    return f;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(SmsAccount, RulesRefuseWhatCannotWorkAndWarnOfWhatCannotSend) {
    const struct {
        const char* name;
        std::function<void(AccountForm&)> change;
        std::string refusal;  // part of it; empty: accepted
        AccountField field;
        std::string warning;  // part of one warning; empty: none at all
    } cases[] = {
        {"complete", [](AccountForm&) {}, "", AccountField::None, ""},
        {"no id", [](AccountForm& f) { f.account().clear(); f.password().typed.reset(); }, "", AccountField::None,
         "아이디가 없으면"},
        {"password without id", [](AccountForm& f) { f.account().clear(); }, "먼저 아이디", AccountField::Account, ""},
        {"id without password", [](AccountForm& f) { f.password().typed.reset(); }, "", AccountField::None,
         "비밀번호가 없으면"},
        {"stored password removed", [](AccountForm& f) { f.password() = {true, std::nullopt, true}; }, "",
         AccountField::None, "비밀번호가 없으면"},
        {"line break in password", [](AccountForm& f) { f.password().typed = "a\nb"; }, "줄바꿈",
         AccountField::Password, ""},
        {"password CP949 cannot carry", [](AccountForm& f) { f.password().typed = "pw😀"; }, "쓸 수 없는 글자",
         AccountField::Password, ""},
        {"sender asked for but blank", [](AccountForm& f) { f.sender = " "; }, "보내는 사람 번호를 입력",
         AccountField::Sender, ""},
        {"sender with letters", [](AccountForm& f) { f.sender = "02-ABC-1234"; }, "숫자와 -", AccountField::Sender,
         ""},
        {"sender too short", [](AccountForm& f) { f.sender = "1234"; }, "8~12자리", AccountField::Sender, ""},
        {"address without scheme", [](AccountForm& f) { f.munjaneUrl = "sms.test:8443/api"; }, "",
         AccountField::None, ""},
        {"credentials in the address", [](AccountForm& f) { f.munjaneUrl = "https://office1:pw@sms.test"; },
         "아이디나 비밀번호", AccountField::Server, ""},
        {"query in the address", [](AccountForm& f) { f.munjaneUrl = "https://sms.test/?sId=x"; }, "?",
         AccountField::Server, ""},
        {"other scheme", [](AccountForm& f) { f.munjaneUrl = "ftp://sms.test"; }, "https://",
         AccountField::Server, ""},
        {"bad port", [](AccountForm& f) { f.munjaneUrl = "https://sms.test:70000"; }, "포트", AccountField::Server,
         ""},
        {"plain http", [](AccountForm& f) { f.munjaneUrl = "http://sms.test"; }, "", AccountField::None,
         "https가 아닙니다"},
        {"no address", [](AccountForm& f) { f.munjaneUrl.clear(); }, "", AccountField::None, "서버 주소가 없으면"},
        {"time-out zero", [](AccountForm& f) { f.timeoutSeconds = "0"; }, "1초에서 600초", AccountField::TimeOut,
         ""},
        {"missing CA file", [](AccountForm& f) { f.caFile = "/nowhere/ca.pem"; }, "CA 파일이 없습니다",
         AccountField::CaFile, ""},
        {"unsupported service, nothing else", [](AccountForm& f) { f.service = ServiceId::Namoo; }, "",
         AccountField::None, ""},
        {"FTP host as an address", [](AccountForm& f) { f.ftpHost = "ftps://ftp.test"; }, "서버 이름만",
         AccountField::FtpHost, ""},
        {"FTP host without user", [](AccountForm& f) { f.ftpHost = "ftp.test"; }, "FTP 사용자를 입력",
         AccountField::FtpUser, ""},
        {"FTP bad port", [](AccountForm& f) { f.ftpHost = "ftp.test"; f.ftpUser = "u"; f.ftpPort = "x"; },
         "FTP 포트", AccountField::FtpPort, ""},
        {"plain FTP", [](AccountForm& f) {
             f.ftpHost = "ftp.test"; f.ftpUser = "u"; f.ftpPassword.typed = "p"; f.ftpPlain = true; },
         "", AccountField::None, "암호화되지 않은 FTP"},
        {"M-Soft: FTP checked even without a host", [](AccountForm& f) {
             f.service = ServiceId::MSoft; f.account() = "m"; f.password().typed = "p";
             f.msoftUrl = "https://m.test"; f.ftpPort = "0"; },
         "FTP 포트", AccountField::FtpPort, ""},
    };
    for (const auto& c : cases) {
        AccountForm f = munjane();
        c.change(f);
        const AccountCheck r = checkAccount(f, [](const std::string& p) { return p == "/etc/ca.pem"; });
        if (c.refusal.empty()) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << r.refusal;
        } else {
            EXPECT_NE(r.refusal.find(c.refusal), std::string::npos) << c.name << ": " << r.refusal;
            EXPECT_EQ(r.field, c.field) << c.name;
            continue;
        }
        if (c.warning.empty()) {
            EXPECT_TRUE(r.warnings.empty()) << c.name << ": " << r.warnings.front();
        } else {
            ASSERT_EQ(r.warnings.size(), 1u) << c.name;
            EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << c.name << ": " << r.warnings[0];
        }
    }
}

TEST(SmsAccount, PasswordsGoOnlyToTheStoreAndTheSettingsAreReadBackByTheSender) {
    qdtest::TempDir dir;
    const std::string program = dir.path() + "/prog/";
    const std::string ini = program + "LOG/SLUSER.INI";
    MemorySecrets secrets;
    {
        // An old program's settings: a scrambled password, other keys and sections.
        qd::ini::IniFile f;
        f.setValue("SERVER", "ServerName", "/data/");
        f.setValue("SMS", "SMS", "4");
        f.setValue("SMS", "User4ID", "old4");
        f.setValue("SMS", "User4Pass", qd::store::scrambleIniValue("oldpw4"));
        f.setValue("SMS", "Other", "kept");
        f.save(ini);
    }
    AccountForm form = readAccount(program, secrets);
    EXPECT_TRUE(form.readProblem.empty()) << form.readProblem;
    EXPECT_EQ(form.service, ServiceId::MSoft);
    EXPECT_EQ(form.account(), "old4");
    EXPECT_TRUE(form.password().stored);       // moved into the store on reading
    EXPECT_FALSE(form.password().typed.has_value());  // the form never holds it
    EXPECT_EQ(secrets.values.at("sms/User4Pass"), "oldpw4");
    EXPECT_EQ(form.secretsWhere, "memory");

    // Another service chosen, its password typed; the old service's left alone;
    // the FTP account with its password.
    form.service = ServiceId::Munjane;
    form.account() = "office5";
    form.password().typed = "new&pw5";
    form.useSender = true;
    form.sender = "02-555-1234";
    form.munjaneUrl = "sms.test/api/";
    form.timeoutSeconds = "12";
    form.ftpHost = "ftp.test";
    form.ftpPort = "990";
    form.ftpUser = "up";
    form.ftpPassword.typed = "ftp&pw";
    ASSERT_TRUE(checkAccount(form).ok());
    ASSERT_TRUE(saveAccount(form, program, secrets).ok);
    EXPECT_EQ(secrets.values.at("sms/User5Pass"), "new&pw5");
    EXPECT_EQ(secrets.values.at("sms/User4Pass"), "oldpw4");
    EXPECT_EQ(secrets.values.at(kFtpPasswordKey), "ftp&pw");

    const std::string text = bytesOf(ini);
    for (const char* secret : {"new&pw5", "oldpw4", "ftp&pw"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(text.find(qd::store::scrambleIniValue("oldpw4")), std::string::npos);
    const auto f = qd::ini::IniFile::load(ini);
    EXPECT_FALSE(f.has("SMS", "User4Pass"));
    EXPECT_FALSE(f.has("SMS", "User5Pass"));
    EXPECT_EQ(f.value("SMS", "Other"), "kept");
    EXPECT_EQ(f.value("SERVER", "ServerName"), "/data/");
    EXPECT_EQ(f.value("SMS", "User4ID"), "old4");
    EXPECT_EQ(f.value("SMS", "UserSID"), "_");
    EXPECT_EQ(f.value("SMS", "OKTele"), "Y");
    EXPECT_EQ(f.value("SMS", "UserTele"), "02-555-1234");

    const ServiceSettings s = readServiceSettings(program);
    EXPECT_EQ(s.service, ServiceId::Munjane);
    EXPECT_EQ(s.account, "office5");
    EXPECT_EQ(s.baseUrl, "https://sms.test/api");
    EXPECT_EQ(s.timeoutMs, 12000);
    EXPECT_EQ(s.passwordKey, "sms/User5Pass");
    EXPECT_EQ(s.ftp.host, "ftp.test");
    EXPECT_EQ(s.ftp.port, 990);
    EXPECT_FALSE(s.ftp.plain);
    EXPECT_EQ(s.ftp.user, "up");
    // What the trial would use is what the sender will read.
    EXPECT_EQ(settingsOf(form).baseUrl, s.baseUrl);
    EXPECT_EQ(trialPassword(form, secrets).value(), "new&pw5");

    // Read again: nothing typed; an empty typing keeps, "remove" deletes.
    AccountForm again = readAccount(program, secrets);
    EXPECT_TRUE(again.password().stored);
    EXPECT_EQ(trialPassword(again, secrets).value(), "new&pw5");
    again.password().typed = "";
    ASSERT_TRUE(saveAccount(again, program, secrets).ok);
    EXPECT_EQ(secrets.values.at("sms/User5Pass"), "new&pw5");
    again.ftpPassword.remove = true;
    ASSERT_TRUE(saveAccount(again, program, secrets).ok);
    EXPECT_EQ(secrets.values.count(kFtpPasswordKey), 0u);
    EXPECT_FALSE(readAccount(program, secrets).ftpPassword.stored);
}

TEST(SmsAccount, AStoreThatRefusesLeavesTheSettingsFileAsItWas) {
    qdtest::TempDir dir;
    const std::string program = dir.path() + "/prog/";
    MemorySecrets secrets;
    AccountForm form = munjane();
    ASSERT_TRUE(saveAccount(form, program, secrets).ok);
    const std::string before = bytesOf(program + "LOG/SLUSER.INI");
    secrets.refuse = true;
    form.account() = "changed";
    form.password().typed = "other";
    const SaveOutcome r = saveAccount(form, program, secrets);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("locked"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find("other"), std::string::npos);
    EXPECT_EQ(bytesOf(program + "LOG/SLUSER.INI"), before);
}

TEST(SmsAccount, TheTrialLogsInReadsTheBalanceAndSaysSoPlainly) {
    const struct {
        ServiceId id;
        std::vector<std::string> replies;
        bool ok;
        std::string text;  // part of the answer
    } cases[] = {
        {ServiceId::Munjane, {"1|C", "1|25000|20.00|50.00|200.00|0"}, true, "잔액 : 25,000원  (SMS 1,250건)"},
        {ServiceId::Munjane, {"2|"}, false, "아이디 또는 비밀번호를 다시 확인하세요"},
        {ServiceId::Munjane, {"1|C", "garbage"}, false, "로그인에 성공하였습니다.\n현재 잔액조회가 안됩니다"},
        {ServiceId::MSoft, {"3"}, false, "서버접속불능"},
        {ServiceId::Namoo, {}, false, kUnsupportedText},
    };
    for (const auto& c : cases) {
        FakeHttp http;
        for (const auto& r : c.replies) http.replies.push_back(answer(r));
        ServiceSettings s;
        s.service = c.id;
        s.account = "office1";
        s.baseUrl = "https://sms.test";
        Services sv;
        sv.http = &http;
        auto service = makeService(s, "pw", sv);
        bool answered = false, ok = !c.ok;
        std::string text;
        tryAccount(*service, [&](bool good, std::string t) {
            answered = true;
            ok = good;
            text = std::move(t);
        });
        http.pump();
        ASSERT_TRUE(answered) << c.text;
        EXPECT_EQ(ok, c.ok) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(text.find("pw"), std::string::npos);
    }
}
