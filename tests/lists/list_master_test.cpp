// The small lists kept by the operator, on a data folder from two handles as
// two PCs: keys unique and whole, refused texts and numbers, changes and
// deletions of an entry another PC changed meanwhile, and the change log.
#include "lists/list_master.h"

#include "store/openers.h"
#include "store/text.h"
#include "support/changelog_rows.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace qd;

struct Pc {
    store::Table t, log;
    Pc(const std::string& data, ListKind kind) {
        openTable(t, listSpec(kind).table, data, false);
        openTable(log, TableId::ChangeLog, data, false);
    }
};

std::vector<std::string> keys(store::Table& t, const ListSpec& spec, std::string_view search = {}) {
    std::vector<std::string> out;
    for (const ListEntry& e : listEntries(t, spec, search)) out.push_back(e.values[std::size_t(spec.key)]);
    return out;
}

TEST(ListMaster, EveryListKeepsItsKeyUniqueAndWhole) {
    qdtest::Office office;
    // One entry per list, then the same key from the other PC, a prefix of it,
    // and the key with blanks around it.
    struct Case {
        ListKind kind;
        std::vector<std::string> first, prefix;
    };
    const Case cases[] = {
        {ListKind::ExtraFares, {"야간 할증", "3000"}, {"야간", "1000"}},
        {ListKind::DeliveryItems, {"", "서류봉투"}, {"", "서류"}},
        {ListKind::CustomerCategories, {"", "거래처"}, {"", "거래"}},
        {ListKind::Gifts, {"커피 쿠폰", "20"}, {"커피", "10"}},
        {ListKind::FamousPlaces, {"서울역 광장", "서울역", "주말할증", "2000", "1번 출구"},
         {"서울역", "서울역", "", "0", ""}},
    };
    for (const Case& c : cases) {
        const ListSpec& spec = listSpec(c.kind);
        Pc a(office.data(), c.kind), b(office.data(), c.kind);
        ListEntry e{0, c.first};
        ASSERT_TRUE(addListEntry(a.t, &a.log, spec, e).done()) << spec.name;
        EXPECT_GT(e.recNo, 0);

        ListEntry same{0, c.first};
        EXPECT_EQ(addListEntry(b.t, &b.log, spec, same).result, ListWrite::KeyTaken) << spec.name;
        ListEntry padded{0, c.first};
        padded.values[std::size_t(spec.key)] = "  " + padded.values[std::size_t(spec.key)] + " ";
        EXPECT_EQ(addListEntry(b.t, &b.log, spec, padded).result, ListWrite::KeyTaken) << spec.name;
        ListEntry prefix{0, c.prefix};
        EXPECT_TRUE(addListEntry(b.t, &b.log, spec, prefix).done()) << spec.name;

        EXPECT_EQ(findListKey(a.t, spec, c.first[std::size_t(spec.key)]), e.recNo) << spec.name;
        EXPECT_EQ(findListKey(a.t, spec, c.prefix[std::size_t(spec.key)]), prefix.recNo) << spec.name;
        EXPECT_EQ(keys(a.t, spec).size(), 2u) << spec.name;
        // Deleted, the key may be taken again.
        ASSERT_TRUE(deleteListEntry(a.t, &a.log, spec, e).done()) << spec.name;
        ListEntry again{0, c.first};
        EXPECT_TRUE(addListEntry(b.t, &b.log, spec, again).done()) << spec.name;
    }
}

