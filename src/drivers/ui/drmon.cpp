/*
 * Shows one month of driver attendance in a grid and writes each typed day mark back to the month
 * table at once. AttendanceModel holds the rows and decides colours, headers and which cells can
 * be edited. TFormDRMon opens the drivers' table and the month table, fills the model through
 * readRows, and receives every committed edit as delegate commit, then setData, then onEdit, then
 * writeCell, which replaces only the edited row. A one-second timer drives the clock labels, and
 * Pause stops it around every modal message or window. done() closes both tables once.
 */
#include "drivers/ui/drmon.h"

#include "calendar/lunar.h"
#include "calendar/ui/calendar_window.h"
#include "orders/ui/send_text.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace qd::drivers::ui {

namespace {

// Key under which the window's position is restored on first show and saved on close.
constexpr const char* kPlace = "DRMon";
// Indexed by weekdayOf(t) - 1, so a weekday of 1 maps to the first entry, "일"; sunday() uses the
// same numbering.
constexpr const char* kWeekdays[] = {"일", "월", "화", "수", "목", "금", "토"};
// Shown through QString::fromUtf8, so this text must stay UTF-8 encoded.
constexpr const char* kHint =
    "지각과 결근처리시 '지','결'로 입력하거나 지각은 '1'로 결근은 '2'로 입력해도 됩니다.  "
    "정상근무는 '0'으로 입력하면 됩니다.";
constexpr const char* kNoDriverText =
    "{ 자료관리-기사님 자료관리 }에서 해당 기사님 정보를 찾을수 가 없습니다";
// Tooltip of the report button when the host gives no printReport.
constexpr const char* kNoReportHint = "근태현황 보고서는 이 프로그램에 아직 없습니다.";
// Tooltip of a button that is disabled only because the user lacks the right.
constexpr const char* kDeniedHint = "이 작업을 할 권한이 없습니다.";

// fromStdString reads the bytes as UTF-8, as every table text here is passed.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The colour 15461355 of the settings, in the order blue, green, red.
const QColor kTodayColour(0xEB, 0xEB, 0xEB);
// Background of the name column and of both count columns.
const QColor kYellow(255, 255, 0);

// Zero-pads to at least two digits, e.g. 7 gives "07"; used for day headers and the day and month
// labels.
std::string two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// The day editor: two characters. Enter writes the cell, closes the editor
// and then lets the window move on.
class MarkDelegate : public QStyledItemDelegate {
public:
    // afterEnter runs after the edited cell has been committed and its editor closed.
    MarkDelegate(std::function<void()> afterEnter, QObject* parent)
        : QStyledItemDelegate(parent), afterEnter_(std::move(afterEnter)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // Marks are at most two characters; an editor that is not a QLineEdit keeps its default
        // length.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(2);
        return w;
    }

protected:
    // QStyledItemDelegate installs this filter on its editors. Enter commits first, which reaches
    // setData and so writeCell, and then closes with NoHint so the view does not move on by
    // itself; afterEnter then moves as the radio buttons say. Returning true stops the default
    // Enter handling from committing a second time.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(watched);
        if (editor && event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (afterEnter_) afterEnter_();
                return true;
            }
        }
        // Escape, Tab and every other key keep the delegate's usual behaviour.
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    std::function<void()> afterEnter_;
};

}  // namespace

// ---- the grid ----

AttendanceModel::AttendanceModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resets the whole grid for a new month. daysInMonth fixes which day columns exist, e.g. 28 leaves
// columns 29 to 31 grey and not editable; firstWeekday_ feeds the Sunday colouring.
void AttendanceModel::setMonth(int year, int month, int todayDay, std::vector<AttendanceRow> rows) {
    beginResetModel();
    year_ = year;
    month_ = month;
    days_ = daysInMonth(year, month);
    firstWeekday_ = weekdayOf(Date{year, month, 1});
    today_ = todayDay;
    rows_ = std::move(rows);
    endResetModel();
    // Header foreground depends on days_ and firstWeekday_, so all sections are asked to repaint.
    emit headerDataChanged(Qt::Horizontal, 0, kAbsentColumn);
}

// An out-of-range row is ignored; the repaint covers the whole row, because the late and absent
// counts change with a mark.
void AttendanceModel::setRow(int row, AttendanceRow r) {
    if (row < 0 || row >= int(rows_.size())) return;
    rows_[std::size_t(row)] = std::move(r);
    emit dataChanged(index(row, 0), index(row, kAbsentColumn));
}

