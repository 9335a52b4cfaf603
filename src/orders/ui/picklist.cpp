/*
 * Builds the modal pick lists that other windows open to choose a value from a data table.
 * PickListWindow is a dialog over PickListModel with an optional search box, a row count, an extra
 * area and command buttons added by subclasses. Each subclass reads its table (route origins or
 * destinations, customer categories, delivery items, extra fares, famous places, drivers), keeps
 * the values in values_ by row and passes display rows to setRows. Enter, F12 or a double click
 * calls choose(), which records the row and accepts, and the subclass maps chosenRow() back to its
 * values. TFormTSFamous adds a browse, new, change and delete cycle: famousControls decides every
 * control's state, and saves go through the change log. Grid layout and window position are
 * restored on first show and saved on every close when a programLog is given.
 */
#include "orders/ui/picklist.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "orders/routes.h"
#include "export/ui/dbf2excel.h"
#include "export/ui/excel2dbf.h"
#include "orders/list_import.h"
#include "orders/ui/listedit.h"
#include "store/folders.h"
#include "store/rights.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

using store::Table;

// fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// An amount for display: the number put through the "9,999,999" picture, then trimmed of
// surrounding spaces.
QString amountText(long long n) {
    return q(trim(formatPicture(std::to_string(n), "9,999,999")));
}

