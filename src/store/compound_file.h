// A reader of compound files (the structured storage format of .xls
// workbooks and of older pictures of customers, saved as embedded objects):
// the header, the sector allocation table with its extension sectors, the
// directory, sector chains and the mini stream of small streams. Only reading; nothing is trusted:
// sector numbers outside the file, chains that loop or run short and sizes
// beyond the file are damage and end the reading with CompoundError.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cfb {

class CompoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first eight bytes of every compound file.
bool isCompoundFile(std::string_view bytes);

struct Stream {
    std::string name;  // UTF-8 ("\x01Ole10Native", "CONTENTS", ...)
    std::string data;
};

// Every stream of the file, in directory order. Throws CompoundError, also
// when the streams together would be larger than the file (they never are
// in a sound one).
std::vector<Stream> readStreams(std::string_view bytes);
// The same streams handed to visit() one at a time, so that at most one is
// held; visit() returns false to stop. Throws CompoundError.
void forEachStream(std::string_view bytes, const std::function<bool(Stream)>& visit);

}  // namespace qd::cfb

