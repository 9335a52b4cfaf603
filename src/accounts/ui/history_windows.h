// The customer's trading history " 거래내역 ( name )" (TFormTSHistScan), the
// edit of one history record " 거래내역-내용변경" (TFormTSHistProc, through
// accounts/history_correct.h), the history sort " 정렬순서" (TFormTSHistSort),
// the receivables window " 개별미수내역 - name" (TFormTSMisuOne) with its
// settings " 환경설정-개별미수내역" (TFormTSMisuOneSet), and the ageing of
// receivables " 미수연령분석" (TFormTSMisuAge). The rules live in
// accounts/history_rules.h, receivables.h, history_correct.h and ageing.h.
#pragma once

#include "accounts/ageing.h"
#include "accounts/history_correct.h"
#include "accounts/history_rules.h"
#include "store/table.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qd::orders::ui {

// What the windows reach outside the orders module (bound by the program;
// a missing one leaves its button greyed with a tooltip).
struct HistoryHooks {
    std::function<void(QWidget*, const std::string& number, const DateRange&)> printStatement;
    std::function<void(QWidget*, const std::string& number, const DateRange&)> printBill;
    std::function<void(QWidget*, const AgeingView&, const std::string& title)> printAgeing;
};

struct HistoryContext {
    std::string programFolder;
    std::string dataFolder;
    HistoryHooks hooks;
};

class TFormTSHistSort : public QDialog {
    Q_OBJECT
public:
    TFormTSHistSort(int order, QWidget* parent = nullptr);
    int order() const { return order_; }
    void choose(int order);  // sets the order and closes
    std::vector<QRadioButton*> radios;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int order_;
};

// Saved places and grid layouts (program LOG).
inline constexpr const char* kHistScanPlace = "TSHistScan";
inline constexpr const char* kHistScanLayout = "TSHistScan5";
inline constexpr const char* kHistProcPlace = "TSHistProc";
inline constexpr const char* kMisuOnePlace = "TSMisuOne";
inline constexpr const char* kMisuOneLayout = "TSMisuOne3";

class TFormTSHistProc : public QDialog {
    Q_OBJECT
public:
    // tsh stands on the record to edit.
    TFormTSHistProc(store::Table& tsh, std::string programFolder, std::string dataFolder,
                    QWidget* parent = nullptr);
    // "저장[F12]": closes with OK when the correction went through.
    void save();
    // "*추가요금내역" (or Enter in the blank field): details and amount from
    // the extra-fare list, the fare summed again.
    void pickExtraFare();
    // " *배달자명" (or Enter in the blank field): a driver and his phone from
    // the drivers' list, searched by the typed text.
    void pickDriver();
    const CorrectionOutcome& outcome() const { return outcome_; }

    QLineEdit* edit(const char* field) const;  // "TSH16", "TSD35", ...
    QPushButton* BitBtnFare;  // shows the fare; copies it into the unpaid amount
    QPushButton* BitBtnZero;
    QPushButton* BitBtnSave;
    QPushButton* BitBtnClose;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    HistoryRecord edited() const;
    void sumFare();

    store::Table& tsh_;
    std::string programFolder_, dataFolder_;
    HistoryEditView view_;
    std::vector<std::pair<std::string, QLineEdit*>> edits_;
    CorrectionOutcome outcome_;
};

class TFormTSHistScan : public QDialog {
    Q_OBJECT
public:
    TFormTSHistScan(std::string name, std::string number, HistoryContext ctx,
                    QWidget* parent = nullptr);
    ~TFormTSHistScan() override;
    void reload();
    void editCurrent();    // "배달처리+미수처리[F3]"
    void deleteCurrent();  // "자료삭제[F4]"
    void receivables();    // "미수내역[F8]"
    void statement();      // "기간별 거래내역서[F9]"
    bool changed() const { return changed_; }

    QTableWidget* Grid;
    QLabel* LabelCount;
    QPushButton* BitBtnEdit;
    QPushButton* BitBtnDelete;
    QPushButton* BitBtnMisu;
    QPushButton* BitBtnPrint;
    QPushButton* BitBtnClose;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    int currentRecNo() const;
    std::string name_, number_;
    HistoryContext ctx_;
    store::Table tsh_;
    std::vector<int> recNos_;
    bool changed_ = false;
};

class TFormTSMisuOneSet : public QDialog {
    Q_OBJECT
public:
    TFormTSMisuOneSet(std::string programLog, QWidget* parent = nullptr);
    void save();  // "저장[F12]"
    std::vector<QRadioButton*> RadioForm;
    QCheckBox* CheckTitle;
    QLineEdit* EditTitle;
    QCheckBox* CheckNoLine;
    QPushButton* BitBtnSave;

private:
    std::string log_;
};

class TFormTSMisuOne : public QDialog {
    Q_OBJECT
public:
    TFormTSMisuOne(std::string name, std::string number, HistoryContext ctx,
                   QWidget* parent = nullptr);
    ~TFormTSMisuOne() override;
    void reload();
    void sort();        // "정렬순서[F6]"
    void pay();         // "입금작업[F7]"
    void history();     // "거래내역[F8]"
    void bill();        // "청구서[F9]"
    void settings();    // "환경설정"
    void recount();     // pop-up "&1. 미수총액 - ..."
    void ageing();      // "연령분석"
    long long total() const { return total_; }
    int order() const { return order_; }

    QTableWidget* Grid;
    QLabel* LabelCount;
    QLabel* LabelTotal;
    QPushButton* BitBtnSort;
    QPushButton* BitBtnPay;
    QPushButton* BitBtnHistory;
    QPushButton* BitBtnBill;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnAge;
    QPushButton* BitBtnClose;
    // The list's pop-up menu: this, then the font choice and the layout reset.
    QAction* ActionRecount;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    std::string name_, number_;
    HistoryContext ctx_;
    store::Table tsh_, tbm_, log_;
    std::vector<int> recNos_;
    int order_ = 1;
    long long total_ = 0;
};

class TFormTSMisuAge : public QDialog {
    Q_OBJECT
public:
    // customerNumber empty: the whole office from the start.
    TFormTSMisuAge(std::string customerNumber, HistoryContext ctx, QWidget* parent = nullptr);
    void reload();
    const AgeingView& view() const { return view_; }

    QCheckBox* CheckOffice;  // "전체 고객"
    QTableWidget* Grid;
    QPushButton* BitBtnPrint;
    QPushButton* BitBtnClose;

private:
    std::string number_;
    HistoryContext ctx_;
    AgeingView view_;
};

// The windows as the program opens them.
void openHistory(QWidget* parent, const HistoryContext& ctx, const std::string& name,
                 const std::string& number);
void openReceivables(QWidget* parent, const HistoryContext& ctx, const std::string& name,
                     const std::string& number);

}  // namespace qd::orders::ui
