// The ageing of receivables: what each customer owes, split by the age of
// the orders that owe it (0–30, 31–60, 61–90 and over 90 days), and the
// office's totals.
//
// Exactly the records the one rule of customers/receivable.h calls
// outstanding are counted, each with what it owes by that rule, so a
// customer's total here is the total of his receivables list and the
// office's total is the sum of those. Age = today − the order date TSH01 in
// days (Gregorian); an order date that cannot be read counts as over 90
// days, a date after today as 0.
#pragma once

#include "store/dates.h"
#include "store/table.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

inline constexpr int kAgeBuckets = 4;
// Column captions of the four ages.
inline constexpr std::array<const char*, kAgeBuckets> kAgeCaptions = {"0~30일", "31~60일", "61~90일",
                                                                     "90일 초과"};

// Days from `from` to `to` ("YYYY.MM.DD" each); nothing when either is no real day.
std::optional<long long> daysBetween(std::string_view from, std::string_view to);
// The bucket (0 to 3) of an order date on a day.
int ageBucket(std::string_view orderDate, std::string_view today);

struct AgeRow {
    std::string number;  // customer number as stored (10 characters)
    std::string name;    // SLM01, blank when the customer is missing
    std::array<long long, kAgeBuckets> owed{};
    long long total = 0;    // the sum of owed
    long long balance = 0;  // the customer's TBM10 (0 when missing)
    int orders = 0;         // outstanding orders counted
};

struct AgeingView {
    std::vector<AgeRow> rows;  // customers owing something, by customer number
    AgeRow office;             // the sums of every column (number and name blank)
};

// Every customer's outstanding orders in the history (deleted records never).
AgeingView officeAgeing(store::Table& tsh, store::Table& tbm, std::string_view today);
// One customer's (rows holds at most that customer).
AgeingView customerAgeing(store::Table& tsh, store::Table& tbm, std::string_view customerNumber,
                          std::string_view today);

// The view as rows of text for a sheet or a printed list: a header row, one
// row per customer, the office's total last. Money as "9,999,999,999".
std::vector<std::vector<std::string>> ageingTable(const AgeingView& view);

}  // namespace qd
