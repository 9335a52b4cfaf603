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

// Two calls from one number on one line in one minute, and two withheld
// callers in one minute, are calls of their own; a replay of the log, which
// comes first on every connection, gives each call the serial it was stored
// under, exactly once.
TEST(Ncid, CallsOfOneMinuteAreToldApartAndReplaysFindTheirCall) {
    const std::string a = "*DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*NAME*A*";
    const std::string hidden = "*DATE*12132026*TIME*1245*LINE*1*NMBR*PRIVATE*NAME*-*";
    const std::string other = "*DATE*12132026*TIME*1245*LINE*2*NMBR*0311234567*NAME*A*";
    auto serials = [](const std::vector<std::string>& lines) {
        NcidCallOrder order;
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            const auto c = parseNcidLine(l);
            EXPECT_TRUE(c.has_value()) << l;
            if (c) out.push_back(order.next(c->identity, c->replay));
        }
        return out;
    };
    const std::vector<std::string> live =
        serials({"CID: " + a, "CID: " + hidden, "CID: " + a, "CID: " + other, "CID: " + hidden});
    const std::vector<std::string> expected = {"n26121312451-0311234567", "n26121312451-",
                                               "n26121312451-311234567/2", "n26121312452-0311234567",
                                               "n26121312451-/2"};
    EXPECT_EQ(live, expected);
    for (const std::string& s : live) EXPECT_LE(s.size(), 24u);
    // The first call of an identity keeps the serial stored before there was
    // a count, so calls stored then are found by their replay.
    EXPECT_EQ(parseNcidLine("CID: " + a)->call.serial, expected[0]);

    // Reconnected: the log, then one more live call.
    const std::vector<std::string> again =
        serials({"CIDLOG: " + a, "CIDLOG: " + hidden, "CIDLOG: " + a, "CIDLOG: " + other,
                 "CIDLOG: " + hidden, "CID: " + a});
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 5), expected);
    EXPECT_EQ(again[5], "n26121312451-311234567/3");

    // A server that sends seconds: they are part of the identity.
    const auto sec = parseNcidLine("CID: *DATE*12132026*TIME*124507*LINE*1*NMBR*0311234567*");
    ASSERT_TRUE(sec.has_value());
    EXPECT_EQ(sec->call.dateTime, "2026.12.13 12:45");
    EXPECT_EQ(sec->call.serial, "n2612131245071-311234567");
    EXPECT_FALSE(parseNcidLine("CID: *DATE*12132026*TIME*124567*LINE*1*NMBR*0311234567*"));
}

// The counts of one connection stay bounded whatever the server sends: the
// oldest minutes go first.
TEST(Ncid, CallOrderKeepsABoundedNumberOfIdentities) {
    NcidCallOrder order;
    for (std::size_t i = 0; i < NcidCallOrder::kMaxIdentities + 100; ++i)
        order.next("n2612131245-" + std::to_string(1000000 + i), false);
    EXPECT_EQ(order.size(), NcidCallOrder::kMaxIdentities);
    // A later minute's count goes on after the bound was reached.
    EXPECT_EQ(order.next("n2612131300-0311234567", false), "n2612131300-0311234567");
    EXPECT_EQ(order.next("n2612131300-0311234567", false), "n2612131300-0311234567/2");
    // The log line of a call that came live before it finds that call.
    EXPECT_EQ(order.next("n2612131300-0311234567", true), "n2612131300-0311234567");
    const auto huge = parseNcidLine("CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*" +
                                    std::string(3000, '7') + "*");
    ASSERT_TRUE(huge.has_value());
    EXPECT_LE(huge->identity.size(), 50u);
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

    // A channel announced Down rings later: its Newstate is the call.
    struct Case {
        std::string event, state;
        bool call;
    };
    for (const Case& c : std::vector<Case>{{"Newchannel", "0", false},
                                           {"Newstate", "4", true},
                                           {"Newstate", "5", true},
                                           {"Newstate", "6", false},
                                           {"Newchannel", "5", true},
                                           {"Hangup", "4", false}}) {
        m = ring;
        m["Event"] = c.event;
        m["ChannelState"] = c.state;
        const auto got = amiCall(m, "from-trunk");
        EXPECT_EQ(got.has_value(), c.call) << c.event << " " << c.state;
        if (got) {
            EXPECT_EQ(got->serial, "a1702.4");
        }
    }
    EXPECT_EQ(amiPingAction("qd7"), "Action: Ping\r\nActionID: qd7\r\n\r\n");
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
        f.setValue("AMI", "DialContext", "from-internal");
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
    EXPECT_EQ(s.amiDialContext, "from-internal");
    EXPECT_EQ(s.amiChannel, "PJSIP/101");
}

}  // namespace
