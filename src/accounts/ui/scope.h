// The range dialog " 범위설정": a day, a month or a period, checked by
// accounts/receivables.h before it is returned (never handed on as typed).
#pragma once

#include "accounts/receivables.h"

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qd::orders::ui {

class TFormTSScope : public QDialog {
    Q_OBJECT
public:
    explicit TFormTSScope(std::string programFolder, QWidget* parent = nullptr);
    ~TFormTSScope() override;

    // The range as chosen now (unchecked).
    DateRange range() const;
    // "설정[F12]": closes with OK when the range can be used, else tells why.
    void confirm();

    QRadioButton* RadioDay;
    QRadioButton* RadioMonth;
    QRadioButton* RadioPeriod;
    QLineEdit* EditDay;
    QLineEdit* EditMonth;
    QLineEdit* EditFrom;
    QLineEdit* EditTo;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void showKind();
    void next(QLineEdit* from);

    std::string programFolder_;
    bool placed_ = false;
};

// Asks the range; nothing when cancelled.
std::optional<DateRange> askRange(const std::string& programFolder, QWidget* parent = nullptr);

}  // namespace qd::orders::ui