TEST(ListMaster, RefusesWhatTheTableCannotHoldBeforeWriting) {
    qdtest::Office office;
    struct Case {
        ListKind kind;
        std::vector<std::string> values;
        ListWrite expected;
        int field;
    };
    const Case cases[] = {
        {ListKind::DeliveryItems, {"", "   "}, ListWrite::BlankKey, 1},
        {ListKind::DeliveryItems, {"", "가나다라마바"}, ListWrite::TooLong, 1},  // 12 columns in NAME C10
        {ListKind::DeliveryItems, {"x1", "서류"}, ListWrite::BadNumber, 0},
        {ListKind::DeliveryItems, {"", "\xF0\x9F\x98\x80"}, ListWrite::BadText, 1},
        {ListKind::ExtraFares, {"야간", "삼천원"}, ListWrite::BadNumber, 1},
        {ListKind::ExtraFares, {"야간", "3,00"}, ListWrite::Done, -1},
        {ListKind::ExtraFares, {"주말", "12,345,678"}, ListWrite::BadNumber, 1},  // N7
        {ListKind::ExtraFares, {"대기", "1,000,"}, ListWrite::BadNumber, 1},
        {ListKind::Gifts, {"우산", "99999"}, ListWrite::BadNumber, 1},  // POINT N4
        {ListKind::FamousPlaces, {"시청", "", "", "", "\xF0\x9F\x98\x80"}, ListWrite::BadText, 4},
    };
    for (const Case& c : cases) {
        const ListSpec& spec = listSpec(c.kind);
        Pc a(office.data(), c.kind);
        const int before = a.t.recCount();
        ListEntry e{0, c.values};
        const ListOutcome o = addListEntry(a.t, &a.log, spec, e);
        EXPECT_EQ(o.result, c.expected) << spec.name << " " << c.values.back();
        if (c.expected == ListWrite::Done) continue;
        EXPECT_EQ(o.field, c.field) << spec.name;
        EXPECT_EQ(a.t.recCount(), before) << "nothing written for a refused entry";
        EXPECT_FALSE(listWriteText(spec, o).empty());
    }
    Pc a(office.data(), ListKind::ExtraFares);
    const auto stored = listEntries(a.t, listSpec(ListKind::ExtraFares));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].values, (std::vector<std::string>{"야간", "300"}));
}

TEST(ListMaster, PositionsFollowTheListAndBlankTakesTheNext) {
    qdtest::Office office;
    const ListSpec& spec = listSpec(ListKind::CustomerCategories);
    Pc a(office.data(), ListKind::CustomerCategories);
    for (const char* n : {"일반", "거래처"}) {
        ListEntry e{0, {"", n}};
        ASSERT_TRUE(addListEntry(a.t, &a.log, spec, e).done());
    }
    ListEntry tenth{0, {"10", "법인"}};
    ASSERT_TRUE(addListEntry(a.t, &a.log, spec, tenth).done());
    ListEntry next{0, {"", "관공서"}};
    ASSERT_TRUE(addListEntry(a.t, &a.log, spec, next).done());
    ListEntry third{0, {"3", "개인"}};
    ASSERT_TRUE(addListEntry(a.t, &a.log, spec, third).done());
    // "10" comes after "3" in the list, as a position should.
    EXPECT_EQ(keys(a.t, spec), (std::vector<std::string>{"일반", "거래처", "개인", "법인", "관공서"}));
    EXPECT_EQ(listEntries(a.t, spec).back().values[0], "0011");
}

TEST(ListMaster, ChangeOrDeleteOfAnEntryAnotherPcChangedIsRefused) {
    qdtest::Office office;
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    Pc a(office.data(), ListKind::FamousPlaces), b(office.data(), ListKind::FamousPlaces);
    ListEntry park{0, {"올림픽공원", "송파구 방이동", "", "0", "남문"}};
    ASSERT_TRUE(addListEntry(a.t, &a.log, spec, park).done());
    ListEntry seenByA = listEntries(a.t, spec).at(0);
    ListEntry seenByB = listEntries(b.t, spec).at(0);
    EXPECT_EQ(seenByA.values, park.values);

    // B changes the fare; A, still looking at the old entry, may neither
    // change nor delete it.
    ListEntry bChange = seenByB;
    bChange.values[3] = "3,000";
    ASSERT_TRUE(changeListEntry(b.t, &b.log, spec, seenByB, bChange).done());
    ListEntry aChange = seenByA;
    aChange.values[1] = "송파구 오륜동";
    EXPECT_EQ(changeListEntry(a.t, &a.log, spec, seenByA, aChange).result, ListWrite::Changed);
    EXPECT_EQ(deleteListEntry(a.t, &a.log, spec, seenByA).result, ListWrite::Changed);
    EXPECT_EQ(readListEntry(a.t, spec, park.recNo).values,
              (std::vector<std::string>{"올림픽공원", "송파구 방이동", "", "3000", "남문"}));

    // Read again, A's delete goes through; B's change of the deleted entry is refused.
    seenByA = readListEntry(a.t, spec, park.recNo);
    ASSERT_TRUE(deleteListEntry(a.t, &a.log, spec, seenByA).done());
    const ListEntry bSees = seenByA;
    ListEntry late = bSees;
    late.values[4] = "북문";
    EXPECT_EQ(changeListEntry(b.t, &b.log, spec, bSees, late).result, ListWrite::Gone);
    EXPECT_EQ(deleteListEntry(b.t, &b.log, spec, bSees).result, ListWrite::Gone);
    EXPECT_TRUE(listEntries(b.t, spec).empty());

    EXPECT_EQ(qdtest::changeLogRows(a.log), (std::vector<std::string>{"TSF|입력||올림픽공원", "TSF|수정|올림픽공원|올림픽공원",
                                                        "TSF|삭제|올림픽공원|"}));
}

