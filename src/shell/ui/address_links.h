// The address lookups of the order and customer windows: the address window
// " 주소찾기" and the road-name conversion over the ZIPCODE folder's tables.
#pragma once

#include <string>

namespace qd::orders::ui {
struct OrderWindowHooks;
}
namespace qd::customers::ui {
struct GuestHooks;
}

namespace qd::shell::ui {

void linkAddressLookups(const std::string& programFolder, const std::string& dataFolder,
                        orders::ui::OrderWindowHooks& hooks);
void linkAddressLookups(const std::string& programFolder, const std::string& dataFolder,
                        customers::ui::GuestHooks& hooks);

}  // namespace qd::shell::ui