// Only the day columns 1 to 31 are repainted, because the today background is the only thing
// today_ changes; 0 means the shown month is not the current one.
void AttendanceModel::setToday(int todayDay) {
    if (todayDay == today_) return;
    today_ = todayDay;
    if (!rows_.empty()) emit dataChanged(index(0, 1), index(int(rows_.size()) - 1, 31));
}

// Counts days from the month's first weekday. If day 1 falls on weekday 3, day 6 gives (2 + 5) % 7
// = 0, a Sunday; if day 1 is weekday 1, days 1, 8, 15 match.
bool AttendanceModel::sunday(int day) const { return (firstWeekday_ - 1 + day - 1) % 7 == 0; }

int AttendanceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int AttendanceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kAbsentColumn + 1;
}

QVariant AttendanceModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and rows beyond the vector give an empty value.
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const AttendanceRow& r = rows_[std::size_t(index.row())];
    const int c = index.column();
    const bool day = c >= 1 && c <= 31;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (c == kNameColumn) return q(r.name);
            if (c == kLateColumn) return QString::number(r.late);
            if (c == kAbsentColumn) return QString::number(r.absent);
            // Day column c reads marks[c - 1], so D01 is marks[0].
            return q(r.marks[std::size_t(c - 1)]);
        case Qt::TextAlignmentRole:
            if (c == kNameColumn) return int(Qt::AlignLeft | Qt::AlignVCenter);
            if (day) return int(Qt::AlignCenter);
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // Checked in order: name and counts are yellow, then days past the month's end are grey
        // even when they equal today, then today's column; today_ of 0 matches no column.
        case Qt::BackgroundRole:
            if (c == kNameColumn || c >= kLateColumn) return kYellow;
            if (c > days_) return QColor(Qt::lightGray);
            if (c == today_) return kTodayColour;
            return {};
        case Qt::ForegroundRole:
            if (!day) return {};
            // Absent marks are red and late marks blue even on Sundays; other cells are red only
            // for Sundays that lie inside the month.
            if (r.marks[std::size_t(c - 1)] == kAbsentMark) return QColor(Qt::red);
            if (r.marks[std::size_t(c - 1)] == kLateMark) return QColor(Qt::blue);
            return c <= days_ && sunday(c) ? QColor(Qt::red) : QColor(Qt::black);
        default: return {};
    }
}

// Only the column header has text; the row header is hidden by the window.
QVariant AttendanceModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        if (section == kNameColumn) return QStringLiteral("성명");
        if (section == kLateColumn) return QStringLiteral("지각");
        if (section == kAbsentColumn) return QStringLiteral("결근");
        // Day columns are titled "01" to "31".
        return q(two(section));
    }
    if (role == Qt::ForegroundRole && section >= 1 && section <= days_ && sunday(section))
        return QColor(Qt::red);
    return {};
}

// Name, counts and days past the month's end are selectable but never editable, so setData refuses
// them.
Qt::ItemFlags AttendanceModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Days the month does not have are never typed into.
    if (index.column() >= 1 && index.column() <= days_) f |= Qt::ItemIsEditable;
    return f;
}

// The value is not stored here: onEdit writes it and puts the row back through setRow. Without
// onEdit the edit is dropped yet still reported as accepted.
bool AttendanceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    // The window writes the cell and puts the row as written back.
    if (onEdit) onEdit(index.row(), index.column(), value.toString());
    return true;
}

// ---- the window ----

// Holds the clock while a message or another window is up.
class TFormDRMon::Pause {
public:
    // Remembers whether the clock ran and stops it. Nested pauses restart it once: the inner one
    // sees it stopped and leaves it so, and the outer one restarts it. After done() sets closed_
    // no restart happens.
    explicit Pause(TFormDRMon& w) : w_(w), was_(w.timer_->isActive()) { w_.timer_->stop(); }
    ~Pause() {
        if (was_ && !w_.closed_) w_.timer_->start();
    }

private:
    TFormDRMon& w_;
    bool was_;
};

