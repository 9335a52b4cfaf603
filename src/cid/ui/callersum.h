// The yearly call volume " 통화량 집계" (TFormSLCallerSum): the calls of one
// year by month and day over both call logs, consecutive calls from one
// number counted once, and its report. The counting is cid/call_history.h;
// the report is printed through the hook the program binds (the report
// engine lives above this module).
#pragma once

#include "cid/call_history.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qd::cid::ui {

inline constexpr const char* kCallerSumCaption = " 통화량 집계";
inline constexpr const char* kCallerSumPlace = "SLCallerSum";
inline constexpr const char* kSummaryStoppedText = "집계를 중단하여 일부 자료만 집계되었습니다.";

// What the history windows reach outside this module, bound once by the
// program; an empty one leaves its button greyed with a tooltip.
struct CallHistoryHooks {
    // "보 고 서[F9]": the year's report (template SLPRT#32).
    std::function<void(QWidget* parent, const CallSummary& summary)> printSummary;
};
CallHistoryHooks& callHistoryHooks();

class TFormSLCallerSum : public QDialog {
    Q_OBJECT
public:
    TFormSLCallerSum(std::string programFolder, std::string dataFolder, QWidget* parent = nullptr);

    // Counts the year under the progress window (its stop marks the figures
    // stopped) and fills the grid.
    void showYear(int year);
    int year() const { return summary_.year; }
    const CallSummary& summary() const { return summary_; }
    // "보 고 서[F9]".
    void printReport();

    QTableWidget* GridSum = nullptr;
    QPushButton* BitBtnPrev = nullptr;    // "이전년도"
    QPushButton* BitBtnNext = nullptr;    // "다음년도"
    QPushButton* BitBtnThis = nullptr;    // "금년도"
    QPushButton* BitBtnReport = nullptr;  // "보 고 서[F9]"
    QPushButton* BitBtnClose = nullptr;   // "확인[Esc]"
    QLabel* LabelStopped = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillGrid();
    std::string programFolder_, programLog_, dataFolder_;
    CallSummary summary_;
    bool counted_ = false;
};

// Opens the summary modally; it counts the current year when shown.
void openCallerSum(QWidget* parent, const std::string& programFolder, const std::string& dataFolder);

}  // namespace qd::cid::ui
