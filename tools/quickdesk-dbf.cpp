// quickdesk-dbf: our tables from the command line, for the office
// administrator and for tests. See `quickdesk-dbf --help`.
#include "dbftool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = qd::dbftool::run(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "quickdesk-dbf: cannot write the output\n";
        return 1;
    }
    return status;
}
