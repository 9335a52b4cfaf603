/*
 * Tests the customer table: search texts built from the edited fields, matching phones within the
 * comma-separated list, storing and loading records, the road-name address switch, finds, and
 * caller lookup. It also covers the digit tag against a plain scan, how index pages and bytes read
 * grow with the table, number allocation, the change log, memo and picture files, and two
 * processes taking numbers at once. The fixture opens tbm_ and log_ on a fresh office without a
 * log folder, and add() stores a customer under a given number and logs it as entered. Tests that
 * close or reopen the fixture's handles reopen them before TearDown closes them.
 */
#include "customers/caller.h"
#include "customers/companion.h"
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/filelock.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qd::Customer;
using qd::CustomerError;
using qd::NewNumber;
using qd::TableId;
using qd::store::Table;

namespace {

class CustomersTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::openTable(tbm_, TableId::Customers, data_, false);
        qd::openTable(log_, TableId::ChangeLog, data_, false);
    }
    void TearDown() override {
        tbm_.close();
        log_.close();
    }
    // The number argument overrides any SLM05 in c, and NewNumber::Keep stores it as given. The
    // returned number is padded right-aligned to ten columns, e.g. "12" gives "        12".
    // orderWindow selects the order window's form of SLM65.
    std::string add(const std::string& number, Customer c = {}, bool orderWindow = false) {
        c.SLM05 = number;
        return qd::addCustomer(tbm_, c, NewNumber::Keep, &log_, qd::kLogEntered, orderWindow);
    }
    // Read in binary so CRLF line ends and CP949 bytes are compared exactly as written.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    qdtest::Office office_{{.logFolder = false}};
    std::string data_ = office_.data(), prog_ = office_.prog();
    Table tbm_, log_;
};

// ---- search texts ----

struct SearchCase {
    const char* what;
    Customer c;
    bool orderWindow;
    std::string slm65, slm66, slm67;
};

