// The daily order processing window " 일별 접수처리": the live list of one
// day's orders in four modes, the order and customer under the cursor, and
// the operator's actions on the day: a new order through the customer
// search, change, cancel, dispatch, pickup, delivery, texts, labels, the
// cancelled orders, and the tools on the day file.
//
// The window is created once and hidden, not freed: showing it opens its
// tables on today's date, closing closes them. The list refreshes every
// 3 seconds; the refresh pauses while any dialog of the window is open.
// Every action on an order goes through progress_apply.h, which reads the
// order again under its lock; what changed meanwhile is told, not
// overwritten.
#pragma once

#include "orders/daily.h"
#include "drivers/driver_day.h"
#include "orders/progress.h"
#include "orders/progress_texts.h"
#include "orders/settings.h"
#include "orders/ui/progress_dialogs.h"
#include "store/dates.h"
#include "store/table.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

namespace qd {
class ProgressTables;
}

namespace qd::orders::ui {

class TSDayModel;
class TFormTSDayAlarm;
class TFormTSDayMenu;
class TFormDRCostScanAuto;

inline constexpr const char* kDayWindowCaption = " 일별 접수처리";
inline constexpr const char* kDayPlace = "TSDAY5";  // position, grid layout, options
inline constexpr int kDayRefreshMs = 3000;

// The reports the window asks for.
enum class DayReport {
    Orders,      // "금일 주문내역서 ( date )"
    Deliveries,  // "배달자별 배달내역서" / "금일 배달내역서" (the driver range dialog first)
    Cancelled,   // "금일 주문취소내역서 ( date )"
};

// The columns and titles of "엑셀저장".
struct ExportColumn {
    const char* field;
    const char* title;
};
const std::vector<ExportColumn>& dayExportColumns();

// The windows of other parts that the daily window opens. A slot left empty
// tells the operator that the part is not set up yet (texts are shown in
// the window that says they were not sent).
struct TSDayHooks {
    // "배차현황", and dispatch when TSS_BChaMode asks for the board: the
    // driver board on the day, with the order to dispatch (may be empty).
    std::function<void(QWidget* parent, const Date& day, const std::string& orderNumber)>
        showBoard;
    // "배차업무[F5]" with TSS_BChaMode "0": the driver pick list. Empty: the
    // order module's driver list.
    DriverPicker pickDriver;
    // "고객정보[F11]": the customer window on a customer; false when that
    // window is busy with a task of its own.
    std::function<bool(QWidget* parent, const std::string& customerNumber)> showCustomer;
    // "고객거래처": main partners of a customer (number, name, department).
    std::function<void(QWidget* parent, const std::string& number, const std::string& name,
                       const std::string& department)>
        showPartners;
    // "유명한곳": the famous places window. Empty: the program's one
    // famous places window (showFamous).
    std::function<void(QWidget* parent)> showFamous;
    // "접수현황", "배달현황", the cancelled orders' report.
    std::function<void(QWidget* parent, DayReport report, const Date& day)> printReport;
    // "엑셀저장": the export window on the day file (dayExportColumns()).
    std::function<void(QWidget* parent, const std::string& dayFilePath, const Date& day)>
        exportDay;
    // "환경설정": the order settings window; true when it was left with OK.
    std::function<bool(QWidget* parent)> editSettings;
    // A composed text for the SMS part. Empty: the program's SMS window.
    std::function<void(QWidget* parent, const SmsDraft& draft)> sendText;
    // A label to print, with the label memo of the label panel; true when
    // it was printed (a label that was not stays pending).
    std::function<bool(QWidget* parent, const LabelRequest& request, const std::string& memo)>
        printLabel;
    // A change the one-level undo of the driver board may take back.
    std::function<void(const UndoMark& mark)> changeMade;
};

struct TSDayContext {
    std::string programFolder;  // empty: programFolder()
    std::string dataFolder;     // empty: the program folder's data folder
    TSDayHooks hooks;
};

// The order under the cursor, as other windows ask for it.
struct DayOrderRef {
    Date day;
    std::string number;  // TSD00
    int recNo = 0;
    std::string driver;  // TSD05 as listed
};

class TFormTSDay : public QWidget {
    Q_OBJECT
public:
    explicit TFormTSDay(TSDayContext context = {}, QWidget* parent = nullptr);
    ~TFormTSDay() override;

