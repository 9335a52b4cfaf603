// The order module's settings: one record read as a whole from TSTYPE.INI,
// section [SET], in this PC's LOG folder. Windows read it again whenever
// they are shown; nobody keeps it longer.
//
// A flag is on exactly when its value is "Y" (upper case); a key that is
// missing takes the default below, a key that is present keeps its value
// (an empty value is off, or empty text). Section and key names match in
// any letter case.
#pragma once

#include "store/ini.h"

#include <string>
#include <string_view>

namespace qd {

// How a saved base fare flows back into the route fare table.
enum class FareLearning { Never, OnlyZero, Always };

struct TTSSet {
    bool TSS_SEQNO = false;      // cancelling renumbers the day's remaining orders
    bool TSS_PRTON = false;      // saving a new order prints its label
    bool TSS_SUMOK = true;       // the daily window shows the day's fare total
    bool TSS_BAEDAL = true;      // delivery opens the completion dialog (receivable)
    std::string TSS_ISCOST = "MANU";  // "NONE": fares typed by hand, route table unused
    bool TSS_BDTime = true;      // changing an order puts the current time in it
    std::string TSS_ISKnow = "2";     // fare learning: "1" never, "2" into 0 fares, "3" always
    bool TSS_AutoAddr = false;   // a new order starts with the customer's address as origin
    bool TSS_HisOn = false;      // only the 9 most recent orders in the history list
    bool TSS_AssOff = false;     // no search text carried into a new customer
    bool TSS_DupeOn = true;      // new customers checked for duplicates
    bool TSS_FromOk = true;      // a new order starts with the fixed origin
    std::string TSS_From = "사무실";
    bool TSS_BaseOk = false;     // fixed base fare; routes neither looked up nor learned
    std::string TSS_Base = "0";
    bool TSS_TabOK = false;      // driver text shown in the message panel first
    bool TSS_GAutoGo = false;    // customer text sent without the send button
    bool TSS_SMS2Gisa = false;   // the order is texted to its driver on dispatch
    bool TSS_NoAlarm = false;    // no alarm pop-up
    std::string TSS_GMessage =
        ".고객성명 고객님이 의뢰하신 물품이 안전하게 배달되었습니다 (노르벡스퀵서비스)";
    bool TSS_GMessageOK = false;  // use the customer text above
    bool TSS_GoMemo = false;      // Alt+M goes to the memo's first line
    bool TSS_TSD38OK = true;      // the extra fare caption opens the extra fare table
    bool TSS_SLM31OK = false;     // postcode of the customer address hidden
    std::string TSS_BChaMode = "2";  // dispatch: "0" driver only, "1" dialog, else the board
    bool TSS_BilOK = false;       // label printing opens the label memo panel
    bool TSS_BMessageOK = false;  // driver texts use the template below
    bool TSS_AllOK = false;       // driver text goes to all active drivers
    std::string TSS_BMessage =
        ".고객성명/.고객정보,.출발지1/.도착지1,.출발지전화/.배달내역1 [.배달운임]";
    std::string TSS_BFTelMode = "1";  // "1": the customer's telephone as sender
    std::string TSS_BFTelNo = "02-000-0000";  // fixed sender number otherwise
    bool TSS_PR1ON = false;       // labels to serial receipt printer 1
    bool TSS_PR2ON = false;       // labels to serial receipt printer 2
    bool TSS_2ndSave = false;     // second lines joined to the first on save
    bool TSS_3ndSave = false;     // Enter in the second destination line finds famous places
    bool TSS_2ndAddr = false;     // destination caption copies the customer's address
    bool TSS_2ndUse = false;      // second lines can be typed
    bool TSS_3ndUse = false;      // origin/destination telephones can be typed

    // Written by the order settings window in the same section; read by the
    // customer window and by label and receipt printing.
    bool TSS_AddPic = false;      // the customer window shows the picture alongside
    std::string TSS_SForm = "0";  // label type (24 = three-part waybill)
    std::string TSS_SFormName;
    std::string TSS_P1Name, TSS_P1Port, TSS_P1Baud;
    std::string TSS_P2Name, TSS_P2Port, TSS_P2Baud;

    // The route fare table is used at all (pick lists, lookup, learning).
    bool routeFaresUsed() const { return TSS_ISCOST != "NONE"; }
    // Fares are looked up in (and learned into) the route table.
    bool routeLookupOn() const { return routeFaresUsed() && !TSS_BaseOk; }
    // TSS_Base as a number of won.
    long long fixedBaseFare() const;
    // TSS_ISKnow read; Never whenever routeLookupOn() is off.
    FareLearning fareLearning() const;

    friend bool operator==(const TTSSet&, const TTSSet&) = default;
};

// The record from an INI file's [SET] section.
TTSSet parseTTSSet(const ini::IniFile& file);
// programFolder's LOG/TSTYPE.INI (found in any letter case).
std::string ttsSetPath(const std::string& programFolder);
// The record of this PC; the LOG folder is made when missing. A missing
// file, section or key gives the defaults; an unreadable file throws
// std::runtime_error.
TTSSet readTTSSet(const std::string& programFolder);
TTSSet readTTSSet();  // for programFolder()

// The text message templates hold at most 80 columns (40 Hangul, 80 Latin).
inline constexpr int kMessageTemplateColumns = 80;

// A text as the settings file keeps it: each line break (CR LF, LF or CR)
// as "<br>", which the message routines turn back into a break, so a typed
// break never starts a line of its own in the file. With maxColumns > 0
// the text is first cut to that many display columns (breaks take none),
// never inside a character.
std::string storedSettingText(std::string_view typed, int maxColumns = 0);
// The display columns a typed text takes (line breaks take none).
int typedColumns(std::string_view typed);
// A stored text back for an edit box: "<br>" (any letter case) as LF.
std::string typedSettingText(std::string_view stored);

// Puts every key of the record into [SET] in the order of the settings
// window's pages; keys the record does not know, comments and the order of
// the lines stay. Texts go through storedSettingText (the two message
// templates capped at kMessageTemplateColumns). Throws
// std::invalid_argument for a character the file cannot hold.
void putTTSSet(ini::IniFile& file, const TTSSet& set);
// The same on programFolder's TSTYPE.INI, under the file's lock (the LOG
// folder and the file are made when missing).
void writeTTSSet(const std::string& programFolder, const TTSSet& set);

}  // namespace qd
