// Main partners on one data folder from two handles as two PCs: both halves
// of a relation, refusals before anything is written, a changed partner, a
// deletion, whole-number lookups and the table lock.
#include "lists/partners.h"

#include "store/openers.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qd;

struct Pc {
    store::Table recom, tbm;
    explicit Pc(const std::string& data) {
        openTable(recom, TableId::MainPartners, data, false);
        openTable(tbm, TableId::Customers, data, false);
    }
};

// "number:name/department" of each partner, in the list's order.
std::vector<std::string> listed(store::Table& t, std::string_view customer) {
    std::vector<std::string> out;
    for (const Partner& p : partnersOf(t, customer))
        out.push_back(p.number + ":" + p.name + "/" + p.department);
    return out;
}

// Every live record as "own>partner", sorted: the whole table.
std::vector<std::string> records(const std::string& data) {
    store::Table t;
    openTable(t, TableId::MainPartners, data, false);
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip())
        out.push_back(t.getString("TSRECOM01") + ">" + t.getString("TSRECOM02"));
    std::sort(out.begin(), out.end());
    return out;
}

std::string pair(std::string_view a, std::string_view b) {
    return customerKey(a) + ">" + customerKey(b);
}

class Partners : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [no, name, dept] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"1", "한빛상사", "총무부"}, {"11", "서울대병원", "원무과"}, {"2", "대한물산", ""},
                 {"3", "가나다약국", "본점"}}) {
            Customer c;
            c.SLM05 = no;
            c.SLM01 = name;
            c.SLM24 = dept;
            office.addCustomer(c);
        }
    }
    qdtest::Office office;
};

TEST_F(Partners, ARelationIsKeptUnderBothCustomersAndOnlyOnce) {
    Pc a(office.data()), b(office.data());
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "11"), PartnerWrite::Done);
    // The other PC sees both halves; names and departments from the customers.
    EXPECT_EQ(listed(b.recom, "1"), (std::vector<std::string>{"11:서울대병원/원무과"}));
    EXPECT_EQ(listed(b.recom, "11"), (std::vector<std::string>{"1:한빛상사/총무부"}));
    // Customer 1 is not customer 11: nothing of 11's list belongs to 1.
    EXPECT_TRUE(listed(b.recom, "2").empty());

    // The same pair saved again, from either side and padded, is updated.
    {
        Customer c;
        c.SLM05 = "11";
        c.SLM01 = "서울대학교병원";
        c.SLM24 = "외래";
        updateCustomer(b.tbm, "11", c, nullptr);
    }
    ASSERT_EQ(savePartner(b.recom, b.tbm, " 11 ", "1"), PartnerWrite::Done);
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "11"), PartnerWrite::Done);
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("1", "11"), pair("11", "1")}));
    EXPECT_EQ(listed(a.recom, "1"), (std::vector<std::string>{"11:서울대학교병원/외래"}));

    // Partners are listed by name.
    ASSERT_EQ(savePartner(b.recom, b.tbm, "1", "3"), PartnerWrite::Done);
    ASSERT_EQ(savePartner(b.recom, b.tbm, "1", "2"), PartnerWrite::Done);
    EXPECT_EQ(listed(a.recom, "1"),
              (std::vector<std::string>{"3:가나다약국/본점", "2:대한물산/", "11:서울대학교병원/외래"}));
}

