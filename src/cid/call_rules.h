// Rules for a received call: what a number is, what happens to it, how it is
// shown, and the call serial. A caller's number arrives from serial bytes, a
// telephone service or another PC: only its digits are ever used to look a
// customer up, and a number without digits finds no one.
#pragma once

#include "cid/call_settings.h"
#include "store/dates.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd::cid {

// Shown and stored for a withheld number.
inline constexpr const char* kWithheld = "발신자표시제한";
// The summary of a spam number.
inline constexpr const char* kSpam = "스팸";

// Empty or "?": the caller withheld the number.
bool isWithheld(std::string_view number);
// The panes also count a number beginning with "발신자" as withheld.
bool shownAsWithheld(std::string_view number);

// The digits of the number in order; empty when it has none.
std::string callerDigits(std::string_view number);

enum class NumberAction {
    Discard,  // neither stored, listed nor shown
    Lookup,   // look the caller up by the number's digits
    Spam,     // stored with the summary "스팸", no lookup
    Keep,     // stored without a lookup
};
// What happens to a trimmed number: 8 characters or more are looked up (a
// number without digits matches no customer and is only kept); shorter ones
// are dropped under NOLEN when shorter than 3, else marked spam under SPMON;
// a withheld number is dropped under NOBAL. Characters count as display
// columns.
NumberAction numberAction(std::string_view number, const CallerSettings& s);

// The number without its area code, for the lookup's second try: without
// "02", unchanged for a mobile ("01..."), without the first three digits for
// another "0" code; unchanged when DDDNO is off or there is no area code.
std::string numberWithoutAreaCode(std::string_view digits, bool DDDNO);
// The texts a lookup tries in turn: the digits, then the number without its
// area code when that differs. Nothing for a number without digits.
std::vector<std::string> lookupNumbers(std::string_view number, bool DDDNO);

// The display format of a number; "발신자표시제한" for an empty one.
std::string displayNumber(std::string_view number);

// "c" + "YYMMDD-HHMMSSZZZ-" + random (0..99998) in 5 digits.
std::string localCallSerial(const DateTime& t, int random);
// "q" + the sequence number a telephone service gave the call.
std::string serviceCallSerial(std::string_view sequence);

// "YYYY.MM.DD HH:MM".
std::string callDateTimeText(const DateTime& t);
// Characters 1-10 and 12-16 of a date-time text.
std::string callDateOf(std::string_view dateTime);
std::string callTimeOf(std::string_view dateTime);

// Kind of a call record: "T" telephone, "S" SMS.
inline constexpr const char* kTelephone = "T";
inline constexpr const char* kSms = "S";

// The text of a pane for one call.
std::string paneText(std::string_view kind, std::string_view number, std::string_view dateTime,
                     std::string_view summary);

// Every LF not preceded by CR becomes CR LF.
std::string crlfLines(std::string_view text);
// The summary stored for an SMS.
std::string smsSummary(std::string_view name, std::string_view message);

// Received text made storable: a character the tables cannot hold becomes "?".
std::string storableText(std::string_view text);

}  // namespace qd::cid
