#include "orders/ui/tsday.h"
#include "orders/ui/tsday_parts.h"

#include "calendar/ui/calendar_window.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/driver_runs_apply.h"
#include "orders/progress_apply.h"
#include "orders/ui/alarm.h"
#include "orders/ui/costscan.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/notsent.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/partners_window.h"
#include "lists/ui/picklist.h"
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

using namespace tsdayparts;

namespace {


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

}  // namespace qd::orders::ui