// Widgets are built before any table opens, so a failure message has a parent and applyRights has
// buttons to set. If the drivers' table fails to open, open_ stays false: no month is shown and
// the table-bound commands stay disabled.
TFormDRMon::TFormDRMon(AttendanceContext context, QWidget* parent)
    : QDialog(parent), ctx_(std::move(context)) {
    setObjectName("TFormDRMon");
    setWindowTitle(QStringLiteral(" 기사님 근태관리"));
    // Empty folders fall back to the program folder and that folder's data folder.
    if (ctx_.programFolder.empty()) ctx_.programFolder = qd::programFolder();
    if (ctx_.dataFolder.empty()) ctx_.dataFolder = dataFolderOf(ctx_.programFolder);
    programLog_ = qd::programLog(ctx_.programFolder);
    build();
    try {
        openTable(drivers_, TableId::Drivers, ctx_.dataFolder, true);
        // Drivers are ordered by the field the board names in ctx_.fields.order.
        drivers_.setOrder(ctx_.fields.order);
        open_ = true;
    } catch (const std::exception& e) {
        inform(e.what());
    }
    applyRights();
    const Date t = today();
    if (open_) showMonth(t.year, t.month);
}

TFormDRMon::~TFormDRMon() = default;

// Creates the widgets, layouts, connections and the clock timer; the timer starts only on the
// first show.
void TFormDRMon::build() {
    auto* top = new QHBoxLayout;
    LabelYear = new QLabel(this);
    LabelYear->setObjectName("LabelYear");
    LabelMonth = new QLabel(this);
    LabelMonth->setObjectName("LabelMonth");
    LabelDay = new QLabel(this);
    LabelDay->setObjectName("LabelDay");
    LabelWeek = new QLabel(this);
    LabelWeek->setObjectName("LabelWeek");
    LabelClock = new QLabel(this);
    LabelClock->setObjectName("LabelClock");
    QFont big = LabelYear->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    // Only the year and month labels get the larger bold font.
    for (QLabel* l : {LabelYear, LabelMonth}) l->setFont(big);
    BitBtnPrev = qd::ui::namedButton(this, "BitBtnPrev", QStringLiteral("이전달"));
    BitBtnNext = qd::ui::namedButton(this, "BitBtnNext", QStringLiteral("다음달"));
    BitBtnThis = qd::ui::namedButton(this, "BitBtnThis", QStringLiteral("금월"));
    BitBtnCalendar = qd::ui::namedButton(this, "BitBtnCalendar", QStringLiteral("달력"));
    top->addWidget(LabelYear);
    top->addWidget(LabelMonth);
    top->addSpacing(12);
    top->addWidget(BitBtnPrev);
    top->addWidget(BitBtnNext);
    top->addWidget(BitBtnThis);
    top->addWidget(BitBtnCalendar);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("현재 일자/시간"), this));
    top->addWidget(LabelDay);
    top->addWidget(LabelWeek);
    top->addWidget(LabelClock);

    LabelHint = new QLabel(QString::fromUtf8(kHint), this);
    LabelHint->setObjectName("LabelHint");
    RadioRight = new QRadioButton(QStringLiteral("Enter:우측이동"), this);
    RadioRight->setObjectName("RadioRight");
    RadioDown = new QRadioButton(QStringLiteral("Enter:아래이동"), this);
    RadioDown->setObjectName("RadioDown");
    RadioDown->setChecked(true);
    auto* enterGroup = new QButtonGroup(this);
    enterGroup->addButton(RadioRight);
    enterGroup->addButton(RadioDown);
    // Radio buttons take no focus, so clicking one leaves the keyboard in the grid.
    for (QRadioButton* r : {RadioRight, RadioDown}) r->setFocusPolicy(Qt::NoFocus);
    auto* hintRow = new QHBoxLayout;
    hintRow->addWidget(LabelHint, 1);
    hintRow->addWidget(RadioRight);
    hintRow->addWidget(RadioDown);

    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    model_ = new AttendanceModel(this);
    model_->onEdit = [this](int row, int day, const QString& text) { writeCell(row, day, text); };
    Grid->setModel(model_);
    // The delegate is parented to the grid; after an Enter commit the cursor moves as edited.
    Grid->setItemDelegate(new MarkDelegate([this] { moveAfterEnter(true); }, Grid));
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key press starts editing, so a mark can be typed straight onto a selected cell.
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setMinimumSectionSize(20);
    Grid->setColumnWidth(AttendanceModel::kNameColumn, 72);
    for (int d = 1; d <= 31; ++d) Grid->setColumnWidth(d, 26);
    Grid->setColumnWidth(AttendanceModel::kLateColumn, 36);
    Grid->setColumnWidth(AttendanceModel::kAbsentColumn, 36);
    // The window filters the grid's keys to handle Enter when no editor is open.
    Grid->installEventFilter(this);

    BitBtnSync = qd::ui::namedButton(this, "BitBtnSync", QStringLiteral("누락자료확인[F2]"));
    BitBtnDelete = qd::ui::namedButton(this, "BitBtnDelete", QStringLiteral("자료삭제[F4]"));
    BitBtnSms = qd::ui::namedButton(this, "BitBtnSms", QStringLiteral("문자메시지[F7]"));
    BitBtnReport = qd::ui::namedButton(this, "BitBtnReport", QStringLiteral("보 고 서[F9]"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("작업완료[Esc]"));
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {BitBtnSync, BitBtnDelete, BitBtnSms, BitBtnReport}) commands->addWidget(b);
    commands->addStretch(1);
    commands->addWidget(BitBtnClose);
    for (QPushButton* b : {BitBtnPrev, BitBtnNext, BitBtnThis, BitBtnCalendar, BitBtnSync,
                           BitBtnDelete, BitBtnSms, BitBtnReport, BitBtnClose}) {
        // QDialog presses a default or auto-default button on Enter; turning both off keeps Enter
        // for the grid.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(BitBtnPrev, &QPushButton::clicked, this, &TFormDRMon::previousMonth);
    connect(BitBtnNext, &QPushButton::clicked, this, &TFormDRMon::nextMonth);
    connect(BitBtnThis, &QPushButton::clicked, this, &TFormDRMon::currentMonth);
    // The calendar is modal, so the clock is paused while it is up.
    connect(BitBtnCalendar, &QPushButton::clicked, this, [this] {
        Pause p(*this);
        qd::ui::PickDate(this, todayText());  // shown for reference; the answer is not used
    });
    connect(BitBtnSync, &QPushButton::clicked, this, &TFormDRMon::synchronise);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TFormDRMon::deleteCurrentRow);
    connect(BitBtnSms, &QPushButton::clicked, this, &TFormDRMon::textDrivers);
    connect(BitBtnReport, &QPushButton::clicked, this, &TFormDRMon::report);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A shortcut clicks only an enabled button, so keys cannot reach a command the rights turned
    // off.
    auto key = [this](QKeySequence k, QPushButton* b) {
        new QShortcut(k, this, [b] {
            if (b->isEnabled()) b->click();
        });
    };
    key(Qt::Key_F2, BitBtnSync);
    key(Qt::Key_F4, BitBtnDelete);
    key(Qt::Key_F7, BitBtnSms);
    key(Qt::Key_F9, BitBtnReport);
    key(Qt::Key_F8, BitBtnReport);  // the key older hands press

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(hintRow);
    main->addWidget(Grid, 1);
    main->addLayout(commands);
    setMinimumWidth(1010);  // every day of a month in view
    resize(1180, 560);

    // Ticks every 1000 ms to update the clock label through tick().
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TFormDRMon::tick);
}

