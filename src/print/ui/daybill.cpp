#include "print/ui/daybill.h"

#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "print/labels.h"
#include "print/template.h"
#include "print/ui/serial_printer.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace qd::print::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

QString printerText(const ReceiptPrinter& p, bool inUse) {
    return QStringLiteral("프린터 %1: %2  %3  %4 bps%5")
        .arg(p.number)
        .arg(q(p.name), q(p.port))
        .arg(p.baud)
        .arg(inUse ? QString() : QStringLiteral("  (사용안함)"));
}
}  // namespace

TFormTSDayBill::TFormTSDayBill(DayBillContext context, std::optional<OrderRecord> order,
                               std::optional<Customer> customer, bool printer1, bool printer2,
                               QWidget* parent)
    : QDialog(parent),
      ctx_(std::move(context)),
      order_(std::move(order)),
      customer_(std::move(customer)),
      inUse_{printer1, printer2} {
    setObjectName("FormTSDayBill");
    setWindowTitle(QStringLiteral("영수증프린터출력 by Serial communication"));
    TTSSet set;
    try {
        set = readTTSSet(ctx_.programFolder);
    } catch (const std::exception& e) {
        say(e.what());
    }
    printers_ = receiptPrinters(set);
    templateName_ = trim(set.TSS_SFormName).empty() ? kDefaultLabelTemplate : trim(set.TSS_SFormName);
    unitPorts_ = ctx_.unitPorts ? *ctx_.unitPorts : unitPortsInUse(ctx_.programFolder);

    auto* box = new QGroupBox(QStringLiteral("영수증 프린터"), this);
    LabelPrinter1 = new QLabel(printerText(printers_[0], inUse_[0]), box);
    LabelPrinter1->setObjectName("LabelPrinter1");
    LabelPrinter2 = new QLabel(printerText(printers_[1], inUse_[1]), box);
    LabelPrinter2->setObjectName("LabelPrinter2");
    BitBtnTest1 = qd::ui::namedButton(box, "BitBtnTest1", QStringLiteral("시험인쇄"));
    BitBtnTest2 = qd::ui::namedButton(box, "BitBtnTest2", QStringLiteral("시험인쇄"));
    auto* g = new QGridLayout(box);
    g->addWidget(LabelPrinter1, 0, 0);
    g->addWidget(BitBtnTest1, 0, 1);
    g->addWidget(LabelPrinter2, 1, 0);
    g->addWidget(BitBtnTest2, 1, 1);
    g->setColumnStretch(0, 1);

    auto* orderLine = new QLabel(
        order_ ? QStringLiteral("접수번호 %1   %2   %3 → %4")
                     .arg(q(trim(order_->TSD00)), q(trim(order_->TSD02)), q(trim(order_->TSD11)),
                          q(trim(order_->TSD21)))
               : QStringLiteral("라벨 양식: %1").arg(q(templateName_)),
        this);
    ListBoxState = new QListWidget(this);
    ListBoxState->setObjectName("ListBoxState");
    for (const std::string& l : pending_) ListBoxState->addItem(q(l));
    BitBtnPrint = qd::ui::namedButton(this, "BitBtnPrint", QStringLiteral("인쇄[F12]"));
    BitBtnPrint->setEnabled(order_.has_value());
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnPrint);
    buttons->addWidget(BitBtnClose);
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(orderLine);
    v->addWidget(ListBoxState, 1);
    v->addLayout(buttons);
    resize(520, 320);

    connect(BitBtnTest1, &QPushButton::clicked, this, [this] { testPrint(1); });
    connect(BitBtnTest2, &QPushButton::clicked, this, [this] { testPrint(2); });
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { printAll(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTSDayBill::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12 && BitBtnPrint->isEnabled()) {
        printAll();
        return;
    }
    QDialog::keyPressEvent(e);  // Esc closes
}

void TFormTSDayBill::say(const std::string& line) {
    if (ListBoxState) {
        ListBoxState->addItem(q(line));
        ListBoxState->scrollToBottom();
    } else {
        pending_.push_back(line);
    }
}

