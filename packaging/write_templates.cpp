// Build step of the package: writes the print forms the program ships into
// DIR (as DIR/sys/..., the way a data folder holds them) and moves them up
// to DIR itself.
#include "print/templates.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    try {
        namespace fs = std::filesystem;
        const fs::path dir = argv[1];
        fs::create_directories(dir);
        const auto written = qd::print::installTemplates(dir.string());
        if (written.size() != qd::print::shippedTemplates().size()) {
            std::fprintf(stderr, "%s: %zu of %zu templates written\n", argv[0], written.size(),
                         qd::print::shippedTemplates().size());
            return 1;
        }
        for (const auto& path : written) fs::rename(path, dir / fs::path(path).filename());
        fs::remove(dir / "sys");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
