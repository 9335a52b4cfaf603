#include "drivers/ui/drivermenu.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "drivers/board.h"
#include "drivers/board_dispatch.h"
#include "drivers/ui/driveredit.h"
#include "drivers/ui/drivermenubd.h"
#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/drivers_apply.h"
#include "orders/progress_texts.h"
#include "orders/settings.h"
#include "orders/ui/order_windows.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/ui/buttons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd::drivers::ui {

namespace {

using store::Table;

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

const QColor kOrderKeyColour(218, 237, 250);

std::vector<BoardColumn> driverColumns(bool left) {
    std::vector<BoardColumn> c = {
        {"TBD01", QStringLiteral("배달자명"), 80, kLeft},
        {"TBD06", QStringLiteral("접 수"), 45, kCentre},
        {"TBD09", QStringLiteral("배 달"), 45, kCentre},
        {"TBD03", QStringLiteral("휴대폰번호"), 100, kLeft},
        {"TBD12", QStringLiteral("상태"), 40, kCentre},
        {"TBD13", QStringLiteral("횟수"), 40, kRight},
        {"TBD14", QStringLiteral("  운임총액"), 80, kRight},
        {"TBD11", QStringLiteral("도 착 지"), 120, kLeft},
        {"TBD10", QStringLiteral("출 발 지"), 120, kLeft},
        {"TBD05", QStringLiteral("접수일자"), 80, kLeft},
        {"TBD08", QStringLiteral("배달일자"), 80, kLeft},
        {"TBD04", QStringLiteral("관리"), 40, kCentre},
    };
    if (left) {
        c.push_back({"TBD20", QString(), 80, kLeft});
        c.push_back({"TBD21", QString(), 80, kLeft});
        c.push_back({"TBD22", QString(), 40, kCentre});
    }
    return c;
}

std::vector<BoardColumn> orderColumns() {
    struct D {
        const char* field;
        const char* title;
        int width;
        Qt::Alignment align;
    };
    static const D defs[] = {
        {"TSD00", "접수번호", 90, kLeft},      {"TSD02", "고객명(상호)", 120, kLeft},
        {"TSD03", "접 수", 45, kCentre},       {"TSD07", "배 달", 45, kCentre},
        {"TSD05", "배달자명", 70, kLeft},      {"TSD10", "배달운임", 70, kRight},
        {"TSD37", "추가요금", 60, kRight},     {"TSD11", "출 발 지", 120, kLeft},
        {"TSD21", "도 착 지", 120, kLeft},     {"TSD04", "배달내역", 120, kLeft},
        {"TSD44", "예 약", 45, kCentre},       {"TSD34", "픽 업", 45, kCentre},
        {"TSD06", "배달일자", 80, kLeft},      {"TSD08", "배달수당", 60, kRight},
        {"TSD09", "지급일자", 80, kLeft},      {"TSD36", "기본요금", 60, kRight},
        {"TSD38", "추가요금내역", 100, kLeft}, {"TSD41", "배달내역2", 100, kLeft},
        {"TSD42", "배달품목", 70, kLeft},      {"TSD12", "출 발 지(2)", 100, kLeft},
        {"TSD13", "전화번호", 90, kLeft},      {"TSD22", "도 착 지(2)", 100, kLeft},
        {"TSD23", "전화번호", 90, kLeft},      {"TSD43", "고객정보", 90, kLeft},
        {"TSD30", "공제", 40, kRight},         {"TSD31", "사은품", 80, kLeft},
        {"TSD32", "수량", 35, kRight},         {"TSD39", "당일미수금", 70, kRight},
        {"TSD45", "알 람", 45, kCentre},       {"TSD46", "배차메모", 120, kLeft},
        {"TSD47", "배차", 35, kCentre},        {"TSD01", "고객번호", 80, kRight},
        {"TSD35", "배달자휴대폰", 100, kLeft}, {"TSD40", "접수자", 70, kLeft},
        {"TSD48", "#", 25, kCentre},
    };
    std::vector<BoardColumn> c;
    for (const D& d : defs)
        c.push_back({QString::fromLatin1(d.field), QString::fromUtf8(d.title), d.width, d.align});
    return c;
}

// An order field as the lower list shows it.
QString orderCell(const Table& t, const QString& field) {
    const std::string f = field.toStdString();
    if (isPhoneField(f)) return q(displayPhone(t.getString(f)));
    if (t.fieldType(f) != 'N') return q(trim(t.getTrimmed(f)));
    const long long v = t.getInteger(f);
    if (f == "TSD08") return q(trim(formatPicture(std::to_string(v), "999,999")));
    if (f == "TSD10" || f == "TSD36" || f == "TSD37" || f == "TSD39")
        return q(trim(formatPicture(std::to_string(v), "9,999,999")));
    return QString::number(v);
}

QVariant inkColour(Ink ink) {
    switch (ink) {
        case Ink::Default: return {};
        case Ink::Black: return QColor(Qt::black);
        case Ink::Red: return QColor(Qt::red);
        case Ink::Green: return QColor(0, 128, 0);
        case Ink::Blue: return QColor(Qt::blue);
    }
    return {};
}

QTableView* makeGrid(QWidget* parent, QAbstractItemModel* model, const char* name,
                     const std::vector<BoardColumn>& columns) {
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setVisible(false);
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setHighlightSections(false);
    v->setWordWrap(false);
    auto* align = new qd::ui::GridAlignDelegate(v);
    v->setItemDelegate(align);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        align->setColumnAlignment(c, columns[static_cast<std::size_t>(c)].align);
        v->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
    }
    return v;
}

}  // namespace

