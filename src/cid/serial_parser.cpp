#include "cid/serial_parser.h"

#include "store/numbers.h"
#include "store/text.h"

namespace qd {

namespace {

std::string two(int n) { return numberText(n, 2, '0'); }

std::string dateTimeText(int year, int month, int day, int hour, int minute) {
    return numberText(year, 4, '0') + "." + two(month) + "." + two(day) + " " + two(hour) + ":" +
           two(minute);
}

std::string dateTimeText(const DateTime& t) {
    return dateTimeText(t.year, t.month, t.day, t.hour, t.minute);
}

// Characters from (1-based) position `from`, at most `count`; empty past the end.
std::string bytesAt(std::string_view text, std::size_t from, std::size_t count) {
    if (from < 1 || from > text.size()) return {};
    return std::string(text.substr(from - 1, count));
}

bool allDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Milliseconds since 1970-01-01 of a local date and time (days counted in
// the proleptic Gregorian calendar).
long long msOf(const DateTime& t) {
    const int y = t.month <= 2 ? t.year - 1 : t.year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (t.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = (long long)era * 146097 + doe - 719468;
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.millisecond;
}

int twoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The year of a ringing call's month and day: of last year, this year and
// next year, the one whose date lies nearest to today.
int nearestYear(int month, int day, const DateTime& now) {
    const long long today = msOf(DateTime{now.year, now.month, now.day, 0, 0, 0, 0});
    int best = now.year;
    long long bestDistance = -1;
    for (int year : {now.year, now.year - 1, now.year + 1}) {
        const long long t = msOf(DateTime{year, month, day, 0, 0, 0, 0});
        const long long distance = t > today ? t - today : today - t;
        if (bestDistance < 0 || distance < bestDistance) best = year, bestDistance = distance;
    }
    return best;
}

// A call kept in the unit's memory happened before now.
int memoryCallYear(int month, int day, const DateTime& now) {
    return month * 100 + day > now.month * 100 + now.day ? now.year - 1 : now.year;
}

}  // namespace

bool plausibleCallerNumber(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (field == "?" || field == "P") return true;
    if (field.empty() || field.front() == '-' || field.back() == '-') return false;
    std::size_t digits = 0;
    for (char c : field) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '-')
            return false;
    }
    return digits >= 3 && digits <= 20;
}

void SerialUnitParser::callOrNoise(SerialCall call, std::string_view field,
                                   std::vector<SerialEvent>& out) {
    if (plausibleCallerNumber(field)) {
        out.push_back(std::move(call));
        return;
    }
    int& n = noise_[std::size_t(call.port)];
    if (n < 1000000000) ++n;
    out.emplace_back(std::in_place_type<LineNoise>, call.port, n);
}

int SerialUnitParser::noise(int port) const {
    return port < kFirstUnitPort || port > kLastUnitPort ? 0 : noise_[std::size_t(port)];
}

std::string callerText(std::string_view field) {
    std::string out;
    for (char c : field)
        if (c >= 0x20 && c <= 0x7E) out += c;
    return trim(out);
}

std::string callKeeperScramble(std::string_view payload) {
    std::string out(payload);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = char(std::uint8_t(out[i]) ^ kCallKeeperKey[i % kCallKeeperKey.size()]);
    return out;
}

std::optional<std::string> callKeeperNumber(std::string_view plain) {
    const std::size_t stx = plain.find('\x02');
    if (stx == std::string_view::npos) return std::string("0000000000");
    if (stx + 1 >= plain.size()) return std::nullopt;
    const std::size_t n = std::uint8_t(plain[stx + 1]);
    if (n >= 16) return std::string("0000000000");
    if (stx + 2 + n > plain.size()) return std::nullopt;
    return std::string(plain.substr(stx + 2, n));
}

SerialUnitParser::SerialUnitParser(UnitType type, bool pcClock)
    : type_(type), pcClock_(pcClock) {}

std::string SerialUnitParser::startCheck() {
    if (type_ == UnitType::CallKeeper) keeperCheck_ = true;
    return unitCheckBytes(type_);
}

std::size_t SerialUnitParser::bufferedBytes() const {
    std::size_t n = 0;
    for (const PortState& p : ports_) {
        for (const TextState& s : p.lines) n += s.buffer.size();
        if (p.keeper.state == 4) n += std::size_t(p.keeper.count);
    }
    return n;
}

std::vector<SerialEvent> SerialUnitParser::feed(int port, std::string_view bytes,
                                                const DateTime& now) {
    std::vector<SerialEvent> out;
    if (port < kFirstUnitPort || port > kLastUnitPort) return out;
    switch (type_) {
        case UnitType::Zev: feedZev(port, bytes, now, out); break;
        case UnitType::CallKeeper: feedCallKeeper(port, bytes, now, out); break;
        case UnitType::CallStarBuffer:
        case UnitType::CallStarUsb:
        case UnitType::KeyPhone: feedFramed(port, bytes, now, out); break;
        case UnitType::None: break;
    }
    return out;
}

// Each byte carries its line in its top bits: values 16 and 31 start and end
// a message, anything else is a character of the line's number.
void SerialUnitParser::feedZev(int port, std::string_view bytes, const DateTime& now,
                               std::vector<SerialEvent>& out) {
    if (bytes.size() >= 2 && bytes[1] == 'V') {  // the answer to "?"
        out.push_back(UnitAnswer{port, unitWorkingName(type_, port)});
        return;
    }
    for (char ch : bytes) {
        const int c = std::uint8_t(ch);
        int line, value;
        if (c < 0x50) line = 1, value = c;
        else if (c < 0x90) line = 2, value = c - 0x40;
        else if (c < 0xD0) line = 3, value = c - 0x80;
        else line = 4, value = c - 0xC0;
        TextState& s = ports_[port].lines[line - 1];
        if (value == 0x10) {
            s.receiving = true;
            s.buffer.clear();
        } else if (value == 0x1F) {
            if (s.receiving)
                callOrNoise(SerialCall{port, line, callerText(s.buffer), dateTimeText(now), ""},
                            s.buffer, out);
            s.receiving = false;
            s.buffer.clear();
        } else if (s.receiving) {
            if (s.buffer.size() < kMaxUnitFrame) {
                s.buffer.push_back(char(value));
            } else {  // no number is this long: drop the message
                s.receiving = false;
                s.buffer.clear();
            }
        }
    }
}

// Frames 0x80 0x81 L and L scrambled payload bytes.
void SerialUnitParser::feedCallKeeper(int port, std::string_view bytes, const DateTime& now,
                                      std::vector<SerialEvent>& out) {
    KeeperState& k = ports_[port].keeper;
    const long long t = msOf(now);
    if (k.state != 1 && (t - k.lastByteMs > kCallKeeperFrameMs || t < k.lastByteMs)) k.state = 1;
    if (!bytes.empty()) k.lastByteMs = t;
    for (char ch : bytes) {
        const int b = std::uint8_t(ch);
        switch (k.state) {
            case 1:
                if (b == 0x80) k.state = 2;
                break;
            case 2:  // a repeated 0x80 may still start the header
                k.state = b == 0x81 ? 3 : b == 0x80 ? 2 : 1;
                break;
            case 3:
                if (b >= 1 && b <= int(k.payload.size())) {
                    k.length = b;
                    k.count = 0;
                    k.state = 4;
                } else {
                    k.state = b == 0x80 ? 2 : 1;
                }
                break;
            default:
                k.payload[std::size_t(k.count++)] = std::uint8_t(b);
                if (k.count < k.length) break;
                k.state = 1;
                if (b == ' ' && keeperCheck_) {
                    keeperCheck_ = false;
                    out.push_back(UnitAnswer{port, unitWorkingName(type_, port)});
                } else if (k.length != 1) {
                    const std::string plain = callKeeperScramble(std::string_view(
                        reinterpret_cast<const char*>(k.payload.data()), std::size_t(k.length)));
                    if (const auto number = callKeeperNumber(plain))
                        callOrNoise(SerialCall{port, 1, callerText(*number), dateTimeText(now), ""},
                                    *number, out);
                }
                break;
        }
    }
}

// Text frames between a start and an end byte: "S" ... "E", STX ... ETX, or
// BEL ... LF.
void SerialUnitParser::feedFramed(int port, std::string_view bytes, const DateTime& now,
                                  std::vector<SerialEvent>& out) {
    char start, end;
    switch (type_) {
        case UnitType::CallStarBuffer: start = 'S', end = 'E'; break;
        case UnitType::CallStarUsb: start = '\x02', end = '\x03'; break;
        default: start = '\x07', end = '\x0A'; break;
    }
    TextState& s = ports_[port].lines[0];
    for (char c : bytes) {
        if (c == start) {
            s.receiving = true;
            s.buffer.clear();
        } else if (c == end) {
            if (type_ == UnitType::CallStarBuffer) out.push_back(SendToPorts{std::string(kCallStarAck)});
            // An end without a start is skipped; what follows is read as usual,
            // so a good frame behind a broken one still counts.
            if (s.receiving) frameEnded(port, s.buffer, now, out);
            s.receiving = false;
            s.buffer.clear();
        } else if (type_ == UnitType::KeyPhone && c == '\x0D') {
        } else if (s.receiving) {
            if (s.buffer.size() < kMaxUnitFrame) {
                s.buffer.push_back(c);
            } else {
                s.receiving = false;
                s.buffer.clear();
            }
        }
    }
}

void SerialUnitParser::frameEnded(int port, const std::string& frame, const DateTime& now,
                                  std::vector<SerialEvent>& out) {
    switch (type_) {
        case UnitType::CallStarBuffer: callStarFrame(port, frame, now, out); break;
        case UnitType::CallStarUsb: usbFrame(port, frame, now, out); break;
        case UnitType::KeyPhone: keyPhoneLine(port, frame, now, out); break;
        default: break;
    }
}

// "B..." answers the check; "I" + line + MMDDhhmm + number is a ringing call,
// "M" + the same a call from the unit's memory.
void SerialUnitParser::callStarFrame(int port, const std::string& frame, const DateTime& now,
                                     std::vector<SerialEvent>& out) {
    if (frame.empty()) return;
    const char kind = frame[0];
    if (kind == 'B') {
        out.push_back(UnitAnswer{port, unitWorkingName(type_, port)});
        return;
    }
    if (kind != 'I' && kind != 'M') return;
    if (frame.size() < 10 || frame[1] < '1' || frame[1] > '4') return;
    const std::string field = bytesAt(frame, 11, 15);
    const std::string number = callerText(field);

    // The unit's clock, where it is used: a ringing call under pcClock
    // never looks at it.
    int month = now.month, day = now.day, hour = now.hour, minute = now.minute;
    int year = now.year;
    if (kind == 'M' || !pcClock_) {
        const std::string stamp = frame.substr(2, 8);
        if (allDigits(stamp)) {
            const int m = twoDigits(stamp, 0), d = twoDigits(stamp, 2);
            const int h = twoDigits(stamp, 4), mi = twoDigits(stamp, 6);
            // A unit whose clock holds no real date gets the PC's time.
            if (m >= 1 && m <= 12 && d >= 1 && d <= 31 && h <= 23 && mi <= 59) {
                month = m, day = d, hour = h, minute = mi;
                year = kind == 'M' ? memoryCallYear(month, day, now) : nearestYear(month, day, now);
            }
        }
    }
    callOrNoise(SerialCall{port, frame[1] - '0', number,
                           dateTimeText(year, month, day, hour, minute), kind == 'M' ? "B" : ""},
                field, out);
}

// Line digit, kind ("P" answers the check, "I" is a call) and the number.
void SerialUnitParser::usbFrame(int port, const std::string& frame, const DateTime& now,
                                std::vector<SerialEvent>& out) {
    if (frame.size() < 2) return;
    if (frame[1] == 'P') {
        out.push_back(UnitAnswer{port, unitWorkingName(type_, port)});
        return;
    }
    if (frame[1] != 'I' || frame[0] < '1' || frame[0] > '4') return;
    const std::string field = bytesAt(frame, 3, 18);
    callOrNoise(SerialCall{port, frame[0] - '0', callerText(field), dateTimeText(now), ""}, field,
                out);
}

// "LLL   NNNNNNNNNNN": the line in columns 1-3, the number in 7-17; a line
// beginning with "--" has the number in 9-19 and the line in 13-15.
void SerialUnitParser::keyPhoneLine(int port, const std::string& frame, const DateTime& now,
                                    std::vector<SerialEvent>& out) {
    const std::string text = trim(frame);
    const bool dashed = text.rfind("--", 0) == 0;
    const long long line = numberFromText(dashed ? bytesAt(text, 13, 3) : bytesAt(text, 1, 3));
    const std::string field = dashed ? bytesAt(text, 9, 11) : bytesAt(text, 7, 11);
    if (line < 1) return;  // no line: not a call line
    callOrNoise(SerialCall{port, int(line), callerText(field), dateTimeText(now), ""}, field, out);
}

}  // namespace qd