// Rights are read from the program log and the data log. An enabled button gets an empty tooltip;
// when nothing is open the tooltip is empty too, since the cause is not a right.
void TFormDRMon::applyRights() {
    const std::string plog = programLog_, dlog = dataLog(ctx_.dataFolder);
    auto set = [&](QPushButton* b, bool on, const char* whyNot) {
        b->setEnabled(on);
        b->setToolTip(on ? QString() : QString::fromUtf8(whyNot));
    };
    set(BitBtnSync, open_ && hasRight(Right::Add, plog, dlog), open_ ? kDeniedHint : "");
    set(BitBtnDelete, open_ && hasRight(Right::Del, plog, dlog), open_ ? kDeniedHint : "");
    // Without a printReport handler the report button is off whatever the rights.
    if (!ctx_.host.printReport) set(BitBtnReport, false, kNoReportHint);
    else set(BitBtnReport, open_ && hasRight(Right::Prt, plog, dlog), open_ ? kDeniedHint : "");
    set(BitBtnSms, open_, "");
    // Month navigation needs the tables; the calendar and close buttons stay enabled.
    for (QPushButton* b : {BitBtnPrev, BitBtnNext, BitBtnThis}) b->setEnabled(open_);
}

bool TFormDRMon::clockRunning() const { return timer_->isActive(); }

// Messages are modal, so the clock is paused until it is dismissed.
void TFormDRMon::inform(const std::string& text) {
    Pause p(*this);
    qd::ui::inform(q(text), this);
}

