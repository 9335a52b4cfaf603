// What the day's orders say of a driver: whether his current run is an
// order, his counters and run counted again from the day's orders, and the
// stops of his open orders. The driver's record, day and counters
// themselves are drivers/driver_day.h.
#pragma once

#include "drivers/driver_day.h"
#include "orders/order_record.h"

#include <string_view>
#include <vector>

namespace qd {

// Whether the driver's current run is this order (its reception time, origin
// and destination).
bool runIsOrder(const DriverRecord& d, const OrderRecord& o);

// ---- recount ----

// The driver as the day's orders say: counters from 0, then every live order
// of the driver in order-number order counted, its last one the current run
// (TBD12 "대기" when delivered, blank when not), the state before it kept.
// Cancelled orders were never run and are left out.
DriverRecord recountDriver(DriverRecord d, const std::vector<OrderRecord>& ordersByNumber,
                           std::string_view dateText);

struct NumberedOrder {
    int recNo = 0;
    OrderRecord order;
};

// The driver's open orders (not delivered) from the first in order-number
// order, at most nine, then ordered by place (blank first).
std::vector<Stop> listStops(const std::vector<NumberedOrder>& driverOrdersByNumber);

}  // namespace qd
