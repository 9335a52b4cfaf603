#include "address/lookup.h"

#include "address/zip_fixture.h"
#include "store/openers.h"
#include "store/table.h"

#include <gtest/gtest.h>

using namespace qd::address;

namespace {

TEST(PostcodeText, ShownAndSoughtForms) {
    EXPECT_EQ(postcodeShown("135080"), "135-080");
    EXPECT_EQ(postcodeShown("135-080"), "135-080");
    EXPECT_EQ(postcodeShown("06236"), "06236");  // five digits never get a hyphen
    EXPECT_EQ(postcodeShown(" 1234 "), "1234");
    EXPECT_EQ(postcodeSeekForms("135080"), (std::vector<std::string>{"135-080", "135080"}));
    EXPECT_EQ(postcodeSeekForms("135"), (std::vector<std::string>{"135"}));
    for (const char* whole : {"135-080", "135080", "06236", " 06236 "}) EXPECT_TRUE(isWholePostcode(whole)) << whole;
    for (const char* part : {"1350", "-", "", "135-08", "1234567", "13a-080"}) EXPECT_FALSE(isWholePostcode(part)) << part;
}

TEST(RoadName, RegionAndWords) {
    EXPECT_EQ(regionOf(" 서울특별시 강남구"), "ZIPSW");
    EXPECT_EQ(regionOf("충청북도 청주시"), "ZIPCB");
    EXPECT_EQ(regionOf("경상남도 창원시"), "ZIPKN");
    EXPECT_EQ(regionOf("제주 제주시"), "ZIPJJ");
    EXPECT_FALSE(regionOf("강남구 역삼동 123"));
    struct {
        const char* word;
        const char* want;
    } dongs[] = {{"역삼1동", "역삼동"}, {"신당제1동", "신당제동"}, {"당산동3가", "당산동3가"},
                 {"역삼동", "역삼동"},  {"1동", "1동"},           {"종로1가동", "종로1가동"}};
    for (const auto& d : dongs) EXPECT_EQ(dongWithoutDigits(d.word), d.want) << d.word;

    struct {
        const char* address;
        bool lot;
        const char* key;
        std::vector<std::string> rest;
    } keys[] = {
        {"서울 강남구 역삼1동 123-4 가나빌딩 5층", true, "강남구 역삼동 123 4", {"가나빌딩", "5층"}},
        {"서울 강남구 역삼동 123번지", true, "강남구 역삼동 123 0", {}},
        {"서울 강남구 역삼동 123", true, "강남구 역삼동 123", {}},
        {"서울 강남구 역삼동 123-4번지 2층", true, "강남구 역삼동 123 4", {"2층"}},
        {"서울 강남구 역삼동 123 가나빌딩", true, "강남구 역삼동 123 0", {"가나빌딩"}},
        {"서울 강남구 역삼동 123-4 가 나 다 라 마 바", true, "강남구 역삼동 123 4", {"가", "나", "다", "라", "마", "바"}},
        {"서울 강남구 역삼동", false, "", {}},
    };
    for (const auto& k : keys) {
        const LotKey got = lotKeyOf(k.address);
        EXPECT_EQ(got.hasLot, k.lot) << k.address;
        EXPECT_EQ(got.key, k.key) << k.address;
        EXPECT_EQ(got.rest, k.rest) << k.address;
    }
}

class Tables : public ::testing::Test {
protected:
    void SetUp() override { zip.importAll(); }
    qdtest::ZipFolder zip;
};

TEST_F(Tables, ConvertsOnlyWholeKeysAndKeepsEveryWord) {
    struct {
        const char* address;
        bool found;
        const char* line1;
        const char* postcode;
        const char* line2;
    } cases[] = {
        // digits of the neighbourhood dropped, lot split, words after it kept
        {"서울 강남구 역삼1동 123-4 가나빌딩 5층", true, "서울특별시 강남구 테헤란로 152", "135-080",
         "가나빌딩 5층 (역삼동,가나빌딩)"},
        // the lot number alone takes its main building (sub 0), never 1230
        {"서울 강남구 역삼동 123번지", true, "서울특별시 강남구 테헤란로 150-2", "135-080", "(역삼동)"},
        // "12" is no lot of the table: nothing, not "123"'s building
        {"서울 강남구 역삼동 12", false, "", "", ""},
        {"서울 강남구 역삼동 123-9", false, "", "", ""},
        // lot 77 has only 77-4: neither "77번지" nor "77" is that building
        {"서울 강남구 역삼동 77번지", false, "", "", ""},
        {"서울 강남구 역삼동 77", false, "", "", ""},
        {"서울 강남구 역삼동 77 칠칠빌딩", false, "", "", ""},
        {"서울 강남구 역삼동 77-4", true, "서울특별시 강남구 테헤란로 300", "135-080", "(역삼동,칠칠빌딩)"},
        {"서울 강남구 역삼동 123", true, "서울특별시 강남구 테헤란로 150-2", "135-080", "(역삼동)"},
        // five-digit postcode stays five digits
        {"서울 강남구 역삼동 1230 논현빌딩", true, "서울특별시 강남구 논현로 85", "06236", "논현빌딩 (역삼동)"},
        // words after the eighth are kept
        {"서울 강남구 역삼동 123-4 가 나 다 라 마 바", true, "서울특별시 강남구 테헤란로 152", "135-080",
         "가 나 다 라 마 바 (역삼동,가나빌딩)"},
        // 당산동3가 keeps its digits
        {"서울 영등포구 당산동3가 385", true, "서울특별시 영등포구 당산로 214", "150-803", "(당산동3가)"},
        // no lot number: no conversion to the neighbourhood's first building
        {"서울 강남구 역삼동", false, "", "", ""},
        // a building name finds its record; 아파트 is taken out of the words
        {"서울 강남구 역삼동 래미안아파트 101동 202호", true, "서울특별시 강남구 언주로 10", "135-081",
         "101동 202호 (역삼동,래미안)"},
        {"서울 강남구 역삼동 없는빌딩", false, "", "", ""},
        // a region whose table is not installed, and no region at all
        {"부산 해운대구 우동 1", false, "", "", ""},
        {"강남구 역삼동 123-4", false, "", "", ""},
    };
    for (const auto& c : cases) {
        const auto got = toRoadName(zip.prog(), c.address);
        ASSERT_EQ(got.has_value(), c.found) << c.address;
        if (!got) continue;
        EXPECT_EQ(got->line1, c.line1) << c.address;
        EXPECT_EQ(got->postcode, c.postcode) << c.address;
        EXPECT_EQ(got->line2, c.line2) << c.address;
    }
}

TEST_F(Tables, SearchFindsPostcodesInEitherFormAndAddressText) {
    qd::store::Table lot;
    qd::openPostcodes(lot, zip.prog(), zip.prog());
    auto codes = [](const SearchResult& r) {
        std::vector<std::string> out;
        for (const auto& row : r.rows) out.push_back(row.zipcode);
        return out;
    };
    EXPECT_EQ(codes(searchPostcodes(lot, false, "135080")), (std::vector<std::string>{"135-080"}));
    EXPECT_EQ(codes(searchPostcodes(lot, false, "135-080")), (std::vector<std::string>{"135-080"}));
    EXPECT_EQ(codes(searchPostcodes(lot, false, "13508")), (std::vector<std::string>{"135-080", "135-081"}));
    EXPECT_EQ(codes(searchPostcodes(lot, false, "150")), (std::vector<std::string>{"150-803"}));
    EXPECT_TRUE(searchPostcodes(lot, false, "777").rows.empty());
    EXPECT_TRUE(searchPostcodes(lot, false, "  ").rows.empty());
    const SearchResult text = searchPostcodes(lot, false, "당산");
    ASSERT_EQ(text.rows.size(), 1u);
    EXPECT_EQ(text.rows[0].dong, "당산동3가");
    EXPECT_GT(text.rows[0].recNo, 0);
    const SearchResult capped = searchPostcodes(lot, false, "서울", 2);
    EXPECT_EQ(capped.rows.size(), 2u);
    EXPECT_TRUE(capped.more);
    EXPECT_FALSE(searchPostcodes(lot, false, "서울").more);

    qd::store::Table road;
    qd::openRoadPostcodes(road, zip.prog());
    const SearchResult r = searchPostcodes(road, true, "테헤란");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1].dr, "강남파이낸스센터");
    EXPECT_EQ(codes(searchPostcodes(road, true, "06236")), (std::vector<std::string>{"06236"}));
}