// ---- models ----

DriverListModel::DriverListModel(std::vector<BoardColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void DriverListModel::setRows(std::vector<DriverRecord> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int DriverListModel::rowOfRecord(int recNo) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].recNo == recNo) return static_cast<int>(i);
    return -1;
}

int DriverListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DriverListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DriverListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const DriverRecord& d = rows_[static_cast<std::size_t>(index.row())];
    const BoardColumn& col = columns_[static_cast<std::size_t>(index.column())];
    const std::string field = col.field.toStdString();
    switch (role) {
        case Qt::DisplayRole: return q(driverFieldText(d, field));
        case Qt::TextAlignmentRole: return static_cast<int>(col.align);
        case Qt::ForegroundRole:
            if (field == "TBD12") return inkColour(statusInk(d));
            if (field == "TBD10") return inkColour(originInk(d));
            return {};
        case Qt::BackgroundRole:
            if (index.column() == 0) return QColor(Qt::yellow);
            return {};
        default: return {};
    }
}

QVariant DriverListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const BoardColumn& c = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return c.title;
    if (role == qd::ui::FieldNameRole) return c.field;
    return {};
}

BoardOrderModel::BoardOrderModel(std::vector<BoardColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void BoardOrderModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int BoardOrderModel::rowOfRecord(int recNo) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].order.recNo == recNo) return static_cast<int>(i);
    return -1;
}

int BoardOrderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BoardOrderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant BoardOrderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return index.column() < r.cells.size() ? r.cells[index.column()] : QString();
        case Qt::TextAlignmentRole:
            return static_cast<int>(columns_[static_cast<std::size_t>(index.column())].align);
        case Qt::BackgroundRole:
            if (index.column() == 0) return kOrderKeyColour;
            return {};
        default: return {};
    }
}

QVariant BoardOrderModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const BoardColumn& c = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return c.title;
    if (role == qd::ui::FieldNameRole) return c.field;
    return {};
}

// ---- the board ----

// Holds the clock while a message or another window is up.
class TFormTSDriverMenu::Pause {
public:
    explicit Pause(TFormTSDriverMenu& w) : w_(w), was_(w.timer_->isActive()) { w_.timer_->stop(); }
    ~Pause() {
        if (was_ && w_.open_) w_.timer_->start();
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

private:
    TFormTSDriverMenu& w_;
    bool was_;
};

TFormTSDriverMenu::TFormTSDriverMenu(BoardContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      ctx_(resolvedContext(std::move(context))) {
    setObjectName("TFormTSDriverMenu");
    setWindowTitle(QString::fromUtf8(kBoardCaption));
    programLog_ = programLog(ctx_.programFolder);
    boardDate_ = today();
    build();
    timer_ = new QTimer(this);
    timer_->setInterval(kBoardRefreshMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!clockStopped_) refresh();
    });
}

TFormTSDriverMenu::~TFormTSDriverMenu() {
    if (timer_) timer_->stop();
    tables_.reset();
}

