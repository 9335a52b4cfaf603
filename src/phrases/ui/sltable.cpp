#include "phrases/ui/sltable.h"

#include "export/ui/dbf2excel.h"
#include "export/ui/excel2dbf.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QBrush>

#include <algorithm>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::phrases::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

PhrasePlace filled(PhrasePlace p) {
    if (p.programFolder.empty()) p.programFolder = programFolder();
    if (p.dataFolder.empty()) p.dataFolder = dataFolderOf(p.programFolder);
    return p;
}

QTableView* makeGrid(PhraseModel* model) {
    auto* g = new QTableView;
    g->setObjectName(QStringLiteral("Grid"));
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setColumnWidth(0, 48);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

std::vector<Phrase> readList(const std::string& dataFolder, const std::string& column) {
    store::Table t;
    openTable(t, TableId::Phrases, dataFolder, false);
    if (t.fieldIndex(column) < 0) throw store::EngineError("SLWITH.DBF: " + column + " 필드가 없습니다");
    return readPhrases(t, column);
}

}  // namespace

PhraseModel::PhraseModel(QString column, QObject* parent) : QAbstractTableModel(parent), column_(std::move(column)) {}

void PhraseModel::setPhrases(const std::vector<Phrase>& phrases) {
    beginResetModel();
    values_.clear();
    recnos_.clear();
    for (const Phrase& p : phrases) {
        values_.push_back(p.value);
        recnos_.push_back(p.recno);
    }
    endResetModel();
}

int PhraseModel::recno(int row) const {
    return row >= 0 && row < static_cast<int>(recnos_.size()) ? recnos_[static_cast<std::size_t>(row)] : 0;
}

int PhraseModel::rowOf(int recno) const {
    const auto it = std::find(recnos_.begin(), recnos_.end(), recno);
    return it == recnos_.end() ? -1 : static_cast<int>(it - recnos_.begin());
}

int PhraseModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(values_.size());
}
int PhraseModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant PhraseModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.column() == 0) {
        if (role == Qt::BackgroundRole) return QBrush(Qt::yellow);
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::DisplayRole) return QStringLiteral("%1").arg(recno(index.row()), 4);
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    return q(values_[static_cast<std::size_t>(index.row())]);
}

QVariant PhraseModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return section == 0 ? QStringLiteral("SEQ") : column_;
}

// ---- pick window ----

TFormSLTable::TFormSLTable(PhrasePlace place, std::string column, QWidget* parent)
    : QDialog(parent), place_(filled(std::move(place))), column_(std::move(column)) {
    setObjectName(QStringLiteral("FormSLTable"));
    setWindowTitle(q(pickCaption(column_)));
    setModal(true);
    model_ = new PhraseModel(q(column_), this);
    EditSeek = new QLineEdit;
    EditSeek->setObjectName(QStringLiteral("EditSeek"));
    auto* next = qd::ui::namedButton(this, "BitBtnNext", QStringLiteral("▷"));
    CheckBoxNoSeek = new QCheckBox(QStringLiteral("중간문자검색을 하지 않습니다"));
    CheckBoxNoSeek->setObjectName(QStringLiteral("CheckBoxNoSeek"));
    Grid = makeGrid(model_);
    auto* hint = new QLabel(QString::fromUtf8(kHintText));
    hint->setObjectName(QStringLiteral("LabelHint"));
    auto* ok = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("자료선택[Ent]"));
    auto* manageButton = qd::ui::namedButton(this, "BitBtnManage", QStringLiteral("자료관리[F5]"));
    auto* cancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("선택취소[Esc]"));
    auto* top = new QHBoxLayout;
    top->addWidget(EditSeek, 1);
    top->addWidget(next);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(manageButton);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(CheckBoxNoSeek);
    layout->addWidget(Grid, 1);
    layout->addWidget(hint);
    layout->addLayout(bottom);
    resize(360, 460);

    const std::string plog = programLog(place_.programFolder);
    CheckBoxNoSeek->setChecked(readOption(plog, "SLTable", "NOSEEK", "N") == "Y");
    const std::string dlog = dataLog(place_.dataFolder);
    manageButton->setEnabled(hasRight(Right::Add, plog, dlog) || hasRight(Right::Rep, plog, dlog) ||
                             hasRight(Right::Del, plog, dlog));
    openManage = [this] {
        TFormSLTableData w(place_, column_, this);
        w.exec();
    };
    connect(EditSeek, &QLineEdit::returnPressed, this, [this] {
        if (EditSeek->text().trimmed().isEmpty()) {
            choose();
            return;
        }
        search(false);
    });
    connect(next, &QPushButton::clicked, this, [this] { search(true); });
    connect(ok, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(manageButton, &QPushButton::clicked, this, [this] { manage(); });
    connect(Grid, &QTableView::doubleClicked, this, [this] { choose(); });
    connect(Grid, &QTableView::clicked, this, [this](const QModelIndex& i) { row_ = i.row(); });
    Grid->installEventFilter(this);
    reread();
    qd::ui::restoreWindowPosition(this, plog, "SLTable", 200, 200, false);
    EditSeek->setFocus();
}

