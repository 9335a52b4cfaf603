#include "customers/ui/days.h"

#include "controls/ui/txedit.h"
#include "customers/customer.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qd::customers::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

bool isEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

}  // namespace

// ---- calendar kind ----

TFormSLStatYang::TFormSLStatYang(const std::string& programLog, const QString& current,
                                 QWidget* parent)
    : QDialog(parent), programLog_(programLog) {
    setWindowTitle(QStringLiteral(" 양력/음력구분"));
    setObjectName(QStringLiteral("TFormSLStatYang"));
    auto* lay = new QVBoxLayout(this);
    RadioButtonYang = new QRadioButton(QStringLiteral("양력"), this);
    RadioButtonUm = new QRadioButton(QStringLiteral("음력"), this);
    RadioButtonNone = new QRadioButton(QStringLiteral("모름"), this);
    RadioButtonYang->setObjectName(QStringLiteral("RadioButtonYang"));
    RadioButtonUm->setObjectName(QStringLiteral("RadioButtonUm"));
    RadioButtonNone->setObjectName(QStringLiteral("RadioButtonNone"));
    for (auto* r : {RadioButtonYang, RadioButtonUm, RadioButtonNone}) lay->addWidget(r);
    const QString c = current.trimmed();
    (c == QStringLiteral("음") ? RadioButtonUm : RadioButtonYang)->setChecked(true);
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("선택[F12]"));
    lay->addWidget(BitBtnOK);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    qd::ui::restoreWindowPosition(this, programLog_, "xYang", 200, 200, false);
}

QString TFormSLStatYang::chosen() const {
    if (RadioButtonUm->isChecked()) return QStringLiteral("음");
    if (RadioButtonNone->isChecked()) return QStringLiteral("  ");
    return QStringLiteral("양");
}

void TFormSLStatYang::done(int r) {
    qd::ui::saveWindowPosition(this, programLog_, "xYang");
    QDialog::done(r);
}

// ---- anniversaries ----

