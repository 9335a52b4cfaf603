#include "orders/dayfile.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qd::Date;
using qd::store::Table;

namespace {

TEST(DayFile, NameIsTAndTwoDigitYearMonthDay) {
    struct Case {
        Date day;
        const char* name;
    } cases[] = {
        {{2024, 1, 5}, "T240105"},
        {{2000, 12, 31}, "T001231"},
        {{1999, 3, 9}, "T990309"},
        {{2105, 10, 20}, "T051020"},
    };
    for (const auto& c : cases) EXPECT_EQ(qd::dayFileName(c.day), c.name) << c.name;
}

class DayFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
    }
    qdtest::TempDir dir_;
    std::string data_;
};

TEST_F(DayFileTest, ANewDayIsCreatedWithItsLayoutAndTags) {
    Table t;
    ASSERT_FALSE(qd::fileExists(data_ + "DATA/T240105.DBF"));
    qd::openDay(t, data_, false, {2024, 1, 5});
    EXPECT_TRUE(qd::fileExists(data_ + "DATA/T240105.DBF"));
    EXPECT_EQ(t.count(), 0);

    struct F {
        const char* name;
        char type;
        int width;
    };
    const std::vector<F> want = {
        {"TSD00", 'C', 11}, {"TSD01", 'C', 10}, {"TSD02", 'C', 24}, {"TSD03", 'C', 5},
        {"TSD04", 'C', 60}, {"TSD05", 'C', 10}, {"TSD06", 'C', 10}, {"TSD07", 'C', 5},
        {"TSD08", 'N', 6},  {"TSD09", 'C', 10}, {"TSD10", 'N', 7},  {"TSD11", 'C', 32},
        {"TSD12", 'C', 32}, {"TSD13", 'C', 14}, {"TSD21", 'C', 32}, {"TSD22", 'C', 32},
        {"TSD23", 'C', 14}, {"TSD30", 'N', 4},  {"TSD31", 'C', 32}, {"TSD32", 'N', 2},
        {"TSD34", 'C', 5},  {"TSD35", 'C', 14}, {"TSD36", 'N', 7},  {"TSD37", 'N', 7},
        {"TSD38", 'C', 32}, {"TSD39", 'N', 7},  {"TSD40", 'C', 10}, {"TSD41", 'C', 60},
        {"TSD42", 'C', 10}, {"TSD43", 'C', 24}, {"TSD44", 'C', 5},  {"TSD45", 'C', 5},
        {"TSD46", 'C', 34}, {"TSD47", 'C', 1},  {"TSD48", 'C', 1},  {"TSD78", 'C', 24},
        {"TSD79", 'C', 8},  {"TSD88", 'N', 4},
    };
    const auto& fields = t.fields();
    ASSERT_EQ(fields.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(fields[i].name, want[i].name) << i;
        EXPECT_EQ(fields[i].type, want[i].type) << want[i].name;
        EXPECT_EQ(fields[i].width, want[i].width) << want[i].name;
        EXPECT_EQ(fields[i].decimals, 0) << want[i].name;
    }

    const auto tags = t.tags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].name, "TSD00");
    EXPECT_EQ(tags[0].key, "TSD00+TSD47");
    EXPECT_EQ(tags[1].name, "TSD78");
    EXPECT_EQ(tags[1].key, "TSD78");
    EXPECT_EQ(tags[2].name, "TSD88");
    EXPECT_EQ(tags[2].key, "TSD88");
    for (const auto& tag : tags) EXPECT_FALSE(tag.descending || tag.unique) << tag.name;
    EXPECT_EQ(t.order(), t.tagArea("TSD00"));
}

TEST_F(DayFileTest, OpeningTheDayAgainFindsItsOrdersAndCancelledOnesAreFilteredOut) {
    {
        Table t;
        qd::openDay(t, data_, false, {2024, 2, 29});
        const char* marks[] = {" ", "D", "1"};
        int n = 0;
        for (const char* mark : marks) {
            t.appendBlank();
            t.replace("TSD00", "240229-000" + std::to_string(++n));
            t.replace("TSD47", mark);
            t.unlock(t.recNo());
        }
        t.commit();
    }
    Table t;
    qd::openDay(t, data_, false, {2024, 2, 29});
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.setFilter(qd::kLiveOrders), 2);
    std::vector<std::string> live;
    for (t.goTop(); !t.eof(); t.skip()) live.push_back(t.getTrimmed("TSD00"));
    EXPECT_EQ(live, (std::vector<std::string>{"240229-0001", "240229-0003"}));
}

}  // namespace
