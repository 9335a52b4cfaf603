// What the caller-ID window reaches through the program: the customer
// table (the caller of a call, whether a customer number exists) and the
// customers' memo files.
#pragma once

#include "cid/call_host.h"
#include "cid/call_log.h"
#include "customers/caller.h"
#include "store/table.h"

#include <functional>
#include <string>
#include <vector>

namespace qd::shell {

// The caller a customer lookup found, as the caller-ID window takes it.
cid::TCallerData callerDataOf(const qd::TCallerData& found);

// Fills the slots of host that work on the customer table and its files:
// OnCallerLookup (with the rules asked for at each lookup, so a change of
// the caller-ID settings counts from the next call), OnMemoLoad, OnMemoSave
// (an empty memo removes the file; written under the customer's record lock
// and only over the memo as it was loaded) and OnCustomerExists. The table must
// stay open for as long as the slots may be called; the other slots are
// left as they are.
void bindCustomerOperations(cid::CallerHost& host, store::Table& customers,
                            std::string dataFolder, std::function<CallerRules()> rules);

// The order date a call's order window takes from the call date text: the
// date "YYYY.MM.DD" (a day beyond the month's length becomes its last day)
// when the text is after "2000.01.01" and readable; otherwise empty, which
// means today.
std::string callOrderDate(const std::string& dateText);

// The call list as text for a later start that asks for it: the headers,
// then one line per row, cells separated by a tab; line breaks and tabs
// inside a cell become blanks. UTF-8, lines ending in "\n".
std::string callListText(const std::vector<cid::CallRow>& rows);

}  // namespace qd::shell
