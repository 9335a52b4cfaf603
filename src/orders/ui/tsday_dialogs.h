// The daily order window's own dialogs: the customer search that starts a
// new order, the search in the day's listed orders, and the list of the
// day's cancelled orders with receiving one again.
#pragma once

#include "store/dates.h"
#include "store/table.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

class PickListModel;
class TSDayModel;

inline constexpr const char* kScanCaption = " 고객검색";
inline constexpr const char* kScanPlace = "TSDayScan";
inline constexpr const char* kScanAutoCaption = "검색결과가 한건이면 바로 접수입력으로 넘어갑니다.";
inline constexpr const char* kFoundCaption = " 접수고객찾기";
inline constexpr const char* kDelListCaption = " 접수취소내역";
inline constexpr const char* kDelListPlace = "TSDayDelList4";
inline constexpr const char* kNothingToCancel = "취소할 자료가 없습니다.\r\r확인 후 다시 작업바랍니다.";

// " 고객검색": finds the customer of a new order. "/" + number seeks the
// customer number, "?" + text the address; any other text is a name,
// department, telephone or mobile.
class TFormTSDayScan : public QDialog {
    Q_OBJECT
public:
    enum class Result { Cancel, Found, New };

    // customers: the window's TBM.DBF handle; its filter is cleared again.
    TFormTSDayScan(store::Table& customers, const std::string& programLog,
                   QWidget* parent = nullptr);
    ~TFormTSDayScan() override;

    // Enter in the search field.
    void search();
    int rowCount() const;

    Result result() const { return result_; }
    std::string customerNumber() const { return number_; }  // Found: SLM05 as stored
    std::string searchText() const;                          // New: the text, trimmed

    controls::TxEdit* EditSearch = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelInfo = nullptr;
    QTableView* GridCustomer = nullptr;
    QCheckBox* CheckBoxAuto = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnNew = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void choose();
    void moveRow(int step);
    // A row was chosen with the arrows since the last search and the text
    // was not changed since: Enter in the search field takes that row.
    bool rowPicked_ = false;

    store::Table& tbm_;
    std::string programLog_;
    PickListModel* model_ = nullptr;
    std::vector<std::string> numbers_;  // SLM05 of each row
    Result result_ = Result::Cancel;
    std::string number_;
};

// " 접수고객찾기": the typed text within the listed orders' name, driver,
// origin and destination; Enter from the first order, "계속찾기[F12]" from
// the one after the current.
class TFormTSDayFound : public QDialog {
    Q_OBJECT
public:
    TFormTSDayFound(const TSDayModel& list, std::function<int()> currentRow,
                    std::function<void(int)> moveTo, QWidget* parent = nullptr);

    // Returns the row found, or -1.
    int find(bool fromNext);

    controls::TxEdit* EditFind = nullptr;
    QLabel* LabelResult = nullptr;
    QPushButton* BitBtnNext = nullptr;
    QPushButton* BitBtnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TSDayModel& list_;
    std::function<int()> current_;
    std::function<void(int)> moveTo_;
};

// " 접수취소내역": the cancelled orders of a day, in sequence order.
class TFormTSDayDelList : public QDialog {
    Q_OBJECT
public:
    TFormTSDayDelList(const std::string& programFolder, const std::string& dataFolder,
                      const Date& day, bool fullCommit, QWidget* parent = nullptr);
    ~TFormTSDayDelList() override;

    // "보 고 서[F9]": the report of the cancelled orders. Empty: the operator
    // is told that report printing is not set up.
    std::function<void(QWidget* parent)> printReport;

    void reload();
    int rowCount() const;
    // "재접수[F4]" on the current row (after the question).
    void receiveAgain();

    QTableView* GridDel = nullptr;
    QPushButton* BitBtnReport = nullptr;
    QPushButton* BitBtnAgain = nullptr;
    QPushButton* BitBtnClose = nullptr;

signals:
    // An order was received again: the daily list reads the day again.
    void received(const QString& orderNumber);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;

private:
    std::string programLog_;
    std::string dataFolder_;
    Date day_;
    bool fullCommit_;
    store::Table t_;
    PickListModel* model_ = nullptr;
    struct Row {
        int recNo;
        std::string number;
    };
    std::vector<Row> rows_;
};

}  // namespace qd::orders::ui
