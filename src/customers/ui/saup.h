// " 사업자등록증" (TFormSLSaup): the customer's business registration and
// cash-receipt data.
#pragma once

#include "customers/registration.h"
#include "customers/ui/extras.h"
#include "store/table.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::customers::ui {

// Construct it, then call start() before showing it: start() opens the table and fills the fields,
// and false means nothing was filled.
class TFormSLSaup : public QDialog {
    Q_OBJECT
public:
    TFormSLSaup(const ExtrasPlace& place, const CustomerBrief& customer, QWidget* parent = nullptr);
    ~TFormSLSaup() override;
    bool start();
    // Writes the entered fields; an error is shown and the dialog stays open.
    void save();

    QGroupBox *GroupBoxData, *GroupBoxCash;
    controls::TxEdit *xEditASDOC12, *xEditASDOC34, *xEditASDOC03, *xEditASDOC04, *xEditASDOC05,
        *xEditASDOC06, *xEditASDOC07, *xEditASDOC09, *xEditASDOC24, *xEditASDOC25, *xEditASDOC26,
        *xEditASDOC32;
    QComboBox* ComboBoxASDOC31;
    // Red labels beside the two number fields, shown by checkNumber.
    QLabel *LabelError12, *LabelError34;
    QPushButton *BitBtnSave, *BitBtnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void showReg(const BusinessReg& r);
    BusinessReg entered() const;
    // branch true checks xEditASDOC34 with LabelError34, false checks xEditASDOC12 with
    // LabelError12.
    void checkNumber(bool branch);

    ExtrasPlace place_;
    CustomerBrief customer_;
    std::string programLog_;
    // The registration table: opened in start(), closed in done().
    store::Table asdoc_;
};

}  // namespace qd::customers::ui
