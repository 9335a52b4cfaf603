// The famous places window " 유명한곳 ": a list of named places (offices,
// hotels, universities, hospitals) with their destination, an extra fare
// and a description, kept in TSFAMOUS.DBF through the list rules of
// list_master.h (names unique and compared whole, a change of what another
// PC changed meanwhile refused, the change log written).
//
// The window has two modes. Browsing ("자료조회"): the list, the search and
// "선택[F12]" work, the place under the cursor shows read-only in the
// fields, and "신규입력[F2]", "자료수정[F3]", "자료삭제[F4]" start a change as
// the rights ADD, REP and DEL allow. Editing ("신규입력" or "자료수정"): only
// the fields, "자료저장[F12]" and "저장취소[Esc]" work. The window opens on
// an empty table as well, so the first place can be entered.
//
// What every caller may rely on:
//  - a save writes the fields as typed (texts trimmed, the extra fare a
//    whole number with or without thousands separators); what cannot be
//    stored is refused before anything is written and the window stays in
//    its editing mode with the fields as typed;
//  - a change writes over the place as it was read when the change began.
#pragma once

#include "lists/list_master.h"
#include "store/table.h"

#include <string>

namespace qd {

enum class FamousMode { Browse, New, Change, Delete };

// The group box's caption: "자료조회", "신규입력", "자료수정", "자료삭제".
const char* famousModeCaption(FamousMode mode);

struct FamousRights {
    bool add = false, change = false, remove = false;  // ADD, REP, DEL
};

// Which controls work.
struct FamousControls {
    bool grid = false, search = false, choose = false, close = false;
    bool add = false, change = false, remove = false;
    bool fieldsEditable = false, save = false, cancel = false;
    friend bool operator==(const FamousControls&, const FamousControls&) = default;
};
// placeShown: a place is under the cursor (change, delete and choose need one).
FamousControls famousControls(FamousMode mode, const FamousRights& rights, bool placeShown);

// The keys of the window and what they do in a mode.
enum class FamousKey { F2, F3, F4, F8, F12, Esc };
enum class FamousCommand { None, New, Change, Delete, Search, Choose, Close, Save, Cancel };
// A command whose control is off is None.
FamousCommand famousCommand(FamousMode mode, FamousKey key, const FamousControls& controls);

// The detail fields as the window shows them.
struct FamousFields {
    std::string name;         // "호    칭"
    std::string destination;  // "*도 착 지"
    std::string fareText;     // "*추가내역": what the extra fare is for
    std::string fare;         // "추가요금": "12,000"
    std::string description;  // "설    명": lines joined with "\n"
    friend bool operator==(const FamousFields&, const FamousFields&) = default;
};

// A place's fields (the fare with thousands separators); the empty fields of
// a new place (fare "0").
FamousFields famousFields(const ListEntry& place);
FamousFields newFamousFields();

// Enter in "*추가내역" opens the extra fare list only while it is empty.
bool famousFarePickOnEnter(const std::string& fareText);

// "자료저장[F12]": adds the place (mode New) or writes it over `before`
// (mode Change, the place as read when the change began). On Done recNo is
// the place's record.
ListOutcome saveFamousPlace(store::Table& t, store::Table* log, FamousMode mode,
                            const ListEntry& before, const FamousFields& fields, int& recNo);

}  // namespace qd
