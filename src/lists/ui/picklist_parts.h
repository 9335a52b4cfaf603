// What the files of the pick lists share. Only their own files include this.
#pragma once

#include "store/catalog.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"

#include <QString>

#include <string>

namespace qd::orders::ui::pickparts {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline QString amountText(long long n) {
    return q(trim(formatPicture(std::to_string(n), "9,999,999")));
}

inline constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Opens a table of the catalogue; false when it is not there or cannot be
// read (the list then says it is empty).
inline bool openQuietly(store::Table& t, TableId id, const std::string& dataFolder) {
    try {
        openTable(t, id, dataFolder, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qd::orders::ui::pickparts
