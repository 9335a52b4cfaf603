#include "address/lookup.h"

#include "store/codec.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace qd::address {

using store::Table;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!w.empty()) out.push_back(std::move(w));
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(std::move(w));
    return out;
}

std::string joined(const std::vector<std::string>& ws, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < ws.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += ws[i];
    }
    return out;
}

std::string field(const Table& t, std::string_view name) {
    return t.fieldIndex(name) < 0 ? std::string() : trim(t.getTrimmed(name));
}

ZipRow rowOf(const Table& t, bool roadName) {
    ZipRow r;
    r.recNo = t.recNo();
    r.zipcode = field(t, "ZIPCODE");
    r.etc = field(t, "ETC");
    r.sido = field(t, "SIDO");
    r.gugun = field(t, "GUGUN");
    r.dong = field(t, "DONG");
    r.ddd = field(t, "DDD");
    if (roadName) {
        r.dname = field(t, "DNAME");
        r.dr = field(t, "DR");
        r.bname = field(t, "BNAME");
    }
    return r;
}

// " (DONG,KNAME)" of a conversion record.
std::string bracketOf(const Table& t) {
    std::string s = " (" + field(t, "DONG");
    const std::string kname = field(t, "KNAME");
    if (!kname.empty()) s += "," + kname;
    return s + ")";
}

std::string roadLine1(const Table& t) {
    std::string s = field(t, "SIDO") + " " + field(t, "GUGUN") + " " + field(t, "DNAME") + " " +
                    field(t, "KBON");
    const std::string kbu = field(t, "KBU");
    if (!kbu.empty() && kbu != "0") s += "-" + kbu;
    return s;
}

}  // namespace

std::string postcodeShown(std::string_view stored) {
    const std::string s = trim(stored);
    std::string digits;
    for (char c : s)
        if (c != '-') digits += c;
    if (digits.size() == 6 && allDigits(digits) && (s.size() == 6 || (s.size() == 7 && s[3] == '-')))
        return digits.substr(0, 3) + "-" + digits.substr(3);
    return s;
}

std::vector<std::string> postcodeSeekForms(std::string_view digits) {
    const std::string d(digits);
    if (d.size() <= 3) return {d};
    return {d.substr(0, 3) + "-" + d.substr(3), d};
}

bool isWholePostcode(std::string_view typed) {
    const std::string s = trim(typed);
    if (s.size() == 7 && s[3] == '-') return allDigits(s.substr(0, 3)) && allDigits(s.substr(4));
    return (s.size() == 5 || s.size() == 6) && allDigits(s);
}

SearchResult searchPostcodes(Table& t, bool roadName, std::string_view typed, int maxRows) {
    SearchResult out;
    const std::string text = trim(typed);
    std::string bare;
    for (char c : text)
        if (c != '-') bare += c;
    if (bare.empty() && text.empty()) return out;
    t.clearFilter();
    if (allDigits(bare)) {
        t.setOrder("ZIPCODE");
        std::set<int> seen;
        for (const std::string& form : postcodeSeekForms(bare)) {
            if (!t.seek(form)) continue;
            for (; !t.eof() && startsWith(field(t, "ZIPCODE"), form); t.skip(1)) {
                if (!seen.insert(t.recNo()).second) continue;
                if (static_cast<int>(out.rows.size()) >= maxRows) {
                    out.more = true;
                    break;
                }
                out.rows.push_back(rowOf(t, roadName));
            }
            if (out.more) break;
        }
        return out;
    }
    t.setOrder("ETC");
    t.setFilter("? $ ETC", {text});
    for (t.goTop(); !t.eof(); t.skip(1)) {
        if (static_cast<int>(out.rows.size()) >= maxRows) {
            out.more = true;
            break;
        }
        out.rows.push_back(rowOf(t, roadName));
    }
    t.clearFilter();
    return out;
}

