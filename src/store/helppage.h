// Where the help page shipped with the program lies: installed under the
// data folder of the installation ("share/quickdesk/help" beside "bin"), and
// the same way in a build tree. The page is read from disk only; nothing is
// fetched.
#pragma once

#include <string>

namespace qd {

inline constexpr const char* kHelpPageName = "quickdesk.html";

// The help page for a program whose executable lies in programDir: first
// programDir/../share/quickdesk/help, then the system's /usr/share and
// /usr/local/share; empty when none holds the page.
std::string helpPageFile(const std::string& programDir);

}  // namespace qd
