#include "customers/customer_table.h"
#include "customers/guest_lists.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qd::Customer;
using qd::GuestSeekField;
using qd::GuestSeekResult;
using qd::TableId;
using qd::store::Table;

namespace {

class GuestListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        add("12", "한빛상사", "영업부", "02-555-1234", "서울 중구 태평로1가", "시청 건너편");
        add("120", "가람기획", "", "031-777-8888", "경기 성남시 분당구", "정자역 2번 출구");
        add("3", "다솜", "ABC", "010-2222-3333", "서울 강남구 역삼동", "");
        qd::openTable(tbm_, TableId::Customers, office_.data(), false);
    }
    void add(const std::string& number, const std::string& name, const std::string& dept,
             const std::string& phone, const std::string& address, const std::string& place) {
        Customer c;
        c.SLM05 = number;
        c.SLM01 = name;
        c.SLM24 = dept;
        c.SLM34 = phone;
        c.SLM32 = address;
        c.TBM21 = place;
        office_.addCustomer(c);
    }
    std::vector<std::string> names(const std::vector<qd::CustomerRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.customer.SLM01);
        return out;
    }
    qdtest::Office office_;
    Table tbm_;
};

TEST_F(GuestListsTest, SearchOutcomes) {
    struct Case {
        GuestSeekField field;
        std::string text;
        bool continued;
        GuestSeekResult::Kind kind;
        int count;
        std::string name;  // One: the customer found
    };
    const std::vector<Case> cases{
        {GuestSeekField::Phones, "   ", false, GuestSeekResult::Blank, 0, ""},
        {GuestSeekField::Phones, "/12", false, GuestSeekResult::One, 1, "한빛상사"},
        {GuestSeekField::Phones, "/ 3", false, GuestSeekResult::One, 1, "다솜"},
        {GuestSeekField::Phones, "/99", false, GuestSeekResult::NoNumber, 0, ""},
        {GuestSeekField::Phones, "555-1234", false, GuestSeekResult::One, 1, "한빛상사"},
        {GuestSeekField::Phones, "abc", false, GuestSeekResult::One, 1, "다솜"},
        {GuestSeekField::Phones, "02", false, GuestSeekResult::Many, 2, ""},
        {GuestSeekField::Phones, "분당", false, GuestSeekResult::None, 0, ""},
        {GuestSeekField::Phones, "분당", true, GuestSeekResult::One, 1, "가람기획"},
        {GuestSeekField::Phones, "정자역", true, GuestSeekResult::One, 1, "가람기획"},
        {GuestSeekField::Address, "서울 ", false, GuestSeekResult::Many, 2, ""},
        {GuestSeekField::Location, "시청건너편", false, GuestSeekResult::One, 1, "한빛상사"},
        // A quote in the text is data, never part of the filter.
        {GuestSeekField::Phones, "\" .or. .t. .or. \"", false, GuestSeekResult::None, 0, ""},
    };
    for (const Case& c : cases) {
        const GuestSeekResult r = qd::seekCustomers(tbm_, c.field, c.text, c.continued);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.count, c.count) << c.text;
        if (c.kind == GuestSeekResult::One) {
            tbm_.go(r.recno);
            EXPECT_EQ(tbm_.getTrimmed("SLM01"), c.name) << c.text;
        }
        if (c.kind == GuestSeekResult::Many) {
            EXPECT_EQ(r.message, "해당자료가 " + std::to_string(c.count) + "개 존재합니다.");
        }
        tbm_.clearFilter();
    }
}

TEST_F(GuestListsTest, DuplicateAndCopyLists) {
    // A phone typed with dashes finds the digits; an empty text lists nobody.
    EXPECT_EQ(names(qd::duplicateCandidates(tbm_, "031-777-8888")),
              (std::vector<std::string>{"가람기획"}));
    EXPECT_EQ(names(qd::duplicateCandidates(tbm_, "02")),
              (std::vector<std::string>{"다솜", "한빛상사"}));  // number order
    EXPECT_TRUE(qd::duplicateCandidates(tbm_, "  ").empty());
    // The copy list: everybody in name order for no text.
    EXPECT_EQ(names(qd::copyCandidates(tbm_, "")),
              (std::vector<std::string>{"가람기획", "다솜", "한빛상사"}));
    EXPECT_EQ(names(qd::copyCandidates(tbm_, "한빛 상사")),
              (std::vector<std::string>{"한빛상사"}));
    // The lists leave the caller's table as it was.
    EXPECT_EQ(tbm_.count(), 3);

    Customer from = qd::duplicateCandidates(tbm_, "555")[0].customer;
    const Customer copied = qd::copiedFields(from);
    EXPECT_EQ(copied.SLM01, "한빛상사");
    EXPECT_EQ(copied.SLM24, "영업부");
    EXPECT_EQ(copied.TBM21, "시청 건너편");
    EXPECT_EQ(copied.SLM34, "");  // phones are not copied
    EXPECT_EQ(copied.SLM05, "");

    const std::vector<std::tuple<std::string, std::string, bool>> wanted{
        {"SLM01", " 가", true}, {"SLM01", "  ", false},         {"SLM34", "1234567", true},
        {"SLM12", "010-12", false}, {"SLM12", "010-123", true}, {"SLM24", "영업부", false}};
    for (const auto& [field, text, want] : wanted)
        EXPECT_EQ(qd::duplicateCheckWanted(field, text), want) << field << text;
}