void TFormTSDriverMenu::build() {
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(4);

    // Search and filters.
    auto* top = new QHBoxLayout;
    GroupBoxSearch = new QGroupBox(QString::fromUtf8(kBoardSearchCaption), this);
    auto* sl = new QHBoxLayout(GroupBoxSearch);
    EditSearch = new controls::TxEdit(GroupBoxSearch);
    EditSearch->setObjectName("EditSearch");
    EditSearch->setImeMode(controls::TxEdit::ImeMode::Hangul);
    EditSearch->setKeyEnter(false);
    EditSearch->setKeyArrow(false);
    EditSearch->setMaxLength(10);
    sl->addWidget(EditSearch);
    top->addWidget(GroupBoxSearch, 1);

    auto* filters = new QGroupBox(this);
    auto* fl = new QHBoxLayout(filters);
    filterGroup_ = new QButtonGroup(this);
    filterGroup_->setExclusive(true);
    BitBtnAll = qd::ui::namedButton(filters, "BitBtnAll", QStringLiteral("전체자료"));
    BitBtnGoing = qd::ui::namedButton(filters, "BitBtnGoing", QStringLiteral("배달중→"));
    BitBtnReturning = qd::ui::namedButton(filters, "BitBtnReturning", QStringLiteral("복귀중←"));
    BitBtnWaiting = qd::ui::namedButton(filters, "BitBtnWaiting", QStringLiteral("대기중"));
    BitBtnManaged = qd::ui::namedButton(filters, "BitBtnManaged", QStringLiteral("관리중"));
    const std::pair<QPushButton*, BoardFilter> filterButtons[] = {
        {BitBtnAll, BoardFilter::All},         {BitBtnGoing, BoardFilter::Going},
        {BitBtnReturning, BoardFilter::Returning}, {BitBtnWaiting, BoardFilter::Waiting},
        {BitBtnManaged, BoardFilter::Managed}};
    for (const auto& [b, f] : filterButtons) {
        b->setCheckable(true);
        filterGroup_->addButton(b);
        fl->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, f = f] { setBoardFilter(f); });
    }
    BitBtnAll->setChecked(true);
    top->addWidget(filters);
    main->addLayout(top);

    // Status buttons and commands.
    auto* second = new QHBoxLayout;
    GroupBoxStatus = new QGroupBox(QString::fromUtf8(kBoardStatusCaption), this);
    auto* stl = new QHBoxLayout(GroupBoxStatus);
    BitBtnWait = qd::ui::namedButton(GroupBoxStatus, "BitBtnWait", QStringLiteral("1대기"));
    BitBtnRound = qd::ui::namedButton(GroupBoxStatus, "BitBtnRound", QStringLiteral("2왕복"));
    BitBtnClockIn = qd::ui::namedButton(GroupBoxStatus, "BitBtnClockIn", QStringLiteral("3출근"));
    BitBtnHome = qd::ui::namedButton(GroupBoxStatus, "BitBtnHome", QStringLiteral("4퇴근"));
    BitBtnComplete = qd::ui::namedButton(GroupBoxStatus, "BitBtnComplete", QStringLiteral("5완료"));
    BitBtnUndo = qd::ui::namedButton(GroupBoxStatus, "BitBtnUndo", QStringLiteral("6이전"));
    BitBtnClock = qd::ui::namedButton(GroupBoxStatus, "BitBtnClock", QStringLiteral("현재시간"));
    BitBtnClock->setToolTip(QString::fromUtf8(kBoardClockHint));
    BitBtnClock->setMinimumWidth(80);
    for (QPushButton* b : {BitBtnWait, BitBtnRound, BitBtnClockIn, BitBtnHome, BitBtnComplete,
                           BitBtnUndo, BitBtnClock})
        stl->addWidget(b);
    connect(BitBtnWait, &QPushButton::clicked, this, [this] { statusButton(StatusChange::Waiting); });
    connect(BitBtnRound, &QPushButton::clicked, this,
            [this] { statusButton(StatusChange::RoundTrip); });
    connect(BitBtnClockIn, &QPushButton::clicked, this,
            [this] { statusButton(StatusChange::ClockIn); });
    connect(BitBtnHome, &QPushButton::clicked, this,
            [this] { statusButton(StatusChange::GoingHome); });
    connect(BitBtnComplete, &QPushButton::clicked, this, [this] { complete(); });
    connect(BitBtnUndo, &QPushButton::clicked, this, [this] { undo(); });
    connect(BitBtnClock, &QPushButton::clicked, this, [this] { toggleClock(); });
    second->addWidget(GroupBoxStatus);

    auto* commands = new QGroupBox(this);
    auto* cl = new QHBoxLayout(commands);
    BitBtnDispatch = qd::ui::namedButton(commands, "BitBtnDispatch", QStringLiteral("기사지정[F5]"));
    BitBtnRecount = qd::ui::namedButton(commands, "BitBtnRecount", QStringLiteral("다시[F6]"));
    BitBtnSms = qd::ui::namedButton(commands, "BitBtnSms", QStringLiteral("SMS[F7]"));
    BitBtnAttend = qd::ui::namedButton(commands, "BitBtnAttend", QStringLiteral("근태[F11]"));
    BitBtnDrivers = qd::ui::namedButton(commands, "BitBtnDrivers", QStringLiteral("배달자관리[F9]"));
    BitBtnDrivers->setToolTip(QStringLiteral("배달자를 추가하거나 고치거나 삭제합니다."));
    BitBtnClose = qd::ui::namedButton(commands, "BitBtnClose", QStringLiteral("완료[Esc]"));
    for (QPushButton* b : {BitBtnDispatch, BitBtnRecount, BitBtnSms, BitBtnAttend, BitBtnDrivers, BitBtnClose})
        cl->addWidget(b);
    BitBtnAttend->setEnabled(static_cast<bool>(ctx_.host.showAttendance));
    connect(BitBtnDispatch, &QPushButton::clicked, this, [this] { dispatch(side_); });
    connect(BitBtnRecount, &QPushButton::clicked, this, [this] { recount(); });
    connect(BitBtnSms, &QPushButton::clicked, this, [this] { textDriver(); });
    connect(BitBtnAttend, &QPushButton::clicked, this, [this] { attendance(); });
    connect(BitBtnDrivers, &QPushButton::clicked, this, [this] { editDrivers(); });
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { close(); });
    second->addWidget(commands);
    second->addStretch();
    main->addLayout(second);

    // The lists.
    leftModel_ = new DriverListModel(driverColumns(true), this);
    rightModel_ = new DriverListModel(driverColumns(false), this);
    orderModel_ = new BoardOrderModel(orderColumns(), this);

    Splitter = new QSplitter(Qt::Vertical, this);
    auto* driversArea = new QWidget(Splitter);
    auto* dl = new QHBoxLayout(driversArea);
    dl->setContentsMargins(0, 0, 0, 0);
    leftPanel_ = new QWidget(driversArea);
    auto* ll = new QVBoxLayout(leftPanel_);
    ll->setContentsMargins(0, 0, 0, 0);
    LeftList = makeGrid(leftPanel_, leftModel_, "LeftList", leftModel_->columns());
    ll->addWidget(LeftList);
    RightList = makeGrid(driversArea, rightModel_, "RightList", rightModel_->columns());
    dl->addWidget(leftPanel_);
    dl->addWidget(RightList, 1);
    OrderList = makeGrid(Splitter, orderModel_, "OrderList", orderModel_->columns());
    Splitter->addWidget(driversArea);
    Splitter->addWidget(OrderList);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 2);
    main->addWidget(Splitter, 1);

    LabelState = new QLabel(this);
    LabelState->setObjectName("LabelState");
    LabelState->setStyleSheet(QStringLiteral("color: red"));
    main->addWidget(LabelState);

    for (Side side : {Side::Left, Side::Right}) {
        QTableView* v = view(side);
        connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, side] { driverRowChanged(side); });
        connect(v, &QTableView::pressed, this, [this, side] { side_ = side; });
        connect(v, &QTableView::doubleClicked, this, [this, side] {
            side_ = side;
            dispatch(side);
        });
        qd::ui::addGridMenu(v, programLog_, side == Side::Left ? kBoardLeftLayout : kBoardRightLayout);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QTableView::customContextMenuRequested, this,
                [this, side](const QPoint& at) { showDriverMenu(side, at); });
    }
    qd::ui::addGridMenu(OrderList, programLog_, kBoardOrdersLayout);
    OrderList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OrderList, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& at) { showOrderMenu(at); });
    connect(OrderList, &QTableView::doubleClicked, this, [this] { openCurrentOrder(); });

    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(this);

    resize(1010, 640);
}

