#include "customers/ui/guest_windows.h"
#include "customers/ui/guest_windows_parts.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "customers/guest_book.h"
#include "customers/ui/guest_grid.h"
#include "export/ui/dbf2excel.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace qd::customers::ui {

std::string GuestPlace::programLog() const { return qd::programLog(programFolder); }

// ---- sort ----

TFormTSGuestSort::TFormTSGuestSort(store::Table& tbm, const std::string& programLog,
                                   QWidget* parent)
    : QDialog(parent), tbm_(tbm), programLog_(programLog) {
    setObjectName("TFormTSGuestSort");
    setWindowTitle(QStringLiteral(" 정렬순서"));
    order_ = tbm.order() >= 1 && tbm.order() <= kGuestSortOrders ? tbm.order() : 1;
    auto* main = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    auto* list = new QVBoxLayout(box);
    for (int n = 1; n <= kGuestSortOrders; ++n) {
        auto* r = new QRadioButton(q(guestSortItem(n)), box);
        r->setObjectName(QStringLiteral("RadioSort%1").arg(n));
        r->setChecked(n == order_);
        connect(r, &QRadioButton::clicked, this, [this, n] { choose(n); });
        list->addWidget(r);
        items.push_back(r);
    }
    main->addWidget(box);
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[Esc]"));
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    main->addWidget(BitBtnOK);
    main->setSizeConstraint(QLayout::SetFixedSize);
    placeAt(this, programLog_, "TSGSort", 290, 360);
}

void TFormTSGuestSort::choose(int order) {
    order_ = order;
    const int keep = tbm_.eof() ? 0 : tbm_.recNo();
    tbm_.setOrder(order);
    if (keep > 0) tbm_.go(keep);
    items[static_cast<std::size_t>(order - 1)]->setChecked(true);
}

void TFormTSGuestSort::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    if (t.size() == 1) {
        const int order = guestSortOrderForKey(t[0].toLatin1());
        if (order > 0) {
            choose(order);
            accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape) return accept();
    QDialog::keyPressEvent(event);
}

void TFormTSGuestSort::done(int result) {
    keepPlace(this, programLog_, "TSGSort");
    QDialog::done(result);
}

// ---- search ----

TFormTSGuestSeek::TFormTSGuestSeek(store::Table& tbm, const std::string& programLog,
                                   QWidget* parent)
    : QDialog(parent), tbm_(tbm), programLog_(programLog) {
    setObjectName("TFormTSGuestSeek");
    setWindowTitle(QStringLiteral(" 자료검색"));
    startRecNo_ = tbm.eof() ? 0 : tbm.recNo();
    auto* main = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral(" 검색항목 "), this);
    auto* boxLayout = new QVBoxLayout(box);
    int saved = 0;
    try {
        saved = readSearchField(programLog_, "TSGuestSeek2");
    } catch (const std::exception&) {
    }
    for (int i = 1; i <= 3; ++i) {
        auto* r = new QRadioButton(q(guestSeekCaption(static_cast<GuestSeekField>(i))), box);
        r->setObjectName(QStringLiteral("RadioField%1").arg(i));
        r->setChecked(i - 1 == (saved >= 0 && saved <= 2 ? saved : 0));
        r->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + i)));
        connect(r, &QRadioButton::clicked, this, [this] {
            EditSeek->setFocus();
            EditSeek->selectAll();
        });
        boxLayout->addWidget(r);
        fields.push_back(r);
    }
    main->addWidget(box);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("찾을 자료"), this));
    EditSeek = new controls::TxEdit(this);
    EditSeek->setObjectName("EditSeek");
    EditSeek->setImeMode(controls::TxEdit::ImeMode::Hangul);
    EditSeek->setKeyEnter(false);
    EditSeek->setKeyArrow(false);
    EditSeek->installEventFilter(this);
    row->addWidget(EditSeek, 1);
    main->addLayout(row);

    CheckBoxNext =
        new QCheckBox(QStringLiteral("1번 검색항목에 연속검색 기능을 사용합니다."), this);
    CheckBoxNext->setObjectName("CheckBoxNext");
    try {
        CheckBoxNext->setChecked(readOption(programLog_, "TSGuestSeek2", "NEXT", "N") == "Y");
    } catch (const std::exception&) {
    }
    main->addWidget(CheckBoxNext);

    GridList = listGrid(this, model_, 760, 260, [this] { choose(); });
    main->addWidget(GridList);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    main->addWidget(LabelCount);
    qd::ui::applyGridLayout(GridList, programLog_, "TSGuestSeek2");
    placeAt(this, programLog_, "TSGuestSeek2", 120, 120);
    EditSeek->setFocus();
}