    void setHooks(TSDayHooks hooks);

    // Opens the tables, starts the drivers' day where it is over, loads
    // today and starts the refresh; called when the window is shown. False
    // when a table could not be opened (the operator was told).
    bool start();

    // ---- what other windows use ----
    Date shownDate() const { return shown_; }
    std::optional<DayOrderRef> currentOrder() const;
    // The list read again now (another window wrote).
    void refreshNow();
    // Holds the live refresh (while another window's dialog works on the
    // day) and lets it go again; holds count.
    void holdRefresh(bool hold);
    // An order window saved an order: the list is read again, and with
    // printLabel the order's label is printed.
    void orderSaved(const std::string& orderNumber, bool newOrder, bool printLabel);
    // A dispatch on the driver board went through: with TSS_SMS2Gisa on the
    // order is texted as "기사문자[F7]" does.
    void textAfterBoardDispatch(QWidget* parent, const Date& day, const std::string& orderNumber);
    // The label of an order of the shown day given by number (nothing when
    // it is not there).
    void printLabelOf(const std::string& orderNumber);

    // ---- state ----
    TSDayModel* model() const { return model_; }
    const TTSSet& settings() const { return set_; }
    bool refreshRunning() const;  // the 3-second timer is active
    bool liveRefresh() const { return live_; }  // the clock is not stopped
    int currentRow() const;
    void setCurrentRow(int row);
    void loadDate(const Date& day);
    void setListMode(ListMode mode);
    // One live refresh, as the timer does it.
    void tick();
    QLineEdit* detail(const std::string& field) const;
    TFormTSDayAlarm* alarmWindow() const { return alarm_window_; }

    // ---- actions ----
    void newOrder();            // "접수입력[sBar]"
    void changeOrder();         // "접수변경[F3]"
    void cancelCurrentOrder();  // "접수취소[F4]"
    void dispatch();            // "배차업무[F5]"
    void delivery();            // "배달완료[F6]"
    void textDriver();          // "기사문자[F7]"
    void pickup();              // "픽업처리[F8]"
    void printLabel();          // "라벨출력[F9]"
    void showCustomer();        // "고객정보[F11]"
    void findInOrders();        // "고객검색[F12]"
    void sendWork();            // "전송업무"
    void textCustomer();        // "고객문자"
    void showCancelled();       // cancelled orders
    void recoverHistory();      // menu 1
    void renumber();            // menu 2
    void renumberOrderNumbers();  // menu 3
    void showAlarm();           // "알람상태"
    void confirmedDayWork(const char* question, const std::function<void()>& work);