class ReceivedCallsTest : public ::testing::Test {
protected:
    void call(TableId id, const std::string& number, const std::string& date,
              const std::string& time, const std::string& mode = "P",
              const std::string& buff = "") {
        Table t;
        qd::openTable(t, id, office_.data(), false);
        t.appendBlank();
        const int r = t.recNo();
        t.replace("CIDDATE", date);
        t.replace("CIDTIME", time);
        t.replace("CIDTELE", "02-555-" + time.substr(0, 2) + time.substr(3, 2));
        t.replace("CIDLINE", "1번");
        t.replace("CIDSERI", number.empty() ? std::string() : qd::customerKey(number));
        t.replace("CIDMODE", mode);
        t.replace("CIDBUFF", buff);
        t.replace("CIDNAME", "손님");
        t.unlock(r);
        t.commit();
    }
    qdtest::Office office_;
};

TEST_F(ReceivedCallsTest, NewestFirstAcrossBothLogsOnlyThisCustomerAndKind) {
    call(TableId::CallLog, "12", "2026.02.01", "09:30", "P", "B");
    call(TableId::CallLog, "12", "2026.01.31", "18:00");
    call(TableId::CallLog, "120", "2026.02.01", "10:00");
    call(TableId::CallLog, "2", "2026.02.01", "10:05");
    call(TableId::CallLog, "12", "2026.02.01", "11:00", "C");
    call(TableId::CallLog, "", "2026.02.01", "11:30");
    call(TableId::OldCallLog, "12", "2025.12.24", "08:00");
    call(TableId::OldCallLog, "12", "2025.11.02", "07:00");

    const qd::ReceivedCalls all = qd::receivedCalls(office_.data(), "12");
    std::vector<std::string> when;
    for (const auto& c : all.calls) when.push_back(c.date + " " + c.time);
    EXPECT_EQ(when, (std::vector<std::string>{"2026.02.01 09:30", "2026.01.31 18:00",
                                              "2025.12.24 08:00", "2025.11.02 07:00"}));
    EXPECT_FALSE(all.olderLeft);
    EXPECT_TRUE(all.calls[0].busy);
    EXPECT_FALSE(all.calls[1].busy);
    EXPECT_EQ(qd::receivedCalls(office_.data(), "12", "C").calls.size(), 1u);
    EXPECT_TRUE(qd::receivedCalls(office_.data(), "  ").calls.empty());

    // A busy caller: the newest calls are kept and the older ones told.
    struct Case {
        int limit;
        std::vector<std::string> kept;
        bool olderLeft;
    };
    for (const Case& k : {Case{1, {"2026.02.01"}, true},
                          Case{3, {"2026.02.01", "2026.01.31", "2025.12.24"}, true},
                          Case{4, {"2026.02.01", "2026.01.31", "2025.12.24", "2025.11.02"}, false}}) {
        SCOPED_TRACE(k.limit);
        const qd::ReceivedCalls some = qd::receivedCalls(office_.data(), "12", "P", k.limit);
        std::vector<std::string> days;
        for (const auto& c : some.calls) days.push_back(c.date);
        EXPECT_EQ(days, k.kept);
        EXPECT_EQ(some.olderLeft, k.olderLeft);
    }
    EXPECT_EQ(qd::olderCallsNotShownText(3000),
              "최근 3,000건만 보입니다. 그 이전의 수신내역은 보이지 않습니다.");

    // A data folder without the older log still lists the current one.
    fs::remove(qd::tablePath(qd::tableDef(TableId::OldCallLog), office_.data()));
    EXPECT_EQ(qd::receivedCalls(office_.data(), "12").calls.size(), 2u);

    // The export writes a workbook, and its name says so.
    EXPECT_EQ(qd::receivedCallsExportPath("/p/", "        12"), "/p/DOC/NORVEX-수신내역-12.xlsx");
    EXPECT_THROW(qd::receivedCallsExportPath("/p/", "../1"), qd::CustomerError);
}

}  // namespace
