#include "cid/network_protocols.h"
#include "store/ini.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qd::cid;

namespace {

TEST(Ncid, LinesIntoCalls) {
    struct Case {
        std::string line;
        bool call;
        bool replay;
        std::string number, dateTime, lineName, serial;
    };
    const std::vector<Case> cases = {
        {"CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*HONG*\r", true,
         false, "0311234567", "2026.12.13 12:45", "1", "n26121312451-0311234567"},
        {"CIDLOG: *DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*HONG*", true,
         true, "0311234567", "2026.12.13 12:45", "1", "n26121312451-0311234567"},
        {"CID: *DATE*01022027*TIME*0905*LINE*POTS*NMBR*PRIVATE*MESG*NONE*NAME*NO NAME*", true,
         false, "", "2027.01.02 09:05", "POTS", "n2701020905PO-"},
        // A very long number keeps its last digits within the serial's 24 characters.
        {"CID: *DATE*01022027*TIME*0905*LINE*-*NMBR*82-10-1234-5678-9999*NAME*X*", true, false,
         "82-10-1234-5678-9999", "2027.01.02 09:05", "", "n2701020905-123456789999"},
        {"CID: *DATE*13132026*TIME*1245*LINE*1*NMBR*0311234567*", false},  // month 13
        {"CID: *DATE*02302026*TIME*1245*LINE*1*NMBR*0311234567*", false},  // 30 February
        {"CID: *DATE*12132026*TIME*2460*LINE*1*NMBR*0311234567*", false},
        {"CID: *DATE*12132026*TIME*1245*LINE*1*NAME*X*", false},  // no number field
        {"CID: *DATE*1213*TIME*1245*NMBR*0311234567*", false},
        {"200 Server: ncidd (NCID) 1.0", false},
        {"300 End of call log", false},
        {"MSG: hello", false},
        {"\x01\x02garbage***", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto r = parseNcidLine(c.line);
        ASSERT_EQ(r.has_value(), c.call) << c.line;
        if (!r) continue;
        EXPECT_EQ(r->replay, c.replay) << c.line;
        EXPECT_EQ(r->call.buffered, c.replay) << c.line;
        EXPECT_EQ(r->call.number, c.number) << c.line;
        EXPECT_EQ(r->call.dateTime, c.dateTime) << c.line;
        EXPECT_EQ(r->call.lineName, c.lineName) << c.line;
        EXPECT_EQ(r->call.serial.substr(0, 24), c.serial.substr(0, 24)) << c.line;
        EXPECT_LE(r->call.serial.size(), 24u) << c.line;
        EXPECT_EQ(r->call.line, 0);
    }
}

TEST(Ami, MessagesAreCutAtBlankLinesAndKeepTheRest) {
    std::string buf =
        "Asterisk Call Manager/5.0.1\r\nResponse: Success\r\nMessage: Authentication "
        "accepted\r\n\r\nEvent: Newchannel\nChannelState: 4\n\nEvent: Hangup\r\nUniq";
    const auto m = takeAmiMessages(buf);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].at("Banner"), "Asterisk Call Manager/5.0.1");
    EXPECT_EQ(m[1].at("Message"), "Authentication accepted");
    EXPECT_EQ(m[2].at("ChannelState"), "4");
    EXPECT_EQ(buf, "Event: Hangup\r\nUniq");
    buf += "ueid: 1.2\r\n\r\n";
    const auto n = takeAmiMessages(buf);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].at("Uniqueid"), "1.2");
    EXPECT_TRUE(buf.empty());
}

