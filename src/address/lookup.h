// Addresses and postcodes: the lot-number postcodes (ZIPCODE/POSTCODE.DBF of
// the program folder, or the data folder's), the road-name postcodes
// (ZIPCODE/ZIPCODE.DBF) and the regional conversion tables
// (ZIPCODE/ZIP<region>.DBF) that turn a lot-number address into its road-name
// form. The tables are only read here; quickdesk-zip makes them.
//
// What callers rely on:
//  - postcodes are shown as stored, except that a six-digit code is always
//    shown "NNN-NNN"; a five-digit code (the only form since 2015) stays five
//    digits;
//  - a postcode typed as "135080" or "135-080" finds the code however the
//    table stores it (with or without the hyphen);
//  - a search lists at most kMaxRows rows and says when more matched;
//  - a conversion by lot number takes a record only when its lot and sub-lot
//    are the address's ("강남구 역삼동 123" takes "… 123 0", never
//    "… 123 4" nor "… 1230 0"); an address without a lot number and without
//    the words a building search needs is not converted;
//  - no routine here asks anything: a missing table is told by the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::address {

inline constexpr int kMaxRows = 1000;
// Address line 1 of a customer holds this many columns.
inline constexpr int kLine1Columns = 40;

// The result of a lookup (TxZipCode).
struct TxZipCode {
    bool roadName = false;
    std::string postcode, line1, line2, ddd;
};

// One row of the address window's lists.
struct ZipRow {
    int recNo = 0;
    std::string zipcode, etc, sido, gugun, dong, ddd;
    std::string dname, dr, bname;  // road-name rows only
};

// A postcode as shown: six digits (with or without the hyphen) as "NNN-NNN",
// anything else trimmed as it is.
std::string postcodeShown(std::string_view stored);

// The texts to seek for digits typed as a postcode (or its start), in the
// forms a table may store: "135080" gives "135-080" and "135080"; "135" gives
// "135"; "06236" gives "062-36" and "06236".
std::vector<std::string> postcodeSeekForms(std::string_view digits);

// True when a typed postcode is looked up at once without the window:
// "NNN-NNN", six digits or five digits.
bool isWholePostcode(std::string_view typed);

// The search of the address window on an open postcode table: "-" taken out,
// all digits: the postcodes that start with them; otherwise the records whose
// ETC contains the trimmed text. Blank text: nothing (the window refuses it).
struct SearchResult {
    std::vector<ZipRow> rows;
    bool more = false;  // more than kMaxRows matched
};
SearchResult searchPostcodes(store::Table& table, bool roadName, std::string_view typed,
                             int maxRows = kMaxRows);

// Choosing a row. Lot-number rows: line 1 is SIDO, GUGUN and DONG each with a
// blank after it; a line 1 wider than kLine1Columns is cut there (never inside
// a character) and the cut-off part goes in front of the caller's second line
// (taken off that line's start first when it already begins with it; the same
// words elsewhere in the line, "101동 202호", stay). Road-name rows: line 1 is
// SIDO, GUGUN, DONG (when not blank) and DNAME; line 2 "  (BNAME,DR)".
TxZipCode chooseLot(const ZipRow& row, std::string_view callerLine2);
TxZipCode chooseRoad(const ZipRow& row);

// The record of a whole postcode (isWholePostcode) on an open postcode table,
// chosen as the window would; nothing when there is none.
std::optional<TxZipCode> postcodeDirect(store::Table& table, bool roadName, std::string_view typed,
                                        std::string_view callerLine2);

// ---- conversion to the road-name form ----

// The region table (ZIPSW ... ZIPJJ) of an address by its first word; nothing
// when the address begins with none of the region names.
std::optional<std::string> regionOf(std::string_view address);

// How the first attempt reads an address: the key it seeks and the words
// that follow the lot number. hasLot false: no word begins with a digit, and
// the first attempt is not made.
struct LotKey {
    bool hasLot = false;
    std::string key;                // "강남구 역삼동 123 4"
    std::vector<std::string> rest;  // the words after the lot number, all kept
    std::string lot;                // the key up to the main number: "강남구 역삼동 123"
    std::string sub = "0";          // the sub-lot a record must have ("0" when none is written)
};
LotKey lotKeyOf(std::string_view address);

// Only "<name><digits>동" loses its digits: 역삼1동 → 역삼동; 당산동3가 stays.
std::string dongWithoutDigits(std::string_view word);

struct RoadAddress {
    std::string line1, postcode, line2;
};
// The conversion on an open region table (tag ETC current).
std::optional<RoadAddress> convertWith(store::Table& region, std::string_view address);
// The conversion with the program folder's tables; nothing when the address
// has no region, the region's table is missing, or nothing matches.
std::optional<RoadAddress> toRoadName(const std::string& programFolder, std::string_view address);

// ---- the tables ----

// Whether the tables a lookup needs are there; the message that says what is
// missing and how to make the tables (empty when they are there).
bool roadDataMissing(const std::string& programFolder);
std::string missingTablesText(const std::string& programFolder, const std::string& dataFolder,
                              bool roadName);

inline constexpr const char* kRoadDataMissingText =
    "자료실에서 전국도로명주소 우편번호를 다운받아 설치하셔야 합니다";
inline constexpr const char* kBlankSearchText = "공백으로는 검색이 안됩니다";

}  // namespace qd::address
