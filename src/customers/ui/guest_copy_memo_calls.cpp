// The customer's copy, memo and received-calls windows (TFormTSGuestCopy,
// the memo window and the calls received from a customer). Declared in
// guest_windows.h.

#include "customers/ui/guest_windows.h"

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
#include "customers/ui/guest_windows_parts.h"

namespace qd::customers::ui {

// ---- copy ----

TFormTSGuestCopy::TFormTSGuestCopy(const GuestPlace& place, const std::string& name,
                                   QWidget* parent)
    : QDialog(parent), place_(place) {
    setObjectName("TFormTSGuestCopy");
    setWindowTitle(QStringLiteral(" 고객정보복사"));
    auto* main = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("찾을 자료는[F8]"), this);
    EditSeek = new controls::TxEdit(this);
    EditSeek->setObjectName("EditSeek");
    EditSeek->setImeMode(controls::TxEdit::ImeMode::Hangul);
    EditSeek->setKeyEnter(false);
    EditSeek->setKeyArrow(false);
    EditSeek->installEventFilter(this);
    label->setBuddy(EditSeek);
    row->addWidget(label);
    row->addWidget(EditSeek, 1);
    main->addLayout(row);
    GridList = listGrid(this, model_, 760, 260, [this] { choose(); });
    main->addWidget(GridList);
    auto* buttons = new QHBoxLayout;
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    buttons->addWidget(LabelCount);
    buttons->addStretch();
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK",
                                   QStringLiteral("위치설명, 고객주소를 복사해옵니다 [F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    main->addLayout(buttons);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    model_->setHighlight("SLM01");
    try {
        openTable(tbm_, TableId::Customers, place_.dataFolder, false);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    qd::ui::applyGridLayout(GridList, place_.programLog(), "TSGuestCopy3");
    placeAt(this, place_.programLog(), "TSGuestCopy3", 120, 120);
    // The given name is searched as given (not upper-cased).
    EditSeek->setText(q(name));
    search(q(name));
}

int TFormTSGuestCopy::count() const { return model_->rowCount(); }

void TFormTSGuestCopy::search(const QString& text) {
    std::vector<int> recnos;
    if (tbm_.isOpen()) {
        try {
            for (const CustomerRow& r : copyCandidates(tbm_, text.toStdString()))
                recnos.push_back(r.recno);
            tbm_.setOrder("SLM01");
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    }
    model_->setRecords(tbm_, std::move(recnos));
    LabelCount->setText(QStringLiteral("%1 건").arg(model_->rowCount()));
    BitBtnOK->setEnabled(model_->rowCount() > 0);
    if (model_->rowCount() > 0) {
        GridList->selectRow(0);
        GridList->setFocus();
    } else {
        EditSeek->setFocus();
    }
}

void TFormTSGuestCopy::choose() {
    const int r = currentRecNo(GridList, model_);
    if (r <= 0) return;
    try {
        tbm_.go(r);
        chosen_ = copiedFields(loadCustomer(tbm_));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    accept();
}

void TFormTSGuestCopy::moveRow(int step) {
    if (model_->rowCount() == 0) return;
    const QModelIndex cur = GridList->currentIndex();
    GridList->selectRow(
        std::clamp((cur.isValid() ? cur.row() : 0) + step, 0, model_->rowCount() - 1));
    GridList->setFocus();
}

bool TFormTSGuestCopy::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == EditSeek && isEnter(k)) {
            search(q(codec::upperAscii(trim(EditSeek->text().toStdString()))));
            return true;
        }
        if (watched == EditSeek && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            moveRow(k->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
        if (watched == GridList && isEnter(k)) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSGuestCopy::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F12: return choose();
        case Qt::Key_F8:
            EditSeek->setFocus();
            EditSeek->selectAll();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: return;
        default: QDialog::keyPressEvent(event);
    }
}

void TFormTSGuestCopy::done(int result) {
    keepGridAndPlace(this, GridList, place_.programLog(), "TSGuestCopy3");
    QDialog::done(result);
}

// ---- memo ----

TFormSLMemo::TFormSLMemo(const QString& text, bool memoAtTop, const std::string& programLog,
                         QWidget* parent)
    : QDialog(parent), programLog_(programLog) {
    setObjectName("TFormSLMemo");
    setWindowTitle(QStringLiteral(" 메 모 장"));
    auto* main = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setMinimumHeight(360);
    main->addWidget(Memo);
    CheckBoxSync = new QCheckBox(QStringLiteral("앱페이지에서 보여지는 상태"), this);
    CheckBoxSync->setObjectName("CheckBoxSync");
    try {
        CheckBoxSync->setChecked(
            ini::readValue(settingsFile(programLog_, "SLMemo.INI"), "SET", "SYNC", "Y") != "N");
    } catch (const std::exception&) {
        CheckBoxSync->setChecked(true);
    }
    connect(CheckBoxSync, &QCheckBox::toggled, this, [this] { applySync(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBoxSync);
    buttons->addStretch();
    auto* save = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("  자료저장[F12]"));
    auto* cancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral(" 저장취소[Esc]"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    QString t = text;
    if (memoAtTop) {
        if (!t.isEmpty() && !t.section(QLatin1Char('\n'), 0, 0).trimmed().isEmpty())
            t.prepend(QLatin1Char('\n'));
    } else if (!t.isEmpty() && !t.section(QLatin1Char('\n'), -1).trimmed().isEmpty()) {
        t.append(QLatin1Char('\n'));
    }
    Memo->setPlainText(t);
    QTextCursor c = Memo->textCursor();
    c.movePosition(memoAtTop ? QTextCursor::Start : QTextCursor::End);
    Memo->setTextCursor(c);
    applySync();
    Memo->setFocus();
}

QString TFormSLMemo::text() const { return Memo->toPlainText(); }

void TFormSLMemo::applySync() {
    const bool sync = CheckBoxSync->isChecked();
    Memo->setLineWrapMode(sync ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    Memo->setFixedWidth(sync ? 723 : 424);
}

void TFormSLMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(event);
}

void TFormSLMemo::done(int result) {
    try {
        ini::writeValue(settingsFile(programLog_, "SLMemo.INI"), "SET", "SYNC",
                        CheckBoxSync->isChecked() ? "Y" : "N");
    } catch (const std::exception&) {
    }
    QDialog::done(result);
}

// ---- received calls ----

TFormSLTel::TFormSLTel(const GuestPlace& place, const std::string& number, const std::string& kind,
                       QWidget* parent)
    : QDialog(parent), place_(place), number_(number) {
    setObjectName("TFormSLTel");
    setWindowTitle(QStringLiteral(" 수신내역"));
    auto* main = new QVBoxLayout(this);
    GridTel = new QTableWidget(this);
    GridTel->setObjectName("GridTel");
    GridTel->setColumnCount(6);
    GridTel->setHorizontalHeaderLabels({QStringLiteral("순번"), QStringLiteral("수신일시"),
                                        QStringLiteral("전화번호"), QStringLiteral("회선구분"),
                                        QStringLiteral("고객명"), QStringLiteral("고객주소")});
    GridTel->verticalHeader()->setVisible(false);
    GridTel->verticalHeader()->setDefaultSectionSize(20);
    GridTel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTel->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTel->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {45, 120, 110, 80, 140, 260};
    for (int c = 0; c < 6; ++c) GridTel->setColumnWidth(c, widths[c]);
    GridTel->setMinimumSize(780, 380);
    main->addWidget(GridTel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* xls = qd::ui::namedButton(this, "BitBtnExcel", QStringLiteral(" 엑셀로 저장[F5]"));
    auto* close = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    buttons->addWidget(xls);
    buttons->addWidget(close);
    main->addLayout(buttons);
    connect(xls, &QPushButton::clicked, this, [this] { exportRows(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    ReceivedCalls found;
    try {
        found = receivedCalls(place_.dataFolder, number, kind);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    const std::vector<ReceivedCall>& calls = found.calls;
    // A busy caller's oldest calls are left out, and the list says so.
    LabelOlder = new QLabel(q(olderCallsNotShownText(static_cast<int>(calls.size()))), this);
    LabelOlder->setObjectName("LabelOlder");
    LabelOlder->setStyleSheet(QStringLiteral("color: red;"));
    LabelOlder->setVisible(found.olderLeft);
    buttons->insertWidget(0, LabelOlder);
    GridTel->setRowCount(static_cast<int>(calls.size()));
    for (int r = 0; r < static_cast<int>(calls.size()); ++r) {
        const ReceivedCall& c = calls[static_cast<std::size_t>(r)];
        const QStringList cells{QStringLiteral("%1").arg(r + 1, 4), q(c.date + " " + c.time),
                                q(c.phone), q(c.line), q(c.name), q(c.address)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col == 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (col == 2 && c.busy) item->setBackground(QColor(255, 255, 0));
            GridTel->setItem(r, col, item);
        }
    }
    if (!calls.empty()) {
        GridTel->selectRow(0);  // the newest call
        GridTel->setFocus();
    }
    exportTo = [](QWidget* parent, std::vector<std::vector<std::string>> rows,
                  const std::string& file) {
        sheet::ui::exportRows(parent, sheet::SourceKind::Adv, "SLTEL", std::move(rows), file);
    };
    placeAt(this, place_.programLog(), "SLTel", 100, 280);
}

int TFormSLTel::rows() const { return GridTel->rowCount(); }

void TFormSLTel::exportRows() {
    std::string file;
    try {
        file = receivedCallsExportPath(place_.programFolder, number_);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> titles;
    for (int c = 0; c < GridTel->columnCount(); ++c)
        titles.push_back(GridTel->horizontalHeaderItem(c)->text().toStdString());
    rows.push_back(std::move(titles));
    for (int r = 0; r < GridTel->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < GridTel->columnCount(); ++c)
            row.push_back(GridTel->item(r, c) ? GridTel->item(r, c)->text().toStdString() : "");
        rows.push_back(std::move(row));
    }
    if (exportTo) exportTo(this, std::move(rows), file);
}

void TFormSLTel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) return exportRows();
    QDialog::keyPressEvent(event);
}

void TFormSLTel::done(int result) {
    keepPlace(this, place_.programLog(), "SLTel");
    QDialog::done(result);
}

}  // namespace qd::customers::ui