// year_ and month_ change before the open is tried, so the labels and the empty grid show the
// requested month even when opening fails. On failure the month table is closed, the grid emptied
// and the message shown after the wait cursor is restored.
void TFormDRMon::showMonth(int year, int month) {
    if (!open_) return;
    Pause p(*this);
    year_ = year;
    month_ = month;
    LabelYear->setText(q(std::to_string(year) + "년"));
    LabelMonth->setText(q(two(month) + "월"));
    refreshDayLabels();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string failure;
    try {
        openAttendanceMonth(month_table_, ctx_.dataFolder, true, year, month);
        // syncMonth runs against the drivers' table with the board's fields before any row is
        // read.
        syncMonth(month_table_, drivers_, ctx_.fields);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    QApplication::restoreOverrideCursor();
    if (!failure.empty()) {
        month_table_.close();
        model_->setMonth(year, month, 0, {});
        inform(failure);
        return;
    }
    // Cursor goes to the first row, in today's column for the current month, else column 1.
    readRows(0, -1);
}

// A read failure still resets the model, with no rows. The kept row is clamped, e.g. keepRow 5
// with 3 rows lands on row 2; keepColumn below 0 picks today's day in the current month, otherwise
// day 1.
void TFormDRMon::readRows(int keepRow, int keepColumn) {
    std::vector<AttendanceRow> rows;
    try {
        if (month_table_.isOpen()) rows = readMonth(month_table_);
    } catch (const std::exception& e) {
        inform(e.what());
    }
    const Date t = today();
    const int todayDay = (t.year == year_ && t.month == month_) ? t.day : 0;
    model_->setMonth(year_, month_, todayDay, std::move(rows));
    if (model_->rowCount() == 0) return;
    const int row = std::clamp(keepRow, 0, model_->rowCount() - 1);
    int column = keepColumn;
    if (column < 0) column = todayDay > 0 ? todayDay : 1;
    Grid->setCurrentIndex(model_->index(row, column));
    Grid->scrollTo(Grid->currentIndex());
}

void TFormDRMon::previousMonth() {
    int y = year_, m = month_;
    // qd::previousMonth changes y and m in place; nextMonth below works the same way.
    qd::previousMonth(y, m);
    showMonth(y, m);
}

void TFormDRMon::nextMonth() {
    int y = year_, m = month_;
    qd::nextMonth(y, m);
    showMonth(y, m);
}

void TFormDRMon::currentMonth() {
    const Date t = today();
    showMonth(t.year, t.month);
}

// The cursor is taken before the sync, and the pause is scoped so the clock restarts before
// readRows puts the cursor back where it was.
void TFormDRMon::synchronise() {
    if (!open_ || !month_table_.isOpen()) return;
    const QModelIndex at = Grid->currentIndex();
    {
        Pause p(*this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string failure;
        try {
            syncMonth(month_table_, drivers_, ctx_.fields);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        QApplication::restoreOverrideCursor();
        if (!failure.empty()) inform(failure);
    }
    readRows(at.isValid() ? at.row() : 0, at.isValid() ? at.column() : -1);
}

void TFormDRMon::deleteCurrentRow() {
    const QModelIndex at = Grid->currentIndex();
    if (!open_ || !at.isValid() || at.row() >= int(model_->rows().size())) return;
    // The row is copied, because the model's rows are replaced when it is read again.
    const AttendanceRow r = model_->rows()[std::size_t(at.row())];
    {
        Pause p(*this);
        // Declining returns before anything is deleted; the pause ends as the block is left.
        if (!qd::ui::ask(q(r.name + "\r\r확실히 삭제하겠습니까?"), this)) return;
    }
    try {
        deleteRow(month_table_, r.recNo);
    } catch (const std::exception& e) {
        inform(e.what());
    }
    // Reads again at the same place; if the last row was deleted the clamp moves the cursor up
    // one.
    readRows(at.row(), at.column());
    Grid->setFocus();
}

void TFormDRMon::textDrivers() {
    const QModelIndex at = Grid->currentIndex();
    if (!open_) return;
    // With no current row the lookup uses an empty name.
    const std::string name =
        at.isValid() && at.row() < int(model_->rows().size()) ? model_->rows()[std::size_t(at.row())].name : "";
    int rec = 0;
    try {
        rec = findDriverRecord(drivers_, ctx_.fields, name);
    } catch (const std::exception& e) {
        return inform(e.what());
    }
    // A zero record means no driver of that name exists in the drivers' table.
    if (!rec) return inform(kNoDriverText);
    SmsDraft draft;
    // The draft carries mode "A" and the field names for name and telephone; the host's sendText
    // is used when given, otherwise the program's own SMS window.
    draft.mode = "A";
    draft.nameField = ctx_.fields.name;
    draft.phoneField = ctx_.fields.mobile;
    Pause p(*this);
    if (ctx_.host.sendText) ctx_.host.sendText(this, draft);
    else orders::ui::sendDraft(this, draft, ctx_.dataFolder);
}

// Does nothing without a handler, which applyRights also reflects by disabling the button.
void TFormDRMon::report() {
    if (!open_ || !ctx_.host.printReport) return;
    Pause p(*this);
    ctx_.host.printReport(this, year_, month_);
}

// Runs inside the model's setData while the editor commits. setMark works from the record number
// and day; on Done only that row is replaced in the model, otherwise the outcome's text becomes
// the message.
void TFormDRMon::writeCell(int row, int day, const QString& text) {
    if (!open_ || row < 0 || row >= int(model_->rows().size())) return;
    const AttendanceRow r = model_->rows()[std::size_t(row)];
    std::string failure;
    try {
        const MarkResult res = setMark(month_table_, year_, month_, r.recNo, day, text.toStdString());
        if (res.outcome == MarkWrite::Done) {
            model_->setRow(row, *res.row);
            // The working day's mark goes to the driver's record for the board;
            // a driver no longer in the drivers' table gets none.
            if (const std::optional<int> wd = todayMarkDay(workingDay(now()), year_, month_))
                copyTodayMark(drivers_, ctx_.fields, res.row->name, res.row->marks[std::size_t(*wd - 1)]);
        } else {
            // For Gone the whole grid is read again at this cell, deferred so the model is not
            // reset inside its own setData.
            failure = markWriteText(res.outcome);
            if (res.outcome == MarkWrite::Gone)
                QTimer::singleShot(0, this, [this, row, day] { readRows(row, day); });
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Told once the editor has closed.
    if (!failure.empty())
        QTimer::singleShot(0, this, [this, failure] { inform(failure); });
}

// Moving right applies only after an edit and stops at the absent column; a plain Enter always
// moves down. Down is clamped, so Enter on the last row stays there.
void TFormDRMon::moveAfterEnter(bool edited) {
    const QModelIndex at = Grid->currentIndex();
    if (!at.isValid()) return;
    if (RadioRight->isChecked() && edited) {
        if (at.column() < AttendanceModel::kAbsentColumn)
            Grid->setCurrentIndex(model_->index(at.row(), at.column() + 1));
        return;
    }
    const int next = std::min(at.row() + 1, model_->rowCount() - 1);
    Grid->setCurrentIndex(model_->index(next, at.column()));
}

// The delegate consumes Enter inside an editor, so an Enter reaching the grid itself means no cell
// is open.
bool TFormDRMon::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == Grid) {  // no cell is being edited
            moveAfterEnter(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Updates the date labels and the today highlight; outside the current month the highlight is
// cleared with 0.
void TFormDRMon::refreshDayLabels() {
    const Date t = today();
    LabelDay->setText(q(two(t.day) + "일"));
    LabelWeek->setText(q(std::string(kWeekdays[weekdayOf(t) - 1]) + "요일"));
    model_->setToday(t.year == year_ && t.month == month_ ? t.day : 0);
}

// Refreshes the date when characters 6 and 7 read "59", once a minute for an HH:MM:SS text, so a
// new day shows within a minute of midnight.
void TFormDRMon::tick() {
    const std::string time = nowTimeText(true);
    LabelClock->setText(q(time));
    if (time.size() >= 8 && time.substr(6, 2) == "59") refreshDayLabels();
}

// placed_ makes colour, position, clock start and grid focus happen on the first show only.
void TFormDRMon::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        qd::ui::applyWindowColour(this, programLog_);
        qd::ui::restoreWindowPosition(this, programLog_, kPlace, 100, 2, false);
        LabelClock->setText(q(nowTimeText(true)));
        timer_->start();
        Grid->setFocus();
    }
}

// closed_ makes a second call skip the cleanup. Stopping the timer and setting closed_ first keeps
// any live Pause from restarting the clock.
void TFormDRMon::done(int result) {
    if (!closed_) {
        closed_ = true;
        timer_->stop();
        qd::ui::saveWindowPosition(this, programLog_, kPlace);
        month_table_.close();
        drivers_.close();
    }
    QDialog::done(result);
}

}  // namespace qd::drivers::ui
