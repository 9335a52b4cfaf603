// The report catalogue of the order and customer windows, each a report on
// the drivers of report_job.h, filled from its template in the data folder's
// "sys" folder:
//   TSPRT#07  "금일 주문내역서"       the day's orders as listed
//   TSPRT#03  "금일 배달내역서"       the orders of one driver
//   TSPRT#04  "배달자별 배달내역서"   all orders, then a summary per driver
//   TSPRT#11  "금일 주문취소내역서"   the day's cancelled orders
//   TSPRT#01  "고객카드 인쇄"         customer cards, one per page
//
// Money is 64-bit and pictures never drop digits. Receivables come from the
// order history; a deleted history record or customer is never read (the
// table engine hides them). The customer's web password (.TBM14) prints
// only when the office turned it on for the card.
#pragma once

#include "print/report_job.h"
#include "store/dates.h"
#include "store/table.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qd::print {

enum class ReportKind { Orders07, Driver03, Drivers04, Cancelled11, CustomerCard01 };

struct ReportDef {
    ReportKind kind;
    const char* key;       // section of SLPRINT.INI
    const char* file;      // template in "sys"
    int lines;             // template lines read
    int footerReserve;     // list reports
};
const std::vector<ReportDef>& reportCatalogue();
// The report of a key (any letter case); nothing for an unknown key.
const ReportDef* findReport(std::string_view key);

// The titles the callers give.
std::string ordersTitle(const Date& day);                            // TSPRT#07
std::string driverTitle(const Date& day, const std::string& driver); // TSPRT#03
std::string driversTitle(const Date& day);                           // TSPRT#04
std::string cancelledTitle(const Date& day);                         // TSPRT#11
inline constexpr const char* kCardTitle = "고객카드 인쇄";

// Which orders of an open day file a report walks, as record numbers in the
// daily list's order (TSD88): the live orders under a list filter, or the
// cancelled ones.
std::vector<int> listedOrders(store::Table& day, const char* listFilter);
std::vector<int> cancelledOrders(store::Table& day);
// The orders of one driver (TSD05 trimmed equals the name).
std::vector<int> ordersOfDriver(store::Table& day, const std::vector<int>& recNos,
                                const std::string& driver);

// The tables an order report reads, opened by the caller and left open for
// the job. history may be null for TSPRT#07 and TSPRT#11.
struct OrderReportData {
    store::Table* day = nullptr;
    store::Table* customers = nullptr;
    store::Table* history = nullptr;
    std::vector<int> recNos;  // the orders, in order
};

// A list report of the catalogue over its template lines.
std::unique_ptr<ListReport> makeOrderReport(ReportKind kind, std::vector<std::string> lines,
                                            std::string title, OrderReportData data);

// The customer card over the customers' record numbers, in order.
struct CardData {
    store::Table* customers = nullptr;
    std::vector<int> recNos;
    std::string dataFolder;      // for the memo files
    bool printPassword = false;  // .TBM14 filled
};
std::unique_ptr<PageReport> makeCardReport(std::vector<std::string> lines, CardData data);

// SLPRINT.INI [TSPRT#01] "PRINTPASSWORD" = "Y": the card prints .TBM14.
inline constexpr const char* kCardPasswordKey = "PRINTPASSWORD";

}  // namespace qd::print
