#include "address/zip_import.h"

#include "address/zip_fixture.h"
#include "export/sheet.h"
#include "store/openers.h"
#include "store/table.h"

#include <gtest/gtest.h>

using namespace qd::address;

namespace {

int records(const std::string& path) {
    qd::store::Table t;
    t.open(path);
    return t.count();
}

TEST(ZipImport, SheetWithKoreanTitlesMakesTheLotTable) {
    qdtest::ZipFolder zip;
    qd::sheet::SheetWriter w;
    w.open(zip.file("lot.xlsx"));
    w.addRow(std::vector<std::string>{"지역번호", "우편번호", "시도", "시군구", "읍면동", "번지"});
    w.addRow(std::vector<std::string>{"02", "135080", "서울특별시", "강남구", "역삼동", "642~643"});
    w.finish();
    ZipImport import(zip.zip());
    import.addFile(zip.file("lot.xlsx"));
    const ZipImportReport r = import.write();
    EXPECT_EQ(r.stored.at("POSTCODE.DBF"), 1);
    EXPECT_TRUE(r.refused.empty());

    qd::store::Table t;
    t.open(zip.zip() + "/POSTCODE.DBF");
    ASSERT_EQ(t.count(), 1);
    t.goTop();
    EXPECT_EQ(t.getTrimmed("ZIPCODE"), "135-080");
    EXPECT_EQ(t.getTrimmed("ETC"), "서울특별시 강남구 역삼동 642~643");
    EXPECT_EQ(t.getTrimmed("DDD"), "02");
    EXPECT_TRUE(t.verify().empty());
}

TEST(ZipImport, RefusesRowsItCannotStoreAndStoresTheRest) {
    qdtest::ZipFolder zip;
    qdtest::writeFile(zip.file("region.csv"),
                      "SIDO,GUGUN,DONG,LOTMAIN,LOTSUB,DNAME,KBON,KBU,KNAME,ZIPCODE\n"
                      "서울특별시,강남구,역삼동,123,4,테헤란로,152,0,가나빌딩,135080\n"
                      ",,,,,,,,,\n"
                      "서울특별시,강남구,역삼동,124,0,테헤란로,154,0,,1350\n"
                      "미국,강남구,역삼동,125,0,테헤란로,156,0,,135080\n"
                      "서울특별시,강남구,,126,0,테헤란로,158,0,,135080\n"
                      "서울특별시,강남구,역삼동,12a,0,테헤란로,160,0,,135080\n"
                      "서울특별시,강남구,역삼동,127,0,테헤란로,162,0,가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다,135080\n"
                      "부산광역시,해운대구,우동,1,0,해운대로,1,0,,48000\n");
    ZipImport import(zip.zip());
    import.addFile(zip.file("region.csv"));
    const ZipImportReport r = import.write();
    EXPECT_EQ(r.blank, 1);
    EXPECT_EQ(r.stored.at("ZIPSW.DBF"), 1);
    EXPECT_EQ(r.stored.at("ZIPBS.DBF"), 1);
    std::vector<int> rows;
    for (const RefusedRow& x : r.refused) {
        EXPECT_EQ(x.file, "region.csv");
        EXPECT_FALSE(x.reason.empty());
        rows.push_back(x.row);
    }
    EXPECT_EQ(rows, (std::vector<int>{4, 5, 6, 7, 8}));

    qd::store::Table t;
    qd::openRoadRegion(t, zip.prog(), "ZIPSW");
    ASSERT_TRUE(t.seekExact("강남구 역삼동 123 4"));
    EXPECT_EQ(t.getTrimmed("ZIPCODE"), "135080");
    EXPECT_EQ(t.getTrimmed("KNAME"), "가나빌딩");
}

TEST(ZipImport, AFileWithoutItsColumnsIsRefusedWhole) {
    qdtest::ZipFolder zip;
    qdtest::writeFile(zip.file("x.csv"), "이름,주소\n홍길동,서울\n");
    ZipImport import(zip.zip());
    try {
        import.addFile(zip.file("x.csv"));
        FAIL() << "a file without ZIPCODE was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ZIPCODE"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("x.csv"), std::string::npos) << e.what();
    }
    EXPECT_THROW(import.addFile(zip.file("missing.csv")), std::runtime_error);
}

TEST(ZipImport, ImportingAgainReplacesOnlyTheTablesItFills) {
    qdtest::ZipFolder zip;
    zip.importAll();
    EXPECT_EQ(records(zip.zip() + "/POSTCODE.DBF"), 4);
    EXPECT_EQ(records(zip.zip() + "/ZIPCODE.DBF"), 3);
    qdtest::writeFile(zip.file("lot2.csv"), "ZIPCODE,SIDO,GUGUN,DONG\n04001,서울특별시,마포구,서교동\n");
    ZipImport again(zip.zip());
    again.addFile(zip.file("lot2.csv"));
    again.write();
    EXPECT_EQ(records(zip.zip() + "/POSTCODE.DBF"), 1);
    EXPECT_EQ(records(zip.zip() + "/ZIPCODE.DBF"), 3);
    qd::store::Table t;
    qd::openPostcodes(t, zip.prog(), zip.prog());
    EXPECT_TRUE(t.seekExact("04001"));
    EXPECT_TRUE(t.verify().empty());
    // No work folder is left behind.
    for (const auto& e : std::filesystem::directory_iterator(zip.zip()))
        EXPECT_FALSE(e.is_directory()) << e.path();
}

}  // namespace
