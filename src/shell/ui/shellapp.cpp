#include "shell/ui/shellapp.h"

#include "cid/ui/callermain.h"
#include "cid/ui/callerset.h"
#include "cid/ui/callersum.h"
#include "consult/ui/slfront.h"
#include "controls/ui/txedit.h"
#include "customers/ui/guestmain.h"
#include "drivers/ui/board_host.h"
#include "drivers/ui/driveredit.h"
#include "drivers/ui/drivermenu.h"
#include "drivers/ui/drivertable.h"
#include "drivers/ui/drmon.h"
#include "export/ui/dbf2excel.h"
#include "orders/dayfile.h"
#include "orders/order_draft.h"
#include "orders/order_form.h"
#include "orders/save_order.h"
#include "lists/list_master.h"
#include "orders/ui/daymenu.h"
#include "lists/ui/listedit.h"
#include "lists/ui/routeedit.h"
#include "shell/ui/sms_links.h"
#include "sms/ui/smssetup.h"
#include "sms/ui/smswindow.h"
#include "orders/ui/order_windows.h"
#include "orders/ui/tsday.h"
#include "orders/ui/tsday_model.h"
#include "print/templates.h"
#include "print/ui/attendance_run.h"
#include "print/ui/call_summary_run.h"
#include "print/ui/daybill.h"
#include "print/ui/label_run.h"
#include "print/ui/report_run.h"
#include "print/ui/scope31.h"
#include "print/ui/tsdayset.h"
#include "print/ui/waybill_run.h"
#include "orders/ui/tsday_model.h"
#include "shell/host.h"
#include "shell/ui/address_links.h"
#include "shell/ui/customer_links.h"
#include "shell/ui/datafolder.h"
#include "shell/ui/mainwindow.h"
#include "store/folders.h"
#include "store/rights.h"
#include "store/mounts.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/help.h"
#include "store/ui/messages.h"
#include "store/ui/stacking.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"
#include "store/ui/operators.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QTimer>
#include <QMenu>
#include <QScreen>
#include <QSaveFile>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