TxZipCode chooseLot(const ZipRow& row, std::string_view callerLine2) {
    TxZipCode z;
    z.roadName = false;
    z.postcode = postcodeShown(row.zipcode);
    z.ddd = row.ddd;
    std::string line1;
    for (const std::string* part : {&row.sido, &row.gugun, &row.dong})
        if (!part->empty()) line1 += *part + " ";
    std::string second = trim(callerLine2);
    if (codec::columns(line1) > kLine1Columns) {
        const Cut cut = cutAtWidth(line1, 1, kLine1Columns);
        line1 = cut.first;
        const std::string off = trim(cut.rest);
        // Taken off only where it stands at the start of the caller's line.
        if (!off.empty() && startsWith(second, off) &&
            (second.size() == off.size() || second[off.size()] == ' '))
            second = trim(second.substr(off.size()));
        second = second.empty() ? off : off + " " + second;
    }
    z.line1 = line1;
    z.line2 = second;
    return z;
}

TxZipCode chooseRoad(const ZipRow& row) {
    TxZipCode z;
    z.roadName = true;
    z.postcode = postcodeShown(row.zipcode);
    z.ddd = row.ddd;
    z.line1 = row.sido + " " + row.gugun + (row.dong.empty() ? "" : " " + row.dong) + " " + row.dname + " ";
    std::string inner = row.bname;
    if (!row.dr.empty()) inner = inner.empty() ? row.dr : inner + "," + row.dr;
    z.line2 = inner.empty() ? std::string() : "  (" + inner + ")";
    return z;
}

std::optional<TxZipCode> postcodeDirect(Table& t, bool roadName, std::string_view typed,
                                        std::string_view callerLine2) {
    if (!isWholePostcode(typed)) return std::nullopt;
    std::string bare;
    for (char c : trim(typed))
        if (c != '-') bare += c;
    t.clearFilter();
    t.setOrder("ZIPCODE");
    for (const std::string& form : postcodeSeekForms(bare)) {
        if (!t.seekExact(form)) continue;
        const ZipRow row = rowOf(t, roadName);
        if (roadName) {
            TxZipCode z = chooseRoad(row);
            z.line2 = trim(callerLine2);
            return z;
        }
        return chooseLot(row, callerLine2);
    }
    return std::nullopt;
}

// ---- conversion ----

std::optional<std::string> regionOf(std::string_view address) {
    static const std::pair<const char*, const char*> kRegions[] = {
        {"서울", "ZIPSW"},     {"부산", "ZIPBS"},     {"대구", "ZIPDG"},     {"인천", "ZIPIC"},
        {"광주", "ZIPKJ"},     {"대전", "ZIPDJ"},     {"울산", "ZIPUS"},     {"경기", "ZIPGG"},
        {"강원", "ZIPKW"},     {"충북", "ZIPCB"},     {"충청북도", "ZIPCB"}, {"충남", "ZIPCN"},
        {"충청남도", "ZIPCN"}, {"전북", "ZIPJB"},     {"전라북도", "ZIPJB"}, {"전남", "ZIPJN"},
        {"전라남도", "ZIPJN"}, {"경북", "ZIPKB"},     {"경상북도", "ZIPKB"}, {"경남", "ZIPKN"},
        {"경상남도", "ZIPKN"}, {"제주", "ZIPJJ"},
    };
    const std::string s = trim(address);
    for (const auto& [name, code] : kRegions)
        if (startsWith(s, name)) return std::string(code);
    return std::nullopt;
}

std::string dongWithoutDigits(std::string_view word) {
    static const std::string kDong = "동";
    const std::string w(word);
    if (w.size() <= kDong.size() || w.compare(w.size() - kDong.size(), kDong.size(), kDong) != 0)
        return w;
    std::size_t end = w.size() - kDong.size();
    std::size_t start = end;
    while (start > 0 && isDigit(w[start - 1])) --start;
    if (start == end || start == 0) return w;  // no digits, or no name before them
    return w.substr(0, start) + kDong;
}

