#include "store/helppage.h"
#include "store/ini.h"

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

// [HELP] Page: blank is the shipped page; a local file only when it exists
// and is named in full; web pages only over http(s) with a host and nothing
// a shell or a browser could read as more than one address.
TEST(HelpPage, TheOfficesOwnPageIsAFileThatExistsOrAWebAddress) {
    qdtest::TempDir root;
    const fs::path page = fs::path(root.path()) / "office help.html";
    std::ofstream(page) << "<html></html>";
    using K = qd::HelpTarget::Kind;
    struct Case {
        std::string value;
        K kind;
        bool problem;
    } cases[] = {
        {"", K::Shipped, false},
        {"   ", K::Shipped, false},
        {page.string(), K::File, false},
        {"  " + page.string() + " ", K::File, false},
        {"https://help.example.co.kr/quick#caller", K::Web, false},
        {"HTTP://intranet:8080/help.html", K::Web, false},
        {(fs::path(root.path()) / "missing.html").string(), K::Shipped, true},
        {root.path(), K::Shipped, true},             // a folder
        {"office help.html", K::Shipped, true},      // not named in full
        {"file://" + page.string(), K::Shipped, true},
        {"javascript:alert(1)", K::Shipped, true},
        {"ftp://example.com/help", K::Shipped, true},
        {"https://", K::Shipped, true},
        {"https:///path", K::Shipped, true},
        {"https://a.example/x y", K::Shipped, true},
        {"https://a.example/`rm -rf ~`", K::Shipped, true},
        {"https://a.example/\"a\" b", K::Shipped, true},
    };
    for (const Case& c : cases) {
        const qd::HelpTarget t = qd::helpTarget(c.value);
        EXPECT_EQ(t.kind, c.kind) << c.value;
        EXPECT_EQ(!t.problem.empty(), c.problem) << c.value << ": " << t.problem;
        if (c.kind == K::Shipped) EXPECT_TRUE(t.where.empty()) << c.value;
    }

    // Read from the PC's own LOG/SLUSER.INI.
    const std::string program = root.path() + "/pc/";
    EXPECT_EQ(qd::helpTargetOf(program).kind, K::Shipped);
    qd::ini::writeValue(program + "LOG/SLUSER.INI", "HELP", "Page", page.string());
    const qd::HelpTarget t = qd::helpTargetOf(program);
    EXPECT_EQ(t.kind, K::File);
    EXPECT_EQ(t.where, page.lexically_normal().string());
}