// SLM65 is the date, then the name with spaces removed, SLM02, SLM24 without its dash, and SLM04,
// all with ASCII upper-cased. Seven comma-led phone slots follow, holding main phone digits,
// mobile digits and SLM37 in slots 1, 4 and 7. The order window drops the comma before the main
// phone. SLM66 is the address without spaces, ASCII upper-cased. SLM67 is the location without
// spaces, case kept. With 149 x's the two-byte 가 would cross 150 columns, so it is dropped whole
// and the empty phone slots are cut off too.
TEST(SearchTexts, BuiltFromTheEditedFields) {
    Customer base;
    base.SLM07 = "2024.01.05";
    base.SLM01 = "홍 길동";
    base.SLM02 = "kim";
    base.SLM24 = "총-무과";
    base.SLM04 = "vip";
    base.SLM34 = "02  -1234-5678";
    base.SLM12 = "010-9876-5432";
    base.SLM37 = "031 -123-4567";
    base.SLM32 = "서울 강남구 역삼동";
    base.SLM33 = "123-4 abc동";
    base.TBM21 = "정문 앞 ";
    base.TBM22 = "Blue Gate";
    Customer longName = base;
    longName.SLM07.clear();
    longName.SLM01 = std::string(149, 'x') + "가나";  // the cut may not split 가
    Customer ddong;
    ddong.SLM01 = "똠a";  // 똠's trail byte is 'c' in CP949; only the ASCII a changes
    ddong.SLM32 = std::string(75, 'a') + "가";

    const std::vector<SearchCase> cases = {
        {"plain", base, false,
         "2024.01.05홍길동KIM총무과VIP,0212345678,,,01098765432,,,0311234567",
         "서울강남구역삼동123-4ABC동", "정문앞BlueGate"},
        {"order window", base, true,
         "2024.01.05홍길동KIM총무과VIP0212345678,,,01098765432,,,0311234567",
         "서울강남구역삼동123-4ABC동", "정문앞BlueGate"},
        {"cut at 150 columns", longName, false, std::string(149, 'X'), "서울강남구역삼동123-4ABC동",
         "정문앞BlueGate"},
        {"ascii only upper-cased", ddong, false, "똠A,,,,,,,", std::string(75, 'A'), ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const qd::SearchTexts s = qd::buildSearchTexts(k.c, k.orderWindow);
        EXPECT_EQ(s.SLM65, k.slm65);
        EXPECT_EQ(s.SLM66, k.slm66);
        EXPECT_EQ(s.SLM67, k.slm67);
    }
}

// A match must be a whole entry between commas or at the end, or the order window's main phone
// glued to the names. 1234567 inside 01012345678 or inside glued 0311234567 does not count, and
// empty digits never match.
TEST(PhoneList, OnlyWholeEntriesCount) {
    struct Case {
        const char* list;
        const char* digits;
        bool has;
    };
    const std::vector<Case> cases = {
        {"2024.01.05홍길동,1234567,,,01012345678,,,", "1234567", true},
        {"2024.01.05홍길동,,,,01012345678,,,", "1234567", false},  // inside a mobile
        {"2024.01.05홍길동,,,,,,,1234567", "1234567", true},        // last entry
        {"2024.01.05홍길동VIP1234567,,,,,,", "1234567", true},      // order window's glued main phone
        {"2024.01.05홍길동VIP0311234567,,,,,,", "1234567", false},  // glued, longer number
        {"2024.01.05홍길동,,,,,,", "", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(qd::phoneListHasEntry(k.list, k.digits), k.has) << k.list << " / " << k.digits;
}

// A two-digit 02 or three-digit area code is stripped. Mobiles, bare area codes and numbers
// without a leading area code give an empty string, so no retry is attempted.
TEST(PhoneList, AreaCodeRemoval) {
    EXPECT_EQ(qd::numberWithoutAreaCode("0212345678"), "12345678");
    EXPECT_EQ(qd::numberWithoutAreaCode("0311234567"), "1234567");
    EXPECT_EQ(qd::numberWithoutAreaCode("01012345678"), "");  // mobiles: no retry
    EXPECT_EQ(qd::numberWithoutAreaCode("031"), "");
    EXPECT_EQ(qd::numberWithoutAreaCode("1234567"), "");
}

// ---- the record ----

TEST_F(CustomersTest, StoresAndLoadsARecordCutToItsFields) {
    Customer c;
    c.SLM01 = "  " + std::string("가나다라마바사아자차카타파하");  // 28 columns after trimming
    c.SLM34 = "02  -1234-5678";
    c.TBM21 = "역 앞";
    const std::string no = add("12", c);
    EXPECT_EQ(no, "        12");
    ASSERT_TRUE(qd::findCustomer(tbm_, "12"));
    const Customer got = qd::loadCustomer(tbm_);
    EXPECT_EQ(got.SLM01, "가나다라마바사아자차카타");
    EXPECT_EQ(tbm_.getString("SLM05"), "        12");
    EXPECT_EQ(got.SLM65, qd::buildSearchTexts(c).SLM65);
    EXPECT_EQ(got.SLM67, "역앞");
    EXPECT_EQ(got.TBM04, 0);
}

// An empty SLM80 counts as N and is written as N. When the stored and new flags differ, the
// earlier SLM31-SLM33 move into SLM81-SLM83; when they agree, those stay empty.
TEST_F(CustomersTest, RoadNameSwitchKeepsTheAddressBefore) {
    struct Case {
        const char* stored80;
        const char* new80;
        bool switched;
        const char* written80;
    };
    const std::vector<Case> cases = {
        {"", "Y", true, "Y"}, {"N", "Y", true, "Y"}, {"Y", "N", true, "N"},
        {"Y", "", true, "N"}, {"N", "N", false, "N"}, {"", "", false, "N"},
        {"Y", "Y", false, "Y"},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.stored80) + " -> " + k.new80);
        const std::string no = std::to_string(++n);
        Customer c;
        c.SLM31 = "111-111";
        c.SLM32 = "옛 주소";
        c.SLM33 = "1번지";
        c.SLM80 = k.stored80;
        add(no, c);
        // What was stored is the starting point; SLM81-83 hold the earlier address.
        ASSERT_TRUE(qd::findCustomer(tbm_, no));
        // Resets the stored flag to the case's raw value and clears SLM81-SLM83, so the update
        // starts from exactly this state whatever add wrote.
        tbm_.lock(tbm_.recNo());
        tbm_.replace("SLM80", k.stored80);
        tbm_.replace("SLM81", "");
        tbm_.replace("SLM82", "");
        tbm_.replace("SLM83", "");
        tbm_.unlock(tbm_.recNo());
        c.SLM31 = "222-222";
        c.SLM32 = "새 주소";
        c.SLM33 = "2호";
        c.SLM80 = k.new80;
        c.SLM05 = no;
        qd::updateCustomer(tbm_, no, c, nullptr);
        ASSERT_TRUE(qd::findCustomer(tbm_, no));
        const Customer got = qd::loadCustomer(tbm_);
        EXPECT_EQ(got.SLM80, k.written80);
        EXPECT_EQ(got.SLM32, "새 주소");
        EXPECT_EQ(got.SLM81, k.switched ? "111-111" : "");
        EXPECT_EQ(got.SLM82, k.switched ? "옛 주소" : "");
        EXPECT_EQ(got.SLM83, k.switched ? "1번지" : "");
    }
}

// ---- finds ----

TEST_F(CustomersTest, FindByNumberComparesTheWholeKeyAndSkipsDeleted) {
    add("123");
    add("7");
    qd::deleteCustomer(tbm_, "7", &log_);
    EXPECT_TRUE(qd::findCustomer(tbm_, "123"));
    EXPECT_TRUE(qd::findCustomer(tbm_, "       123"));
    EXPECT_FALSE(qd::findCustomer(tbm_, "12"));
    EXPECT_FALSE(qd::findCustomer(tbm_, "1234"));
    EXPECT_FALSE(qd::findCustomer(tbm_, "7"));
    EXPECT_FALSE(qd::findCustomer(tbm_, ""));
    EXPECT_FALSE(qd::findCustomer(tbm_, "12345678901"));
}

// Each find returns a count. 5678 hits customer 1's phone and also the digits in customer 2's
// name, so the phone find searches all of SLM65. Dashes in the query are ignored. Quotes and
// operators in the query are matched as data. The address find drops the query's spaces, the
// location find keeps case, and an empty phone query counts every customer not deleted.
TEST_F(CustomersTest, FindsByPhoneAddressAndLocationWithBoundValues) {
    Customer a;
    a.SLM07 = "2024.05.06";
    a.SLM34 = "02  -1234-5678";
    a.SLM32 = "서울 강남구";
    a.TBM21 = "Gate \"A\"";
    add("1", a);
    Customer b;
    b.SLM01 = "상사5678";  // the name part holds the digits as well
    b.SLM12 = "010-2222-3333";
    add("2", b);
    Customer c;
    c.SLM34 = "031 -555-0000";
    add("3", c);
    qd::deleteCustomer(tbm_, "3", nullptr);

    EXPECT_EQ(qd::findByPhone(tbm_, "5678"), 2);
    EXPECT_EQ(qd::findByPhone(tbm_, "02-1234-5678"), 1);
    EXPECT_EQ(qd::findByPhone(tbm_, "5550000"), 0);  // deleted
    EXPECT_EQ(qd::findByPhone(tbm_, "2024.05"), 1);
    EXPECT_EQ(qd::findByPhone(tbm_, "\" $ SLM65 .or. \""), 0);  // data, never expression
    EXPECT_EQ(qd::findByAddress(tbm_, "강남 구"), 1);
    EXPECT_EQ(qd::findByLocation(tbm_, "Gate\"A\""), 1);
    EXPECT_EQ(qd::findByLocation(tbm_, "gate"), 0);  // location keeps its case
    EXPECT_EQ(qd::findByPhone(tbm_, ""), 2);         // no condition: every customer
    // Drops the filter the last find left on tbm_.
    tbm_.clearFilter();
}

// ---- caller lookup ----

TEST_F(CustomersTest, CallerLookup) {
    Customer c1;  // only the seven digits of a provincial number
    c1.SLM01 = "일번";
    c1.SLM34 = "1234567";
    add("1", c1);
    Customer c2;  // a mobile that holds 1234567 and 2345678 inside
    c2.SLM01 = "이번";
    c2.SLM12 = "010-1234-5678";
    add("2", c2);
    Customer c3;  // two customers with one Seoul number
    c3.SLM01 = "가";
    c3.SLM34 = "02  -777-8888";
    add("3", c3);
    Customer c4 = c3;
    c4.SLM01 = "나";
    add("4", c4);
    Customer c5;
    c5.SLM01 = "오번";
    c5.SLM35 = "5551234";
    add("5", c5);
    Customer c6;  // saved by the order window: main phone glued to the names
    c6.SLM01 = "육번";
    c6.SLM34 = "3334444";
    add("6", c6, true);

    struct Case {
        const char* phone;
        bool ddd, curGo;
        const char* custNo;
    };
    const std::vector<Case> cases = {
        {"031-123-4567", true, true, "1"},  // retried without 031, whole entry
        {"031-123-4567", false, true, ""},
        {"031-234-5678", true, true, ""},   // 2345678 only inside a mobile
        {"010-1234-5678", true, true, "2"},
        {"01012345678", true, true, "2"},
        {"010-1234-567", true, true, "2"},  // first filter: substring
        {"02-777-8888", true, true, "4"},   // last in SLM65 order
        {"02-777-8888", true, false, "3"},  // first
        {"02-555-1234", true, true, "5"},   // Seoul: without 02
        {"031-333-4444", true, true, "6"},
        {"", true, true, ""},
        {"P", true, true, ""},
        {"발신번호표시금지", true, true, ""},
        {"   ", true, true, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.phone) + (k.ddd ? " DDDNO" : "") + (k.curGo ? " CurGo" : ""));
        const qd::TCallerData d = qd::lookupCaller(tbm_, k.phone, false, {k.ddd, k.curGo});
        EXPECT_EQ(qd::trim(d.CustNo), k.custNo);
        EXPECT_EQ(d.Mode, "P");
        EXPECT_EQ(d.Info.empty(), std::string(k.custNo).empty());
        EXPECT_EQ(tbm_.count(), 6);  // no filter left behind
    }
}