namespace qd::shell::ui {

namespace {
// A stop signal came: no further questions are asked.
bool stopping = false;
}  // namespace

void stopWithoutQuestions(const std::string& programLog) {
    stopping = true;
    std::vector<std::string> failures;
    orders::ui::keepOrderWindowsAsDrafts(programLog, &failures);
    for (const std::string& f : failures) std::fprintf(stderr, "order draft not kept: %s\n", f.c_str());
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

const char* const kCustomerEntryBusyText =
    "고객관리 창에서 입력 중인 고객이 있습니다.\r먼저 저장하거나 취소한 후에 다시 하십시오.";

const char* const kSignInFirstText = "사용자 확인(아이디와 비밀번호) 후에 사용할 수 있습니다.";

QString noTablesText(const std::string& dataFolder) {
    return QString::fromUtf8("자료 폴더에 테이블이 없습니다.\r") + QString::fromStdString(dataFolder) +
           QString::fromUtf8(
               "\r\r자료를 쓰는 기능은 사용할 수 없습니다.\r"
               "새 자료 폴더는 quickdesk --init-data 폴더이름 으로 만듭니다.");
}

QString oldCallLogText() {
    return QString::fromUtf8(
        "프로그램 버전과 데이타베이스 버전이 일치하지 않아 발신자표시 서비스는\r지원되지 않습니다. "
        "프로그램내에서 열려있는 모든 창을 닫고 { 환경정보-시스템점검 }에서\r정밀검사를 하면 "
        "문제가 해결됩니다.");
}

ShellApp::ShellApp(std::string programFolder, QObject* parent)
    : QObject(parent), programFolder_(std::move(programFolder)),
      main_(std::make_unique<TFormMainDODorede>()) {
    stopping = false;  // one program per process; tests make several
    // A question is never hidden behind a window that stays on top.
    qd::ui::keepDialogsInFront();
    main_->setCallerEnabled(false);
    // What the table engine mended on its own (an index rebuilt, a memo file
    // made anew) is shown once the current event is done, never in the middle
    // of the table operation that found it.
    store::Table::setNoticeHandler([this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [t = QString::fromStdString(text)] { qd::ui::inform(t); }, Qt::QueuedConnection);
    });
    connect(main_.get(), &TFormMainDODorede::callerWindowRequested, this,
            &ShellApp::callerWindowRequested);
    connect(main_.get(), &TFormMainDODorede::latestCallOrderRequested, this,
            &ShellApp::latestCallOrderRequested);
    connect(main_.get(), &TFormMainDODorede::dailyWindowRequested, this,
            &ShellApp::showDailyWindow);
    // Operators are managed by a supervisor only.
    connect(main_.get(), &TFormMainDODorede::usersWindowRequested, this, [this] {
        if (!supervisor()) return;
        const std::string data = dataFolder_.empty() ? dataFolderOf(programFolder_) : dataFolder_;
        qd::ui::TFormSLUsers users(programLog(programFolder_), dataLog(data), dialogParent());
        users.exec();
    });
    connect(main_->PopupMenu1, &QMenu::aboutToShow, this, &ShellApp::updateMenu);
    connect(main_.get(), &TFormMainDODorede::boardRequested, this, &ShellApp::showDriverBoard);
    connect(main_.get(), &TFormMainDODorede::helpRequested, this,
            [this] { qd::ui::showHelp(dialogParent()); });
    connect(main_->PopUpDataFolder, &QAction::triggered, this, &ShellApp::chooseDataFolder);
    // "발신자표시(CID) 설정": through the caller window once its sources run
    // (it starts them again after OK); before that the settings are only
    // read again.
    connect(main_->PopUpCallerSettings, &QAction::triggered, this, [this] {
        if (caller_ && started_.callerOn()) {
            caller_->openSettings();
            return;
        }
        if (cid::ui::openCallerSettings(dialogParent(), {programFolder_, dataFolder_, nullptr}) && caller_)
            caller_->LoadCallerSettings();
    });
    // "문자서비스 설정": this PC's SMS account (the SMS window has it too).
    connect(main_->PopUpSmsSetup, &QAction::triggered, this,
            [this] { sms::ui::openSmsSetup(dialogParent()); });
    // "배달자 관리": the drivers' master data.
    connect(main_->PopUpDrivers, &QAction::triggered, this, [this] {
        drivers::ui::TFormTSDriverEdit editor(programFolder_, dataFolder_, dialogParent());
        editor.exec();
        if (board_ && board_->isVisible()) board_->refresh();  // new and deleted drivers show at once
    });
    // "구간요금 관리" and the small lists' editors.
    const auto place = [this] {
        return orders::ui::PickPlace{dataFolder_, programLog(programFolder_)};
    };
    // "고객관리": the program's one customer window; "환경설정": the order settings.
    connect(main_->PopUpCustomers, &QAction::triggered, this,
            [this] { customers::ui::openCustomers(dialogParent()); });
    // "미수연령분석": the ageing of the whole office's receivables.
    connect(main_->PopUpAgeing, &QAction::triggered, this, [this] {
        orders::ui::TFormTSMisuAge w("", historyContext(programFolder_, dataFolder_), dialogParent());
        w.exec();
    });
    connect(main_->PopUpSettings, &QAction::triggered, this, [this] {
        print::ui::SettingsPlace s{programFolder_, dataFolder_, std::nullopt};
        if (caller_) s.unitPorts = caller_->settings().CIDP;
        print::ui::editOrderSettings(dialogParent(), s);
    });
    connect(main_->PopUpRoutes, &QAction::triggered, this,
            [this, place] { orders::ui::openRouteFares(place(), dialogParent()); });
    for (ListKind kind : listKinds()) {
        QAction* a = main_->PopUpLists->addAction(QString::fromStdString(listSpec(kind).name));
        a->setObjectName(QStringLiteral("PopUpList%1").arg(int(kind)));
        connect(a, &QAction::triggered, this,
                [this, place, kind] { orders::ui::editList(kind, place(), dialogParent()); });
    }
    updateMenu();
    connect(this, &ShellApp::callerWindowRequested, this, &ShellApp::showCallerWindow);
    connect(this, &ShellApp::latestCallOrderRequested, this, &ShellApp::openLatestCallOrder);
    connect(main_.get(), &TFormMainDODorede::closed, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
}

ShellApp::~ShellApp() {
    store::Table::setNoticeHandler({});
    shutdown();
}

void ShellApp::start() {
    main_->show();
    // The order save keeps the day file open from one save to the next; a
    // quiet PC lets it go after a minute, so the file is not held for hours.
    auto* keptDay = new QTimer(this);
    connect(keptDay, &QTimer::timeout, this, [] { closeKeptDayFileIfIdle(); });
    keptDay->start(20000);
    dataFolder_ = dataFolderOf(programFolder_);
    // Order windows find their folders here; the daily window and the
    // driver pick list join their hooks once they exist.
    orders::ui::setOrderWindowContext({programFolder_, dataFolder_, {}});
    sms_ = std::make_unique<SmsLinks>(programFolder_, dataFolder_);
    caller_ = std::make_unique<cid::ui::TFormSLCallerMain>(programFolder_, dataFolder_);
    // The away notification goes out on its own, never through the SMS window.
    caller_->OnAwayNotice = [](const cid::AwayNotice& n) { sms::ui::OpenSmsWindow(awayRequest(n)); };
    // "  설정": this PC's caller-ID settings window.
    caller_->OpenSettings = [this](QWidget* parent) {
        if (!mayOpen()) return false;
        return cid::ui::openCallerSettings(parent, {programFolder_, dataFolder_, nullptr});
    };
    // The yearly call volume's "보 고 서[F9]": the report through the print dialog.
    cid::ui::callHistoryHooks().printSummary = [this](QWidget* parent, const cid::CallSummary& s) {
        print::ui::printCallSummary(parent, {programFolder_, dataFolder_, fullCommitOf(programFolder_)}, s);
    };
    // It stays on top, and steps back only for a window the operator opens
    // over it until the operator goes back to it or a call shows it.
    qd::ui::keepOnTop(caller_.get());
    front_ = std::make_unique<consult::ui::TFormSLFront>(
        consult::ui::FrontPlace{programFolder_, dataFolder_});
    bindHost();
    connect(caller_.get(), &cid::ui::TFormSLCallerMain::latestCallerChanged, main_.get(),
            [this](const QString& caption) {
                QString shown = caption;
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                main_->setLatestCaller(shown);
            });
    // A live call brings the program up: the main window leaves the
    // taskbar's minimised state (hidden in the notification area it stays so).
    // " 문자": the SMS window, filled with the caller, to compose.
    caller_->OnSmsRequest = [this](const cid::AwayNotice& n) {
        if (!mayOpen()) return;
        sms::ui::OpenSmsWindow(awayRequest(n), caller_.get());
    };
    connect(caller_.get(), &cid::ui::TFormSLCallerMain::applicationRestoreRequested, main_.get(),
            [this] {
                if (main_->isVisible() && main_->isMinimized()) main_->bringForward();
            });

    started_ = tables_.open(dataFolder_, fullCommitOf(programFolder_));
    main_->setCallerEnabled(started_.callerOn());
    if (started_.outcome == StartOutcome::Ready) {
        // The report templates an office lacks; its own are never replaced.
        try {
            print::installTemplates(dataFolder_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    if (started_.callerOn()) {
        caller_->setCallTable(&tables_.callLog);
        caller_->show();
        caller_->StartSources(true);
    }
    // Without caller ID the window stays empty and receives nothing.
    caller_->show();
    createDayWindows();
    updateMenu();
    // A PC that starts unattended (after a power cut) records its calls:
    // nothing below waits for an answer before this point.
    emit takingCalls();
    tellAtStart();
}

void ShellApp::tellAtStart() {
    switch (started_.outcome) {
    case StartOutcome::Ready:
        break;
    case StartOutcome::NoTables:
        qd::ui::inform(noTablesText(dataFolder_), main_.get());
        break;
    case StartOutcome::OldCallLog:
        qd::ui::inform(oldCallLogText(), main_.get());
        break;
    case StartOutcome::Failed:
        qd::ui::inform(QString::fromStdString(started_.message), main_.get());
        break;
    }
    if (stopping) return;
    // At every start while it lasts: on a mount that keeps record locks on
    // this PC, two PCs overwrite each other's work unseen.
    if (const std::string unsafe = unsafeShareText(dataFolder_); !unsafe.empty())
        qd::ui::inform(QString::fromStdString(unsafe), main_.get());
    if (stopping) return;
    signIn_ = qd::ui::signInAtStart(programLog(programFolder_), dataLog(dataFolder_), main_.get());
    if (!signIn_) {
        if (started_.outcome == StartOutcome::Ready) offerOrderDrafts();
        return;
    }
    updateMenu();
    connect(signIn_.data(), &QDialog::finished, this, [this](int result) {
        signIn_ = nullptr;
        if (stopping) return;
        // The operator chose not to sign in: the program ends.
        if (result != QDialog::Accepted) {
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            return;
        }
        updateMenu();
        if (started_.outcome == StartOutcome::Ready) offerOrderDrafts();
    });
}

bool ShellApp::mayOpen() {
    if (!signIn_) return true;
    qd::ui::bringToFront(signIn_);
    return false;
}

void ShellApp::offerOrderDrafts() {
    for (const std::string& path : orderDraftFiles(programLog(programFolder_))) {
        if (stopping) return;
        OrderDraft draft;
        try {
            draft = readOrderDraft(path);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            continue;
        }
        const QString question =
            QString::fromUtf8(kDraftQuestion).arg(QString::fromStdString(draftSummary(draft)));
        const bool reopen = qd::ui::ask(question, main_.get());
        // A stop while the question was up answers nothing: the draft stays.
        if (stopping) return;
        if (reopen) {
            DraftOrderState state = DraftOrderState::NotAChange;
            try {
                store::Table day;
                openDay(day, dataFolder_, false, draft.form.orderDate);
                state = draftOrderState(draft, day);
            } catch (const std::exception&) {
                state = DraftOrderState::Gone;
            }
            if (state == DraftOrderState::Changed)
                qd::ui::inform(QString::fromUtf8(kDraftChangedNotice), main_.get());
            else if (state == DraftOrderState::Gone)
                qd::ui::inform(QString::fromUtf8(kDraftGoneNotice), main_.get());
            if (stopping) return;
            const bool opened = orders::ui::openFromDraft(draft) != nullptr;
            // Stopped while the window was opening: the file keeps the draft.
            if (stopping) return;
            if (!opened) continue;
        }
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

void ShellApp::createDayWindows() {
    const std::string prog = programFolder_, data = dataFolder_;
    const drivers::ui::DriverPick picker = drivers::ui::driverPicker({prog, data, {}});

    // The daily window opens the board on its "배차현황" and on a dispatch
    // that goes through the board; its changes are the board's to undo.
    orders::ui::TSDayHooks dayHooks;
    dayHooks.showBoard = [this](QWidget*, const Date&, const std::string&) { showDriverBoard(); };
    dayHooks.pickDriver = picker;
    // "접수현황", "배달현황" (after the driver range) and the cancelled
    // orders' report, over the day as the list shows it.
    dayHooks.printReport = [this, prog, data, picker](QWidget* parent, orders::ui::DayReport r,
                                                      const Date& day) {
        const print::ui::ReportPlace place{prog, data, fullCommitOf(prog)};
        const char* filter = listModeFilter(daily_ ? daily_->model()->mode() : ListMode::All);
        const std::optional<orders::ui::DayOrderRef> current =
            daily_ ? daily_->currentOrder() : std::nullopt;
        const int recNo = current ? current->recNo : 0;
        switch (r) {
        case orders::ui::DayReport::Orders:
            return print::ui::printDayReport(parent, place, print::ReportKind::Orders07, day,
                                             filter, {}, recNo);
        case orders::ui::DayReport::Deliveries: {
            print::ui::TFormTSScope31 scope(
                prog,
                [picker](QWidget* p, const std::string& text) -> std::optional<std::string> {
                    if (!picker) return std::nullopt;
                    auto chosen = picker(p, text);
                    if (!chosen) return std::nullopt;
                    return chosen->first;
                },
                parent);
            if (scope.exec() != QDialog::Accepted) return;
            const std::string driver = scope.driver();
            return print::ui::printDayReport(
                parent, place,
                driver.empty() ? print::ReportKind::Drivers04 : print::ReportKind::Driver03, day,
                filter, driver, recNo);
        }
        case orders::ui::DayReport::Cancelled:
            return print::ui::printDayReport(parent, place, print::ReportKind::Cancelled11, day,
                                             nullptr);
        }
    };
    // "엑셀저장": the day file as the list shows it (order and list mode).
    dayHooks.exportDay = [this](QWidget* parent, const std::string& path, const Date&) {
        std::vector<sheet::TableColumn> columns;
        for (const auto& c : orders::ui::dayExportColumns()) columns.push_back({c.field, c.title});
        const ListMode mode = daily_ ? daily_->model()->mode() : ListMode::All;
        sheet::ui::exportTableFile(parent, path, "TSD88", listModeFilter(mode), "TSDay", std::move(columns));
    };
    // " 환경설정": the order settings; the daily window re-reads them on OK.
    dayHooks.editSettings = [this, prog, data](QWidget* parent) {
        print::ui::SettingsPlace s{prog, data, std::nullopt};
        if (caller_) s.unitPorts = caller_->settings().CIDP;
        return print::ui::editOrderSettings(parent, s);
    };
    // Labels: the serial receipt printers, the three-part waybill, or the
    // label job of this PC's label type.
    dayHooks.printLabel = [this, prog, data](QWidget* parent, const LabelRequest& r,
                                             const std::string& memo) -> bool {
        if (r.output == LabelOutput::Waybill)
            return print::ui::printWaybill(parent, {prog, data, fullCommitOf(prog)}, r.orderNumber,
                                           r.dateText);
        if (r.output == LabelOutput::ReceiptPrinters) {
            const TTSSet& set = daily_->settings();
            print::ui::DayBillContext c{prog, data, std::nullopt};
            if (caller_) c.unitPorts = caller_->settings().CIDP;
            return print::ui::printOnReceiptPrinters(parent, c, r.orderNumber, r.dateText,
                                                     set.TSS_PR1ON, set.TSS_PR2ON);
        }
        print::LabelFields f;
        f.keepRange = r.keepRange;
        f.autoStart = r.autoStart;
        f.orderNo = r.orderNumber;
        f.dateText = r.dateText;
        f.timeText = r.time;
        f.customerNo = r.customer;
        f.title = r.title;
        if (r.keepRange) f.billMemo = print::memoLinesOf(memo);
        const ListMode mode = daily_ ? daily_->model()->mode() : ListMode::All;
        return print::ui::printLabel(parent, {prog, data, fullCommitOf(prog)}, f,
                                     dateFromText(r.dateText), listModeFilter(mode));
    };
    // "유명한곳": the program's one famous places window.
    dayHooks.showFamous = [prog, data](QWidget* parent) {
        if (!orders::ui::showFamous({data, programLog(prog)}))
            qd::ui::inform(orders::ui::emptyListText(QStringLiteral("유명한곳")), parent);
    };
    dayHooks.changeMade = [this](const UndoMark& mark) {
        if (board_) board_->rememberChange(mark);
    };
    // "고객정보[F11]" and the customer window's own links.
    linkCustomerWindows(prog, data, dayHooks);
    {
        customers::ui::GuestContext guest = customerWindowContext(prog, data);
        linkAddressLookups(prog, data, guest.hooks);
        linkCustomerText(guest);
        customers::ui::setCustomerWindowContext(std::move(guest));
    }
    daily_ = std::make_unique<orders::ui::TFormTSDay>(orders::ui::TSDayContext{prog, data, dayHooks});

    // The board asks the daily window for its date and current order, and
    // has it read its list again after a change.
    orders::ui::TFormTSDay* daily = daily_.get();
    drivers::ui::BoardHost host;
    host.shownDate = [daily] { return daily->shownDate(); };
    host.currentOrder = [daily]() -> std::optional<drivers::ui::DailyOrder> {
        const std::optional<orders::ui::DayOrderRef> o = daily->currentOrder();
        if (!o) return std::nullopt;
        return drivers::ui::DailyOrder{o->day, o->number, o->recNo, o->driver};
    };
    host.refreshDaily = [daily] { daily->refreshNow(); };
    host.holdDailyRefresh = [daily](bool hold) { daily->holdRefresh(hold); };
    host.textAfterDispatch = [daily](QWidget* board, const drivers::ui::DailyOrder& o) {
        daily->textAfterBoardDispatch(board, o.day, o.number);
    };
    // "근태[F11]": the month's attendance, its report through the report
    // engine; openOrder takes the order window module's own.
    host.showAttendance = [prog, data](QWidget* parent) {
        drivers::ui::AttendanceContext c{prog, data, {}, {}};
        c.host.printReport = [prog, data](QWidget* p, int year, int month) {
            print::ui::printAttendance(p, {prog, data, fullCommitOf(prog)}, year, month);
        };
        drivers::ui::TFormDRMon w(std::move(c), parent);
        w.exec();
    };
    board_ = std::make_unique<drivers::ui::TFormTSDriverMenu>(drivers::ui::BoardContext{prog, data, host});

    orders::ui::OrderWindowHooks hooks;
    hooks.pickDriver = picker;
    hooks.orderSaved = [this](const std::string& number, bool newOrder, bool printLabel) {
        if (!daily_) return;
        // The label of a new order is printed through the daily window.
        if (printLabel) showDailyWindow();
        daily_->orderSaved(number, newOrder, printLabel);
    };
    linkOrderWindows(prog, data, hooks);
    linkAddressLookups(prog, data, hooks);
    orders::ui::setOrderWindowContext({prog, data, std::move(hooks)});
}

namespace {
// A window the operator asked for comes to the front.
void bringUp(QWidget* w) { qd::ui::bringToFront(w); }
}  // namespace

void ShellApp::showDailyWindow() {
    if (daily_ && mayOpen()) bringUp(daily_.get());
}

void ShellApp::showDriverBoard() {
    if (!board_ || !mayOpen()) return;
    // The board takes the daily window's date when it is shown.
    if (board_->isVisible() && daily_ && board_->boardDate() != daily_->shownDate())
        board_->close();
    bringUp(board_.get());
    // Beside the daily list, not over it, where the screen has room.
    if (daily_ && daily_->isVisible() && !daily_->isMinimized()) {
        const QRect d = qd::ui::frameRect(daily_.get()), b = qd::ui::frameRect(board_.get());
        const QScreen* screen = daily_->screen();
        const QRect area = screen ? screen->availableGeometry() : d.united(b);
        const ScreenArea to = placeBeside({b.x(), b.y(), b.width(), b.height()},
                                          {d.x(), d.y(), d.width(), d.height()},
                                          {area.x(), area.y(), area.width(), area.height()});
        if (to.x != b.x() || to.y != b.y()) qd::ui::placeWindow(board_.get(), to.x, to.y);
    }
}

void ShellApp::bindHost() {
    cid::CallerHost& host = caller_->host();
    cid::ui::TFormSLCallerMain* caller = caller_.get();
    bindCustomerOperations(host, tables_.customers, dataFolder_, [caller] {
        const cid::CallerSettings& s = caller->settings();
        return CallerRules{s.DDDNO, s.CurGo};
    });
    // The order window of a call: a known customer (the mode is not used) or
    // a new one with the caller's number.
    host.OnOrderOpen = [this](const std::string& date, const std::string& phone,
                              const std::string& custNo, const std::string& /*mode*/,
                              const std::string& line, const std::string& serial) {
        return openCallOrder(serial, line, phone, custNo, callOrderDate(date));
    };
    host.OnOrderNew = [this](const std::string& phone, const std::string& line,
                             const std::string& serial) {
        return openCallOrder(serial, line, phone, "", "");
    };
    // " 신규B": the second kind of new-customer entry registers the caller in
    // the customer window, without an order: a new customer with the number
    // as telephone or mobile (as the order window places a searched number).
    host.OnOrderNewB = [this](const std::string& phone, const std::string&, const std::string&) {
        return registerCaller(phone);
    };
    // " 상담": the consultation log comes up with the caller for its next
    // new entry.
    host.OnConsult = [this](const std::string& custNo, const std::string& name,
                            const std::string& phone) {
        if (!front_ || !mayOpen()) return false;
        bringUp(front_.get());
        front_->TakeCaller(custNo, name, phone);
        return true;
    };
    // " 라벨[F11]": the caller's label at once, on this PC's label type's
    // caller layout.
    host.OnLabelPrint = [this](int, const std::string& date, const std::string& time,
                               const std::string& phone, const std::string& custNo) {
        if (!mayOpen()) return false;
        print::LabelFields f;
        f.fromCallerId = true;
        f.autoStart = true;
        f.dateText = date;
        f.timeText = time;
        f.phoneText = phone;
        f.customerNo = padLeft(trim(custNo), 10);
        f.title = print::kCallerLabelTitle;
        return print::ui::printLabel(caller_ && caller_->isVisible() ? caller_.get() : nullptr,
                                     {programFolder_, dataFolder_, fullCommitOf(programFolder_)}, f,
                                     today());
    };
    // The button's caption comes with latestCallerChanged.
}

bool ShellApp::openCallOrder(const std::string& serial, const std::string& line,
                             const std::string& phone, const std::string& custNo,
                             const std::string& date) {
    if (!mayOpen()) return false;
    const bool wasOpen =
        orders::ui::findOrderWindow(orders::ui::callWindowName(serial)) != nullptr;
    orders::ui::TFormTSDayMenu* w =
        orders::ui::openForCall({serial, line, phone, custNo, date}, main_.get());
    if (!w) return false;  // the operator was told why
    if (!wasOpen && caller_) {
        // The save links the call to the customer: its list row follows.
        const QString call = QString::fromStdString(serial);
        cid::ui::TFormSLCallerMain* caller = caller_.get();
        connect(w, &orders::ui::TFormTSDayMenu::orderSaved, caller,
                [caller, call] { caller->refreshCall(call); });
    }
    return true;
}

bool ShellApp::registerCaller(const std::string& phone) {
    if (!mayOpen()) return false;
    QWidget* parent = caller_ ? static_cast<QWidget*>(caller_.get()) : main_.get();
    if (!customers::ui::openCustomers(parent, {}, true)) {
        qd::ui::inform(QString::fromUtf8(kCustomerEntryBusyText), parent);
        return false;
    }
    customers::ui::TFormTSGuestMain* w = customers::ui::customerWindow();
    if (!w) return false;
    w->newCustomer();
    // Refused (no right to add, the tables not open): the window said why.
    if (w->mode() != GuestMode::New) return false;
    const std::string number = trim(phone);
    Customer placed;
    if (!number.empty() && number[0] >= '0' && number[0] <= '9')
        if (controls::TxEdit* e = w->edit(placeSearchText(placed, number)))
            e->setText(QString::fromStdString(number));
    return true;
}

bool ShellApp::supervisor() const {
    const std::string data = dataFolder_.empty() ? dataFolderOf(programFolder_) : dataFolder_;
    return hasRight(Right::Sup, programLog(programFolder_), dataLog(data));
}

QWidget* ShellApp::dialogParent() const {
    // A dialog belongs to the window the operator works in, so that it stays
    // above it (the caller-ID window stays on top of the others).
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return main_.get();
}

void ShellApp::updateMenu() {
    const bool tables = started_.outcome == StartOutcome::Ready && !dataFolder_.empty();
    const QString noTables = QString::fromUtf8("자료 폴더에 테이블이 없습니다.");
    for (QAction* a : {main_->PopUpDaily, main_->PopUpBoard, main_->PopUpDrivers,
                       main_->PopUpRoutes, main_->PopUpLists->menuAction(),
                       main_->PopUpCustomers, main_->PopUpAgeing, main_->PopUpSettings}) {
        if (tables)
            setAvailable(a);
        else
            setNotAvailable(a, noTables);
    }
    if (caller_)
        setAvailable(main_->PopUpCaller);
    else
        setNotAvailable(main_->PopUpCaller, QString::fromUtf8("프로그램이 아직 시작 중입니다."));
    if (supervisor())
        setAvailable(main_->PopUpUsers);
    else
        setNotAvailable(main_->PopUpUsers, QString::fromUtf8("관리자만 사용할 수 있습니다."));
    if (const QString refusal = sms::ui::smsSetupRefusal(); refusal.isEmpty())
        setAvailable(main_->PopUpSmsSetup);
    else
        setNotAvailable(main_->PopUpSmsSetup, refusal);
    // Before the operator has signed in only the caller-ID window opens.
    if (signIn_) {
        for (QAction* a : {main_->PopUpDaily, main_->PopUpBoard, main_->PopUpDrivers,
                           main_->PopUpRoutes, main_->PopUpLists->menuAction(),
                           main_->PopUpCustomers, main_->PopUpAgeing, main_->PopUpSettings,
                           main_->PopUpUsers, main_->PopUpSmsSetup, main_->PopUpCallerSettings,
                           main_->PopUpDataFolder})
            setNotAvailable(a, QString::fromUtf8(kSignInFirstText));
    } else {
        for (QAction* a : {main_->PopUpCallerSettings, main_->PopUpDataFolder}) setAvailable(a);
    }
}

void ShellApp::chooseDataFolder() {
    TFormSLDataFolder w(programFolder_, dialogParent());
    if (w.exec() != QDialog::Accepted) return;
    if (dataFolderOf(programFolder_) == dataFolder_) return;
    // The tables of the running program stay where they were opened.
    qd::ui::inform(QString::fromUtf8("자료 폴더를 바꾸었습니다:\r") + QString::fromStdString(w.chosenFolder()) +
                       QString::fromUtf8("\r\r프로그램을 다시 시작하면 새 자료 폴더를 사용합니다."),
                   dialogParent());
}

void ShellApp::showCallerWindow() {
    if (caller_) bringUp(caller_.get());
}

void ShellApp::openLatestCallOrder() {
    if (!caller_ || !mayOpen()) return;
    const cid::LatestCall call = caller_->latestCall();
    const cid::CallerHost& host = caller_->host();
    try {
        if (!trim(call.custNo).empty()) {
            if (host.OnOrderOpen)
                host.OnOrderOpen("", call.display, padLeft(trim(call.custNo), 10), call.mode,
                                 call.line, call.serial);
        } else if (host.OnOrderNew) {
            host.OnOrderNew(call.display, call.line, call.serial);
        }
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), main_.get());
    }
}

std::optional<InstanceReply> ShellApp::handleRequest(const InstanceRequest& request) {
    if (request.command == kShowCommand) {
        main_->bringForward();
        emit callerWindowRequested();
    } else if (request.command == kDailyCommand) {
        showDailyWindow();
    } else if (request.command == kBoardCommand) {
        showDriverBoard();
    } else if (request.command == kCallCommand) {
        if (request.args.empty()) return InstanceReply{false, "no number was given"};
        const std::string& number = request.args[0];
        if (!caller_ || !started_.callerOn())
            return callReply(number, cid::CallOutcome::Result::Discarded, "", "caller ID is off");
        const cid::CallOutcome o = caller_->ringNumber(
            QString::fromStdString(number),
            request.args.size() > 1 ? QString::fromStdString(request.args[1]) : QString());
        return callReply(number, o.result, o.lookupError, caller_->lastRecordError());
    } else if (request.command == kCallsCommand) {
        if (request.args.size() == 1 && plainFileName(request.args[0]))
            writeCallList(request.args[0]);
    }
    return std::nullopt;
}

void ShellApp::writeCallList(const std::string& fileName) {
    std::vector<cid::CallRow> rows;
    if (caller_)
        for (int i = 0; i < caller_->model()->size(); ++i) rows.push_back(caller_->model()->row(i));
    const std::string text = callListText(rows);
    QSaveFile file(QString::fromStdString(programLog(programFolder_) + fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        std::fprintf(stderr, "%s\n", file.errorString().toLocal8Bit().constData());
}

void ShellApp::shutdown() {
    closeKeptDayFile();
    // The board first: it reaches the daily window.
    if (board_ && board_->isVisible()) board_->close();
    if (daily_ && daily_->isVisible()) daily_->close();
    if (front_ && front_->isVisible()) front_->close();
    if (caller_) {
        caller_->StopSources();
        caller_->setCallTable(nullptr);
    }
    const bool anyOpen = tables_.customers.isOpen() || tables_.callLog.isOpen();
    if (!anyOpen) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string failure = tables_.close();
    QApplication::restoreOverrideCursor();
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
}

}  // namespace qd::shell::ui
