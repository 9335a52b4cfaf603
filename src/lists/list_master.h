// The order module's small lists, kept by the operator: extra fares
// (TSACOST.DBF), delivery items (TSTABLE7.DBF), customer categories
// (TSTABLE6.DBF), gifts (TSPOINT.DBF) and famous places (TSFAMOUS.DBF).
// One editor serves them all: each list is described by data (its table, its
// fields and which of them is the key), never by a copy of the code.
//
// What every caller may rely on:
//  - the key (the text an order takes from the list) is unique among the
//    live entries, compared whole after trimming: an exact seek where the
//    table has a tag on it, else a look at every entry; "서류" never matches
//    "서류봉투". Two PCs adding the same key at once: the append lock is held
//    while the key is asked again, so one adds and the other is refused; a
//    change to a new key asks for it under the table lock, so of two PCs
//    renaming (or adding) to one key at once the second is refused;
//  - a text that does not fit its field, or holds a character the tables
//    cannot store, is refused before anything is written (never cut: a cut
//    key could be another entry's); a number that is not a number or does
//    not fit its field likewise;
//  - a change or a deletion names the entry as it was read; when another PC
//    changed or deleted it meanwhile, nothing is written and the outcome
//    says so, so no one's work is lost silently;
//  - every write locks the record, reads it again, writes, unlocks and
//    commits, and goes into the change log SLEVENT.DBF with the list's code.
#pragma once

#include "store/catalog.h"
#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

enum class ListKind { ExtraFares, DeliveryItems, CustomerCategories, Gifts, FamousPlaces };

struct ListField {
    enum class Kind {
        Text,    // C field, trimmed
        Amount,  // N field: a whole number, "," allowed when typed
        Seq,     // the list position SEQ: digits, "0001"; a blank one takes the next
        Memo,    // M field, lines kept
    };
    std::string field;
    std::string title;  // as the windows call it
    Kind kind = Kind::Text;
};

struct ListSpec {
    ListKind kind;
    TableId table;
    std::string name;       // "배달품목": window captions and messages
    std::string logCode;    // SLEVENT03
    std::string placeName;  // the editor window's position
    std::vector<ListField> fields;
    int key = 0;            // index into fields of the key
    std::string keyTag;     // tag on the key ("" = none: every entry is looked at)
    std::string order;      // tag the list is shown in ("" = order of entry)
};

const ListSpec& listSpec(ListKind kind);
const std::vector<ListKind>& listKinds();

// One entry: values[i] belongs to fields[i]. Read from the table: texts
// trimmed, numbers as digits, memo lines joined with "\n".
struct ListEntry {
    int recNo = 0;  // 0: not stored yet
    std::vector<std::string> values;
};

// Every live entry in the list's order; with a text, only the entries whose
// key holds it (a bound value, never expression text).
std::vector<ListEntry> listEntries(store::Table& t, const ListSpec& spec,
                                   std::string_view search = {});
// The live entry whose key is exactly this (trimmed); recNo 0 when none.
int findListKey(store::Table& t, const ListSpec& spec, std::string_view key);
// The entry of a record as it is now (values empty when deleted or gone).
ListEntry readListEntry(store::Table& t, const ListSpec& spec, int recNo);

enum class ListWrite {
    Done,
    BlankKey,   // no key given
    KeyTaken,   // another live entry has this very key
    TooLong,    // a text does not fit its field (field says which)
    BadText,    // a text holds a character the tables cannot store
    BadNumber,  // not a whole number, or too large for its field
    Changed,    // another PC changed the entry since it was read
    Gone,       // another PC deleted it
};

struct ListOutcome {
    ListWrite result = ListWrite::Done;
    int field = -1;  // the field refused (TooLong, BadText, BadNumber)
    bool done() const { return result == ListWrite::Done; }
};

// The operator-facing text of an outcome ("" for Done).
std::string listWriteText(const ListSpec& spec, const ListOutcome& outcome);

// The checks a write makes before anything is written (blank key, texts and
// numbers that do not fit); the key is not looked up.
ListOutcome checkListEntry(const store::Table& t, const ListSpec& spec, const ListEntry& e);

// Adds e; e.recNo is set on Done.
ListOutcome addListEntry(store::Table& t, store::Table* log, const ListSpec& spec, ListEntry& e);
// Writes after over the entry that was read as before (before.recNo).
ListOutcome changeListEntry(store::Table& t, store::Table* log, const ListSpec& spec,
                            const ListEntry& before, const ListEntry& after);
// Deletes the entry that was read as before.
ListOutcome deleteListEntry(store::Table& t, store::Table* log, const ListSpec& spec,
                            const ListEntry& before);

// A typed whole number: digits with "," between them and an optional "-";
// false for anything else (an empty text is 0).
bool readWholeNumber(std::string_view text, long long& value);

}  // namespace qd
