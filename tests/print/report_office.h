// A small office day for the report tests: customers, one day's orders (one
// cancelled), history records (one deleted) and a customer memo.
#pragma once

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_record.h"
#include "store/openers.h"
#include "support/office.h"

#include <string>

namespace qdtest {

// The fixed day whose day file receives the orders and whose date every order number is built from
// through number().
inline const qd::Date kReportDay{2026, 12, 13};

struct ReportOffice {
    Office office;
    // Both are filled by the constructor from addCustomer: kim stays live and gone is deleted from
    // the customer table.
    std::string kim, gone;  // customer numbers

    // Customers come first, because the orders below refer to the numbers addCustomer returns.
    ReportOffice() {
        qd::Customer c;
        c.SLM05 = "1";
        c.SLM01 = "가나상사";
        c.SLM24 = "총무부";
        c.SLM34 = "02-123-4567";
        kim = office.addCustomer(c);
        c.SLM05 = "2";
        c.SLM01 = "지운고객";
        gone = office.addCustomer(c);
        qd::store::Table tbm;
        qd::openTable(tbm, qd::TableId::Customers, office.data(), false);
        if (qd::findCustomer(tbm, gone)) {
            // Each edit is made between lock and unlock of the current record number.
            tbm.lock(tbm.recNo());
            tbm.replace("TBM14", "secret");
            tbm.deleteRecord();
            tbm.unlock(tbm.recNo());
        }
        if (qd::findCustomer(tbm, kim)) {
            tbm.lock(tbm.recNo());
            tbm.replace("TBM14", "pw1234");
            tbm.replaceInteger("TBM10", 12345678);
            tbm.unlock(tbm.recNo());
        }
        tbm.close();

        qd::store::Table day, tsh;
        qd::openDay(day, office.data(), false, kReportDay);
        qd::openTable(tsh, qd::TableId::OrderHistory, office.data(), false);
        addOrder(day, 1, kim, "김기사", 12000, 8000, "");
        // Order 2 keeps the deleted customer's number and outsized amounts.
        addOrder(day, 2, gone, "이기사", 9999999, 999999, "");
        addOrder(day, 3, kim, "김기사", 3000, 2000, "");
        // Order 4 carries the mark "D", so addOrder stores 0 in TSD88 for it.
        addOrder(day, 4, kim, "박기사", 5000, 0, "D");
        addHistory(tsh, 1, 5000, false);
        addHistory(tsh, 2, 7000, true);  // deleted: never read
    }

    std::string number(int n) const { return qd::orderNumber(kReportDay, n); }

    void addOrder(qd::store::Table& day, int n, const std::string& cust, const std::string& driver,
                  long long fare, long long allowance, const std::string& mark) {
        qd::OrderRecord o;
        o.TSD00 = number(n);
        o.TSD01 = cust;
        o.TSD02 = n == 2 ? "지운고객" : "가나상사";
        // Gives "09:01" to "09:04" for these orders; it only forms a valid time for single-digit
        // n.
        o.TSD03 = "09:0" + std::to_string(n);
        o.TSD05 = driver;
        o.TSD10 = fare;
        o.TSD08 = allowance;
        o.TSD11 = "강남역";
        o.TSD21 = "시청";
        o.TSD47 = mark;
        o.TSD88 = mark == "D" ? 0 : n;
        // Appends a blank record, stores the order into it, then unlocks that record.
        day.appendBlank();
        qd::storeOrder(day, o);
        day.unlock(day.recNo());
    }

    // Writes history record n with its receivable, deleting the record afterwards when asked.
    void addHistory(qd::store::Table& tsh, int n, long long receivable, bool deleted) {
        tsh.appendBlank();
        tsh.replace("TSH00", number(n));
        tsh.replaceInteger("TSH09", receivable);
        if (deleted) tsh.deleteRecord();
        tsh.unlock(tsh.recNo());
    }
};

}  // namespace qdtest
