// A customer's main partners (TSRECOM.DBF): the other customers it usually
// sends to. Every relation is kept twice, once under each customer:
// (customer, partner, partner's name, partner's department) and
// (partner, customer, customer's name, customer's department), customer
// numbers right-aligned in 10 as in the customer table.
//
// What every caller may rely on:
//  - a partner is a registered customer other than the customer itself;
//    a blank, unknown or own number is refused before anything is written;
//  - names and departments are taken from the customer table, never typed;
//  - a pair is kept once: saving a pair that exists updates it (and drops
//    any second copy an older program left), never adds it again;
//  - both records of a relation are written, and a changed partner's old
//    pair removed, under one lock of the whole table, so another PC never
//    sees one half of a relation;
//  - the pairs are found by their whole key (exact seek on TSRECOM01):
//    customer "1" is never taken for "11".
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

struct Partner {
    int recNo = 0;
    std::string number;      // the partner's customer number, trimmed
    std::string name;        // TSRECOM03, trimmed
    std::string department;  // TSRECOM04, trimmed
};

// The partners of a customer in name order (then number).
std::vector<Partner> partnersOf(store::Table& recom, std::string_view customer);

enum class PartnerWrite {
    Done,
    BlankPartner,   // no partner chosen
    Unregistered,   // the partner is not in the customer table
    OwnPartner,     // the customer chosen as its own partner
    UnknownCustomer,  // the customer the window is for is not (or no longer) registered
};

// The operator-facing text of an outcome ("" for Done).
std::string partnerWriteText(PartnerWrite w);

// Makes partner a main partner of customer, both ways. With a previous
// partner (a change of that row), the old pair goes, both ways, once the new
// one is written. tbm is the open customer table.
PartnerWrite savePartner(store::Table& recom, store::Table& tbm, std::string_view customer,
                         std::string_view partner, std::string_view previous = {});

// Removes the relation both ways (every copy of it).
void removePartner(store::Table& recom, std::string_view customer, std::string_view partner);

}  // namespace qd
