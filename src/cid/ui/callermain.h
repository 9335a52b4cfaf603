// The caller-ID window " CID 수신내역": every incoming call and SMS passes
// through it. It holds the call list (the newest calls of the call log), the
// two panes with the current and the previous call, and carries out what a
// live call asks for: bringing the window up, the colour change, the
// auto-close question, the large pop-up, the away notification and the
// latest caller on the main window's button.
//
// The window owns no table: the host lends it the call log. It owns the
// serial ports of the units (COM1 ... COM5, opened by StartSources as the
// settings say); their calls come in through unitCall(), their check answers
// through unitAnswered().
#pragma once

#include "cid/call_commands.h"
#include "cid/call_host.h"
#include "cid/call_log.h"
#include "cid/call_report.h"
#include "cid/call_settings.h"
#include "cid/call_show.h"
#include "cid/call_source.h"
#include "cid/unit_types.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

namespace qd::platform {
class SerialUnitPorts;
}

namespace qd::cid::ui {

class TFormSLCallerBig;
class TFormSLCallerYN;

inline constexpr const char* kCallerCaption = " CID 수신내역";
inline constexpr const char* kCallerPositionName = "RODurizi7";
// The line of a call rung from the command line when it names none.
inline constexpr const char* kTestLineName = "시험";
// Period of the look at the shared call log.
inline constexpr int kNetworkPollMs = 3000;

// The call list: one row per call, 14 columns, drawn on demand.
class CallListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setRows(std::vector<CallRow> rows);
    // Adds a row at the end; its index.
    int appendRow(const CallRow& row);
    const CallRow& row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    int size() const { return static_cast<int>(rows_.size()); }
    // The row of a record, searched from the end over at most `last` rows; -1.
    int findRecord(int recno, int last) const;
    // The record flag of a row (its date cell turns yellow for "B").
    void setBuffered(int i, const std::string& flag);
    // What another PC may have changed in a call: customer, name, address,
    // mode, summary and record flag.
    void refreshRow(int i, const CallRow& from);
    // The text of a cell (the summary with its line breaks).
    QString cellText(int row, int column) const;

private:
    std::vector<CallRow> rows_;
};

class TFormSLCallerMain : public QWidget {
    Q_OBJECT
public:
    // Program folder: this PC's settings (LOG/SLCALLER.INI, window place);
    // data folder: the pop-up's shared settings and the pictures.
    TFormSLCallerMain(std::string programFolder, std::string dataFolder,
                      QWidget* parent = nullptr);
    ~TFormSLCallerMain() override;

    // The plain side: host operations, settings, the call log.
    CallReception& reception() { return reception_; }
    CallerHost& host() { return reception_.host; }
    const CallerSettings& settings() const { return reception_.settings; }

    // The call log the host lends (open, layout checked); null when it was
    // closed. The network poll starts from its present count.
    void setCallTable(store::Table* log);

    // Reads SLCALLER.INI and lays the window out.
    void LoadCallerSettings();
    // Opens the unit ports (reported in the left pane), sends the start-up
    // report when a server is set and, on the first start, loads the list
    // and shows its last call.
    void StartSources(bool firstStart);
    // Fills the list with the newest calls of the call log.
    void LoadCallList();
    // Store, list and show one call / SMS. A failure of the call log is told
    // to the operator (the outcome is then Discarded).
    CallOutcome RecordCall(const IncomingCall& call);
    CallOutcome RecordSms(const IncomingSms& sms);
    // Writes a call into the panes and, for a live call, reacts.
    void ShowCall(const ShowRequest& request);

    // Closes the unit ports and stops the other call sources (before the
    // settings change).
    void StopSources();
    // The call sources StartSources started as the settings say (serial
    // units, NCID, Asterisk, KT, LG U+); each one's state shows in the label
    // under the list.
    const std::vector<std::unique_ptr<CallSource>>& callSources() const { return sources_; }
    // After a change of settings: every source logs out, and once all did
    // (or SourceRestart::kLogoutTimeoutMs passed) StartSources runs again,
    // from the event loop. A request while one is under way joins it.
    void RestartSources();
    bool restarting() const { return startPending_ || (restart_ && restart_->busy()); }
    QString sourcesText() const;
    // A call a source reports again after the fact: listed when it was not
    // stored yet, never shown as a live call.
    void RecordReplay(const IncomingCall& call);
    // Dials on the first connected source that can; without one the number
    // goes to the desktop as a tel: link. False when neither could take it.
    bool DialNumber(const std::string& number);
    // A source made elsewhere (a simulated one) joins the started ones.
    void addCallSource(std::unique_ptr<CallSource> source);
    // The unit ports the window owns (the unit check runs on them).
    platform::SerialUnitPorts* serialPorts() const { return ports_; }

