// Names of the lines 6 to 20 of the caller-ID units, whichever port they
// come in on: SLCALLER.INI [SET] CIDx06 ... CIDx20 in the program's LOG
// folder, default "회선06" ... "회선20".
#pragma once

#include <array>
#include <string>

namespace qd {

inline constexpr int kFirstExtraLine = 6;
inline constexpr int kLastExtraLine = 20;
using ExtraLineNames = std::array<std::string, kLastExtraLine - kFirstExtraLine + 1>;

// "CIDx06" ... "CIDx20" for line 6 ... 20.
std::string extraLineKey(int line);
// Throws std::runtime_error when the file exists but cannot be read.
ExtraLineNames readExtraLineNames(const std::string& programLog);
// Writes all fifteen names at once (the LOG folder is made when missing).
// Throws std::invalid_argument, writing nothing, when a name holds a line
// break or a character CP949 has not; std::runtime_error when the file
// cannot be written.
void saveExtraLineNames(const std::string& programLog, const ExtraLineNames& names);
// The first line (6 ... 20) whose name the file cannot hold, or 0.
int unstorableExtraLine(const ExtraLineNames& names);

}  // namespace qd
