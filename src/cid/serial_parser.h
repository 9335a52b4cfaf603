// Cuts calls out of the bytes a caller-ID unit sends. The bytes of one port
// arrive in pieces of any size (one piece per receive event); whatever is
// left of a frame waits for the next piece. Each port keeps its own state.
//
// What comes out:
//  - a call: port, line, the number field as the unit sent it (its printable
//    characters, trimmed: digits, "?" or a letter for a withheld number,
//    dashes, or nothing; the call pipeline's number rules decide what it is),
//    the date and time "YYYY.MM.DD HH:MM", and the record flag "B" for a call
//    the unit kept in its memory and sends later;
//  - a check answer: the unit on that port works;
//  - bytes to send to every port in use and open (the call-memory unit's
//    acknowledgement);
//  - line noise: a frame whose number field is no plausible number (see
//    plausibleCallerNumber) is no call; it is counted per port and reported
//    with the count so far, so the window can tell it once.
//
// The 2- and 4-line unit answers the check with a text whose second byte is
// "V"; that answer is recognised within one receive event.
//
// Frames that are too long, too short or on an unknown line are dropped; the
// parser then waits for the next start marker. No buffer grows beyond a
// small fixed size. The clock digits of the call-memory unit are read only
// where the unit's time is used; a clock field that holds no real date and
// time gives the PC's.
//
// A ringing call of the call-memory unit takes the year that puts its month
// and day nearest to today (a unit clock a little behind or ahead at New Year
// stays in the right year); a call from its memory lies in the past: the
// previous year when its month and day are after today's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cid/unit_types.h"
#include "store/dates.h"

namespace qd {

struct SerialCall {
    int port = 0;
    int line = 0;
    std::string number;
    std::string dateTime;    // "YYYY.MM.DD HH:MM"
    std::string recordFlag;  // "B" or empty
    bool operator==(const SerialCall&) const = default;
};

struct UnitAnswer {
    int port = 0;
    std::string workingName;  // unitWorkingName(type, port)
    bool operator==(const UnitAnswer&) const = default;
};

struct SendToPorts {
    std::string bytes;
    bool operator==(const SendToPorts&) const = default;
};

struct LineNoise {
    int port = 0;
    int count = 0;  // frames refused on the port so far, this one included
    bool operator==(const LineNoise&) const = default;
};

using SerialEvent = std::variant<SerialCall, UnitAnswer, SendToPorts, LineNoise>;

// A unit's number field that can be a caller: after blanks at either end,
// "?" or "P" (the units' marks of a withheld number), or 3 to 20 digits with
// dashes between them. Anything else — control bytes, letters, blanks inside,
// an empty field — is line noise, not a call.
bool plausibleCallerNumber(std::string_view field);

// The Call Keeper's descrambling key: each payload byte is XOR-ed with these,
// taken in turn from the first payload byte on.
inline constexpr std::array<std::uint8_t, 5> kCallKeeperKey = {0x4B, 0x43, 0x50, 0x31, 0x39};

// Longest text frame kept; a longer one is dropped.
inline constexpr std::size_t kMaxUnitFrame = 128;
// A Call Keeper frame is sent in well under a second; one left unfinished
// for longer than this (bytes lost on the line) is given up, so it cannot
// swallow the next call's frame.
inline constexpr long long kCallKeeperFrameMs = 2000;

class SerialUnitParser {
public:
    // pcClock: ringing calls of the call-memory unit take the PC's date and
    // time instead of the unit's (memory calls always keep the unit's).
    explicit SerialUnitParser(UnitType type, bool pcClock = false);

    UnitType type() const { return type_; }
    void setPcClock(bool on) { pcClock_ = on; }

    // The bytes of one receive event on a port (kFirstUnitPort..kLastUnitPort;
    // other ports give nothing). now is the PC's date and time.
    std::vector<SerialEvent> feed(int port, std::string_view bytes, const DateTime& now);

    // Starts the unit check and returns the bytes to send to every port in use
    // and open (empty when nothing is sent). For the Call Keeper the next
    // complete frame that ends in a blank counts as the answer.
    std::string startCheck();

    // Bytes held for unfinished frames over all ports and lines.
    std::size_t bufferedBytes() const;
    // Frames refused as line noise on a port.
    int noise(int port) const;

private:
    struct TextState {
        bool receiving = false;
        std::string buffer;
    };
    struct KeeperState {
        int state = 1;  // 1 idle, 2 after 0x80, 3 after 0x81, 4 in the payload
        int length = 0;
        int count = 0;
        std::array<std::uint8_t, 67> payload{};
        long long lastByteMs = 0;  // when the frame's last byte came
    };
    struct PortState {
        std::array<TextState, 4> lines;  // the framed units use line 1 only
        KeeperState keeper;
    };

    void feedZev(int port, std::string_view bytes, const DateTime& now,
                 std::vector<SerialEvent>& out);
    void feedCallKeeper(int port, std::string_view bytes, const DateTime& now,
                        std::vector<SerialEvent>& out);
    void feedFramed(int port, std::string_view bytes, const DateTime& now,
                    std::vector<SerialEvent>& out);
    void frameEnded(int port, const std::string& frame, const DateTime& now,
                    std::vector<SerialEvent>& out);
    void callStarFrame(int port, const std::string& frame, const DateTime& now,
                       std::vector<SerialEvent>& out);
    void usbFrame(int port, const std::string& frame, const DateTime& now,
                  std::vector<SerialEvent>& out);
    void keyPhoneLine(int port, const std::string& frame, const DateTime& now,
                      std::vector<SerialEvent>& out);
    // The call, or line noise when its number field is not plausible.
    void callOrNoise(SerialCall call, std::string_view field, std::vector<SerialEvent>& out);

    UnitType type_;
    bool pcClock_;
    bool keeperCheck_ = false;
    std::array<PortState, kLastUnitPort + 1> ports_{};
    std::array<int, kLastUnitPort + 1> noise_{};
};

// The number in a descrambled Call Keeper payload: the digit count follows
// the first 0x02 and the digits follow the count; "0000000000" when there is
// no 0x02 or the count is 16 or more. Nothing when the count or the digits
// would lie beyond the payload.
std::optional<std::string> callKeeperNumber(std::string_view plain);

// Scrambles (or descrambles: the same operation) a Call Keeper payload.
std::string callKeeperScramble(std::string_view payload);

// The number field of a frame as handed on: its printable ASCII characters
// (control bytes and bytes above 0x7E left out), trimmed.
std::string callerText(std::string_view field);

}  // namespace qd