LotKey lotKeyOf(std::string_view address) {
    LotKey k;
    // "번지" is a blank, but text after the lot number all the same: "123번지"
    // is lot 123 sub-lot 0.
    std::vector<std::string> ws = words(replaceAll(trim(address), "번지", " 번지 "));
    std::size_t lot = 0;
    for (std::size_t i = 1; i < ws.size(); ++i)
        if (isDigit(ws[i][0])) {
            lot = i;
            break;
        }
    const bool bunji = lot > 0 && lot + 1 < ws.size() && ws[lot + 1] == "번지";
    ws.erase(std::remove(ws.begin(), ws.end(), std::string("번지")), ws.end());
    if (lot == 0) return k;
    k.hasLot = true;
    std::size_t lotEnd = lot;
    const std::string word = ws[lot];
    const auto dash = word.find('-');
    if (dash != std::string::npos) {
        std::string sub = word.substr(dash + 1);
        if (sub.empty()) sub = "0";
        ws[lot] = word.substr(0, dash);
        ws.insert(ws.begin() + static_cast<long>(lot) + 1, sub);
        lotEnd = lot + 1;
        k.sub = sub;
    } else if (lot + 1 < ws.size() || bunji) {
        ws.insert(ws.begin() + static_cast<long>(lot) + 1, "0");
        lotEnd = lot + 1;
    }
    if (ws.size() > 2) ws[2] = dongWithoutDigits(ws[2]);
    k.key = joined(ws, 1, lotEnd + 1);
    k.lot = joined(ws, 1, lot + 1);
    k.rest.assign(ws.begin() + static_cast<long>(lotEnd) + 1, ws.end());
    return k;
}

std::optional<RoadAddress> convertWith(Table& t, std::string_view address) {
    t.clearFilter();
    t.setOrder("ETC");
    auto result = [&t](const std::string& words) {
        RoadAddress a;
        a.line1 = roadLine1(t);
        a.postcode = postcodeShown(field(t, "ZIPCODE"));
        a.line2 = trim(words + bracketOf(t));
        return a;
    };
    const LotKey k = lotKeyOf(address);
    if (k.hasLot && t.seek(k.lot + " ")) {
        // The lot whole and the sub-lot whole: "123" is not "1230", and lot
        // 123 is not 123-4.
        for (; !t.eof(); t.skip(1)) {
            const std::string etc = field(t, "ETC");
            if (etc != k.lot && !startsWith(etc, k.lot + " ")) break;
            const std::vector<std::string> after = words(etc.substr(k.lot.size()));
            if ((after.empty() ? std::string("0") : after[0]) == k.sub)
                return result(joined(k.rest, 0, k.rest.size()));
        }
    }
    // A building name: district, neighbourhood and the name are all needed.
    const std::vector<std::string> ws = words(replaceAll(trim(address), "아파트", ""));
    if (ws.size() < 4) return std::nullopt;
    const std::string prefix = ws[1] + " " + ws[2] + " ";
    if (!t.seek(prefix)) return std::nullopt;
    for (; !t.eof(); t.skip(1)) {
        if (!startsWith(field(t, "ETC") + " ", prefix)) break;
        if (field(t, "KNAME").find(ws[3]) == std::string::npos) continue;
        std::string rest;
        for (std::size_t i = 4; i < ws.size(); ++i) rest += " " + ws[i];
        return result(rest);
    }
    return std::nullopt;
}

std::optional<RoadAddress> toRoadName(const std::string& programFolder, std::string_view address) {
    const std::optional<std::string> region = regionOf(address);
    if (!region) return std::nullopt;
    if (!fileExists(findPath(programFolder, "ZIPCODE/" + *region + ".DBF"))) return std::nullopt;
    Table t;
    openRoadRegion(t, programFolder, *region);
    return convertWith(t, address);
}

// ---- the tables ----

bool roadDataMissing(const std::string& programFolder) {
    return !fileExists(findPath(programFolder, "ZIPCODE/ZIPCODE.DBF"));
}

std::string missingTablesText(const std::string& programFolder, const std::string& dataFolder,
                              bool roadName) {
    const std::string zipFolder = findPath(programFolder, "ZIPCODE");
    auto howTo = [](const std::string& folder) {
        return "\r\r우편번호 자료파일(엑셀 또는 CSV)에서 다음 명령으로 만들 수 있습니다:\r"
               "quickdesk-zip import 파일 --to " + folder;
    };
    if (roadName) {
        if (!roadDataMissing(programFolder)) return {};
        return std::string(kRoadDataMissingText) + "\r(" + findPath(zipFolder, "ZIPCODE.DBF") + ")" +
               howTo(zipFolder);
    }
    // POSTCODE.DBF lies beside ZIPCODE.DBF when that is installed, else in
    // the data folder.
    const std::string folder = roadDataMissing(programFolder) ? dataFolder : zipFolder;
    const std::string path = findPath(folder, "POSTCODE.DBF");
    if (fileExists(path)) return {};
    return "지번주소 우편번호 자료가 없습니다.\r(" + path + ")" + howTo(folder);
}

}  // namespace qd::address
