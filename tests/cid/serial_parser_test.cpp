#include "cid/serial_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qd {

// Readable failure messages.
void PrintTo(const SerialCall& c, std::ostream* os) {
    *os << "call(port " << c.port << ", line " << c.line << ", \"" << c.number << "\", "
        << c.dateTime << ", \"" << c.recordFlag << "\")";
}
void PrintTo(const UnitAnswer& a, std::ostream* os) {
    *os << "answer(port " << a.port << ", " << a.workingName << ")";
}
void PrintTo(const SendToPorts& s, std::ostream* os) { *os << "send(" << s.bytes << ")"; }
void PrintTo(const LineNoise& n, std::ostream* os) {
    *os << "noise(port " << n.port << ", " << n.count << ")";
}

namespace {

using namespace std::string_literals;

const DateTime kNow{2024, 1, 2, 9, 15, 30, 0};
const std::string kNowText = "2024.01.02 09:15";

SerialEvent call(int line, const std::string& number, const std::string& at = kNowText,
                 const std::string& flag = "") {
    return SerialCall{1, line, number, at, flag};
}
SerialEvent answer(UnitType type) { return UnitAnswer{1, unitWorkingName(type, 1)}; }
const SerialEvent kAck = SendToPorts{"SIE"};
SerialEvent noise(int count) { return LineNoise{1, count}; }

// A Call Keeper frame around a payload given in the clear.
std::string keeperFrame(const std::string& plain) {
    return "\x80\x81"s + char(plain.size()) + callKeeperScramble(plain);
}

struct FrameCase {
    std::string name;
    UnitType type;
    std::string bytes;
    std::vector<SerialEvent> expected;
    bool check = false;  // the unit check was started before
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

std::vector<FrameCase> frameCases() {
    const UnitType zev = UnitType::Zev, keeper = UnitType::CallKeeper,
                   star = UnitType::CallStarBuffer, usb = UnitType::CallStarUsb,
                   ldk = UnitType::KeyPhone;
    const std::string usbPad(7, ' ');
    return {
        // 2- and 4-line unit: the top bits of each byte are the line.
        {"zev_line2", zev, "\x50\x71\x72\x73\x5F", {call(2, "123")}},
        {"zev_line1", zev, "\x10\x31\x31\x34\x1F", {call(1, "114")}},
        {"zev_line3", zev, "\x90\xB0\xB2\xB1\xB2\xB3\x9F", {call(3, "02123")}},
        {"zev_line4", zev, "\xD0\xF0\xF1\xF0\xF9\xDF", {call(4, "0109")}},
        {"zev_interleaved", zev, "\x10\x50\x30\x71\x32\x72\x32\x1F\x73\x5F",
         {call(1, "022"), call(2, "123")}},
        // What is no plausible number is line noise: counted, never a call.
        {"zev_empty", zev, "\x10\x1F", {noise(1)}},
        {"zev_letters", zev, "\x10\x31\x32\x41\x1F\x10\x32\x33\x34\x1F",
         {noise(1), call(1, "234")}},
        {"zev_control_bytes", zev, "\x10\x31\x05\x32\x33\x1F", {noise(1)}},
        {"zev_too_short", zev, "\x10\x31\x32\x1F\x10\x33\x1F", {noise(1), noise(2)}},
        {"zev_question_mark", zev, "\x10\x3F\x1F", {call(1, "?")}},
        {"zev_end_without_start", zev, "\x31\x1F\x10\x33\x33\x33\x1F", {call(1, "333")}},
        // Call Keeper: scrambled payload with 0x02, digit count and digits.
        {"keeper_call", keeper, keeperFrame("\x01" "0102\x02\x0B" "01012345678"),
         {call(1, "01012345678")}},
        {"keeper_no_stx", keeper, keeperFrame("0101"), {call(1, "0000000000")}},
        {"keeper_count_16", keeper, keeperFrame("\x02\x10" "0101234567890123"),
         {call(1, "0000000000")}},
        {"keeper_withheld_mark", keeper, keeperFrame("\x02\x03" "P  "), {call(1, "P")}},
        {"keeper_length_1", keeper, keeperFrame("\x02"), {}},
        {"keeper_count_past_payload", keeper, keeperFrame("\x02\x0A" "0101"), {}},
        {"keeper_resync_header", keeper, "\x80\x80\x81\x00\x80"s + keeperFrame("\x02\x03" "123"),
         {call(1, "123")}},
        {"keeper_noise_digits", keeper, keeperFrame("\x02\x04" "1\x7f" "23"), {noise(1)}},
        {"keeper_check_answer", keeper, "\x80\x81\x03\x11\x22\x20", {answer(keeper)}, true},
        {"keeper_blank_end_without_check", keeper, "\x80\x81\x03\x11\x22\x20",
         {call(1, "0000000000")}},
        // Call-memory unit: "S" kind line MMDDhhmm number "E", acknowledged with "SIE".
        {"star_ringing", star, "SI10102093001012345678E", {kAck, call(1, "01012345678", "2024.01.02 09:30")}},
        {"star_padded_number", star, "SI4010209300212345    E", {kAck, call(4, "0212345", "2024.01.02 09:30")}},
        {"star_memory_last_year", star, "SM21231235901012345678E",
         {kAck, call(2, "01012345678", "2023.12.31 23:59", "B")}},
        {"star_memory_this_year", star, "SM20101080001012345678E",
         {kAck, call(2, "01012345678", "2024.01.01 08:00", "B")}},
        {"star_answer", star, "SB01E", {kAck, answer(star)}},
        {"star_line5", star, "SI50102093001012345678E", {kAck}},
        {"star_short", star, "SI1010E", {kAck}},
        {"star_end_without_start", star, "ESI10102093001012345678E",
         {kAck, kAck, call(1, "01012345678", "2024.01.02 09:30")}},
        {"star_bad_unit_clock", star, "SI10000000001012345678E", {kAck, call(1, "01012345678")}},
        {"star_number_with_dashes", star, "SI101020930010-1234-5678E",
         {kAck, call(1, "010-1234-5678", "2024.01.02 09:30")}},
        {"star_blank_clock", star, "SI1        P E", {kAck, call(1, "P")}},
        {"star_letters_in_clock", star, "SI1ab0209300212345678E", {kAck, call(1, "0212345678")}},
        // A unit clock a little behind at New Year keeps last year's date.
        {"star_ringing_clock_behind", star, "SI11231235901012345678E",
         {kAck, call(1, "01012345678", "2023.12.31 23:59")}},
        // USB unit: STX line kind number ETX.
        {"usb_call", usb, "\x02" "1I01012345678" + usbPad + "\x03", {call(1, "01012345678")}},
        {"usb_line4", usb, "\x02" "4I0212345678" + usbPad + "\x03", {call(4, "0212345678")}},
        {"usb_answer", usb, "\x02 P" + std::string(18, ' ') + "\x03", {answer(usb)}},
        {"usb_withheld_letter", usb, "\x02" "1IP" + usbPad + "\x03", {call(1, "P")}},
        {"usb_dashes", usb, "\x02" "2I010-1234-5678\x03", {call(2, "010-1234-5678")}},
        {"usb_line0", usb, "\x02" "0I01012345678\x03", {}},
        {"usb_line5", usb, "\x02" "5I01012345678\x03", {}},
        {"usb_blank_number", usb, "\x02" "1I" + usbPad + "\x03", {noise(1)}},
        {"usb_garbage_number", usb, "\x02" "1Ih<U\x03", {noise(1)}},
        {"usb_end_without_start", usb, "\x03\x02" "2I0311112222\x03", {call(2, "0311112222")}},
        // Key telephone: BEL line LF; CR ignored.
        {"ldk_line", ldk, "\x07" "001   01012345678  \r\n", {call(1, "01012345678")}},
        {"ldk_line_blanks_trimmed", ldk, "\x07  12    0212345678\r\n", {call(12, "0212345678")}},
        {"ldk_dashed", ldk, "\x07--      01012345678\r\n", {call(234, "01012345678")}},
        {"ldk_question_mark", ldk, "\x07" "002   ?\r\n", {call(2, "?")}},
        {"ldk_letters", ldk, "\x07" "004   01x12345678\r\n", {noise(1)}},
        {"ldk_line0", ldk, "\x07" "000   01012345678\r\n", {}},
        {"ldk_end_without_start", ldk, "\n\x07" "003   0311112222\r\n", {call(3, "0311112222")}},
    };
}

std::vector<SerialEvent> feedPieces(const FrameCase& c, const std::vector<std::string>& pieces) {
    SerialUnitParser parser(c.type);
    if (c.check) parser.startCheck();
    std::vector<SerialEvent> got;
    for (const std::string& p : pieces)
        for (SerialEvent& e : parser.feed(1, p, kNow)) got.push_back(std::move(e));
    return got;
}

class SerialFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(SerialFrames, WholeAndSplitAtEveryByte) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(feedPieces(c, {c.bytes}), c.expected) << "whole";
    for (std::size_t at = 1; at < c.bytes.size(); ++at)
        EXPECT_EQ(feedPieces(c, {c.bytes.substr(0, at), c.bytes.substr(at)}), c.expected)
            << "split at " << at;
    std::vector<std::string> single;
    for (char b : c.bytes) single.emplace_back(1, b);
    EXPECT_EQ(feedPieces(c, single), c.expected) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(Units, SerialFrames, ::testing::ValuesIn(frameCases()),
                         [](const auto& info) { return info.param.name; });

TEST(SerialUnits, ZevCheckAnswerIsOneReceivedTextWithVSecond) {
    SerialUnitParser parser(UnitType::Zev);
    EXPECT_EQ(parser.startCheck(), "?");
    // The rest of that text is not read: the call bytes in it are ignored.
    EXPECT_EQ(parser.feed(1, "?V2.1\x10\x31\x1F", kNow),
              std::vector<SerialEvent>{answer(UnitType::Zev)});
    EXPECT_EQ(parser.feed(2, "xV", kNow),
              std::vector<SerialEvent>{(UnitAnswer{2, " zev 단말기가 시리얼포트 COM2"})});
}

TEST(SerialUnits, CheckBytesAndNames) {
    EXPECT_EQ(unitCheckBytes(UnitType::Zev), "?");
    EXPECT_EQ(unitCheckBytes(UnitType::CallStarBuffer), "SME");
    const std::string usb = unitCheckBytes(UnitType::CallStarUsb);
    ASSERT_EQ(usb.size(), 22u);
    EXPECT_EQ(usb.substr(0, 3), "\x02 P");
    EXPECT_EQ(usb.substr(3, 18), std::string(18, ' '));
    EXPECT_EQ(usb[21], '\x03');
    EXPECT_EQ(unitCheckBytes(UnitType::CallKeeper), "");
    EXPECT_EQ(unitCheckBytes(UnitType::KeyPhone), "");
    EXPECT_EQ(unitWorkingName(UnitType::CallKeeper, 3), " 콜키퍼(Call Keeper) 단말기가 시리얼포트 COM3");
    EXPECT_EQ(unitWorkingName(UnitType::CallStarUsb, 1), " USB 전용 콜스타 CID 단말기가 시리얼포트 COM1");
    EXPECT_EQ(unitMessageName(UnitType::KeyPhone), " 디지탈키폰 LDK50/100 시스템이");
    EXPECT_EQ(portStartLines(UnitType::Zev, 2, false),
              (std::vector<std::string>{"", " 통신포트 COM2",
                                        " zev 고객관리 CID 단말기가 초기화에 문제가 발생하였습니다."}));
    EXPECT_EQ(unitWorkingLines(" zev 단말기가 시리얼포트 COM1", DateTime{2024, 1, 2, 9, 5, 7}),
              (std::vector<std::string>{"", " 현재시간: 09:05:07", " zev 단말기가 시리얼포트 COM1",
                                        " 에서 정상적으로 동작하고 있습니다."}));
}

TEST(SerialUnits, PortParametersPerType) {
    struct Row { const char* cidis; UnitType type; int baud; bool nulls, dtr, rts; };
    for (const Row& r : {Row{"4", UnitType::Zev, 19200, true, true, false},
                         Row{"5", UnitType::CallKeeper, 1200, false, false, true},
                         Row{"7", UnitType::CallStarBuffer, 19200, true, true, false},
                         Row{"8", UnitType::CallStarUsb, 19200, true, true, false},
                         Row{"9", UnitType::KeyPhone, 19200, true, true, false},
                         Row{"3", UnitType::None, 19200, true, true, false},
                         Row{"", UnitType::None, 19200, true, true, false}}) {
        SCOPED_TRACE(r.cidis);
        EXPECT_EQ(unitTypeOf(r.cidis), r.type);
        const PortParameters p = portParametersOf(r.type);
        EXPECT_EQ(p.baudRate, r.baud);
        EXPECT_EQ(p.discardNulls, r.nulls);
        EXPECT_EQ(p.dtr, r.dtr);
        EXPECT_EQ(p.rts, r.rts);
        EXPECT_EQ(p.dataBits, 8);
        EXPECT_EQ(p.stopBits, 1);
    }
}

TEST(SerialUnits, NoProtocolReadsNothing) {
    SerialUnitParser parser(UnitType::None);
    EXPECT_TRUE(parser.feed(1, "SI10102093001012345678E\x10\x31\x1F", kNow).empty());
    EXPECT_EQ(parser.startCheck(), "");
}

TEST(SerialUnits, PortsKeepTheirOwnFrames) {
    SerialUnitParser parser(UnitType::CallStarUsb);
    EXPECT_TRUE(parser.feed(1, "\x02" "1I0101", kNow).empty());
    EXPECT_TRUE(parser.feed(2, "\x02" "2I0212", kNow).empty());
    EXPECT_EQ(parser.feed(1, "2345678\x03", kNow),
              std::vector<SerialEvent>{(SerialCall{1, 1, "01012345678", kNowText, ""})});
    EXPECT_EQ(parser.feed(2, "345678\x03", kNow),
              std::vector<SerialEvent>{(SerialCall{2, 2, "0212345678", kNowText, ""})});
    EXPECT_TRUE(parser.feed(0, "\x02" "1I01012345678\x03", kNow).empty());
    EXPECT_TRUE(parser.feed(6, "\x02" "1I01012345678\x03", kNow).empty());
}

TEST(SerialUnits, CallStarPcClockForRingingCallsOnly) {
    SerialUnitParser parser(UnitType::CallStarBuffer, true);
    EXPECT_EQ(parser.feed(1, "SI10615101001012345678E", kNow),
              (std::vector<SerialEvent>{kAck, call(1, "01012345678", kNowText)}));
    EXPECT_EQ(parser.feed(1, "SM10101101001012345678E", kNow),
              (std::vector<SerialEvent>{kAck, call(1, "01012345678", "2024.01.01 10:10", "B")}));
    // The clock field is not read for a ringing call: blank, it still counts.
    EXPECT_EQ(parser.feed(1, "SI1        01012345678E", kNow),
              (std::vector<SerialEvent>{kAck, call(1, "01012345678", kNowText)}));
}

TEST(SerialUnits, CallStarRingingCallTakesTheYearNearestToToday) {
    SerialUnitParser parser(UnitType::CallStarBuffer);
    struct Row { DateTime now; std::string stamp, expected; };
    for (const Row& r : {Row{{2024, 12, 31, 23, 59, 0, 0}, "01010001", "2025.01.01 00:01"},
                         Row{{2025, 1, 1, 0, 1, 0, 0}, "12312359", "2024.12.31 23:59"},
                         Row{{2024, 3, 15, 9, 30, 0, 0}, "03150930", "2024.03.15 09:30"},
                         Row{{2024, 8, 1, 0, 5, 0, 0}, "07312359", "2024.07.31 23:59"}}) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(parser.feed(1, "SI1" + r.stamp + "01012345678E", r.now),
                  (std::vector<SerialEvent>{kAck, call(1, "01012345678", r.expected)}));
    }
}

TEST(SerialUnits, CallKeeperCheckAnswersOnce) {
    SerialUnitParser parser(UnitType::CallKeeper);
    EXPECT_EQ(parser.startCheck(), "");
    const std::string blankEnded = "\x80\x81\x02\x33\x20";
    EXPECT_EQ(parser.feed(3, blankEnded, kNow),
              std::vector<SerialEvent>{(UnitAnswer{3, unitWorkingName(UnitType::CallKeeper, 3)})});
    // The flag is spent: the same frame is now read as a call.
    const auto again = parser.feed(3, blankEnded, kNow);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<SerialCall>(again[0]));
}

