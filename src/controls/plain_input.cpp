/*
 * Applies a field's input rules before text reaches a single-line field. Case is changed on ASCII
 * letters only. The inserted text is cut before its first character CP949 cannot hold, then to the
 * room left under the byte limit. The Insertion result tells the caller whether to beep or warn.
 */
#include "controls/plain_input.h"

#include "store/codec.h"

namespace qd::controls {

std::string applyCharCase(std::string_view utf8, CharCase charCase) {
    std::string s(utf8);
    for (char& c : s) {
        if (charCase == CharCase::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (charCase == CharCase::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string_view firstLine(std::string_view utf8) {
    std::size_t lineEnd = utf8.find_first_of("\r\n");
    return lineEnd == std::string_view::npos ? utf8 : utf8.substr(0, lineEnd);
}

Insertion limitInsertion(std::string_view kept, std::string_view inserted, int maxBytes, CharCase charCase) {
    Insertion r;
    std::string text = applyCharCase(inserted, charCase);
    std::string bad = codec::firstUnencodable(text);
    if (!bad.empty()) {
        r.unencodable = bad;
        // Cuts from the first place the unencodable character occurs, which drops it and
        // everything after it.
        text.erase(text.find(bad));
    }
    if (maxBytes > 0) {
        // Example: maxBytes 10 and kept text of 8 columns leave room 2, so only a Hangul syllable
        // or two ASCII letters fit; room 0 or less inserts nothing.
        int room = maxBytes - codec::columns(kept);
        text = room > 0 ? codec::cutColumns(text, room) : std::string();
    }
    // An empty result from a non-empty insertion is Refused; any shortening or unencodable stop is
    // Cut. Case changes alone keep the byte count, so they stay Whole.
    if (!inserted.empty() && text.empty())
        r.fit = Insertion::Refused;
    else if (text.size() != inserted.size() || !r.unencodable.empty())
        r.fit = Insertion::Cut;
    r.text = std::move(text);
    return r;
}

bool acceptableChange(std::string_view before, std::string_view after, int maxBytes) {
    if (codec::firstUnencodable(before).empty() && !codec::firstUnencodable(after).empty()) return false;
    if (maxBytes <= 0) return true;
    int cols = codec::columns(after);
    // Example: a program-written text of 12 columns under a limit of 10 may become 11 columns,
    // because that is still no longer than before.
    return cols <= maxBytes || cols <= codec::columns(before);
}

}  // namespace qd::controls
