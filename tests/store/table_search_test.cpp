// Text searches of the engine: character boundaries in CP949, memo fields
// and filters that read no field.
#include "store/codec.h"
#include "store/table.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qd::store;
using qdtest::TempDir;

namespace {

// NAME is held whole by a tag (its searches are answered from the keys),
// NAME2 shares a tag with NAME (answered from those keys by the expression),
// ADDR has no tag (the records are read), NOTE is a memo.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        Table::create(path, {{"NAME", 'C', 20, 0}, {"NAME2", 'C', 20, 0}, {"ADDR", 'C', 30, 0}, {"NOTE", 'M', 10, 0}});
        Table t;
        t.open(path, Access::Exclusive);
        t.createTags({{"NAME", "NAME", false, false}, {"BOTH", "NAME+NAME2", false, false}});
    }
    void add(const std::string& name, const std::string& note = "", bool deleted = false) {
        Table t;
        t.open(path);
        t.appendBlank();
        t.replace("NAME", name);
        t.replace("NAME2", name);
        t.replace("ADDR", name);
        if (!note.empty()) t.replace("NOTE", note);
        if (deleted) t.deleteRecord();
        t.commit();
        t.unlock(t.recNo());
    }
    // The record numbers a filter finds, in record order.
    std::vector<int> found(const std::string& filter, const std::vector<std::string>& params, bool showDeleted = false) {
        Table t;
        t.open(path);
        t.setOrder(0);
        t.setShowDeleted(showDeleted);
        const int n = t.setFilter(filter, params);
        std::vector<int> out;
        for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.recNo());
        EXPECT_EQ(n, static_cast<int>(out.size())) << filter;
        return out;
    }

    TempDir dir;
    std::string path = dir.file("S.DBF");
};

}  // namespace

TEST(Cp949Find, MatchesStartOnACharacterBoundary) {
    struct Case {
        const char* hay;
        const char* needle;
        std::size_t at;  // in CP949 bytes; npos = not found
    };
    const auto npos = std::string_view::npos;
    const Case cases[] = {
        {"김봉구", "윤", npos},   // 봉 = BA C0, 구 = B1 B8: C0 B1 is 윤
        {"김봉구", "봉구", 2},
        {"김봉구", "구", 4},
        {"똠", "c", npos},        // 똠 = 8C 63, its trail byte is the letter c
        {"똠c", "c", 2},          // a real c after it is found
        {"c똠", "c", 0},
        {"가가가", "가", 0},
        {"abc", "", 0},
        {"", "a", npos},
        {"윤김봉구윤", "윤", 0},
        {"김봉구 윤", "윤", 7},   // the false pair first, the real one after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(qd::codec::findCp949(qd::codec::toCp949(c.hay), qd::codec::toCp949(c.needle)), c.at)
            << c.needle << " in " << c.hay;
}

TEST_F(Search, ContainsNeverMatchesAcrossTwoCharacters) {
    add("김봉구");   // 1
    add("윤미래");   // 2
    add("똠방각하"); // 3
    add("c동");      // 4
    // Each way the engine answers `$`: from a tag holding the field whole, from
    // a tag's keys through the expression, and from the records.
    const char* filters[] = {"? $ NAME", "? $ NAME .and. ? $ NAME2", "? $ ADDR"};
    struct Case {
        const char* needle;
        std::vector<int> recnos;
    };
    const Case cases[] = {{"윤", {2}}, {"c", {4}}, {"봉구", {1}}, {"방각", {3}}};
    for (const char* f : filters)
        for (const Case& c : cases) {
            std::vector<std::string> params(std::string(f).find(".and.") == std::string::npos ? 1 : 2, c.needle);
            EXPECT_EQ(found(f, params), c.recnos) << f << " with " << c.needle;
        }
    // A quoted literal is the same search.
    EXPECT_EQ(found("\"윤\" $ NAME", {}), std::vector<int>{2});
}

TEST_F(Search, MemoFieldsAreSearchedByTheirText) {
    add("가", "배송 지연 3회");  // 1: its memo takes the first block
    add("나", "정상");            // 2
    add("다");                    // 3: no memo
    EXPECT_EQ(found("? $ NOTE", {"지연"}), std::vector<int>{1});
    // The memo pointer ("         1") is not the text.
    EXPECT_EQ(found("? $ NOTE", {"1"}), std::vector<int>{});
    EXPECT_EQ(found("? $ NOTE", {"3"}), std::vector<int>{1});
    EXPECT_EQ(found("NOTE = \"정상\"", {}), std::vector<int>{2});
    // A record added after the filter was set is judged by its memo as well.
    Table t;
    t.open(path);
    EXPECT_EQ(t.setFilter("? $ NOTE", {"지연"}), 1);
    add("라", "또 지연");
    std::vector<int> seen;
    for (t.goTop(); !t.eof(); t.skip()) seen.push_back(t.recNo());
    EXPECT_EQ(seen, (std::vector<int>{1, 4}));
}

TEST_F(Search, FiltersOnDeletedReadTheDeletedFlag) {
    add("김", "", false);  // 1
    add("김", "", true);   // 2
    add("이", "", true);   // 3
    add("이", "", false);  // 4
    struct Case {
        const char* filter;
        bool showDeleted;
        std::vector<int> recnos;
    };
    const Case cases[] = {
        {"deleted()", true, {2, 3}},
        {"deleted()", false, {}},
        {"!deleted()", true, {1, 4}},
        {".T.", true, {1, 2, 3, 4}},
        {".T.", false, {1, 4}},
        {"deleted() .and. NAME = \"김\"", true, {2}},
        {"\"김\" $ NAME .and. !deleted()", true, {1}},
        {"\"김\" $ NAME .and. !deleted()", false, {1}},
        {"\"김\" $ NAME", true, {1, 2}},
        {".not. deleted() .or. NAME = \"이\"", true, {1, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.filter, {}, c.showDeleted), c.recnos) << c.filter << (c.showDeleted ? " (deleted shown)" : "");
}

TEST_F(Search, HugeOrOddPositionsInFiltersAreHeldInRange) {
    add("가나다");  // 1
    add("abc");     // 2
    struct Case {
        const char* filter;
        std::vector<int> recnos;
    };
    const Case cases[] = {
        {"substr(ADDR, 99999999999999999999, 2) = \"ab\"", {}},
        {"substr(ADDR, 1, 99999999999999999999) = \"abc\"", {2}},
        {"substr(ADDR, -99999999999999999999, 1) = \"a\"", {2}},
        {"left(ADDR, 99999999999999999999) = \"abc\"", {2}},
        {"left(ADDR, -99999999999999999999) = \"\"", {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.filter, {}), c.recnos) << c.filter;
}
