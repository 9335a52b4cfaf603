// The small main window: one large button that stays on top, and the
// notification-area icon the program lives in while its windows are hidden.
#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolButton;

namespace qd::shell::ui {

inline constexpr const char* kApplicationTitle = "발신자표시(CID)";
inline constexpr const char* kCallerButtonCaption = "발신자표시";
// The icon menu's item (and the window's own right-click menu) that shows
// the daily order window.
inline constexpr const char* kDailyMenuCaption = "일별 접수처리";

// Puts a command that this program cannot carry out yet out of reach: it
// stays in its menu, greyed, and says why in its tooltip (never a message
// after the operator chose it).
void setNotAvailable(QAction* action, const QString& why);
// A command that can be carried out (its tooltip cleared).
void setAvailable(QAction* action);

class TFormMainDODorede : public QWidget {
    Q_OBJECT
public:
    explicit TFormMainDODorede(QWidget* parent = nullptr);
    ~TFormMainDODorede() override;

    QToolButton* SpeedButtonCaller = nullptr;
    // "메뉴": the same menu as the notification-area icon's, on the window.
    QToolButton* ButtonMenu = nullptr;
    // Null when this desktop has no notification area; the window then stays
    // visible and is never hidden into the icon.
    QSystemTrayIcon* CoolTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PopUpShowWindow = nullptr;
    QAction* PopUpHideWindow = nullptr;
    // The program's windows: "수신내역" (the caller-ID window), "일별 접수처리",
    // "배차현황" (the driver board), "고객관리".
    QAction* PopUpCaller = nullptr;
    QAction* PopUpDaily = nullptr;
    QAction* PopUpBoard = nullptr;
    QAction* PopUpCustomers = nullptr;
    QAction* PopUpAgeing = nullptr;  // "미수연령분석": the whole office's receivables by age
    // "설정": the windows that set an office up.
    QMenu* PopUpSetup = nullptr;
    QAction* PopUpDataFolder = nullptr;  // "자료 폴더 설정"
    // "발신자표시(CID) 설정": this PC's caller-ID settings window.
    QAction* PopUpCallerSettings = nullptr;
    QAction* PopUpDrivers = nullptr;     // "배달자 관리"
    QAction* PopUpRoutes = nullptr;      // "구간요금 관리"
    QAction* PopUpSmsSetup = nullptr;    // "문자서비스 설정": this PC's SMS account
    QMenu* PopUpLists = nullptr;         // "목록 관리": the small pick lists
    // "사용자 관리": the operators window, for a supervisor.
    QAction* PopUpUsers = nullptr;
    QAction* PopUpSettings = nullptr;    // "환경설정"
    QAction* PopUpHelp = nullptr;        // "도움말 [F1]"
    QAction* PopUpExit = nullptr;

    // The caller button shows the latest caller (an empty text puts back
    // "발신자표시").
    void setLatestCaller(const QString& caption);
    // The button works only while caller ID works.
    void setCallerEnabled(bool on);

    // Un-minimises, shows and raises the window (the icon menu's "화면 보이기",
    // and what a later start of the program asks for).
    void bringForward();
    // Minimises into the notification area (only when there is one).
    void hideToTray();

    // Text and title of the balloon shown whenever the window is hidden.
    static QString balloonTitle();
    static QString balloonText();

signals:
    // The caller-ID window is to be shown: the button with its plain caption.
    void callerWindowRequested();
    // The order window for the latest call: the button showing a caller.
    void latestCallOrderRequested();
    // The daily order window is to be shown: "일별 접수처리" of the menu.
    void dailyWindowRequested();
    // The driver board is to be shown: "배차현황" of the menu.
    void boardRequested();
    // The help page is to be shown: F1 or "도움말" of the menu.
    void helpRequested();
    // The operators window is to be shown: "사용자 관리" of the menu.
    void usersWindowRequested();
    // The window was closed: the program ends.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The caption as set, before a long line is cut to the button's width.
    QString callerCaption_;
    void onButtonClicked();
    void placeOnScreen();
};

}  // namespace qd::shell::ui