TFormTSGuestSeek::~TFormTSGuestSeek() {
    try {
        tbm_.clearFilter();
    } catch (...) {
    }
}

GuestSeekField TFormTSGuestSeek::field() const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->isChecked()) return static_cast<GuestSeekField>(i + 1);
    return GuestSeekField::Phones;
}

void TFormTSGuestSeek::search() {
    model_->setRecords(tbm_, {});
    LabelCount->clear();
    GuestSeekResult r;
    try {
        r = seekCustomers(tbm_, field(), EditSeek->text().toStdString(), CheckBoxNext->isChecked());
    } catch (const std::exception& e) {
        tbm_.clearFilter();
        qd::ui::inform(q(e.what()), this);
        return;
    }
    if (r.kind == GuestSeekResult::One) {
        chosen_ = r.recno;
        tbm_.clearFilter();
        accept();
        return;
    }
    if (r.kind != GuestSeekResult::Many) {
        qd::ui::inform(q(r.message), this);
        EditSeek->setFocus();
        EditSeek->selectAll();
        return;
    }
    model_->load(tbm_);
    tbm_.clearFilter();  // the list holds the records; the table is whole again
    LabelCount->setText(q(r.message));
    qd::ui::inform(q(r.message), this);
    GridList->selectRow(0);
    GridList->setFocus();
}

void TFormTSGuestSeek::choose() {
    const int r = currentRecNo(GridList, model_);
    if (r <= 0) return;
    chosen_ = r;
    accept();
}

bool TFormTSGuestSeek::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == EditSeek && isEnter(k)) {
            search();
            return true;
        }
        if (watched == EditSeek && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) &&
            model_->rowCount() > 0) {
            const QModelIndex cur = GridList->currentIndex();
            const int row = std::clamp((cur.isValid() ? cur.row() : 0) +
                                           (k->key() == Qt::Key_Down ? 1 : -1),
                                       0, model_->rowCount() - 1);
            GridList->selectRow(row);
            return true;
        }
        if (watched == GridList && isEnter(k)) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSGuestSeek::keyPressEvent(QKeyEvent* event) {
    if (isEnter(event)) return;
    QDialog::keyPressEvent(event);
}

void TFormTSGuestSeek::done(int result) {
    try {
        tbm_.clearFilter();
        if (result != Accepted && startRecNo_ > 0) tbm_.go(startRecNo_);
        writeSearchField(programLog_, "TSGuestSeek2", static_cast<int>(field()) - 1);
        writeOption(programLog_, "TSGuestSeek2", "NEXT", CheckBoxNext->isChecked() ? "Y" : "N");
    } catch (const std::exception&) {
    }
    keepGridAndPlace(this, GridList, programLog_, "TSGuestSeek2");
    QDialog::done(result);
}

// ---- all customers ----