TEST(SerialUnits, TruncatedCallKeeperFrameGivesWayToTheNextCall) {
    SerialUnitParser parser(UnitType::CallKeeper);
    const std::string good = keeperFrame("\x02\x0A" "0212345678");
    EXPECT_TRUE(parser.feed(1, good.substr(0, 8), kNow).empty());  // the rest is lost
    DateTime later = kNow;
    later.second += 5;
    EXPECT_EQ(parser.feed(1, good, later),
              std::vector<SerialEvent>{(SerialCall{1, 1, "0212345678", kNowText, ""})});
    // A frame whose pieces come within a frame's time still counts.
    EXPECT_TRUE(parser.feed(1, good.substr(0, 8), later).empty());
    later.millisecond = 900;
    EXPECT_EQ(parser.feed(1, good.substr(8), later).size(), 1u);
}

TEST(SerialUnits, OverlongFramesAreDroppedAndTheNextOneCounts) {
    struct Row { UnitType type; std::string start, filler, good; };
    for (const Row& r : {Row{UnitType::Zev, "\x10", "\x37", "\x10\x31\x31\x34\x1F"},
                         Row{UnitType::CallStarUsb, "\x02", "7", "\x02" "1I02123\x03"},
                         Row{UnitType::KeyPhone, "\x07", "7", "\x07" "001   02123\n"}}) {
        SerialUnitParser parser(r.type);
        std::string stream = r.start;
        for (std::size_t i = 0; i < kMaxUnitFrame + 10; ++i) stream += r.filler;
        stream += r.type == UnitType::Zev ? "\x1F" : r.type == UnitType::CallStarUsb ? "\x03" : "\n";
        EXPECT_TRUE(parser.feed(1, stream, kNow).empty());
        EXPECT_EQ(parser.bufferedBytes(), 0u);
        EXPECT_EQ(parser.feed(1, r.good, kNow).size(), 1u);
    }
}

