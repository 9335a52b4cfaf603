#include "orders/ui/tsday_dialogs.h"

#include "controls/ui/txedit.h"
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_record.h"
#include "orders/progress.h"
#include "orders/progress_apply.h"
#include "orders/ui/notsent.h"
#include "lists/ui/picklist.h"
#include "orders/ui/tsday_model.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"
#include "store/ui/buttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::orders::ui {

using controls::TxEdit;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

QTableView* makeGrid(QWidget* parent, const char* name, PickListModel* model,
                     const std::vector<PickColumn>& columns) {
    auto* g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setModel(model);
    auto* align = new qd::ui::GridAlignDelegate(g);
    for (std::size_t i = 0; i < columns.size(); ++i)
        align->setColumnAlignment(static_cast<int>(i), columns[i].align);
    g->setItemDelegate(align);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    for (std::size_t i = 0; i < columns.size(); ++i)
        g->setColumnWidth(static_cast<int>(i), columns[i].width);
    return g;
}

int currentRowOf(const QTableView* g) {
    const QModelIndex i = g->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void selectRow(QTableView* g, int r) {
    if (r < 0 || r >= g->model()->rowCount()) return;
    g->setCurrentIndex(g->model()->index(r, 0));
    g->selectRow(r);
}

std::vector<PickColumn> scanColumns() {
    return {{QStringLiteral("SLM05"), QStringLiteral("고객번호"), 80, kRight},
            {QStringLiteral("SLM01"), QStringLiteral("고객명(상호)"), 150},
            {QStringLiteral("SLM24"), QStringLiteral("부서명"), 110},
            {QStringLiteral("SLM34"), QStringLiteral("전화번호"), 110},
            {QStringLiteral("SLM12"), QStringLiteral("휴대폰"), 110},
            {QStringLiteral("SLM32"), QStringLiteral("주    소"), 220}};
}

std::vector<PickColumn> delColumns() {
    return {{QStringLiteral("TSD88"), QStringLiteral("SEQ"), 40, kRight},
            {QStringLiteral("TSD00"), QStringLiteral("접수번호"), 90},
            {QStringLiteral("TSD02"), QStringLiteral("고객명(상호)"), 130},
            {QStringLiteral("TSD03"), QStringLiteral("접 수"), 45},
            {QStringLiteral("TSD05"), QStringLiteral("배달자명"), 70},
            {QStringLiteral("TSD10"), QStringLiteral("배달운임"), 70, kRight},
            {QStringLiteral("TSD11"), QStringLiteral("출 발 지"), 140},
            {QStringLiteral("TSD21"), QStringLiteral("도 착 지"), 140},
            {QStringLiteral("TSD04"), QStringLiteral("배달내역"), 160}};
}

}  // namespace

// ---- customer search ----

TFormTSDayScan::TFormTSDayScan(store::Table& customers, const std::string& programLog,
                               QWidget* parent)
    : QDialog(parent), tbm_(customers), programLog_(programLog) {
    setObjectName("TFormTSDayScan");
    setWindowTitle(QString::fromUtf8(kScanCaption));
    EditSearch = new TxEdit(this);
    EditSearch->setObjectName("EditSearch");
    EditSearch->setMaxLength(40);
    EditSearch->setImeMode(TxEdit::ImeMode::Hangul);
    EditSearch->setKeyEnter(false);
    EditSearch->installEventFilter(this);
    connect(EditSearch, &QLineEdit::textEdited, this, [this] { rowPicked_ = false; });
    LabelName = new QLabel(this);
    LabelName->setObjectName("LabelName");
    LabelInfo = new QLabel(this);
    LabelInfo->setObjectName("LabelInfo");
    model_ = new PickListModel(scanColumns(), this);
    GridCustomer = makeGrid(this, "GridCustomer", model_, scanColumns());
    GridCustomer->installEventFilter(this);
    connect(GridCustomer, &QTableView::doubleClicked, this, [this] { choose(); });
    CheckBoxAuto = new QCheckBox(QString::fromUtf8(kScanAutoCaption), this);
    CheckBoxAuto->setObjectName("CheckBoxAuto");
    try {
        CheckBoxAuto->setChecked(readOption(programLog_, "TSDayScan", "AUTO", "N") == "Y");
    } catch (const std::exception&) {
    }
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("접수입력[ENTER]"));
    BitBtnNew = qd::ui::namedButton(this, "BitBtnNew", QStringLiteral("신규고객[F2]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("작업취소[Esc]"));
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(BitBtnNew, &QPushButton::clicked, this, [this] {
        result_ = Result::New;
        accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("고객명, 부서명, 전화번호 ( /고객번호, ?주소 )"), this));
    top->addWidget(EditSearch, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBoxAuto);
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnNew);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(LabelName);
    main->addWidget(LabelInfo);
    main->addWidget(GridCustomer, 1);
    main->addLayout(buttons);
    resize(820, 420);
    qd::ui::restoreWindowPosition(this, programLog_, kScanPlace, 120, 100, false);
    qd::ui::applyGridLayout(GridCustomer, programLog_, kScanPlace);
    EditSearch->setFocus();
}

