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

// The help page an office points a PC at: [HELP] Page of the PC's
// LOG/SLUSER.INI. Blank means the page shipped with the program; otherwise
// only a local file that exists (an absolute path) or an http:// / https://
// address is taken. Anything else is refused with the reason and the
// shipped page is used.
struct HelpTarget {
    enum class Kind { Shipped, File, Web };
    Kind kind = Kind::Shipped;
    std::string where;    // the file or the address; empty for Shipped
    std::string problem;  // why a configured value was not taken
};
HelpTarget helpTarget(const std::string& configured);
// The same for the value stored in programFolder's LOG/SLUSER.INI.
HelpTarget helpTargetOf(const std::string& programFolder);

}  // namespace qd
