#include "drivers/ui/drivermenu.h"
#include "drivers/ui/drivermenu_parts.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "drivers/board.h"
#include "orders/board_dispatch.h"
#include "drivers/ui/driveredit.h"
#include "drivers/ui/drivermenubd.h"
#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/driver_runs_apply.h"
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

using store::Table;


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
            for (const BoardColumn& c : orderModel_->columns())
                r.cells << q(boardOrderCell(orders_, c.field.toStdString()));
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
