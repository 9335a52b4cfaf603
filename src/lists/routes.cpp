#include "lists/routes.h"

#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

namespace qd {
namespace {

using store::Table;

int placeWidth(const Table& dra) {
    int w = dra.fieldWidth("DRA12");
    return w > 0 ? w : kPlaceWidth;
}

// Positions the table on the live route with this key, if any.
bool seekRoute(Table& dra, const std::string& key) {
    return dra.seekExact(key) && dra.found() && !dra.deleted();
}

// The current record is the route with this key and still live: checked
// after the lock has read it again.
bool stillRoute(const Table& dra, const std::string& key) {
    return !dra.deleted() && dra.getString("DRA12") + dra.getString("DRA22") == key;
}

enum class Write { Gone, Same, Done };

// Writes the fare into the current record (the route with this key) under
// its lock; with onlyOverZero the fare goes only into a stored fare of 0.
Write writeFare(Table& dra, const std::string& key, long long fare, bool onlyOverZero) {
    const int r = dra.recNo();
    dra.lock(r);
    Write result = Write::Done;
    try {
        if (!stillRoute(dra, key)) {
            result = Write::Gone;
        } else {
            const long long stored = dra.getInteger("DRA05");
            if (stored == fare || (onlyOverZero && stored != 0))
                result = Write::Same;
            else
                dra.replaceInteger("DRA05", fare);
        }
    } catch (...) {
        abandonLocked(dra, r);
        throw;
    }
    dra.unlock(r);
    if (result == Write::Done) dra.commit();
    return result;
}

void readRoute(const Table& dra, Route& r) {
    r.found = true;
    r.recNo = dra.recNo();
    r.DRA12 = dra.getTrimmed("DRA12");
    r.DRA22 = dra.getTrimmed("DRA22");
    r.DRA03 = dra.getInteger("DRA03");
    r.DRA04 = dra.getInteger("DRA04");
    r.DRA05 = dra.getInteger("DRA05");
    r.DRA06 = dra.getTrimmed("DRA06");
    r.DRA07 = dra.getTrimmed("DRA07");
}

}  // namespace

std::string routeKey(std::string_view origin, std::string_view destination, int width) {
    return codec::padRight(trim(origin), width) + codec::padRight(trim(destination), width);
}

Route findRoute(Table& dra, std::string_view origin, std::string_view destination,
                RouteWays ways) {
    const int w = placeWidth(dra);
    const std::string from = trim(origin);
    const std::string to = trim(destination);
    dra.clearFilter();
    dra.setOrder("DRA12");
    Route r;
    if (seekRoute(dra, routeKey(from, to, w))) {
        readRoute(dra, r);
        r.caption = from + kRouteArrow + to;
    } else if (ways == RouteWays::Both && seekRoute(dra, routeKey(to, from, w))) {
        readRoute(dra, r);
        r.reversed = true;
        r.caption = to + kRouteArrow + from;
    } else {
        r.caption = kRouteMissing;
    }
    return r;
}

int showOrigins(Table& dra, std::string_view text) {
    const std::string t = trim(text);
    dra.setOrder("DRA1U");
    if (t.empty())
        dra.clearFilter();
    else
        dra.setFilter("? $ DRA12", {t});
    dra.goTop();
    return dra.count();
}

int showDestinations(Table& dra, std::string_view origin, std::string_view text) {
    const std::string o = trim(origin);
    const std::string t = trim(text);
    if (!o.empty()) {
        dra.setOrder("DRA22");
        if (t.empty())
            dra.setFilter("(? $ DRA12)", {o});
        else
            dra.setFilter("(? $ DRA12) .and. (? $ DRA22)", {o, t});
    } else {
        dra.setOrder("DRA2U");
        if (t.empty())
            dra.clearFilter();
        else
            dra.setFilter("? $ DRA22", {t});
    }
    dra.goTop();
    return dra.count();
}

std::vector<std::string> originChoices(Table& dra, std::string_view text) {
    std::vector<std::string> out;
    showOrigins(dra, text);
    for (; !dra.eof(); dra.skip()) out.push_back(dra.getTrimmed("DRA12"));
    dra.goTop();
    return out;
}

std::vector<DestinationChoice> destinationChoices(Table& dra, std::string_view origin,
                                                  std::string_view text) {
    std::vector<DestinationChoice> out;
    showDestinations(dra, origin, text);
    for (; !dra.eof(); dra.skip()) out.push_back({dra.getString("DRA22"), dra.getInteger("DRA05")});
    dra.goTop();
    return out;
}

Learned learnRouteFare(Table& dra, std::string_view origin, std::string_view destination,
                       long long baseFare, bool onlyOverZero) {
    const Route r = findRoute(dra, origin, destination, RouteWays::ForwardOnly);
    if (!r.found) return Learned::NoRoute;
    if (baseFare <= 0) return Learned::Kept;
    switch (writeFare(dra, routeKey(origin, destination, placeWidth(dra)), baseFare,
                      onlyOverZero)) {
    case Write::Gone: return Learned::NoRoute;
    case Write::Same: return Learned::Kept;
    case Write::Done: break;
    }
    return Learned::Written;
}

int writeRouteFare(Table& dra, std::string_view origin, std::string_view destination,
                   long long fare) {
    const int w = placeWidth(dra);
    const std::string forward = routeKey(origin, destination, w);
    const std::string backward = routeKey(destination, origin, w);
    dra.clearFilter();
    dra.setOrder("DRA12");
    int written = 0;
    for (const std::string* key : {&forward, &backward}) {
        if (key == &backward && backward == forward) break;
        if (seekRoute(dra, *key) && writeFare(dra, *key, fare, false) != Write::Gone) ++written;
    }
    return written;
}

}  // namespace qd
