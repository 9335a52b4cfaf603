// The lists around the customer window: the customer search " 자료검색",
// the customers a duplicate check or a copy offers, and the calls received
// from one customer (" 수신내역"). Typed texts are always bound values of a
// filter, never expression text.
#pragma once

#include "customers/customer.h"
#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

// ---- the customer search ----------------------------------------------------

// 1: name, department, class, phones ("/" + a customer number);
// 2: address; 3: location.
enum class GuestSeekField { Phones = 1, Address = 2, Location = 3 };

// The captions of the three fields.
std::string guestSeekCaption(GuestSeekField field);

struct GuestSeekResult {
    enum Kind { Blank, NoNumber, None, One, Many } kind = None;
    int count = 0;
    int recno = 0;        // One: the customer found
    std::string message;  // what the window says (empty for One)
};

// Runs a search on the table. Blank text: Blank. Field 1 with "/" + number:
// that customer (One) or NoNumber. Otherwise the text prepared as its search
// field is, filtered on SLM65, SLM66 or SLM67 (field 1 with `continued`
// tries SLM66 and then SLM67 when SLM65 found nothing). One and Many leave
// the filter on the table (Many: for the window's list); Blank, NoNumber and
// None leave no filter.
GuestSeekResult seekCustomers(store::Table& tbm, GuestSeekField field, std::string_view text,
                              bool continued);

// ---- duplicate and copy lists ------------------------------------------------

struct CustomerRow {
    int recno = 0;
    Customer customer;
};

// The live customers whose phone search text holds the text prepared as a
// phone search (blanks and "-" removed, upper-cased), in number order: what
// the duplicate check lists. An empty text lists nobody.
std::vector<CustomerRow> duplicateCandidates(store::Table& tbm, std::string_view text);

// The live customers whose phone search text holds the text (blanks removed,
// upper-cased), in name order; every customer for an empty text: what the
// copy window lists.
std::vector<CustomerRow> copyCandidates(store::Table& tbm, std::string_view text);

// What the copy window hands back: the chosen customer's name, contact
// person, class, department, postcode, address and location lines, trimmed.
Customer copiedFields(const Customer& from);

// The duplicate check of a new entry runs for a name that is not blank and
// for a phone (SLM34, SLM35, SLM36, SLM12) longer than 6 characters trimmed.
bool duplicateCheckWanted(std::string_view field, std::string_view text);

// ---- received calls ----------------------------------------------------------

struct ReceivedCall {
    std::string date, time, phone, line, name, address;
    bool busy = false;  // CIDBUFF "B": the telephone cell is yellow
};

inline constexpr int kReceivedCallsMax = 3000;

struct ReceivedCalls {
    std::vector<ReceivedCall> calls;  // newest first
    bool olderLeft = false;           // the customer has older calls than these
};

// The newest calls of one customer (CIDSERI = the number right-aligned in
// 10, CIDMODE = kind), newest first: the current call log SLCIDT.DBF, then
// the older SLCID.DBF, at most `limit` in all; olderLeft says that older
// calls were left out. A call log that is not in the data folder adds
// nothing.
ReceivedCalls receivedCalls(const std::string& dataFolder, std::string_view number,
                            std::string_view kind = "P", int limit = kReceivedCallsMax);

// What the list says when older calls are left out.
std::string olderCallsNotShownText(int shown);

// The export file of the list: programFolder + "DOC/NORVEX-수신내역-" +
// number trimmed + ".xlsx" (the export writes a workbook). Throws
// CustomerError for a number that cannot name a file.
std::string receivedCallsExportPath(const std::string& programFolder, std::string_view number);

}  // namespace qd