TFormSLDays::TFormSLDays(const ExtrasPlace& place, const CustomerBrief& customer, QWidget* parent)
    : QDialog(parent), place_(resolvedPlace(place)), customer_(customer) {
    programLog_ = programLog(place_.programFolder);
    dataLog_ = dataLog(place_.dataFolder);
    setWindowTitle(QStringLiteral(" 기념일관리"));
    setObjectName(QStringLiteral("TFormSLDays"));
    auto* lay = new QVBoxLayout(this);

    LabelName = new QLabel(q(trim(customer_.name) + " ( " + trim(customer_.number) + " )"), this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    lay->addWidget(LabelName);

    DBGrid = new QTableWidget(0, 7, this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    const char* fields[] = {"SLMS02", "SLMS03", "SLMS04", "SLMS08", "SLMS05", "SLDM05", "SLDM06"};
    const QString titles[] = {QStringLiteral("기념일자"), QStringLiteral("음"),
                              QStringLiteral("기념내용"), QStringLiteral("참고사항"),
                              QStringLiteral("연중"),     QStringLiteral("양력일자"),
                              QStringLiteral("음력일자")};
    for (int i = 0; i < 7; ++i) {
        auto* h = new QTableWidgetItem(titles[i]);
        h->setData(qd::ui::FieldNameRole, QString::fromLatin1(fields[i]));
        DBGrid->setHorizontalHeaderItem(i, h);
    }
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->hide();
    const int widths[] = {80, 30, 130, 110, 40, 80, 80};
    for (int i = 0; i < 7; ++i) DBGrid->setColumnWidth(i, widths[i]);
    qd::ui::addGridMenu(DBGrid, programLog_, "SLDays");
    lay->addWidget(DBGrid, 1);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    lay->addWidget(LabelCount);

    GroupBoxEntry = new QGroupBox(this);
    GroupBoxEntry->setObjectName(QStringLiteral("GroupBoxEntry"));
    auto* g = new QGridLayout(GroupBoxEntry);
    auto edit = [&](const char* name, int bytes, const QString& format = {}) {
        auto* e = new controls::TxEdit(GroupBoxEntry);
        e->setObjectName(QString::fromLatin1(name));
        if (!format.isEmpty()) e->setTextFormat(format);
        else e->setMaxLength(bytes);
        return e;
    };
    xEditSLMS02 = edit("xEditSLMS02", 10, QStringLiteral("9999.99.99"));
    xEditSLMS03 = edit("xEditSLMS03", 2);
    xEditSLMS04 = edit("xEditSLMS04", 20);
    xEditSLMS08 = edit("xEditSLMS08", 16);
    xEditSLMS02->setMaximumWidth(110);
    xEditSLMS03->setMaximumWidth(40);
    ButtonYang = qd::ui::namedButton(GroupBoxEntry, "ButtonYang", QStringLiteral("*양음구분"));
    ButtonContent = qd::ui::namedButton(GroupBoxEntry, "ButtonContent", QStringLiteral("*기념내용"));
    ButtonYang->setFlat(true);
    ButtonContent->setFlat(true);
    g->addWidget(new QLabel(QStringLiteral("기념일자"), GroupBoxEntry), 0, 0);
    g->addWidget(xEditSLMS02, 0, 1);
    g->addWidget(ButtonYang, 0, 2);
    g->addWidget(xEditSLMS03, 0, 3);
    g->addWidget(ButtonContent, 1, 0);
    g->addWidget(xEditSLMS04, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("참고사항"), GroupBoxEntry), 2, 0);
    g->addWidget(xEditSLMS08, 2, 1, 1, 3);
    RadioButtonYear = new QRadioButton(QStringLiteral("연중행사 (매년시행)"), GroupBoxEntry);
    RadioButtonOnce = new QRadioButton(QStringLiteral("일회행사 (해당년도)"), GroupBoxEntry);
    RadioButtonYear->setObjectName(QStringLiteral("RadioButtonYear"));
    RadioButtonOnce->setObjectName(QStringLiteral("RadioButtonOnce"));
    g->addWidget(RadioButtonYear, 3, 0, 1, 2);
    g->addWidget(RadioButtonOnce, 3, 2, 1, 2);
    lay->addWidget(GroupBoxEntry);

    CheckBoxOnce = new QCheckBox(QStringLiteral("일회행사를 초기값으로 지정"), this);
    CheckBoxOnce->setObjectName(QStringLiteral("CheckBoxOnce"));
    CheckBoxOnce->setChecked(readOption(programLog_, "SLDays", "DataA", "Y") == "D");
    lay->addWidget(CheckBoxOnce);

    auto* buttons = new QHBoxLayout;
    BitBtnNew = qd::ui::namedButton(this, "BitBtnNew", QStringLiteral("신규입력[F2]"));
    BitBtnEdit = qd::ui::namedButton(this, "BitBtnEdit", QStringLiteral("자료수정[F3]"));
    BitBtnDelete = qd::ui::namedButton(this, "BitBtnDelete", QStringLiteral("자료삭제[F4]"));
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("자료저장[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("저장취소[Esc]"));
    for (auto* b : {BitBtnNew, BitBtnEdit, BitBtnDelete, BitBtnSave, BitBtnCancel})
        buttons->addWidget(b);
    lay->addLayout(buttons);

    connect(BitBtnNew, &QPushButton::clicked, this, &TFormSLDays::newEntry);
    connect(BitBtnEdit, &QPushButton::clicked, this, &TFormSLDays::editEntry);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TFormSLDays::deleteEntry);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormSLDays::saveEntry);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFormSLDays::cancelEntry);
    connect(ButtonYang, &QPushButton::clicked, this, &TFormSLDays::pickCalendar);
    connect(ButtonContent, &QPushButton::clicked, this, &TFormSLDays::pickContent);
    connect(DBGrid, &QTableWidget::currentCellChanged, this, [this] {
        if (mode_ == Mode::View) showCurrent();
    });
    xEditSLMS03->installEventFilter(this);
    xEditSLMS04->installEventFilter(this);
    resize(600, 520);
}

TFormSLDays::~TFormSLDays() = default;

bool TFormSLDays::start() {
    if (!customerReady(this, customer_)) return false;
    try {
        openTable(tbm_, TableId::Customers, place_.dataFolder, true);
        tbm_.setOrder("SLM05");
        openTable(slms_, TableId::Anniversaries, place_.dataFolder, true);
        slms_.setOrder("SLMS01");
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), this);
        return false;
    }
    qd::ui::applyWindowColour(this, programLog_);
    qd::ui::restoreWindowPosition(this, programLog_, "SLDays", 180, 190, false);
    qd::ui::applyGridLayout(DBGrid, programLog_, "SLDays");
    reload();
    setMode(Mode::View);
    return true;
}