// Right-aligned and vertically centred; used for the count, fare and fare-total columns.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Opens a table of the catalogue; false when it is not there or cannot be
// read (the list then says it is empty).
bool openQuietly(Table& t, TableId id, const std::string& dataFolder) {
    // Any std::exception from opening is swallowed, so a missing or unreadable table reads as
    // false. The last argument is false here, while the save paths below pass true.
    try {
        openTable(t, id, dataFolder, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// The name is trimmed before the sentence is appended, so " 구간요금" and "구간요금" give the same
// message.
QString emptyListText(const QString& name) {
    return name.trimmed() + QStringLiteral("에 등록된 자료가 없습니다.");
}

// The column fields are the order DriverListWindow's onSearch builds its rows in: name, count,
// fare total, mobile, phone. The search box is on, and F12 chooses.
PickListWindow::Setup driverListSetup(const std::string& programLog) {
    return {QStringLiteral(" 배달자 선택"), "TSDriverTable", 180, 370,
            {{"TBD01", QStringLiteral("배달자명"), 110},
             {"TBD13", QStringLiteral("횟수"), 50, kRight},
             {"TBD14", QStringLiteral("  운임총액"), 90, kRight},
             {"TBD03", QStringLiteral("휴대폰번호"), 110},
             {"TBD02", QStringLiteral("전화번호"), 110}},
            QStringLiteral("선택[F12]"), QStringLiteral("취소[Esc]"), true,
            QStringLiteral("배달자명을 입력하고 [Enter]를 누르면 검색합니다."),
            programLog};
}

// ---- model ----

PickListModel::PickListModel(std::vector<PickColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// A model reset drops the view's selection, so PickListWindow::setRows selects row 0 again
// afterwards.
void PickListModel::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A flat table: a valid parent has no rows or columns, so the view never treats a row as a branch.
int PickListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PickListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// A row shorter than the column list shows empty cells for the missing columns. The row check
// keeps an index left over from before a reset from reading past rows_.
QVariant PickListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& col = columns_[static_cast<std::size_t>(index.column())];
    if (role == Qt::DisplayRole) return index.column() < row.size() ? row[index.column()] : QString();
    if (role == Qt::TextAlignmentRole) return static_cast<int>(col.align);
    return {};
}

// FieldNameRole hands out the table field name of a header section, next to its title.
QVariant PickListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const auto& col = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return col.title;
    if (role == qd::ui::FieldNameRole) return col.field;
    return {};
}

// ---- window ----

PickListWindow::PickListWindow(Setup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    // Top to bottom: the search row (only when searchBox is set), the grid, the extra area, the
    // hint, and the button row.
    setWindowTitle(setup_.caption);
    auto* main = new QVBoxLayout(this);

    // The event filter on the box runs the search on Enter and moves the grid cursor on Up and
    // Down, so the operator can type and pick without leaving the box.
    if (setup_.searchBox) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("찾을 자료는[F8]"), this);
        EditSearch = new controls::TxEdit(this);
        EditSearch->setObjectName("EditSearch");
        EditSearch->setImeMode(controls::TxEdit::ImeMode::Hangul);
        EditSearch->setKeyEnter(false);
        EditSearch->setKeyArrow(false);
        EditSearch->installEventFilter(this);
        label->setBuddy(EditSearch);
        row->addWidget(label);
        row->addWidget(EditSearch, 1);
        main->addLayout(row);
    }

    // The model gets its own copy of the columns; setup_ keeps the original for widths and
    // alignment below.
    model_ = new PickListModel(setup_.columns, this);
    GridList = new QTableView(this);
    GridList->setObjectName("GridList");
    GridList->setModel(model_);
    GridList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridList->verticalHeader()->setVisible(false);
    GridList->verticalHeader()->setDefaultSectionSize(20);
    GridList->horizontalHeader()->setHighlightSections(false);
    GridList->horizontalHeader()->setStretchLastSection(true);
    auto* align = new qd::ui::GridAlignDelegate(GridList);
    GridList->setItemDelegate(align);
    // The grid's width is 24 plus the column widths, at least 260, with a fixed height of 300. The
    // driver list gives 24+110+50+90+110+110 = 494. A single NAME column gives 24+160 = 184, which
    // is raised to 260.
    int width = 24;
    for (int c = 0; c < static_cast<int>(setup_.columns.size()); ++c) {
        align->setColumnAlignment(c, setup_.columns[static_cast<std::size_t>(c)].align);
        GridList->setColumnWidth(c, setup_.columns[static_cast<std::size_t>(c)].width);
        width += setup_.columns[static_cast<std::size_t>(c)].width;
    }
    GridList->setFixedSize(std::max(width, 260), 300);
    // With this filter, Enter on the grid chooses the current row (see eventFilter).
    GridList->installEventFilter(this);
    connect(GridList, &QTableView::doubleClicked, this, [this] { choose(); });
    main->addWidget(GridList);

    // An empty container that subclasses fill through extraArea(); TFormTSFamous puts its place
    // form here.
    extra_ = new QWidget(this);
    auto* extraLayout = new QVBoxLayout(extra_);
    extraLayout->setContentsMargins(0, 0, 0, 0);
    main->addWidget(extra_);

    if (!setup_.hint.isEmpty()) {
        auto* hint = new QLabel(setup_.hint, this);
        main->addWidget(hint);
    }

    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    BitBtnOK = new QPushButton(setup_.chooseCaption, this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnCancel = new QPushButton(setup_.cancelCaption, this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    auto* buttons = new QHBoxLayout;
    // Kept so addCommand can insert buttons ahead of choose and cancel.
    buttonRow_ = buttons;
    buttons->addWidget(LabelCount);
    buttons->addStretch();
    for (QPushButton* b : {BitBtnOK, BitBtnCancel}) {
        // Without autoDefault, a focused button is not pressed by Enter through QDialog's
        // default-button handling. Enter acts only where eventFilter sends it.
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized; the grid's fixed size mostly sets
    // it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without a programLog, no grid layout is restored here and none is saved in done().
    if (!setup_.programLog.empty())
        qd::ui::applyGridLayout(GridList, setup_.programLog, setup_.placeName);
}

PickListWindow::~PickListWindow() = default;

// With no rows and an empty hint set, the label shows the hint; otherwise it shows the count, for
// example "3 건". Row 0 is selected so that Enter or F12 picks it at once.
void PickListWindow::setRows(std::vector<QStringList> rows) {
    model_->setRows(std::move(rows));
    LabelCount->setText(model_->rowCount() == 0 && !emptyHint_.isEmpty()
                            ? emptyHint_
                            : QStringLiteral("%1 건").arg(model_->rowCount()));
    if (model_->rowCount() > 0) GridList->selectRow(0);
}

// The row holds the count, the stretch, the commands, choose and cancel. count()-2 is always the
// index of choose, so each new command lands after the earlier ones. For the first command, four
// items give index 2; for the second, five items give index 3. The key is stored in commands_,
// which keyPressEvent checks before its own keys.
QPushButton* PickListWindow::addCommand(const QString& caption, const char* name, int key,
                                        std::function<void()> act) {
    QPushButton* b = qd::ui::namedButton(this, name, caption);
    b->setMinimumWidth(90);
    // Before "선택": the count, the stretch, the commands, then choose and cancel.
    buttonRow_->insertWidget(buttonRow_->count() - 2, b);
    connect(b, &QPushButton::clicked, this, [act = std::move(act)] { act(); });
    commands_.push_back({key, b});
    return b;
}

int PickListWindow::rowCount() const { return model_->rowCount(); }

// The box text is set first so a programmatic search shows what was searched. Without onSearch
// nothing is listed. Focus goes to the grid only when there are rows, so Enter then picks.
void PickListWindow::search(const QString& text) {
    if (EditSearch) EditSearch->setText(text);
    if (!onSearch) return;
    setRows(onSearch(text.trimmed()));
    if (rowCount() > 0) GridList->setFocus();
}

// With no current index, row 0 is taken. On an empty list nothing happens and the dialog stays
// open. chosen_ is what subclasses read through chosenRow().
void PickListWindow::choose() {
    const QModelIndex cur = GridList->currentIndex();
    const int row = cur.isValid() ? cur.row() : (rowCount() > 0 ? 0 : -1);
    if (row < 0) return;
    chosen_ = row;
    accept();
}

// The row is clamped to the list. With 5 rows and the cursor on row 4, Down stays on 4. With no
// current index the base is 0, so Down goes to row 1.
void PickListWindow::moveRow(int step) {
    if (rowCount() == 0) return;
    const QModelIndex cur = GridList->currentIndex();
    const int row = std::clamp((cur.isValid() ? cur.row() : 0) + step, 0, rowCount() - 1);
    GridList->selectRow(row);
    GridList->setFocus();
}

// Command keys come first, so a subclass command on F2 to F4 wins. A disabled command still
// swallows its key. Enter is swallowed here so QDialog never accepts or presses a button on its
// own.
void PickListWindow::keyPressEvent(QKeyEvent* event) {
    for (const auto& [key, button] : commands_) {
        if (event->key() != key) continue;
        if (button->isEnabled()) button->click();
        return;
    }
    switch (event->key()) {
        case Qt::Key_F12: choose(); return;
        case Qt::Key_Escape: reject(); return;
        case Qt::Key_F8:
            if (EditSearch) {
                EditSearch->setFocus();
                EditSearch->selectAll();
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: return;  // only the grid and the search box act on Enter
        default: QDialog::keyPressEvent(event);
    }
}

// Only key presses are intercepted: Enter on the grid chooses, Enter in the search box searches,
// and Up or Down in the box moves the grid cursor. Everything else goes to QDialog.
bool PickListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == GridList && enter) {
        choose();
        return true;
    }
    if (watched == EditSearch) {
        if (enter) {
            search(EditSearch->text());
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            moveRow(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Placement and first focus happen only on the first show; later shows of the same window keep
// where the operator left it.
void PickListWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // An unnamed window is named after its class without the namespace:
    // "qd::orders::ui::TFormTSFamous" gives "TFormTSFamous".
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(metaObject()->className()).section(QLatin1Char(':'), -1));
    if (!setup_.programLog.empty())
        qd::ui::restoreWindowPosition(this, setup_.programLog, setup_.placeName, setup_.top,
                                      setup_.left, false);
    if (EditSearch) {
        EditSearch->setFocus();
        EditSearch->selectAll();
    }
    // Focus lands on the grid when there are rows and either there is no box or the box already
    // holds search text. An empty search leaves the cursor in the box.
    if (rowCount() > 0 && (!EditSearch || !EditSearch->text().trimmed().isEmpty()))
        GridList->setFocus();
}

// Layout and position are saved on every close, whether accepted or rejected, before the dialog
// finishes.
void PickListWindow::done(int result) {
    if (!setup_.programLog.empty()) {
        qd::ui::saveGridLayout(GridList, setup_.programLog, setup_.placeName);
        qd::ui::saveWindowPosition(this, setup_.programLog, setup_.placeName);
    }
    QDialog::done(result);
}

// ---- routes ----

TFormDRDayAutoFrom::TFormDRDayAutoFrom(const PickPlace& place, std::string_view text,
                                       QWidget* parent)
    : PickListWindow({QStringLiteral(" 출발지선택"), "DRDayAutoFrom", 110, 360,
                      {{"DRA12", QStringLiteral("출발지"), 260}},
                      QStringLiteral("선택[Enter]"), QStringLiteral("취소[Esc]"), false, {},
                      place.programLog},
                     parent) {
    // When the route table cannot be opened the list stays empty. tableEmpty_ counts the whole
    // table, not the filtered choices, so a filter with no match is told apart from an empty
    // table.
    Table dra;
    if (!openQuietly(dra, TableId::RouteFares, place.dataFolder)) return;
    tableEmpty_ = dra.count() == 0;
    values_ = originChoices(dra, text);
    std::vector<QStringList> rows;
    for (const auto& v : values_) rows.push_back({q(v)});
    setRows(std::move(rows));
}

// Empty when nothing was chosen or the row is out of range.
std::string TFormDRDayAutoFrom::chosen() const {
    const int r = chosenRow();
    return r >= 0 && r < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(r)]
                                                         : std::string();
}

TFormDRDayAutoTo::TFormDRDayAutoTo(const PickPlace& place, std::string_view origin,
                                   std::string_view text, QWidget* parent)
    : PickListWindow({QStringLiteral(" 도착지선택"), "DRDayAutoTo", 110, 360,
                      {{"DRA22", QStringLiteral("도착지"), 260},
                       {"DRA05", QStringLiteral("요금"), 90, kRight}},
                      QStringLiteral("선택[Enter]"), QStringLiteral("취소[Esc]"), false, {},
                      place.programLog},
                     parent) {
    // values_ keeps DRA22 as read while the grid shows it trimmed; pickDestination trims what it
    // takes.
    Table dra;
    if (!openQuietly(dra, TableId::RouteFares, place.dataFolder)) return;
    tableEmpty_ = dra.count() == 0;
    std::vector<QStringList> rows;
    for (const auto& d : destinationChoices(dra, origin, text)) {
        values_.push_back(d.DRA22);
        rows.push_back({q(trim(d.DRA22)), amountText(d.DRA05)});
    }
    setRows(std::move(rows));
}

std::string TFormDRDayAutoTo::chosen() const {
    const int r = chosenRow();
    return r >= 0 && r < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(r)]
                                                         : std::string();
}

// ---- small tables ----

void TableListWindow::offerEditing(ListKind kind, const PickPlace& place,
                                   std::function<void()> refill) {
    // F2 opens the list editor for the kind, then refill reloads values_ and the rows. The lambda
    // holds copies of place and refill. The button's enabled state is read from missing_ now, so
    // each constructor runs its fill before calling this.
    QPushButton* b = addCommand(QStringLiteral("목록편집[F2]"), "BitBtnEdit", Qt::Key_F2,
                                [this, kind, place, refill] {
                                    editList(kind, place, this);
                                    refill();
                                    if (rowCount() > 0) GridList->setFocus();
                                });
    b->setToolTip(QStringLiteral("목록에 자료를 추가하거나 고치거나 삭제합니다."));
    b->setEnabled(!missing_);
    setEmptyHint(QStringLiteral("등록된 자료가 없습니다. 목록편집[F2]으로 입력하십시오."));
}

// The static empty vector lets the returned reference stay valid when nothing was chosen.
const std::vector<std::string>& TableListWindow::chosen() const {
    static const std::vector<std::string> none;
    const int r = chosenRow();
    return r >= 0 && r < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(r)]
                                                         : none;
}

namespace {

// Every live record of a table in the order it is on: the fields' trimmed
// texts.
std::vector<std::vector<std::string>> readAll(Table& t, const std::vector<std::string>& fields) {
    // The records come in the table's current order, from goTop to eof, with each field's text
    // trimmed.
    std::vector<std::vector<std::string>> out;
    for (t.goTop(); !t.eof(); t.skip(1)) {
        std::vector<std::string> row;
        for (const auto& f : fields) row.push_back(trim(t.getTrimmed(f)));
        out.push_back(std::move(row));
    }
    return out;
}

// The lists of a small table's NAME in its SEQ order (" 고객분류", " 배달품목").
PickListWindow::Setup nameListSetup(const QString& name, const char* placeName,
                                    const PickPlace& place) {
    // A single NAME column 160 wide, captioned with the list's name after a leading space.
    return {QStringLiteral(" ") + name, placeName, 110, 360, {{"NAME", name, 160}},
            QStringLiteral("   선택[F12]"), QStringLiteral("취소[Esc]"), false, {},
            place.programLog};
}

// Nothing when the table cannot be opened.
std::optional<std::vector<std::vector<std::string>>> namesInOrder(TableId id,
                                                                  const PickPlace& place) {
    // Records are read in SEQ order.
    Table t;
    if (!openQuietly(t, id, place.dataFolder)) return std::nullopt;
    t.setOrder("SEQ");
    return readAll(t, {"NAME"});
}

// readAll was given only NAME, so each value row has exactly one entry.
std::vector<QStringList> nameRows(const std::vector<std::vector<std::string>>& values) {
    std::vector<QStringList> rows;
    for (const auto& v : values) rows.push_back({q(v[0])});
    return rows;
}

}  // namespace

// The same fill serves the first load and the refill after list editing, so missing_, values_ and
// the rows always reflect the table as it is now.
TFormTSItem6::TFormTSItem6(const PickPlace& place, QWidget* parent)
    : TableListWindow(nameListSetup(QStringLiteral("고객분류"), "TSItem6", place), parent) {
    const auto fill = [this, place] {
        auto names = namesInOrder(TableId::CustomerCategories, place);
        missing_ = !names;
        values_ = names ? std::move(*names) : std::vector<std::vector<std::string>>{};
        setRows(nameRows(values_));
    };
    fill();
    offerEditing(ListKind::CustomerCategories, place, fill);
}

// Same as the customer categories, on the delivery items table.
TFormTSItem7::TFormTSItem7(const PickPlace& place, QWidget* parent)
    : TableListWindow(nameListSetup(QStringLiteral("배달품목"), "TSItem7", place), parent) {
    const auto fill = [this, place] {
        auto names = namesInOrder(TableId::DeliveryItems, place);
        missing_ = !names;
        values_ = names ? std::move(*names) : std::vector<std::vector<std::string>>{};
        setRows(nameRows(values_));
    };
    fill();
    offerEditing(ListKind::DeliveryItems, place, fill);
}

TFormTSACostSel::TFormTSACostSel(const PickPlace& place, QWidget* parent)
    : TableListWindow({QStringLiteral(" 추가요금내역"), "TSACostSel2", 110, 360,
                       {{"TSACOST01", QStringLiteral("추가요금내역"), 240},
                        {"TSACOST02", QStringLiteral("추가요금"), 90, kRight}},
                       QStringLiteral("선택[F12]"), QStringLiteral("취소[Esc]"), false, {},
                       place.programLog},
                      parent) {
    // fill runs before offerEditing so that the edit button's enabled state sees missing_.
    fill(place);
    offerEditing(ListKind::ExtraFares, place, [this, place] { fill(place); });
}

// values_ holds the texts [name, amount]. The amount is parsed with numberFromText and shown
// through amountText. A missing table leaves both the values and the rows empty.
void TFormTSACostSel::fill(const PickPlace& place) {
    values_.clear();
    Table t;
    missing_ = !openQuietly(t, TableId::ExtraFares, place.dataFolder);
    if (!missing_) {
        t.setOrder(0);
        values_ = readAll(t, {"TSACOST01", "TSACOST02"});
    }
    std::vector<QStringList> rows;
    for (const auto& v : values_) rows.push_back({q(v[0]), amountText(numberFromText(v[1]))});
    setRows(std::move(rows));
}

TFormTSFamous::TFormTSFamous(const PickPlace& place, std::string_view text, QWidget* parent)
    : TableListWindow({QStringLiteral(" 유명한곳 "), "TSFamous", 180, 270,
                       {{"TSFAMOUS01", QStringLiteral("호  칭"), 200},
                        {"TSFAMOUS02", QStringLiteral("설명"), 300}},
                       QStringLiteral("선택[F12]"), QStringLiteral("창닫기[Esc]"), true,
                       QStringLiteral("찾으려는 호칭을 입력하고 [ENTER]를 누르면 됩니다."),
                       place.programLog},
                      parent),
      place_(place) {
    {
        // The table is probed once for missing_ and empty_. rights_ below depends on missing_, and
        // setMode depends on rights_.
        Table t;
        missing_ = !openQuietly(t, TableId::FamousPlaces, place.dataFolder);
        if (!missing_) empty_ = t.count() == 0;
    }
    const std::string plog = place.programLog, dlog = dataLog(place.dataFolder);
    // Every right is false when the table is missing. The order is add, change, remove.
    rights_ = {!missing_ && hasRight(Right::Add, plog, dlog),
               !missing_ && hasRight(Right::Rep, plog, dlog),
               !missing_ && hasRight(Right::Del, plog, dlog)};
    // These keys first go through famousCommand in this class's keyPressEvent. Only the cases it
    // passes on reach the base class, which clicks these buttons.
    BitBtnNew = addCommand(QStringLiteral("신규입력[F2]"), "BitBtnNew", Qt::Key_F2, [this] { newPlace(); });
    BitBtnEdit = addCommand(QStringLiteral("자료수정[F3]"), "BitBtnEdit", Qt::Key_F3, [this] { editPlace(); });
    BitBtnDelete = addCommand(QStringLiteral("자료삭제[F4]"), "BitBtnDelete", Qt::Key_F4, [this] { deletePlace(); });
    setEmptyHint(QStringLiteral("등록된 곳이 없습니다. 신규입력[F2]으로 입력하십시오."));

    // The place under the cursor, read-only while browsing.
    GroupBoxPlace = new QGroupBox(this);
    GroupBoxPlace->setObjectName("GroupBoxPlace");
    auto* form = new QGridLayout(GroupBoxPlace);
    // Each line edit filters its keys through this window so that Enter moves on or opens a pick
    // list. The lengths are 24, 32, 32 and 11.
    const auto lineEdit = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    EditName = lineEdit("EditName", 24);
    EditDestination = lineEdit("EditDestination", 32);
    EditFareText = lineEdit("EditFareText", 32);
    EditFare = lineEdit("EditFare", 11);
    EditFare->setAlignment(Qt::AlignRight);
    EditDescription = new QPlainTextEdit(this);
    EditDescription->setObjectName("EditDescription");
    EditDescription->setTabChangesFocus(true);
    EditDescription->setFixedHeight(64);
    ButtonDestination = qd::ui::namedButton(this, "ButtonDestination", QStringLiteral("*도 착 지"));
    ButtonFareText = qd::ui::namedButton(this, "ButtonFareText", QStringLiteral("*추가내역"));
    // Tab skips the two pick buttons; they are reached by click, or by Enter in their fields.
    for (QPushButton* b : {ButtonDestination, ButtonFareText}) b->setFocusPolicy(Qt::NoFocus);
    connect(ButtonDestination, &QPushButton::clicked, this, [this] { pickDestination({}); });
    connect(ButtonFareText, &QPushButton::clicked, this, [this] { pickExtraFare(); });
    LabelRecord = new QLabel(this);
    LabelRecord->setObjectName("LabelRecord");
    LabelRecord->setMinimumWidth(70);
    LabelRecord->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("자료저장[F12]"));
    BitBtnCancelEdit = qd::ui::namedButton(this, "BitBtnCancelEdit", QStringLiteral("저장취소[Esc]"));
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { savePlace(); });
    connect(BitBtnCancelEdit, &QPushButton::clicked, this, [this] { cancelEdit(); });
    form->addWidget(new QLabel(QStringLiteral("호    칭"), this), 0, 0);
    form->addWidget(EditName, 0, 1);
    form->addWidget(LabelRecord, 0, 2, Qt::AlignRight);
    form->addWidget(ButtonDestination, 1, 0);
    form->addWidget(EditDestination, 1, 1, 1, 2);
    form->addWidget(ButtonFareText, 2, 0);
    form->addWidget(EditFareText, 2, 1);
    auto* fare = new QHBoxLayout;
    fare->addWidget(new QLabel(QStringLiteral("추가요금"), this));
    fare->addWidget(EditFare);
    form->addLayout(fare, 2, 2);
    form->addWidget(new QLabel(QStringLiteral("설    명"), this), 3, 0, Qt::AlignTop);
    form->addWidget(EditDescription, 3, 1, 1, 2);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(BitBtnSave);
    editButtons->addWidget(BitBtnCancelEdit);
    form->addLayout(editButtons, 4, 0, 1, 3);
    // extraArea()'s layout is the QVBoxLayout the base constructor made for it.
    extraArea()->layout()->addWidget(GroupBoxPlace);
    // The model was set in the base constructor, so the selection model exists here. Every cursor
    // move reloads the read-only fields.
    connect(GridList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrent(); });

    ActionExport = new QAction(
        QStringLiteral("&1. 엑셀로 저장하기 - 화면에 보이는 자료를 엑셀파일로 저장합니다"), GridList);
    ActionImport = new QAction(
        QStringLiteral("&2. 엑셀을 붙여넣기 - 외부의 엑셀파일을 불러옵니다"), GridList);
    // setMode sets these enabled states again on each mode change.
    ActionExport->setEnabled(!missing_);
    ActionImport->setEnabled(rights_.add);
    connect(ActionExport, &QAction::triggered, this, [this] { exportPlaces(); });
    connect(ActionImport, &QAction::triggered, this, [this] { importPlaces(); });
    GridList->addAction(ActionExport);
    GridList->addAction(ActionImport);
    {
        // addGridMenu's font and reset actions are renamed to follow export and import as items 3
        // and 4.
        const auto [font, reset] = qd::ui::addGridMenu(GridList, place.programLog, "TSFamous");
        font->setText(QStringLiteral("&3. 폰트지정 - 화면에 보이는  목록의 글씨체와 크기를 변경합니다"));
        reset->setText(QStringLiteral(
            "&4. 셀순서 초기화 - 프로그램을 다시 실행하면 설정한 셀순서가 무시됩니다"));
    }
    // The second column is value 4 with CR removed and LF turned into a space, so a multi-line
    // description fits one grid cell.
    onSearch = [this](const QString& s) {
        fill(s);
        std::vector<QStringList> rows;
        for (const auto& v : values_) {
            QString note = q(v[4]);
            note.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            rows.push_back({q(v[0]), note});
        }
        return rows;
    };
    // The first search uses the trimmed opening text. setMode then sets every control for
    // browsing.
    search(q(trim(text)));
    setMode(FamousMode::Browse);
}

