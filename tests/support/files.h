// Reading a whole file in a test.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace qdtest {

// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace qdtest
