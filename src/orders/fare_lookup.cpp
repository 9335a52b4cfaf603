#include "orders/fare_lookup.h"

namespace qd {

using store::Table;

FareLookup lookupFare(Table& dra, const TTSSet& set, std::string_view origin,
                      std::string_view destination, long long baseFare, long long extraFare,
                      RouteWays ways) {
    FareLookup out;
    out.baseFare = baseFare;
    if (set.routeLookupOn()) {
        out.looked = true;
        out.route = findRoute(dra, origin, destination, ways);
        if (out.route.found) {
            out.baseFare = out.route.DRA05;
            out.caption = out.route.caption;
        } else if (ways == RouteWays::Both) {
            out.baseFare = 0;
            out.caption = out.route.caption;
        }
    }
    out.delivery = deliveryFare(out.baseFare, extraFare);
    return out;
}

Learned learnFare(Table& dra, const TTSSet& set, std::string_view origin,
                  std::string_view destination, long long baseFare) {
    const FareLearning mode = set.fareLearning();
    if (mode == FareLearning::Never) return Learned::Off;
    return learnRouteFare(dra, origin, destination, baseFare, mode == FareLearning::OnlyZero);
}

}  // namespace qd
