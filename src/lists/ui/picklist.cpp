#include "lists/ui/picklist.h"
#include "lists/ui/picklist_parts.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "lists/routes.h"
#include "export/ui/dbf2excel.h"
#include "export/ui/excel2dbf.h"
#include "lists/list_import.h"
#include "lists/ui/listedit.h"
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

using store::Table;
using namespace pickparts;

QString emptyListText(const QString& name) {
    return name.trimmed() + QStringLiteral("에 등록된 자료가 없습니다.");
}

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

void PickListModel::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int PickListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PickListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PickListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& col = columns_[static_cast<std::size_t>(index.column())];
    if (role == Qt::DisplayRole) return index.column() < row.size() ? row[index.column()] : QString();
    if (role == Qt::TextAlignmentRole) return static_cast<int>(col.align);
    return {};
}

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
    setWindowTitle(setup_.caption);
    auto* main = new QVBoxLayout(this);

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
    int width = 24;
    for (int c = 0; c < static_cast<int>(setup_.columns.size()); ++c) {
        align->setColumnAlignment(c, setup_.columns[static_cast<std::size_t>(c)].align);
        GridList->setColumnWidth(c, setup_.columns[static_cast<std::size_t>(c)].width);
        width += setup_.columns[static_cast<std::size_t>(c)].width;
    }
    GridList->setFixedSize(std::max(width, 260), 300);
    GridList->installEventFilter(this);
    connect(GridList, &QTableView::doubleClicked, this, [this] { choose(); });
    main->addWidget(GridList);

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
    buttonRow_ = buttons;
    buttons->addWidget(LabelCount);
    buttons->addStretch();
    for (QPushButton* b : {BitBtnOK, BitBtnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (!setup_.programLog.empty())
        qd::ui::applyGridLayout(GridList, setup_.programLog, setup_.placeName);
}

PickListWindow::~PickListWindow() = default;

void PickListWindow::setRows(std::vector<QStringList> rows) {
    model_->setRows(std::move(rows));
    LabelCount->setText(model_->rowCount() == 0 && !emptyHint_.isEmpty()
                            ? emptyHint_
                            : QStringLiteral("%1 건").arg(model_->rowCount()));
    if (model_->rowCount() > 0) GridList->selectRow(0);
}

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

void PickListWindow::search(const QString& text) {
    if (EditSearch) EditSearch->setText(text);
    if (!onSearch) return;
    setRows(onSearch(text.trimmed()));
    if (rowCount() > 0) GridList->setFocus();
}

void PickListWindow::choose() {
    const QModelIndex cur = GridList->currentIndex();
    const int row = cur.isValid() ? cur.row() : (rowCount() > 0 ? 0 : -1);
    if (row < 0) return;
    chosen_ = row;
    accept();
}

void PickListWindow::moveRow(int step) {
    if (rowCount() == 0) return;
    const QModelIndex cur = GridList->currentIndex();
    const int row = std::clamp((cur.isValid() ? cur.row() : 0) + step, 0, rowCount() - 1);
    GridList->selectRow(row);
    GridList->setFocus();
}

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

void PickListWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(metaObject()->className()).section(QLatin1Char(':'), -1));
    if (!setup_.programLog.empty())
        qd::ui::restoreWindowPosition(this, setup_.programLog, setup_.placeName, setup_.top,
                                      setup_.left, false);
    if (EditSearch) {
        EditSearch->setFocus();
        EditSearch->selectAll();
    }
    if (rowCount() > 0 && (!EditSearch || !EditSearch->text().trimmed().isEmpty()))
        GridList->setFocus();
}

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
    Table dra;
    if (!openQuietly(dra, TableId::RouteFares, place.dataFolder)) return;
    tableEmpty_ = dra.count() == 0;
    values_ = originChoices(dra, text);
    std::vector<QStringList> rows;
    for (const auto& v : values_) rows.push_back({q(v)});
    setRows(std::move(rows));
}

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
    return {QStringLiteral(" ") + name, placeName, 110, 360, {{"NAME", name, 160}},
            QStringLiteral("   선택[F12]"), QStringLiteral("취소[Esc]"), false, {},
            place.programLog};
}

// Nothing when the table cannot be opened.
std::optional<std::vector<std::vector<std::string>>> namesInOrder(TableId id,
                                                                  const PickPlace& place) {
    Table t;
    if (!openQuietly(t, id, place.dataFolder)) return std::nullopt;
    t.setOrder("SEQ");
    return readAll(t, {"NAME"});
}

std::vector<QStringList> nameRows(const std::vector<std::vector<std::string>>& values) {
    std::vector<QStringList> rows;
    for (const auto& v : values) rows.push_back({q(v[0])});
    return rows;
}

}  // namespace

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
    fill(place);
    offerEditing(ListKind::ExtraFares, place, [this, place] { fill(place); });
}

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

DriverListWindow::DriverListWindow(const PickPlace& place, std::string_view text,
                                   QWidget* parent)
    : TableListWindow(driverListSetup(place.programLog), parent),
      place_(place) {
    {
        Table t;
        if (openQuietly(t, TableId::Drivers, place.dataFolder)) empty_ = t.count() == 0;
    }
    onSearch = [this](const QString& s) {
        fill(s);
        std::vector<QStringList> rows;
        for (const auto& v : values_)
            rows.push_back({q(v[0]), q(v[2]), amountText(numberFromText(v[3])),
                            q(displayPhone(v[1])), q(displayPhone(v[4]))});
        return rows;
    };
    search(q(codec::upperAscii(trim(text))));
}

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
