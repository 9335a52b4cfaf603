#include "customers/registration.h"

#include "customers/customer.h"
#include "customers/owned_record.h"
#include "store/keep_table.h"
#include "store/phone.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>

namespace qd {
namespace {

// ASDOC01 + ASDOC35 of a customer's record.
std::string regKey(std::string_view customerNumber) { return customerKey(customerNumber); }

bool seekReg(store::Table& t, std::string_view customerNumber) {
    t.setOrder("ASDOC01");
    return t.seekExact(regKey(customerNumber)) && t.found() && !t.deleted() &&
           isBlank(t.getString("ASDOC35"));
}

// A number of the picture "999-99-99999" with no digit in it is not given.
std::string numberField(std::string_view n) {
    return std::any_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) ? trim(n)
                                                                                          : std::string();
}

std::string noBlanksOrDashes(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-') out += c;
    return out;
}

}  // namespace

std::optional<BusinessReg> loadBusinessReg(store::Table& t, std::string_view customerNumber) {
    KeepTable keep(t);
    if (!seekReg(t, customerNumber)) return std::nullopt;
    BusinessReg r;
    r.ASDOC12 = t.getTrimmed("ASDOC12");
    r.ASDOC34 = t.getTrimmed("ASDOC34");
    r.ASDOC03 = t.getTrimmed("ASDOC03");
    r.ASDOC04 = t.getTrimmed("ASDOC04");
    r.ASDOC05 = t.getTrimmed("ASDOC05");
    r.ASDOC06 = t.getTrimmed("ASDOC06");
    r.ASDOC07 = t.getTrimmed("ASDOC07");
    r.ASDOC09 = t.getTrimmed("ASDOC09");
    r.ASDOC24 = t.getTrimmed("ASDOC24");
    r.ASDOC25 = t.getTrimmed("ASDOC25");
    r.ASDOC26 = t.getTrimmed("ASDOC26");
    r.ASDOC31 = trim(t.getString("ASDOC31"));
    r.ASDOC32 = t.getTrimmed("ASDOC32");
    return r;
}

BusinessReg newBusinessReg(std::string_view name, std::string_view address1,
                           std::string_view address2, std::string_view contact,
                           std::string_view mobile, std::string_view email) {
    BusinessReg r;
    r.ASDOC03 = trim(name);
    r.ASDOC05 = trim(address1);
    r.ASDOC06 = trim(address2);
    r.ASDOC24 = trim(contact);
    r.ASDOC25 = trim(mobile);
    r.ASDOC26 = trim(email);
    return r;
}

std::string businessSearchText(const BusinessReg& r) {
    return noBlanksOrDashes(numberField(r.ASDOC12)) + "," + noBlanksOrDashes(r.ASDOC04) + "," +
           noBlanksOrDashes(r.ASDOC03) + "," + noBlanksOrDashes(r.ASDOC32);
}

std::string businessNumberWarning(std::string_view number, bool branch) {
    if (checkBusinessNumber(number)) return {};
    return branch ? "종사업장번호 오류" : "사업자번호 오류";
}

void saveBusinessReg(store::Table& t, std::string_view customerNumber, const BusinessReg& r) {
    requireCustomerNumber(customerNumber);
    writeOwnedRecord(t, [&] { return seekReg(t, customerNumber); }, [&] {
        replaceCut(t, "ASDOC01", regKey(customerNumber));
        replaceCut(t, "ASDOC03", trim(r.ASDOC03));
        replaceCut(t, "ASDOC04", trim(r.ASDOC04));
        replaceCut(t, "ASDOC05", trim(r.ASDOC05));
        replaceCut(t, "ASDOC06", trim(r.ASDOC06));
        replaceCut(t, "ASDOC07", trim(r.ASDOC07));
        replaceCut(t, "ASDOC09", trim(r.ASDOC09));
        replaceCut(t, "ASDOC12", numberField(r.ASDOC12));
        replaceCut(t, "ASDOC24", trim(r.ASDOC24));
        replaceCut(t, "ASDOC25", trim(r.ASDOC25));
        replaceCut(t, "ASDOC26", trim(r.ASDOC26));
        replaceCut(t, "ASDOC31", trim(r.ASDOC31));
        replaceCut(t, "ASDOC32", trim(r.ASDOC32));
        replaceCut(t, "ASDOC34", numberField(r.ASDOC34));
        replaceCut(t, "ASDOC35", "");
        replaceCut(t, "ASDOC65", businessSearchText(r));
    });
}

bool deleteBusinessReg(store::Table& t, std::string_view customerNumber) {
    if (!seekReg(t, customerNumber)) return false;
    const int rec = t.recNo();
    t.lock(rec);
    if (t.deleted()) {
        unlockQuietly(t, rec);
        return false;
    }
    writeLocked(t, rec, [&] { t.deleteRecord(); });
    return true;
}

}  // namespace qd
