// The famous places window " 유명한곳 ": browsing, the modes of entry and
// their rights, saves and deletions through the list rules, the pick lists
// that fill the box, and the sheet export and import of its pop-up menu.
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
        Table t;
        missing_ = !openQuietly(t, TableId::FamousPlaces, place.dataFolder);
        if (!missing_) empty_ = t.count() == 0;
    }
    const std::string plog = place.programLog, dlog = dataLog(place.dataFolder);
    rights_ = {!missing_ && hasRight(Right::Add, plog, dlog),
               !missing_ && hasRight(Right::Rep, plog, dlog),
               !missing_ && hasRight(Right::Del, plog, dlog)};
    BitBtnNew = addCommand(QStringLiteral("신규입력[F2]"), "BitBtnNew", Qt::Key_F2, [this] { newPlace(); });
    BitBtnEdit = addCommand(QStringLiteral("자료수정[F3]"), "BitBtnEdit", Qt::Key_F3, [this] { editPlace(); });
    BitBtnDelete = addCommand(QStringLiteral("자료삭제[F4]"), "BitBtnDelete", Qt::Key_F4, [this] { deletePlace(); });
    setEmptyHint(QStringLiteral("등록된 곳이 없습니다. 신규입력[F2]으로 입력하십시오."));

    // The place under the cursor, read-only while browsing.
    GroupBoxPlace = new QGroupBox(this);
    GroupBoxPlace->setObjectName("GroupBoxPlace");
    auto* form = new QGridLayout(GroupBoxPlace);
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
    extraArea()->layout()->addWidget(GroupBoxPlace);
    connect(GridList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrent(); });

    ActionExport = new QAction(
        QStringLiteral("&1. 엑셀로 저장하기 - 화면에 보이는 자료를 엑셀파일로 저장합니다"), GridList);
    ActionImport = new QAction(
        QStringLiteral("&2. 엑셀을 붙여넣기 - 외부의 엑셀파일을 불러옵니다"), GridList);
    ActionExport->setEnabled(!missing_);
    ActionImport->setEnabled(rights_.add);
    connect(ActionExport, &QAction::triggered, this, [this] { exportPlaces(); });
    connect(ActionImport, &QAction::triggered, this, [this] { importPlaces(); });
    GridList->addAction(ActionExport);
    GridList->addAction(ActionImport);
    {
        const auto [font, reset] = qd::ui::addGridMenu(GridList, place.programLog, "TSFamous");
        font->setText(QStringLiteral("&3. 폰트지정 - 화면에 보이는  목록의 글씨체와 크기를 변경합니다"));
        reset->setText(QStringLiteral(
            "&4. 셀순서 초기화 - 프로그램을 다시 실행하면 설정한 셀순서가 무시됩니다"));
    }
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
    search(q(trim(text)));
    setMode(FamousMode::Browse);
}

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

int TFormTSFamous::currentRow() const {
    const QModelIndex cur = GridList->currentIndex();
    const int row = cur.isValid() ? cur.row() : -1;
    return row >= 0 && row < static_cast<int>(entries_.size()) ? row : -1;
}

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

FamousFields TFormTSFamous::typedFields() const {
    return {EditName->text().toStdString(), EditDestination->text().toStdString(),
            EditFareText->text().toStdString(), EditFare->text().toStdString(),
            EditDescription->toPlainText().toStdString()};
}

void TFormTSFamous::showCurrent() {
    // The fields follow the cursor only while browsing.
    if (mode_ != FamousMode::Browse || !EditName) return;
    const int row = currentRow();
    showFields(row >= 0 ? famousFields(entries_[static_cast<std::size_t>(row)]) : FamousFields{});
    LabelRecord->setText(QStringLiteral("%1 / %2").arg(row + 1).arg(rowCount()));
    setMode(FamousMode::Browse);  // change and delete follow the cursor
}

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

void TFormTSFamous::newPlace() {
    if (mode_ != FamousMode::Browse || !rights_.add) return;
    setMode(FamousMode::New);
    showFields(newFamousFields());
    EditName->setFocus();
    EditName->selectAll();
}

void TFormTSFamous::editPlace() {
    const int row = currentRow();
    if (mode_ != FamousMode::Browse || row < 0 || !rights_.change) return;
    editing_ = entries_[static_cast<std::size_t>(row)];
    setMode(FamousMode::Change);
    EditName->setFocus();
    EditName->selectAll();
}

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
    setMode(FamousMode::Browse);
    // A new place under another search is shown with the search emptied.
    fill(EditSearch ? EditSearch->text() : QString());
    bool listed = false;
    for (const ListEntry& e : entries_) listed = listed || e.recNo == recNo;
    if (!listed && EditSearch) EditSearch->clear();
    refresh(recNo);
    GridList->setFocus();
    return true;
}

void TFormTSFamous::cancelEdit() {
    if (mode_ != FamousMode::New && mode_ != FamousMode::Change) return;
    mode_ = FamousMode::Browse;
    showCurrent();
    GridList->setFocus();
}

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
    GridList->selectRow(std::min(row, rowCount() - 1));
    showCurrent();
    return o.done();
}

void TFormTSFamous::pickDestination(const QString& typed) {
    if (mode_ != FamousMode::New && mode_ != FamousMode::Change) return;
    TFormDRDayAutoTo w(place_, "", typed.trimmed().toStdString(), this);
    if (w.tableEmpty()) {
        qd::ui::inform(emptyListText(QStringLiteral("구간요금")), this);
        return;
    }
    if (w.exec() == QDialog::Accepted && !w.chosen().empty()) EditDestination->setText(q(trim(w.chosen())));
    EditDestination->setFocus();
}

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

bool TFormTSFamous::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == EditName || watched == EditDestination || watched == EditFareText ||
         watched == EditFare)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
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
    req.columns = {{"TSFAMOUS01", "호칭"},
                   {"TSFAMOUS03", "도착지"},
                   {"TSFAMOUS04", "추가요금내역"},
                   {"TSFAMOUS05", "추가요금"},
                   {"TSFAMOUS02", "설명"}};
    sheet::ui::TFormDBF2Excel w(std::move(req), this);
    if (runSheetWindow)
        runSheetWindow(w);
    else
        w.exec();
}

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
    ListImporter importer(t, &log, listSpec(ListKind::FamousPlaces));
    sheet::ui::TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &importer, ""}, this);
    w.setWindowTitle(QStringLiteral(" XLS 관리 - 유명한곳"));
    if (runSheetWindow)
        runSheetWindow(w);
    else
        w.exec();
    refresh();
}

}  // namespace qd::orders::ui