// CustName joins the name and SLM24 with a slash, and Info lists labelled lines with the name and
// info padded to 24 columns. The lookup restores the table's order. With the third argument true,
// Addr1 and Addr2 come from the location fields instead of the address.
TEST_F(CustomersTest, CallerLookupFillsTheRecord) {
    Customer c;
    c.SLM01 = "홍길동";
    c.SLM24 = "총무과";
    c.SLM32 = "서울 강남구";
    c.SLM33 = "1-2";
    c.SLM34 = "02  -1234-5678";
    c.SLM35 = "010-1111-2222";
    c.TBM21 = "정문";
    c.TBM22 = "2층";
    add("42", c);
    const int order = tbm_.order();
    qd::TCallerData d = qd::lookupCaller(tbm_, "02-1234-5678", false, {});
    EXPECT_EQ(d.CustNo, "        42");
    EXPECT_EQ(d.CustName, "홍길동/총무과");
    EXPECT_EQ(qd::trim(d.Addr1), "서울 강남구");
    EXPECT_EQ(qd::trim(d.Addr2), "1-2");
    EXPECT_EQ(d.Info, " 고객번호 : 42\r\n 고객성명 : " + qd::codec::padRight("홍길동", 24) +
                          "\r\n 고객정보 : " + qd::codec::padRight("총무과", 24) +
                          "\r\n 위치설명 : 정문\r\n            2층\r\n 전화번호 : 02-1234-5678  \r\n"
                          "            010-1111-2222 ");
    EXPECT_EQ(tbm_.order(), order);
    d = qd::lookupCaller(tbm_, "0212345678", true, {});
    EXPECT_EQ(qd::trim(d.Addr1), "정문");
    EXPECT_EQ(qd::trim(d.Addr2), "2층");
}

