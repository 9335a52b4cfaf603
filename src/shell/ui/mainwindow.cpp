#include "shell/ui/mainwindow.h"

#include "orders/ui/order_windows.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd::shell::ui {

namespace {
// The balloon's texts break lines with CR.
QString crToLf(QString s) {
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Catches F1 for the whole program. A window's own F1 shortcut is served
// before any key press is delivered, and a field that takes F1 accepts it
// before it reaches its window; so only an F1 nobody used arrives here at the
// window and asks for the help page.
class HelpKey : public QObject {
public:
    explicit HelpKey(TFormMainDODorede* main) : QObject(main), main_(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!static_cast<QWidget*>(watched)->isWindow()) return false;
        emit main_->helpRequested();
        return true;
    }

private:
    TFormMainDODorede* main_;
};

}  // namespace

TFormMainDODorede::TFormMainDODorede(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    // The auto-close question leaves windows named "FormMain..." alone.
    setObjectName("FormMainDODorede");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));

    SpeedButtonCaller = new QToolButton(this);
    SpeedButtonCaller->setObjectName("SpeedButtonCaller");
    SpeedButtonCaller->setText(QString::fromUtf8(kCallerButtonCaption));
    callerCaption_ = SpeedButtonCaller->text();
    SpeedButtonCaller->setMinimumSize(200, 56);
    SpeedButtonCaller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont f = SpeedButtonCaller->font();
    f.setPointSize(14);
    f.setBold(true);
    SpeedButtonCaller->setFont(f);
    connect(SpeedButtonCaller, &QToolButton::clicked, this, &TFormMainDODorede::onButtonClicked);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->setToolTipsVisible(true);  // a greyed command says why
    const auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        return a;
    };
    PopUpShowWindow = item(PopupMenu1, "PopUpShowWindow", "화면 보이기");
    QFont bold = PopUpShowWindow->font();
    bold.setBold(true);  // the default item
    PopUpShowWindow->setFont(bold);
    PopUpHideWindow = item(PopupMenu1, "PopUpHideWindow", "화면 감추기");
    PopupMenu1->addSeparator();
    PopUpCaller = item(PopupMenu1, "PopUpCaller", "수신내역");
    PopUpDaily = item(PopupMenu1, "PopUpDaily", kDailyMenuCaption);
    PopUpBoard = item(PopupMenu1, "PopUpBoard", "배차현황");
    PopUpCustomers = item(PopupMenu1, "PopUpCustomers", "고객관리");
    PopUpAgeing = item(PopupMenu1, "PopUpAgeing", "미수연령분석");
    PopupMenu1->addSeparator();
    PopUpSetup = PopupMenu1->addMenu(QString::fromUtf8("설정"));
    PopUpSetup->setObjectName("PopUpSetup");
    PopUpSetup->setToolTipsVisible(true);
    PopUpDataFolder = item(PopUpSetup, "PopUpDataFolder", "자료 폴더 설정");
    PopUpCallerSettings = item(PopUpSetup, "PopUpCallerSettings", "발신자표시(CID) 설정");
    PopUpDrivers = item(PopUpSetup, "PopUpDrivers", "배달자 관리");
    PopUpRoutes = item(PopUpSetup, "PopUpRoutes", "구간요금 관리");
    PopUpSmsSetup = item(PopUpSetup, "PopUpSmsSetup", "문자서비스 설정");
    PopUpLists = PopUpSetup->addMenu(QString::fromUtf8("목록 관리"));
    PopUpLists->setObjectName("PopUpLists");
    PopUpLists->setToolTipsVisible(true);
    PopUpUsers = item(PopupMenu1, "PopUpUsers", "사용자 관리");
    PopUpSettings = item(PopupMenu1, "PopUpSettings", "환경설정");
    PopUpHelp = item(PopupMenu1, "PopUpHelp", "도움말 [F1]");
    PopupMenu1->addSeparator();
    PopUpExit = item(PopupMenu1, "PopUpExit", "종료");
    connect(PopUpShowWindow, &QAction::triggered, this, &TFormMainDODorede::bringForward);
    connect(PopUpHideWindow, &QAction::triggered, this, &TFormMainDODorede::hideToTray);
    connect(PopUpCaller, &QAction::triggered, this, &TFormMainDODorede::callerWindowRequested);
    connect(PopUpDaily, &QAction::triggered, this, &TFormMainDODorede::dailyWindowRequested);
    connect(PopUpBoard, &QAction::triggered, this, &TFormMainDODorede::boardRequested);
    connect(PopUpUsers, &QAction::triggered, this, &TFormMainDODorede::usersWindowRequested);
    connect(PopUpHelp, &QAction::triggered, this, &TFormMainDODorede::helpRequested);
    connect(PopUpExit, &QAction::triggered, this, &QWidget::close);
    // Until the data folder's tables are open (the program sets them).
    setNotAvailable(PopUpCustomers, QString::fromUtf8("자료 폴더에 테이블이 없습니다."));
    setNotAvailable(PopUpAgeing, QString::fromUtf8("자료 폴더에 테이블이 없습니다."));
    setNotAvailable(PopUpSettings, QString::fromUtf8("자료 폴더에 테이블이 없습니다."));

    // F1 anywhere in the program's windows opens the help page, this window
    // hidden in the notification area or a modal window up.
    qApp->installEventFilter(new HelpKey(this));

    ButtonMenu = new QToolButton(this);
    ButtonMenu->setObjectName("ButtonMenu");
    ButtonMenu->setText(QString::fromUtf8("메뉴"));
    ButtonMenu->setToolTip(QString::fromUtf8("프로그램의 모든 창과 설정 (아이콘의 메뉴와 같습니다)"));
    ButtonMenu->setMenu(PopupMenu1);
    ButtonMenu->setPopupMode(QToolButton::InstantPopup);
    ButtonMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(SpeedButtonCaller);
    layout->addWidget(ButtonMenu);
    setFixedSize(sizeHint());
    // The same menu on the window itself, for desktops without a
    // notification area.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        CoolTrayIcon1 = new QSystemTrayIcon(this);
        CoolTrayIcon1->setObjectName("CoolTrayIcon1");
        CoolTrayIcon1->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
        CoolTrayIcon1->setToolTip("CID");
        CoolTrayIcon1->setContextMenu(PopupMenu1);
        connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                        bringForward();
                });
        CoolTrayIcon1->show();
    } else {
        setNotAvailable(PopUpHideWindow,
                        QString::fromUtf8("이 화면에는 알림 영역이 없어 창을 감출 수 없습니다."));
    }
    placeOnScreen();
}