// A single modeless window is shared by every caller and brought forward on each call. A window
// opened on another data folder or programLog is deleted and rebuilt. A missing table gives
// nullptr. With WA_DeleteOnClose off, closing keeps the object for the next call; it is deleted
// with deleteLater at aboutToQuit.
TFormTSFamous* showFamous(const PickPlace& place) {
    static QPointer<TFormTSFamous> shared;
    // A window on another data folder (a test's) is not this one.
    if (shared && (shared->where().dataFolder != place.dataFolder ||
                   shared->where().programLog != place.programLog))
        delete shared.data();
    if (!shared) {
        auto* w = new TFormTSFamous(place, "");
        if (w->tableMissing()) {
            delete w;
            return nullptr;
        }
        shared = w;
        shared->setAttribute(Qt::WA_DeleteOnClose, false);
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, shared.data(),
                             &QObject::deleteLater);
    }
    if (shared->isMinimized()) shared->showNormal();
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared.data();
}

// Both lists are cleared first, so a missing table or a failed listEntries leaves them empty. Each
// values_ row is the entry's values with its record number appended as text. entries_ and values_
// correspond row by row.
void TFormTSFamous::fill(const QString& text) {
    values_.clear();
    entries_.clear();
    Table t;
    if (!openQuietly(t, TableId::FamousPlaces, place_.dataFolder)) return;
    try {
        entries_ = listEntries(t, listSpec(ListKind::FamousPlaces), text.trimmed().toStdString());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    for (const ListEntry& e : entries_) {
        std::vector<std::string> v = e.values;
        v.push_back(std::to_string(e.recNo));
        values_.push_back(std::move(v));
    }
}

// -1 when there is no current row or it lies beyond entries_.
int TFormTSFamous::currentRow() const {
    const QModelIndex cur = GridList->currentIndex();
    const int row = cur.isValid() ? cur.row() : -1;
    return row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

// The search is rerun with the box text and empty_ is refreshed. Then the row of keepRecNo is
// selected, if it is above 0 and listed. Otherwise setRows leaves row 0 selected.
void TFormTSFamous::refresh(int keepRecNo) {
    search(EditSearch ? EditSearch->text() : QString());
    Table t;
    if (openQuietly(t, TableId::FamousPlaces, place_.dataFolder)) empty_ = t.count() == 0;
    for (int row = 0; keepRecNo > 0 && row < static_cast<int>(entries_.size()); ++row)
        if (entries_[static_cast<std::size_t>(row)].recNo == keepRecNo) GridList->selectRow(row);
    showCurrent();
}

void TFormTSFamous::showFields(const FamousFields& f) {
    EditName->setText(q(f.name));
    EditDestination->setText(q(f.destination));
    EditFareText->setText(q(f.fareText));
    EditFare->setText(q(f.fare));
    EditDescription->setPlainText(q(f.description));
}

// The order name, destination, fare text, fare, description matches the fields array savePlace
// indexes with o.field.
FamousFields TFormTSFamous::typedFields() const {
    return {EditName->text().toStdString(), EditDestination->text().toStdString(),
            EditFareText->text().toStdString(), EditFare->text().toStdString(),
            EditDescription->toPlainText().toStdString()};
}

// The label shows row+1 over the count: the third of 7 rows gives "3 / 7", and no row gives "0 /
// 7". setMode runs again because change and delete depend on whether a row is under the cursor.
void TFormTSFamous::showCurrent() {
    // The fields follow the cursor only while browsing.
    if (mode_ != FamousMode::Browse || !EditName) return;
    const int row = currentRow();
    showFields(row >= 0 ? famousFields(entries_[static_cast<std::size_t>(row)]) : FamousFields{});
    LabelRecord->setText(QStringLiteral("%1 / %2").arg(row + 1).arg(rowCount()));
    setMode(FamousMode::Browse);  // change and delete follow the cursor
}

// Every control state comes from famousControls for the mode, the rights and whether a row is
// current. Export also needs the table, import needs the add right, and both need the grid to be
// enabled.
void TFormTSFamous::setMode(FamousMode mode) {
    mode_ = mode;
    const FamousControls c = famousControls(mode, rights_, currentRow() >= 0);
    GroupBoxPlace->setTitle(QString::fromUtf8(famousModeCaption(mode)));
    GridList->setEnabled(c.grid);
    if (EditSearch) EditSearch->setEnabled(c.search);
    BitBtnOK->setEnabled(c.choose);
    BitBtnCancel->setEnabled(c.close);
    BitBtnNew->setEnabled(c.add);
    BitBtnEdit->setEnabled(c.change);
    BitBtnDelete->setEnabled(c.remove);
    BitBtnSave->setEnabled(c.save);
    BitBtnCancelEdit->setEnabled(c.cancel);
    ButtonDestination->setEnabled(c.fieldsEditable);
    ButtonFareText->setEnabled(c.fieldsEditable);
    ActionExport->setEnabled(c.grid && !missing_);
    ActionImport->setEnabled(c.grid && rights_.add);
    // Read-only on light grey while browsing, white while editing.
    const QColor base = c.fieldsEditable ? QColor(Qt::white) : QColor(235, 235, 235);
    for (QWidget* w : std::initializer_list<QWidget*>{EditName, EditDestination, EditFareText,
                                                      EditFare, EditDescription}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, base);
        w->setPalette(pal);
    }
    for (QLineEdit* e : {EditName, EditDestination, EditFareText, EditFare})
        e->setReadOnly(!c.fieldsEditable);
    EditDescription->setReadOnly(!c.fieldsEditable);
    const QString denied = QStringLiteral("이 PC의 사용자에게 권한이 없습니다.");
    BitBtnNew->setToolTip(rights_.add ? QString() : denied);
    BitBtnEdit->setToolTip(rights_.change ? QString() : denied);
    BitBtnDelete->setToolTip(rights_.remove ? QString() : denied);
}

// The mode and right checks make a stray key or click outside browsing do nothing. The fields
// start from newFamousFields.
void TFormTSFamous::newPlace() {
    if (mode_ != FamousMode::Browse || !rights_.add) return;
    setMode(FamousMode::New);
    showFields(newFamousFields());
    EditName->setFocus();
    EditName->selectAll();
}

// editing_ keeps the entry as this window read it, and saveFamousPlace gets it together with the
// typed fields. The fields already show this row because showCurrent follows the cursor.
void TFormTSFamous::editPlace() {
    const int row = currentRow();
    if (mode_ != FamousMode::Browse || row < 0 || !rights_.change) return;
    editing_ = entries_[static_cast<std::size_t>(row)];
    setMode(FamousMode::Change);
    EditName->setFocus();
    EditName->selectAll();
}

// The places table and the change log are both opened for writing; saveFamousPlace sets recNo. On
// an exception or a refusal the mode stays New or Change, so nothing typed is lost.
bool TFormTSFamous::savePlace() {
    if (mode_ != FamousMode::New && mode_ != FamousMode::Change) return false;
    const FamousFields typed = typedFields();
    ListOutcome o;
    int recNo = 0;
    try {
        Table t, log;
        openTable(t, TableId::FamousPlaces, place_.dataFolder, true);
        openTable(log, TableId::ChangeLog, place_.dataFolder, true);
        o = saveFamousPlace(t, &log, mode_, editing_, typed, recNo);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    if (!o.done()) {
        qd::ui::inform(q(listWriteText(listSpec(ListKind::FamousPlaces), o)), this);
        // The refused field gets the cursor; the fields stay as typed.
        QWidget* fields[] = {EditName, EditDestination, EditFareText, EditFare, EditDescription};
        (o.field >= 0 && o.field < 5 ? fields[o.field] : EditName)->setFocus();
        return false;
    }
    // Leaving editing first lets showCurrent, reached through refresh, reload the fields.
    setMode(FamousMode::Browse);
    // A new place under another search is shown with the search emptied.
    fill(EditSearch ? EditSearch->text() : QString());
    // If the saved record is not among the current search's results, the box is cleared. refresh
    // then lists everything and can select recNo.
    bool listed = false;
    for (const ListEntry& e : entries_) listed = listed || e.recNo == recNo;
    if (!listed && EditSearch) EditSearch->clear();
    refresh(recNo);
    GridList->setFocus();
    return true;
}

// mode_ is set directly because showCurrent acts only while browsing. It then reloads the row's
// fields, which discards the typing, and calls setMode.
void TFormTSFamous::cancelEdit() {
    if (mode_ != FamousMode::New && mode_ != FamousMode::Change) return;
    mode_ = FamousMode::Browse;
    showCurrent();
    GridList->setFocus();
}

// The entry is copied before the question. Delete mode keeps the controls locked while the
// question is open, and mode_ returns to Browse directly so that showCurrent works afterwards.
bool TFormTSFamous::deletePlace() {
    const int row = currentRow();
    if (mode_ != FamousMode::Browse || row < 0 || !rights_.remove) return false;
    const ListEntry seen = entries_[static_cast<std::size_t>(row)];
    setMode(FamousMode::Delete);
    QString note = q(seen.values[4]);
    note.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool yes = qd::ui::ask(
        q(seen.values[0]) + QStringLiteral("  ") + note + QStringLiteral("\r\r확실히 삭제하겠습니까?"), this);
    mode_ = FamousMode::Browse;
    if (!yes) {
        showCurrent();
        return false;
    }
    // The place as this window read it: another PC's change meanwhile is told.
    const ListSpec& spec = listSpec(ListKind::FamousPlaces);
    ListOutcome o;
    try {
        Table t, log;
        openTable(t, TableId::FamousPlaces, place_.dataFolder, true);
        openTable(log, TableId::ChangeLog, place_.dataFolder, true);
        o = deleteListEntry(t, &log, spec, seen);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        showCurrent();
        return false;
    }
    if (!o.done()) qd::ui::inform(q(listWriteText(spec, o)), this);
    refresh();
    // The same position stays selected, or the new last row when the last was deleted: deleting
    // row 4 of 5 leaves 4 rows and selects row 3.
    GridList->selectRow(std::min(row, rowCount() - 1));
    showCurrent();
    return o.done();
}

// Acts only while editing. Every origin is allowed and the typed text filters the destinations. An
// empty route table is reported instead of showing an empty list.
void TFormTSFamous::pickDestination(const QString& typed) {
    if (mode_ != FamousMode::New && mode_ != FamousMode::Change) return;
    TFormDRDayAutoTo w(place_, "", typed.trimmed().toStdString(), this);
    if (w.tableEmpty()) {
        qd::ui::inform(emptyListText(QStringLiteral("구간요금")), this);
        return;
    }
    // Cancelling, or choosing an empty value, leaves the typed destination as it was.
    if (w.exec() == QDialog::Accepted && !w.chosen().empty()) EditDestination->setText(q(trim(w.chosen())));
    EditDestination->setFocus();
}

// A choice needs both the name and the amount. The fare is shown through amountText and focus goes
// on to the fare; otherwise focus returns to the fare text.
void TFormTSFamous::pickExtraFare() {
    if (mode_ != FamousMode::New && mode_ != FamousMode::Change) return;
    TFormTSACostSel w(place_, this);
    if (w.tableMissing()) {
        qd::ui::inform(emptyListText(QStringLiteral("추가요금내역")), this);
        return;
    }
    if (w.exec() == QDialog::Accepted && w.chosen().size() >= 2) {
        EditFareText->setText(q(w.chosen()[0]));
        EditFare->setText(amountText(numberFromText(w.chosen()[1])));
        EditFare->setFocus();
        return;
    }
    EditFareText->setFocus();
}

// The six keys go through famousCommand for the mode and the current controls. Save and Cancel are
// handled here and None swallows the key. Anything else, like all other keys, goes to the list
// window.
void TFormTSFamous::keyPressEvent(QKeyEvent* event) {
    std::optional<FamousKey> key;
    switch (event->key()) {
        case Qt::Key_F2: key = FamousKey::F2; break;
        case Qt::Key_F3: key = FamousKey::F3; break;
        case Qt::Key_F4: key = FamousKey::F4; break;
        case Qt::Key_F8: key = FamousKey::F8; break;
        case Qt::Key_F12: key = FamousKey::F12; break;
        case Qt::Key_Escape: key = FamousKey::Esc; break;
        default: break;
    }
    if (!key) return TableListWindow::keyPressEvent(event);
    const FamousControls c = famousControls(mode_, rights_, currentRow() >= 0);
    switch (famousCommand(mode_, *key, c)) {
        case FamousCommand::Save: savePlace(); return;
        case FamousCommand::Cancel: cancelEdit(); return;
        case FamousCommand::None: return;
        // Browsing: the list window's own keys.
        default: return TableListWindow::keyPressEvent(event);
    }
}

// Only the four line edits are filtered; the description box keeps Enter for new lines. Other keys
// in those edits return false and are handled normally.
bool TFormTSFamous::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == EditName || watched == EditDestination || watched == EditFareText ||
         watched == EditFare)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A non-Enter key returns false here and skips TableListWindow::eventFilter.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // While editing, Enter in the destination opens the route list with the typed text. Enter
        // in the fare text opens the extra fares when famousFarePickOnEnter allows it. Otherwise
        // Enter moves to the next field.
        const bool editing = mode_ == FamousMode::New || mode_ == FamousMode::Change;
        if (editing && watched == EditDestination) {
            pickDestination(EditDestination->text());
        } else if (editing && watched == EditFareText &&
                   famousFarePickOnEnter(EditFareText->text().toStdString())) {
            pickExtraFare();
        } else {
            focusNextChild();
        }
        return true;
    }
    return TableListWindow::eventFilter(watched, event);
}

