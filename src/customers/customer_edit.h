// Editing a shown customer when other PCs may edit it too: what the
// operator changed (the typed record against the one shown) is laid onto the
// record as stored now, read again under its lock; what he left alone keeps
// what another PC stored meanwhile; a field changed on both sides to
// different values is a clash the caller asks about before anything is
// written.
#pragma once

#include "customers/customer.h"
#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

// A master-data field the customer window edits: its name, its caption in
// the window and where it lives in a Customer.
struct CustomerField {
    const char* name;
    const char* caption;
    std::string Customer::*member;
};
// The fields the customer window edits: every master-data text but the
// number and the derived search texts; never a counter.
const std::vector<CustomerField>& customerEditFields();

// Whether two values of a field say the same: blanks at either end aside,
// the check boxes (SLM39, SLM49, SLM80) and the join channel (TBM12) by
// what the window shows of them.
bool sameFieldValue(std::string_view field, std::string_view a, std::string_view b);

// A field that changed here (mine) and on another PC (theirs) since it was
// shown, to different values.
struct FieldClash {
    std::string field, caption;
    std::string mine, theirs;
};

struct CustomerMerge {
    Customer merged;                  // stored, with the fields changed here laid on
    std::vector<std::string> changed; // the fields changed here (typed against shown)
    std::vector<FieldClash> clashes;  // of those, the ones another PC changed too
};
// What an edit does to the record as stored now: only the fields the
// operator changed (typed differs from shown) are taken from typed; every
// other field keeps what stored holds. A field changed on both sides to
// different values is a clash (merged holds typed's value for it).
CustomerMerge mergeCustomerEdits(const Customer& stored, const Customer& shown,
                                 const Customer& typed);

// What editCustomer did.
struct CustomerEdit {
    bool written = false;             // the record was written (something changed here)
    std::vector<FieldClash> clashes;  // not written: fields another PC changed too
    Customer before;                  // the record as read again under its lock
    Customer after;                   // as stored afterwards (= before when not written)
};
// The edit of a shown customer: the fields the operator changed written onto
// the record read again under its lock, the search texts rebuilt from the
// result. When a field changed on both sides nothing is written and the
// clashes come back (the caller asks and tries again with shown moved on).
// Nothing changed: nothing written or logged. The number is never changed
// here. Throws CustomerError when the customer is not there (any more) or a
// text cannot be stored.
CustomerEdit editCustomer(store::Table& tbm, std::string_view number, const Customer& shown,
                          const Customer& typed, store::Table* log);

}  // namespace qd
