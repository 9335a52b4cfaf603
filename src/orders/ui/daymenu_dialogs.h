// The two dialogs of the order window: the gift choice and the reservation
// times.
#pragma once

#include "lists/ui/picklist.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

// " 사은품선택": the gifts with the customer's points; a gift and a quantity
// can be taken while the points reach POINT x quantity.
class TFormTSPointSel : public QDialog {
    Q_OBJECT
public:
    TFormTSPointSel(const PickPlace& place, long long customerPoints, long long quantity,
                    QWidget* parent = nullptr);

    bool tableEmpty() const { return gifts_.empty(); }
    // The gift table could not be opened.
    bool tableMissing() const { return missing_; }
    // Points needed for the gift under the cursor and the quantity chosen.
    long long pointsNeeded() const;
    bool possible() const;

    // After OK.
    std::string giftName() const;
    long long quantity() const;
    long long points() const { return pointsNeeded(); }

    QTableView* GridPoint = nullptr;
    QLabel* LabelCustomerPoints = nullptr;
    QSpinBox* SpinEditCount = nullptr;
    QLabel* LabelNeeded = nullptr;
    QLabel* LabelResult = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;
    QPushButton* BitBtnEdit = nullptr;  // "목록편집[F2]": the gifts' editor

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadGifts();
    void editGifts();
    void refresh();
    int currentGift() const;

    PickPlace place_;
    bool missing_ = false;
    PickListModel* model_ = nullptr;

    struct Gift {
        std::string name;
        long long point = 0;
    };
    std::vector<Gift> gifts_;
    long long customerPoints_ = 0;
};

// "  예약기능": reservation time TSD44 and alarm time TSD45, both "HH:MM".
class TFormTSDayMenuAlarm : public QDialog {
    Q_OBJECT
public:
    TFormTSDayMenuAlarm(const std::string& receptionTime, const std::string& reservation,
                        const std::string& alarm, QWidget* parent = nullptr);

    // The times as typed ("" for an empty one).
    std::string reservation() const;
    std::string alarm() const;

    controls::TxEdit* xEditTSD44 = nullptr;
    controls::TxEdit* xEditTSD45 = nullptr;
    QPushButton* SpeedButtonClear44 = nullptr;
    QPushButton* SpeedButtonClear45 = nullptr;
    QPushButton* SpeedButtonUp44 = nullptr;
    QPushButton* SpeedButtonDown44 = nullptr;
    QPushButton* SpeedButtonUp45 = nullptr;
    QPushButton* SpeedButtonDown45 = nullptr;
    std::array<QPushButton*, 4> SpeedButtonHours{};
    std::array<QPushButton*, 4> SpeedButtonAlarms{};  // 30, 40, 50, 1H
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stepReservation(int minutes);
    void stepAlarm(int minutes);

    std::string receptionTime_;
};

}  // namespace qd::orders::ui
