// What the operator reads when the table engine (or the memory) fails: the
// engine's failures carry an English text made for the log; a window shows
// the Korean sentence of operatorText(), which says what happened and what
// to do.
#pragma once

#include <string>
#include <string_view>

namespace qd::store {

// The text with every engine failure in it told in Korean (the file named
// by its name only); a text without one comes back as it is. Each known
// failure runs to the end of its line: a Korean text before it stays.
std::string operatorText(std::string_view text);

}  // namespace qd::store