// The phone digit tag answers what the substring filter answers. Phones are
// drawn from two digits so that many numbers hold others inside them; some
// customers are edited and deleted afterwards so entries have moved. Grown
// one by one, and in a bulk loop (as imports grow it), where the entries of
// a batch wait and the edits and deletes come before they are placed.
class CallerLookupTest : public CustomersTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Growing, CallerLookupTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InBulk" : "OneByOne"; });

// Phones use only the digits 1 and 2, so many contain others. A fixed seed keeps the run
// repeatable. Every ninth customer gets a new main phone and every thirteenth from 2 is deleted,
// so tag entries must follow edits and deletes. In bulk mode entries are committed every 70
// additions. verify must report nothing before comparing.
TEST_P(CallerLookupTest, ThroughTheDigitTagEqualsTheScan) {
    const bool bulk = GetParam();
    if (bulk) tbm_.beginBulk();
    std::mt19937 rng(7);
    auto number = [&](int len) {
        std::string s;
        for (int i = 0; i < len; ++i) s += static_cast<char>('1' + rng() % 2);
        return s;
    };
    std::vector<std::string> phones;
    for (int i = 1; i <= 300; ++i) {
        Customer c;
        c.SLM01 = "고객" + std::to_string(i % 7);
        c.SLM07 = "2026.01." + std::to_string(10 + i % 20);
        c.SLM34 = (i % 3 == 0 ? "02" : "031") + number(7 + static_cast<int>(rng() % 2));
        c.SLM12 = "010" + number(8);
        if (i % 5 == 0) c.SLM35 = number(7 + static_cast<int>(rng() % 8));  // up to 14 digits
        for (const auto* p : {&c.SLM34, &c.SLM12, &c.SLM35})
            if (!p->empty()) phones.push_back(*p);
        add(std::to_string(i), c, i % 4 == 0);
        if (bulk && i % 70 == 0) tbm_.bulkCommit();
    }
    for (int i = 1; i <= 300; i += 9) {
        ASSERT_TRUE(qd::findCustomer(tbm_, std::to_string(i)));
        Customer c = qd::loadCustomer(tbm_);
        c.SLM34 = "02" + number(8);
        phones.push_back(c.SLM34);
        qd::updateCustomer(tbm_, std::to_string(i), c, &log_);
    }
    for (int i = 2; i <= 300; i += 13) qd::deleteCustomer(tbm_, std::to_string(i), &log_);
    if (bulk) tbm_.endBulk();
    EXPECT_EQ(tbm_.verify(), std::vector<std::string>{});

    // The same records without the digit tag: the lookup filters there.
    tbm_.close();
    // A copy of the same records gets every tag except the digit tag, so lookups on scan fall back
    // to the substring filter.
    const std::string plain = data_ + "PLAIN.DBF";
    {
        Table t;
        t.open(data_ + "TBM.DBF", qd::store::Access::Shared);
        t.copyFile(plain);
    }
    Table scan;
    scan.open(plain, qd::store::Access::Exclusive);
    std::vector<qd::store::TagSpec> tags;
    for (const auto& tag : qd::tableDef(TableId::Customers).tags)
        if (!tag.digits) tags.push_back(tag);
    scan.createTags(tags);
    qd::openTable(tbm_, TableId::Customers, data_, false);

    std::vector<std::string> numbers;
    for (const auto& p : phones) {
        numbers.push_back(p);
        for (int k = 0; k < 2; ++k) {  // pieces of stored numbers, and numbers that hold them
            // For each stored phone, the queries are the phone itself, two random pieces 5 to 13
            // digits long, and two numbers that keep all but its last digit and add 1 to 3 more.
            std::size_t from = rng() % p.size(), len = 5 + rng() % 9;
            numbers.push_back(p.substr(from, len));
            numbers.push_back(p.substr(0, p.size() - 1) + number(1 + static_cast<int>(rng() % 3)));
        }
    }
    for (int k = 0; k < 100; ++k) numbers.push_back((k % 2 ? "02" : "031") + number(7 + k % 3));
    int found = 0, viaTag = 0;
    std::vector<int> recnos;
    for (const auto& n : numbers) {
        SCOPED_TRACE(n);
        // Where the digit tag answers, its record numbers must equal those the bound "? $ SLM65"
        // filter yields in order 0. It declines only for queries shorter than kDigitMin.
        if (tbm_.digitMatches("SLM65", n, recnos)) {
            ++viaTag;
            std::vector<int> expect;
            scan.setFilter("? $ SLM65", {n});
            for (scan.setOrder(0), scan.goTop(); !scan.eof(); scan.skip()) expect.push_back(scan.recNo());
            scan.clearFilter();
            ASSERT_EQ(recnos, expect);
        } else {
            EXPECT_LT(n.size(), static_cast<std::size_t>(Table::kDigitMin));
        }
        for (bool ddd : {true, false})
            for (bool curGo : {true, false}) {
                // Both handles must pick the same customer for every DDD and CurGo combination.
                const auto a = qd::lookupCaller(tbm_, n, false, {ddd, curGo});
                const auto b = qd::lookupCaller(scan, n, false, {ddd, curGo});
                ASSERT_EQ(a.CustNo, b.CustNo) << (ddd ? " DDDNO" : "") << (curGo ? " CurGo" : "");
                found += a.CustNo.empty() ? 0 : 1;
            }
    }
    // The counts prove many queries went through the tag and found someone, so agreement is not
    // just between empty answers.
    EXPECT_GT(viaTag, 500);
    EXPECT_GT(found, 500);  // the comparison is not between two empty answers
}

