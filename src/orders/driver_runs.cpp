#include "orders/driver_runs.h"

#include "store/text.h"

#include <utility>

namespace qd {

namespace {

bool delivered(const OrderRecord& o) { return !trim(o.TSD07).empty(); }
bool live(const OrderRecord& o) { return o.TSD47 != "D"; }

}  // namespace

bool runIsOrder(const DriverRecord& d, const OrderRecord& o) {
    return trim(d.TBD06) == trim(o.TSD03) && trim(d.TBD10) == trim(o.TSD11) &&
           trim(d.TBD11) == trim(o.TSD21);
}

// ---- recount ----

DriverRecord recountDriver(DriverRecord d, const std::vector<OrderRecord>& ordersByNumber,
                           std::string_view dateText) {
    d.TBD05 = std::string(dateText);
    d.TBD06.clear();
    d.TBD07.clear();
    d.TBD08.clear();
    d.TBD09.clear();
    d.TBD10.clear();
    d.TBD11.clear();
    d.TBD12.clear();
    d.TBD13 = 0;
    d.TBD14 = 0;
    const std::string name = trim(d.TBD01);
    for (const OrderRecord& o : ordersByNumber) {
        if (!live(o) || name.empty() || trim(o.TSD05) != name) continue;
        keepPrevious(d, true);
        d.TBD06 = o.TSD03;
        d.TBD07 = o.TSD34;
        d.TBD08 = o.TSD06;
        d.TBD09 = o.TSD07;
        d.TBD10 = o.TSD11;
        d.TBD11 = o.TSD21;
        d.TBD12 = delivered(o) ? kDriverWaiting : "";
        addRun(d, o.TSD10);
    }
    return d;
}

// ---- stops ----

std::vector<Stop> listStops(const std::vector<NumberedOrder>& orders) {
    std::vector<Stop> stops;
    for (const NumberedOrder& n : orders) {
        if (static_cast<int>(stops.size()) == kMaxStops) break;
        if (!live(n.order) || delivered(n.order)) continue;
        stops.push_back({n.order.TSD21, trim(n.order.TSD48), n.order.TSD00, n.recNo});
    }
    // Each slot against every later one, exchanged when its place sorts above.
    for (std::size_t i = 0; i < stops.size(); ++i)
        for (std::size_t j = i + 1; j < stops.size(); ++j)
            if (stops[i].place > stops[j].place) std::swap(stops[i], stops[j]);
    return stops;
}

}  // namespace qd
