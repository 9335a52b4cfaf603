// A customer's business registration and cash-receipt data: one record of
// ASDOC.DBF per customer, keyed by ASDOC01 (the customer number as stored)
// and ASDOC35 (empty for customers).
//
// Saving adds the record under the table lock when the customer has none,
// so two PCs saving at once never make two; ASDOC65 is always rebuilt from
// the fields it searches.
#pragma once

#include "store/table.h"

#include <optional>
#include <string>
#include <string_view>

namespace qd {

struct BusinessReg {
    std::string ASDOC12;  // registration number "999-99-99999"
    std::string ASDOC34;  // branch number "999-99-99999"
    std::string ASDOC03;  // company
    std::string ASDOC04;  // representative
    std::string ASDOC05, ASDOC06;  // address lines
    std::string ASDOC07;  // business type
    std::string ASDOC09;  // business item
    std::string ASDOC24;  // contact person
    std::string ASDOC25;  // mobile
    std::string ASDOC26;  // e-mail
    std::string ASDOC31 = "개인";  // cash receipt: "개인" or "사업"
    std::string ASDOC32;  // identification for the cash receipt
};

// The stored record of the customer; nothing when there is none.
std::optional<BusinessReg> loadBusinessReg(store::Table& asdoc, std::string_view customerNumber);

// A new registration filled from the customer's data.
BusinessReg newBusinessReg(std::string_view name, std::string_view address1,
                           std::string_view address2, std::string_view contact,
                           std::string_view mobile, std::string_view email);

// ASDOC65: ASDOC12, ASDOC04, ASDOC03, ASDOC32 joined with "," with every
// blank and "-" removed.
std::string businessSearchText(const BusinessReg& r);

// "사업자번호 오류" / "종사업장번호 오류" beside a number that fails the
// check digit; empty when it passes or is not given.
std::string businessNumberWarning(std::string_view number, bool branch);

// Writes the customer's record (added when missing). Throws
// store::EngineError when it cannot be written (nothing written).
void saveBusinessReg(store::Table& asdoc, std::string_view customerNumber, const BusinessReg& r);

// Deletes the customer's record; false when there was none.
bool deleteBusinessReg(store::Table& asdoc, std::string_view customerNumber);

}  // namespace qd