int TFormSLDays::currentRecNo() const {
    const int r = DBGrid->currentRow();
    return r >= 0 && r < static_cast<int>(rows_.size()) ? rows_[r].recNo : 0;
}

void TFormSLDays::reload(int keepRecNo) {
    try {
        rows_ = listAnniversaries(slms_, customer_.number);
    } catch (const std::exception& e) {
        rows_.clear();
        qd::ui::inform(QString::fromStdString(e.what()), this);
    }
    DBGrid->setRowCount(static_cast<int>(rows_.size()));
    int current = rows_.empty() ? -1 : 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const Anniversary& a = rows_[i];
        const std::string cells[] = {a.entry.date,  a.entry.calendar,        a.entry.content,
                                     a.entry.note,  a.entry.yearly ? "Y" : "N", a.solarThis,
                                     a.lunarThis};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(q(cells[c]));
            if (c == 0) item->setBackground(QColor(218, 237, 250));
            DBGrid->setItem(i, c, item);
        }
        if (a.recNo == keepRecNo) current = i;
    }
    if (current >= 0) DBGrid->setCurrentCell(current, 0);
    LabelCount->setText(QStringLiteral("등록건수 : %1 건").arg(rows_.size()));
    showCurrent();
}

void TFormSLDays::showCurrent() {
    const int r = DBGrid->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size())) {
        for (auto* e : {xEditSLMS02, xEditSLMS03, xEditSLMS04, xEditSLMS08}) e->clear();
        RadioButtonYear->setChecked(true);
        return;
    }
    const AnniversaryEntry& e = rows_[r].entry;
    xEditSLMS02->setText(q(e.date));
    xEditSLMS03->setText(q(e.calendar));
    xEditSLMS04->setText(q(e.content));
    xEditSLMS08->setText(q(e.note));
    (e.yearly ? RadioButtonYear : RadioButtonOnce)->setChecked(true);
}

void TFormSLDays::setMode(Mode m) {
    mode_ = m;
    const bool view = m == Mode::View;
    GroupBoxEntry->setTitle(view ? QStringLiteral("자료조회")
                                 : m == Mode::New ? QStringLiteral("신규입력")
                                                  : QStringLiteral("자료수정"));
    DBGrid->setEnabled(view);
    BitBtnNew->setEnabled(view && hasRight(Right::Add, programLog_, dataLog_));
    BitBtnEdit->setEnabled(view && hasRight(Right::Rep, programLog_, dataLog_));
    BitBtnDelete->setEnabled(view && hasRight(Right::Del, programLog_, dataLog_));
    BitBtnSave->setEnabled(!view);
    BitBtnCancel->setEnabled(!view);
    for (auto* e : {xEditSLMS02, xEditSLMS03, xEditSLMS04, xEditSLMS08}) {
        e->setReadOnly(view);
        e->setColor(view ? QColor(Qt::lightGray) : QColor(Qt::white));
    }
    for (auto* w : std::initializer_list<QWidget*>{RadioButtonYear, RadioButtonOnce, ButtonYang,
                                                   ButtonContent})
        w->setEnabled(!view);
    if (!view) {
        xEditSLMS02->setFocus();
        xEditSLMS02->selectAll();
    }
}

void TFormSLDays::newEntry() {
    if (mode_ != Mode::View || !BitBtnNew->isEnabled()) return;
    for (auto* e : {xEditSLMS02, xEditSLMS03, xEditSLMS04, xEditSLMS08}) e->clear();
    (CheckBoxOnce->isChecked() ? RadioButtonOnce : RadioButtonYear)->setChecked(true);
    setMode(Mode::New);
}

void TFormSLDays::editEntry() {
    if (mode_ != Mode::View || !BitBtnEdit->isEnabled() || currentRecNo() == 0) return;
    setMode(Mode::Edit);
}