TEST(ListMaster, ARenameToAKeyInUseIsRefusedAndMemoLinesSurvive) {
    qdtest::Office office;
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    Pc a(office.data(), ListKind::FamousPlaces);
    ListEntry one{0, {"서울대병원", "종로구 연건동", "", "0", "본관 앞\n응급실 옆"}};
    ListEntry two{0, {"세브란스병원", "서대문구 신촌동", "", "0", ""}};
    ASSERT_TRUE(addListEntry(a.t, &a.log, spec, one).done());
    ASSERT_TRUE(addListEntry(a.t, &a.log, spec, two).done());
    ListEntry rename = two;
    rename.values[0] = "서울대병원";
    EXPECT_EQ(changeListEntry(a.t, &a.log, spec, two, rename).result, ListWrite::KeyTaken);
    EXPECT_EQ(readListEntry(a.t, spec, one.recNo).values[4], "본관 앞\n응급실 옆");
    // Search by a part of the name, as the famous places window does.
    EXPECT_EQ(keys(a.t, spec, "병원"), (std::vector<std::string>{"서울대병원", "세브란스병원"}));
    EXPECT_EQ(keys(a.t, spec, "세브"), (std::vector<std::string>{"세브란스병원"}));
}

TEST(ListMaster, TwoPcsRenamingToOneKeyAtOnceLeaveOneEntryWithIt) {
    qdtest::Office office;
    for (ListKind kind : {ListKind::DeliveryItems, ListKind::ExtraFares}) {  // without and with a key tag
        const ListSpec& spec = listSpec(kind);
        const std::size_t k = std::size_t(spec.key);
        Pc setup(office.data(), kind);
        auto entry = [&](const std::string& key) {
            ListEntry e{0, std::vector<std::string>(spec.fields.size())};
            e.values[k] = key;
            EXPECT_TRUE(addListEntry(setup.t, &setup.log, spec, e).done()) << spec.name;
            return e;
        };
        const ListEntry x = entry("품목가"), y = entry("품목나");
        auto renamed = [&](ListEntry e) {
            e.values[k] = "같은품목";
            return e;
        };
        // A third PC holds B's entry for a moment: B, already under way,
        // waits, and A renames its entry to the same key meanwhile.
        Pc c(office.data(), kind);
        c.t.lock(y.recNo);
        const int timeout = store::Table::lockTimeoutMs();
        store::Table::setLockTimeoutMs(10000);
        ListWrite gotA{}, gotB{};
        std::thread b([&] {
            Pc pc(office.data(), kind);
            gotB = changeListEntry(pc.t, &pc.log, spec, y, renamed(y)).result;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::thread a([&] {
            Pc pc(office.data(), kind);
            gotA = changeListEntry(pc.t, &pc.log, spec, x, renamed(x)).result;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.t.unlock(y.recNo);
        a.join();
        b.join();
        store::Table::setLockTimeoutMs(timeout);
        const auto all = keys(setup.t, spec);
        EXPECT_EQ(std::count(all.begin(), all.end(), "같은품목"), 1) << spec.name;
        EXPECT_EQ(int(gotA == ListWrite::Done) + int(gotB == ListWrite::Done), 1) << spec.name;
        EXPECT_EQ(int(gotA == ListWrite::KeyTaken) + int(gotB == ListWrite::KeyTaken), 1) << spec.name;
    }
}

TEST(ListMaster, WholeNumbersAsTyped) {
    const std::pair<const char*, long long> good[] = {
        {"", 0}, {"0", 0}, {" 1,234 ", 1234}, {"-500", -500}, {"12345678", 12345678}};
    for (const auto& [text, value] : good) {
        long long v = -1;
        EXPECT_TRUE(readWholeNumber(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* bad : {"-", "1.5", ",100", "100,", "1,,0", "12a", "삼천", "99999999999999999999"}) {
        long long v = 0;
        EXPECT_FALSE(readWholeNumber(bad, v)) << bad;
    }
}

}  // namespace
