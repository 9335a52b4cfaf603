// quickdesk-zip as the office runs it: exit status and what it says.
#include "address/zip_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

std::string toolPath() {
    if (const char* b = std::getenv("QD_TEST_BIN"); b && *b) return std::string(b) + "/quickdesk-zip";
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / "quickdesk-zip").string();
}

struct ToolRun {
    int status = -1;
    std::string out;
};
ToolRun run(const std::string& args) {
    ToolRun r;
    FILE* p = ::popen((toolPath() + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(ZipTool, StatusSaysWhetherEveryRowWasStored) {
    if (!std::filesystem::exists(toolPath())) GTEST_SKIP() << "quickdesk-zip not built: " << toolPath();
    qdtest::ZipFolder zip;
    qdtest::writeFile(zip.file("ok.csv"), "ZIPCODE,SIDO,GUGUN,DONG\n04001,서울특별시,마포구,서교동\n");
    qdtest::writeFile(zip.file("bad.csv"), "ZIPCODE,SIDO,GUGUN,DONG\n04001,서울특별시,마포구,서교동\n12,서울특별시,마포구,합정동\n");
    ToolRun r = run("import " + zip.file("ok.csv") + " --to " + zip.zip());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("POSTCODE.DBF: 1"), std::string::npos) << r.out;
    r = run("import " + zip.file("bad.csv") + " --to " + zip.zip());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("bad.csv:3:"), std::string::npos) << r.out;
    r = run("import " + zip.file("none.csv") + " --to " + zip.zip());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(run("import " + zip.file("ok.csv")).status, 2);
}

}  // namespace