TFormTSGuestAll::TFormTSGuestAll(GuestBook& book, const GuestPlace& place, GuestAllHooks hooks,
                                 QWidget* parent)
    : QDialog(parent), book_(book), place_(place), hooks_(std::move(hooks)) {
    setObjectName("TFormTSGuestAll");
    setWindowTitle(QStringLiteral(" 전체보기"));
    auto* main = new QVBoxLayout(this);
    model_ = new CustomerGridModel(this);
    GridList = makeCustomerGrid(this, model_);
    GridList->setMinimumSize(980, 480);
    connect(GridList, &QTableView::doubleClicked, this, &QDialog::accept);
    main->addWidget(GridList);

    auto* buttons = new QHBoxLayout;
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    buttons->addWidget(LabelCount);
    buttons->addStretch();
    BitBtnDelete = qd::ui::namedButton(this, "BitBtnDelete", QStringLiteral("자료삭제[F4]"));
    BitBtnSeek = qd::ui::namedButton(this, "BitBtnSeek", QStringLiteral("자료검색[F5]"));
    BitBtnSort = qd::ui::namedButton(this, "BitBtnSort", QStringLiteral("정렬순서[F6]"));
    BitBtnHistory = qd::ui::namedButton(this, "BitBtnHistory", QStringLiteral("거내내역[F8]"));
    BitBtnCard = qd::ui::namedButton(this, "BitBtnCard", QStringLiteral("신상카드[F9]"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("작업완료[Esc]"));
    for (QPushButton* b :
         {BitBtnDelete, BitBtnSeek, BitBtnSort, BitBtnHistory, BitBtnCard, BitBtnClose})
        buttons->addWidget(b);
    main->addLayout(buttons);

    const std::string plog = place_.programLog(), dlog = dataLog(place_.dataFolder);
    BitBtnDelete->setEnabled(hasRight(Right::Del, plog, dlog));
    BitBtnHistory->setEnabled(static_cast<bool>(hooks_.showHistory));
    if (!hooks_.showHistory) BitBtnHistory->setToolTip(QStringLiteral("거래내역 창은 아직 없습니다."));
    BitBtnCard->setEnabled(static_cast<bool>(hooks_.printCards) && hasRight(Right::Prt, plog, dlog));
    if (!hooks_.printCards) BitBtnCard->setToolTip(QStringLiteral("고객카드 인쇄는 아직 없습니다."));

    connect(BitBtnDelete, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(BitBtnSeek, &QPushButton::clicked, this, [this] { seek(); });
    connect(BitBtnSort, &QPushButton::clicked, this, [this] { sort(); });
    connect(BitBtnHistory, &QPushButton::clicked, this, [this] {
        const int r = recNo();
        if (r <= 0 || !hooks_.showHistory || !book_.goRecord(r)) return;
        hooks_.showHistory(this, book_.current());
    });
    connect(BitBtnCard, &QPushButton::clicked, this, [this] {
        if (hooks_.printCards) hooks_.printCards(this, book_.customers());
    });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(GridList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCount(); });
    reload();
    qd::ui::applyGridLayout(GridList, place_.programLog(), "TSGuestAll2");
    placeAt(this, place_.programLog(), "TSGuestAll2", 90, 2);
}

int TFormTSGuestAll::recNo() const { return currentRecNo(GridList, model_); }

void TFormTSGuestAll::reload() {
    const int keep = book_.recNo();
    model_->load(book_.customers());
    model_->setHighlight(sortField(book_.sortOrder()));
    goRecNo(keep);
}

void TFormTSGuestAll::goRecNo(int recno) {
    selectRecNo(GridList, model_, recno);
    showCount();
}

void TFormTSGuestAll::showCount() {
    const QModelIndex i = GridList->currentIndex();
    LabelCount->setText(QStringLiteral("%1 / %2")
                            .arg(i.isValid() ? i.row() + 1 : 0)
                            .arg(book_.physicalCount()));
}

void TFormTSGuestAll::deleteCurrent() {
    if (!BitBtnDelete->isEnabled()) return;
    const int r = recNo();
    if (r <= 0 || !book_.goRecord(r)) return;
    if (!qd::ui::ask(QStringLiteral("확실히 삭제하겠습니까 ?\r\r삭제를 할 경우 고객신상과\r과거의 "
                                    "거래내역도 같이 삭제됩니다.\r"),
                     this))
        return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const DeleteReport report = book_.deleteCurrent();
        QApplication::restoreOverrideCursor();
        if (!report.complete()) qd::ui::inform(q(deleteReportText(report)), this);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        qd::ui::inform(q(e.what()), this);
    }
    reload();
}

