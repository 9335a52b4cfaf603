#include "lists/route_master.h"

#include "lists/list_master.h"
#include "lists/routes.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/record_writes.h"
#include "store/text.h"

namespace qd {

namespace {

using store::Table;

constexpr std::string_view kLogCode = "DRA";

int placeWidth(const Table& dra) {
    const int w = dra.fieldWidth("DRA12");
    return w > 0 ? w : kPlaceWidth;
}

RouteEntry readCurrent(const Table& dra) {
    RouteEntry r;
    r.recNo = dra.recNo();
    r.DRA12 = trim(dra.getTrimmed("DRA12"));
    r.DRA22 = trim(dra.getTrimmed("DRA22"));
    r.DRA03 = dra.getInteger("DRA03");
    r.DRA04 = dra.getInteger("DRA04");
    r.DRA05 = dra.getInteger("DRA05");
    r.DRA06 = trim(dra.getTrimmed("DRA06"));
    r.DRA07 = trim(dra.getTrimmed("DRA07"));
    return r;
}

bool sameValues(const RouteEntry& a, const RouteEntry& b) {
    return trim(a.DRA12) == trim(b.DRA12) && trim(a.DRA22) == trim(b.DRA22) && a.DRA03 == b.DRA03 &&
           a.DRA04 == b.DRA04 && a.DRA05 == b.DRA05 && trim(a.DRA06) == trim(b.DRA06) &&
           trim(a.DRA07) == trim(b.DRA07);
}

RouteEntry reversed(const RouteEntry& r) {
    RouteEntry o = r;
    o.recNo = 0;
    std::swap(o.DRA12, o.DRA22);
    return o;
}

RouteWrite check(const Table& dra, const RouteEntry& r) {
    if (trim(r.DRA12).empty() || trim(r.DRA22).empty()) return RouteWrite::BlankPlace;
    for (const std::string* s : {&r.DRA12, &r.DRA22, &r.DRA06, &r.DRA07})
        if (!codec::firstUnencodable(*s).empty()) return RouteWrite::BadText;
    if (codec::columns(trim(r.DRA12)) > placeWidth(dra) ||
        codec::columns(trim(r.DRA22)) > dra.fieldWidth("DRA22"))
        return RouteWrite::PlaceTooLong;
    if (codec::columns(trim(r.DRA06)) > dra.fieldWidth("DRA06") ||
        codec::columns(trim(r.DRA07)) > dra.fieldWidth("DRA07"))
        return RouteWrite::TextTooLong;
    const std::pair<const char*, long long> numbers[] = {
        {"DRA03", r.DRA03}, {"DRA04", r.DRA04}, {"DRA05", r.DRA05}};
    for (const auto& [field, n] : numbers)
        if (n < 0 || n > fieldMax(dra, field)) return RouteWrite::BadNumber;
    return RouteWrite::Done;
}

void writeRoute(Table& dra, const RouteEntry& r) {
    replaceCut(dra, "DRA12", trim(r.DRA12));
    replaceCut(dra, "DRA22", trim(r.DRA22));
    dra.replaceInteger("DRA03", r.DRA03);
    dra.replaceInteger("DRA04", r.DRA04);
    dra.replaceInteger("DRA05", r.DRA05);
    replaceCut(dra, "DRA06", trim(r.DRA06));
    replaceCut(dra, "DRA07", trim(r.DRA07));
}

std::string logKey(const RouteEntry& r) { return trim(r.DRA12) + ">" + trim(r.DRA22); }

void logChange(Table* log, std::string_view action, std::string_view before, std::string_view after) {
    if (log) appendChangeLog(*log, kLogCode, action, before, after);
}

// The record of the live route stored exactly so; 0 when none.
int findExact(Table& dra, std::string_view origin, std::string_view destination) {
    KeepTable keep(dra);
    dra.suspendFilter(true);
    dra.setShowDeleted(false);
    dra.setOrder("DRA12");
    return dra.seekExact(routeKey(origin, destination, placeWidth(dra))) && !dra.deleted()
               ? dra.recNo()
               : 0;
}

// Appends r unless its route is there (asked again under the append lock).
RouteWrite append(Table& dra, Table* log, RouteEntry& r) {
    if (findExact(dra, r.DRA12, r.DRA22) != 0) return RouteWrite::RouteTaken;
    dra.appendBlank();
    const int rec = dra.recNo();
    try {
        const int other = findExact(dra, r.DRA12, r.DRA22);
        dra.go(rec);
        if (other != 0 && other != rec) {
            dra.deleteRecord();
            unlockQuietly(dra, rec);
            dra.commit();
            return RouteWrite::RouteTaken;
        }
        writeRoute(dra, r);
    } catch (...) {
        abandonLocked(dra, rec);
        throw;
    }
    dra.unlock(rec);
    dra.commit();
    r.recNo = rec;
    logChange(log, kLogEntered, "", logKey(r));
    return RouteWrite::Done;
}

// Locks the record of before; Done (lock held) when it still holds before.
RouteWrite lockAsRead(Table& dra, const RouteEntry& before) {
    if (before.recNo <= 0 || before.recNo > dra.recCount()) return RouteWrite::Gone;
    dra.setShowDeleted(true);
    dra.go(before.recNo);
    dra.lock(before.recNo);  // reads the record again
    RouteWrite out = RouteWrite::Done;
    if (dra.deleted())
        out = RouteWrite::Gone;
    else if (!sameValues(before, readCurrent(dra)))
        out = RouteWrite::Changed;
    if (out != RouteWrite::Done) unlockQuietly(dra, before.recNo);
    return out;
}

// The route at rec as stored now.
RouteEntry readAt(Table& dra, int rec) {
    KeepTable keep(dra);
    dra.setShowDeleted(true);
    dra.go(rec);
    return readCurrent(dra);
}

// Writes r over the record rec (as it is now, under its lock); false when
// another PC deleted it meanwhile.
bool overwrite(Table& dra, Table* log, int rec, const RouteEntry& r) {
    KeepTable keep(dra);
    dra.setShowDeleted(true);
    dra.go(rec);
    dra.lock(rec);
    if (dra.deleted()) {
        unlockQuietly(dra, rec);
        return false;
    }
    const RouteEntry was = readCurrent(dra);
    writeLocked(dra, rec, [&] { writeRoute(dra, r); });
    logChange(log, kLogEdited, logKey(was), logKey(r));
    return true;
}

// The other direction of a new or changed route: the route from r's
// destination to its origin gets r's values; stored at `at` (0: look for it).
RouteOutcome::Other writeOther(Table& dra, Table* log, const RouteEntry& r, int at) {
    RouteEntry o = reversed(r);
    if (trim(o.DRA12) == trim(o.DRA22)) return RouteOutcome::Other::Same;
    if (at == 0) at = findExact(dra, o.DRA12, o.DRA22);
    if (at != 0) {
        if (sameValues(readAt(dra, at), o)) return RouteOutcome::Other::Same;
        if (overwrite(dra, log, at, o)) return RouteOutcome::Other::Changed;
    }
    return append(dra, log, o) == RouteWrite::Done ? RouteOutcome::Other::Added
                                                   : RouteOutcome::Other::Same;
}

}  // namespace

std::vector<RouteEntry> listRoutes(Table& dra, std::string_view originText,
                                   std::string_view destinationText) {
    KeepTable keep(dra);
    dra.suspendFilter(false);
    dra.setShowDeleted(false);
    dra.setOrder("DRA12");
    const std::string o = trim(originText), d = trim(destinationText);
    if (!o.empty() && !d.empty())
        dra.setFilter("(? $ DRA12) .and. (? $ DRA22)", {o, d});
    else if (!o.empty())
        dra.setFilter("? $ DRA12", {o});
    else if (!d.empty())
        dra.setFilter("? $ DRA22", {d});
    else
        dra.clearFilter();
    std::vector<RouteEntry> out;
    for (dra.goTop(); !dra.eof(); dra.skip()) out.push_back(readCurrent(dra));
    dra.clearFilter();
    return out;
}

RouteEntry findRouteEntry(Table& dra, std::string_view origin, std::string_view destination) {
    const int rec = findExact(dra, origin, destination);
    return rec == 0 ? RouteEntry{} : readAt(dra, rec);
}

std::string routeWriteText(RouteWrite result) {
    switch (result) {
    case RouteWrite::Done: return "";
    case RouteWrite::BlankPlace: return "출발지와 도착지를 모두 입력하십시오.";
    case RouteWrite::PlaceTooLong: return "출발지와 도착지는 한글 16자(32칸)까지 입력할 수 있습니다.";
    case RouteWrite::TextTooLong: return "구분은 4칸, 메모는 120칸까지 입력할 수 있습니다.";
    case RouteWrite::BadText: return "저장할 수 없는 글자가 들어 있습니다.";
    case RouteWrite::BadNumber: return "거리, 시간, 요금에는 0 이상의 숫자를 입력하십시오.";
    case RouteWrite::RouteTaken: return "같은 출발지와 도착지의 구간이 이미 등록되어 있습니다.";
    case RouteWrite::Changed:
        return "다른 곳에서 이 구간을 수정하였습니다.\r목록을 다시 읽었으니 확인하고 다시 하십시오.";
    case RouteWrite::Gone: return "다른 곳에서 삭제된 구간입니다.";
    }
    return "";
}

std::string routeOtherText(RouteOutcome::Other other) {
    switch (other) {
    case RouteOutcome::Other::Added: return "반대방향 구간도 추가하였습니다.";
    case RouteOutcome::Other::Changed: return "반대방향 구간도 함께 고쳤습니다.";
    case RouteOutcome::Other::Deleted: return "반대방향 구간도 삭제하였습니다.";
    case RouteOutcome::Other::Missing: return "반대방향 구간은 등록되어 있지 않습니다.";
    case RouteOutcome::Other::NotAsked:
    case RouteOutcome::Other::Same: return "";
    }
    return "";
}

RouteOutcome addRouteEntry(Table& dra, Table* log, RouteEntry& r, bool bothWays) {
    RouteOutcome out;
    out.result = check(dra, r);
    if (!out.done()) return out;
    out.result = append(dra, log, r);
    if (out.done() && bothWays) out.other = writeOther(dra, log, r, 0);
    return out;
}

RouteOutcome changeRouteEntry(Table& dra, Table* log, const RouteEntry& before,
                              const RouteEntry& after, bool bothWays) {
    RouteOutcome out;
    out.result = check(dra, after);
    if (!out.done()) return out;
    // New places are asked for under the table's lock, held to the end (the
    // other direction may be renamed too), which no other PC's add or rename
    // gets past meanwhile: of two PCs renaming to one route, the second is
    // refused.
    const int width = placeWidth(dra);
    const bool rekeyed = routeKey(before.DRA12, before.DRA22, width) != routeKey(after.DRA12, after.DRA22, width);
    HeldTable held(dra, rekeyed);
    const int other = findExact(dra, after.DRA12, after.DRA22);
    if (other != 0 && other != before.recNo) return {RouteWrite::RouteTaken};
    // The other direction as stored before the change.
    const int back = bothWays && trim(before.DRA12) != trim(before.DRA22)
                         ? findExact(dra, before.DRA22, before.DRA12)
                         : 0;
    {
        KeepTable keep(dra);
        out.result = lockAsRead(dra, before);
        if (!out.done()) return out;
        writeLocked(dra, before.recNo, [&] { writeRoute(dra, after); });
    }
    logChange(log, kLogEdited, logKey(before), logKey(after));
    if (!bothWays) return out;
    // The route the other way of the new places takes the values when it is
    // stored; else the old other way is renamed to it; else it is added.
    const int newBack = findExact(dra, after.DRA22, after.DRA12);
    out.other = writeOther(dra, log, after, newBack != 0 ? newBack : back);
    return out;
}

RouteOutcome deleteRouteEntry(Table& dra, Table* log, const RouteEntry& before, bool bothWays) {
    RouteOutcome out;
    {
        KeepTable keep(dra);
        out.result = lockAsRead(dra, before);
        if (!out.done()) return out;
        writeLocked(dra, before.recNo, [&] { dra.deleteRecord(); });
    }
    logChange(log, kLogDeleted, logKey(before), "");
    if (!bothWays || trim(before.DRA12) == trim(before.DRA22)) return out;
    const int back = findExact(dra, before.DRA22, before.DRA12);
    if (back == 0) {
        out.other = RouteOutcome::Other::Missing;
        return out;
    }
    RouteEntry b = readAt(dra, back);
    KeepTable keep(dra);
    if (lockAsRead(dra, b) != RouteWrite::Done) {
        out.other = RouteOutcome::Other::Missing;
        return out;
    }
    writeLocked(dra, back, [&] { dra.deleteRecord(); });
    logChange(log, kLogDeleted, logKey(b), "");
    out.other = RouteOutcome::Other::Deleted;
    return out;
}

// ---- import ----

namespace {

// Control characters out: every field of a route is one line.
std::string cell(const std::vector<std::string>& cells, std::size_t i) {
    return i < cells.size() ? trim(sheet::lineText(cells[i])) : std::string();
}

// The row as a route; false with the reason when a number cannot be read.
bool rowRoute(const std::vector<std::string>& cells, RouteEntry& r, std::string& why) {
    r.DRA12 = cell(cells, 0);
    r.DRA22 = cell(cells, 1);
    const std::pair<std::size_t, long long*> numbers[] = {{2, &r.DRA03}, {3, &r.DRA04}, {4, &r.DRA05}};
    const char* names[] = {"거리", "시간", "요금"};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string c = cell(cells, numbers[k].first);
        if (!readWholeNumber(c, *numbers[k].second)) {
            why = std::string(names[k]) + "이(가) 숫자가 아닙니다: " + c;
            return false;
        }
    }
    r.DRA06 = cell(cells, 5);
    r.DRA07 = cell(cells, 6);
    return true;
}

}  // namespace

sheet::RowVerdict RouteImporter::check(const std::vector<std::string>& cells) {
    bool blank = true;
    for (const std::string& c : cells) blank = blank && trim(c).empty();
    if (blank) return {sheet::RowKind::Blank, ""};
    RouteEntry r;
    std::string why;
    if (!rowRoute(cells, r, why)) return {sheet::RowKind::Refused, why};
    const RouteWrite w = qd::check(dra_, r);
    if (w != RouteWrite::Done) return {sheet::RowKind::Refused, routeWriteText(w)};
    return {sheet::RowKind::Fit, ""};
}

sheet::RowKind RouteImporter::store(sheet::ImportMode mode, const std::vector<std::string>& cells) {
    RouteEntry r;
    std::string why;
    if (!rowRoute(cells, r, why)) throw store::EngineError(why);
    const int at = findExact(dra_, r.DRA12, r.DRA22);
    if (at != 0) {
        if (mode != sheet::ImportMode::Over) return sheet::RowKind::Duplicate;
        if (overwrite(dra_, log_, at, r)) return sheet::RowKind::Stored;
    }
    return append(dra_, log_, r) == RouteWrite::Done ? sheet::RowKind::Stored
                                                     : sheet::RowKind::Duplicate;
}

}  // namespace qd
