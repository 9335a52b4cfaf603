// Operators who sign in: a supervisor with a password in the data LOG's
// operator file, so that a program started on that data folder asks for a
// sign-in (with passwords on).
#pragma once

#include "store/rights.h"

#include <gtest/gtest.h>

#include <string>

namespace qdtest {

inline void addSigningInSupervisor(const std::string& dataLog, const std::string& id,
                                   const std::string& password) {
    qd::Operator boss;
    boss.id = id;
    boss.sup = true;
    ASSERT_EQ(qd::saveOperator(dataLog, boss), qd::OperatorChange::Ok);
    ASSERT_EQ(qd::setPassword(dataLog, id, password), qd::OperatorChange::Ok);
}

}  // namespace qdtest
