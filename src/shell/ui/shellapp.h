// The running program: the main window, the tables it owns, the caller-ID
// window it lends the call log to, and what later starts of the program ask
// for.
#pragma once

#include "shell/instance.h"
#include "shell/replies.h"
#include "shell/startup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "store/ui/login.h"

class QWidget;

#include <memory>
#include <optional>
#include <string>

namespace qd::cid::ui {
class TFormSLCallerMain;
}
namespace qd::orders::ui {
class TFormTSDay;
}
namespace qd::consult::ui {
class TFormSLFront;
}
namespace qd::drivers::ui {
class TFormTSDriverMenu;
}

namespace qd::shell::ui {

class TFormMainDODorede;
class SmsLinks;

class ShellApp : public QObject {
    Q_OBJECT
public:
    explicit ShellApp(std::string programFolder, QObject* parent = nullptr);
    ~ShellApp() override;

    TFormMainDODorede* mainWindow() const { return main_.get(); }
    // Null before start().
    cid::ui::TFormSLCallerMain* callerWindow() const { return caller_.get(); }
    // The daily order window and the driver board, created hidden at start;
    // null before start().
    orders::ui::TFormTSDay* dailyWindow() const { return daily_.get(); }
    // The consultation log, created hidden at start; null before start().
    consult::ui::TFormSLFront* consultWindow() const { return front_.get(); }
    drivers::ui::TFormTSDriverMenu* driverBoard() const { return board_.get(); }
    MainTables& tables() { return tables_; }
    const StartResult& startResult() const { return started_; }
    const std::string& dataFolder() const { return dataFolder_; }

    // Shows the main window, creates the caller-ID window with the host
    // operations, opens the tables and, when caller ID can work, starts the
    // caller-ID sources; the caller-ID window is shown either way. Creates
    // the daily order window and the driver board (both hidden) and binds
    // them to each other and to the order windows. From here on calls are
    // taken (takingCalls). Only then is anything said or asked: that the
    // data folder holds no tables, a table cannot be opened or the call log
    // is of an older layout; that the data folder's mount cannot carry
    // record locks to the other PCs (qd::unsafeShareText); where the rights
    // come from (a notice) or the sign-in, which does not block the caller-ID
    // window. Until the operator has signed in the windows that need rights
    // do not open (the sign-in comes forward instead); a cancelled sign-in
    // ends the program. Then the order drafts are offered.
    void start();
    // True while the operator is asked to sign in.
    bool awaitingSignIn() const { return !signIn_.isNull(); }
    // The order drafts kept when the program was last stopped with order
    // windows open: one question each; yes reopens the window filled with
    // the draft (first telling when the order was changed or removed
    // meanwhile), yes or no removes the draft file. A draft that cannot be
    // read or whose window cannot open stays.
    void offerOrderDrafts();
    // A request of a later start of the program: "show", "call NUMBER
    // [LINE]", "calls FILE". A call is answered with its outcome (recorded
    // or not, and why); the other requests have none.
    std::optional<InstanceReply> handleRequest(const InstanceRequest& request);
    // Hides the driver board and the daily window (they close their
    // tables), stops the caller-ID sources and closes the tables (customer
    // table first), with the wait cursor.
    void shutdown();

public slots:
    void showCallerWindow();
    // Shows and raises the daily order window (the main window's menu).
    void showDailyWindow();
    // Shows and raises the driver board; a board open on another date than
    // the daily window's is opened again on that date.
    void showDriverBoard();
    // The order window for the latest call (the main window's button).
    void openLatestCallOrder();

signals:
    // Call reception runs: calls are recorded and requests can be answered,
    // whatever start() says or asks after.
    void takingCalls();
    // The caller-ID window is to be shown: the main window's button, or a
    // later start of the program.
    void callerWindowRequested();
    // The order window for the latest call (the button showing a caller).
    void latestCallOrderRequested();

private:
    // Enables the menu's commands this program and its data folder can carry
    // out now; the others are greyed with the reason in their tooltip.
    void updateMenu();
    // "자료 폴더 설정": takes effect at the next start.
    void chooseDataFolder();
    bool supervisor() const;
    // The window a dialog opened from the menu belongs to.
    QWidget* dialogParent() const;
    void bindHost();
    void createDayWindows();
    // The order window of a call, brought forward when open. False when it
    // could not be opened (the operator was told).
    bool openCallOrder(const std::string& serial, const std::string& line,
                       const std::string& phone, const std::string& custNo,
                       const std::string& date);
    void writeCallList(const std::string& fileName);
    // " 신규B": the caller as a new customer in the customer window. False
    // when that window cannot take him now (the operator was told).
    bool registerCaller(const std::string& phone);
    // Says what start() found and settles the operator's rights.
    void tellAtStart();
    // True when a window that needs rights may open now; otherwise the
    // sign-in comes forward.
    bool mayOpen();

    std::string programFolder_;
    std::string dataFolder_;
    // The SMS sender outlives every window that sends through it.
    std::unique_ptr<SmsLinks> sms_;
    std::unique_ptr<TFormMainDODorede> main_;
    std::unique_ptr<cid::ui::TFormSLCallerMain> caller_;
    std::unique_ptr<consult::ui::TFormSLFront> front_;
    // The board reaches the daily window: declared after it, it is freed first.
    std::unique_ptr<orders::ui::TFormTSDay> daily_;
    std::unique_ptr<drivers::ui::TFormTSDriverMenu> board_;
    MainTables tables_;
    StartResult started_;
    // The sign-in window while the operator has not signed in.
    QPointer<qd::ui::TFormSLLogin> signIn_;
};

// The program is asked to stop (a signal): no questions. Each open order
// window's typed form is kept as a draft in programLog that the next start
// offers, then open message and sign-in windows are answered with cancel.
void stopWithoutQuestions(const std::string& programLog);

// Why a menu command is greyed before the operator has signed in.
extern const char* const kSignInFirstText;
// Said when " 신규B" finds the customer window in the middle of an entry.
extern const char* const kCustomerEntryBusyText;
// Text of the information window shown when the data folder holds no tables.
QString noTablesText(const std::string& dataFolder);
// Text shown when the call log has an older layout.
QString oldCallLogText();

}  // namespace qd::shell::ui
