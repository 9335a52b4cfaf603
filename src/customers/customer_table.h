// Finding, numbering, adding, editing and deleting customers in an open
// TBM.DBF. Search texts are always bound values of the filter, never part
// of its expression.
#pragma once

#include "customers/customer.h"
#include "store/table.h"

#include <functional>
#include <string>
#include <string_view>

namespace qd {

// Whether a customer with this number exists in the table's current set (a
// filter left on the table narrows it); on success the customer's record is
// current. A blank number is never found. The table's order is kept.
bool findCustomer(store::Table& tbm, std::string_view number);

// Filters the table to the customers whose search text holds the needle,
// prepared the way the field is built (blanks removed; for phones "-" too;
// ASCII upper-cased for phones and addresses). Deleted customers never pass.
// An empty needle filters nothing out. Returns the number of matches.
int findByPhone(store::Table& tbm, std::string_view digits);
int findByAddress(store::Table& tbm, std::string_view text);
int findByLocation(store::Table& tbm, std::string_view text);

// The next free customer number, right-aligned in 10: one past the highest
// number any record holds, deleted records included (a deleted customer's
// number is never given again), and never a number a record holds. "         1"
// for an empty table. Throws CustomerError when the next number does not fit
// in 10 characters. Uses the number tag with deleted records shown; call it under the table lock when the
// number is to be used (addCustomer does).
std::string nextCustomerNumber(store::Table& tbm);

// Whether any record, deleted ones included, holds this customer number.
bool customerNumberTaken(store::Table& tbm, std::string_view number);

enum class NewNumber { Take, Keep };

// Adds c as a new customer. Under one lock of the whole table it takes the
// next number (NewNumber::Take) or refuses a number any record already holds
// (NewNumber::Keep, CustomerError), appends the record and writes it. Two
// PCs adding at once never get one number. When log is given the addition is
// written to the change log with the action (kLogEntered or
// kLogAddedFromOrder). Returns the number as stored (right-aligned in 10).
std::string addCustomer(store::Table& tbm, const Customer& c, NewNumber how,
                        store::Table* log, std::string_view action,
                        bool orderWindowSearchText = false);

// Writes the edited master data of the customer numbered numberBefore; c.SLM05
// is the number after the edit (the
// record is locked and read again first; the road-name switch works from the
// stored address). A change of number is refused when another record holds
// the new number. Throws CustomerError when the customer is not there.
void updateCustomer(store::Table& tbm, std::string_view numberBefore, const Customer& c,
                    store::Table* log, bool orderWindowSearchText = false);

// Marks the customer deleted (its number stays taken). Throws CustomerError
// when the customer is not there. underLock, when given, runs once the
// record is locked and before it is deleted; what it throws leaves the
// customer as it was (the lock given back) and goes on.
void deleteCustomer(store::Table& tbm, std::string_view number, store::Table* log,
                    const std::function<void()>& underLock = {});

}  // namespace qd