TFormSLTable::~TFormSLTable() = default;

void TFormSLTable::reread() {
    try {
        model_->setPhrases(readList(place_.dataFolder, column_));
    } catch (const std::exception& e) {
        model_->setPhrases({});
        qd::ui::inform(q(e.what()), this);
    }
    setCurrentRow(model_->rowCount() > 0 ? 0 : -1);
}

void TFormSLTable::setCurrentRow(int row) {
    row_ = row >= 0 && row < model_->rowCount() ? row : -1;
    if (row_ < 0) {
        Grid->clearSelection();
        Grid->setCurrentIndex({});
        return;
    }
    Grid->setCurrentIndex(model_->index(row_, 1));
    Grid->selectRow(row_);
}

bool TFormSLTable::search(bool onFromNext) {
    const std::string text = trim(s(EditSeek->text()));
    if (text.empty()) return false;
    const int from = onFromNext ? row_ + 1 : 0;
    const std::optional<int> at = findPhrase(model_->values(), text, onFromNext && row_ < 0 ? model_->rowCount() : from,
                                             CheckBoxNoSeek->isChecked());
    setCurrentRow(at ? *at : -1);
    Grid->setFocus();
    return at.has_value();
}

bool TFormSLTable::choose() {
    if (row_ < 0) return false;  // after a failed search: nothing chosen
    chosen_ = trim(model_->values()[static_cast<std::size_t>(row_)]);
    accept();
    return true;
}

void TFormSLTable::manage() {
    if (openManage) openManage();
    const int keep = row_;
    reread();
    setCurrentRow(keep);
}

bool TFormSLTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            choose();
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            const int r = (row_ < 0 ? (k->key() == Qt::Key_Up ? model_->rowCount() : -1) : row_) +
                          (k->key() == Qt::Key_Up ? -1 : 1);
            if (r >= 0 && r < model_->rowCount()) setCurrentRow(r);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSLTable::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F5: manage(); return;
        case Qt::Key_F8:
            EditSeek->setFocus();
            EditSeek->selectAll();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!Grid->hasFocus()) {
                const int r = row_ + (event->key() == Qt::Key_Up ? -1 : 1);
                if (r >= 0 && r < model_->rowCount()) setCurrentRow(r);
                Grid->setFocus();
                return;
            }
            break;
        default: break;
    }
    QDialog::keyPressEvent(event);
}

void TFormSLTable::done(int result) {
    const std::string plog = programLog(place_.programFolder);
    try {
        writeOption(plog, "SLTable", "NOSEEK", CheckBoxNoSeek->isChecked() ? "Y" : "N");
    } catch (const std::exception&) {
        // the setting stays as it was
    }
    qd::ui::saveWindowPosition(this, plog, "SLTable");
    QDialog::done(result);
}

// ---- maintenance window ----

