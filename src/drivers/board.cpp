#include "drivers/board.h"

#include "store/codec.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"

namespace qd {

Ink statusInk(const DriverRecord& d) {
    const std::string s = trim(d.TBD12);
    if (s == kDriverAbsent) return Ink::Green;
    if (s == kDriverLate) return Ink::Blue;
    if (s == kDriverClockedIn || s == "←") return Ink::Red;
    return Ink::Default;
}

Ink originInk(const DriverRecord& d) {
    if (sameWord(d.TBD12, kDriverWaiting)) return Ink::Black;
    if (sameWord(d.TBD12, kDriverRoundTrip) || sameWord(d.TBD22, kDriverRoundTrip)) return Ink::Red;
    return Ink::Default;
}

std::string driverFieldText(const DriverRecord& d, std::string_view field) {
    if (field == "TBD01") return d.TBD01;
    if (field == "TBD02") return displayPhone(d.TBD02);
    if (field == "TBD03") return displayPhone(d.TBD03);
    if (field == "TBD04") return d.TBD04;
    if (field == "TBD05") return d.TBD05;
    if (field == "TBD06") return d.TBD06;
    if (field == "TBD07") return d.TBD07;
    if (field == "TBD08") return d.TBD08;
    if (field == "TBD09") return trimRight(codec::cutColumns(d.TBD09, 5));
    if (field == "TBD10") return d.TBD10;
    if (field == "TBD11") return d.TBD11;
    if (field == "TBD12") return d.TBD12;
    if (field == "TBD13") return std::to_string(d.TBD13);
    if (field == "TBD14") return trim(formatPicture(std::to_string(d.TBD14), "99,999,999"));
    if (field == "TBD15") return d.TBD15;
    if (field == "TBD16") return d.TBD16;
    if (field == "TBD17") return d.TBD17;
    if (field == "TBD20") return d.TBD20;
    if (field == "TBD21") return d.TBD21;
    if (field == "TBD22") return d.TBD22;
    if (field == "TBD23") return std::to_string(d.TBD23);
    if (field == "TBD29") return d.TBD29;
    if (field == "TBD77") return d.TBD77;
    return {};
}

bool centredDriverField(std::string_view field) {
    return field == "TBD04" || field == "TBD12" || field == "TBD22";
}

std::optional<StatusChange> statusKey(std::string_view typed) {
    if (typed == "1") return StatusChange::Key1;
    if (typed == "2") return StatusChange::Key2;
    if (typed == "3") return StatusChange::Key3;
    if (typed == "4") return StatusChange::Key4;
    return std::nullopt;
}

std::string boardOrderCell(const store::Table& day, std::string_view field) {
    const std::string f(field);
    if (isPhoneField(f)) return displayPhone(day.getString(f));
    if (day.fieldType(f) != 'N') return trim(day.getTrimmed(f));
    const long long v = day.getInteger(f);
    if (f == "TSD08") return trim(formatPicture(std::to_string(v), "999,999"));
    if (f == "TSD10" || f == "TSD36" || f == "TSD37" || f == "TSD39")
        return trim(formatPicture(std::to_string(v), "9,999,999"));
    return std::to_string(v);
}

}  // namespace qd