TEST_F(Partners, RefusedPartnersWriteNothing) {
    Pc a(office.data());
    struct Case {
        std::string customer, partner;
        PartnerWrite expected;
    };
    const Case cases[] = {
        {"1", "", PartnerWrite::BlankPartner},
        {"1", "   ", PartnerWrite::BlankPartner},
        {"1", "9", PartnerWrite::Unregistered},
        {"1", "12345678901", PartnerWrite::Unregistered},
        {"1", "1", PartnerWrite::OwnPartner},
        {"1", "  1", PartnerWrite::OwnPartner},
        {"9", "1", PartnerWrite::UnknownCustomer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(savePartner(a.recom, a.tbm, c.customer, c.partner), c.expected)
            << c.customer << " / " << c.partner;
        EXPECT_FALSE(partnerWriteText(c.expected).empty());
    }
    // A deleted customer is no longer a partner one can choose.
    deleteCustomer(a.tbm, "3", nullptr);
    EXPECT_EQ(savePartner(a.recom, a.tbm, "1", "3"), PartnerWrite::Unregistered);
    EXPECT_TRUE(records(office.data()).empty());
}

TEST_F(Partners, AChangedPartnerMovesBothHalves) {
    Pc a(office.data()), b(office.data());
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "2"), PartnerWrite::Done);
    // Customer 2's half lost (an older program wrote the halves one at a
    // time): the change still ends with both halves of the new pair and
    // none of the old one.
    {
        store::Table t;
        openTable(t, TableId::MainPartners, office.data(), false);
        t.setOrder("TSRECOM01");
        ASSERT_TRUE(t.seekExact(customerKey("2") + customerKey("1")));
        const int r = t.recNo();
        t.lock(r);
        t.deleteRecord();
        t.unlock(r);
        t.commit();
    }
    ASSERT_EQ(savePartner(b.recom, b.tbm, "1", "3", "2"), PartnerWrite::Done);
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("1", "3"), pair("3", "1")}));
    EXPECT_TRUE(listed(a.recom, "2").empty());

    // Changed to a partner the customer already has: one pair remains.
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "11"), PartnerWrite::Done);
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "11", "3"), PartnerWrite::Done);
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("1", "11"), pair("11", "1")}));

    // A refused change leaves the old pair.
    EXPECT_EQ(savePartner(a.recom, a.tbm, "1", "1", "11"), PartnerWrite::OwnPartner);
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("1", "11"), pair("11", "1")}));
}

TEST_F(Partners, DeletingRemovesBothHalvesAndEveryCopy) {
    Pc a(office.data()), b(office.data());
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "2"), PartnerWrite::Done);
    ASSERT_EQ(savePartner(a.recom, a.tbm, "11", "2"), PartnerWrite::Done);
    {
        // A second copy of (1, 2) as an older program's double save left it.
        store::Table& t = b.recom;
        t.appendBlank();
        const int r = t.recNo();
        t.replace("TSRECOM01", customerKey("1"));
        t.replace("TSRECOM02", customerKey("2"));
        t.replace("TSRECOM03", "대한물산");
        t.unlock(r);
        t.commit();
    }
    EXPECT_EQ(listed(a.recom, "1").size(), 2u);
    // Saving the pair again leaves one copy.
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "2"), PartnerWrite::Done);
    EXPECT_EQ(listed(a.recom, "1").size(), 1u);

    removePartner(b.recom, "2", "1");
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("2", "11"), pair("11", "2")}));
}

TEST_F(Partners, NothingIsWrittenWhileAnotherPcHoldsARecord) {
    Pc a(office.data()), b(office.data());
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "2"), PartnerWrite::Done);
    const int before = store::Table::lockTimeoutMs();
    store::Table::setLockTimeoutMs(100);
    b.recom.setOrder("TSRECOM01");
    ASSERT_TRUE(b.recom.seekExact(customerKey("2") + customerKey("1")));
    const int held = b.recom.recNo();
    b.recom.lock(held);
    EXPECT_THROW(savePartner(a.recom, a.tbm, "1", "3", "2"), store::EngineError);
    EXPECT_THROW(removePartner(a.recom, "1", "2"), store::EngineError);
    b.recom.unlock(held);
    store::Table::setLockTimeoutMs(before);
    // Both halves of the old relation stand; the new one was not begun.
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("1", "2"), pair("2", "1")}));
    // With the lock given back the change goes through.
    ASSERT_EQ(savePartner(a.recom, a.tbm, "1", "3", "2"), PartnerWrite::Done);
    EXPECT_EQ(records(office.data()), (std::vector<std::string>{pair("1", "3"), pair("3", "1")}));
}

}  // namespace
