#include "orders/dayfile.h"

#include "store/folders.h"
#include "store/openers.h"

#include <cstdio>

namespace qd {

std::string dayDigits(const Date& day) {
    char s[16];
    std::snprintf(s, sizeof s, "%02d%02d%02d", ((day.year % 100) + 100) % 100, day.month % 100,
                  day.day % 100);
    return s;
}

std::string dayFileName(const Date& day) { return "T" + dayDigits(day); }

bool dayExists(const std::string& dataFolder, const Date& day) {
    return fileExists(findPath(dataFolder, "DATA/" + dayFileName(day) + ".DBF"));
}

void openDay(store::Table& table, const std::string& dataFolder, bool fullCommitAsked,
             const Date& day) {
    openDayOrders(table, dataFolder, fullCommitAsked, dayFileName(day));
}

}  // namespace qd
