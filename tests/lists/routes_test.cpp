#include "lists/routes.h"
#include "orders/fare_lookup.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qd::Learned;
using qd::RouteWays;
using qd::TTSSet;
using qd::store::Table;

namespace {

// 17 Hangul = 34 columns: cut to 32 in the key and in the stored field.
const std::string kLong = "가나다라마바사아자차카타파하거너더";
// "A" + 16 Hangul = 33 columns: cut to 31 (a character is never split).
const std::string kOdd = "A가나다라마바사아자차카타파하거너";

class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        qd::openTable(dra_, qd::TableId::RouteFares, data_, false);
        add("강남역", "서울역", 12000, 10, 30, "한남대교 건너 직진");
        add("강남역", "잠실", 9000);
        add("A동", "B동", 5000);
        add("B동", "A동", 6000);
        add("김철수", "대전", 20000);
        add("공항", "항만", 0);
        add(kLong, "부산", 40000);
        add(kOdd, "광주", 35000);
        add("삭제", "노선", 7000);
        dra_.lock(dra_.recNo());
        dra_.deleteRecord();
        dra_.unlock(dra_.recNo());
        dra_.commit();
    }
    void add(const std::string& from, const std::string& to, long long fare, int km = 0,
             int minutes = 0, const std::string& note = "") {
        dra_.appendBlank();
        dra_.replace("DRA12", from);
        dra_.replace("DRA22", to);
        dra_.replaceInteger("DRA03", km);
        dra_.replaceInteger("DRA04", minutes);
        dra_.replaceInteger("DRA05", fare);
        dra_.replace("DRA07", note);
        dra_.unlock(dra_.recNo());
        dra_.commit();
    }
    // The stored fare of a route, read through a handle of its own.
    long long storedFare(const std::string& from, const std::string& to) {
        Table t;
        qd::openTable(t, qd::TableId::RouteFares, data_, false);
        return t.seekExact(qd::routeKey(from, to)) ? t.getInteger("DRA05") : -1;
    }
    void setFare(const std::string& from, const std::string& to, long long fare) {
        dra_.setOrder("DRA12");
        ASSERT_TRUE(dra_.seekExact(qd::routeKey(from, to)));
        dra_.lock(dra_.recNo());
        dra_.replaceInteger("DRA05", fare);
        dra_.unlock(dra_.recNo());
        dra_.commit();
    }
    qdtest::TempDir dir_;
    std::string data_;
    Table dra_;
};

TEST(RouteKey, BothPlacesTrimmedAndPaddedToThePlaceWidth) {
    const std::string key = qd::routeKey("  강남역 ", "서울역");
    EXPECT_EQ(key, "강남역" + std::string(26, ' ') + "서울역" + std::string(26, ' '));
    EXPECT_EQ(qd::routeKey(kLong, "X"), kLong.substr(0, 16 * 3) + "X" + std::string(31, ' '));
    EXPECT_EQ(qd::routeKey(kOdd, ""), kOdd.substr(0, 1 + 15 * 3) + std::string(33, ' '));
}

TEST_F(RoutesTest, RoutesAreFoundForwardsThenBackwards) {
    struct Case {
        std::string from, to;
        RouteWays ways;
        bool found, reversed;
        long long fare;
        std::string caption;
    } cases[] = {
        {"강남역", "서울역", RouteWays::Both, true, false, 12000, "강남역 → 서울역"},
        {"서울역", "강남역", RouteWays::Both, true, true, 12000, "강남역 → 서울역"},
        {" 강남역  ", "서울역 ", RouteWays::Both, true, false, 12000, "강남역 → 서울역"},
        {"서울역", "강남역", RouteWays::ForwardOnly, false, false, 0, qd::kRouteMissing},
        {"A동", "B동", RouteWays::Both, true, false, 5000, "A동 → B동"},
        {"B동", "A동", RouteWays::Both, true, false, 6000, "B동 → A동"},
        {"김철", "대전", RouteWays::Both, false, false, 0, qd::kRouteMissing},
        {"대전", "김철", RouteWays::Both, false, false, 0, qd::kRouteMissing},
        {"강남", "서울역", RouteWays::Both, false, false, 0, qd::kRouteMissing},
        {"강남역", "서울", RouteWays::Both, false, false, 0, qd::kRouteMissing},
        {"강남역", "", RouteWays::Both, false, false, 0, qd::kRouteMissing},
        {"부산", kLong + "머", RouteWays::Both, true, true, 40000, kLong + "머 → 부산"},
        {kOdd, "광주", RouteWays::Both, true, false, 35000, kOdd + " → 광주"},
        {"삭제", "노선", RouteWays::Both, false, false, 0, qd::kRouteMissing},
        {"없는곳", "서울역", RouteWays::Both, false, false, 0, qd::kRouteMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " / " + c.to);
        const qd::Route r = qd::findRoute(dra_, c.from, c.to, c.ways);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.reversed, c.reversed);
        EXPECT_EQ(r.DRA05, c.fare);
        EXPECT_EQ(r.caption, c.caption);
    }
    const qd::Route r = qd::findRoute(dra_, "서울역", "강남역");
    EXPECT_EQ(r.DRA12, "강남역");
    EXPECT_EQ(r.DRA22, "서울역");
    EXPECT_EQ(r.DRA03, 10);
    EXPECT_EQ(r.DRA04, 30);
    EXPECT_EQ(r.DRA07, "한남대교 건너 직진");
}

