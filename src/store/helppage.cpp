#include "store/helppage.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qd {

std::string helpPageFile(const std::string& programDir) {
    const fs::path tail = fs::path("quickdesk") / "help" / kHelpPageName;
    const fs::path candidates[] = {
        fs::path(programDir) / ".." / "share" / tail,
        fs::path("/usr/local/share") / tail,
        fs::path("/usr/share") / tail,
    };
    for (const fs::path& p : candidates) {
        if (programDir.empty() && &p == &candidates[0]) continue;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    }
    return {};
}

}  // namespace qd
