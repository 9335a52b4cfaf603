// The order window's fare from the route table (lists/routes.h) under the
// order settings: the lookup while an order is typed, and the fare a saved
// order teaches the table.
#pragma once

#include "lists/routes.h"
#include "orders/settings.h"
#include "store/table.h"

#include <string>
#include <string_view>

namespace qd {

// What a fare lookup in the order window gives.
struct FareLookup {
    bool looked = false;  // false: the settings switch the lookup off
    Route route;
    std::string caption;  // for the route label; empty when !looked
    long long baseFare = 0;
    long long delivery = 0;  // always deliveryFare(baseFare, extra fare)
};

// Looks the route's fare up for an order whose fares are baseFare and
// extraFare now, when the settings use the route table (TSS_ISCOST not
// "NONE", TSS_BaseOk off). Both ways: a missing route gives base fare 0 and
// the caption kRouteMissing. ForwardOnly (famous places): only the forward
// route, and a missing one keeps the base fare. The extra fare already typed
// is always kept in the delivery fare.
FareLookup lookupFare(store::Table& dra, const TTSSet& set, std::string_view origin,
                      std::string_view destination, long long baseFare, long long extraFare,
                      RouteWays ways = RouteWays::Both);

// After an order is saved: its base fare goes into the forward route's fare
// as TSS_ISKnow says ("2" only into a fare of 0, "3" always). A base fare of
// 0 or less is never learned, so a real fare is never wiped out. The stored
// fare is judged as read again under the record lock. The reversed route is
// not learned and no route is added.
Learned learnFare(store::Table& dra, const TTSSet& set, std::string_view origin,
                  std::string_view destination, long long baseFare);

}  // namespace qd