// What makes a ring cheap: the index pages one lookup looks at stay about
// the same when the table grows twenty-fold, and the tag's entries are
// checked by the table check.
TEST_F(CustomersTest, LookupPagesStayBoundedAsTheTableGrows) {
    auto grow = [&](int from, int to) {
        tbm_.beginBulk();
        for (int i = from; i <= to; ++i) {
            Customer c;
            c.SLM01 = "고객";
            // Each customer's phones are distinct: customer 100's main phone is 031 followed by
            // 2000700.
            c.SLM34 = "031" + std::to_string(2000000 + i * 7);
            c.SLM12 = "010" + std::to_string(30000000 + i * 13);
            add(std::to_string(i), c);
        }
        tbm_.endBulk();
    };
    auto pages = [&](const std::string& phone, const std::string& expect) {
        const std::uint64_t before = tbm_.indexPagesVisited();
        EXPECT_EQ(qd::trim(qd::lookupCaller(tbm_, phone, false, {}).CustNo), expect);
        return tbm_.indexPagesVisited() - before;
    };
    grow(1, 250);
    const auto small = pages("031" + std::to_string(2000000 + 100 * 7), "100");
    const auto smallUnknown = pages("031-999-0000", "");
    grow(251, 5000);
    const auto large = pages("031" + std::to_string(2000000 + 4000 * 7), "4000");
    const auto largeUnknown = pages("031-999-0000", "");
    // Twenty times the records may cost at most four more index pages per lookup, whether the
    // number is found or unknown.
    EXPECT_LE(large, small + 4);
    EXPECT_LE(largeUnknown, smallUnknown + 4);
    EXPECT_TRUE(tbm_.verify().empty());
}