TFormTSDayScan::~TFormTSDayScan() {
    try {
        tbm_.clearFilter();
    } catch (...) {
    }
}

int TFormTSDayScan::rowCount() const { return model_->rowCount(); }

std::string TFormTSDayScan::searchText() const { return trim(s(EditSearch->text())); }

void TFormTSDayScan::search() {
    const std::string text = searchText();
    rowPicked_ = false;
    numbers_.clear();
    model_->setRows({});
    if (text.empty()) {
        LabelName->setText(QStringLiteral("검색조건을 다시 입력하세요"));
        LabelInfo->setText(QStringLiteral("검색항목이 공백입니다."));
        return;
    }
    std::vector<QStringList> rows;
    bool byName = false;
    const auto take = [&] {
        const Customer c = loadCustomer(tbm_);
        numbers_.push_back(tbm_.getString("SLM05"));
        rows.push_back({q(trim(c.SLM05)), q(c.SLM01), q(c.SLM24), q(displayPhone(c.SLM34)),
                        q(displayPhone(c.SLM12)), q(c.SLM32)});
    };
    try {
        tbm_.clearFilter();
        if (text[0] == '/') {
            tbm_.setOrder("SLM05");
            const std::string key = customerKey(codec::cutColumns(text.substr(1), 10));
            if (tbm_.seekExact(key) && tbm_.found() && !tbm_.eof() && !tbm_.deleted()) take();
        } else {
            tbm_.setOrder("SLM01");
            if (text[0] == '?')
                findByAddress(tbm_, text.substr(1));
            else {
                findByPhone(tbm_, text);
                byName = true;
            }
            for (tbm_.goTop(); !tbm_.eof(); tbm_.skip(1)) take();
            tbm_.clearFilter();
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    const int n = static_cast<int>(rows.size());
    model_->setRows(std::move(rows));
    if (n == 0) {
        LabelName->setText(QStringLiteral("검색조건을 다시 입력하세요"));
        LabelInfo->setText(QStringLiteral("해당자료가 없습니다."));
        return;
    }
    selectRow(GridCustomer, 0);
    if (n == 1) {
        const QModelIndex i0 = model_->index(0, 1), i3 = model_->index(0, 3),
                          i2 = model_->index(0, 2);
        LabelName->setText(i0.data().toString() + QStringLiteral(" ( Tel: ") + i3.data().toString() +
                           QStringLiteral(" )"));
        LabelInfo->setText(i2.data().toString());
        if (byName && CheckBoxAuto->isChecked()) choose();
        return;
    }
    LabelName->setText(QStringLiteral("화면하단에서 선택후 더블클릭을 하세요"));
    LabelInfo->setText(QStringLiteral("해당자료가 ") + QString::number(n) +
                       QStringLiteral("개 존재합니다."));
}

void TFormTSDayScan::choose() {
    const int r = currentRowOf(GridCustomer);
    if (r < 0 || r >= static_cast<int>(numbers_.size())) return;
    number_ = numbers_[static_cast<std::size_t>(r)];
    result_ = Result::Found;
    accept();
}

void TFormTSDayScan::moveRow(int step) {
    const int n = model_->rowCount();
    if (n == 0) return;
    selectRow(GridCustomer, std::clamp(currentRowOf(GridCustomer) + step, 0, n - 1));
    rowPicked_ = true;
}

void TFormTSDayScan::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2: return BitBtnNew->click();
        case Qt::Key_F8: EditSearch->setFocus(); return;
        case Qt::Key_Up: return moveRow(-1);
        case Qt::Key_Down: return moveRow(1);
        case Qt::Key_Return:
        case Qt::Key_Enter: return choose();
        default: QDialog::keyPressEvent(event);
    }
}