QStringList TFormTSDayBill::lines() const {
    QStringList out;
    for (int i = 0; i < ListBoxState->count(); ++i) out << ListBoxState->item(i)->text();
    return out;
}

std::string TFormTSDayBill::reachable(const ReceiptPrinter& p) const {
    return portRefusal(p, unitPorts_, programLog(ctx_.programFolder));
}

std::string TFormTSDayBill::printOn(int printer) {
    const ReceiptPrinter& p = printers_[std::size_t(printer - 1)];
    const std::string who = "프린터 " + std::to_string(printer) + " (" + p.port + ")";
    auto fail = [&](const std::string& why) {
        say(who + ": " + why);
        return why;
    };
    if (!order_) return fail("인쇄할 접수가 없습니다");
    if (std::string why = reachable(p); !why.empty()) return fail(why);
    const std::optional<std::string> path = templatePath(ctx_.dataFolder, templateName_);
    std::optional<std::vector<std::string>> lines;
    if (path) lines = loadTemplate(*path, kLabelLines);
    if (!lines)
        return fail(missingTemplateText(path ? *path : withSlash(ctx_.dataFolder) + "sys/" + templateName_));
    LabelData d;
    d.customer = customer_;
    d.order = order_;
    d.orderNo = trim(order_->TSD00);
    d.dateText = dateText(today());
    if (customer_) d.memo = customerMemoLines(ctx_.dataFolder, customer_->SLM05);
    SerialPrinterSink sink(programLog(ctx_.programFolder), p.port, p.baud);
    try {
        RawWriter w(sink);
        writeReceipt(w, *lines, d);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    say(who + ": 인쇄했습니다");
    return {};
}

bool TFormTSDayBill::printAll() {
    bool all = true;
    for (int n = 1; n <= 2; ++n)
        if (inUse_[std::size_t(n - 1)] && !printOn(n).empty()) all = false;
    return all;
}

std::string receiptTestPrint(const std::string& programFolder, const ReceiptPrinter& p,
                             const std::array<bool, 5>& unitPorts) {
    if (std::string why = portRefusal(p, unitPorts, programLog(programFolder)); !why.empty())
        return why;
    SerialPrinterSink sink(programLog(programFolder), p.port, p.baud);
    try {
        RawWriter w(sink);
        writeTestPrint(w);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string TFormTSDayBill::testPrint(int printer) {
    const ReceiptPrinter& p = printers_[std::size_t(printer - 1)];
    const std::string who = "프린터 " + std::to_string(printer) + " (" + p.port + ")";
    const std::string why = receiptTestPrint(ctx_.programFolder, p, unitPorts_);
    say(who + ": " + (why.empty() ? std::string("시험인쇄를 보냈습니다") : why));
    return why;
}

bool printOnReceiptPrinters(QWidget* parent, const DayBillContext& context, const std::string& orderNo,
                            const std::string& dateText, bool printer1, bool printer2) {
    std::optional<OrderRecord> order;
    std::optional<Customer> customer;
    try {
        const Date day = dateFromText(dateText);
        store::Table t, tbm;
        if (dayExists(context.dataFolder, day)) {
            openDay(t, context.dataFolder, fullCommitOf(context.programFolder), day);
            t.setOrder("TSD00");
            if (t.seek(codec::padRight(trim(orderNo), t.fieldWidth("TSD00"))) && t.found() && !t.eof())
                order = loadOrder(t);
        }
        if (!order) {
            qd::ui::inform(QStringLiteral("접수번호를 찾을 수 없습니다: ") + q(trim(orderNo)), parent);
            return false;
        }
        openTable(tbm, TableId::Customers, context.dataFolder, fullCommitOf(context.programFolder));
        tbm.setOrder("SLM05");
        if (!trim(order->TSD01).empty() && findCustomer(tbm, customerKey(order->TSD01)))
            customer = loadCustomer(tbm);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), parent);
        return false;
    }
    TFormTSDayBill w(context, order, customer, printer1, printer2, parent);
    w.show();
    const bool printed = w.printAll();
    w.exec();
    return printed;
}

}  // namespace qd::print::ui
