#include "accounts/receivables.h"

#include "customers/customer.h"
#include "customers/customer_table.h"
#include "customers/guest_book.h"
#include "customers/receivable.h"
#include "store/changelog.h"
#include "store/dates.h"
#include "store/numbers.h"
#include "store/keep_table.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <stdexcept>

namespace qd {

using store::Table;

namespace {

// Digits at the given positions of a text, or -1.
int digitsAt(std::string_view s, std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool isMonthText(std::string_view s) {
    if (s.size() != 7 || s[4] != '.') return false;
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2);
    return y >= 1900 && y <= 2999 && m >= 1 && m <= 12;
}

// The customer's history records in tag order, read with the scope on the key.
template <class Visit>
void forCustomerHistory(Table& tsh, const std::string& key, Visit visit) {
    KeepTable keep(tsh);
    tsh.setOrder("TSH03");
    tsh.setScope(key, key);
    try {
        for (tsh.goTop(); !tsh.eof(); tsh.skip(1))
            if (!tsh.deleted() && customerKey(tsh.getString("TSH03")) == key) visit();
    } catch (...) {
        tsh.clearScope();
        throw;
    }
    tsh.clearScope();
}

void discardQuietly(Table& t) {
    try {
        t.discard();
    } catch (...) {
    }
}

bool sameCustomer(const Table& tbm, const std::string& key) {
    return !tbm.deleted() && customerKey(tbm.getString("SLM05")) == key;
}

}  // namespace

bool isPaymentDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '.' || s[7] != '.') return false;
    if (!isMonthText(s.substr(0, 7))) return false;
    const int d = digitsAt(s, 8, 2);
    return d >= 1 && d <= daysInMonth(digitsAt(s, 0, 4), digitsAt(s, 5, 2));
}

PaymentOutcome enterPayment(Table& tsh, int historyRecNo, Table& tbm,
                            std::string_view customerNumber, std::string_view paymentDate,
                            const std::function<void(const std::string&)>& beforeWrite) {
    PaymentOutcome out;
    const std::string date = trim(paymentDate);
    if (!isPaymentDate(date)) {
        out.status = PaymentStatus::BadDate;
        out.message = date.empty() ? "입금일자를 입력하십시오."
                                   : "입금일자가 올바르지 않습니다: " + date;
        return out;
    }
    const std::string key = customerKey(customerNumber);
    // The customer handle is moved to the customer's record for the balance
    // and given back where it stood when all is done.
    KeepTable keepCustomers(tbm);

    tsh.go(historyRecNo);
    tsh.lock(historyRecNo);  // reads the record again
    int customerRec = 0;
    long long owed = 0;
    try {
        if (tsh.deleted() || customerKey(tsh.getString("TSH03")) != key) {
            out.status = PaymentStatus::Gone;
            out.message = "다른 곳에서 삭제되었거나 바뀐 자료입니다.";
        } else {
            owed = receivableOf(tsh.getInteger("TSH09"), tsh.getString("TSH11"));
            if (owed <= 0) {
                out.status = PaymentStatus::AlreadyPaid;
                out.message = "이미 입금처리된 자료입니다.";
            }
        }
        if (owed > 0) {
            if (findCustomer(tbm, key)) {
                customerRec = tbm.recNo();
                tbm.lock(customerRec);
                if (!sameCustomer(tbm, key)) {
                    unlockQuietly(tbm, customerRec);
                    customerRec = 0;
                }
            }
        }
    } catch (...) {
        if (customerRec) unlockQuietly(tbm, customerRec);
        unlockQuietly(tsh, historyRecNo);
        throw;
    }
    if (owed <= 0) {
        tsh.unlock(historyRecNo);
        return out;
    }

    // Both locks held: the history first, then the customer's balance. The
    // date is written and committed with the history's lock still held, so
    // it can be taken back when the balance cannot be written.
    long long balance = 0;
    std::string dateBefore;
    auto dropAll = [&] {
        if (customerRec) unlockQuietly(tbm, customerRec);
        unlockQuietly(tsh, historyRecNo);
    };
    try {
        if (customerRec) {
            tbm.go(customerRec);  // read and written on the customer's record, wherever a seek left the handle
            balance = tbm.getInteger("TBM10") - owed;
            checkFits(tbm, "TBM10", balance);
        }
        tsh.go(historyRecNo);
        dateBefore = tsh.getString("TSH11");
        if (beforeWrite) beforeWrite("history");
        replaceCut(tsh, "TSH11", date);
        tsh.commit();
    } catch (...) {
        discardQuietly(tsh);
        dropAll();
        throw;
    }
    out.amount = owed;
    if (!customerRec) {
        tsh.unlock(historyRecNo);
        out.status = PaymentStatus::CustomerMissing;
        out.message = "고객번호 ( " + trim(customerNumber) +
                      " )의 고객자료가 없어서 입금일자만 저장하고 미수금은 바꾸지 못했습니다.";
        return out;
    }
    try {
        if (beforeWrite) beforeWrite("customer");
        tbm.go(customerRec);
        tbm.replaceInteger("TBM10", balance);
        tbm.commit();
    } catch (const std::exception& e) {
        discardQuietly(tbm);
        bool takenBack = false;
        try {
            tsh.go(historyRecNo);
            replaceCut(tsh, "TSH11", dateBefore);
            tsh.commit();
            takenBack = true;
        } catch (...) {
            discardQuietly(tsh);
        }
        dropAll();
        out.status = PaymentStatus::Failed;
        out.amount = 0;
        out.dateWritten = !takenBack;
        out.message = std::string("미수금(TBM10)을 저장하지 못했습니다: ") + e.what();
        out.message += takenBack
                           ? "\r입금일자도 저장하지 않았습니다. 아무것도 바뀌지 않았으니 다시 입금처리하십시오."
                           : "\r입금일자는 저장되었지만 미수금은 바뀌지 않았습니다.\r미수내역의 "
                             "\"미수총액\"으로 고객의 미수금을 맞추십시오.";
        return out;
    }
    tbm.unlock(customerRec);
    tsh.unlock(historyRecNo);
    out.balance = balance;
    return out;
}