// The export follows the visible search: with text in the box, the table gets the filter "? $
// TSFAMOUS01" with that text. t lives on this stack frame while the export window uses req.table.
void TFormTSFamous::exportPlaces() {
    Table t;
    try {
        openTable(t, TableId::FamousPlaces, place_.dataFolder, true);
        t.setOrder(0);
        const std::string s = EditSearch ? EditSearch->text().trimmed().toStdString() : "";
        if (!s.empty()) t.setFilter("? $ TSFAMOUS01", {s});
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    sheet::ui::TFormDBF2Excel::Request req;
    req.kind = sheet::SourceKind::Dbf;
    req.key = "TSFamous";
    req.table = &t;
    // The columns are listed by field in the spreadsheet's order, which differs from the table's
    // field numbering.
    req.columns = {{"TSFAMOUS01", "호칭"},
                   {"TSFAMOUS03", "도착지"},
                   {"TSFAMOUS04", "추가요금내역"},
                   {"TSFAMOUS05", "추가요금"},
                   {"TSFAMOUS02", "설명"}};
    sheet::ui::TFormDBF2Excel w(std::move(req), this);
    // When runSheetWindow is set, it runs the window instead of exec.
    if (runSheetWindow)
        runSheetWindow(w);
    else
        w.exec();
}

// The check on ActionImport keeps the same conditions as the menu: browsing and the add right.
void TFormTSFamous::importPlaces() {
    if (!ActionImport->isEnabled()) return;
    Table t, log;
    try {
        openTable(t, TableId::FamousPlaces, place_.dataFolder, true);
        openTable(log, TableId::ChangeLog, place_.dataFolder, true);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    // The importer writes through the places table and the change log opened above; both must stay
    // open until the sheet window returns.
    ListImporter importer(t, &log, listSpec(ListKind::FamousPlaces));
    sheet::ui::TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &importer, ""}, this);
    w.setWindowTitle(QStringLiteral(" XLS 관리 - 유명한곳"));
    if (runSheetWindow)
        runSheetWindow(w);
    else
        w.exec();
    // The list is reread after the import window closes so that imported places show.
    refresh();
}

