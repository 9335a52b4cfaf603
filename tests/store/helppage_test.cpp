#include "store/helppage.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(HelpPage, FoundBesideTheProgramAsInstalledOrBuilt) {
    qdtest::TempDir root;
    const fs::path installed = fs::path(root.path()) / "usr";
    fs::create_directories(installed / "bin");
    // No page installed: nothing beside the program (the system's own
    // folders may hold one, never a path that does not exist).
    const std::string none = qd::helpPageFile((installed / "bin").string());
    EXPECT_TRUE(none.empty() || fs::is_regular_file(none)) << none;
    EXPECT_EQ(none.find(root.path()), std::string::npos) << none;

    const fs::path page = installed / "share" / "quickdesk" / "help" / qd::kHelpPageName;
    fs::create_directories(page.parent_path());
    std::ofstream(page) << "<html></html>";
    EXPECT_EQ(qd::helpPageFile((installed / "bin").string()), page.lexically_normal().string());
    // A folder named like the page is not the page.
    fs::remove(page);
    fs::create_directories(page);
    EXPECT_NE(qd::helpPageFile((installed / "bin").string()), page.lexically_normal().string());
}