std::vector<int> outstandingRecords(Table& tsh, std::string_view customerNumber) {
    std::vector<int> records;
    forCustomerHistory(tsh, customerKey(customerNumber), [&] {
        if (isOutstanding(tsh.getInteger("TSH09"), tsh.getString("TSH11")))
            records.push_back(tsh.recNo());
    });
    return records;
}

long long outstandingTotal(Table& tsh, std::string_view customerNumber) {
    long long total = 0;
    forCustomerHistory(tsh, customerKey(customerNumber), [&] {
        total += receivableOf(tsh.getInteger("TSH09"), tsh.getString("TSH11"));
    });
    return total;
}

long long balanceAdjustments(Table& log, std::string_view customerNumber) {
    const std::string key = customerKey(customerNumber);
    KeepTable keep(log);
    log.setOrder("SLEVENT05");
    long long sum = 0;
    for (bool ok = log.seek(key); ok && !log.eof(); log.skip(1)) {
        if (log.getString("SLEVENT05") != key) break;
        if (log.deleted() || log.getTrimmed("SLEVENT03") != "TBM" ||
            log.getTrimmed("SLEVENT04") != kLogCorrected)
            continue;
        const std::string after = log.getTrimmed("SLEVENT06");
        if (after.size() < 4 || after.compare(0, 2, "10") != 0 || (after[2] != '+' && after[2] != '-'))
            continue;
        const std::string digits = after.substr(3);
        if (digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long long v = std::stoll(digits);
        sum += after[2] == '+' ? v : -v;
    }
    return sum;
}

namespace {

// Reads the balance and what it should hold; the customer is current.
void readRecount(Table& tsh, Table& tbm, Table& log, const std::string& key, BalanceRecount& out) {
    out.found = true;
    out.before = tbm.getInteger("TBM10");
    out.owed = outstandingTotal(tsh, key);
    out.adjusted = balanceAdjustments(log, key);
    out.after = out.owed + out.adjusted;
}

std::string won(long long v) { return trim(formatPicture(std::to_string(v), "9,999,999,999")); }

}  // namespace

BalanceRecount previewRecount(Table& tsh, Table& tbm, Table& log, std::string_view customerNumber) {
    BalanceRecount out;
    const std::string key = customerKey(customerNumber);
    KeepTable keepCustomers(tbm);
    if (!findCustomer(tbm, key)) return out;
    readRecount(tsh, tbm, log, key, out);
    return out;
}

std::string recountQuestion(const BalanceRecount& p) {
    std::string text = "고객정보의 미수금: " + won(p.before) + "\r거래내역의 미수총액: " + won(p.owed);
    if (p.adjusted != 0)
        text += "\r관리자 보정: " + won(p.adjusted) + "\r보정을 더한 미수금: " + won(p.after);
    text += "\r\r고객정보의 미수금을 " + won(p.after) + " (으)로 바꾸겠습니까 ?";
    return text;
}

BalanceRecount recountBalance(Table& tsh, Table& tbm, Table& log, std::string_view customerNumber,
                              std::optional<long long> asked) {
    BalanceRecount out;
    const std::string key = customerKey(customerNumber);
    KeepTable keepCustomers(tbm);
    if (!findCustomer(tbm, key)) return out;
    const int r = tbm.recNo();
    tbm.lock(r);
    try {
        if (!sameCustomer(tbm, key)) {
            tbm.unlock(r);
            return out;
        }
        readRecount(tsh, tbm, log, key, out);
        tbm.go(r);
        if (out.after != out.before) checkFits(tbm, "TBM10", out.after);
    } catch (...) {
        unlockQuietly(tbm, r);
        throw;
    }
    if (out.after == out.before || (asked && *asked != out.before)) {
        out.stale = out.after != out.before;
        tbm.unlock(r);
        return out;
    }
    writeLocked(tbm, r, [&] { tbm.replaceInteger("TBM10", out.after); });
    out.corrected = true;
    // The balance is written; a log that fails must not make it look unwritten.
    try {
        appendChangeLog(log, "TBM", kLogBalanceRecounted, key, std::to_string(out.after));
    } catch (const std::exception& e) {
        out.notice = std::string("변경기록에 남기지 못했습니다: ") + e.what();
    }
    return out;
}

std::string rangeError(const DateRange& r) {
    switch (r.kind) {
    case DateRange::Day:
        return isPaymentDate(trim(r.from)) ? "" : "날짜가 올바르지 않습니다: " + trim(r.from);
    case DateRange::Month:
        return isMonthText(trim(r.from)) ? "" : "월이 올바르지 않습니다: " + trim(r.from);
    case DateRange::Period:
        if (!isPaymentDate(trim(r.from))) return "시작일자가 올바르지 않습니다: " + trim(r.from);
        if (!isPaymentDate(trim(r.to))) return "종료일자가 올바르지 않습니다: " + trim(r.to);
        if (trim(r.from) > trim(r.to)) return "시작일자가 종료일자보다 늦습니다.";
        return "";
    }
    return "범위의 종류가 올바르지 않습니다.";
}

Condition historyRangeCondition(const DateRange& r, std::string_view customerNumber) {
    const std::string error = rangeError(r);
    if (!error.empty()) throw std::invalid_argument(error);
    Condition c;
    switch (r.kind) {
    case DateRange::Day:
        c.expr = "(TSH01 = ?)";
        c.params = {trim(r.from)};
        break;
    case DateRange::Month:
        c.expr = "(SUBSTR(TSH01, 1, 7) = ?)";
        c.params = {trim(r.from)};
        break;
    case DateRange::Period:
        c.expr = "(TSH01 >= ?) .and. (TSH01 <= ?)";
        c.params = {trim(r.from), trim(r.to)};
        break;
    }
    c.expr += " .and. (TSH03 = ?)";
    c.params.push_back(customerKey(customerNumber));
    return c;
}

}  // namespace qd
