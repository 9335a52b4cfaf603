// Route fares: DRA.DBF holds one record per directed route between two named
// places, with its fare; a route is looked up in both directions. The
// origin and destination pick lists offer the places while an order is
// typed, and saved orders teach the table fares it does not know yet. How
// the order window looks a fare up and learns one under its settings is
// orders/fare_lookup.h.
//
// Place texts typed by the operator reach the table only as whole-key seeks
// or bound filter values.
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

// Width of each half of a route key (the width of DRA12).
inline constexpr int kPlaceWidth = 32;

inline constexpr const char* kRouteMissing = "구간정보를 찾을수가 없습니다.";
inline constexpr const char* kRouteMissingScan = "운행구간을 찾을수가 없습니다.";
inline constexpr const char* kRouteArrow = " → ";

// The key of tag DRA12: the origin trimmed and padded (or cut) to width
// columns, then the destination the same way.
std::string routeKey(std::string_view origin, std::string_view destination,
                     int width = kPlaceWidth);

// A route as stored.
struct Route {
    bool found = false;
    bool reversed = false;  // stored from the destination to the origin
    int recNo = 0;
    std::string DRA12, DRA22;  // stored direction, trimmed
    long long DRA03 = 0;       // km
    long long DRA04 = 0;       // minutes
    long long DRA05 = 0;       // fare
    std::string DRA06;         // kind
    std::string DRA07;         // note for the driver
    // "origin → destination" in the stored direction, from the texts looked
    // up (trimmed); kRouteMissing when nothing was found.
    std::string caption;
};

enum class RouteWays { Both, ForwardOnly };

// The route from origin to destination, else (with Both) the route stored
// the other way. The table is left on order DRA12 without a filter.
Route findRoute(store::Table& dra, std::string_view origin, std::string_view destination,
                RouteWays ways = RouteWays::Both);

// The fare an order is charged: base fare plus extra fare (TSD10).
inline long long deliveryFare(long long baseFare, long long extraFare) {
    return baseFare + extraFare;
}

// ---- pick lists ----

// Origins, each once (tag DRA1U), holding the text (trimmed; blank = all).
// The table is left filtered on the first one; returns how many.
int showOrigins(store::Table& dra, std::string_view text);
// With an origin: the routes leaving origins that hold it, in destination
// order (tag DRA22), whose destination holds the text when one is given.
// Without one: the destinations each once (tag DRA2U) holding the text.
// The table is left filtered on the first one; returns how many.
int showDestinations(store::Table& dra, std::string_view origin, std::string_view text);

// The same lists read out: origins trimmed, as the pick list hands them on.
std::vector<std::string> originChoices(store::Table& dra, std::string_view text);
struct DestinationChoice {
    std::string DRA22;  // as stored, blanks kept: what the pick list hands on
    long long DRA05 = 0;
};
std::vector<DestinationChoice> destinationChoices(store::Table& dra, std::string_view origin,
                                                  std::string_view text);

// ---- changing fares ----

enum class Learned {
    Off,      // the settings learn nothing (orders/fare_lookup.h)
    NoRoute,  // no route from origin to destination
    Kept,     // the stored fare stays (not 0 with "2", no fare to learn, or equal)
    Written,
};

// The forward route's fare learned from an order's base fare: NoRoute when
// there is no such route, Kept when the base fare is 0 or less, equal to the
// stored fare, or (onlyOverZero) the stored fare is not 0. The stored fare is
// judged as read again under the record lock.
Learned learnRouteFare(store::Table& dra, std::string_view origin, std::string_view destination,
                       long long baseFare, bool onlyOverZero);

// The fare search window's correction: the fare goes into the forward and the
// reversed route, each when it exists. Returns how many routes hold it now.
int writeRouteFare(store::Table& dra, std::string_view origin, std::string_view destination,
                   long long fare);

}  // namespace qd