TEST_F(RoutesTest, LookupKeepsTheExtraFareInTheDeliveryFare) {
    TTSSet on;
    TTSSet none;
    none.TSS_ISCOST = "NONE";
    TTSSet fixed;
    fixed.TSS_BaseOk = true;
    struct Case {
        const char* what;
        const TTSSet* set;
        std::string from, to;
        RouteWays ways;
        bool looked;
        long long base, delivery;
        std::string caption;
    } cases[] = {
        {"found", &on, "강남역", "서울역", RouteWays::Both, true, 12000, 15000, "강남역 → 서울역"},
        {"found backwards", &on, "서울역", "강남역", RouteWays::Both, true, 12000, 15000,
         "강남역 → 서울역"},
        {"missing: fare 0", &on, "김철", "대전", RouteWays::Both, true, 0, 3000, qd::kRouteMissing},
        {"famous place found", &on, "강남역", "잠실", RouteWays::ForwardOnly, true, 9000, 12000,
         "강남역 → 잠실"},
        {"famous place missing keeps the base", &on, "서울역", "강남역", RouteWays::ForwardOnly,
         true, 8000, 11000, ""},
        {"fares by hand", &none, "강남역", "서울역", RouteWays::Both, false, 8000, 11000, ""},
        {"fixed base fare", &fixed, "강남역", "서울역", RouteWays::Both, false, 8000, 11000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qd::FareLookup f = qd::lookupFare(dra_, *c.set, c.from, c.to, 8000, 3000, c.ways);
        EXPECT_EQ(f.looked, c.looked);
        EXPECT_EQ(f.baseFare, c.base);
        EXPECT_EQ(f.delivery, c.delivery);
        EXPECT_EQ(f.caption, c.caption);
    }
}

TEST_F(RoutesTest, OriginPickListShowsEachOriginOnce) {
    using V = std::vector<std::string>;
    EXPECT_EQ(qd::originChoices(dra_, ""),
              (V{kOdd.substr(0, 1 + 15 * 3), "A동", "B동", kLong.substr(0, 16 * 3), "강남역",
                 "공항", "김철수"}));
    EXPECT_EQ(qd::originChoices(dra_, "강남"), (V{"강남역"}));
    EXPECT_EQ(qd::originChoices(dra_, " 동 "), (V{"A동", "B동"}));
    EXPECT_EQ(qd::originChoices(dra_, "삭제"), V{});
    // Operator text is a bound value, never part of the expression.
    EXPECT_EQ(qd::originChoices(dra_, "\") .or. (\"A"), V{});
    EXPECT_EQ(qd::showOrigins(dra_, "동"), 2);
    EXPECT_EQ(dra_.getTrimmed("DRA12"), "A동");
}

TEST_F(RoutesTest, DestinationPickListFollowsTheOrigin) {
    auto names = [&](const std::string& origin, const std::string& text) {
        std::vector<std::string> out;
        for (const auto& d : qd::destinationChoices(dra_, origin, text))
            out.push_back(d.DRA22 + "=" + std::to_string(d.DRA05));
        return out;
    };
    auto padded = [](const std::string& s, int cols) { return s + std::string(cols, ' '); };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("강남역", ""), (V{padded("서울역", 26) + "=12000", padded("잠실", 28) + "=9000"}));
    EXPECT_EQ(names("강남역", "잠"), (V{padded("잠실", 28) + "=9000"}));
    EXPECT_EQ(names("동", ""), (V{padded("A동", 29) + "=6000", padded("B동", 29) + "=5000"}));
    EXPECT_EQ(names("없는곳", ""), V{});
    EXPECT_EQ(qd::showDestinations(dra_, "", ""), 8);  // every destination once
    EXPECT_EQ(qd::showDestinations(dra_, "", "동"), 2);
    EXPECT_EQ(qd::showDestinations(dra_, "\"", "\" .or. .T. .or. \""), 0);
}

