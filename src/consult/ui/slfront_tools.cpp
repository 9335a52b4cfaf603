/*
 * Builds the five Qt dialogs that sit beside the consultation log window, and connects their
 * widgets, shortcut keys and saved settings to the rule functions they call. The quick search
 * opens its own consultation table and applies the caller's active selection to it. It reports the
 * picked record through chosen(). The order and period-delete dialogs work directly on a table the
 * caller passes by reference. Each dialog restores its window position in its constructor and
 * saves it in done(), so the position is kept however the dialog closes. Scope conditions and the
 * report form are read from and written to the SLFRONT.INI file in the program log's settings.
 */
#include "consult/ui/slfront_tools.h"

#include "consult/ui/slfront.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::consult::ui {

namespace {

// Converts between the store's std::string text and QString; fromStdString and toStdString both
// treat the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Each per-dialog setting (grid layout, window position, search field) is stored under the program
// log of the program folder.
std::string plogOf(const ToolPlace& p) { return programLog(p.programFolder); }

QPushButton* button(QWidget* parent, const char* name, const char* text) {
    QPushButton* b = qd::ui::namedButton(parent, name, QString::fromUtf8(text));
    // With auto-default off, a focused button does not become the dialog's default and take Enter,
    // so Enter reaches the event filters and key handlers instead.
    b->setAutoDefault(false);
    return b;
}

// A key of a dialog that presses its button.
bool pressFor(QKeyEvent* e, int key, QPushButton* b) {
    // A key counts only when it matches and the button exists and is enabled. Otherwise false is
    // returned, so the caller passes the key on to QDialog.
    if (e->key() != key || !b || !b->isEnabled()) return false;
    b->click();
    return true;
}

}  // namespace

std::string frontIni(const std::string& programFolder) {
    // The scope dialog and the report dialog share this one file.
    return settingsFile(programLog(programFolder), "SLFRONT.INI");
}

// ---- quick search ----------------------------------------------------------------

TFormSLFrontSeek::TFormSLFrontSeek(ToolPlace place, Selection active, QWidget* parent)
    : QDialog(parent), place_(std::move(place)), active_(std::move(active)),
      table_(std::make_unique<store::Table>()) {
    setObjectName(QStringLiteral("FormSLFrontSeek"));
    setWindowTitle(QStringLiteral(" 빠른검색"));
    ComboField = new QComboBox;
    ComboField->setObjectName(QStringLiteral("ComboField"));
    for (const std::string& i : seekFieldItems()) ComboField->addItem(q(i));
    // The edit starts with a single space; selectAll at the end of the constructor makes the first
    // key typed replace it.
    EditSeek = new QLineEdit(QStringLiteral(" "));
    EditSeek->setObjectName(QStringLiteral("EditSeek"));
    // The filter sees Enter and Alt+digit before the edit consumes them.
    EditSeek->installEventFilter(this);
    LabelResult = new QLabel;
    LabelResult->setObjectName(QStringLiteral("LabelResult"));
    LabelResult->setStyleSheet(QStringLiteral("color: red;"));
    QPushButton* go = button(this, "BitBtnSeek", "▷");
    QPushButton* ok = button(this, "BitBtnChoose", "자료선택[F12]");
    QPushButton* cancel = button(this, "BitBtnCancel", "작업취소[Esc]");
    connect(go, &QPushButton::clicked, this, [this] { search(); });
    connect(ok, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    model_ = new ConsultModel(this);
    Grid = makeConsultGrid(model_, QStringLiteral("GridSLFrontSeek"));
    Grid->installEventFilter(this);
    connect(Grid, &QTableView::doubleClicked, this, [this] { choose(); });
    // The two entries of the grid menu come back as a pair whose texts are replaced here; the
    // menu's settings are stored under SLFrontSeek.
    auto [font, reset] = qd::ui::addGridMenu(Grid, plogOf(place_), "SLFrontSeek");
    font->setText(QStringLiteral("&1. 폰트지정 - 화면에 보이는  목록의 글씨체와 크기를 변경합니다"));
    reset->setText(QStringLiteral("&2. 셀순서 초기화 - 이 버튼을 누르고 다시 실행하면 설정한 셀순서가 무시됩니다"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("검색항목[ALT+?]")));
    top->addWidget(ComboField);
    top->addWidget(EditSeek, 1);
    top->addWidget(go);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelResult, 1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);
    resize(760, 420);

    const std::string plog = plogOf(place_);
    // A failed open does not stop the dialog. The table is closed, the reason is kept in
    // openError_ and shown, and search() later reports that reason instead of searching.
    try {
        openTable(*table_, TableId::Consultations, place_.dataFolder, false);
        table_->setOrder("SLFRONT01");
        // The active selection is applied at open time, and seekSelection later builds every
        // search from the same active_.
        if (!active_.empty()) applySelection(*table_, active_);
    } catch (const std::exception& e) {
        table_->close();
        openError_ = e.what();
        LabelResult->setText(q(openError_));
    }
    // This runs even when the open failed; reload then hands the model an empty record list.
    reload();
    const int field = readSearchField(plog, "SLFrontSeek");
    // A stored index outside 0..count-1, such as -1, falls back to the first field.
    ComboField->setCurrentIndex(field >= 0 && field < ComboField->count() ? field : 0);
    qd::ui::applyGridLayout(Grid, plog, "SLFrontSeek");
    qd::ui::restoreWindowPosition(this, plog, "SLFrontSeek", 230, 40);
    EditSeek->setFocus();
    EditSeek->selectAll();
}

