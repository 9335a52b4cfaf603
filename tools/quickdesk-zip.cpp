// quickdesk-zip: makes the postcode tables of a program's ZIPCODE folder from
// sheet or CSV files. See `quickdesk-zip --help` and the README.
#include "address/zip_import.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quickdesk-zip import FILE... --to DIR\n"
    "  Makes POSTCODE.DBF, ZIPCODE.DBF and ZIP<region>.DBF in DIR (the program\n"
    "  folder's ZIPCODE folder) from .xlsx, .xls or .csv files (CP949 or UTF-8)\n"
    "  whose first row names the columns; see the README for the columns.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        // With no arguments the help is printed and exit is 2; an explicit --help or -h exits 0.
        return args.empty() ? 2 : 0;
    }
    if (args[0] != "import") {
        std::cerr << "quickdesk-zip: unknown command \"" << args[0] << "\"\n" << kUsage;
        return 2;
    }
    std::vector<std::string> files;
    std::string to;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // "--to DIR" takes the next argument as the folder; a "--to" with nothing after it is
        // taken as a file name instead.
        if (args[i] == "--to" && i + 1 < args.size()) {
            to = args[++i];
        } else if (args[i].rfind("--to=", 0) == 0) {
            to = args[i].substr(5);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty() || to.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        qd::address::ZipImport import(to);
        // Every file is added before write is called, so all inputs go into one set of tables.
        for (const std::string& f : files) import.addFile(f);
        const qd::address::ZipImportReport report = import.write();
        for (const auto& r : report.refused)
            std::cerr << r.file << ":" << r.row << ": " << r.reason << "\n";
        // Prints each table with the number of rows stored in it.
        for (const auto& [table, n] : report.stored) std::cout << table << ": " << n << "\n";
        // Exit codes: 1 when nothing could be stored, 3 when tables were written but some rows
        // were refused, and 0 when every row was stored.
        if (report.stored.empty()) {
            std::cerr << "quickdesk-zip: no row could be stored; no table was changed\n";
            return 1;
        }
        if (!report.refused.empty()) {
            std::cerr << "quickdesk-zip: " << report.refused.size() << " rows refused (listed above)\n";
            return 3;
        }
    } catch (const std::exception& e) {
        std::cerr << "quickdesk-zip: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