    // Opening the unit ports some other way (a source without ports): the
    // unit type, whether the PC's clock wins over the unit's, COM1..COM5 in
    // use; for each port in use whether it opened. Unbound: the window's own
    // serial ports are opened.
    using UnitPortStarter = std::function<std::vector<std::pair<int, bool>>(
        UnitType type, bool pcClock, const std::array<bool, kLastUnitPort>& inUse)>;
    UnitPortStarter StartUnitPorts;
    // The away notification SMS (goes out without the operator). Unbound
    // (no SMS sender on this PC), each notice is a line in the left pane.
    std::function<void(const AwayNotice&)> OnAwayNotice;
    // Sending the start-up report; its answer is not used.
    std::function<void(const FormPost&)> OnFormPost;
    // Sent in the start-up report.
    std::string installationId;

    // The network poll stops while one of this window's commands runs and
    // goes on afterwards; other windows' modal dialogs do not stop it.
    void pauseNetwork();
    void resumeNetwork();
    bool networkRunning() const;

    bool busy() const { return busy_; }
    // Why the last RecordCall or RecordSms stored nothing although its
    // number was kept (the call log failed, or is not lent); empty otherwise.
    const std::string& lastRecordError() const { return lastRecordError_; }
    const LatestCall& latestCall() const { return latest_; }
    CallListModel* model() const { return model_; }
    // The current list row, -1 when there is none.
    int currentRow() const;
    TFormSLCallerBig* popUp() const { return big_.get(); }
    TFormSLCallerYN* autoCloseQuestion() const { return yn_.get(); }
    // The pane of the current call and of the one before (they swap with
    // the narrow layout).
    QPlainTextEdit* currentPane() const;
    QPlainTextEdit* previousPane() const;
    PaneColour paneColour() const { return paneColour_; }

    QWidget* PanelMenu1 = nullptr;  // button rows: wide and narrow layout
    QWidget* PanelMenu2 = nullptr;
    // The order buttons of both rows (the same command each).
    QPushButton* AdvSmoothButton1New = nullptr;  // " 신규A[F2]"
    QPushButton* AdvSmoothButton1Cop = nullptr;  // " 신규B[F3]"
    QPushButton* AdvSmoothButton1Inf = nullptr;  // " 정보[F5]"
    QPushButton* AdvSmoothButton2New = nullptr;
    QPushButton* AdvSmoothButton2Cop = nullptr;
    QPushButton* AdvSmoothButton2Inf = nullptr;
    // " 상담[F4]" of each row: enabled while a call is selected and the host
    // has the consultation log.
    QPushButton* AdvSmoothButton1Fro = nullptr;
    QPushButton* AdvSmoothButton2Fro = nullptr;
    // " 라벨[F11]" of each row: enabled while a call is selected and the
    // host can print its label.
    QPushButton* AdvSmoothButton1Prt = nullptr;
    QPushButton* AdvSmoothButton1 = nullptr;
    // " 복사[F6]" and " 문자[F10]": enabled while a call is selected.
    QPushButton* AdvSmoothButton1Dup = nullptr;
    QPushButton* AdvSmoothButton2Dup = nullptr;
    QPushButton* AdvSmoothButton1Sms = nullptr;
    QPushButton* AdvSmoothButton2Sms = nullptr;
    // "  설정" (disabled while the program has no settings window), "  점검",
    // "  닫기".
    QPushButton* AdvSmoothButton1Set = nullptr;
    QPushButton* AdvSmoothButton2Set = nullptr;
    QPushButton* AdvSmoothButton1Chk = nullptr;
    QPushButton* AdvSmoothButton2Chk = nullptr;
    QPushButton* AdvSmoothButton1Esc = nullptr;
    QPushButton* AdvSmoothButton2Esc = nullptr;
    // The list's context menu; its items are brought up to date each time it
    // opens (updateMenu).
    QMenu* PopupMenuGrid = nullptr;
    QAction* menuAction(MenuCommand command) const;
    void updateMenu();
    QWidget* PanelMemo = nullptr;
    QStackedWidget* PageControlMemo = nullptr;  // left: display page, memo page
    QPlainTextEdit* MemoCID_L = nullptr;
    QPlainTextEdit* MemoCID_R = nullptr;
    QLabel* LabelMemoName = nullptr;
    QPlainTextEdit* MemoEdit = nullptr;
    QPushButton* SpeedButtonMemoSave = nullptr;
    QPushButton* SpeedButtonMemoExit = nullptr;
    QWidget* PanelGrid = nullptr;
    QTableView* GridCID = nullptr;

    // The customer whose memo the memo page holds (padded number), and mode.
    std::string memoCustNo;
    std::string memoMode;
    // An edit of the memo is under way (its save button is enabled).
    bool editingMemo() const;