// Defined here, where store::Table is a complete type, so the unique_ptr can delete it; the header
// only forward-declares Table.
TFormSLFrontSeek::~TFormSLFrontSeek() = default;

void TFormSLFrontSeek::reload() {
    std::vector<int> recnos;
    // A closed table gives the model no records instead of being read.
    if (table_->isOpen()) recnos = listRecords(*table_);
    model_->load(table_.get(), std::move(recnos));
    // Selecting row 0 gives Up, Down and choose() a current row to start from.
    if (model_->rowCount() > 0) Grid->selectRow(0);
}

void TFormSLFrontSeek::search() {
    setCursor(Qt::WaitCursor);
    LabelResult->clear();
    // The combo's rows count from zero, while SeekField values start one higher: row 0 becomes
    // SeekField(1).
    const auto field = SeekField(ComboField->currentIndex() + 1);
    const std::optional<Selection> sel = seekSelection(field, s(EditSeek->text()), active_);
    // No selection means the text gave nothing to search for. The blank-search message is shown
    // and the table is left as it was.
    if (!sel) {
        LabelResult->setText(QString::fromUtf8(kSeekBlankText));
        unsetCursor();
        return;
    }
    // A failure is told as such, never as "nothing found".
    if (!table_->isOpen()) {
        LabelResult->setText(q(openError_));
        unsetCursor();
        return;
    }
    int n = 0;
    try {
        // The call gets a local copy, so sel itself is not modified.
        Selection applied = *sel;
        n = applySelection(*table_, applied);
    } catch (const std::exception& e) {
        // The grid is reloaded after a failure, so it matches whatever state the table was left
        // in.
        reload();
        LabelResult->setText(q(e.what()));
        unsetCursor();
        return;
    }
    reload();
    unsetCursor();
    // With zero hits, focus goes back to the edit with its text selected for retyping. With
    // exactly one hit, that row is chosen at once and the dialog closes. With more hits, the count
    // is shown and focus moves to the grid.
    if (n == 0) {
        EditSeek->setFocus();
        EditSeek->selectAll();
        LabelResult->setText(QString::fromUtf8(kSeekNoneText));
    } else if (n == 1) {
        choose();
    } else {
        LabelResult->setText(q(seekCountText(n)));
        Grid->setFocus();
    }
}

void TFormSLFrontSeek::choose() {
    // A record number of 0 or less (no current row, or an empty grid) leaves the dialog open with
    // chosen_ unchanged.
    const int rec = model_->recNoAt(Grid->currentIndex().row());
    if (rec <= 0) return;
    chosen_ = rec;
    accept();
}