// The bytes that mean something to a unit type, so that random streams hit
// starts, ends and digits often.
std::string alphabet(UnitType type) {
    switch (type) {
        case UnitType::Zev: return "\x10\x1F\x50\x5F\x90\x9F\xD0\xDF\x30\x35\x71\xB2\xF9V?";
        case UnitType::CallKeeper: return "\x80\x81\x02\x03\x0A\x10\x20\x43\x4B";
        case UnitType::CallStarBuffer: return "SEIMB1234501239 ";
        case UnitType::CallStarUsb: return "\x02\x03IP1245 0139";
        default: return "\x07\n\r-0123 .9";
    }
}

std::string validFrame(UnitType type) {
    switch (type) {
        case UnitType::Zev: return "\x10\x30\x32\x31\x1F";
        case UnitType::CallKeeper: return keeperFrame("\x02\x03" "021");
        case UnitType::CallStarBuffer: return "SI1010209300212345E";
        case UnitType::CallStarUsb: return "\x02" "1I021\x03";
        default: return "\x07" "001   021\r\n";
    }
}

class SerialGarbage : public ::testing::TestWithParam<UnitType> {};

// Random bytes, bytes that mean something to the unit, and pieces of good
// frames (whole, cut short, or their tails) mixed on five ports.
TEST_P(SerialGarbage, RandomBytesNeverGiveABadCallAndAGoodFrameStillCounts) {
    const UnitType type = GetParam();
    SerialUnitParser parser(type);
    std::mt19937 rng(20240102u + unsigned(type));
    const std::string interesting = alphabet(type);
    std::vector<std::string> pieces;
    for (const FrameCase& c : frameCases())
        if (c.type == type) pieces.push_back(c.bytes);
    std::size_t calls = 0;
    const std::size_t cap = (kLastUnitPort + 1) * 4 * kMaxUnitFrame + (kLastUnitPort + 1) * 67;
    for (int round = 0; round < 4000; ++round) {
        std::string chunk;
        const std::size_t size = rng() % 64 + 1;
        while (chunk.size() < size) {
            switch (rng() % 4) {
                case 0: chunk += char(rng()); break;
                case 1: chunk += interesting[rng() % interesting.size()]; break;
                default: {
                    const std::string& frame = pieces[rng() % pieces.size()];
                    const std::size_t from = rng() % 3 ? 0 : rng() % frame.size();
                    chunk += frame.substr(from, rng() % (frame.size() + 1));
                }
            }
        }
        if (round % 500 == 0) parser.startCheck();
        const int port = int(rng() % 5) + 1;
        for (const SerialEvent& e : parser.feed(port, chunk, kNow)) {
            if (const auto* c = std::get_if<SerialCall>(&e)) {
                ++calls;
                EXPECT_EQ(callerText(c->number), c->number);
                EXPECT_GE(c->line, 1);
                EXPECT_EQ(c->port, port);
                EXPECT_EQ(c->dateTime.size(), 16u);
            }
        }
        ASSERT_LE(parser.bufferedBytes(), cap);
    }
    EXPECT_GT(calls, 20u);  // the stream did reach the call paths
    DateTime later = kNow;
    later.minute += 1;
    for (int port = 1; port <= 5; ++port) {
        const auto events = parser.feed(port, validFrame(type), later);
        bool found = false;
        for (const SerialEvent& e : events)
            if (const auto* c = std::get_if<SerialCall>(&e))
                found = found || (c->number.rfind("021", 0) == 0 && c->line == 1);
        EXPECT_TRUE(found) << "port " << port;
    }
}

