#include "customers/guest_lists.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/text.h"

#include <filesystem>

namespace qd {

namespace {

std::string withoutBlanks(std::string_view text) { return replaceAll(text, " ", ""); }

std::vector<CustomerRow> rowsOf(store::Table& tbm, const char* order, const std::string& needle,
                                bool emptyListsAll) {
    std::vector<CustomerRow> rows;
    if (needle.empty() && !emptyListsAll) return rows;
    KeepTable keep(tbm);
    tbm.setOrder(order);
    if (needle.empty())
        tbm.clearFilter();
    else
        tbm.setFilter("? $ SLM65", {needle});
    try {
        for (tbm.goTop(); !tbm.eof(); tbm.skip(1)) rows.push_back({tbm.recNo(), loadCustomer(tbm)});
    } catch (...) {
        tbm.clearFilter();
        throw;
    }
    tbm.clearFilter();
    return rows;
}

}  // namespace

std::string guestSeekCaption(GuestSeekField field) {
    switch (field) {
        case GuestSeekField::Address: return "2.고객주소";
        case GuestSeekField::Location: return "3.위치설명";
        case GuestSeekField::Phones: break;
    }
    return "1.고객명(상호)+부서명+고객분류+전화번호+/관리번호 ( 2,3번 연속검색 )";
}

GuestSeekResult seekCustomers(store::Table& tbm, GuestSeekField field, std::string_view text,
                              bool continued) {
    GuestSeekResult r;
    tbm.clearFilter();
    const std::string typed = trim(text);
    if (typed.empty()) {
        r.kind = GuestSeekResult::Blank;
        r.message = "찾을 자료가 공백입니다. 찾을 자료를 다시 입력하세요";
        return r;
    }
    if (field == GuestSeekField::Phones && typed[0] == '/') {
        const std::string number = trim(typed.substr(1));
        const int keep = tbm.recNo();
        if (findCustomer(tbm, number)) {
            r.kind = GuestSeekResult::One;
            r.count = 1;
            r.recno = tbm.recNo();
            return r;
        }
        if (keep > 0 && keep <= tbm.recCount()) tbm.go(keep);
        r.kind = GuestSeekResult::NoNumber;
        r.message = "관리번호가 없습니다. 찾을 자료를 다시 입력하세요";
        return r;
    }
    int n = 0;
    switch (field) {
        case GuestSeekField::Phones:
            n = findByPhone(tbm, typed);
            if (n == 0 && continued) n = findByAddress(tbm, typed);
            if (n == 0 && continued) n = findByLocation(tbm, typed);
            break;
        case GuestSeekField::Address: n = findByAddress(tbm, typed); break;
        case GuestSeekField::Location: n = findByLocation(tbm, typed); break;
    }
    r.count = n;
    if (n == 0) {
        tbm.clearFilter();
        r.kind = GuestSeekResult::None;
        r.message = "해당자료가 없습니다. 찾을 자료를 다시 입력하세요";
        return r;
    }
    tbm.goTop();
    if (n == 1) {
        r.kind = GuestSeekResult::One;
        r.recno = tbm.recNo();
        return r;
    }
    r.kind = GuestSeekResult::Many;
    r.message = "해당자료가 " + std::to_string(n) + "개 존재합니다.";
    return r;
}

std::vector<CustomerRow> duplicateCandidates(store::Table& tbm, std::string_view text) {
    return rowsOf(tbm, "SLM05", phoneSearchText(text), false);
}

std::vector<CustomerRow> copyCandidates(store::Table& tbm, std::string_view text) {
    return rowsOf(tbm, "SLM01", codec::upperAscii(withoutBlanks(trim(text))), true);
}

Customer copiedFields(const Customer& from) {
    Customer c;
    c.SLM01 = trim(from.SLM01);
    c.SLM02 = trim(from.SLM02);
    c.SLM04 = trim(from.SLM04);
    c.SLM24 = trim(from.SLM24);
    c.SLM31 = trim(from.SLM31);
    c.SLM32 = trim(from.SLM32);
    c.SLM33 = trim(from.SLM33);
    c.TBM21 = trim(from.TBM21);
    c.TBM22 = trim(from.TBM22);
    c.TBM23 = trim(from.TBM23);
    return c;
}

bool duplicateCheckWanted(std::string_view field, std::string_view text) {
    const std::string t = trim(text);
    if (field == "SLM01") return !t.empty();
    if (field == "SLM34" || field == "SLM35" || field == "SLM36" || field == "SLM12")
        return codec::columns(t) > 6;
    return false;
}

ReceivedCalls receivedCalls(const std::string& dataFolder, std::string_view number,
                            std::string_view kind, int limit) {
    ReceivedCalls out;
    const std::string key = customerKey(number);
    if (trim(key).empty()) return out;
    // Newest first: the current log from its end, then the older one.
    for (TableId id : {TableId::CallLog, TableId::OldCallLog}) {
        if (out.olderLeft) break;
        if (!std::filesystem::exists(tablePath(tableDef(id), dataFolder))) continue;
        store::Table t;
        openTable(t, id, dataFolder, false);
        t.setOrder("CIDSERI");
        t.setScope(key, key);
        t.setFilter("CIDMODE = ?", {std::string(kind)});
        for (t.goBottom(); !t.eof() && !t.bof(); t.skip(-1)) {
            // The tag holds the number and the date and time: the scope's
            // compare over 10 characters is the whole number.
            if (customerKey(t.getString("CIDSERI")) != key) continue;
            if (static_cast<int>(out.calls.size()) >= limit) {
                out.olderLeft = true;
                break;
            }
            ReceivedCall c;
            c.date = t.getTrimmed("CIDDATE");
            c.time = t.getTrimmed("CIDTIME");
            c.phone = t.getTrimmed("CIDTELE");
            c.line = t.getTrimmed("CIDLINE");
            c.name = t.getTrimmed("CIDNAME");
            c.address = t.getTrimmed("CIDADDR");
            c.busy = trim(t.getString("CIDBUFF")) == "B";
            out.calls.push_back(std::move(c));
        }
    }
    return out;
}

std::string olderCallsNotShownText(int shown) {
    return "최근 " + trim(formatPicture(std::to_string(shown), "999,999")) +
           "건만 보입니다. 그 이전의 수신내역은 보이지 않습니다.";
}

std::string receivedCallsExportPath(const std::string& programFolder, std::string_view number) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "DOC/NORVEX-수신내역-" + fileNumber(number) + ".xlsx";
}

}  // namespace qd
