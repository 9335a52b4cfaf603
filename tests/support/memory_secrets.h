// A secrets store in memory for tests: what was set, and a switch that makes
// it refuse every write (a keyring that cannot be reached).
#pragma once

#include "store/secrets.h"

#include <map>
#include <string>
#include <string_view>

namespace qdtest {

class MemorySecrets : public qd::store::SecretStore {
public:
    using Result = qd::store::SecretResult;
    std::map<std::string, std::string> values;
    bool refuse = false;

    Result get(std::string_view k) override {
        const auto it = values.find(std::string(k));
        if (it == values.end()) return Result::fail(Result::Status::NotFound, "none");
        return Result::done(it->second);
    }
    Result set(std::string_view k, std::string_view v) override {
        if (refuse) return Result::fail(Result::Status::Unavailable, "보관함에 닿을 수 없습니다");
        values[std::string(k)] = std::string(v);
        return Result::done();
    }
    Result remove(std::string_view k) override {
        if (refuse) return Result::fail(Result::Status::Unavailable, "보관함에 닿을 수 없습니다");
        values.erase(std::string(k));
        return Result::done();
    }
    std::string where() const override { return "memory"; }
};

}  // namespace qdtest
