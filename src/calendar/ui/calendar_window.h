// The calendar window " 달력": a month of days with the chosen day's lunar
// date and the name of its lunar year. It is also the date picker of the
// date fields (PickDate).
#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/dates.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace qd::ui {

inline constexpr const char* kCalendarCaption = " 달력";
inline constexpr const char* kCalendarPositionName = "xCalendar";

class TFormSLCalendar : public QDialog {
    Q_OBJECT
public:
    // Opens on the given day (today when it is not a valid date).
    explicit TFormSLCalendar(const Date& start, QWidget* parent = nullptr);

    Date currentDay() const { return current_; }
    // Makes a day the current one and shows its month.
    void setCurrentDay(const Date& day);
    // The day shown in cell 0..41 (six rows of seven, Monday first).
    Date cellDay(int cell) const;

    QSpinBox* SpinEditYear = nullptr;
    QSpinBox* SpinEditMonth = nullptr;
    QLabel* LabelSolar = nullptr;
    QLabel* LabelLunar = nullptr;
    QLabel* LabelCycle = nullptr;
    std::array<QPushButton*, 42> ButtonDays{};
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    bool handleKey(int key);
    void moveDays(long days);
    void yearChosen(int year);
    void monthChosen(int month);
    void showMonth();

    Date current_;
    Date firstCell_;
    bool showing_ = false;
};

// Shows the calendar modally on the day of dateText (today when the text is
// empty or not a date; a day beyond the month's end is its last day). The
// chosen day as "YYYY.MM.DD", or nothing when the window was cancelled.
std::optional<std::string> PickDate(QWidget* parent = nullptr, std::string_view dateText = {});

}  // namespace qd::ui