TEST(Ami, RingingIncomingChannelsAreCalls) {
    const AmiMessage ring = {{"Event", "Newchannel"},     {"ChannelState", "4"},
                             {"CallerIDNum", "0311234567"}, {"Exten", "0212345678"},
                             {"Context", "from-trunk"},     {"Uniqueid", "1702.5"},
                             {"Linkedid", "1702.4"}};
    auto c = amiCall(ring, "");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->number, "0311234567");
    EXPECT_EQ(c->lineName, "0212345678");
    EXPECT_EQ(c->serial, "a1702.4");
    EXPECT_TRUE(amiCall(ring, "from-trunk").has_value());
    EXPECT_FALSE(amiCall(ring, "from-internal").has_value());

    AmiMessage m = ring;
    m["ChannelState"] = "0";  // down: an outgoing leg being set up
    EXPECT_FALSE(amiCall(m, "").has_value());
    m = ring;
    m["Event"] = "Hangup";
    EXPECT_FALSE(amiCall(m, "").has_value());
    m = ring;
    m.erase("Linkedid");
    EXPECT_EQ(amiCall(m, "")->serial, "a1702.5");
    m["CallerIDNum"] = "<unknown>";
    EXPECT_EQ(amiCall(m, "")->number, "");
    m.erase("Uniqueid");
    EXPECT_FALSE(amiCall(m, "").has_value());
}

TEST(Ami, ActionsRefuseLineBreaksThatWouldAddFields) {
    EXPECT_EQ(amiLoginAction("desk", "pw"),
              "Action: Login\r\nUsername: desk\r\nSecret: pw\r\nEvents: call\r\n\r\n");
    EXPECT_EQ(amiLoginAction("desk", "pw\r\nAction: Command"), "");
    EXPECT_EQ(amiOriginateAction("PJSIP/101", "from-internal", "0311234567", "qd1"),
              "Action: Originate\r\nActionID: qd1\r\nChannel: PJSIP/101\r\nContext: "
              "from-internal\r\nExten: 0311234567\r\nPriority: 1\r\nAsync: true\r\n\r\n");
    EXPECT_EQ(amiOriginateAction("PJSIP/101", "x", "031\nAction: Logoff", "qd1"), "");
    EXPECT_EQ(amiOriginateAction("", "x", "0311234567", "qd1"), "");
}

TEST(Backoff, DoublesUpToTheLimit) {
    const std::vector<std::pair<int, int>> cases = {{0, 1000}, {1, 2000}, {2, 4000},
                                                    {5, 32000}, {6, 60000}, {40, 60000}};
    for (const auto& [attempt, ms] : cases) EXPECT_EQ(reconnectDelayMs(attempt, 1000, 60000), ms);
}

TEST(NetworkSettings, ReadFromTheCallerFile) {
    qdtest::TempDir dir;
    const std::string path = dir.path() + "/LOG/SLCALLER.INI";
    auto s = readNetworkSourceSettings(dir.path());
    EXPECT_FALSE(s.ncidUsed);
    EXPECT_EQ(s.ncidPort, 3333);
    EXPECT_EQ(s.amiPort, 5038);
    qd::ini::update(path, [](qd::ini::IniFile& f) {
        f.setValue("NCID", "Use", "Y");
        f.setValue("NCID", "Host", " 192.168.0.5 ");
        f.setValue("NCID", "Port", "99999");  // not a port: the default
        f.setValue("AMI", "Use", "Y");
        f.setValue("AMI", "Host", "pbx");
        f.setValue("AMI", "Port", "5039");
        f.setValue("AMI", "User", "desk");
        f.setValue("AMI", "Context", "from-trunk");
        f.setValue("AMI", "Channel", "PJSIP/101");
    });
    s = readNetworkSourceSettings(dir.path());
    EXPECT_TRUE(s.ncidUsed);
    EXPECT_EQ(s.ncidHost, "192.168.0.5");
    EXPECT_EQ(s.ncidPort, 3333);
    EXPECT_TRUE(s.amiUsed);
    EXPECT_EQ(s.amiHost, "pbx");
    EXPECT_EQ(s.amiPort, 5039);
    EXPECT_EQ(s.amiUser, "desk");
    EXPECT_EQ(s.amiContext, "from-trunk");
    EXPECT_EQ(s.amiChannel, "PJSIP/101");
}

}  // namespace
