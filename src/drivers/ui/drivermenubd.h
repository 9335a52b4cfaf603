// The board's dispatch window " 기사지정 / 배차업무" and its settings window
// " 환경설정". The dispatch window shows the daily window's current order
// with the driver chosen on the board and takes the allowance, payment
// date, memo and send mode; after "저장[F12]" form() is what the board hands
// to dispatchOrder(). The allowance box's text is remembered on every close.
#pragma once

#include "orders/board_dispatch.h"
#include "orders/dispatch.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::drivers::ui {

class TFormTSDriverMenuBD : public QDialog {
    Q_OBJECT
public:
    TFormTSDriverMenuBD(BoardDispatchForm form, std::string programFolder,
                        QWidget* parent = nullptr);
    ~TFormTSDriverMenuBD() override;

    // The form with the operator's edits.
    BoardDispatchForm form() const;
    // "환경설정": the settings window; after its OK the settings are read
    // again and the allowance defaults applied again.
    void editSettings();
    void pickPayDate();

    controls::TxEdit* EditTBD01 = nullptr;  // "배달자명"
    controls::TxEdit* EditTBD03 = nullptr;  // "휴대폰"
    controls::TxEdit* EditTSD08 = nullptr;  // "  배달수당"
    controls::TxEdit* EditTSD09 = nullptr;  // " *지급일자"
    controls::TxEdit* EditTSD10 = nullptr;  // " 배달운임"
    controls::TxEdit* EditTSD46 = nullptr;  // "배차메모"
    QRadioButton* RadioConfirm = nullptr;   // "확인배차"
    QRadioButton* RadioText = nullptr;      // "문자전송"
    QRadioButton* RadioLabel = nullptr;     // "라벨전송"
    QPushButton* SpeedButtonDate = nullptr; // " *지급일자"
    QPushButton* BitBtnSet = nullptr;       // "환경설정"
    QPushButton* BitBtnSave = nullptr;      // "저장[F12]"
    QPushButton* BitBtnCancel = nullptr;    // "취소[Esc]"

    // "저장[F12]": refused while the payment date is no real day.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void applySettings();

    BoardDispatchForm form_;
    std::string programFolder_;
    std::string programLog_;
    BoardDispatchSettings settings_;
    bool placed_ = false;
};

class TFormTSDriverMenuBDSet : public QDialog {
    Q_OBJECT
public:
    TFormTSDriverMenuBDSet(std::string programFolder, QWidget* parent = nullptr);
    // "저장[F12]": writes the settings and closes with OK.
    void save();

    QCheckBox* CheckBoxNoAllowance = nullptr;  // TSD08_NO
    QCheckBox* CheckBoxLast = nullptr;         // TSD08
    QCheckBox* CheckBoxPercent = nullptr;      // TSD10
    controls::TxEdit* EditPercent = nullptr;   // VAL10
    QPushButton* BitBtnSave = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::string programFolder_;
    std::string programLog_;
    bool placed_ = false;
};

}  // namespace qd::drivers::ui
