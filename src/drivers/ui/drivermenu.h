// The driver board " 배달자 당일운행내역조회 / 선택": the active drivers in a
// left and a right list by their board side, each with its current run,
// status and the day's runs and fares, and below them the day's orders of
// the driver being followed. From here the operator changes a driver's
// status, completes a delivery, undoes the last change, chooses a driver's
// next stop, counts the day again, texts a driver and gives the daily
// window's current order to a driver.
//
// The board opens its own handles when shown (all drivers, the two lists,
// the day's orders of the daily window's date) and closes them when closed;
// it never touches the daily window's tables. Every 4 seconds it moves
// drivers whose day is over to today and reads its lists again; the clock
// stops while a message or another window of the board is up.
#pragma once

#include "drivers/ui/board_host.h"
#include "orders/driver_runs.h"
#include "orders/order_record.h"
#include "orders/progress.h"
#include "orders/progress_apply.h"
#include "store/dates.h"
#include "store/table.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;

namespace qd::controls {
class TxEdit;
}

namespace qd::drivers::ui {

// A column of a board list: its field, title and width.
struct BoardColumn {
    QString field;
    QString title;
    int width = 80;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// The rows of a driver list.
class DriverListModel : public QAbstractTableModel {
public:
    explicit DriverListModel(std::vector<BoardColumn> columns, QObject* parent = nullptr);
    void setRows(std::vector<DriverRecord> rows);
    const std::vector<DriverRecord>& rows() const { return rows_; }
    const std::vector<BoardColumn>& columns() const { return columns_; }
    int rowOfRecord(int recNo) const;  // -1 when not listed
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    std::vector<BoardColumn> columns_;
    std::vector<DriverRecord> rows_;
};

// The rows of the lower list: the followed driver's orders.
class BoardOrderModel : public QAbstractTableModel {
public:
    struct Row {
        NumberedOrder order;
        QStringList cells;
    };
    explicit BoardOrderModel(std::vector<BoardColumn> columns, QObject* parent = nullptr);
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<BoardColumn>& columns() const { return columns_; }
    int rowOfRecord(int recNo) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    std::vector<BoardColumn> columns_;
    std::vector<Row> rows_;
};

class TFormTSDriverMenu : public QWidget {
    Q_OBJECT
public:
    enum class Side { Left, Right };

    explicit TFormTSDriverMenu(BoardContext context, QWidget* parent = nullptr);
    ~TFormTSDriverMenu() override;

    // Open between showing and closing.
    bool isOpen() const { return open_; }
    const Date& boardDate() const { return boardDate_; }
    Side currentSide() const { return side_; }
    bool clockRunning() const;
    // The last change that one "6이전" gives back (driver empty: none).
    const UndoMark& undoMark() const { return undo_; }
    // A change made elsewhere (the daily window's dispatch, delivery, ...)
    // becomes the one "6이전" gives back.
    void rememberChange(const UndoMark& mark) { undo_ = mark; }

    // The current driver of a list / the lower list's current order.
    std::optional<DriverRecord> currentDriver(Side side) const;
    std::optional<NumberedOrder> currentOrder() const;
    // The driver the lower list follows (trimmed).
    const std::string& followedDriver() const { return followed_; }
    // Puts a list on the named driver; false when it does not list him.
    bool selectDriver(Side side, const std::string& name);
    bool selectOrder(const std::string& orderNumber);

    // ---- actions (keys, buttons and menus reach these) ----
    void refresh();  // the 4-second tick
    void changeStatus(Side side, StatusChange change);
    void statusButton(StatusChange change) { changeStatus(side_, change); }
    void complete();  // "5완료"
    void undo();      // "6이전"
    void recount();   // "다시[F6]"
    void dispatch(Side side);  // "기사지정[F5]", double-click, Enter in the right list
    void textDriver();         // "SMS[F7]"
    void attendance();         // "근태[F11]"
    void editDrivers();        // "배달자관리[F9]": the drivers window, then the lists again
    void search(const QString& text);
    void setBoardFilter(BoardFilter filter);
    void toggleClock();
    void openCurrentOrder();
    // The stop list of a list's current driver (as its pop-up menu shows it)
    // and the choice of stop n of it.
    std::vector<Stop> stops(Side side);
    void chooseStop(Side side, int n);

