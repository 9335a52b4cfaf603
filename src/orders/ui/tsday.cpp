#include "orders/ui/tsday.h"

#include "calendar/ui/calendar_window.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/drivers_apply.h"
#include "orders/progress_apply.h"
#include "orders/ui/alarm.h"
#include "orders/ui/costscan.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/notsent.h"
#include "orders/ui/order_windows.h"
#include "orders/ui/partners_window.h"
#include "orders/ui/picklist.h"
#include "orders/ui/tsday_dialogs.h"
#include "orders/ui/tsday_model.h"
#include "store/catalog.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <tuple>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace qd::orders::ui {

using store::Table;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The day n days after (before) a day.
Date shiftDay(const Date& d, int n) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{year{d.year} / month{static_cast<unsigned>(d.month)} /
                                      day{static_cast<unsigned>(d.day)}} +
                             days{n}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

const char* kNothingToChange = "변경할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kNothingToPick = "기사 지정할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kNothingToDispatch = "기사지정할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kNothingToDeliver = "배달처리할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kNothingToText = "배달처리된 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kNothingToPickUp = "픽업처리할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kNothingToSend = "전송작업 할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
const char* kEmptyDay = "일별접수가 비워있는 상태에서는 이 작업이 안됩니다.";
const char* kCustomerWindowBusy =
    "고객자료관리 창에서 하던 작업을 마무리 하시고 창을 닫으셔야 합니다.\r\r고객자료관리 창이 "
    "닫힌 상태에서만 이 기능을 지원합니다.";

const char* kMenuRecover =
    "&1. 거래내역복구 - 금일날짜의 삭제 및 변경된 거래내역을 복구합니다 ( TSD -> TSH )";
const char* kMenuRenumber =
    "&2. 일련번호 새로부여 - 접수취소[F4] 작업으로 중간에 빠진 일련번호(SEQ)를 다시 부여합니다";
const char* kMenuNumbers =
    "&3. 접수번호 확인작업 - 업그레이드 작업으로 거래내역과 일치하지 않으면 처리하세요";
const char* kMenuFont = "&4. 폰트지정 - 화면에 보이는  목록의 글씨체와 크기를 변경합니다";
const char* kMenuReset =
    "&5. 셀순서 초기화 - 이 버튼을 누르고 프로그램을 다시 실행하면 설정한 셀순서가 무시됩니다";

// The list cells drawn in their own colour keep it, in yellow, on the
// selected row, and are underlined.
class DayDelegate : public qd::ui::GridAlignDelegate {
public:
    using GridAlignDelegate::GridAlignDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        GridAlignDelegate::initStyleOption(option, index);
        if (!index.data(TSDayModel::MarkRole).toBool()) return;
        option->font.setUnderline(true);
        if (option->state & QStyle::State_Selected)
            option->palette.setColor(QPalette::HighlightedText, QColor(Qt::yellow));
    }
};

}  // namespace

const std::vector<ExportColumn>& dayExportColumns() {
    static const std::vector<ExportColumn> v = {
        {"TSD88", "일련번호"},   {"TSD00", "접수번호"}, {"TSD01", "고객번호"},
        {"TSD02", "고객성명"},   {"TSD03", "접수시간"}, {"TSD04", "배달내역"},
        {"TSD05", "배달자명"},   {"TSD06", "배달일자"}, {"TSD07", "배달시간"},
        {"TSD08", "배달수당"},   {"TSD09", "지급일자"}, {"TSD10", "배달운임"},
        {"TSD11", "출 발 지"},   {"TSD12", "출 발 지"}, {"TSD13", "출발지전화"},
        {"TSD21", "도 착 지"},   {"TSD22", "도 착 지"}, {"TSD23", "도착지전화"},
        {"TSD30", "공제포인트"}, {"TSD31", "사 은 품"}, {"TSD32", "사은품수량"},
    };
    return v;
}

