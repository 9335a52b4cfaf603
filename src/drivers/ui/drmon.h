// The attendance window " 기사님 근태관리": for one month at a time, the
// drivers by days with their late ("지") and absent ("결") marks and the two
// counts. The rules live in drivers/attendance.h; this window lays out the
// grid and wires the commands.
//
// A committed cell edit is written at once, alone (the row is locked and
// read again, only that cell and the counts change), so another PC's marks
// in the same row stay. The mark of the working day goes to the driver's
// record in the drivers' table, where the board shows it. The working day
// is asked of the clock at every edit, so a window left open over midnight
// or past 10:00 writes to the right day. Day columns past the month's end
// cannot be edited.
#pragma once

#include "drivers/attendance.h"
#include "orders/progress_texts.h"
#include "store/table.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace qd::drivers::ui {

// What the attendance window needs from the rest of the program.
struct AttendanceHost {
    // "보 고 서[F9]": the month's attendance report (print dialog, preview,
    // printer, PDF). Empty: the button is off, its tooltip says why.
    std::function<void(QWidget* parent, int year, int month)> printReport;
    // "문자메시지[F7]": a text to every driver of the drivers' table (mode
    // "A", name and telephone fields). Empty: the program's SMS window.
    std::function<void(QWidget* parent, const SmsDraft& draft)> sendText;
};

struct AttendanceContext {
    std::string programFolder;  // empty: programFolder()
    std::string dataFolder;     // empty: the program folder's data folder
    AttendanceFields fields;    // as the board gives them
    AttendanceHost host;
};

// The grid: name, D01..D31, late and absent counts.
class AttendanceModel : public QAbstractTableModel {
public:
    static constexpr int kNameColumn = 0;
    static constexpr int kLateColumn = 32;
    static constexpr int kAbsentColumn = 33;

    explicit AttendanceModel(QObject* parent = nullptr);
    void setMonth(int year, int month, int todayDay, std::vector<AttendanceRow> rows);
    void setRow(int row, AttendanceRow r);
    void setToday(int todayDay);
    const std::vector<AttendanceRow>& rows() const { return rows_; }
    // Called with a committed edit of a day cell (day 1..31).
    std::function<void(int row, int day, const QString& text)> onEdit;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    bool sunday(int day) const;

    int year_ = 0, month_ = 0, days_ = 31, firstWeekday_ = 1, today_ = 0;
    std::vector<AttendanceRow> rows_;
};

class TFormDRMon : public QDialog {
    Q_OBJECT
public:
    explicit TFormDRMon(AttendanceContext context, QWidget* parent = nullptr);
    ~TFormDRMon() override;

    int year() const { return year_; }
    int month() const { return month_; }
    AttendanceModel* model() const { return model_; }
    bool clockRunning() const;
    // True when the drivers' table and the month could be opened.
    bool isOpen() const { return open_; }

    // ---- commands (buttons and keys reach these) ----
    void showMonth(int year, int month);  // the month routine
    void previousMonth();                 // "이전달"
    void nextMonth();                     // "다음달"
    void currentMonth();                  // "금월"
    void synchronise();                   // "누락자료확인[F2]"
    void deleteCurrentRow();              // "자료삭제[F4]"
    void textDrivers();                   // "문자메시지[F7]"
    void report();                        // "보 고 서[F9]" (also F8)
    // Writes a typed day cell of a grid row (what a committed edit does).
    void writeCell(int row, int day, const QString& text);
    // The clock's tick (every second).
    void tick();

    QTableView* Grid = nullptr;
    QLabel* LabelYear = nullptr;
    QLabel* LabelMonth = nullptr;
    QLabel* LabelDay = nullptr;
    QLabel* LabelWeek = nullptr;
    QLabel* LabelClock = nullptr;
    QLabel* LabelHint = nullptr;
    QRadioButton* RadioRight = nullptr;  // "Enter:우측이동"
    QRadioButton* RadioDown = nullptr;   // "Enter:아래이동"
    QPushButton* BitBtnPrev = nullptr;     // "이전달"
    QPushButton* BitBtnNext = nullptr;     // "다음달"
    QPushButton* BitBtnThis = nullptr;     // "금월"
    QPushButton* BitBtnCalendar = nullptr; // "달력"
    QPushButton* BitBtnSync = nullptr;     // "누락자료확인[F2]"
    QPushButton* BitBtnDelete = nullptr;   // "자료삭제[F4]"
    QPushButton* BitBtnSms = nullptr;      // "문자메시지[F7]"
    QPushButton* BitBtnReport = nullptr;   // "보 고 서[F9]"
    QPushButton* BitBtnClose = nullptr;    // "작업완료[Esc]"

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Pause;
    friend class Pause;

    void build();
    void applyRights();
    void readRows(int keepRow, int keepColumn);
    void moveAfterEnter(bool edited);
    void refreshDayLabels();
    void inform(const std::string& text);

    AttendanceContext ctx_;
    std::string programLog_;
    store::Table drivers_, month_table_;
    int year_ = 0, month_ = 0;
    bool open_ = false;
    bool placed_ = false;
    bool closed_ = false;
    QTimer* timer_ = nullptr;
    AttendanceModel* model_ = nullptr;
};

}  // namespace qd::drivers::ui
