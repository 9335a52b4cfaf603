// A small table of places (name, fare) and its row import, for the import
// tests: a blank name is a blank row, a fare that is not a whole number is
// refused, a name already stored is a duplicate unless overwriting.
#pragma once

#include "export/import_job.h"
#include "store/table.h"
#include "store/text.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace qdtest {

inline void createPlaces(const std::string& path) {
    qd::store::Table::create(path, {{"NAME", 'C', 20}, {"FARE", 'N', 7}});
    qd::store::Table t;
    t.open(path, qd::store::Access::Exclusive);
    t.createTag({"NAME", "NAME"});
}

// The live records as name -> fare.
inline std::map<std::string, long long> placesIn(qd::store::Table& t) {
    std::map<std::string, long long> out;
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1)) out[t.getTrimmed("NAME")] = t.getInteger("FARE");
    return out;
}

class PlacesImporter : public qd::sheet::RowImporter {
public:
    explicit PlacesImporter(const std::string& path) { t_.open(path); }
    qd::store::Table& table() override { return t_; }

    qd::sheet::RowVerdict check(const std::vector<std::string>& cells) override {
        using qd::sheet::RowKind;
        const std::string name = cells.empty() ? "" : qd::trim(cells[0]);
        const std::string fare = cells.size() > 1 ? qd::trim(cells[1]) : "";
        if (name.empty()) return {RowKind::Blank, ""};
        if (name.size() > 20) return {RowKind::Refused, "이름이 너무 깁니다"};
        char* end = nullptr;
        std::strtoll(fare.c_str(), &end, 10);
        if (fare.empty() || *end) return {RowKind::Refused, "요금이 숫자가 아닙니다: " + fare};
        return {RowKind::Fit, ""};
    }

    qd::sheet::RowKind store(qd::sheet::ImportMode mode, const std::vector<std::string>& cells) override {
        using qd::sheet::RowKind;
        const std::string name = qd::trim(cells[0]);
        t_.setOrder("NAME");
        if (t_.seekExact(name)) {
            if (mode != qd::sheet::ImportMode::Over) return RowKind::Duplicate;
            const int r = t_.recNo();
            t_.lock(r);
            t_.replaceInteger("FARE", std::atoll(cells[1].c_str()));
            t_.unlock(r);
        } else {
            t_.appendBlank();
            t_.replace("NAME", name);
            t_.replaceInteger("FARE", std::atoll(cells[1].c_str()));
            t_.unlock(t_.recNo());
        }
        t_.commit();
        return RowKind::Stored;
    }

private:
    qd::store::Table t_;
};

// The same, but the write of the row named `failOn` fails half-way (a disk
// failure): a record is added and then the write throws.
class FailingPlacesImporter : public PlacesImporter {
public:
    FailingPlacesImporter(const std::string& path, std::string failOn)
        : PlacesImporter(path), failOn_(std::move(failOn)) {}
    qd::sheet::RowKind store(qd::sheet::ImportMode mode, const std::vector<std::string>& cells) override {
        if (qd::trim(cells[0]) == failOn_) {
            table().appendBlank();
            table().replace("NAME", failOn_);
            throw qd::store::EngineError("disk full");
        }
        return PlacesImporter::store(mode, cells);
    }

private:
    std::string failOn_;
};

}  // namespace qdtest
