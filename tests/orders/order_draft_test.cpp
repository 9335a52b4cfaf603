// Order drafts: what a stopped program keeps of an open order window, and
// what the next start finds of the order since.
#include "orders/order_draft.h"

#include "orders/dayfile.h"
#include "store/table.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using qd::DraftOrderState;
using qd::OrderDraft;
using qd::store::Table;

const qd::Date kDay{2024, 3, 4};

OrderDraft typedChange() {
    OrderDraft d;
    qd::OrderForm& f = d.form;
    f.orderDate = kDay;
    f.newOrder = false;
    f.newCustomer = false;
    f.customerNumber = "        17";
    f.callerNumber = "010-1234-5678";
    f.receptionLine = "2";
    f.callSerial = "240304-0007";
    f.orderNumber = "240304-0003";
    f.roadName = true;
    f.storedSLM80 = "N";
    f.count = 12;
    f.amount = 123456789;
    f.points = -3;
    f.memo = "첫 줄\r\n둘째 줄 \\ \"따옴\" \\U00004A\n";
    f.loadedMemo = "첫 줄";
    f.loadedDriver = "김기사";
    f.customer.SLM01 = "  (주)한국상사  ";
    f.customer.SLM12 = "010-9999-0000";
    f.customer.TBM21 = "정문 앞 😀 €";  // characters CP949 has not
    f.customer.SLM83 = "옛 주소";
    f.customer.TBM07 = 5;
    f.order.TSD00 = "240304-0003";
    f.order.TSD03 = "09:15:30";
    f.order.TSD05 = "박기사";
    f.order.TSD11 = "강남구 역삼동";
    f.order.TSD21 = "=";
    f.order.TSD79 = "2";
    f.order.TSD10 = 15000;
    f.order.TSD36 = 12000;
    f.order.TSD37 = 3000;
    f.order.TSD88 = 3;
    qd::OrderRecord opened;
    opened.TSD00 = "240304-0003";
    opened.TSD05 = "김기사";
    opened.TSD10 = 12000;
    d.opened = opened;
    return d;
}

TEST(OrderDraft, KeepsEveryKindOfFieldWhole) {
    qdtest::TempDir dir;
    const OrderDraft in = typedChange();
    const std::string path = qd::writeOrderDraft(dir.path() + "/LOG", in);
    EXPECT_EQ(std::filesystem::path(path).filename(), "DRAFT01.INI");
    const OrderDraft out = qd::readOrderDraft(path);
    const qd::OrderForm &a = in.form, &b = out.form;
    EXPECT_EQ(b.orderDate, a.orderDate);
    EXPECT_EQ(b.newOrder, a.newOrder);
    EXPECT_EQ(b.newCustomer, a.newCustomer);
    EXPECT_EQ(b.customerNumber, a.customerNumber);  // leading blanks kept
    EXPECT_EQ(b.callerNumber, a.callerNumber);
    EXPECT_EQ(b.receptionLine, a.receptionLine);
    EXPECT_EQ(b.callSerial, a.callSerial);
    EXPECT_EQ(b.orderNumber, a.orderNumber);
    EXPECT_EQ(b.roadName, a.roadName);
    EXPECT_EQ(b.storedSLM80, a.storedSLM80);
    EXPECT_EQ(b.count, a.count);
    EXPECT_EQ(b.amount, a.amount);
    EXPECT_EQ(b.points, a.points);
    EXPECT_EQ(b.memo, a.memo);  // line breaks, backslash, quotes
    EXPECT_EQ(b.loadedMemo, a.loadedMemo);
    EXPECT_EQ(b.loadedDriver, a.loadedDriver);
    EXPECT_EQ(b.customer.SLM01, a.customer.SLM01);
    EXPECT_EQ(b.customer.SLM12, a.customer.SLM12);
    EXPECT_EQ(b.customer.TBM21, a.customer.TBM21);
    EXPECT_EQ(b.customer.SLM83, a.customer.SLM83);
    EXPECT_EQ(b.customer.TBM07, a.customer.TBM07);
    EXPECT_EQ(b.order.TSD03, a.order.TSD03);
    EXPECT_EQ(b.order.TSD05, a.order.TSD05);
    EXPECT_EQ(b.order.TSD11, a.order.TSD11);
    EXPECT_EQ(b.order.TSD21, a.order.TSD21);
    EXPECT_EQ(b.order.TSD79, a.order.TSD79);
    EXPECT_EQ(b.order.TSD10, a.order.TSD10);
    EXPECT_EQ(b.order.TSD37, a.order.TSD37);
    EXPECT_EQ(b.order.TSD88, a.order.TSD88);
    ASSERT_TRUE(out.opened.has_value());
    EXPECT_EQ(out.opened->TSD05, "김기사");
    EXPECT_EQ(out.opened->TSD10, 12000);

    // A new order keeps no stored record.
    OrderDraft fresh;
    fresh.form.orderDate = kDay;
    fresh.form.newOrder = true;
    const OrderDraft back = qd::readOrderDraft(qd::writeOrderDraft(dir.path() + "/LOG", fresh));
    EXPECT_TRUE(back.form.newOrder);
    EXPECT_FALSE(back.opened.has_value());
}