bool TFormTSDayScan::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == EditSearch) {
            if (enter) {
                if (rowPicked_ && model_->rowCount() > 0)
                    choose();
                else
                    search();
                return true;
            }
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
                moveRow(k->key() == Qt::Key_Up ? -1 : 1);
                return true;
            }
        } else if (watched == GridCustomer && enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSDayScan::done(int r) {
    try {
        writeOption(programLog_, "TSDayScan", "AUTO", CheckBoxAuto->isChecked() ? "Y" : "N");
    } catch (const std::exception&) {
    }
    qd::ui::saveGridLayout(GridCustomer, programLog_, kScanPlace);
    qd::ui::saveWindowPosition(this, programLog_, kScanPlace);
    QDialog::done(r);
}

// ---- find in the day's orders ----

TFormTSDayFound::TFormTSDayFound(const TSDayModel& list, std::function<int()> currentRow,
                                 std::function<void(int)> moveTo, QWidget* parent)
    : QDialog(parent), list_(list), current_(std::move(currentRow)), moveTo_(std::move(moveTo)) {
    setObjectName("TFormTSDayFound");
    setWindowTitle(QString::fromUtf8(kFoundCaption));
    EditFind = new TxEdit(this);
    EditFind->setObjectName("EditFind");
    EditFind->setMaxLength(30);
    EditFind->setImeMode(TxEdit::ImeMode::Hangul);
    EditFind->setKeyEnter(false);
    EditFind->installEventFilter(this);
    LabelResult = new QLabel(this);
    LabelResult->setObjectName("LabelResult");
    LabelResult->setMinimumWidth(320);
    BitBtnNext = qd::ui::namedButton(this, "BitBtnNext", QStringLiteral("계속찾기[F12]"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    connect(BitBtnNext, &QPushButton::clicked, this, [this] { find(true); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("찾을 내용"), this));
    top->addWidget(EditFind, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnNext);
    buttons->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(LabelResult);
    main->addLayout(buttons);
    EditFind->setFocus();
}

int TFormTSDayFound::find(bool fromNext) {
    const std::string text = trim(s(EditFind->text()));
    if (text.empty()) {
        LabelResult->setText(QStringLiteral("검색항목이 공백입니다. 다시 입력하세요."));
        return -1;
    }
    int found = -1;
    try {
        found = list_.find(text, fromNext ? current_() + 1 : 0);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return -1;
    }
    QApplication::beep();
    if (found < 0) {
        LabelResult->setText(QStringLiteral("해당 자료를 찾을수가 없습니다."));
        return -1;
    }
    moveTo_(found);
    const OrderRecord& o = list_.row(found)->order;
    LabelResult->setText(q("찾기성공: " + o.TSD00 + " - " + trim(o.TSD02)));
    return found;
}

void TFormTSDayFound::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) {
        find(true);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

bool TFormTSDayFound::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditFind && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            find(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- cancelled orders ----

TFormTSDayDelList::TFormTSDayDelList(const std::string& programFolder,
                                     const std::string& dataFolder, const Date& day,
                                     bool fullCommit, QWidget* parent)
    : QDialog(parent),
      programLog_(qd::programLog(programFolder)),
      dataFolder_(dataFolder),
      day_(day),
      fullCommit_(fullCommit) {
    setObjectName("TFormTSDayDelList");
    setWindowTitle(QString::fromUtf8(kDelListCaption));
    model_ = new PickListModel(delColumns(), this);
    GridDel = makeGrid(this, "GridDel", model_, delColumns());
    BitBtnReport = qd::ui::namedButton(this, "BitBtnReport", QStringLiteral("보 고 서[F9]"));
    BitBtnAgain = qd::ui::namedButton(this, "BitBtnAgain", QStringLiteral("재접수[F4]"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    connect(BitBtnReport, &QPushButton::clicked, this, [this] {
        if (printReport)
            printReport(this);
        else
            qd::ui::inform(QString::fromUtf8(kReportNotPrinted), this);
    });
    connect(BitBtnAgain, &QPushButton::clicked, this, [this] { receiveAgain(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q(dateText(day) + "  접수취소내역"), this));
    top->addStretch();
    top->addWidget(BitBtnReport);
    top->addWidget(BitBtnAgain);
    top->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(GridDel, 1);
    resize(900, 380);
    qd::ui::restoreWindowPosition(this, programLog_, kDelListPlace, 150, 60, false);
    qd::ui::applyGridLayout(GridDel, programLog_, kDelListPlace);
    try {
        openDay(t_, dataFolder_, fullCommit_, day_);
        reload();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

TFormTSDayDelList::~TFormTSDayDelList() {
    try {
        if (t_.isOpen()) t_.close();
    } catch (...) {
    }
}

int TFormTSDayDelList::rowCount() const { return static_cast<int>(rows_.size()); }

void TFormTSDayDelList::reload() {
    const int keep = currentRowOf(GridDel);
    rows_.clear();
    std::vector<QStringList> rows;
    t_.setOrder("TSD88");
    t_.setFilter("TSD47 = \"D\"");
    for (t_.goTop(); !t_.eof(); t_.skip(1)) {
        const OrderRecord o = loadOrder(t_);
        rows_.push_back({t_.recNo(), o.TSD00});
        rows.push_back({QString::number(o.TSD88), q(o.TSD00), q(trim(o.TSD02)), q(o.TSD03),
                        q(trim(o.TSD05)), q(trim(formatPicture(std::to_string(o.TSD10), "9,999,999"))),
                        q(trim(o.TSD11)), q(trim(o.TSD21)), q(trim(o.TSD04))});
    }
    model_->setRows(std::move(rows));
    if (!rows_.empty()) selectRow(GridDel, std::clamp(keep, 0, rowCount() - 1));
}

void TFormTSDayDelList::receiveAgain() {
    const int r = currentRowOf(GridDel);
    if (rows_.empty() || r < 0) {
        qd::ui::inform(QString::fromUtf8(kNothingToCancel), this);
        return;
    }
    if (!qd::ui::ask(QString::fromUtf8(kReceiveAgainQuestion), this)) return;
    const Row row = rows_[static_cast<std::size_t>(r)];
    try {
        ProgressTables t(dataFolder_, day_, fullCommit_);
        t.dayOrders = &t_;
        const ProgressResult res = qd::receiveAgain(t, {{row.number, row.recNo}});
        if (!res.done()) qd::ui::inform(q(res.message), this);
        reload();
        if (res.done()) emit received(q(row.number));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormTSDayDelList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F4: return receiveAgain();
        case Qt::Key_F9: return BitBtnReport->click();
        default: QDialog::keyPressEvent(event);
    }
}

void TFormTSDayDelList::done(int r) {
    qd::ui::saveGridLayout(GridDel, programLog_, kDelListPlace);
    qd::ui::saveWindowPosition(this, programLog_, kDelListPlace);
    QDialog::done(r);
}

}  // namespace qd::orders::ui