TEST_F(RoutesTest, SavedBaseFaresAreLearnedAsTheSettingsSay) {
    struct Case {
        const char* what;
        const char* isKnow;
        bool baseOk;
        const char* isCost;
        std::string from, to;
        long long stored, base;
        Learned result;
        long long after;
    } cases[] = {
        {"2 fills a fare of 0", "2", false, "MANU", "공항", "항만", 0, 9000, Learned::Written, 9000},
        {"2 keeps a real fare", "2", false, "MANU", "공항", "항만", 12000, 9000, Learned::Kept, 12000},
        {"3 overwrites", "3", false, "MANU", "공항", "항만", 12000, 9000, Learned::Written, 9000},
        {"3 never writes 0 over a fare", "3", false, "MANU", "공항", "항만", 12000, 0, Learned::Kept,
         12000},
        {"3 never writes a negative fare", "3", false, "MANU", "공항", "항만", 12000, -500,
         Learned::Kept, 12000},
        {"2 with 0 over 0", "2", false, "MANU", "공항", "항만", 0, 0, Learned::Kept, 0},
        {"3 same fare", "3", false, "MANU", "공항", "항만", 9000, 9000, Learned::Kept, 9000},
        {"1 never learns", "1", false, "MANU", "공항", "항만", 0, 9000, Learned::Off, 0},
        {"unknown value", "", false, "MANU", "공항", "항만", 0, 9000, Learned::Off, 0},
        {"fixed base fare", "3", true, "MANU", "공항", "항만", 0, 9000, Learned::Off, 0},
        {"fares by hand", "3", false, "NONE", "공항", "항만", 0, 9000, Learned::Off, 0},
        {"reversed route not learned", "3", false, "MANU", "항만", "공항", 0, 9000,
         Learned::NoRoute, 0},
        {"exact names only", "3", false, "MANU", "김철", "대전", 0, 9000, Learned::NoRoute, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setFare("공항", "항만", c.stored);
        TTSSet set;
        set.TSS_ISKnow = c.isKnow;
        set.TSS_BaseOk = c.baseOk;
        set.TSS_ISCOST = c.isCost;
        EXPECT_EQ(qd::learnFare(dra_, set, c.from, c.to, c.base), c.result);
        EXPECT_EQ(storedFare("공항", "항만"), c.after);
        EXPECT_EQ(storedFare("김철수", "대전"), 20000);
    }
    EXPECT_EQ(dra_.recCount(), 9);  // no route is ever added
}

TEST_F(RoutesTest, LearningJudgesTheFareAnotherPcStoredMeanwhile) {
    TTSSet set;  // "2": only into a fare of 0
    Table other;
    qd::openTable(other, qd::TableId::RouteFares, data_, false);
    ASSERT_EQ(qd::findRoute(dra_, "공항", "항만").DRA05, 0);
    EXPECT_EQ(qd::writeRouteFare(other, "공항", "항만", 15000), 1);
    EXPECT_EQ(qd::learnFare(dra_, set, "공항", "항만", 9000), Learned::Kept);
    EXPECT_EQ(storedFare("공항", "항만"), 15000);
}

TEST_F(RoutesTest, TheSearchWindowsFareGoesIntoBothDirections) {
    EXPECT_EQ(qd::writeRouteFare(dra_, "B동", "A동", 7000), 2);
    EXPECT_EQ(storedFare("A동", "B동"), 7000);
    EXPECT_EQ(storedFare("B동", "A동"), 7000);
    EXPECT_EQ(qd::writeRouteFare(dra_, "서울역", "강남역", 13000), 1);
    EXPECT_EQ(storedFare("강남역", "서울역"), 13000);
    EXPECT_EQ(qd::writeRouteFare(dra_, "김철", "대전", 1), 0);
    EXPECT_EQ(storedFare("김철수", "대전"), 20000);
}

}  // namespace
