#include "lists/list_import.h"

#include "store/text.h"

namespace qd {

ListEntry ListImporter::entryOf(const std::vector<std::string>& cells) const {
    ListEntry e;
    // Control characters out: a memo keeps its lines and tabs, every other
    // field is one line.
    for (std::size_t i = 0; i < spec_.fields.size(); ++i) {
        const std::string v = i < cells.size() ? cells[i] : std::string();
        e.values.push_back(spec_.fields[i].kind == ListField::Kind::Memo ? sheet::linesText(v) : sheet::lineText(v));
    }
    return e;
}

sheet::RowVerdict ListImporter::check(const std::vector<std::string>& cells) {
    const ListEntry e = entryOf(cells);
    if (trim(e.values[std::size_t(spec_.key)]).empty()) return {sheet::RowKind::Blank, ""};
    const ListOutcome o = checkListEntry(t_, spec_, e);
    if (!o.done()) return {sheet::RowKind::Refused, listWriteText(spec_, o)};
    return {sheet::RowKind::Fit, ""};
}

sheet::RowKind ListImporter::store(sheet::ImportMode mode, const std::vector<std::string>& cells) {
    ListEntry e = entryOf(cells);
    const int found = findListKey(t_, spec_, e.values[std::size_t(spec_.key)]);
    ListOutcome o;
    if (found != 0) {
        if (mode != sheet::ImportMode::Over) return sheet::RowKind::Duplicate;
        o = changeListEntry(t_, log_, spec_, readListEntry(t_, spec_, found), e);
    } else {
        o = addListEntry(t_, log_, spec_, e);
        // Another PC added the key in the meantime.
        if (o.result == ListWrite::KeyTaken) return sheet::RowKind::Duplicate;
    }
    if (!o.done()) throw store::EngineError(listWriteText(spec_, o));
    return sheet::RowKind::Stored;
}

}  // namespace qd