// Line noise (64 KB of random bytes on a unit's port) is no call: what gets
// through the framing without a plausible number is counted as noise, each
// refusal with the count so far.
TEST_P(SerialGarbage, LineNoiseIsCountedAndNeverBecomesCalls) {
    const UnitType type = GetParam();
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        SerialUnitParser parser(type);
        std::mt19937 rng(seed * 7919u + unsigned(type));
        std::size_t calls = 0;
        int noiseEvents = 0;
        std::size_t fed = 0;
        while (fed < 65536) {
            std::string chunk(rng() % 200 + 1, '\0');
            for (char& c : chunk) c = char(rng());
            fed += chunk.size();
            for (const SerialEvent& e : parser.feed(1, chunk, kNow)) {
                if (const auto* c = std::get_if<SerialCall>(&e)) {
                    ++calls;
                    EXPECT_TRUE(plausibleCallerNumber(c->number)) << c->number;
                } else if (const auto* n = std::get_if<LineNoise>(&e)) {
                    EXPECT_EQ(n->count, ++noiseEvents);
                }
            }
        }
        EXPECT_LE(calls, 2u);
        EXPECT_EQ(parser.noise(1), noiseEvents);
        EXPECT_EQ(parser.noise(2), 0);
    }
}

TEST(SerialUnits, PlausibleNumbers) {
    struct Case {
        std::string field;
        bool plausible;
    };
    for (const Case& c : std::vector<Case>{{"0311234567", true},
                                           {"010-1234-5678", true},
                                           {"  0212345    ", true},
                                           {"114", true},
                                           {"?", true},
                                           {"P", true},
                                           {" P ", true},
                                           {"0000000000", true},
                                           {"12345678901234567890", true},
                                           {"123456789012345678901", false},
                                           {"12", false},
                                           {"", false},
                                           {"   ", false},
                                           {"h<U", false},
                                           {"1A", false},
                                           {"031 123", false},
                                           {"-0311", false},
                                           {"0311-", false},
                                           {"03\x05" "11234", false},
                                           {"PP", false},
                                           {"O", false}}) {
        EXPECT_EQ(plausibleCallerNumber(c.field), c.plausible) << c.field;
    }
}

INSTANTIATE_TEST_SUITE_P(Units, SerialGarbage,
                         ::testing::Values(UnitType::Zev, UnitType::CallKeeper,
                                           UnitType::CallStarBuffer, UnitType::CallStarUsb,
                                           UnitType::KeyPhone),
                         [](const auto& info) { return std::to_string(int(info.param)); });

}  // namespace
}  // namespace qd