// What keeps a `$` search cheap on a table grown record by record: the scan
// of the address tag reads each leaf once, wherever splits put it in the
// file, so it reads at most half again the bytes it reads after a reindex
// (whose leaves lie in order and are fuller). Bytes read are counted by the
// system (rchar), whatever reads them.
TEST_F(CustomersTest, AnAddressSearchOnAGrownTagReadsLittleMoreThanAfterAReindex) {
    // Reads rchar from /proc/self/io, the bytes this process has read through the system,
    // returning 0 if the line is absent.
    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        unsigned long long value = 0;
        while (io >> key >> value)
            if (key == "rchar:") return value;
        return 0ULL;
    };
    std::mt19937 rng(11);
    const char* towns[] = {"역삼동", "서교동", "우동", "관철동", "정자동", "구월동", "둔산동"};
    tbm_.beginBulk();
    for (int i = 1; i <= 6000; ++i) {
        Customer c;
        c.SLM01 = "고객" + std::to_string(rng() % 1000);
        c.SLM32 = std::string("서울시 ") + towns[rng() % 7] + " " + std::to_string(rng() % 999);
        c.SLM33 = std::to_string(rng() % 99) + "-" + std::to_string(rng() % 9) + " " + std::to_string(rng() % 15) + "층";
        // Numbers are scattered: i = 1 gives 7920 and i = 200 gives 583798, so the tag grows by
        // splits all over the file.
        add(std::to_string(1 + (i * 7919L) % 1000003), c);  // numbers in no order
    }
    tbm_.endBulk();
    // Both handles close so the files can be copied and reopened fresh. They are reopened at the
    // end for TearDown.
    tbm_.close();
    log_.close();
    auto searchBytes = [&](const std::string& data) {
        Table t;  // a new handle: nothing in its page cache
        qd::openTable(t, TableId::Customers, data, false);
        const auto before = bytesRead();
        EXPECT_EQ(qd::findByAddress(t, "없는동네"), 0);
        return bytesRead() - before;
    };
    const auto grown = searchBytes(data_);
    const std::string copy = (fs::path(data_) / "reindexed").string() + "/";
    fs::create_directories(copy);
    for (const char* f : {"TBM.DBF", "TBM.NSX"}) fs::copy_file(data_ + f, copy + f);
    {
        Table t;
        t.open(copy + "TBM.DBF", qd::store::Access::Exclusive);
        t.reindex();
    }
    const auto reindexed = searchBytes(copy);
    EXPECT_GT(reindexed, 0u);
    // The grown tag may read at most 1.5 times the bytes of the reindexed copy, and the copy must
    // have read something.
    EXPECT_LE(static_cast<double>(grown), 1.5 * static_cast<double>(reindexed)) << grown << " vs " << reindexed;
    qd::openTable(tbm_, TableId::Customers, data_, false);
    qd::openTable(log_, TableId::ChangeLog, data_, false);
}

// ---- numbers ----

TEST_F(CustomersTest, NextNumberSkipsNumbersOfDeletedCustomers) {
    // The next number follows the highest stored number, deleted ones included: after 1, 2 and a
    // deleted 9 it is 10. A deleted number stays taken, and empty or eleven-digit numbers are
    // refused. recCount is 4 because the deleted record remains in the file.
    EXPECT_EQ(qd::nextCustomerNumber(tbm_), "         1");
    EXPECT_EQ(qd::addCustomer(tbm_, {}, NewNumber::Take, &log_, qd::kLogEntered), "         1");
    EXPECT_EQ(qd::addCustomer(tbm_, {}, NewNumber::Take, &log_, qd::kLogEntered), "         2");
    add("9");
    qd::deleteCustomer(tbm_, "9", &log_);
    EXPECT_EQ(qd::nextCustomerNumber(tbm_), "        10");
    EXPECT_TRUE(qd::customerNumberTaken(tbm_, "9"));
    EXPECT_THROW(add("9"), CustomerError);  // a deleted customer's number stays taken
    EXPECT_THROW(add("2"), CustomerError);
    EXPECT_THROW(add(""), CustomerError);
    EXPECT_THROW(add("12345678901"), CustomerError);
    EXPECT_EQ(qd::addCustomer(tbm_, {}, NewNumber::Take, nullptr, qd::kLogEntered), "        10");
    EXPECT_EQ(tbm_.recCount(), 4);
}