void TFormTSGuestAll::seek() {
    TFormTSGuestSeek w(book_.customers(), place_.programLog(), this);
    if (w.exec() == Accepted && w.chosenRecNo() > 0) {
        book_.goRecord(w.chosenRecNo());
        goRecNo(w.chosenRecNo());
    }
}

void TFormTSGuestAll::sort() {
    const int r = recNo();
    TFormTSGuestSort w(book_.customers(), place_.programLog(), this);
    w.exec();
    book_.setSortOrder(w.order());
    if (r > 0) book_.goRecord(r);
    reload();
}

void TFormTSGuestAll::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F4: return deleteCurrent();
        case Qt::Key_F5: return seek();
        case Qt::Key_F6: return sort();
        case Qt::Key_F8: return BitBtnHistory->click();
        case Qt::Key_F9: return BitBtnCard->click();
        case Qt::Key_Escape: return accept();
        default: QDialog::keyPressEvent(event);
    }
}

void TFormTSGuestAll::done(int result) {
    const int r = recNo();
    if (r > 0) book_.goRecord(r);
    keepGridAndPlace(this, GridList, place_.programLog(), "TSGuestAll2");
    QDialog::done(result);
}

// ---- duplicates ----

TFormTSGuestDupe::TFormTSGuestDupe(const GuestPlace& place, const std::string& text,
                                   QWidget* parent)
    : QDialog(parent), place_(place) {
    setObjectName("TFormTSGuestDupe");
    setWindowTitle(QStringLiteral(" 자료중복확인"));
    auto* main = new QVBoxLayout(this);
    GridList = listGrid(this, model_, 760, 240, [this] { choose(); });
    main->addWidget(GridList);
    CheckBoxCID = new QCheckBox(
        QStringLiteral("발신자정보표시에서 넘어온 전화번호를 새로 추가합니다."), this);
    CheckBoxCID->setObjectName("CheckBoxCID");
    try {
        CheckBoxCID->setChecked(readOption(place_.programLog(), "TSGuestDupe2", "CIDOK", "N") == "Y");
    } catch (const std::exception&) {
    }
    main->addWidget(CheckBoxCID);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("해당 고객정보로 이동 [F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("확인[Esc]"));
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    main->addLayout(buttons);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    try {
        openTable(tbm_, TableId::Customers, place_.dataFolder, false);
        std::vector<int> recnos;
        for (const CustomerRow& r : duplicateCandidates(tbm_, text)) recnos.push_back(r.recno);
        tbm_.setOrder("SLM05");
        model_->setRecords(tbm_, std::move(recnos));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    model_->setHighlight("SLM05", true);
    BitBtnOK->setEnabled(model_->rowCount() > 0);
    if (model_->rowCount() > 0) GridList->selectRow(0);
    qd::ui::applyGridLayout(GridList, place_.programLog(), "TSGuestDupe2");
    placeAt(this, place_.programLog(), "TSGuestDupe2", 160, 12);
}

int TFormTSGuestDupe::count() const { return model_->rowCount(); }

bool TFormTSGuestDupe::addCallerNumber() const { return CheckBoxCID->isChecked(); }

void TFormTSGuestDupe::choose() {
    const int r = currentRecNo(GridList, model_);
    if (r <= 0) return;  // an empty list has nothing to move to
    try {
        tbm_.go(r);
        chosenNumber_ = tbm_.getString("SLM05");
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    chosen_ = r;
    accept();
}

bool TFormTSGuestDupe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridList && event->type() == QEvent::KeyPress &&
        isEnter(static_cast<QKeyEvent*>(event))) {
        choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSGuestDupe::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 || isEnter(event)) return choose();
    QDialog::keyPressEvent(event);
}

void TFormTSGuestDupe::done(int result) {
    try {
        writeOption(place_.programLog(), "TSGuestDupe2", "CIDOK",
                    CheckBoxCID->isChecked() ? "Y" : "N");
    } catch (const std::exception&) {
    }
    keepGridAndPlace(this, GridList, place_.programLog(), "TSGuestDupe2");
    QDialog::done(result);
}

}  // namespace qd::customers::ui