TFormTSDay::TFormTSDay(TSDayContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(std::move(context)) {
    setObjectName("TFormTSDay");
    setWindowTitle(QString::fromUtf8(kDayWindowCaption));
    if (ctx_.programFolder.empty()) ctx_.programFolder = programFolder();
    if (ctx_.dataFolder.empty()) ctx_.dataFolder = dataFolderOf(ctx_.programFolder);
    programLog_ = programLog(ctx_.programFolder);
    dataLog_ = dataLog(ctx_.dataFolder);
    shown_ = today();
    model_ = new TSDayModel(this);
    timer_ = new QTimer(this);
    timer_->setInterval(kDayRefreshMs);
    connect(timer_, &QTimer::timeout, this, &TFormTSDay::tick);
    build();
    alarm_window_ = new TFormTSDayAlarm(this);
    alarm_window_->setWindowFlag(Qt::Window);
}

TFormTSDay::~TFormTSDay() {
    timer_->stop();
    alarm_window_->detach();
    closeTables();
}

void TFormTSDay::setHooks(TSDayHooks hooks) { ctx_.hooks = std::move(hooks); }

// ---- building ----

void TFormTSDay::build() {
    ButtonClock = button(this, "ButtonClock", {});
    ButtonClock->setMinimumWidth(260);
    ButtonClock->setToolTip(QStringLiteral("시계가 멈추면 실시간 화면갱신도 멈춥니다"));
    ButtonPrev = button(this, "ButtonPrev", QStringLiteral("이전"));
    ButtonNext = button(this, "ButtonNext", QStringLiteral("다음"));
    ButtonToday = button(this, "ButtonToday", QStringLiteral("오늘"));
    ButtonCalendar = button(this, "ButtonCalendar", QStringLiteral("달력"));
    ButtonMode = button(this, "ButtonMode", QString::fromUtf8(listModeCaption(ListMode::All)));
    ButtonSum = button(this, "ButtonSum", QStringLiteral("거래총액"));
    ButtonSum->setMinimumWidth(150);
    ButtonDelList = button(this, "ButtonDelList", QStringLiteral("취소내역"));
    ButtonAlarm = button(this, "ButtonAlarm", QStringLiteral("알람상태"));
    ButtonBoard = button(this, "ButtonBoard", QStringLiteral("배차현황"));
    ButtonFamous = button(this, "ButtonFamous", QStringLiteral("유명한곳"));
    ButtonPartners = button(this, "ButtonPartners", QStringLiteral("고객거래처"));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    {
        auto* delegate = new DayDelegate(DBGrid1);
        for (int c = 0; c < model_->columnCount(); ++c) {
            const std::string_view f = dayColumns()[static_cast<std::size_t>(c)].field;
            const bool number = f == "TSD08" || f == "TSD10" || f == "TSD30" || f == "TSD32" ||
                                f == "TSD36" || f == "TSD37" || f == "TSD39" || f == "TSD88";
            delegate->setColumnAlignment(c, (number ? Qt::AlignRight : Qt::AlignLeft) |
                                                 Qt::AlignVCenter);
        }
        DBGrid1->setItemDelegate(delegate);
    }
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->setMinimumHeight(260);
    {
        const int ch = DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const auto& cols = dayColumns();
        for (std::size_t i = 0; i < cols.size(); ++i)
            DBGrid1->setColumnWidth(static_cast<int>(i), cols[i].width * ch + 10);
    }
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { changeOrder(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showPanel(); });

    // The list's menu.
    auto* recover = new QAction(QString::fromUtf8(kMenuRecover), DBGrid1);
    recover->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    recover->setShortcutContext(Qt::WindowShortcut);
    auto* renumberAction = new QAction(QString::fromUtf8(kMenuRenumber), DBGrid1);
    auto* numbers = new QAction(QString::fromUtf8(kMenuNumbers), DBGrid1);
    numbers->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    numbers->setShortcutContext(Qt::WindowShortcut);
    connect(recover, &QAction::triggered, this, [this] { recoverHistory(); });
    connect(renumberAction, &QAction::triggered, this, [this] { renumber(); });
    connect(numbers, &QAction::triggered, this, [this] { renumberOrderNumbers(); });
    DBGrid1->addAction(recover);
    DBGrid1->addAction(renumberAction);
    DBGrid1->addAction(numbers);
    const auto [font, reset] = qd::ui::addGridMenu(DBGrid1, programLog_, kDayPlace);
    font->setText(QString::fromUtf8(kMenuFont));
    reset->setText(QString::fromUtf8(kMenuReset));

    BitBtnNew = button(this, "BitBtnNew", QStringLiteral("접수입력[sBar]"));
    BitBtnChange = button(this, "BitBtnChange", QStringLiteral("접수변경[F3]"));
    BitBtnCancel = button(this, "BitBtnCancel", QStringLiteral("접수취소[F4]"));
    BitBtnDispatch = button(this, "BitBtnDispatch", QStringLiteral("배차업무[F5]"));
    BitBtnDelivery = button(this, "BitBtnDelivery", QStringLiteral("배달완료[F6]"));
    BitBtnDriverText = button(this, "BitBtnDriverText", QStringLiteral("기사문자[F7]"));
    BitBtnPickup = button(this, "BitBtnPickup", QStringLiteral("픽업처리[F8]"));
    BitBtnLabel = button(this, "BitBtnLabel", QStringLiteral("라벨출력[F9]"));
    BitBtnCustomer = button(this, "BitBtnCustomer", QStringLiteral("고객정보[F11]"));
    BitBtnFind = button(this, "BitBtnFind", QStringLiteral("고객검색[F12]"));
    BitBtnOrdersReport = button(this, "BitBtnOrdersReport", QStringLiteral("접수현황"));
    BitBtnDeliveryReport = button(this, "BitBtnDeliveryReport", QStringLiteral("배달현황"));
    BitBtnSendWork = button(this, "BitBtnSendWork", QStringLiteral("전송업무"));
    BitBtnCostScan = button(this, "BitBtnCostScan", QStringLiteral("구간요금검색"));
    BitBtnExport = button(this, "BitBtnExport", QStringLiteral("엑셀저장"));
    BitBtnSettings = button(this, "BitBtnSettings", QStringLiteral("환경설정"));
    BitBtnClose = button(this, "BitBtnClose", QStringLiteral("작업완료"));
    keys_ = {{BitBtnNew, Qt::Key_Space},      {BitBtnChange, Qt::Key_F3},
             {BitBtnCancel, Qt::Key_F4},      {BitBtnDispatch, Qt::Key_F5},
             {BitBtnDelivery, Qt::Key_F6},    {BitBtnDriverText, Qt::Key_F7},
             {BitBtnPickup, Qt::Key_F8},      {BitBtnLabel, Qt::Key_F9},
             {BitBtnCustomer, Qt::Key_F11},   {BitBtnFind, Qt::Key_F12}};

    connect(ButtonClock, &QPushButton::clicked, this, [this] {
        live_ = !live_;
        updateTimer();
        showClock();
    });
    connect(ButtonPrev, &QPushButton::clicked, this, [this] { loadDate(shiftDay(shown_, -1)); });
    connect(ButtonNext, &QPushButton::clicked, this, [this] { loadDate(shiftDay(shown_, 1)); });
    connect(ButtonToday, &QPushButton::clicked, this, [this] {
        if (!(shown_ == today())) loadDate(today());
    });
    connect(ButtonCalendar, &QPushButton::clicked, this, [this] {
        Pause p(*this);
        if (auto d = qd::ui::PickDate(this, dateText(shown_))) loadDate(dateFromText(*d));
    });
    connect(ButtonMode, &QPushButton::clicked, this,
            [this] { setListMode(nextListMode(model_->mode())); });
    connect(ButtonSum, &QPushButton::clicked, this, [this] {
        sumOn_ = !sumOn_;
        showSum();
    });
    connect(ButtonDelList, &QPushButton::clicked, this, [this] { showCancelled(); });
    connect(ButtonAlarm, &QPushButton::clicked, this, [this] { showAlarm(); });
    connect(ButtonBoard, &QPushButton::clicked, this, [this] {
        if (ctx_.hooks.showBoard) ctx_.hooks.showBoard(this, shown_, {});
    });
    connect(ButtonFamous, &QPushButton::clicked, this, [this] {
        Pause p(*this);
        if (ctx_.hooks.showFamous) return ctx_.hooks.showFamous(this);
        // The program's one famous places window, shown without waiting.
        if (!showFamous({ctx_.dataFolder, programLog_}))
            qd::ui::inform(emptyListText(QStringLiteral("유명한곳")), this);
    });
    connect(ButtonPartners, &QPushButton::clicked, this, [this] {
        const OrderRecord* o = current(kEmptyDay);
        if (!o) return;
        Pause p(*this);
        if (ctx_.hooks.showPartners) return ctx_.hooks.showPartners(this, o->TSD01, o->TSD02, o->TSD43);
        // The program's one partners window, shown without waiting.
        std::function<void(QWidget*, const std::string&)> customer;
        if (ctx_.hooks.showCustomer)
            customer = [this](QWidget* parent, const std::string& number) {
                ctx_.hooks.showCustomer(parent, number);
            };
        showPartners({ctx_.dataFolder, programLog_}, o->TSD01, o->TSD02, o->TSD43, customer);
    });
    connect(BitBtnNew, &QPushButton::clicked, this, [this] { newOrder(); });
    connect(BitBtnChange, &QPushButton::clicked, this, [this] { changeOrder(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { cancelCurrentOrder(); });
    connect(BitBtnDispatch, &QPushButton::clicked, this, [this] { dispatch(); });
    connect(BitBtnDelivery, &QPushButton::clicked, this, [this] { delivery(); });
    connect(BitBtnDriverText, &QPushButton::clicked, this, [this] { textDriver(); });
    connect(BitBtnPickup, &QPushButton::clicked, this, [this] { pickup(); });
    connect(BitBtnLabel, &QPushButton::clicked, this, [this] { printLabel(); });
    connect(BitBtnCustomer, &QPushButton::clicked, this, [this] { showCustomer(); });
    connect(BitBtnFind, &QPushButton::clicked, this, [this] { findInOrders(); });
    connect(BitBtnSendWork, &QPushButton::clicked, this, [this] { sendWork(); });
    const auto report = [this](DayReport r) {
        if (!ctx_.hooks.printReport) {
            qd::ui::inform(QString::fromUtf8(kReportNotPrinted), this);
            return;
        }
        Pause p(*this);
        ctx_.hooks.printReport(this, r, shown_);
    };
    connect(BitBtnOrdersReport, &QPushButton::clicked, this,
            [report] { report(DayReport::Orders); });
    connect(BitBtnDeliveryReport, &QPushButton::clicked, this,
            [report] { report(DayReport::Deliveries); });
    connect(BitBtnCostScan, &QPushButton::clicked, this, [this] {
        if (costScan_) {
            costScan_->show();
            costScan_->raise();
            costScan_->activateWindow();
            return;
        }
        auto* w = new TFormDRCostScanAuto(ctx_.programFolder, ctx_.dataFolder, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->start()) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            delete w;
            return;
        }
        costScan_ = w;
        w->show();
    });
    connect(BitBtnExport, &QPushButton::clicked, this, [this] {
        if (!ctx_.hooks.exportDay) return;  // greyed without it
        Pause p(*this);
        ctx_.hooks.exportDay(this, model_->table().isOpen() ? model_->table().path() : "", shown_);
    });
    connect(BitBtnSettings, &QPushButton::clicked, this, [this] {
        if (!ctx_.hooks.editSettings) return;  // greyed without it
        bool ok = false;
        {
            Pause p(*this);
            ok = ctx_.hooks.editSettings(this);
        }
        if (!ok) return;
        readSettings();
        applyRights();
        showPanel();
        if (!set_.TSS_NoAlarm && alarmTable_.isOpen() && alarmTable_.count() > 0) showAlarm();
    });
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    for (QPushButton* b : {ButtonClock, ButtonPrev, ButtonNext, ButtonToday, ButtonCalendar,
                           ButtonMode, ButtonSum})
        top->addWidget(b);
    top->addStretch();
    for (QPushButton* b : {ButtonDelList, ButtonAlarm, ButtonBoard, ButtonFamous, ButtonPartners})
        top->addWidget(b);

    PanelStack = new QStackedWidget(this);
    PanelStack->setObjectName("PanelStack");
    PanelStack->addWidget(buildDetailPanel());
    PanelStack->addWidget(buildMessagePanel());
    PanelStack->addWidget(buildLabelPanel());
    // The panels share the detail panel's height; the list takes the rest.
    PanelStack->setFixedHeight(std::max(PanelStack->widget(0)->sizeHint().height(), 200));

    auto* keys = new QHBoxLayout;
    for (QPushButton* b : {BitBtnNew, BitBtnChange, BitBtnCancel, BitBtnDispatch, BitBtnDelivery,
                           BitBtnDriverText, BitBtnPickup, BitBtnLabel, BitBtnCustomer, BitBtnFind})
        keys->addWidget(b);
    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {BitBtnOrdersReport, BitBtnDeliveryReport, BitBtnSendWork,
                           BitBtnCostScan, BitBtnExport, BitBtnSettings})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(BitBtnClose);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(4);
    main->addLayout(top);
    main->addWidget(DBGrid1, 1);
    main->addWidget(PanelStack);
    main->addLayout(keys);
    main->addLayout(tools);
    resize(1020, 700);
    showClock();
}

// ---- showing and closing ----

void TFormTSDay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    if (!start()) QTimer::singleShot(0, this, &QWidget::hide);
}