// 9999999999 fills all ten columns, so nothing follows it even after it is deleted, and the
// refusal appends no record.
TEST_F(CustomersTest, NumberAfterTheLastIsRefused) {
    add("9999999998");
    EXPECT_EQ(qd::addCustomer(tbm_, {}, NewNumber::Take, nullptr, qd::kLogEntered), "9999999999");
    qd::deleteCustomer(tbm_, "9999999999", nullptr);
    EXPECT_THROW(qd::addCustomer(tbm_, {}, NewNumber::Take, nullptr, qd::kLogEntered), CustomerError);
    EXPECT_EQ(tbm_.recCount(), 2);  // nothing appended
    EXPECT_TRUE(tbm_.verify().empty());
}

// Renumbering onto a taken number throws. A renumber logs both the old and new number in SLEVENT05
// and SLEVENT06. A second delete and an update of a deleted customer throw and log nothing,
// leaving four rows.
TEST_F(CustomersTest, EditsAndDeletionsGoToTheChangeLog) {
    add("5");
    add("6");
    Customer c;
    c.SLM05 = "6";
    EXPECT_THROW(qd::updateCustomer(tbm_, "5", c, &log_), CustomerError);  // 6 is taken
    c.SLM05 = "8";
    c.SLM01 = "새이름";
    qd::updateCustomer(tbm_, "5", c, &log_);
    EXPECT_FALSE(qd::findCustomer(tbm_, "5"));
    ASSERT_TRUE(qd::findCustomer(tbm_, "8"));
    EXPECT_EQ(tbm_.getTrimmed("SLM01"), "새이름");
    qd::deleteCustomer(tbm_, "8", &log_);
    EXPECT_THROW(qd::deleteCustomer(tbm_, "8", &log_), CustomerError);
    EXPECT_THROW(qd::updateCustomer(tbm_, "8", c, &log_), CustomerError);

    std::vector<std::string> rows;
    log_.setOrder(0);
    for (log_.goTop(); !log_.eof(); log_.skip())
        rows.push_back(log_.getTrimmed("SLEVENT03") + " " + log_.getTrimmed("SLEVENT04") + " " +
                       qd::trim(log_.getString("SLEVENT05")) + " " + qd::trim(log_.getString("SLEVENT06")));
    EXPECT_EQ(rows, (std::vector<std::string>{"TBM 입력 5 ", "TBM 입력 6 ", "TBM 수정 5 8", "TBM 삭제 8 "}));
}

// Text that cannot be encoded for storage makes the add throw before any record is appended.
TEST_F(CustomersTest, UnencodableTextAddsNothing) {
    Customer c;
    c.SLM01 = "😀";
    EXPECT_THROW(add("1", c), CustomerError);
    EXPECT_EQ(tbm_.recCount(), 0);
}

// ---- memo and picture files ----

TEST_F(CustomersTest, MemoSaveLoadAndClear) {
    // The memo file is MEMO/TBM-<trimmed number>.TXT, stored in CP949 with CRLF lines and a final
    // CRLF. Loading gives LF lines without the last line end. Mode "C" uses the SLC- prefix.
    // Saving blank text deletes the file, and saving when none exists does not throw. Unencodable
    // text throws CodecError and leaves no file.
    fs::remove_all(data_ + "MEMO");
    qd::saveMemo(data_, "  77", "첫 줄\n둘째 줄");
    const std::string path = data_ + "MEMO/TBM-77.TXT";
    EXPECT_EQ(readFile(path), qd::codec::toCp949("첫 줄\r\n둘째 줄\r\n"));
    EXPECT_EQ(qd::loadMemo(data_, "77"), "첫 줄\n둘째 줄");
    EXPECT_EQ(qd::loadMemo(data_, "78"), "");

    qd::saveMemo(data_, "77", "메모", "C");
    EXPECT_TRUE(fs::exists(data_ + "MEMO/SLC-77.TXT"));
    EXPECT_EQ(qd::loadMemo(data_, "77", "C"), "메모");

    qd::saveMemo(data_, "77", " \r\n");  // cleared: the file goes
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(qd::loadMemo(data_, "77"), "");
    EXPECT_NO_THROW(qd::saveMemo(data_, "77", ""));

    EXPECT_THROW(qd::saveMemo(data_, "77", "😀"), qd::codec::CodecError);
    EXPECT_FALSE(fs::exists(path));
}

