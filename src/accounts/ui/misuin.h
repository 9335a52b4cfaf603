// Payment entry " 입금처리": one outstanding order of a customer, its payment
// date typed or picked, and the payment entered through accounts/receivables.h
// (refused for a blank or impossible date or an order another PC paid).
#pragma once

#include "accounts/receivables.h"
#include "store/table.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qd::orders::ui {

class TFormTSMisuIn : public QDialog {
    Q_OBJECT
public:
    // tsh stands on the order to pay; the window opens its own customer table
    // (with this PC's commit setting, from the program folder).
    TFormTSMisuIn(store::Table& tsh, std::string customerNumber, const std::string& programFolder,
                  std::string dataFolder, QWidget* parent = nullptr);
    ~TFormTSMisuIn() override;

    // "저장[F12]": enters the payment. Closes with OK once the record is
    // paid or turned out paid or gone elsewhere (the caller reads its list
    // again); a bad date keeps the window open on the date.
    void save();
    const PaymentOutcome& outcome() const { return outcome_; }

    QLabel* LabelTSH04;
    QLabel* LabelTSH05;
    QLabel* LabelTSH07;
    QLabel* LabelTSH09;
    QLineEdit* EditTSH11;
    QPushButton* BitBtnDate;
    QPushButton* BitBtnSave;
    QPushButton* BitBtnClose;

private:
    store::Table& tsh_;
    store::Table tbm_;
    int recno_ = 0;
    std::string number_, dataFolder_;
    PaymentOutcome outcome_;
};

}  // namespace qd::orders::ui