TEST_F(Tables, ChoosingBuildsTheLines) {
    ZipRow lot{1, "135-080", "", "서울특별시", "강남구", "역삼동", "02", "", "", ""};
    TxZipCode z = chooseLot(lot, " 101동 202호 ");
    EXPECT_FALSE(z.roadName);
    EXPECT_EQ(z.line1, "서울특별시 강남구 역삼동 ");
    EXPECT_EQ(z.line2, "101동 202호");
    EXPECT_EQ(z.ddd, "02");

    // Line 1 past 40 columns: cut there; the cut-off part goes in front of
    // line 2, taken off its start only.
    ZipRow longRow{2, "999-001", "", "서울특별시", "강남구", "역삼동가나다라마바사아자차카타", "02", "", "", ""};
    struct {
        const char* caller;
        const char* line2;
    } seconds[] = {
        {"", "자차카타"},
        {"자차카타 101동 202호", "자차카타 101동 202호"},
        {"101동 자차카타호", "자차카타 101동 자차카타호"},
        {"자차카타호 3층", "자차카타 자차카타호 3층"},
    };
    for (const auto& s : seconds) {
        z = chooseLot(longRow, s.caller);
        EXPECT_EQ(z.line1, "서울특별시 강남구 역삼동가나다라마바사아") << s.caller;
        EXPECT_EQ(z.line2, s.line2) << s.caller;
    }

    ZipRow road{3, "06237", "", "서울특별시", "강남구", "", "02", "테헤란로", "강남파이낸스센터", "역삼동"};
    z = chooseRoad(road);
    EXPECT_TRUE(z.roadName);
    EXPECT_EQ(z.line1, "서울특별시 강남구 테헤란로 ");
    EXPECT_EQ(z.line2, "  (역삼동,강남파이낸스센터)");
    road.bname.clear();
    EXPECT_EQ(chooseRoad(road).line2, "  (강남파이낸스센터)");
    road.dr.clear();
    road.dong = "역삼동";
    EXPECT_EQ(chooseRoad(road).line2, "");
    EXPECT_EQ(chooseRoad(road).line1, "서울특별시 강남구 역삼동 테헤란로 ");
}