bool TFormTSDay::start() {
    if (started_) return true;
    qd::ui::applyWindowColour(this, programLog_);
    try {
        readSettings();
        openTables();
        // Drivers whose counters belong to another day start today's.
        rollDriversToToday(tbd_);
    } catch (const std::exception& e) {
        closeTables();
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    started_ = true;
    applyRights();
    model_->setMode(ListMode::All);
    showMode();
    loadDate(today());
    if (!model_->isOpen()) {
        started_ = false;
        closeTables();
        return false;
    }
    sumOn_ = set_.TSS_SUMOK;
    showSum();
    try {
        CheckBoxAutoSMS->setChecked(readOption(programLog_, kDayPlace, "AutoSMS", "N") == "Y");
        CheckBoxAutoBIL->setChecked(readOption(programLog_, kDayPlace, "AutoBIL", "N") == "Y");
    } catch (const std::exception&) {
    }
    qd::ui::applyGridLayout(DBGrid1, programLog_, kDayPlace);
    qd::ui::restoreWindowPosition(this, programLog_, kDayPlace, 90, 2, false);
    live_ = true;
    updateTimer();
    showClock();
    if (!set_.TSS_NoAlarm && alarmTable_.isOpen()) {
        try {
            if (alarmTable_.count() > 0) QTimer::singleShot(0, this, [this] { showAlarm(); });
        } catch (const std::exception&) {
        }
    }
    return true;
}

void TFormTSDay::closeEvent(QCloseEvent* event) {
    if (started_) {
        timer_->stop();
        qd::ui::saveGridLayout(DBGrid1, programLog_, kDayPlace);
        alarm_window_->detach();
        closePanel();
        model_->close();
        closeTables();
        qd::ui::saveWindowPosition(this, programLog_, kDayPlace);
        try {
            writeOption(programLog_, kDayPlace, "AutoSMS", CheckBoxAutoSMS->isChecked() ? "Y" : "N");
            writeOption(programLog_, kDayPlace, "AutoBIL", CheckBoxAutoBIL->isChecked() ? "Y" : "N");
        } catch (const std::exception&) {
        }
        started_ = false;
    }
    event->accept();
}

void TFormTSDay::readSettings() {
    set_ = readTTSSet(ctx_.programFolder);
    fullCommit_ = fullCommitOf(ctx_.programFolder);
    BitBtnCostScan->setEnabled(set_.routeFaresUsed());
    ButtonAlarm->setText(set_.TSS_NoAlarm ? QStringLiteral("알람중지") : QStringLiteral("알람상태"));
}

void TFormTSDay::openTables() {
    const std::string& data = ctx_.dataFolder;
    openTable(tbm_, TableId::Customers, data, true);
    tbm_.setOrder("SLM05");
    openTable(tsh_, TableId::OrderHistory, data, true);
    openTable(dra_, TableId::RouteFares, data, false);
    dra_.setOrder("DRA12");
    openTable(tbd_, TableId::Drivers, data, true);
}

void TFormTSDay::closeTables() {
    tables_.reset();
    for (Table* t : {&alarmTable_, &tbm_, &tsh_, &dra_, &tbd_}) {
        try {
            if (t->isOpen()) t->close();
        } catch (const std::exception&) {
        }
    }
}

void TFormTSDay::applyRights() {
    const auto right = [this](Right r) { return hasRight(r, programLog_, dataLog_); };
    const bool add = right(Right::Add), rep = right(Right::Rep), del = right(Right::Del),
               prt = right(Right::Prt), sup = right(Right::Sup);
    BitBtnNew->setEnabled(add);
    for (QPushButton* b : {BitBtnChange, BitBtnDispatch, BitBtnDelivery, BitBtnPickup,
                           SpeedButtonPicture})
        b->setEnabled(rep);
    BitBtnCancel->setEnabled(del);
    for (QPushButton* b : {BitBtnLabel, BitBtnOrdersReport, BitBtnDeliveryReport})
        b->setEnabled(prt);
    ButtonSum->setEnabled(prt && set_.TSS_SUMOK);
    BitBtnSettings->setEnabled(sup);
    // Commands whose window this program does not have yet are greyed and
    // say so in their tooltip (never a message after the click).
    const bool boardDispatch = dispatchMode(set_) == DispatchMode::Board;
    const std::pair<QPushButton*, bool> missing[] = {
        {ButtonBoard, !ctx_.hooks.showBoard},
        {BitBtnDispatch, boardDispatch && !ctx_.hooks.showBoard},
        {BitBtnCustomer, !ctx_.hooks.showCustomer},
        {BitBtnExport, !ctx_.hooks.exportDay},
        {BitBtnSettings, !ctx_.hooks.editSettings},
        {SpeedButtonHistory, !orderWindowContext().hooks.showHistory},
        {SpeedButtonPicture, !orderWindowContext().hooks.showPicture},
    };
    for (const auto& [b, absent] : missing) {
        if (!absent) continue;
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("[") + b->text().section(QLatin1Char('['), 0, 0).trimmed() +
                      QStringLiteral("] 창은 아직 이 프로그램에 없습니다."));
    }
}