TFormMainDODorede::~TFormMainDODorede() = default;

void setNotAvailable(QAction* action, const QString& why) {
    action->setEnabled(false);
    action->setToolTip(why);
}

void setAvailable(QAction* action) {
    action->setEnabled(true);
    action->setToolTip(action->text());
}

QString TFormMainDODorede::balloonTitle() { return QString::fromUtf8("도움말"); }

QString TFormMainDODorede::balloonText() {
    return QString::fromUtf8(
        "창을 닫거나 최소화시켜도 이곳에서 실행되고있으므로\r완전히 종료하려면 이곳에서 "
        "종료해야합니다.\r");
}

void TFormMainDODorede::placeOnScreen() {
    // 30 pixels below the top of the screen, flush with its right edge.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const int frameWidth = frameGeometry().width() > width() ? frameGeometry().width() : width();
    move(area.x() + area.width() - frameWidth, area.y() + 30);
}

void TFormMainDODorede::setLatestCaller(const QString& caption) {
    callerCaption_ = caption.trimmed().isEmpty() ? QString::fromUtf8(kCallerButtonCaption) : caption;
    // A line too long for the button loses its end, never its beginning;
    // the whole caption stays in the tooltip.
    const QFontMetrics metrics(SpeedButtonCaller->font());
    const int room = std::max(SpeedButtonCaller->width(), SpeedButtonCaller->minimumWidth()) - 8;
    QStringList lines = QString(callerCaption_).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                            .split(QLatin1Char('\n'));
    bool cut = false;
    for (QString& line : lines) {
        const QString fitted = metrics.elidedText(line, Qt::ElideRight, room);
        cut = cut || fitted != line;
        line = fitted;
    }
    SpeedButtonCaller->setText(cut ? lines.join(QLatin1Char('\n')) : callerCaption_);
    SpeedButtonCaller->setToolTip(cut ? QString(callerCaption_).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                      : QString());
}

void TFormMainDODorede::setCallerEnabled(bool on) { SpeedButtonCaller->setEnabled(on); }

void TFormMainDODorede::onButtonClicked() {
    if (callerCaption_.trimmed() == QString::fromUtf8(kCallerButtonCaption))
        emit callerWindowRequested();
    else
        emit latestCallOrderRequested();
}

void TFormMainDODorede::bringForward() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TFormMainDODorede::hideToTray() {
    if (!CoolTrayIcon1) return;
    showMinimized();
    hide();
}

void TFormMainDODorede::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising hides the window into the notification area.
    if (event->type() == QEvent::WindowStateChange && CoolTrayIcon1 && isMinimized() && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) hide();
        });
}

void TFormMainDODorede::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (CoolTrayIcon1 && CoolTrayIcon1->isVisible() && !event->spontaneous() && !isVisible())
        CoolTrayIcon1->showMessage(balloonTitle(), crToLf(balloonText()),
                                   QSystemTrayIcon::Information, 10000);
}

void TFormMainDODorede::closeEvent(QCloseEvent* event) {
    // The order windows are asked first; one that keeps its typed order
    // keeps the program running.
    if (!orders::ui::closeOrderWindows()) {
        event->ignore();
        return;
    }
    event->accept();
    if (CoolTrayIcon1) CoolTrayIcon1->hide();
    emit closed();
}

}  // namespace qd::shell::ui
