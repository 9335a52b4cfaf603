#include "orders/ui/notsent.h"

#include "store/ui/messages.h"

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString labelNotPrintedText(const LabelRequest& r) {
    QString what;
    switch (r.output) {
        case LabelOutput::ReceiptPrinters: what = QStringLiteral("영수증 프린터"); break;
        case LabelOutput::Waybill: what = QStringLiteral("3단 송장"); break;
        case LabelOutput::Label: what = q(r.title); break;
    }
    return QString::fromUtf8(kLabelNotPrinted) + QStringLiteral("\r\r") + what +
           QStringLiteral(": ") + q(r.orderNumber) + QStringLiteral(" ( ") + q(r.dateText) +
           QLatin1Char(' ') + q(r.time) + QStringLiteral(" )");
}

void showLabelNotPrinted(QWidget* parent, const LabelRequest& r) {
    qd::ui::inform(labelNotPrintedText(r), parent);
}

}  // namespace qd::orders::ui
