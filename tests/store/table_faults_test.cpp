// Tables other programs changed under us, and layouts no reader could use.
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace qd::store;
using qdtest::TempDir;

// Another program changed a field's width (or dropped a field a tag uses) and
// left our index file beside the table. The file is intact, so it is not
// "foreign", but its tags no longer fit: opening the table alone must drop or
// rebuild it, as its message promises. Today every open fails, exclusive
// ones included, and the table cannot be used until the file is deleted by hand.
TEST(EngineFault, IndexThatNoLongerFitsItsTableIsDroppedWhenOpenedAlone) {
    TempDir dir;
    std::string p = dir.file("A.DBF");
    Table::create(p, {{"NAME", 'C', 10, 0}});
    {
        Table t;
        t.open(p, Access::Exclusive);
        t.createTag({"NAME", "NAME", false, false});
    }
    Table::create(dir.file("B.DBF"), {{"NAME", 'C', 12, 0}});
    ASSERT_EQ(std::rename(dir.file("B.DBF").c_str(), p.c_str()), 0);
    EXPECT_EQ(Table::indexState(p), IndexState::Foreign);  // openers rebuild it

    Table t;
    ASSERT_NO_THROW(t.open(p, Access::Exclusive));
    t.createTag({"NAME", "NAME", false, false});
    t.close();
    EXPECT_NO_THROW(t.open(p));
}

// Two fields of one name: the second can never be read or written by name,
// and other dBASE readers refuse such a table. Creating it must fail.
TEST(EngineFault, CreateRefusesTwoFieldsOfOneName) {
    TempDir dir;
    std::string p = dir.file("DUP.DBF");
    EXPECT_THROW(Table::create(p, {{"X", 'C', 5, 0}, {"x", 'N', 3, 0}}), EngineError);
    EXPECT_FALSE(std::filesystem::exists(p));
}
