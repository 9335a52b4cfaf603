#include "lists/famous.h"

#include "store/numbers.h"
#include "store/text.h"

namespace qd {

const char* famousModeCaption(FamousMode mode) {
    switch (mode) {
        case FamousMode::Browse: return "자료조회";
        case FamousMode::New: return "신규입력";
        case FamousMode::Change: return "자료수정";
        case FamousMode::Delete: return "자료삭제";
    }
    return "자료조회";
}

FamousControls famousControls(FamousMode mode, const FamousRights& rights, bool placeShown) {
    FamousControls c;
    switch (mode) {
        case FamousMode::Browse:
            c.grid = c.search = c.close = true;
            c.choose = placeShown;
            c.add = rights.add;
            c.change = rights.change && placeShown;
            c.remove = rights.remove && placeShown;
            break;
        case FamousMode::New:
        case FamousMode::Change:
            c.fieldsEditable = c.save = c.cancel = true;
            break;
        case FamousMode::Delete:
            // Only the question answers while a deletion is asked.
            break;
    }
    return c;
}

FamousCommand famousCommand(FamousMode mode, FamousKey key, const FamousControls& c) {
    if (mode == FamousMode::Browse) {
        switch (key) {
            case FamousKey::F2: return c.add ? FamousCommand::New : FamousCommand::None;
            case FamousKey::F3: return c.change ? FamousCommand::Change : FamousCommand::None;
            case FamousKey::F4: return c.remove ? FamousCommand::Delete : FamousCommand::None;
            case FamousKey::F8: return c.search ? FamousCommand::Search : FamousCommand::None;
            case FamousKey::F12: return c.choose ? FamousCommand::Choose : FamousCommand::None;
            case FamousKey::Esc: return c.close ? FamousCommand::Close : FamousCommand::None;
        }
    }
    if (mode == FamousMode::New || mode == FamousMode::Change) {
        if (key == FamousKey::F12 && c.save) return FamousCommand::Save;
        if (key == FamousKey::Esc && c.cancel) return FamousCommand::Cancel;
    }
    return FamousCommand::None;
}

FamousFields famousFields(const ListEntry& place) {
    FamousFields f;
    const auto value = [&](std::size_t i) {
        return i < place.values.size() ? place.values[i] : std::string();
    };
    f.name = value(0);
    f.destination = value(1);
    f.fareText = value(2);
    f.fare = trim(formatPicture(std::to_string(numberFromText(value(3))), "9,999,999"));
    f.description = value(4);
    return f;
}

FamousFields newFamousFields() {
    FamousFields f;
    f.fare = "0";
    return f;
}

bool famousFarePickOnEnter(const std::string& fareText) { return trim(fareText).empty(); }

ListOutcome saveFamousPlace(store::Table& t, store::Table* log, FamousMode mode,
                            const ListEntry& before, const FamousFields& fields, int& recNo) {
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    ListEntry after{mode == FamousMode::Change ? before.recNo : 0,
                    {trim(fields.name), trim(fields.destination), trim(fields.fareText),
                     trim(fields.fare), fields.description}};
    ListOutcome o;
    if (mode == FamousMode::Change)
        o = changeListEntry(t, log, spec, before, after);
    else
        o = addListEntry(t, log, spec, after);
    if (o.done()) recNo = after.recNo;
    return o;
}

}  // namespace qd
