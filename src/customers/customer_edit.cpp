#include "customers/customer_edit.h"

#include "customers/customer_table.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

namespace qd {

const std::vector<CustomerField>& customerEditFields() {
    static const std::vector<CustomerField> fields{
        {"SLM01", "고객명", &Customer::SLM01},      {"SLM24", "부서명", &Customer::SLM24},
        {"SLM02", "담당자명", &Customer::SLM02},    {"SLM04", "고객분류", &Customer::SLM04},
        {"SLM07", "등록일자", &Customer::SLM07},    {"SLM31", "우편번호", &Customer::SLM31},
        {"SLM32", "주소(시,구,동)", &Customer::SLM32}, {"SLM33", "주소(번지,호)", &Customer::SLM33},
        {"SLM34", "연락처#1", &Customer::SLM34},    {"SLM35", "연락처#2", &Customer::SLM35},
        {"SLM36", "연락처#3", &Customer::SLM36},    {"SLM12", "휴대폰번호", &Customer::SLM12},
        {"SLM27", "기타전화#1", &Customer::SLM27},  {"SLM28", "기타전화#2", &Customer::SLM28},
        {"SLM37", "기타전화#3", &Customer::SLM37},  {"TBM21", "위치설명-1", &Customer::TBM21},
        {"TBM22", "위치설명-2", &Customer::TBM22},  {"TBM23", "위치설명-3", &Customer::TBM23},
        {"SLM39", "D.M 발송", &Customer::SLM39},    {"SLM49", "문자발송", &Customer::SLM49},
        {"SLM80", "도로명", &Customer::SLM80},      {"TBM12", "가입경로", &Customer::TBM12},
        {"TBM13", "아이디", &Customer::TBM13},      {"TBM14", "패스워드", &Customer::TBM14},
        {"TBM15", "E-Mail", &Customer::TBM15},
    };
    return fields;
}

bool sameFieldValue(std::string_view field, std::string_view a, std::string_view b) {
    const std::string x = trim(a), y = trim(b);
    if (field == "SLM39" || field == "SLM49") return (x != "0") == (y != "0");
    if (field == "SLM80") return (x == "Y") == (y == "Y");
    if (field == "TBM12") return (x == "인터넷") == (y == "인터넷");
    return x == y;
}

CustomerMerge mergeCustomerEdits(const Customer& stored, const Customer& shown,
                                 const Customer& typed) {
    CustomerMerge m;
    m.merged = stored;
    for (const CustomerField& f : customerEditFields()) {
        const std::string& mine = typed.*f.member;
        if (sameFieldValue(f.name, mine, shown.*f.member)) continue;
        m.changed.push_back(f.name);
        m.merged.*f.member = mine;
        const std::string& theirs = stored.*f.member;
        if (!sameFieldValue(f.name, theirs, shown.*f.member) &&
            !sameFieldValue(f.name, theirs, mine))
            m.clashes.push_back({f.name, f.caption, mine, theirs});
    }
    return m;
}

CustomerEdit editCustomer(store::Table& t, std::string_view number, const Customer& shown,
                          const Customer& typed, store::Table* log) {
    for (const CustomerField& f : customerEditFields()) {
        const std::string bad = codec::firstUnencodable(typed.*f.member);
        if (!bad.empty())
            throw CustomerError("'" + bad + "' 문자는 저장할 수 없습니다: " + typed.*f.member);
    }
    const std::string key = customerKey(number);
    if (!findCustomer(t, key)) throw CustomerError("고객이 없습니다: " + trim(key));
    const int r = t.recNo();
    CustomerEdit out;
    t.lock(r);
    writeLocked(t, r, [&] {
        if (t.deleted() || customerKey(t.getString("SLM05")) != key)
            throw CustomerError("다른 사용자가 고객을 삭제했습니다: " + trim(key));
        out.before = loadCustomer(t);
        CustomerMerge m = mergeCustomerEdits(out.before, shown, typed);
        out.after = out.before;
        if (!m.clashes.empty()) {
            out.clashes = std::move(m.clashes);
            return;
        }
        if (m.changed.empty()) return;
        m.merged.SLM05 = key;
        storeCustomer(t, m.merged);
        out.after = loadCustomer(t);
        out.written = true;
    });
    if (out.written && log) appendChangeLog(*log, "TBM", kLogEdited, key, key);
    return out;
}

}  // namespace qd
