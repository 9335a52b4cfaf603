// A call handed over by a later start is answered with its outcome: recorded,
// dropped by the caller-ID settings, or not taken because caller ID is off.
#include "cid/ui/callermain.h"
#include "shell/replies.h"
#include "shell/ui/shellapp.h"
#include "store/ini.h"
#include "support/modal.h"
#include "support/office.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using qd::shell::InstanceReply;
using qd::shell::ui::ShellApp;

namespace {

void pointAt(const qdtest::Office& office, const std::string& data) {
    std::ofstream(office.prog() + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
    // No unit port: COM1 would be this machine's first serial port.
    qd::ini::writeValue(office.prog() + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
}

bool says(const std::optional<InstanceReply>& r, const char* text) {
    return r && r->message.find(text) != std::string::npos;
}

TEST(ShellCallReply, RecordedOrDroppedByTheSettings) {
    qdtest::Office office;
    pointAt(office, office.data());
    qd::ini::writeValue(office.prog() + "LOG/SLCALLER.INI", "SET", "NOLEN", "Y");
    ShellApp shell(office.prog());
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;

    auto r = shell.handleRequest({"call", {"0311234567"}});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->message;
    EXPECT_TRUE(says(r, "\"0311234567\" was recorded")) << r->message;
    r = shell.handleRequest({"call", {"12"}});  // too short under NOLEN
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_TRUE(says(r, "not recorded")) << r->message;
    EXPECT_FALSE(shell.handleRequest({"call", {}}).value_or(InstanceReply{true, ""}).ok);
    EXPECT_EQ(shell.callerWindow()->model()->size(), 1);
    EXPECT_FALSE(shell.handleRequest({"show", {}}));  // nothing to answer
    shell.shutdown();
}

TEST(ShellCallReply, CallerIdOffRecordsNothingAndSaysSo) {
    qdtest::Office office({.data = false});
    std::filesystem::create_directories(office.data());
    pointAt(office, office.data());
    ShellApp shell(office.prog());
    qdtest::onModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });  // "no tables"
    shell.start();
    ASSERT_FALSE(shell.startResult().callerOn());
    const auto r = shell.handleRequest({"call", {"0311234567"}});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_TRUE(says(r, "caller ID is off")) << r->message;
}

TEST(ShellCallReply, RepliesTravelAsBytes) {
    for (const InstanceReply& r : {InstanceReply{true, "the call \"1\" was recorded"},
                                   InstanceReply{false, ""}}) {
        const std::string bytes = qd::shell::encodeReply(r);
        EXPECT_EQ(qd::shell::decodeReply(bytes), r);
    }
    for (const std::string bad : {std::string(), std::string("ok"), std::string("ok\0", 3),
                                  std::string("maybe\0x\0", 8), std::string("ok\0a\0b\0", 7)})
        EXPECT_FALSE(qd::shell::decodeReply(bad)) << bad;
}

}  // namespace