    QTableView* view(Side side) const { return side == Side::Left ? LeftList : RightList; }

    // Controls.
    QGroupBox* GroupBoxSearch = nullptr;
    controls::TxEdit* EditSearch = nullptr;
    QGroupBox* GroupBoxStatus = nullptr;
    QPushButton* BitBtnWait = nullptr;       // "1대기"
    QPushButton* BitBtnRound = nullptr;      // "2왕복"
    QPushButton* BitBtnClockIn = nullptr;    // "3출근"
    QPushButton* BitBtnHome = nullptr;       // "4퇴근"
    QPushButton* BitBtnComplete = nullptr;   // "5완료"
    QPushButton* BitBtnUndo = nullptr;       // "6이전"
    QPushButton* BitBtnClock = nullptr;      // "현재시간"
    QPushButton* BitBtnAll = nullptr;        // "전체자료"
    QPushButton* BitBtnGoing = nullptr;      // "배달중→"
    QPushButton* BitBtnReturning = nullptr;  // "복귀중←"
    QPushButton* BitBtnWaiting = nullptr;    // "대기중"
    QPushButton* BitBtnManaged = nullptr;    // "관리중"
    QPushButton* BitBtnDispatch = nullptr;   // "기사지정[F5]"
    QPushButton* BitBtnRecount = nullptr;    // "다시[F6]"
    QPushButton* BitBtnSms = nullptr;        // "SMS[F7]"
    QPushButton* BitBtnAttend = nullptr;     // "근태[F11]"
    QPushButton* BitBtnDrivers = nullptr;    // "배달자관리[F9]"
    QPushButton* BitBtnClose = nullptr;      // "완료[Esc]"
    QTableView* LeftList = nullptr;
    QTableView* RightList = nullptr;
    QTableView* OrderList = nullptr;
    QLabel* LabelState = nullptr;  // what the last refresh could not read
    QSplitter* Splitter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Pause;
    friend class Pause;

    void build();
    bool start();
    void finish();
    bool handleKey(QObject* watched, QKeyEvent* key);

    void applyDriverFilter(Side side);
    void readDrivers(Side side, std::optional<int> keepRec);
    void readOrders(bool toLast);
    void follow(Side side, bool toLast);
    std::optional<Side> focusedSide() const;
    void driverRowChanged(Side side);
    void showDriverMenu(Side side, const QPoint& at);
    void showOrderMenu(const QPoint& at);
    void reportEngine(const std::exception& e);
    // The outcome of an action: its message, the database failure notice, the
    // undo mark it leaves; then the lists and the daily window are read again.
    void finishAction(const ProgressResult& r, bool refreshDaily);
    void inform(const std::string& text);
    bool ask(const std::string& text);
    void composeDispatchText(ProgressTables& t, const std::string& number);

    BoardContext ctx_;
    std::string programLog_;
    bool open_ = false;
    bool clockStopped_ = false;
    bool reading_ = false;
    Date boardDate_;
    Side side_ = Side::Left;
    std::string followed_;
    UndoMark undo_;
    std::vector<Stop> lastStops_;  // the stops of the last pop-up
    std::string lastStopsDriver_;

    struct ListSpec {
        std::string order = "TBD01";
        BoundFilter filter;  // empty expression: every driver
    };
    ListSpec spec_[2];

    store::Table all_, left_, right_, orders_;
    std::unique_ptr<ProgressTables> tables_;
    QTimer* timer_ = nullptr;
    DriverListModel* leftModel_ = nullptr;
    DriverListModel* rightModel_ = nullptr;
    BoardOrderModel* orderModel_ = nullptr;
    QButtonGroup* filterGroup_ = nullptr;
    QWidget* leftPanel_ = nullptr;
};

}  // namespace qd::drivers::ui
