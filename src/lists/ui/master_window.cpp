#include "lists/ui/master_window.h"

#include "store/folders.h"
#include "store/rights.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::orders::ui {

MasterWindow::MasterWindow(Setup setup, const PickPlace& place, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), place_(place) {
    setWindowTitle(setup_.caption);

    GridList = new QTableView(this);
    GridList->setObjectName("GridList");
    model_ = new PickListModel(setup_.columns, this);
    GridList->setModel(model_);
    GridList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridList->verticalHeader()->setDefaultSectionSize(22);
    GridList->verticalHeader()->hide();
    GridList->horizontalHeader()->setStretchLastSection(true);
    int width = 30;
    for (int i = 0; i < int(setup_.columns.size()); ++i) {
        GridList->setColumnWidth(i, setup_.columns[std::size_t(i)].width);
        width += setup_.columns[std::size_t(i)].width;
    }
    GridList->setMinimumWidth(std::min(width, 640));
    connect(GridList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (now.isValid()) selectRow(now.row());
            });

    LabelMode = new QLabel(this);
    LabelMode->setObjectName("LabelMode");
    LabelMode->setStyleSheet(QStringLiteral("font-weight: bold; color: #000080;"));
    form_ = new QFormLayout;

    BitBtnNew = qd::ui::namedButton(this, "BitBtnNew", QStringLiteral("신규[F2]"));
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("저장[F12]"));
    BitBtnDelete = qd::ui::namedButton(this, "BitBtnDelete", QStringLiteral("삭제[F4]"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    connect(BitBtnNew, &QPushButton::clicked, this, [this] { startNew(); });
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { saveCurrent(); });
    connect(BitBtnDelete, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);

    buttons_ = new QHBoxLayout;
    buttons_->addWidget(BitBtnNew);
    buttons_->addWidget(BitBtnSave);
    buttons_->addWidget(BitBtnDelete);
    buttons_->addStretch(1);
    buttons_->addWidget(BitBtnClose);

    auto* side = new QVBoxLayout;
    side->addWidget(LabelMode);
    side->addLayout(form_);
    side->addStretch(1);
    side->addLayout(buttons_);

    listArea_ = new QVBoxLayout;
    listArea_->addWidget(GridList, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(listArea_, 3);
    layout->addLayout(side, 2);
    resize(std::max(width, 420) + 380, 480);
}

void MasterWindow::setDeleteKey(int key, const QString& caption) {
    deleteKey_ = key;
    BitBtnDelete->setText(caption);
}

bool MasterWindow::may(int right) const {
    return hasRight(static_cast<Right>(right), place_.programLog, dataLog(place_.dataFolder));
}

void MasterWindow::showMode(bool editing) {
    const bool add = may(int(Right::Add)), rep = may(int(Right::Rep)), del = may(int(Right::Del));
    LabelMode->setText(editing ? QStringLiteral("자료수정") : QStringLiteral("신규입력"));
    BitBtnNew->setEnabled(add);
    BitBtnSave->setEnabled(editing ? rep : add);
    BitBtnDelete->setEnabled(editing && del);
    const QString denied = QStringLiteral("이 PC의 사용자에게 권한이 없습니다.");
    BitBtnNew->setToolTip(add ? QString() : denied);
    BitBtnSave->setToolTip(BitBtnSave->isEnabled() ? QString() : denied);
    BitBtnDelete->setToolTip(!editing || del ? QString() : denied);
}

void MasterWindow::setRows(std::vector<QStringList> rows, std::vector<int> recNos, int keepRecNo) {
    recNos_ = std::move(recNos);
    model_->setRows(std::move(rows));
    if (keepRecNo > 0) selectRecord(keepRecNo);
}

int MasterWindow::recordOfRow(int row) const {
    return row >= 0 && row < int(recNos_.size()) ? recNos_[std::size_t(row)] : 0;
}

bool MasterWindow::selectRecord(int recNo) {
    for (int row = 0; row < int(recNos_.size()); ++row) {
        if (recNos_[std::size_t(row)] != recNo) continue;
        GridList->selectRow(row);
        selectRow(row);
        return true;
    }
    return false;
}

void MasterWindow::tell(const std::exception& e) { qd::ui::inform(QString::fromStdString(e.what()), this); }
void MasterWindow::tell(const std::string& text) { qd::ui::inform(QString::fromStdString(text), this); }

void MasterWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == deleteKey_) {
        if (BitBtnDelete->isEnabled()) deleteCurrent();
        return;
    }
    switch (event->key()) {
        case Qt::Key_F2:
            if (BitBtnNew->isEnabled()) startNew();
            return;
        case Qt::Key_F12:
            if (BitBtnSave->isEnabled()) saveCurrent();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter moves on to the next field.
            focusNextChild();
            return;
        default: QDialog::keyPressEvent(event);
    }
}

void MasterWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (!place_.programLog.empty())
        qd::ui::restoreWindowPosition(this, place_.programLog, setup_.placeName, setup_.top,
                                      setup_.left, false);
}

void MasterWindow::done(int result) {
    if (!place_.programLog.empty()) qd::ui::saveWindowPosition(this, place_.programLog, setup_.placeName);
    QDialog::done(result);
}

}  // namespace qd::orders::ui