TEST(OrderDraft, NeverHoldsTheWebSitesIdAndPassword) {
    qdtest::TempDir dir;
    OrderDraft in = typedChange();
    in.form.customer.TBM13 = "webid77";
    in.form.customer.TBM14 = "s3cretPw";
    in.form.customer.TBM15 = "webnote";
    const std::string path = qd::writeOrderDraft(dir.path() + "/LOG", in);
    std::ifstream f(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("SLM01"), std::string::npos) << "the customer section is there";
    for (const char* kept : {"TBM13", "TBM14", "TBM15", "webid77", "s3cretPw", "webnote"})
        EXPECT_EQ(text.find(kept), std::string::npos) << kept;
    const OrderDraft out = qd::readOrderDraft(path);
    EXPECT_EQ(out.form.customer.TBM14, "");
    EXPECT_EQ(out.form.customer.SLM01, in.form.customer.SLM01);
}

TEST(OrderDraft, OneFilePerWindowAndOnlyDraftsAreListed) {
    qdtest::TempDir dir;
    const std::string log = dir.path() + "/LOG";
    EXPECT_TRUE(qd::orderDraftFiles(log).empty());  // no folder yet
    const std::string first = qd::writeOrderDraft(log, typedChange());
    const std::string second = qd::writeOrderDraft(log, typedChange());
    EXPECT_NE(first, second);
    std::ofstream(log + "/SLUSER.INI") << "[SERVER]\r\n";
    std::ofstream(log + "/DRAFTXX.INI") << "";
    EXPECT_EQ(qd::orderDraftFiles(log), (std::vector<std::string>{first, second}));
    // A removed draft's name is used again.
    std::filesystem::remove(first);
    EXPECT_EQ(qd::writeOrderDraft(log, typedChange()), first);
    // No temporary file is left beside the drafts.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(log)) ++files;
    EXPECT_EQ(files, 4);
}

TEST(OrderDraft, FileThatIsNoDraftIsRefused) {
    qdtest::TempDir dir;
    const struct {
        const char* text;
    } cases[] = {{""}, {"[DRAFT]\r\nNewOrder=N\r\n"}, {"[DRAFT]\r\nOrderDate=\"2024.13.40\"\r\n"}};
    for (const auto& c : cases) {
        const std::string path = dir.file("DRAFT01.INI");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_THROW(qd::readOrderDraft(path), std::runtime_error) << c.text;
    }
}

// The order as it stands in the day file: written by "another PC" through a
// handle of its own, then judged through another.
class DraftAgainstDay : public ::testing::Test {
protected:
    void SetUp() override {
        Table t;
        qd::openDay(t, office.data(), false, kDay);
        t.appendBlank();
        t.replace("TSD00", "240304-0003");
        t.replace("TSD05", "김기사");
        t.replace("TSD10", "12000");
        t.unlock(t.recNo());
        t.commit();
        t.close();
        Table reader;
        qd::openDay(reader, office.data(), false, kDay);
        draft = typedChange();
        draft.opened = qd::findLiveOrder(reader, "240304-0003");
        ASSERT_TRUE(draft.opened.has_value());
    }
    void otherPc(const char* field, const char* value, bool remove = false) {
        Table t;
        qd::openDay(t, office.data(), false, kDay);
        t.setOrder("TSD00");
        ASSERT_TRUE(t.seek("240304-0003"));
        t.lock(t.recNo());
        if (remove)
            t.deleteRecord();
        else
            t.replace(field, value);
        t.unlock(t.recNo());
        t.commit();
    }
    DraftOrderState state() {
        Table t;
        qd::openDay(t, office.data(), false, kDay);
        return qd::draftOrderState(draft, t);
    }
    qdtest::Office office;
    OrderDraft draft;
};

TEST_F(DraftAgainstDay, TellsWhatBecameOfTheOrder) {
    EXPECT_EQ(state(), DraftOrderState::Unchanged);
    // The draft travels through its file and still compares equal.
    draft = qd::readOrderDraft(qd::writeOrderDraft(office.prog() + "LOG", draft));
    EXPECT_EQ(state(), DraftOrderState::Unchanged);

    OrderDraft fresh = draft;
    fresh.form.newOrder = true;
    Table t;
    qd::openDay(t, office.data(), false, kDay);
    EXPECT_EQ(qd::draftOrderState(fresh, t), DraftOrderState::NotAChange);
    t.close();

    otherPc("TSD05", "박기사");
    EXPECT_EQ(state(), DraftOrderState::Changed);
}

TEST_F(DraftAgainstDay, CancelledOrDeletedOrderIsGone) {
    otherPc("TSD47", "D");
    EXPECT_EQ(state(), DraftOrderState::Gone);
    otherPc("TSD47", " ");
    EXPECT_EQ(state(), DraftOrderState::Unchanged);  // taken back: as it was
    otherPc(nullptr, nullptr, true);
    EXPECT_EQ(state(), DraftOrderState::Gone);
}

}  // namespace
