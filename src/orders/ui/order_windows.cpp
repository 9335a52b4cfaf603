#include "orders/ui/order_windows.h"

#include "customers/customer.h"
#include "orders/dayfile.h"
#include "orders/ui/daymenu.h"
#include "store/folders.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/stacking.h"

#include <QApplication>
#include <QWidget>

namespace qd::orders::ui {

namespace {

OrderWindowContext& context() {
    static OrderWindowContext ctx;
    return ctx;
}

std::string withoutHyphens(const std::string& text) { return replaceAll(text, "-", ""); }

void bringForward(QWidget* w) { qd::ui::bringToFront(w); }

// Creates, starts and shows a window; nullptr when it could not start.
TFormTSDayMenu* showNew(OrderForm form, const std::string& name, QWidget* parent) {
    auto* w = new TFormTSDayMenu(std::move(form), orderWindowContext(), parent);
    w->setObjectName(QString::fromStdString(name));
    return showStarted(w, w->start()) ? w : nullptr;
}

}  // namespace

bool showStarted(QWidget* window, bool started) {
    if (!started) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
        return false;
    }
    qd::ui::bringToFront(window);
    return true;
}

void setOrderWindowContext(OrderWindowContext ctx) { context() = std::move(ctx); }

OrderWindowContext orderWindowContext() {
    OrderWindowContext ctx = context();
    if (ctx.programFolder.empty()) ctx.programFolder = programFolder();
    if (ctx.dataFolder.empty()) ctx.dataFolder = dataFolderOf(ctx.programFolder);
    return ctx;
}

std::string callWindowName(const std::string& callSerial) {
    return "Form" + withoutHyphens(trim(callSerial));
}

TFormTSDayMenu* findOrderWindow(const std::string& name) {
    if (name.empty()) return nullptr;
    const QString n = QString::fromStdString(name);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TFormTSDayMenu*>(w);
        if (form && form->objectName() == n && !form->isModal() && form->isVisible())
            return form;
    }
    return nullptr;
}

TFormTSDayMenu* openForCall(const CallOrder& call, QWidget* parent) {
    const std::string name = callWindowName(call.callSerial);
    if (TFormTSDayMenu* open = findOrderWindow(name)) {
        bringForward(open);
        return open;
    }
    OrderForm f;
    const bool known = !isBlank(call.customerNumber);
    const std::string date = trim(call.date);
    f.orderDate = known && date > "2000.01.01" ? dateFromText(date) : today();
    if (dateText(f.orderDate) != date.substr(0, 10)) f.orderDate = today();
    f.newOrder = true;
    f.newCustomer = !known;
    f.customerNumber = known ? customerKey(call.customerNumber) : std::string();
    f.callerNumber = call.callerNumber;
    f.searchText = known ? std::string() : call.callerNumber;
    f.receptionLine = call.line;
    f.callSerial = trim(call.callSerial);
    return showNew(std::move(f), name, parent);
}

TFormTSDayMenu* openForNewOrder(const Date& day, const std::string& customerNumber,
                                const std::string& searchText, QWidget* parent) {
    OrderForm f;
    const std::string number = trim(customerNumber);
    f.orderDate = day;
    f.newOrder = true;
    f.newCustomer = number.empty() || number == "0";
    f.customerNumber = f.newCustomer ? std::string() : customerKey(number);
    f.searchText = f.newCustomer ? searchText : std::string();
    return showNew(std::move(f), "DayFormNew", parent);
}

TFormTSDayMenu* openForOrder(const Date& day, const std::string& orderNumber, bool named,
                             QWidget* parent) {
    const std::string name = named ? "DayForm" + withoutHyphens(trim(orderNumber)) : std::string();
    if (TFormTSDayMenu* open = findOrderWindow(name)) {
        bringForward(open);
        return open;
    }
    OrderForm f;
    f.orderDate = day;
    f.newOrder = false;
    f.newCustomer = false;
    f.orderNumber = trim(orderNumber);
    // The order's customer.
    try {
        store::Table t;
        openDay(t, orderWindowContext().dataFolder, false, day);
        t.setOrder("TSD00");
        if (t.seek(padRight(f.orderNumber, t.fieldWidth("TSD00"))) && !t.deleted())
            f.customerNumber = t.getString("TSD01");
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), parent);
        return nullptr;
    }
    return showNew(std::move(f), name, parent);
}

namespace {

std::vector<TFormTSDayMenu*> openOrderWindows() {
    std::vector<TFormTSDayMenu*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFormTSDayMenu*>(w); form && form->isVisible())
            out.push_back(form);
    return out;
}

}  // namespace

bool closeOrderWindows() {
    for (TFormTSDayMenu* w : openOrderWindows())
        if (!w->close()) return false;
    return true;
}

std::vector<std::string> keepOrderWindowsAsDrafts(const std::string& programLog,
                                                  std::vector<std::string>* failures) {
    std::vector<std::string> written;
    for (TFormTSDayMenu* w : openOrderWindows()) {
        if (w->started()) {
            try {
                written.push_back(writeOrderDraft(programLog, w->draft()));
            } catch (const std::exception& e) {
                if (failures) failures->push_back(w->objectName().toStdString() + ": " + e.what());
            }
        }
        w->closeWithoutQuestion();
    }
    return written;
}

TFormTSDayMenu* openFromDraft(const OrderDraft& draft, QWidget* parent) {
    const OrderForm& d = draft.form;
    OrderForm f;
    f.orderDate = d.orderDate;
    f.newOrder = d.newOrder;
    f.newCustomer = d.newCustomer;
    f.customerNumber = d.customerNumber;
    f.callerNumber = d.callerNumber;
    f.searchText = d.searchText;
    f.receptionLine = d.receptionLine;
    f.callSerial = d.callSerial;
    f.orderNumber = d.orderNumber;
    const std::string name = !d.newOrder       ? "DayForm" + withoutHyphens(trim(d.orderNumber))
                             : !isBlank(d.callSerial) ? callWindowName(d.callSerial)
                                                      : std::string("DayFormNew");
    auto* w = new TFormTSDayMenu(std::move(f), orderWindowContext(), parent);
    // The same order or call open already: the draft's window goes unnamed.
    if (name == "DayFormNew" || findOrderWindow(name) == nullptr)
        w->setObjectName(QString::fromStdString(name));
    if (!showStarted(w, w->start())) return nullptr;
    w->fillFromDraft(draft);
    return w;
}

}  // namespace qd::orders::ui
