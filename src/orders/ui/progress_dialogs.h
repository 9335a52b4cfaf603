// The dialogs of an order's progress that the daily order window opens: the
// dispatch dialog with its settings window, pickup, the completion dialog
// (delivery with a receivable) and the pending send work. Each shows the
// order as the list had it and returns what the operator entered; the
// daily window writes it through progress_apply.h, which reads the order
// again under its lock.
#pragma once

#include "orders/dispatch.h"
#include "orders/order_record.h"
#include "lists/ui/picklist.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

class HotLabel;

// The driver pick list: name as stored and mobile. An empty function lists
// TBD.DBF in the order module's own list.
using DriverPicker = std::function<std::optional<std::pair<std::string, std::string>>(
    QWidget* parent, const std::string& text)>;
std::optional<std::pair<std::string, std::string>> pickDriver(const DriverPicker& picker,
                                                              const PickPlace& place,
                                                              QWidget* parent,
                                                              const std::string& text);

inline constexpr const char* kDispatchDialogCaption = " 기사지정";
inline constexpr const char* kDispatchSettingsCaption = " 환경설정-일별접수";
inline constexpr const char* kPickupCaption = " 픽업처리(일별)";
inline constexpr const char* kCompletionCaption = " 배달완료처리(일별)";
inline constexpr const char* kSendWorkCaption = " 전송업무";
inline constexpr const char* kCompletionTextCaption =
    " 배달완료 처리가 되면 문자메시지 전송창이 열리도록";

// The allowance entered last (program SLSTRING.INI [TSDayBD] VAL08).
long long lastDispatchAllowance(const std::string& programLog);
// The completion dialog's check box (TSTYPE.INI [TSDayBDEnd] SMSOK).
bool completionTextWanted(const std::string& programFolder);

// " 기사지정": driver, mobile, allowance and its payment date.
class TFormTSDayBD : public QDialog {
    Q_OBJECT
public:
    TFormTSDayBD(const OrderRecord& order, const std::string& programFolder,
                 const PickPlace& place, DriverPicker picker, QWidget* parent = nullptr);

    std::string driver() const;  // trimmed
    std::string mobile() const;
    long long allowance() const;
    std::string payDate() const;  // "" when not entered
    // The driver pick list (filtered by the text when given).
    void pick(const std::string& text);

    controls::TxEdit* xEditTSD05 = nullptr;
    controls::TxEdit* xEditTSD35 = nullptr;
    controls::TxEdit* xEditTSD08 = nullptr;
    controls::TxEdit* xEditTSD09 = nullptr;
    controls::TxEdit* xEditTSD10 = nullptr;
    HotLabel* StaticTextTSD05 = nullptr;
    HotLabel* StaticTextTSD35 = nullptr;
    HotLabel* StaticTextTSD09 = nullptr;
    QPushButton* BitBtnSet = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    // "확인[F12]": refused while the payment date is no real day.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void pickDate();
    // Shows a stored mobile as every window does; mobile() stores it as it
    // was unless the operator changes it.
    void showMobile(const std::string& stored);

    OrderRecord order_;
    std::string shownMobile_;
    std::string programFolder_;
    std::string programLog_;
    PickPlace place_;
    DriverPicker picker_;
    DispatchDialogSettings settings_;
    bool shownOnce_ = false;
};

// " 환경설정-일별접수": the dispatch dialog's settings (TSTYPE.INI [TSDayBD]).
class TFormTSDayBDSet : public QDialog {
    Q_OBJECT
public:
    TFormTSDayBDSet(const std::string& programFolder, QWidget* parent = nullptr);

    QCheckBox* CheckBoxTSD05 = nullptr;
    QCheckBox* CheckBoxRSD05 = nullptr;
    QCheckBox* CheckBoxTSD08 = nullptr;
    QCheckBox* CheckBoxTSD10 = nullptr;
    controls::TxEdit* xEditVAL10 = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    std::string programFolder_;
};

// " 픽업처리(일별)": the pickup time.
class TFormTSDayPic : public QDialog {
    Q_OBJECT
public:
    TFormTSDayPic(const OrderRecord& order, const std::string& now, QWidget* parent = nullptr);
    std::string time() const;

    controls::TxEdit* xEditTSD34 = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// " 배달완료처리(일별)": delivery date and time and the receivable left open.
class TFormTSDayBDEnd : public QDialog {
    Q_OBJECT
public:
    TFormTSDayBDEnd(const OrderRecord& order, const std::string& today, const std::string& now,
                    const std::string& programFolder, QWidget* parent = nullptr);

    std::string date() const;
    std::string time() const;
    long long receivable() const;
    // The customer text is to follow the delivery.
    bool textWanted() const;

    controls::TxEdit* xEditTSD06 = nullptr;
    controls::TxEdit* xEditTSD07 = nullptr;
    controls::TxEdit* xEditTSD39 = nullptr;
    HotLabel* StaticTextTSD06 = nullptr;
    QLabel* LabelFare = nullptr;
    QLabel* LabelDriver = nullptr;
    QPushButton* BitBtnFare = nullptr;  // the receivable is the fare
    QPushButton* BitBtnZero = nullptr;  // the receivable is 0
    QCheckBox* CheckBoxSMS = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void pickDate();

    std::string programFolder_;
};

// " 전송업무": what the pending send work is to do: "1" confirm the dispatch,
// "2" text the driver, "3" print the label.
class TFormTSDaySend : public QDialog {
    Q_OBJECT
public:
    TFormTSDaySend(const OrderRecord& order, QWidget* parent = nullptr);
    std::string choice() const;

    QRadioButton* RadioConfirm = nullptr;
    QRadioButton* RadioText = nullptr;
    QRadioButton* RadioLabel = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qd::orders::ui