// Alt+1 to Alt+4 pick the search field (wherever the focus is).
bool TFormSLFrontSeek::pickField(QKeyEvent* e) {
    if (!(e->modifiers() & Qt::AltModifier) || e->key() < Qt::Key_1 || e->key() > Qt::Key_4) return false;
    // Alt+1 selects combo index 0 and Alt+4 selects index 3.
    ComboField->setCurrentIndex(e->key() - Qt::Key_1);
    return true;
}

void TFormSLFrontSeek::keyPressEvent(QKeyEvent* e) {
    if (pickField(e)) return;
    switch (e->key()) {
        case Qt::Key_F12: choose(); return;
        case Qt::Key_F8:
            EditSeek->setFocus();
            EditSeek->selectAll();
            return;
        case Qt::Key_Escape: reject(); return;
        case Qt::Key_Up:
        // Up and Down move the grid row from anywhere in the dialog, clamped to the rows. Up on
        // row 0 stays on 0, and with no current row (-1) both keys land on row 0.
        case Qt::Key_Down: {
            const int n = model_->rowCount();
            if (n == 0) return;
            const int row = std::clamp(Grid->currentIndex().row() + (e->key() == Qt::Key_Up ? -1 : 1), 0, n - 1);
            Grid->selectRow(row);
            Grid->setFocus();
            return;
        }
        default: break;
    }
    QDialog::keyPressEvent(e);
}

bool TFormSLFrontSeek::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The edit and the list would take the digit as typed text.
        if (pickField(static_cast<QKeyEvent*>(event))) return true;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed for both watched widgets: in the edit it searches, and in the grid it
        // chooses the current row.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EditSeek) search();
            if (watched == Grid) choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSLFrontSeek::done(int result) {
    // This runs for accept and reject alike.
    const std::string plog = plogOf(place_);
    qd::ui::saveGridLayout(Grid, plog, "SLFrontSeek");
    // Loading a null table detaches the model before table_ is closed, so the model never points
    // at a closed table.
    model_->load(nullptr, {});
    table_->close();
    try {
        writeSearchField(plog, "SLFrontSeek", ComboField->currentIndex());
    } catch (const std::exception&) {
        // the choice is not kept; the search is done all the same
    }
    qd::ui::saveWindowPosition(this, plog, "SLFrontSeek");
    QDialog::done(result);
}

// ---- order choice -------------------------------------------------------------------

TFormSLFrontSort::TFormSLFrontSort(ToolPlace place, store::Table& table, QWidget* parent)
    : QDialog(parent), place_(std::move(place)), table_(table) {
    setObjectName(QStringLiteral("FormSLFrontSort"));
    setWindowTitle(QStringLiteral(" 정렬순서"));
    ListSort = new QListWidget;
    ListSort->setObjectName(QStringLiteral("ListSort"));
    for (const std::string& i : sortItems()) ListSort->addItem(q(i));
    // order() counts from one and list rows from zero, so order 3 selects row 2; an order of 0 or
    // one past the list is clamped into the list.
    ListSort->setCurrentRow(std::clamp(table_.order() - 1, 0, ListSort->count() - 1));
    ListSort->installEventFilter(this);  // a digit would only move the list
    connect(ListSort, &QListWidget::currentRowChanged, this, [this](int row) {
        // Each row change reorders the caller's table at once, so the order is already in effect
        // however the dialog closes. Rows beyond the table's tag count are ignored.
        if (row >= 0 && row < int(table_.tags().size())) table_.setOrder(row + 1);
    });
    QPushButton* ok = button(this, "BitBtnOk", "확인[Esc]");
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListSort);
    layout->addWidget(ok);
    resize(260, 200);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a small dialog keeps its designed size
    qd::ui::restoreWindowPosition(this, plogOf(place_), "SLFrontSort", 320, 370);
}

// A digit 1 to 5 chooses that order and closes the window.
bool TFormSLFrontSort::chooseByDigit(QKeyEvent* e) {
    if (e->key() < Qt::Key_1 || e->key() > Qt::Key_5) return false;
    // Digit 5 sets row 4, which the currentRowChanged handler turns into order 5; the dialog then
    // closes.
    ListSort->setCurrentRow(e->key() - Qt::Key_1);
    accept();
    return true;
}

