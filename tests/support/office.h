// An office on a temporary folder: a program folder (with its LOG folder)
// made the program's own, and a data folder with every table created.
#pragma once

#include "customers/customer_table.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <filesystem>
#include <string>

namespace qdtest {

struct OfficeSetup {
    bool data = true;       // false: the test makes the data folder itself
    bool logFolder = true;  // false: the program folder starts empty
};

class Office {
public:
    explicit Office(OfficeSetup setup = {})
        : prog_(root_.path() + "/prog/"), data_(root_.path() + "/data/") {
        std::filesystem::create_directories(setup.logFolder ? prog_ + "LOG" : prog_);
        qd::setProgramFolder(prog_);
        if (setup.data) qd::initDataFolder(data_);
    }
    ~Office() { qd::setProgramFolder(""); }
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    const std::string& root() const { return root_.path(); }
    const std::string& prog() const { return prog_; }
    const std::string& data() const { return data_; }

    // Adds a customer as entered, keeping its number; the number.
    std::string addCustomer(const qd::Customer& c) const {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::Customers, data_, false);
        return qd::addCustomer(t, c, qd::NewNumber::Keep, nullptr, "");
    }

private:
    TempDir root_;
    std::string prog_, data_;
};

}  // namespace qdtest
