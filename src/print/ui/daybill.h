// " 영수증프린터출력 by Serial communication": the order's label on the two
// serial receipt printers of the order settings (printer 1 and/or 2, as the
// daily window says which are in use), and the test print of one printer.
// Each printer is opened on its COM port (through the COM map), sent the
// label template's receipt bytes and closed; one that cannot be reached is
// told in the window's list ("프린터가 연결되지 않습니다" with the reason)
// and the other printer is still tried. A printer set on a port that a
// caller-ID unit uses is never sent anything.
#pragma once

#include "customers/customer.h"
#include "orders/order_record.h"
#include "print/receipt_printers.h"

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace qd::print::ui {

struct DayBillContext {
    std::string programFolder;
    std::string dataFolder;
    // COM1 ... COM5 in use by caller-ID units; empty: read from SLCALLER.INI.
    std::optional<std::array<bool, 5>> unitPorts;
};

class TFormTSDayBill : public QDialog {
    Q_OBJECT
public:
    // order: the order whose label is printed (nothing: test prints only);
    // printer1/printer2: which printers are in use.
    TFormTSDayBill(DayBillContext context, std::optional<OrderRecord> order,
                   std::optional<Customer> customer, bool printer1, bool printer2,
                   QWidget* parent = nullptr);

    // Prints the label on each printer in use; true when every one printed.
    bool printAll();
    // One printer's label; "" when printed, else why not.
    std::string printOn(int printer);
    // The test print on printer 1 or 2; "" when printed, else why not.
    std::string testPrint(int printer);
    // The window's lines so far.
    QStringList lines() const;

    QLabel* LabelPrinter1 = nullptr;
    QLabel* LabelPrinter2 = nullptr;
    QListWidget* ListBoxState = nullptr;
    QPushButton* BitBtnPrint = nullptr;
    QPushButton* BitBtnTest1 = nullptr;
    QPushButton* BitBtnTest2 = nullptr;
    QPushButton* BitBtnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void say(const std::string& line);
    std::string reachable(const ReceiptPrinter& p) const;

    DayBillContext ctx_;
    std::optional<OrderRecord> order_;
    std::optional<Customer> customer_;
    std::array<bool, 2> inUse_;
    std::array<ReceiptPrinter, 2> printers_;
    std::array<bool, 5> unitPorts_{};
    std::string templateName_;
    std::vector<std::string> pending_;  // said before the list was there
};

// The test print on a serial receipt printer as the settings show it (the
// settings window's "시험인쇄" too): "" when sent, else why not (a port a
// caller-ID unit uses is refused before anything is sent).
std::string receiptTestPrint(const std::string& programFolder, const ReceiptPrinter& printer,
                             const std::array<bool, 5>& unitPorts);

// The daily window's serial label: the order of the day by number, its
// customer, the window shown and the label printed on the printers in use.
// True when every printer in use printed.
bool printOnReceiptPrinters(QWidget* parent, const DayBillContext& context,
                            const std::string& orderNo, const std::string& dateText, bool printer1,
                            bool printer2);

}  // namespace qd::print::ui