TFormSLTableData::TFormSLTableData(PhrasePlace place, std::string column, QWidget* parent)
    : QDialog(parent), place_(filled(std::move(place))), column_(std::move(column)),
      table_(std::make_unique<store::Table>()) {
    setObjectName(QStringLiteral("FormSLTableData"));
    setWindowTitle(QStringLiteral(" 테이블 등록"));
    setModal(true);
    model_ = new PhraseModel(q(column_), this);
    Grid = makeGrid(model_);
    GroupEntry = new QGroupBox;
    GroupEntry->setObjectName(QStringLiteral("GroupEntry"));
    EditEntry = new QLineEdit;
    EditEntry->setObjectName(QStringLiteral("EditEntry"));
    auto* entryLayout = new QHBoxLayout(GroupEntry);
    entryLayout->addWidget(EditEntry);
    struct B {
        const char* name;
        const char* text;
    };
    const B buttons[] = {{"BitBtnInsert", "빈칸추가[F2]"},  {"BitBtnEdit", "내용변경[F3]"},
                         {"BitBtnDelete", "자료삭제[F4]"},  {"BitBtnImport", "엑셀붙여넣기"},
                         {"BitBtnExport", "엑셀저장하기"},  {"BitBtnClose", "작업완료[Esc]"},
                         {"BitBtnSave", "자료저장[F12]"},   {"BitBtnCancel", "저장취소[Esc]"}};
    auto* side = new QVBoxLayout;
    for (const B& b : buttons) side->addWidget(qd::ui::namedButton(this, b.name, QString::fromUtf8(b.text)));
    side->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(Grid, 1);
    left->addWidget(GroupEntry);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(460, 480);

    connect(button("BitBtnInsert"), &QPushButton::clicked, this, [this] { insertBlank(); });
    connect(button("BitBtnEdit"), &QPushButton::clicked, this, [this] { startEdit(); });
    connect(button("BitBtnDelete"), &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(button("BitBtnImport"), &QPushButton::clicked, this, [this] { importSheet(); });
    connect(button("BitBtnExport"), &QPushButton::clicked, this, [this] { exportSheet(); });
    connect(button("BitBtnClose"), &QPushButton::clicked, this, &QDialog::reject);
    connect(button("BitBtnSave"), &QPushButton::clicked, this, [this] { save(); });
    connect(button("BitBtnCancel"), &QPushButton::clicked, this, [this] { cancelEdit(); });
    connect(EditEntry, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (mode_ == Mode::View) showCurrent();
    });
    chooseImportFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral(" 엑셀(EXCEL)에서 불러오기"), QString(),
                                            QStringLiteral("Excel Files (*.xlsx *.xls *.csv)"));
    };
    runImport = [](QDialog& w) { w.exec(); };
    try {
        openTable(*table_, TableId::Phrases, place_.dataFolder, true);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    reread(0);
    setMode(Mode::View);
    qd::ui::restoreWindowPosition(this, programLog(place_.programFolder), "TableData", 200, 200, false);
}

TFormSLTableData::~TFormSLTableData() = default;

QPushButton* TFormSLTableData::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TFormSLTableData::reread(int keepRow) {
    std::vector<Phrase> phrases;
    if (table_->isOpen() && table_->fieldIndex(column_) >= 0) phrases = readPhrases(*table_, column_);
    model_->setPhrases(phrases);
    setCurrentRow(keepRow);
}

void TFormSLTableData::rereadAt(int recno) {
    reread(0);
    const int row = model_->rowOf(recno);
    setCurrentRow(row >= 0 ? row : model_->rowCount() - 1);
}

int TFormSLTableData::currentRecord() const { return model_->recno(Grid->currentIndex().row()); }

std::string TFormSLTableData::seen() const {
    const int r = Grid->currentIndex().row();
    return r >= 0 && r < model_->rowCount() ? model_->values()[static_cast<std::size_t>(r)] : std::string();
}

void TFormSLTableData::setCurrentRow(int row) {
    if (model_->rowCount() == 0) return showCurrent();
    row = std::clamp(row, 0, model_->rowCount() - 1);
    Grid->setCurrentIndex(model_->index(row, 1));
    Grid->selectRow(row);
    showCurrent();
}

void TFormSLTableData::showCurrent() { EditEntry->setText(q(trim(seen()))); }

void TFormSLTableData::setMode(Mode m) {
    mode_ = m;
    const bool view = m == Mode::View;
    GroupEntry->setTitle(view ? QStringLiteral("자료조회") : m == Mode::New ? QStringLiteral("신규입력")
                                                                            : QStringLiteral("자료수정"));
    const std::string plog = programLog(place_.programFolder);
    const std::string dlog = dataLog(place_.dataFolder);
    const bool open = table_->isOpen();
    Grid->setEnabled(view);
    button("BitBtnInsert")->setEnabled(view && open && hasRight(Right::Add, plog, dlog));
    button("BitBtnEdit")->setEnabled(view && open && hasRight(Right::Rep, plog, dlog));
    button("BitBtnDelete")->setEnabled(view && open && hasRight(Right::Del, plog, dlog));
    button("BitBtnImport")->setEnabled(view && open && hasRight(Right::Add, plog, dlog) &&
                                       hasRight(Right::Rep, plog, dlog));
    button("BitBtnExport")->setEnabled(view && open);
    button("BitBtnClose")->setEnabled(view);
    button("BitBtnSave")->setEnabled(!view);
    button("BitBtnCancel")->setEnabled(!view);
    EditEntry->setReadOnly(view);
    EditEntry->setStyleSheet(view ? QStringLiteral("background: #d4d4d4") : QString());
    if (!view) {
        EditEntry->setFocus();
        EditEntry->selectAll();
    }
}

