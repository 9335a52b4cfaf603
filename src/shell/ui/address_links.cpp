#include "shell/ui/address_links.h"

#include "address/ui/zipseek.h"
#include "customers/ui/guestmain.h"
#include "orders/ui/order_windows.h"
#include "store/ui/messages.h"

namespace qd::shell::ui {

using address::TxZipCode;
using address::ui::ZipPlace;

namespace {

// A conversion that fails on a table (damaged, unreadable) is told and
// leaves the address as typed.
std::optional<address::RoadAddress> convert(const std::string& programFolder, const std::string& text) {
    try {
        return address::toRoadName(programFolder, text);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

}  // namespace

void linkAddressLookups(const std::string& programFolder, const std::string& dataFolder,
                        orders::ui::OrderWindowHooks& hooks) {
    const ZipPlace place{programFolder, dataFolder};
    auto take = [](orders::ui::AddressFields& a, const TxZipCode& z) {
        a.roadName = z.roadName;
        a.postcode = z.postcode;
        a.address = z.line1;
        a.second = z.line2;
    };
    hooks.lookupPostcode = [place, take](QWidget* parent, orders::ui::AddressFields& a) {
        const auto z = address::ui::lookupByPostcode(parent, place, a.postcode, a.roadName, a.second);
        if (z) take(a, *z);
        return z.has_value();
    };
    hooks.lookupAddress = [place, take](QWidget* parent, orders::ui::AddressFields& a) {
        const auto z = address::ui::lookupByAddress(parent, place, a.address, a.second, a.roadName);
        if (z) take(a, *z);
        return z.has_value();
    };
    hooks.roadNameOf = [programFolder](const std::string& text) -> std::optional<orders::ui::AddressFields> {
        const auto r = convert(programFolder, text);
        if (!r) return std::nullopt;
        return orders::ui::AddressFields{true, r->postcode, r->line1, r->line2};
    };
}

void linkAddressLookups(const std::string& programFolder, const std::string& dataFolder,
                        customers::ui::GuestHooks& hooks) {
    const ZipPlace place{programFolder, dataFolder};
    hooks.lookupAddress = [place](QWidget* parent, customers::ui::GuestAddress& a) {
        // From the postcode while the address is blank, else from the address.
        const auto z = a.line1.find_first_not_of(' ') == std::string::npos
                           ? address::ui::lookupByPostcode(parent, place, a.postcode, a.road, a.line2)
                           : address::ui::lookupByAddress(parent, place, a.line1, a.line2, a.road);
        if (!z) return false;
        a = {z->postcode, z->line1, z->line2, z->roadName};
        return true;
    };
    hooks.roadNameOf = [programFolder](const std::string& text) -> std::optional<customers::ui::GuestAddress> {
        const auto r = convert(programFolder, text);
        if (!r) return std::nullopt;
        return customers::ui::GuestAddress{r->postcode, r->line1, r->line2, true};
    };
}

}  // namespace qd::shell::ui