TEST_F(Tables, WholePostcodeTakesTheDirectPath) {
    qd::store::Table lot;
    qd::openPostcodes(lot, zip.prog(), zip.prog());
    for (const char* typed : {"135080", "135-080"}) {
        const auto z = postcodeDirect(lot, false, typed, "2층");
        ASSERT_TRUE(z) << typed;
        EXPECT_EQ(z->line1, "서울특별시 강남구 역삼동 ");
        EXPECT_EQ(z->postcode, "135-080");
        EXPECT_EQ(z->line2, "2층");
    }
    EXPECT_FALSE(postcodeDirect(lot, false, "135-08", ""));   // not whole: the window
    EXPECT_FALSE(postcodeDirect(lot, false, "135-089", ""));  // whole but absent

    qd::store::Table road;
    qd::openRoadPostcodes(road, zip.prog());
    const auto z = postcodeDirect(road, true, "06237", "3층");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->postcode, "06237");
    EXPECT_EQ(z->line1, "서울특별시 강남구 테헤란로 ");
    EXPECT_EQ(z->line2, "3층");
}

TEST(MissingTables, SayWhatIsMissingAndHowToMakeIt) {
    qdtest::ZipFolder zip;
    const std::string road = missingTablesText(zip.prog(), zip.prog(), true);
    EXPECT_NE(road.find(kRoadDataMissingText), std::string::npos);
    EXPECT_NE(road.find("quickdesk-zip import"), std::string::npos);
    const std::string lot = missingTablesText(zip.prog(), zip.prog(), false);
    EXPECT_NE(lot.find("POSTCODE.DBF"), std::string::npos);
    EXPECT_FALSE(toRoadName(zip.prog(), "서울 강남구 역삼동 123-4"));
    zip.importAll();
    EXPECT_EQ(missingTablesText(zip.prog(), zip.prog(), true), "");
    EXPECT_EQ(missingTablesText(zip.prog(), zip.prog(), false), "");
}

}  // namespace