    // Top row.
    QPushButton* ButtonClock = nullptr;
    QPushButton* ButtonPrev = nullptr;
    QPushButton* ButtonNext = nullptr;
    QPushButton* ButtonToday = nullptr;
    QPushButton* ButtonCalendar = nullptr;
    QPushButton* ButtonMode = nullptr;
    QPushButton* ButtonSum = nullptr;
    QPushButton* ButtonDelList = nullptr;
    QPushButton* ButtonAlarm = nullptr;
    QPushButton* ButtonBoard = nullptr;
    QPushButton* ButtonFamous = nullptr;
    QPushButton* ButtonPartners = nullptr;
    QTableView* DBGrid1 = nullptr;
    // Function keys.
    QPushButton* BitBtnNew = nullptr;
    QPushButton* BitBtnChange = nullptr;
    QPushButton* BitBtnCancel = nullptr;
    QPushButton* BitBtnDispatch = nullptr;
    QPushButton* BitBtnDelivery = nullptr;
    QPushButton* BitBtnDriverText = nullptr;
    QPushButton* BitBtnPickup = nullptr;
    QPushButton* BitBtnLabel = nullptr;
    QPushButton* BitBtnCustomer = nullptr;
    QPushButton* BitBtnFind = nullptr;
    QPushButton* BitBtnOrdersReport = nullptr;
    QPushButton* BitBtnDeliveryReport = nullptr;
    QPushButton* BitBtnSendWork = nullptr;
    QPushButton* BitBtnCostScan = nullptr;
    QPushButton* BitBtnExport = nullptr;
    QPushButton* BitBtnSettings = nullptr;
    QPushButton* BitBtnClose = nullptr;
    // Detail panel.
    QStackedWidget* PanelStack = nullptr;
    QPushButton* SpeedButtonHistory = nullptr;
    QPushButton* SpeedButtonMemo = nullptr;
    QPushButton* SpeedButtonPicture = nullptr;
    QPushButton* SpeedButtonCustomerText = nullptr;
    // Message panel.
    QLabel* LabelTo = nullptr;
    QPlainTextEdit* MemoMessage = nullptr;
    QLabel* LabelBytes = nullptr;
    QPlainTextEdit* MemoDriver = nullptr;
    QLabel* LabelDetails = nullptr;
    QPushButton* BitBtnPack = nullptr;
    QPushButton* BitBtnSendText = nullptr;
    QPushButton* BitBtnCloseText = nullptr;
    QCheckBox* CheckBoxAutoSMS = nullptr;
    // Label panel.
    QPlainTextEdit* MemoLabelDriver = nullptr;
    QLabel* LabelLabelDetails = nullptr;
    QPlainTextEdit* MemoLabel = nullptr;
    QPushButton* BitBtnLabelPack = nullptr;
    QPushButton* BitBtnLabelCopy = nullptr;
    QPushButton* BitBtnLabelClear = nullptr;
    QPushButton* BitBtnLabelPrint = nullptr;
    QPushButton* BitBtnCloseLabel = nullptr;
    QCheckBox* CheckBoxAutoBIL = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Stops the live refresh while a dialog of the window is open.
    class Pause {
    public:
        explicit Pause(TFormTSDay& w) : w_(w) { w_.holdRefresh(true); }
        ~Pause() { w_.holdRefresh(false); }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        TFormTSDay& w_;
    };

    void build();
    QWidget* buildDetailPanel();
    QWidget* buildMessagePanel();
    QWidget* buildLabelPanel();
    bool handleKey(QKeyEvent* event);
    void openTables();
    void closeTables();
    void readSettings();
    void applyRights();
    void updateTimer();
    void showClock();
    void showSum();
    void showMode();
    void showPanel();
    void goLast();
    void restoreRecord(int recNo, int fallbackRow);
    const OrderRecord* current(const char* emptyMessage);
    OrderRef refOf(int row) const;
    std::optional<std::string> seenDriverOf(const OrderRecord& o) const;
    std::optional<Customer> customerOf(const OrderRecord& o);
    ProgressTables& tables();
    // After an action: the outcome told, notices shown, the list read again.
    bool finish(const ProgressResult& r);
    void actionFailed(const std::exception& e);  // told, and the list read again
    void openOrderWindow(TFormTSDayMenu* w);

    // Texts and labels.
    void composeDriverText(const OrderRecord& o, bool toAll);
    void deliverText(const SmsDraft& draft);
    bool printLabelFor(const OrderRecord& o);
    void openMessagePanel(const OrderRecord& o, const std::optional<Customer>& c,
                          const std::string& message, bool toAll);
    void sendPanelText();
    void openLabelPanel(const OrderRecord& o);
    void printPanelLabel();
    void closePanel();
    void showBytes();
    std::string driverMemo(const std::string& driver) const;
    std::string routeNote(const OrderRecord& o);

    TSDayContext ctx_;
    std::string programLog_, dataLog_;
    TTSSet set_;
    bool started_ = false;
    bool live_ = true;
    int holds_ = 0;
    bool sumOn_ = true;
    bool fullCommit_ = true;
    Date shown_;
    QColor windowColour_;

    store::Table tbm_, tsh_, dra_, tbd_, alarmTable_;
    std::unique_ptr<ProgressTables> tables_;
    TSDayModel* model_ = nullptr;
    QTimer* timer_ = nullptr;
    TFormTSDayAlarm* alarm_window_ = nullptr;
    QPointer<TFormDRCostScanAuto> costScan_;
    std::map<std::string, QLineEdit*> details_;
    std::map<QPushButton*, int> keys_;  // function-key buttons and their keys

    // The order the message or label panel is about.
    std::optional<OrderRecord> panelOrder_;
    std::optional<Customer> panelCustomer_;
    bool panelToAll_ = false;
};

}  // namespace qd::orders::ui