void TFormSLDays::deleteEntry() {
    if (mode_ != Mode::View || !BitBtnDelete->isEnabled()) return;
    const int r = DBGrid->currentRow();
    if (currentRecNo() == 0) {
        qd::ui::inform(QStringLiteral("삭제할 자료가 없습니다.\r\r확인 후 다시 작업바랍니다."), this);
        return;
    }
    const Anniversary& a = rows_[r];
    if (!qd::ui::ask(q(a.entry.date + " / " + a.entry.content + "\r\r" + "확실히 삭제하겠습니까?"),
                     this))
        return;
    try {
        const AnniversaryOutcome o =
            deleteAnniversary({place_.dataFolder, thisYear}, slms_, a.recNo, customer_.number);
        if (!o.dayNoteProblem.empty())
            qd::ui::inform(QStringLiteral("기념일은 삭제했지만 일정에서 지우지 못했습니다.\r\r") +
                               q(o.dayNoteProblem),
                           this);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), this);
    }
    reload();
}

void TFormSLDays::saveEntry() {
    if (mode_ == Mode::View) return;
    AnniversaryEntry e;
    e.date = trim(s(xEditSLMS02->text()));
    const std::string cal = trim(s(xEditSLMS03->text()));
    e.calendar = cal.empty() ? std::string(kUnknownCalendar) : cal;
    e.content = trim(s(xEditSLMS04->text()));
    e.note = trim(s(xEditSLMS08->text()));
    e.yearly = !RadioButtonOnce->isChecked();
    const std::string why = checkAnniversaryEntry(e);
    if (!why.empty()) {
        qd::ui::inform(q(why), this);
        xEditSLMS02->setFocus();
        return;
    }
    int rec = currentRecNo();
    try {
        const AnniversaryPlace at{place_.dataFolder, thisYear};
        const AnniversaryOutcome o =
            mode_ == Mode::New
                ? addAnniversary(at, slms_, tbm_, customer_.number, customer_.name, e)
                : changeAnniversary(at, slms_, tbm_, rec, customer_.number, customer_.name, e);
        rec = o.recNo;
        if (!o.dayNoteProblem.empty())
            qd::ui::inform(QStringLiteral("기념일은 저장했지만 일정에 옮기지 못했습니다.\r\r") +
                               q(o.dayNoteProblem),
                           this);
    } catch (const std::exception& ex) {
        qd::ui::inform(QString::fromStdString(ex.what()), this);
        if (mode_ == Mode::New) return;  // the entry stays as typed
    }
    setMode(Mode::View);
    reload(rec);
}

void TFormSLDays::cancelEntry() {
    if (mode_ == Mode::View) return;
    setMode(Mode::View);
    showCurrent();
}

void TFormSLDays::pickCalendar() {
    if (mode_ == Mode::View) return;
    TFormSLStatYang pick(programLog_, xEditSLMS03->text(), this);
    if (pick.exec() == QDialog::Accepted) xEditSLMS03->setText(pick.chosen());
    xEditSLMS03->setFocus();
}

void TFormSLDays::pickContent() {
    if (mode_ == Mode::View) return;
    // The office's kinds of anniversary: the phrase list SLMS04, with its
    // search and its upkeep ("자료관리[F5]").
    std::string chosen;
    if (phrasePick() && phrasePick()(this, place_, "SLMS04", chosen)) xEditSLMS04->setText(q(chosen));
    xEditSLMS04->setFocus();
}

bool TFormSLDays::eventFilter(QObject* watched, QEvent* event) {
    if (mode_ != Mode::View && isEnter(event)) {
        if (watched == xEditSLMS03 && xEditSLMS03->text().trimmed().isEmpty()) {
            pickCalendar();
            return true;
        }
        if (watched == xEditSLMS04 && xEditSLMS04->text().trimmed().isEmpty()) {
            pickContent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSLDays::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F2: return newEntry();
    case Qt::Key_F3: return editEntry();
    case Qt::Key_F4: return deleteEntry();
    case Qt::Key_F12: return saveEntry();
    case Qt::Key_Escape:
        if (mode_ != Mode::View) return cancelEntry();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: return;  // fields move on by themselves; never a default button
    default: break;
    }
    QDialog::keyPressEvent(event);
}

void TFormSLDays::done(int r) {
    if (mode_ != Mode::View) setMode(Mode::View);
    writeOption(programLog_, "SLDays", "DataA", CheckBoxOnce->isChecked() ? "D" : "Y");
    qd::ui::saveWindowPosition(this, programLog_, "SLDays");
    qd::ui::saveGridLayout(DBGrid, programLog_, "SLDays");
    slms_.close();
    tbm_.close();
    QDialog::done(r);
}

}  // namespace qd::customers::ui