void TFormSLTableData::insertBlank() {
    if (!button("BitBtnInsert")->isEnabled()) return;
    try {
        rereadAt(insertBlankAfter(*table_, column_, currentRecord()));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        rereadAt(currentRecord());
        return;
    }
    EditEntry->clear();
    setMode(Mode::New);
}

void TFormSLTableData::startEdit() {
    if (!button("BitBtnEdit")->isEnabled() || currentRecord() == 0) return;
    setMode(Mode::Edit);
}

void TFormSLTableData::save() {
    if (mode_ == Mode::View) return;
    const int rec = currentRecord();
    const std::string value = s(EditEntry->text().trimmed());
    // Into the record the row was read from, while it holds what was shown;
    // when another PC changed it meanwhile, the operator says.
    std::string was = seen();
    try {
        while (rec > 0) {
            const SaveOutcome o = saveValue(*table_, column_, rec, was, value);
            if (o.result == SaveResult::Cut)
                qd::ui::inform(QStringLiteral("%1칸이 넘어 잘라서 저장하였습니다.").arg(table_->fieldWidth(column_)), this);
            if (o.result == SaveResult::Gone) {
                qd::ui::inform(QString::fromUtf8(kGoneText), this);
                rereadAt(rec);
                setMode(Mode::View);
                return;
            }
            if (o.result != SaveResult::Changed) break;
            if (!qd::ui::ask(q(changedQuestion(o.now)), this)) {
                rereadAt(rec);
                setMode(Mode::View);
                return;
            }
            was = o.now;
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    rereadAt(rec);
    setCurrentRow(Grid->currentIndex().row() + 1);  // on to the next record
    setMode(Mode::View);
    showCurrent();
}

void TFormSLTableData::cancelEdit() {
    if (mode_ == Mode::View) return reject();
    setMode(Mode::View);
    showCurrent();
}

void TFormSLTableData::deleteCurrent() {
    if (!button("BitBtnDelete")->isEnabled()) return;
    const int rec = currentRecord();
    if (rec == 0) return qd::ui::inform(QString::fromUtf8(kNothingToDeleteText), this);
    if (!qd::ui::ask(QString::fromUtf8(kDeleteQuestionText), this)) return;
    try {
        if (!deleteRow(*table_, column_, rec, seen())) qd::ui::inform(QString::fromUtf8(kMovedText), this);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    rereadAt(rec);
}

void TFormSLTableData::exportSheet() {
    table_->setOrder(0);
    sheet::ui::TFormDBF2Excel::Request r;
    r.kind = sheet::SourceKind::Dbf;
    r.key = "TableData";
    r.table = table_.get();
    r.columns = {{column_, column_}};
    r.programFolder = place_.programFolder;
    sheet::ui::TFormDBF2Excel w(std::move(r), this);
    w.exec();
}

void TFormSLTableData::importSheet() {
    if (!button("BitBtnImport")->isEnabled()) return;
    const QString path = chooseImportFile();
    if (path.isEmpty()) return;
    PhraseImporter importer(*table_, column_);
    sheet::ui::TFormExcel2DBF w({"", &importer, {}}, this);
    w.setWindowTitle(QStringLiteral(" 엑셀(EXCEL)에서 불러오기"));
    // Row n goes to record n: no mode to choose, and never "init" (the
    // records hold the other lists too).
    w.chooseMode = [&w, &importer]() -> std::optional<sheet::ImportMode> {
        importer.begin(w.plan());
        return sheet::ImportMode::Over;
    };
    w.chooseFile = [this] { return chooseImportFile(); };
    if (!w.loadFile(path)) return;  // the import window said why
    runImport(w);
    const std::string said = importer.report();
    if (!said.empty()) qd::ui::inform(q(said), this);
    rereadAt(currentRecord());
    setMode(Mode::View);
}

void TFormSLTableData::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2: insertBlank(); return;
        case Qt::Key_F3: startEdit(); return;
        case Qt::Key_F4: deleteCurrent(); return;
        case Qt::Key_F12: save(); return;
        case Qt::Key_Escape: cancelEdit(); return;
        default: break;
    }
    QDialog::keyPressEvent(event);
}

void TFormSLTableData::done(int result) {
    qd::ui::saveWindowPosition(this, programLog(place_.programFolder), "TableData");
    QDialog::done(result);
}

bool pickPhrase(QWidget* parent, const PhrasePlace& place, TxTable& request, const std::string& column) {
    TFormSLTable w(place, column, parent);
    if (w.exec() != QDialog::Accepted) return false;
    request.chosen = w.chosen();
    return true;
}

}  // namespace qd::phrases::ui
