// The change log SLEVENT.DBF as "code|action|key before|key after" rows, in
// the order they were written.
#pragma once

#include "store/table.h"

#include <string>
#include <vector>

namespace qdtest {

inline std::vector<std::string> changeLogRows(qd::store::Table& log) {
    std::vector<std::string> rows;
    log.setOrder(0);
    for (log.goTop(); !log.eof(); log.skip())
        rows.push_back(log.getTrimmed("SLEVENT03") + "|" + log.getTrimmed("SLEVENT04") + "|" +
                       log.getTrimmed("SLEVENT05") + "|" + log.getTrimmed("SLEVENT06"));
    return rows;
}

}  // namespace qdtest