bool TFormSLFrontSort::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListSort && event->type() == QEvent::KeyPress && chooseByDigit(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFormSLFrontSort::keyPressEvent(QKeyEvent* e) {
    if (chooseByDigit(e)) return;
    // Escape accepts rather than rejects, because the chosen order is already set on the table.
    if (e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormSLFrontSort::done(int result) {
    qd::ui::saveWindowPosition(this, plogOf(place_), "SLFrontSort");
    QDialog::done(result);
}

// ---- multi-condition selection ------------------------------------------------------------

TFormSLFrontScope::TFormSLFrontScope(ToolPlace place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
    setObjectName(QStringLiteral("FormSLFrontScope"));
    setWindowTitle(QStringLiteral(" 다중선택 조건 ( ...이면서 ...인 )"));
    ScopeConditions kept;
    try {
        kept = readScope(frontIni(place_.programFolder));
    } catch (const std::exception&) {
        // an unreadable file: every condition off
    }
    auto* grid = new QGridLayout;
    // Row k of the grid holds condition k, and the object names carry k as text, e.g.
    // CheckBoxScope2 and EditScope2.
    for (int k = 0; k < kScopeCount; ++k) {
        const std::string code = std::to_string(k);
        checks[std::size_t(k)] = new QCheckBox(q(scopeLabel(k)));
        checks[std::size_t(k)]->setObjectName(q("CheckBoxScope" + code));
        checks[std::size_t(k)]->setChecked(kept[std::size_t(k)].on);
        values[std::size_t(k)] = new QLineEdit(q(kept[std::size_t(k)].value));
        values[std::size_t(k)]->setObjectName(q("EditScope" + code));
        grid->addWidget(checks[std::size_t(k)], k, 0);
        // A date condition gets a from-edit and a to-edit, both masked as four, two and two digits
        // separated by dots. The from-value is set again once the mask is in place.
        if (isDateCondition(k)) {
            values[std::size_t(k)]->setInputMask(QStringLiteral("9999.99.99;_"));
            values[std::size_t(k)]->setText(q(kept[std::size_t(k)].value));
            tos[std::size_t(k)] = new QLineEdit;
            tos[std::size_t(k)]->setObjectName(q("EditScopeTo" + code));
            tos[std::size_t(k)]->setInputMask(QStringLiteral("9999.99.99;_"));
            tos[std::size_t(k)]->setText(q(kept[std::size_t(k)].to));
            grid->addWidget(values[std::size_t(k)], k, 1);
            grid->addWidget(new QLabel(QStringLiteral("부터")), k, 2);
            grid->addWidget(tos[std::size_t(k)], k, 3);
            grid->addWidget(new QLabel(QStringLiteral("까지")), k, 4);
        } else {
            // A non-date edit spans columns 1 to 4, the same width as a date row's from-edit,
            // labels and to-edit together.
            grid->addWidget(values[std::size_t(k)], k, 1, 1, 4);
        }
    }
    auto* note = new QLabel(QStringLiteral("검색항목에 퍼센트(%)표시가 있는것은 문자열\n의 일부분만 입력하여도 검색이 가능합니다."));
    note->setStyleSheet(QStringLiteral("color: blue;"));
    QPushButton* ok = button(this, "BitBtnOk", "확인[F12]");
    QPushButton* cancel = button(this, "BitBtnCancel", "취소[Esc]");
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a small dialog keeps its designed size
    qd::ui::restoreWindowPosition(this, plogOf(place_), "SLFrontScope", 250, 370);
}

ScopeConditions TFormSLFrontScope::conditions() const {
    ScopeConditions c;
    for (int k = 0; k < kScopeCount; ++k) {
        c[std::size_t(k)].on = checks[std::size_t(k)]->isChecked();
        // A date edit's empty mask is an empty date.
        const auto text = [](const QLineEdit* e) {
            const std::string t = s(e->text());
            return trim(replaceAll(t, ".", "")).empty() ? std::string() : t;
        };
        // Non-date values are trimmed. A date value is kept as typed, dots included, unless
        // nothing but dots and blanks remain, in which case it becomes empty.
        c[std::size_t(k)].value = isDateCondition(k) ? text(values[std::size_t(k)]) : trim(s(values[std::size_t(k)]->text()));
        if (isDateCondition(k)) c[std::size_t(k)].to = text(tos[std::size_t(k)]);
    }
    return c;
}

void TFormSLFrontScope::confirm() {
    // scopeSelection gives either a selection or a message together with the index of the refused
    // condition. Focus then goes to that condition's value edit and the dialog stays open.
    const ScopeOutcome o = scopeSelection(conditions());
    if (!o.ok()) {
        qd::ui::inform(q(o.message), this);
        values[std::size_t(o.refused)]->setFocus();
        return;
    }
    selection_ = o.selection;
    // confirmed_ lets the caller tell an accepted selection apart, since done() saves the
    // conditions on cancel too.
    confirmed_ = true;
    accept();
}

void TFormSLFrontScope::keyPressEvent(QKeyEvent* e) {
    // F12 finds the OK button by its object name, so renaming BitBtnOk would silence the key.
    if (pressFor(e, Qt::Key_F12, findChild<QPushButton*>(QStringLiteral("BitBtnOk")))) return;
    QDialog::keyPressEvent(e);
}

void TFormSLFrontScope::done(int result) {
    // The conditions are kept whether the window was confirmed or not.
    try {
        // conditions() reads the widgets, which still exist here because done() runs before the
        // dialog is destroyed.
        writeScope(frontIni(place_.programFolder), conditions());
    } catch (const std::exception&) {
        // not kept; the selection stands all the same
    }
    qd::ui::saveWindowPosition(this, plogOf(place_), "SLFrontScope");
    QDialog::done(result);
}

// ---- period delete --------------------------------------------------------------------

TFormSLFrontComp::TFormSLFrontComp(ToolPlace place, store::Table& table, QWidget* parent)
    : QDialog(parent), place_(std::move(place)), table_(table) {
    setObjectName(QStringLiteral("FormSLFrontComp"));
    setWindowTitle(QStringLiteral(" 일괄삭제"));
    auto* group = new QGroupBox(QStringLiteral(" 상담일자 범위지정 "));
    EditFrom = new QLineEdit;
    EditFrom->setObjectName(QStringLiteral("EditFrom"));
    EditTo = new QLineEdit;
    EditTo->setObjectName(QStringLiteral("EditTo"));
    for (QLineEdit* e : {EditFrom, EditTo}) {
        e->setInputMask(QStringLiteral("9999.99.99;_"));
        // Both edits are filtered, but the filter acts only on the from-edit losing focus.
        e->installEventFilter(this);
    }
    auto* form = new QGridLayout(group);
    form->addWidget(new QLabel(QStringLiteral("시작일자")), 0, 0);
    form->addWidget(EditFrom, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("종료일자")), 1, 0);
    form->addWidget(EditTo, 1, 1);
    auto* text = new QLabel(QStringLiteral("상담일자 범위를 YYYY.MM.DD 형식으로\n입력하면 해당범위내의 상담자료를 \n삭제\n합니다."));
    QPushButton* ok = button(this, "BitBtnOk", "확인[F12]");
    QPushButton* cancel = button(this, "BitBtnCancel", "취소[Esc]");
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(text);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a small dialog keeps its designed size
    qd::ui::restoreWindowPosition(this, plogOf(place_), "SLFrontComp", 270, 310);
}

bool TFormSLFrontComp::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the from-date while the to-date is empty copies it there.
    if (watched == EditFrom && event->type() == QEvent::FocusOut &&
        trim(replaceAll(s(EditTo->text()), ".", "")).empty())
        EditTo->setText(EditFrom->text());
    return QDialog::eventFilter(watched, event);
}

void TFormSLFrontComp::confirm() {
    const Period p{s(EditFrom->text()), s(EditTo->text())};
    // checkPeriod names the end that is wrong: BadFrom puts focus on the from-edit, and any other
    // failure puts it on the to-edit.
    if (const PeriodCheck c = checkPeriod(p); c != PeriodCheck::Ok) {
        qd::ui::inform(q(periodCheckText(c)), this);
        (c == PeriodCheck::BadFrom ? EditFrom : EditTo)->setFocus();
        return;
    }
    try {
        // Matching records are counted first, so an empty range is reported without asking and the
        // question can show the count.
        const int n = int(periodRecords(table_, p).size());
        if (n == 0) {
            qd::ui::inform(QString::fromUtf8(kPeriodNoneText), this);
            return;
        }
        // A No answer leaves the dialog open with nothing deleted.
        if (!qd::ui::ask(q(periodQuestion(p, n)), this)) return;
        setCursor(Qt::WaitCursor);
        // The delete works on the caller's table; its result is reported, and then the dialog
        // accepts.
        const PeriodResult r = deletePeriod(table_, p);
        unsetCursor();
        qd::ui::inform(q(periodDoneText(r)), this);
    } catch (const std::exception& e) {
        // A failure while counting or deleting restores the cursor, shows the message and keeps
        // the dialog open.
        unsetCursor();
        qd::ui::inform(q(e.what()), this);
        return;
    }
    accept();
}

void TFormSLFrontComp::keyPressEvent(QKeyEvent* e) {
    if (pressFor(e, Qt::Key_F12, findChild<QPushButton*>(QStringLiteral("BitBtnOk")))) return;
    QDialog::keyPressEvent(e);
}

void TFormSLFrontComp::done(int result) {
    qd::ui::saveWindowPosition(this, plogOf(place_), "SLFrontComp");
    QDialog::done(result);
}

// ---- report setting ------------------------------------------------------------------------

TFormSLFrontSet::TFormSLFrontSet(ToolPlace place, QWidget* parent) : QDialog(parent), place_(std::move(place)) {
    setObjectName(QStringLiteral("FormSLFrontSet"));
    setWindowTitle(QStringLiteral(" 환경설정"));
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    RadioForm1 = new QRadioButton(QStringLiteral("상담일자,고객정보,전화번호,상담제목,처리일자,상담자, 처리자,메모장 6줄 "));
    RadioForm1->setObjectName(QStringLiteral("RadioForm1"));
    RadioForm2 = new QRadioButton(QStringLiteral("고객명,고객주소,기타사항1,기타사항2,상담제목,접수일,처리일,휴대폰,전화번호 2줄"));
    RadioForm2->setObjectName(QStringLiteral("RadioForm2"));
    // The form defaults to "1"; a failed read keeps that default, and any stored value other than
    // "2" checks the first form.
    std::string rform = "1";
    try {
        rform = readReportForm(frontIni(place_.programFolder));
    } catch (const std::exception&) {
    }
    (rform == "2" ? RadioForm2 : RadioForm1)->setChecked(true);
    auto* pl = new QVBoxLayout(page);
    pl->addWidget(new QLabel(QStringLiteral("1. 보고서에 사용할 양식을 선택하세요")));
    pl->addWidget(RadioForm1);
    pl->addWidget(RadioForm2);
    pl->addStretch(1);
    tabs->addTab(page, QStringLiteral(" 보 고 서 "));
    QPushButton* ok = button(this, "BitBtnSave", "저장[F12]");
    QPushButton* cancel = button(this, "BitBtnCancel", "취소[Esc]");
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a small dialog keeps its designed size
    qd::ui::restoreWindowPosition(this, plogOf(place_), "SLFrontSet", 120, 20);
}

void TFormSLFrontSet::save() {
    try {
        // A failed write is shown and the dialog stays open, so the user can retry or cancel.
        writeReportForm(frontIni(place_.programFolder), RadioForm2->isChecked() ? "2" : "1");
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    accept();
}

void TFormSLFrontSet::keyPressEvent(QKeyEvent* e) {
    if (pressFor(e, Qt::Key_F12, findChild<QPushButton*>(QStringLiteral("BitBtnSave")))) return;
    QDialog::keyPressEvent(e);
}

void TFormSLFrontSet::done(int result) {
    qd::ui::saveWindowPosition(this, plogOf(place_), "SLFrontSet");
    QDialog::done(result);
}

}  // namespace qd::consult::ui
