// Setting up an empty data folder for a new office.
#pragma once

#include <string>
#include <vector>

namespace qd {

// Creates the data folder's sub-folders (DATA, GOON, MEMO, IMAGE, sys, TIME,
// LOG) and every shared table empty, with its layout and index, plus the
// driver template GOON/DRMON.DBF. Day orders, driver tables and day notes are
// made by their openers when first used; the postcode tables are national
// data installed into the program folder. Refuses (std::runtime_error, nothing
// created) a folder that already holds tables. Returns one line per step done.
std::vector<std::string> initDataFolder(const std::string& dir);

}  // namespace qd