// ---- showing and closing ----

void TFormTSDriverMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || open_) return;
    if (!start()) QTimer::singleShot(0, this, [this] { close(); });
}

bool TFormTSDriverMenu::start() {
    qd::ui::applyWindowColour(this, programLog_);
    boardDate_ = ctx_.host.shownDate ? ctx_.host.shownDate() : today();
    try {
        const std::string& data = ctx_.dataFolder;
        openTable(all_, TableId::Drivers, data, true);
        all_.setOrder("TBD01");
        openTable(left_, TableId::Drivers, data, true);
        openTable(right_, TableId::Drivers, data, true);
        openDay(orders_, data, false, boardDate_);
        tables_ = std::make_unique<ProgressTables>(data, boardDate_, fullCommitOf(ctx_.programFolder));
        tables_->drivers = &all_;
    } catch (const std::exception& e) {
        tables_.reset();
        for (Table* t : {&all_, &left_, &right_, &orders_})
            if (t->isOpen()) t->close();
        inform(e.what());
        return false;
    }
    open_ = true;
    const BoardLists all = boardLists(BoardFilter::All);
    spec_[0] = {"TBD01", {all.leftFilter.value_or(""), {}}};
    spec_[1] = {all.rightOrder, {all.rightFilter, {}}};
    BitBtnAll->setChecked(true);
    followed_.clear();
    try {
        rollDriversToToday(all_);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
    try {
        readDrivers(Side::Left, std::nullopt);
        readDrivers(Side::Right, std::nullopt);
        follow(Side::Left, true);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
    qd::ui::applyGridLayout(LeftList, programLog_, kBoardLeftLayout);
    qd::ui::applyGridLayout(RightList, programLog_, kBoardRightLayout);
    qd::ui::applyGridLayout(OrderList, programLog_, kBoardOrdersLayout);
    qd::ui::restoreWindowPosition(this, programLog_, kBoardPlace, 100, 2, false);
    EditSearch->clear();
    EditSearch->setFocus();
    side_ = Side::Left;
    timer_->start();
    return true;
}

void TFormTSDriverMenu::closeEvent(QCloseEvent* event) {
    finish();
    QWidget::closeEvent(event);
}

void TFormTSDriverMenu::finish() {
    timer_->stop();
    if (open_) {
        qd::ui::saveGridLayout(LeftList, programLog_, kBoardLeftLayout);
        qd::ui::saveGridLayout(RightList, programLog_, kBoardRightLayout);
        qd::ui::saveGridLayout(OrderList, programLog_, kBoardOrdersLayout);
        tables_.reset();
        for (Table* t : {&all_, &left_, &right_, &orders_})
            if (t->isOpen()) t->close();
        leftModel_->setRows({});
        rightModel_->setRows({});
        orderModel_->setRows({});
        open_ = false;
    }
    qd::ui::saveWindowPosition(this, programLog_, kBoardPlace);
}

void TFormTSDriverMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    leftPanel_->setFixedWidth(std::max(100, width() / 2 - 15));
}

// ---- reading the lists ----

void TFormTSDriverMenu::applyDriverFilter(Side side) {
    Table& t = side == Side::Left ? left_ : right_;
    const ListSpec& s = spec_[side == Side::Left ? 0 : 1];
    t.setOrder(s.order);
    if (s.filter.expression.empty())
        t.clearFilter();
    else
        t.setFilter(s.filter.expression, s.filter.params);
}

void TFormTSDriverMenu::readDrivers(Side side, std::optional<int> keepRec) {
    if (!open_) return;
    Table& t = side == Side::Left ? left_ : right_;
    DriverListModel* m = side == Side::Left ? leftModel_ : rightModel_;
    QTableView* v = view(side);
    applyDriverFilter(side);
    std::vector<DriverRecord> rows;
    for (t.goTop(); !t.eof(); t.skip(1)) rows.push_back(loadDriver(t));
    const int column = std::max(0, v->currentIndex().column());
    reading_ = true;
    m->setRows(std::move(rows));
    int row = keepRec ? m->rowOfRecord(*keepRec) : -1;
    if (row < 0 && m->rowCount() > 0) row = 0;
    if (row >= 0)
        v->selectionModel()->setCurrentIndex(
            m->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    reading_ = false;
}

void TFormTSDriverMenu::readOrders(bool toLast) {
    if (!open_) return;
    const std::optional<NumberedOrder> before = currentOrder();
    std::vector<BoardOrderModel::Row> rows;
    if (!followed_.empty()) {
        orders_.setOrder("TSD00");
        const BoundFilter f = driverOrdersFilter(followed_);
        orders_.setFilter(f.expression, f.params);
        for (orders_.goTop(); !orders_.eof(); orders_.skip(1)) {
            BoardOrderModel::Row r;
            r.order = {orders_.recNo(), loadOrder(orders_)};
            for (const BoardColumn& c : orderModel_->columns()) r.cells << orderCell(orders_, c.field);
            rows.push_back(std::move(r));
        }
    }
    const int column = std::max(0, OrderList->currentIndex().column());
    orderModel_->setRows(std::move(rows));
    int row = -1;
    if (!toLast && before) row = orderModel_->rowOfRecord(before->recNo);
    if (row < 0) row = orderModel_->rowCount() - 1;
    if (row >= 0)
        OrderList->selectionModel()->setCurrentIndex(
            orderModel_->index(row, column),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormTSDriverMenu::follow(Side side, bool toLast) {
    const std::optional<DriverRecord> d = currentDriver(side);
    followed_ = d ? trim(d->TBD01) : std::string();
    readOrders(toLast);
}

std::optional<TFormTSDriverMenu::Side> TFormTSDriverMenu::focusedSide() const {
    if (LeftList->hasFocus()) return Side::Left;
    if (RightList->hasFocus()) return Side::Right;
    return std::nullopt;
}

void TFormTSDriverMenu::driverRowChanged(Side side) {
    if (reading_ || !open_ || !view(side)->hasFocus()) return;
    try {
        follow(side, true);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
}

void TFormTSDriverMenu::refresh() {
    if (!open_) return;
    BitBtnClock->setText(q(nowTimeText(true)));
    QString trouble;
    try {
        rollDriversToToday(all_);
    } catch (const std::exception& e) {
        trouble = QString::fromUtf8(e.what());  // tried again on the next tick
    }
    try {
        const std::optional<Side> focused = focusedSide();
        for (Side s : {Side::Left, Side::Right}) {
            const std::optional<DriverRecord> d = currentDriver(s);
            readDrivers(s, d ? std::optional<int>(d->recNo) : std::nullopt);
        }
        if (focused)
            follow(*focused, true);
        else
            readOrders(false);
    } catch (const std::exception& e) {
        trouble = QString::fromUtf8(e.what());
    }
    LabelState->setText(trouble);
}

void TFormTSDriverMenu::reportEngine(const std::exception& e) {
    LabelState->setText(QString::fromUtf8(e.what()));
}

// ---- what the lists stand on ----

bool TFormTSDriverMenu::clockRunning() const { return open_ && !clockStopped_; }

std::optional<DriverRecord> TFormTSDriverMenu::currentDriver(Side side) const {
    const DriverListModel* m = side == Side::Left ? leftModel_ : rightModel_;
    const QModelIndex i = view(side)->currentIndex();
    if (!i.isValid() || i.row() >= m->rowCount()) return std::nullopt;
    return m->rows()[static_cast<std::size_t>(i.row())];
}

std::optional<NumberedOrder> TFormTSDriverMenu::currentOrder() const {
    const QModelIndex i = OrderList->currentIndex();
    if (!i.isValid() || i.row() >= orderModel_->rowCount()) return std::nullopt;
    return orderModel_->rows()[static_cast<std::size_t>(i.row())].order;
}

bool TFormTSDriverMenu::selectDriver(Side side, const std::string& name) {
    const DriverListModel* m = side == Side::Left ? leftModel_ : rightModel_;
    for (int r = 0; r < m->rowCount(); ++r) {
        if (trim(m->rows()[static_cast<std::size_t>(r)].TBD01) != trim(name)) continue;
        view(side)->selectionModel()->setCurrentIndex(
            m->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (!view(side)->hasFocus()) follow(side, true);
        return true;
    }
    return false;
}

bool TFormTSDriverMenu::selectOrder(const std::string& orderNumber) {
    for (int r = 0; r < orderModel_->rowCount(); ++r) {
        if (trim(orderModel_->rows()[static_cast<std::size_t>(r)].order.order.TSD00) !=
            trim(orderNumber))
            continue;
        OrderList->selectionModel()->setCurrentIndex(
            orderModel_->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    return false;
}

// ---- messages ----

void TFormTSDriverMenu::inform(const std::string& text) {
    Pause p(*this);
    qd::ui::inform(q(text), this);
}

bool TFormTSDriverMenu::ask(const std::string& text) {
    Pause p(*this);
    return qd::ui::ask(q(text), this);
}

void TFormTSDriverMenu::finishAction(const ProgressResult& r, bool refreshDaily) {
    if (!r.done() && !r.message.empty()) inform(r.message);
    if (r.done()) {
        if (!r.notices.empty()) {
            Pause p(*this);
            qd::ui::databaseFailure(false, this);
        }
        if (r.undo) undo_ = *r.undo;
    }
    try {
        for (Side s : {Side::Left, Side::Right}) {
            const std::optional<DriverRecord> d = currentDriver(s);
            readDrivers(s, d ? std::optional<int>(d->recNo) : std::nullopt);
        }
        readOrders(false);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
    if (refreshDaily && ctx_.host.refreshDaily) ctx_.host.refreshDaily();
}

// ---- status, completion, undo ----

void TFormTSDriverMenu::changeStatus(Side side, StatusChange change) {
    if (!open_) return;
    const std::optional<DriverRecord> d = currentDriver(side);
    if (!d) return;  // an empty list: nothing is written
    ProgressResult r;
    try {
        r = changeDriverStatus(all_, d->TBD01, change, dateText(boardDate_));
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, false);
}

void TFormTSDriverMenu::complete() {
    if (!open_) return;
    const std::optional<NumberedOrder> o = currentOrder();
    if (!o) return;  // no order: nothing is written
    if (isDelivered(o->order)) {
        inform(kAlreadyDeliveredMessage);
    } else if (ask(completionQuestion(o->order))) {
        ProgressResult r;
        try {
            r = completeOrder(*tables_,
                              {{o->order.TSD00, o->recNo}, o->order.TSD05, nowTimeText()});
        } catch (const std::exception& e) {
            inform(e.what());
            return;
        }
        finishAction(r, true);
        return;
    }
    if (ctx_.host.refreshDaily) ctx_.host.refreshDaily();
}

void TFormTSDriverMenu::undo() {
    if (!open_) return;
    ProgressResult r;
    try {
        if (trim(undo_.driver).empty()) {
            // Nothing remembered here: the state the driver's record keeps.
            const std::optional<DriverRecord> d = currentDriver(side_);
            if (!d) {
                inform(kNothingToUndo);
                return;
            }
            r = undoFromKeptState(all_, d->TBD01);
        } else {
            r = undoLastChange(*tables_, undo_);
        }
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, true);
}

// ---- recount ----

void TFormTSDriverMenu::recount() {
    if (!open_) return;
    // The counters are today's: another day is refused before the question.
    if (dateText(boardDate_) != todayText()) {
        inform(recountNotTodayText(dateText(boardDate_), todayText()));
        return;
    }
    if (!ask(kRecountQuestion)) return;
    Pause p(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressResult r;
    try {
        r = recountDay(*tables_);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        inform(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!r.done()) {
        inform(r.message);
        return;
    }
    undo_ = r.undo ? *r.undo : UndoMark{};
    spec_[0] = {"TBD01", {}};  // the left list shows every driver
    try {
        readDrivers(Side::Left, std::nullopt);
        const std::optional<DriverRecord> d = currentDriver(Side::Right);
        readDrivers(Side::Right, d ? std::optional<int>(d->recNo) : std::nullopt);
        readOrders(false);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
}

// ---- dispatch ----

std::optional<OrderRecord> TFormTSDriverMenu::readOrder(Table& day, const std::string& number,
                                                        int* recNo) {
    KeepPlace keep(day);
    day.setOrder("TSD00");
    if (trim(number).empty() || !day.seek(trim(number)) || day.eof()) return std::nullopt;
    if (recNo) *recNo = day.recNo();
    return loadOrder(day);
}

std::optional<DriverRecord> TFormTSDriverMenu::readDriver(const std::string& name) {
    KeepPlace keep(all_);
    all_.setOrder("TBD01");
    if (trim(name).empty() || !all_.seekExact(trim(name)) || all_.eof()) return std::nullopt;
    return loadDriver(all_);
}

void TFormTSDriverMenu::dispatch(Side side) {
    if (!open_) return;
    const std::optional<DailyOrder> daily =
        ctx_.host.currentOrder ? ctx_.host.currentOrder() : std::nullopt;
    if (!daily || trim(daily->number).empty()) {
        inform(kNothingToDispatch);
        return;
    }
    const std::optional<DriverRecord> shown = currentDriver(side);
    if (!shown) {
        inform(kNoDriverChosen);
        return;
    }
    Pause pause(*this);
    ProgressTables* t = tables_.get();
    std::unique_ptr<ProgressTables> other;
    BoardDispatchForm form;
    try {
        if (!(daily->day == boardDate_)) {
            other = std::make_unique<ProgressTables>(ctx_.dataFolder, daily->day,
                                                     fullCommitOf(ctx_.programFolder));
            other->drivers = &all_;
            t = other.get();
        }
        int rec = 0;
        const std::optional<OrderRecord> order = readOrder(t->dayTable(), daily->number, &rec);
        if (!order) {
            inform(outcomeMessage(Outcome::Missing));
            return;
        }
        if (!isLive(*order)) {
            inform(outcomeMessage(Outcome::Cancelled));
            return;
        }
        if (trim(order->TSD05) != trim(daily->driver)) {
            inform(outcomeMessage(Outcome::DriverChanged, order->TSD05));
            if (ctx_.host.refreshDaily) ctx_.host.refreshDaily();
            return;
        }
        const std::optional<DriverRecord> driver = readDriver(shown->TBD01);
        if (!driver) {
            inform("해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.");
            return;
        }
        form = loadBoardDispatch(*order, rec, *driver,
                                 readBoardDispatchSettings(ctx_.programFolder),
                                 readLastAllowance(programLog_));
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }

    if (ctx_.host.holdDailyRefresh) ctx_.host.holdDailyRefresh(true);
    TFormTSDriverMenuBD window(form, ctx_.programFolder, this);
    const int answer = window.exec();
    if (ctx_.host.holdDailyRefresh) ctx_.host.holdDailyRefresh(false);
    if (answer != QDialog::Accepted) return;

    ProgressResult r;
    try {
        r = dispatchOrder(*t, boardDispatchRequest(window.form()));
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, true);
    if (!r.done()) return;
    if (ctx_.host.textAfterDispatch) {
        ctx_.host.textAfterDispatch(this, *daily);
        return;
    }
    try {
        composeDispatchText(*t, daily->number);
    } catch (const std::exception& e) {
        inform(e.what());
    }
}

void TFormTSDriverMenu::composeDispatchText(ProgressTables& t, const std::string& number) {
    const TTSSet set = readTTSSet(ctx_.programFolder);
    if (!set.TSS_SMS2Gisa) return;
    const std::optional<OrderRecord> order = readOrder(t.dayTable(), number, nullptr);
    if (!order) return;
    std::optional<Customer> customer;
    {
        Table& tbm = t.customerTable();
        KeepPlace keep(tbm);
        if (findCustomer(tbm, order->TSD01) && !tbm.eof() && !tbm.deleted())
            customer = loadCustomer(tbm);
    }
    const TextRequest text = driverText(set, *order, customer, driverMessage(set, *order, customer),
                                        set.TSS_AllOK, false, false);
    Pause p(*this);
    if (text.draft)
        presentText(ctx_, this, *text.draft);
    else
        qd::ui::inform(q(text.refusal), this);
}

// ---- texts, attendance, order window ----

void TFormTSDriverMenu::textDriver() {
    if (!open_) return;
    const std::optional<DriverRecord> d = currentDriver(side_);
    if (!d) return;
    if (!isMobileNumber(d->TBD03)) {
        inform(kBadDriverPhoneMessage);
        return;
    }
    SmsDraft draft;
    draft.mode = "P";
    draft.name = trim(d->TBD01);
    draft.phone = trim(d->TBD03);
    Pause p(*this);
    presentText(ctx_, this, draft);
}

void TFormTSDriverMenu::attendance() {
    if (!open_ || !ctx_.host.showAttendance) return;
    Pause p(*this);
    ctx_.host.showAttendance(this);
    try {
        applyAttendanceMarks(all_, ctx_.dataFolder, true, boardDate_);
    } catch (const std::exception& e) {
        inform(e.what());
    }
    spec_[0] = {"TBD01", {}};
    try {
        readDrivers(Side::Left, std::nullopt);
        const std::optional<DriverRecord> d = currentDriver(Side::Right);
        readDrivers(Side::Right, d ? std::optional<int>(d->recNo) : std::nullopt);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
}

void TFormTSDriverMenu::editDrivers() {
    if (!open_) return;
    {
        Pause p(*this);
        TFormTSDriverEdit editor(ctx_.programFolder, ctx_.dataFolder, this);
        editor.exec();
    }
    // Drivers added, renamed, moved to the other side or taken off the board.
    refresh();
}

void TFormTSDriverMenu::openCurrentOrder() {
    const std::optional<NumberedOrder> o = currentOrder();
    if (!o) return;
    Pause p(*this);
    if (ctx_.host.openOrder)
        ctx_.host.openOrder(boardDate_, o->order.TSD00);
    else
        orders::ui::openForOrder(boardDate_, o->order.TSD00, false, nullptr);
}

// ---- search and filters ----

void TFormTSDriverMenu::search(const QString& text) {
    if (!open_) return;
    try {
        const BoundFilter f = driverSearchFilter(text.toStdString());
        int found = 0;
        left_.setOrder("TBD01");
        if (!f.expression.empty()) {
            left_.setFilter(f.expression, f.params);
            left_.goTop();
            if (!left_.eof()) found = left_.recNo();
        }
        spec_[0] = {"TBD01", {}};  // the left list shows every driver
        readDrivers(Side::Left, found > 0 ? std::optional<int>(found) : std::nullopt);
        if (found > 0) {
            LeftList->setFocus();
            follow(Side::Left, true);
        }
    } catch (const std::exception& e) {
        inform(e.what());
    }
}

void TFormTSDriverMenu::setBoardFilter(BoardFilter filter) {
    const BoardLists b = boardLists(filter);
    spec_[0] = {"TBD01", {b.leftFilter.value_or(""), {}}};
    spec_[1] = {b.rightOrder, {b.rightFilter, {}}};
    const std::pair<BoardFilter, QPushButton*> buttons[] = {
        {BoardFilter::All, BitBtnAll},         {BoardFilter::Going, BitBtnGoing},
        {BoardFilter::Returning, BitBtnReturning}, {BoardFilter::Waiting, BitBtnWaiting},
        {BoardFilter::Managed, BitBtnManaged}};
    for (const auto& [f, btn] : buttons)
        if (f == filter) btn->setChecked(true);
    if (!open_) return;
    try {
        readDrivers(Side::Left, std::nullopt);
        readDrivers(Side::Right, std::nullopt);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
}

void TFormTSDriverMenu::toggleClock() {
    clockStopped_ = !clockStopped_;
    BitBtnClock->setStyleSheet(clockStopped_ ? QStringLiteral("color: red")
                                             : QStringLiteral("color: black"));
}

// ---- stops ----

std::vector<Stop> TFormTSDriverMenu::stops(Side side) {
    lastStops_.clear();
    lastStopsDriver_.clear();
    if (!open_) return {};
    const std::optional<DriverRecord> d = currentDriver(side);
    if (!d || trim(d->TBD01).empty()) return {};
    try {
        if (trim(d->TBD01) != followed_)
            follow(side, false);
        else
            readOrders(false);
    } catch (const std::exception& e) {
        reportEngine(e);
        return {};
    }
    std::vector<NumberedOrder> orders;
    for (const BoardOrderModel::Row& r : orderModel_->rows()) orders.push_back(r.order);
    lastStops_ = listStops(orders);
    lastStopsDriver_ = trim(d->TBD01);
    return lastStops_;
}

void TFormTSDriverMenu::chooseStop(Side side, int n) {
    if (!open_) return;
    const std::optional<DriverRecord> d = currentDriver(side);
    if (!d) return;
    if (trim(d->TBD01) != lastStopsDriver_) stops(side);
    if (n < 1 || n > static_cast<int>(lastStops_.size())) return;  // an item without a stop
    ProgressResult r;
    try {
        r = chooseDriverStop(*tables_, d->TBD01, lastStops_, n);
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, false);
}

void TFormTSDriverMenu::showDriverMenu(Side side, const QPoint& at) {
    QTableView* v = view(side);
    const QModelIndex i = v->indexAt(at);
    if (i.isValid())
        v->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const std::vector<std::string> captions = stopCaptions(stops(side));
    QMenu menu(this);
    menu.addAction(QString());
    for (int n = 1; n <= kMaxStops; ++n) {
        QAction* a = menu.addAction(q(captions[static_cast<std::size_t>(n - 1)]));
        connect(a, &QAction::triggered, this, [this, side, n] { chooseStop(side, n); });
    }
    menu.addSeparator();
    for (QAction* a : v->actions()) menu.addAction(a);
    Pause p(*this);
    menu.exec(v->viewport()->mapToGlobal(at));
}

void TFormTSDriverMenu::showOrderMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* open = menu.addAction(QString::fromUtf8(kBoardOpenOrderItem));
    connect(open, &QAction::triggered, this, [this] { openCurrentOrder(); });
    menu.addSeparator();
    for (QAction* a : OrderList->actions()) menu.addAction(a);
    Pause p(*this);
    menu.exec(OrderList->viewport()->mapToGlobal(at));
}

// ---- keys ----

bool TFormTSDriverMenu::handleKey(QObject* watched, QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_F8:
            EditSearch->setFocus();
            EditSearch->selectAll();
            return true;
        case Qt::Key_F5: dispatch(side_); return true;
        case Qt::Key_F6: recount(); return true;
        case Qt::Key_F7: textDriver(); return true;
        case Qt::Key_F11: attendance(); return true;
        case Qt::Key_F9: editDrivers(); return true;
        case Qt::Key_Escape: close(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (watched == EditSearch) {
                search(EditSearch->text());
                return true;
            }
            if (watched == RightList) {
                side_ = Side::Right;
                dispatch(Side::Right);
                return true;
            }
            return false;
        default: break;
    }
    if ((watched == LeftList || watched == RightList) && key->modifiers() == Qt::NoModifier) {
        if (const std::optional<StatusChange> c = statusKey(key->text().toStdString())) {
            changeStatus(watched == LeftList ? Side::Left : Side::Right, *c);
            return true;
        }
    }
    return false;
}

void TFormTSDriverMenu::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(this, event)) QWidget::keyPressEvent(event);
}

bool TFormTSDriverMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace qd::drivers::ui