    // The windows of the caller-ID settings, the call history, the yearly
    // summary and the period delete, opened modally; while one is empty its
    // command is disabled with a tooltip. Each is this program's window
    // unless replaced. OpenSettings: true when closed with OK.
    std::function<bool(QWidget* parent)> OpenSettings;
    std::function<void(QWidget* parent)> OpenHistory;
    std::function<void(QWidget* parent)> OpenSummary;
    std::function<void(QWidget* parent)> OpenPeriodDelete;
    // " 문자": the text to compose, for the program's SMS window (AutoSend
    // off). Unbound, the buttons are greyed.
    std::function<void(const AwayNotice& request)> OnSmsRequest;
    // The help page (default: the program's help window at the caller-ID
    // window's section).
    std::function<void()> OnHelp;

public slots:
    // A call rung by hand (the command line): RecordCall on the named line
    // ("시험" when none), now. Its outcome; Discarded with lastRecordError()
    // set when the call log could not take it.
    CallOutcome ringNumber(const QString& number, const QString& line = {});
    // A call cut out of a unit's bytes (recordFlag "B": from its memory).
    void unitCall(int port, int line, const QString& number, const QString& dateTime,
                  const QString& recordFlag);
    // A unit answered the check.
    void unitAnswered(int port, const QString& workingName);
    // One look at the shared call log: the current row read again, the calls
    // other PCs wrote listed and shown.
    void pollNetwork();
    // A memo saved in the pop-up; the memo page takes it when it shows that
    // customer.
    void memoSavedElsewhere(const QString& custNo, const QString& mode, const QString& text);
    // An order command on the current row (nothing without a data row); the
    // network poll waits meanwhile.
    void runCommand(CallCommand command);
    // A call whose record changed here (an order saved for it): its row is
    // read again from the call log.
    void refreshCall(const QString& serial);
    // A command of the list's context menu (nothing when it is disabled).
    void runMenu(MenuCommand command);
    // "  설정": the settings window; after OK the sources start again with
    // the new settings (the list stays).
    void openSettings();
    // "  점검": the unit check.
    void checkUnits();
    // The memo editor's "저장" and "취소".
    void saveMemo();
    void cancelMemo();

signals:
    // The caption of the main window's button: display number, CR LF, name.
    void latestCallerChanged(const QString& caption);
    // A live call asks for the program to come up.
    void applicationRestoreRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The window sees every key before its controls: the order keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCommandButtons();
    void buildMenu();
    void updateCommandButtons();
    void currentRowChanged(int row);
    void loadMemoOf(const CallRow& row);
    void startMemoEdit();
    void endMemoEdit();
    // Saves the memo being edited; false (still editing) when it was not
    // written. ask: a memo another PC saved meanwhile is offered to be
    // written over; otherwise it is told without waiting.
    bool storeMemo(bool ask);
    void copyCall(const CallRow& row);
    void sendText(const CallRow& row);
    void rescanCallers();
    void deleteCall(const CallRow& row);
    void repairSerials();
    void fetchMissedCalls();
    void exportList();
    void attachSource(CallSource& source);
    void updateLabelButtons();
    CommandButtons commandButtonsEnabled() const;
    void listDoubleClicked(const QModelIndex& index);
    void applyShow(const ShowOutcome& o);
    void setCurrentRow(int row);
    void addLeftPaneLines(const std::vector<std::string>& lines);
    void reportError(const QString& text);
    void networkTick();
    void fitColumns();
    void startCallSources();
    void stopCallSources();
    void updateSourcesLabel();

    std::string programFolder_;
    std::string programLog_;
    std::string dataFolder_;
    CallReception reception_;
    CallListModel* model_ = nullptr;
    QTimer* timerNetwork_ = nullptr;
    platform::SerialUnitPorts* ports_ = nullptr;
    int pauses_ = 0;
    bool shownOnce_ = false;
    bool busy_ = false;
    bool leftPaneFresh_ = true;
    std::string lastRecordError_;  // nothing written since the pane was cleared
    PaneColour paneColour_ = PaneColour::Black;
    LatestCall latest_;
    // After a call's row was read again: its pane follows a new link to a customer.
    void refreshPaneOf(const CallRow& before, const CallRow& now);
    std::unique_ptr<TFormSLCallerBig> big_;
    std::unique_ptr<TFormSLCallerYN> yn_;
    QLabel* LabelSources = nullptr;
    std::vector<std::unique_ptr<CallSource>> sources_;
    std::unique_ptr<SourceRestart> restart_;
    bool startPending_ = false;  // the restart's StartSources is on its way
    std::string memoLoaded_;     // the memo as loaded: a save is checked against it
    bool editingMemo_ = false;
    bool fillingMemo_ = false;   // the editor is being filled, not typed in
};

}  // namespace qd::cid::ui
