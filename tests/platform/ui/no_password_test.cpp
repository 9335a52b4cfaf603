// A send with a known password leaves it in no file of the program or data
// folder: not the settings (an old INI copy is moved out), not the send log.
#include "platform/secret_stores.h"
#include "platform/sms_transport.h"
#include "store/ini.h"
#include "store/secrets.h"

#include "support/http_server.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qd::sms;
using qdtest::HttpServer;

namespace {

std::vector<std::string> filesHolding(const std::string& folder, const std::vector<std::string>& needles) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        for (const auto& n : needles)
            if (bytes.find(n) != std::string::npos) found.push_back(e.path().string() + " holds " + n);
    }
    return found;
}

}  // namespace

TEST(SmsSecrets, NoPasswordInTheProgramOrDataFolderAfterSends) {
    qdtest::TempDir dir;
    const std::string program = dir.path() + "/prog/", data = dir.path() + "/data/";
    std::filesystem::create_directories(data);
    const std::string password = "Zq7&pw=Secret";
    HttpServer server;
    ASSERT_TRUE(server.start(false));
    int sends = 0;
    server.handler = [&](const HttpServer::Request& rq) {
        if (rq.path == "/csmember/Login_proc.asp") return HttpServer::reply("1|CID");
        return HttpServer::reply(++sends == 1 ? "1|1|" : "-2|bad|0");
    };
    qd::ini::IniFile f;
    f.setValue("SMS", "SMS", "5");
    f.setValue("SMS", "User5ID", "office1");
    f.setValue("SMS", "User5Pass", qd::store::scrambleIniValue(password));
    f.setValue("SMS", "MunjaneURL", server.baseUrl().toStdString());
    f.save(program + "LOG/SLUSER.INI");
    qd::platform::setSecretStoreForTests(qd::platform::makeFileSecretStore(dir.path() + "/config/quickdesk"));

    auto sender = qd::platform::makeSmsSender(program, data, "OPER");
    int done = 0;
    for (int i = 0; i < 2; ++i) {
        Message m;
        m.recipients = {{"010-1234-5678", "고객", ""}};
        m.text = "배차되었습니다";
        m.sender = "0212345678";
        sender->send(m, [&](SendReport) { ++done; });
    }
    TxSMS away;
    away.mode = "P";
    away.phone = "010-2222-3333";
    away.message = "외출중";
    away.sender = "0212345678";
    sender->sendAutomatic(away, [&](SendReport) { ++done; });
    ASSERT_TRUE(HttpServer::waitUntil([&] { return done == 3; }));
    EXPECT_GE(server.requests.size(), 4u);

    const std::vector<std::string> forms = {password, qd::store::scrambleIniValue(password), "Zq7%26pw%3dSecret",
                                            "Secret"};
    EXPECT_EQ(filesHolding(program, forms), std::vector<std::string>{});
    EXPECT_EQ(filesHolding(data, forms), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(data + "SLSMSLOG.DBF"));
    // It went to the service, and it is in the secrets store outside both folders.
    EXPECT_NE(server.requests[0].body.indexOf("Zq7%26pw%3dSecret"), -1);
    EXPECT_EQ(qd::platform::secretStore().get("sms/User5Pass").value, password);
    qd::platform::setSecretStoreForTests(nullptr);
}
