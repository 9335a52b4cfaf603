// The famous places window's rules: what each mode lets the operator do and
// which key does what, the fields of a place, and saves from two handles as
// two PCs (a new place, a change, a refusal that writes nothing).
#include "lists/famous.h"

#include "store/openers.h"
#include "support/office.h"

#include <gtest/gtest.h>

namespace {

using namespace qd;

TEST(FamousPlaces, ModesAndRightsDecideTheControlsAndKeys) {
    using K = FamousKey;
    using C = FamousCommand;
    const FamousRights all{true, true, true}, none{};
    struct Case {
        const char* what;
        FamousMode mode;
        FamousRights rights;
        bool placeShown;
        FamousControls controls;
        // F2, F3, F4, F8, F12, Esc
        C keys[6];
    } cases[] = {
        {"browse, a place shown", FamousMode::Browse, all, true,
         {true, true, true, true, true, true, true, false, false, false},
         {C::New, C::Change, C::Delete, C::Search, C::Choose, C::Close}},
        // The first place of an empty table can be entered.
        {"browse, empty list", FamousMode::Browse, all, false,
         {true, true, false, true, true, false, false, false, false, false},
         {C::New, C::None, C::None, C::Search, C::None, C::Close}},
        {"browse without rights", FamousMode::Browse, none, true,
         {true, true, true, true, false, false, false, false, false, false},
         {C::None, C::None, C::None, C::Search, C::Choose, C::Close}},
        {"new", FamousMode::New, all, false,
         {false, false, false, false, false, false, false, true, true, true},
         {C::None, C::None, C::None, C::None, C::Save, C::Cancel}},
        {"change", FamousMode::Change, all, true,
         {false, false, false, false, false, false, false, true, true, true},
         {C::None, C::None, C::None, C::None, C::Save, C::Cancel}},
        {"deletion asked", FamousMode::Delete, all, true, {},
         {C::None, C::None, C::None, C::None, C::None, C::None}},
    };
    const K keys[] = {K::F2, K::F3, K::F4, K::F8, K::F12, K::Esc};
    for (const Case& c : cases) {
        const FamousControls got = famousControls(c.mode, c.rights, c.placeShown);
        EXPECT_EQ(got, c.controls) << c.what;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(famousCommand(c.mode, keys[k], got), c.keys[k]) << c.what << " key " << k;
    }
    EXPECT_STREQ(famousModeCaption(FamousMode::Browse), "자료조회");
    EXPECT_STREQ(famousModeCaption(FamousMode::New), "신규입력");
    EXPECT_STREQ(famousModeCaption(FamousMode::Change), "자료수정");
    EXPECT_STREQ(famousModeCaption(FamousMode::Delete), "자료삭제");
}

TEST(FamousPlaces, FieldsOfAPlace) {
    EXPECT_EQ(famousFields({3, {"시청", "중구 태평로", "주말", "1234567", "정문\n주차장"}}),
              (FamousFields{"시청", "중구 태평로", "주말", "1,234,567", "정문\n주차장"}));
    EXPECT_EQ(famousFields({3, {"시청", "", "", "0", ""}}).fare, "0");
    EXPECT_EQ(newFamousFields(), (FamousFields{"", "", "", "0", ""}));
    EXPECT_TRUE(famousFarePickOnEnter("  "));
    EXPECT_FALSE(famousFarePickOnEnter("주말할증"));
}

TEST(FamousPlaces, SavesFromTwoPcsWriteWhatWasTypedOrNothing) {
    qdtest::Office office;
    store::Table a, b, log;
    openTable(a, TableId::FamousPlaces, office.data(), false);
    openTable(b, TableId::FamousPlaces, office.data(), false);
    openTable(log, TableId::ChangeLog, office.data(), false);
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);

    // The first place, fare typed with separators, texts trimmed.
    int recNo = 0;
    ASSERT_TRUE(saveFamousPlace(a, &log, FamousMode::New, {},
                                {" 서울대병원 ", "종로구 연건동", "야간", "12,000", "본관\n2층"}, recNo)
                    .done());
    ASSERT_GT(recNo, 0);
    const ListEntry stored = readListEntry(b, spec, recNo);
    EXPECT_EQ(stored.values, (std::vector<std::string>{"서울대병원", "종로구 연건동", "야간", "12000",
                                                       "본관\n2층"}));

    // Refused before anything is written: a name in use, a shorter name is
    // another place; a fare that is no number; a blank name.
    struct Refusal {
        FamousFields fields;
        ListWrite result;
    } refusals[] = {
        {{"서울대병원", "x", "", "0", ""}, ListWrite::KeyTaken},
        {{"서울대", "x", "", "1만원", ""}, ListWrite::BadNumber},
        {{"  ", "x", "", "0", ""}, ListWrite::BlankKey},
    };
    for (const Refusal& r : refusals) {
        int none = 0;
        EXPECT_EQ(saveFamousPlace(b, &log, FamousMode::New, {}, r.fields, none).result, r.result)
            << r.fields.name;
        EXPECT_EQ(none, 0);
    }
    EXPECT_EQ(listEntries(a, spec).size(), 1u);
    int shorter = 0;
    EXPECT_TRUE(saveFamousPlace(b, &log, FamousMode::New, {}, {"서울대", "관악구", "", "", ""}, shorter).done());
    EXPECT_EQ(readListEntry(a, spec, shorter).values[3], "0");
    EXPECT_EQ(readListEntry(a, spec, recNo).values[1], "종로구 연건동") << "the longer name untouched";

    // A change writes over the place as it was read; a change begun on what
    // another PC changed since is refused.
    const ListEntry readByA = readListEntry(a, spec, recNo);
    const ListEntry readByB = readListEntry(b, spec, recNo);
    int changed = 0;
    ASSERT_TRUE(saveFamousPlace(b, &log, FamousMode::Change, readByB,
                                {"서울대병원", "종로구 대학로 101", "야간", "15000", "본관"}, changed)
                    .done());
    EXPECT_EQ(changed, recNo);
    int late = 0;
    EXPECT_EQ(saveFamousPlace(a, &log, FamousMode::Change, readByA,
                              {"서울대병원", "엉뚱한 곳", "", "0", ""}, late)
                  .result,
              ListWrite::Changed);
    EXPECT_EQ(readListEntry(a, spec, recNo).values,
              (std::vector<std::string>{"서울대병원", "종로구 대학로 101", "야간", "15000", "본관"}));
    EXPECT_EQ(listEntries(a, spec).size(), 2u);
}

}  // namespace
