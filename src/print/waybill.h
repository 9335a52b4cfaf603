// The three-part waybill " Derov77": one A4 landscape page holding three
// identical panels for one order, side by side — the customer's receipt
// ("배송서비스 영수증"), the waybill that travels with the goods ("배송서비스
// 송장") and the office's copy ("배송서비스 보관용"). Each panel has a title
// box, a body with the order and its customer, and a footer with the
// office's logo, name, address and telephone. A logo that cannot be used
// leaves the footer without it and is told over the preview; the waybill
// prints all the same.
//
// The page is laid out on the report engine's lines and columns: the
// panels start at 7, 367 and 732 of 1047 parts of the line and are 306
// parts wide; the title, body and footer boxes share the usable lines as
// 63 : 512 : 92. Values are trimmed, cut to the panel and printed as text
// (a "#" in the data never becomes a font code, control characters are
// taken out); amounts read "9,999,999" ("0" for none).
#pragma once

#include "customers/customer.h"
#include "orders/order_record.h"
#include "print/order_settings.h"
#include "print/output.h"
#include "print/page.h"

#include <optional>
#include <string>
#include <vector>

namespace qd::print {

inline constexpr const char* kWaybillTitle = " Derov77";
inline constexpr const char* kWaybillKey = "Derov77";  // its page set-up section
inline constexpr const char* kWaybillPanelTitles[3] = {"배송서비스 영수증", "배송서비스 송장",
                                                      "배송서비스 보관용"};

struct WaybillData {
    std::string dateText;              // the working date "YYYY.MM.DD"
    OrderRecord order;
    std::optional<Customer> customer;  // nothing: not found (its lines stay empty)
    OfficeInfo office;
    std::string logo;  // the office's logo as read (PNG bytes); empty: none
    std::string logoNotice;  // why a logo the office names is left out
};

// A4 landscape, the fixed-pitch font, 8 lines and 17 characters per inch,
// no margins of the operator's.
PageRequirements waybillPage();
// The page's lines for a layout (the footer's text right of the logo when
// there is one).
std::vector<PrintedLine> waybillLines(const WaybillData& d, const PageLayout& layout);
// The logo in each panel's footer, left of the office's text; none without
// a logo.
std::vector<PlacedPicture> waybillPictures(const WaybillData& d, const PageLayout& layout);

// The office's logo (LOGO of SLOFFICE.INI, a PNG file in the data folder's
// "sys" folder): its bytes, or — when the name is refused, the file is
// missing, unreadable, too large (over 4 MB) or no PNG — no bytes and the
// notice the preview shows. No logo named: neither.
struct OfficeLogo {
    std::string bytes;
    std::string notice;
};
OfficeLogo readOfficeLogo(const std::string& dataFolder, const OfficeInfo& office);

}  // namespace qd::print