ProgressTables& TFormTSDay::tables() {
    if (!tables_) {
        tables_ = std::make_unique<ProgressTables>(ctx_.dataFolder, shown_, fullCommit_);
        tables_->customers = &tbm_;
        tables_->history = &tsh_;
        tables_->drivers = &tbd_;
    }
    return *tables_;
}

// ---- the list ----

void TFormTSDay::loadDate(const Date& day) {
    alarm_window_->detach();
    tables_.reset();
    try {
        if (alarmTable_.isOpen()) alarmTable_.close();
    } catch (const std::exception&) {
    }
    shown_ = day;
    try {
        // An earlier day is only looked at: its file is not made for that.
        const Date now = today();
        if (std::tie(day.year, day.month, day.day) < std::tie(now.year, now.month, now.day))
            model_->look(ctx_.dataFolder, day, fullCommit_);
        else
            model_->open(ctx_.dataFolder, day, fullCommit_);
        if (model_->isOpen()) {
            openDay(alarmTable_, ctx_.dataFolder, false, day);
            alarmTable_.setFilter(kAlarmFilter);
            alarmTable_.goTop();
            alarm_window_->attach(&alarmTable_, ctx_.programFolder, ctx_.dataFolder, day,
                                  fullCommit_);
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    goLast();
    showSum();
    showPanel();
    showClock();
}

void TFormTSDay::setListMode(ListMode mode) {
    const int recNo = currentOrder() ? currentOrder()->recNo : 0;
    try {
        model_->setMode(mode);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    restoreRecord(recNo, currentRow());
    showMode();
    showSum();
    showPanel();
}

void TFormTSDay::tick() {
    if (model_->isOpen() || model_->awaiting()) {
        const int recNo = currentOrder() ? currentOrder()->recNo : 0;
        const int row = currentRow();
        try {
            switch (model_->tick()) {
                case TSDayModel::Tick::Idle: break;
                case TSDayModel::Tick::Refreshed:
                    restoreRecord(recNo, row);
                    showSum();
                    showPanel();
                    break;
                case TSDayModel::Tick::NewOrders:
                    goLast();
                    showSum();
                    showPanel();
                    break;
            }
        } catch (const std::exception& e) {
            // The clock stops so that the message does not come every 3 seconds.
            live_ = false;
            updateTimer();
            showClock();
            qd::ui::inform(q(e.what()), this);
        }
    }
    showClock();
}

void TFormTSDay::refreshNow() {
    if (!model_->isOpen()) return;
    const int recNo = currentOrder() ? currentOrder()->recNo : 0;
    const int row = currentRow();
    try {
        model_->reload();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    restoreRecord(recNo, row);
    showSum();
    showPanel();
}

void TFormTSDay::holdRefresh(bool hold) {
    holds_ = std::max(0, holds_ + (hold ? 1 : -1));
    updateTimer();
}

bool TFormTSDay::refreshRunning() const { return timer_->isActive(); }

void TFormTSDay::updateTimer() {
    if (started_ && live_ && holds_ == 0) {
        if (!timer_->isActive()) timer_->start();
    } else {
        timer_->stop();
    }
}

void TFormTSDay::showClock() {
    ButtonClock->setText(q(dayCaption(shown_) + nowTimeText(true)));
    ButtonClock->setStyleSheet(live_ ? QString() : QStringLiteral("color: red;"));
}

void TFormTSDay::showSum() {
    if (sumOn_ && set_.TSS_SUMOK)
        ButtonSum->setText(q(" 총액 " + formatPicture(std::to_string(model_->sum()), "99,999,999") + " "));
    else
        ButtonSum->setText(QStringLiteral("거래총액"));
}

void TFormTSDay::showMode() {
    const ListMode m = model_->mode();
    ButtonMode->setText(QString::fromUtf8(listModeCaption(m)));
    ButtonMode->setStyleSheet(m == ListMode::All ? QString() : QStringLiteral("color: red;"));
}

int TFormTSDay::currentRow() const {
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFormTSDay::setCurrentRow(int row) {
    const int n = model_->rowCount();
    if (n == 0) {
        DBGrid1->setCurrentIndex({});
        showPanel();
        return;
    }
    row = std::clamp(row, 0, n - 1);
    const int column = std::max(0, DBGrid1->currentIndex().column());
    DBGrid1->setCurrentIndex(model_->index(row, column));
    DBGrid1->selectRow(row);
    DBGrid1->scrollTo(model_->index(row, column));
}

void TFormTSDay::goLast() { setCurrentRow(model_->rowCount() - 1); }

void TFormTSDay::restoreRecord(int recNo, int fallbackRow) {
    const int r = recNo > 0 ? model_->rowOfRecord(recNo) : -1;
    setCurrentRow(r >= 0 ? r : fallbackRow);
}

std::optional<DayOrderRef> TFormTSDay::currentOrder() const {
    const int r = currentRow();
    if (r < 0 || r >= model_->rowCount()) return std::nullopt;
    try {
        const DayRow* row = model_->row(r);
        if (!row) return std::nullopt;
        return DayOrderRef{shown_, row->order.TSD00, row->recNo, row->order.TSD05};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const OrderRecord* TFormTSDay::current(const char* emptyMessage) {
    const int r = currentRow();
    const DayRow* row = nullptr;
    try {
        if (r >= 0) row = model_->row(r);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return nullptr;
    }
    if (!row) {
        if (emptyMessage) qd::ui::inform(QString::fromUtf8(emptyMessage), this);
        return nullptr;
    }
    return &row->order;
}

OrderRef TFormTSDay::refOf(int row) const {
    const DayRow* r = model_->row(row);
    return r ? OrderRef{r->order.TSD00, r->recNo} : OrderRef{};
}

std::optional<std::string> TFormTSDay::seenDriverOf(const OrderRecord& o) const {
    return trim(o.TSD05);
}

std::optional<Customer> TFormTSDay::customerOf(const OrderRecord& o) {
    try {
        if (tbm_.isOpen() && findCustomer(tbm_, o.TSD01) && !tbm_.deleted())
            return loadCustomer(tbm_);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool TFormTSDay::finish(const ProgressResult& r) {
    if (!r.done()) {
        if (!r.message.empty()) qd::ui::inform(q(r.message), this);
    } else {
        for (Notice n : r.notices) {
            (void)n;
            qd::ui::databaseFailure(false, this);
        }
        if (r.undo && ctx_.hooks.changeMade) ctx_.hooks.changeMade(*r.undo);
    }
    refreshNow();
    return r.done();
}

// ---- keys ----

bool TFormTSDay::handleKey(QKeyEvent* event) {
    const int key = event->key();
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (BitBtnChange->isEnabled()) changeOrder();
        return true;
    }
    for (const auto& [b, k] : keys_) {
        if (k != key) continue;
        if (b->isEnabled()) b->click();
        return true;
    }
    return false;
}

void TFormTSDay::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) return;
    QWidget::keyPressEvent(event);
}

bool TFormTSDay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == MemoMessage && event->type() == QEvent::KeyRelease) showBytes();
    return QWidget::eventFilter(watched, event);
}

// ---- actions ----

void TFormTSDay::openOrderWindow(TFormTSDayMenu* w) {
    // With a host, every order window's save reaches this window through the
    // host's hook; the window's own signal would handle it a second time.
    if (orderWindowContext().hooks.orderSaved) return;
    // An open window brought forward again is connected once.
    if (!w || w->property("qdDailyWindow").toBool()) return;
    w->setProperty("qdDailyWindow", true);
    connect(w, &TFormTSDayMenu::orderSaved, this,
            [this](const QString& number, bool newOrder, bool label) {
                orderSaved(number.toStdString(), newOrder, label);
            });
}

void TFormTSDay::newOrder() {
    if (!tbm_.isOpen()) return;
    TFormTSDayScan::Result result;
    std::string number, text;
    {
        Pause p(*this);
        TFormTSDayScan w(tbm_, programLog_, this);
        w.exec();
        result = w.result();
        number = w.customerNumber();
        text = w.searchText();
    }
    if (result == TFormTSDayScan::Result::Found)
        openOrderWindow(openForNewOrder(shown_, number, {}, nullptr));
    else if (result == TFormTSDayScan::Result::New)
        openOrderWindow(openForNewOrder(shown_, "", text, nullptr));
}

void TFormTSDay::changeOrder() {
    const OrderRecord* o = current(kNothingToChange);
    if (!o) return;
    openOrderWindow(openForOrder(shown_, o->TSD00, true, nullptr));
}

void TFormTSDay::orderSaved(const std::string& orderNumber, bool newOrder, bool label) {
    refreshNow();
    // A new order taken here becomes the current row, as one from another PC does.
    if (newOrder)
        if (const int row = model_->rowOfNumber(orderNumber); row >= 0) setCurrentRow(row);
    if (label) printLabelOf(orderNumber);
}

void TFormTSDay::cancelCurrentOrder() {
    const OrderRecord* o = current(kNothingToCancel);
    if (!o) return;
    if (isDelivered(*o)) {
        qd::ui::inform(QString::fromUtf8(kCancelDeliveredMessage), this);
        return;
    }
    const int row = currentRow();
    const OrderRef ref = refOf(row);
    const auto seen = seenDriverOf(*o);
    {
        Pause p(*this);
        if (!qd::ui::ask(QString::fromUtf8(kOrderCancelQuestion), this)) return;
    }
    try {
        const ProgressResult r = cancelOrder(tables(), {ref, seen, set_.TSS_SEQNO});
        finish(r);
        // The next order takes the cancelled one's place; the last when there is none.
        if (r.done()) setCurrentRow(std::min(row, model_->rowCount() - 1));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        refreshNow();
    }
}

void TFormTSDay::dispatch() {
    const DispatchMode mode = dispatchMode(set_);
    if (mode == DispatchMode::Board) {
        if (!ctx_.hooks.showBoard) return;  // 배차 is greyed without the board
        const auto c = currentOrder();
        ctx_.hooks.showBoard(this, shown_, c ? c->number : std::string());
        return;
    }
    const OrderRecord* o =
        current(mode == DispatchMode::PickList ? kNothingToPick : kNothingToDispatch);
    if (!o) return;
    const OrderRecord order = *o;
    DispatchRequest req;
    req.order = refOf(currentRow());
    req.seenDriver = seenDriverOf(order);
    req.mode = mode;
    {
        Pause p(*this);
        const PickPlace place{ctx_.dataFolder, programLog_};
        if (mode == DispatchMode::PickList) {
            const auto chosen = pickDriver(ctx_.hooks.pickDriver, place, this, {});
            if (!chosen) return;
            req.driver = trim(chosen->first);
            req.mobile = chosen->second;
        } else {
            TFormTSDayBD w(order, ctx_.programFolder, place, ctx_.hooks.pickDriver, this);
            if (w.exec() != QDialog::Accepted) return;
            req.driver = w.driver();
            req.mobile = w.mobile();
            req.allowance = w.allowance();
            req.payDate = w.payDate();
        }
    }
    try {
        const ProgressResult r = dispatchOrder(tables(), req);
        if (finish(r) && set_.TSS_SMS2Gisa && r.order) composeDriverText(*r.order, false);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        refreshNow();
    }
}

void TFormTSDay::delivery() {
    const OrderRecord* o = current(kNothingToDeliver);
    if (!o) return;
    const OrderRecord order = *o;
    const OrderRef ref = refOf(currentRow());
    const auto seen = seenDriverOf(order);
    try {
        if (isDelivered(order)) {
            {
                Pause p(*this);
                if (!qd::ui::ask(QString::fromUtf8(kDeliveryCancelQuestion), this)) return;
            }
            finish(cancelDelivery(tables(), {ref, seen}));
            return;
        }
        DeliveryRequest req;
        req.order = ref;
        req.seenDriver = seen;
        bool textAfter = false;
        {
            Pause p(*this);
            if (set_.TSS_BAEDAL) {
                TFormTSDayBDEnd w(order, todayText(), nowTimeText(), ctx_.programFolder, this);
                if (w.exec() != QDialog::Accepted) return;
                req.dialog = true;
                req.date = w.date();
                req.time = w.time();
                req.receivable = w.receivable();
                textAfter = w.textWanted();
            } else if (!qd::ui::ask(q(deliveryQuestion(order)), this)) {
                return;
            }
        }
        const ProgressResult r = deliverOrder(tables(), req);
        if (finish(r) && textAfter) textCustomer();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        refreshNow();
    }
}

void TFormTSDay::pickup() {
    const OrderRecord* o = current(kNothingToPickUp);
    if (!o) return;
    const OrderRecord order = *o;
    PickupRequest req{refOf(currentRow()), seenDriverOf(order), {}};
    {
        Pause p(*this);
        TFormTSDayPic w(order, nowTimeText(), this);
        if (w.exec() != QDialog::Accepted) return;
        req.time = w.time();
    }
    try {
        finish(pickUpOrder(tables(), req));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        refreshNow();
    }
}

void TFormTSDay::sendWork() {
    const OrderRecord* o = current(kNothingToSend);
    if (!o) return;
    const OrderRecord order = *o;
    const SendWorkRequest req{refOf(currentRow()), seenDriverOf(order)};
    std::string choice;
    {
        Pause p(*this);
        TFormTSDaySend w(order, this);
        if (w.exec() != QDialog::Accepted) return;
        choice = w.choice();
    }
    // A label that was not printed leaves the work pending.
    if (choice == "3" && !printLabelFor(order)) return;
    try {
        const ProgressResult r = finishSendWork(tables(), req);
        if (!finish(r)) return;
        const OrderRecord done = r.order ? *r.order : order;
        if (choice == "2") composeDriverText(done, false);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        refreshNow();
    }
}

void TFormTSDay::textDriver() {
    const OrderRecord* o = current(kNothingToText);
    if (!o) return;
    composeDriverText(*o, set_.TSS_AllOK);
}

void TFormTSDay::textCustomer() {
    const OrderRecord* o = current(kEmptyDay);
    if (!o) return;
    const OrderRecord order = *o;
    const TextRequest t = customerText(set_, order, customerOf(order));
    if (!t.draft) {
        qd::ui::inform(q(t.refusal), this);
        return;
    }
    deliverText(*t.draft);
}

void TFormTSDay::textAfterBoardDispatch(QWidget* parent, const Date& day,
                                        const std::string& orderNumber) {
    if (!set_.TSS_SMS2Gisa) return;
    try {
        Table t;
        openDay(t, ctx_.dataFolder, false, day);
        t.setOrder("TSD00");
        if (!(t.seek(codec::padRight(trim(orderNumber), t.fieldWidth("TSD00"))) && t.found() &&
              !t.eof()))
            return;
        const OrderRecord o = loadOrder(t);
        t.close();
        if (!isLive(o)) return;
        (void)parent;
        composeDriverText(o, set_.TSS_AllOK);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), parent ? parent : this);
    }
}

void TFormTSDay::printLabel() {
    const OrderRecord* o = current(nullptr);
    if (!o) return;
    printLabelFor(*o);
}

void TFormTSDay::printLabelOf(const std::string& orderNumber) {
    if (!model_->isOpen()) return;
    try {
        Table t;
        openDay(t, ctx_.dataFolder, false, shown_);
        t.setOrder("TSD00");
        if (!(t.seek(codec::padRight(trim(orderNumber), t.fieldWidth("TSD00"))) && t.found() &&
              !t.eof()))
            return;
        const OrderRecord o = loadOrder(t);
        t.close();
        printLabelFor(o);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormTSDay::showCustomer() {
    const OrderRecord* o = current(kEmptyDay);
    if (!o) return;
    if (!ctx_.hooks.showCustomer) return;  // greyed without the customer window
    const std::string number = o->TSD01;
    bool shown = false;
    {
        Pause p(*this);
        shown = ctx_.hooks.showCustomer(this, number);
    }
    if (!shown) qd::ui::inform(QString::fromUtf8(kCustomerWindowBusy), this);
}

void TFormTSDay::findInOrders() {
    Pause p(*this);
    TFormTSDayFound w(
        *model_, [this] { return currentRow(); }, [this](int r) { setCurrentRow(r); }, this);
    w.exec();
}

void TFormTSDay::showCancelled() {
    if (!model_->isOpen()) return;
    Pause p(*this);
    TFormTSDayDelList w(ctx_.programFolder, ctx_.dataFolder, shown_, fullCommit_, this);
    if (ctx_.hooks.printReport)
        w.printReport = [this](QWidget* parent) {
            ctx_.hooks.printReport(parent, DayReport::Cancelled, shown_);
        };
    connect(&w, &TFormTSDayDelList::received, this, [this] { refreshNow(); });
    w.exec();
}

// A menu work on the day file: asked first, the list read again after it.
void TFormTSDay::confirmedDayWork(const char* question, const std::function<void()>& work) {
    if (!model_->isOpen()) return;
    Pause p(*this);
    if (!qd::ui::ask(QString::fromUtf8(question), this)) return;
    try {
        work();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    refreshNow();
}

void TFormTSDay::recoverHistory() {
    confirmedDayWork(kRecoverQuestion, [this] {
        const int made = qd::recoverHistory(tables().dayTable(), tsh_, shown_);
        qd::ui::inform(q(recoveredMessage(made)), this);
    });
}

void TFormTSDay::renumber() {
    confirmedDayWork(kRenumberQuestion, [this] {
        renumberSequences(tables().dayTable(), SequenceWalk::Physical);
    });
}

void TFormTSDay::renumberOrderNumbers() {
    confirmedDayWork(kOrderNumbersQuestion,
                     [this] { qd::renumberOrderNumbers(tables().dayTable(), tsh_, shown_); });
}

void TFormTSDay::showAlarm() {
    if (!alarmTable_.isOpen()) return;
    alarm_window_->attach(&alarmTable_, ctx_.programFolder, ctx_.dataFolder, shown_, fullCommit_);
    alarm_window_->show();
    alarm_window_->raise();
}

}  // namespace qd::orders::ui