DriverListWindow::DriverListWindow(const PickPlace& place, std::string_view text,
                                   QWidget* parent)
    : TableListWindow(driverListSetup(place.programLog), parent),
      place_(place) {
    {
        Table t;
        // empty_ counts the whole driver table, whatever the search.
        if (openQuietly(t, TableId::Drivers, place.dataFolder)) empty_ = t.count() == 0;
    }
    // The grid wants name, count, fare total, mobile, phone, while values_ holds name, mobile,
    // count, total, phone, hence the index order 0, 2, 3, 1, 4. Both phone numbers go through
    // displayPhone.
    onSearch = [this](const QString& s) {
        fill(s);
        std::vector<QStringList> rows;
        for (const auto& v : values_)
            rows.push_back({q(v[0]), q(v[2]), amountText(numberFromText(v[3])),
                            q(displayPhone(v[1])), q(displayPhone(v[4]))});
        return rows;
    };
    // The opening text is trimmed and upper-cased in ASCII, the same way fill treats later
    // searches.
    search(q(codec::upperAscii(trim(text))));
}

// Records come in TBD01 order. A non-empty search adds the filter "? $ TBD01" with the upper-cased
// text. The name is kept as read by getString while the phones are trimmed. The count and fare
// total are stored as integer text for numberFromText to parse again.
void DriverListWindow::fill(const QString& text) {
    values_.clear();
    Table t;
    if (!openQuietly(t, TableId::Drivers, place_.dataFolder)) return;
    t.setOrder("TBD01");
    const std::string s = codec::upperAscii(text.trimmed().toStdString());
    if (!s.empty()) t.setFilter("? $ TBD01", {s});
    for (t.goTop(); !t.eof(); t.skip(1))
        values_.push_back({t.getString("TBD01"), trim(t.getTrimmed("TBD03")),
                           std::to_string(t.getInteger("TBD13")),
                           std::to_string(t.getInteger("TBD14")), trim(t.getTrimmed("TBD02"))});
}

}  // namespace qd::orders::ui
