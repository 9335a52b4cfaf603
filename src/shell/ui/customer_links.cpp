#include "shell/ui/customer_links.h"

#include "customers/customer_table.h"
#include "customers/ui/extras.h"
#include "accounts/ui/history_windows.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/partners_window.h"
#include "lists/ui/picklist.h"
#include "orders/ui/tsday.h"
#include "phrases/ui/sltable.h"
#include "print/ui/bill_run.h"
#include "print/ui/report_run.h"
#include "print/ui/tsdayset.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/ui/messages.h"

#include <QDialog>

namespace qd::shell::ui {

namespace {

// The record of a customer in TBM.DBF (0 when it is not there).
int recordOf(const std::string& dataFolder, const std::string& number) {
    store::Table t;
    openTable(t, TableId::Customers, dataFolder, false);
    return findCustomer(t, number) ? t.recNo() : 0;
}

// The customer cards in number order, starting at the given record.
void printCards(QWidget* parent, const std::string& programFolder, const std::string& dataFolder,
                int currentRecNo) {
    const print::ui::ReportPlace place{programFolder, dataFolder, false};
    try {
        auto report = print::ui::CatalogueReport::forCustomers(place, {}, currentRecNo);
        print::ui::runReport(parent, *report, place);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), parent);
    }
}

}  // namespace

orders::ui::HistoryContext historyContext(const std::string& programFolder,
                                          const std::string& dataFolder) {
    orders::ui::HistoryContext c;
    c.programFolder = programFolder.empty() ? qd::programFolder() : programFolder;
    c.dataFolder = dataFolder.empty() ? dataFolderOf(c.programFolder) : dataFolder;
    const print::ui::ReportPlace place{c.programFolder, c.dataFolder, false};
    c.hooks.printStatement = [place](QWidget* parent, const std::string& number, const DateRange& r) {
        print::ui::printStatement(parent, place, number, r);
    };
    c.hooks.printBill = [place](QWidget* parent, const std::string& number, const DateRange& r) {
        print::ui::printBill(parent, place, number, r);
    };
    c.hooks.printAgeing = [place](QWidget* parent, const AgeingView& view, const std::string& title) {
        print::ui::printAgeing(parent, place, view, title);
    };
    return c;
}

customers::ui::GuestContext customerWindowContext(const std::string& programFolder,
                                                  const std::string& dataFolder) {
    customers::ui::GuestContext c{programFolder, dataFolder, {}};
    const std::string prog = programFolder.empty() ? qd::programFolder() : programFolder;
    const std::string data = dataFolder.empty() ? dataFolderOf(prog) : dataFolder;
    c.hooks.pickClass = [data, prog](QWidget* parent) -> std::optional<std::string> {
        orders::ui::TFormTSItem6 w({data, programLog(prog)}, parent);
        if (w.exec() != QDialog::Accepted || w.chosen().empty()) return std::nullopt;
        return w.chosen().front();
    };
    c.hooks.printCard = [prog, data](QWidget* parent, const Customer& customer) {
        int recno = 0;
        try {
            recno = recordOf(data, customer.SLM05);
        } catch (const std::exception&) {
        }
        printCards(parent, prog, data, recno);
    };
    c.hooks.printCards = [prog, data](QWidget* parent, store::Table& tbm) {
        printCards(parent, prog, data, tbm.eof() ? 0 : tbm.recNo());
    };
    // The program's one partners window, as the daily window opens it.
    c.hooks.showPartners = [prog, data](QWidget* parent, const Customer& customer) {
        try {
            orders::ui::showPartners({data, programLog(prog)}, customer.SLM05, customer.SLM01,
                                     customer.SLM24, [](QWidget* p, const std::string& number) {
                                         customers::ui::openCustomers(p, number, true);
                                     });
        } catch (const std::exception& e) {
            qd::ui::inform(QString::fromStdString(e.what()), parent);
        }
    };
    c.hooks.showHistory = [prog, data](QWidget* parent, const Customer& customer) {
        orders::ui::openHistory(parent, historyContext(prog, data), customer.SLM01, customer.SLM05);
    };
    c.hooks.showReceivables = [prog, data](QWidget* parent, const Customer& customer) {
        orders::ui::openReceivables(parent, historyContext(prog, data), customer.SLM01, customer.SLM05);
    };
    c.hooks.editSettings = [prog, data](QWidget* parent) {
        return print::ui::editOrderSettings(parent, print::ui::SettingsPlace{prog, data, std::nullopt});
    };
    return c;
}

void linkCustomerWindows(const std::string& programFolder, const std::string& dataFolder,
                         orders::ui::TSDayHooks& dayHooks) {
    customers::ui::setCustomerWindowContext(customerWindowContext(programFolder, dataFolder));
    customers::ui::setPhrasePick([](QWidget* parent, const customers::ui::ExtrasPlace& place,
                                    const std::string& column, std::string& chosen) {
        phrases::TxTable request;
        if (!phrases::ui::pickPhrase(parent, {place.programFolder, place.dataFolder}, request, column)) return false;
        chosen = request.chosen;
        return true;
    });
    dayHooks.showCustomer = [](QWidget* parent, const std::string& number) {
        return customers::ui::openCustomers(parent, number, true);
    };
}

void linkOrderWindows(const std::string& programFolder, const std::string& dataFolder,
                      orders::ui::OrderWindowHooks& orderHooks) {
    orderHooks.showReceivables = [programFolder, dataFolder](QWidget* parent, const std::string& name,
                                                             const std::string& number) {
        orders::ui::openReceivables(parent, historyContext(programFolder, dataFolder), name, number);
    };
    orderHooks.showHistory = [programFolder, dataFolder](QWidget* parent, const std::string& name,
                                                         const std::string& number) {
        orders::ui::openHistory(parent, historyContext(programFolder, dataFolder), name, number);
    };
    orderHooks.showPicture = [programFolder, dataFolder](
                                 QWidget* parent, const std::string& number,
                                 const std::string& name, const std::string& address1,
                                 const std::string& address2) {
        try {
            customers::ui::openPicture(parent, {programFolder, dataFolder},
                                       {number, name, address1, address2, {}, {}, {}});
        } catch (const std::exception& e) {
            qd::ui::inform(QString::fromStdString(e.what()), parent);
        }
    };
}

}  // namespace qd::shell::ui
