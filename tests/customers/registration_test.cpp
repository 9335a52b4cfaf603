#include "customers/customer.h"
#include "customers/registration.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/office.h"

#include <gtest/gtest.h>

using qd::BusinessReg;
using qd::store::Table;

namespace {

class Registration : public ::testing::Test {
protected:
    void SetUp() override { qd::openTable(asdoc, qd::TableId::BusinessRegs, office.data(), true); }
    qdtest::Office office;
    Table asdoc;
};

TEST_F(Registration, aNewRegistrationStartsFromTheCustomerAndIsStoredWithItsSearchText) {
    EXPECT_FALSE(qd::loadBusinessReg(asdoc, "12").has_value());
    BusinessReg r = qd::newBusinessReg(" 가나상사 ", "서울 중구", "1층", "김담당", "010-1234-5678", "a@b.kr");
    EXPECT_EQ(r.ASDOC03, "가나상사");
    EXPECT_EQ(r.ASDOC31, "개인");
    r.ASDOC12 = "123-45-67891";
    r.ASDOC34 = "   -  -     ";  // the empty picture: not given
    r.ASDOC04 = "홍 길동";
    r.ASDOC32 = "010-9999-0000";
    qd::saveBusinessReg(asdoc, "12", r);
    const auto back = qd::loadBusinessReg(asdoc, "12");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ASDOC12, "123-45-67891");
    EXPECT_EQ(back->ASDOC34, "");
    EXPECT_EQ(back->ASDOC25, "010-1234-5678");
    EXPECT_EQ(back->ASDOC31, "개인");
    asdoc.setOrder("ASDOC01");
    ASSERT_TRUE(asdoc.seekExact("        12"));
    EXPECT_EQ(asdoc.getTrimmed("ASDOC65"), "1234567891,홍길동,가나상사,01099990000");
    EXPECT_FALSE(qd::loadBusinessReg(asdoc, "1").has_value());  // not a prefix match
    // A customer not saved yet has no number and gets no record.
    EXPECT_THROW(qd::saveBusinessReg(asdoc, "  ", r), qd::CustomerError);
    EXPECT_EQ(asdoc.count(), 1);
}

TEST_F(Registration, twoPcsSavingTheFirstRegistrationOfACustomerMakeOneRecord) {
    Table other;
    qd::openTable(other, qd::TableId::BusinessRegs, office.data(), true);
    BusinessReg a = qd::newBusinessReg("가", "", "", "", "", "");
    BusinessReg b = qd::newBusinessReg("나", "", "", "", "", "");
    qd::saveBusinessReg(asdoc, "5", a);
    qd::saveBusinessReg(other, "5", b);
    qd::saveBusinessReg(other, "6", a);
    EXPECT_EQ(asdoc.count(), 2);
    EXPECT_EQ(qd::loadBusinessReg(asdoc, "5")->ASDOC03, "나");
    EXPECT_TRUE(qd::deleteBusinessReg(asdoc, "5"));
    EXPECT_FALSE(qd::deleteBusinessReg(other, "5"));
    EXPECT_FALSE(qd::loadBusinessReg(other, "5").has_value());
    EXPECT_EQ(qd::loadBusinessReg(other, "6")->ASDOC03, "가");
}

TEST(RegistrationNumbers, aNumberThatFailsItsCheckDigitIsMarkedBesideIt) {
    const struct {
        const char* number;
        bool branch;
        const char* warning;
    } cases[] = {{"123-45-67891", false, ""},
                 {"123-45-67890", false, "사업자번호 오류"},
                 {"123-45-67890", true, "종사업장번호 오류"},
                 {"   -  -     ", false, ""},
                 {"12a-45-67891", true, "종사업장번호 오류"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(qd::businessNumberWarning(c.number, c.branch), c.warning);
    }
}

}  // namespace
