#include "shell/host.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/text.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

qd::Customer customer(const char* name, const char* dept, const char* phone) {
    qd::Customer c;
    c.SLM01 = name;
    c.SLM24 = dept;
    c.SLM34 = phone;
    c.SLM32 = "수원시 팔달구";
    c.SLM33 = "1층";
    c.TBM21 = "역 앞";
    return c;
}

}  // namespace

// The slots reach the customer table and the memo files of the data folder
// with their arguments in the right places.
TEST(HostOperations, CustomerSlotsWorkOnTheTableAndItsFiles) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/";
    qd::initDataFolder(data);
    qd::store::Table tbm;
    qd::openTable(tbm, qd::TableId::Customers, data, false);
    const std::string a = qd::addCustomer(tbm, customer("대한상사", "총무과", "031-123-4567"),
                                          qd::NewNumber::Take, nullptr, "");
    const std::string b = qd::addCustomer(tbm, customer("푸른약국", "", "02-987-6543"),
                                          qd::NewNumber::Take, nullptr, "");
    const std::string c = qd::addCustomer(tbm, customer("동네슈퍼", "", "765-4321"),
                                          qd::NewNumber::Take, nullptr, "");
    tbm.setOrder("SLM65");

    qd::cid::CallerHost host;
    qd::CallerRules rules{true, true};
    qd::shell::bindCustomerOperations(host, tbm, data, [&] { return rules; });
    ASSERT_TRUE(host.OnCallerLookup && host.OnMemoLoad && host.OnMemoSave && host.OnCustomerExists);
    EXPECT_FALSE(host.OnOrderOpen || host.OnOrderNew || host.OnConsult || host.OnLabelPrint);

    qd::cid::TCallerData found = host.OnCallerLookup("0311234567", false);
    EXPECT_EQ(found.CustNo, a);
    EXPECT_EQ(found.CustName, "대한상사/총무과");
    EXPECT_EQ(qd::trim(found.Addr1), "수원시 팔달구");
    EXPECT_EQ(found.Mode, "P");
    EXPECT_EQ(found.Info.rfind(" 고객번호 : 1\r\n", 0), 0u) << found.Info;
    EXPECT_EQ(qd::trim(host.OnCallerLookup("0311234567", true).Addr1), "역 앞");
    // The area-code rule is asked for at each lookup.
    EXPECT_EQ(host.OnCallerLookup("0317654321", false).CustNo, c);
    rules.DDDNO = false;
    found = host.OnCallerLookup("0317654321", false);
    EXPECT_TRUE(found.CustNo.empty());
    EXPECT_TRUE(found.Info.empty());

    // A lookup leaves every customer findable.
    host.OnCallerLookup("029876543", false);
    EXPECT_TRUE(host.OnCustomerExists(a, "P"));
    EXPECT_TRUE(host.OnCustomerExists(b, "P"));
    EXPECT_FALSE(host.OnCustomerExists("       999", "P"));
    EXPECT_FALSE(host.OnCustomerExists("", "P"));

    // Memo files by mode; an empty memo removes the file.
    EXPECT_TRUE(host.OnMemoSave(b, "C", "", "둘째 대장\n메모").saved);
    EXPECT_TRUE(std::filesystem::exists(qd::memoPath(data, b, "C")));
    EXPECT_FALSE(std::filesystem::exists(qd::memoPath(data, b, "P")));
    EXPECT_EQ(host.OnMemoLoad(b, "C"), "둘째 대장\n메모");
    EXPECT_EQ(host.OnMemoLoad(b, "P"), "");
    EXPECT_TRUE(host.OnMemoSave(b, "C", "둘째 대장\n메모", "").saved);
    EXPECT_FALSE(std::filesystem::exists(qd::memoPath(data, b, "C")));
    EXPECT_THROW(host.OnMemoSave("../x", "P", "", "메모"), std::exception);
}

// Two PCs on one customer's memo: a save never writes over a memo the other
// PC saved since it was loaded, and waits for the customer's record lock.
TEST(HostOperations, MemoSaveNeverWritesOverAnotherPcsNewerMemo) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/";
    qd::initDataFolder(data);
    qd::store::Table tbmA, tbmB;
    qd::openTable(tbmA, qd::TableId::Customers, data, false);
    qd::openTable(tbmB, qd::TableId::Customers, data, false);
    const std::string a = qd::addCustomer(tbmA, customer("대한상사", "총무과", "031-123-4567"),
                                          qd::NewNumber::Take, nullptr, "");
    qd::cid::CallerHost pcA, pcB;
    qd::shell::bindCustomerOperations(pcA, tbmA, data, {});
    qd::shell::bindCustomerOperations(pcB, tbmB, data, {});
    // A lookup on A leaves a filter that hides the customer: the save still finds him.
    pcA.OnCallerLookup("029876543", false);

    ASSERT_TRUE(pcA.OnMemoSave(a, "P", "", "첫 메모").saved);
    const std::string loadedA = pcA.OnMemoLoad(a, "P");
    const std::string loadedB = pcB.OnMemoLoad(a, "P");
    ASSERT_TRUE(pcB.OnMemoSave(a, "P", loadedB, "B가 고친 메모\n").saved);

    // A's edit of the older memo is refused; B's memo comes back and stays.
    const qd::cid::MemoSave refused = pcA.OnMemoSave(a, "P", loadedA, "A가 고친 메모");
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.present, "B가 고친 메모");
    EXPECT_EQ(pcB.OnMemoLoad(a, "P"), "B가 고친 메모");
    // Saved again over what is there now, on purpose: written.
    EXPECT_TRUE(pcA.OnMemoSave(a, "P", refused.present, "A가 고친 메모").saved);
    EXPECT_EQ(pcB.OnMemoLoad(a, "P"), "A가 고친 메모");

    // While B holds the customer's record, A's save waits and then fails
    // with nothing written.
    ASSERT_TRUE(qd::findCustomer(tbmB, a));
    tbmB.lock(tbmB.recNo());
    const int timeout = qd::store::Table::lockTimeoutMs();
    qd::store::Table::setLockTimeoutMs(200);
    EXPECT_THROW(pcA.OnMemoSave(a, "P", "A가 고친 메모", "막힌 메모"), std::exception);
    qd::store::Table::setLockTimeoutMs(timeout);
    tbmB.unlock(tbmB.recNo());
    EXPECT_EQ(pcA.OnMemoLoad(a, "P"), "A가 고친 메모");
}

// The date a call hands its order window: after 2000.01.01 and readable, with
// a day beyond the month's length cut to its last day; otherwise today ("").
TEST(HostOperations, OrderDateOfACall) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024.03.15", "2024.03.15"},
        {" 2024.03.15 10:20", "2024.03.15"},
        {"2024.02.30", "2024.02.29"},
        {"2023.02.29", "2023.02.28"},
        {"2024.04.31", "2024.04.30"},
        {"2000.01.01", ""},
        {"1999.12.31", ""},
        {"", ""},
        {"2024.13.01", ""},
        {"2024.00.10", ""},
        {"2024.03.00", ""},
        {"2024-03-15", ""},
        {"2024.3.15", ""},
        {"2024.03.1x", ""},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(qd::shell::callOrderDate(text), date) << text;
}