// A memo saved over the text it was read with: while another PC compares
// and writes the same memo, this one waits and then finds that PC's memo,
// for a company's memo and a customer the register does not hold alike.
TEST_F(CustomersTest, MemoSaveOverWaitsForAnotherPcsSaveWhateverTheMemo) {
    Table other;
    qd::openTable(other, TableId::Customers, data_, false);
    for (const char* mode : {"C", "P"}) {
        SCOPED_TRACE(mode);
        qd::saveMemo(data_, "88", "처음", mode);
        // The other PC is between its read and its write.
        auto held = std::make_unique<qd::FileLock>(qd::memoLockPath(data_));
        std::atomic<bool> done{false};
        qd::MemoWrite mine;
        std::thread pc([&] {
            mine = qd::saveMemoOver(tbm_, data_, "88", mode, "처음", "내 메모");
            done = true;
        });
        // After 200 ms the thread must still be waiting on the lock. The other memo is then
        // written and the lock released, so the compare finds text other than "처음": nothing is
        // saved and present holds the other PC's memo.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(done.load());
        qd::saveMemo(data_, "88", "다른 PC 메모", mode);
        held.reset();
        pc.join();
        EXPECT_FALSE(mine.saved);
        EXPECT_EQ(mine.present, "다른 PC 메모");
        EXPECT_EQ(qd::loadMemo(data_, "88", mode), "다른 PC 메모");
        // Read again, it is saved.
        EXPECT_TRUE(qd::saveMemoOver(other, data_, "88", mode, mine.present, "내 메모").saved);
        EXPECT_EQ(qd::loadMemo(data_, "88", mode), "내 메모");
    }
}

// The path drops the number's padding. A number never set reads as 'S', and setting one number's
// stat leaves the others at 'S'.
TEST_F(CustomersTest, PictureNamesAndStat) {
    EXPECT_EQ(qd::picturePath(data_, "   5"), data_ + "IMAGE/M5.OLE");
    EXPECT_EQ(qd::pictureStat(data_, "5"), 'S');
    qd::setPictureStat(data_, "5", 'C');
    EXPECT_EQ(qd::pictureStat(data_, "5"), 'C');
    EXPECT_EQ(qd::pictureStat(data_, "6"), 'S');
}

TEST_F(CustomersTest, BadNumbersMakeNoFileNames) {
    // Path separators, dot names, control and DEL characters, and empty or blank numbers are
    // refused by every memo and picture call before any path is formed.
    for (std::string bad : std::vector<std::string>{"../x", "a/b", "a\\b", "..", std::string("a\001b"), std::string("\x7f"),
                            std::string(""), std::string("   ")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(qd::memoPath(data_, bad), CustomerError);
        EXPECT_THROW(qd::loadMemo(data_, bad), CustomerError);
        EXPECT_THROW(qd::saveMemo(data_, bad, "x"), CustomerError);
        EXPECT_THROW(qd::picturePath(data_, bad), CustomerError);
        EXPECT_THROW(qd::pictureStat(data_, bad), CustomerError);
        EXPECT_THROW(qd::setPictureStat(data_, bad, 'C'), CustomerError);
    }
}

// ---- two PCs ----

TEST_F(CustomersTest, TwoProcessesNeverGetOneNumber) {
    // Closed before forking and reopened afterwards to read what the children wrote.
    tbm_.close();
    std::vector<pid_t> kids;
    for (int k = 0; k < 2; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                // A long lock timeout makes each child wait its turn rather than fail. Any
                // exception turns into exit code 1, and _exit ends the child without running the
                // forked test framework's exit handlers.
                Table::setLockTimeoutMs(20000);
                Table t;
                qd::openTable(t, TableId::Customers, data_, false);
                for (int i = 0; i < 50; ++i) {
                    Customer c;
                    c.SLM01 = "PC" + std::to_string(k);
                    qd::addCustomer(t, c, NewNumber::Take, nullptr, qd::kLogEntered);
                }
            } catch (...) {
                rc = 1;
            }
            _exit(rc);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    qd::openTable(tbm_, TableId::Customers, data_, false);
    std::set<std::string> numbers;
    for (int r = 1; r <= tbm_.recCount(); ++r) {
        tbm_.go(r);
        numbers.insert(qd::trim(tbm_.getString("SLM05")));
    }
    EXPECT_EQ(tbm_.recCount(), 100);
    // A hundred records with a hundred distinct numbers, next number 101, and a clean verify show
    // the two processes never took the same number.
    EXPECT_EQ(numbers.size(), 100u);
    EXPECT_EQ(qd::nextCustomerNumber(tbm_), "       101");
    EXPECT_TRUE(tbm_.verify().empty());
}

}  // namespace
