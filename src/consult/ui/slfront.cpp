#include "consult/ui/slfront.h"
#include "consult/ui/slfront_parts.h"

#include "calendar/ui/calendar_window.h"
#include "phrases/ui/sltable.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd::consult::ui {

// ---- the window ----------------------------------------------------------------

TFormSLFront::TFormSLFront(FrontPlace place, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), place_(std::move(place)),
      table_(std::make_unique<store::Table>()) {
    if (place_.programFolder.empty()) place_.programFolder = programFolder();
    if (place_.dataFolder.empty()) place_.dataFolder = dataFolderOf(place_.programFolder);
    setObjectName(QStringLiteral("FormSLFront"));
    setWindowTitle(QStringLiteral(" 상담관리"));
    build();
    setMode(Mode::View);
}

TFormSLFront::~TFormSLFront() = default;

QPushButton* TFormSLFront::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TFormSLFront::build() {
    struct B {
        const char* name;
        const char* text;
        const char* hint;
    };
    const B commands[] = {
        {"SpeedButtonAdd", "신규[F2]", "새로운 상담내용을 추가합니다."},
        {"SpeedButtonRep", "수정[F3]", "현재 위치의 상담내용을 변경합니다."},
        {"SpeedButtonDel", "삭제[F4]", "현재 위치의 상담내용을 삭제합니다."},
        {"SpeedButtonFnd", "검색[F5]", "상담일자,상담자,고객정보등으로 자료를 찾습니다."},
        {"SpeedButtonSrt", "정렬[F6]", "화면에 나타나는 자료의 정렬순서를 변경합니다."},
        {"SpeedButtonPrt", "보고서[F9]", "현재화면의 상담내역을 보고서로 인쇄합니다."},
        {"SpeedButtonSco", "다중선택[F11]", "..부터...까지 조건으로 선택합니다."},
        {"SpeedButtonSet", "환경설정", "사용자업무에 맞게끔 환경설정을 하세요."},
        {"BitBtnSaveOK", "저장[F12]", "현재화면의 내용을 저장합니다."},
        {"BitBtnSaveCancel", "취소/닫기[Esc]", "저장하지 않고 복귀합니다."},
    };
    auto* top = new QHBoxLayout;
    for (const B& b : commands) {
        QPushButton* p = qd::ui::namedButton(this, b.name, QString::fromUtf8(b.text));
        p->setToolTip(QString::fromUtf8(b.hint));
        p->setFocusPolicy(Qt::NoFocus);
        top->addWidget(p);
        if (std::string_view(b.name) == "SpeedButtonSet") top->addStretch(1);
    }
    connect(button("SpeedButtonAdd"), &QPushButton::clicked, this, [this] { newEntry(); });
    connect(button("SpeedButtonRep"), &QPushButton::clicked, this, [this] { editEntry(); });
    connect(button("SpeedButtonDel"), &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(button("BitBtnSaveOK"), &QPushButton::clicked, this, [this] { save(); });
    connect(button("BitBtnSaveCancel"), &QPushButton::clicked, this, [this] { cancelOrClose(); });

    // Status views, the clock, the navigator and the record indicator.
    const B viewButtons[] = {
        {"SpeedButton77ALL", "전체자료", "모든 자료를 화면에 보여줍니다."},
        {"SpeedButton77NOT", "상담진행 자료만", "상담진행중인 자료만 화면에 보여줍니다."},
        {"SpeedButton77YES", "상담완료 자료만", "상담완료된 자료만 화면에 보여줍니다."},
        {"SpeedButton10Sam", "동일한 고객번호", "전체 상담내역에서 고겍번호가  동일한 자료만을 보여줍니다."},
        {"SpeedButton05Sam", "동일한 전화번호",
         "전체 상담내역에서 전화번호나 휴대폰번호가  동일한 자료만을 보여줍니다."},
    };
    const View viewOf[] = {View::All, View::Open, View::Finished, View::SameCustomer, View::SamePhone};
    views_ = new QButtonGroup(this);
    views_->setExclusive(true);
    auto* second = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        QPushButton* p = qd::ui::namedButton(this, viewButtons[i].name, QString::fromUtf8(viewButtons[i].text));
        p->setToolTip(QString::fromUtf8(viewButtons[i].hint));
        p->setCheckable(true);
        p->setFocusPolicy(Qt::NoFocus);
        views_->addButton(p, i);
        second->addWidget(p);
        const View v = viewOf[i];
        connect(p, &QPushButton::clicked, this, [this, v] { showView(v); });
    }
    QPushButton* clock = qd::ui::namedButton(this, "SpeedButtonClock", QStringLiteral("행복한날"));
    clock->setToolTip(QStringLiteral("시간이 멈추면 실시간 화면갱신이 멈춥니다."));
    clock->setFocusPolicy(Qt::NoFocus);
    clock->setMinimumWidth(250);
    connect(clock, &QPushButton::clicked, this, [this] { toggleClock(); });
    second->addWidget(clock, 1);
    const B nav[] = {{"NavFirst", "|◀", "맨처음"}, {"NavPrior", "◀", "이전"}, {"NavNext", "▶", "다음"},
                     {"NavLast", "▶|", "마지막"}};
    for (int i = 0; i < 4; ++i) {
        QPushButton* p = qd::ui::namedButton(this, nav[i].name, QString::fromUtf8(nav[i].text));
        p->setToolTip(QString::fromUtf8(nav[i].hint));
        p->setFocusPolicy(Qt::NoFocus);
        p->setFixedWidth(34);
        second->addWidget(p);
        connect(p, &QPushButton::clicked, this, [this, i] {
            const int n = model_->rowCount();
            if (n == 0) return;
            const int row = std::max(0, model_->rowOf(currentRecord()));
            const int to = i == 0 ? 0 : i == 1 ? std::max(0, row - 1) : i == 2 ? std::min(n - 1, row + 1) : n - 1;
            setCurrentRecord(model_->recNoAt(to));
        });
    }
    LabelRecord = new QLabel;
    LabelRecord->setObjectName(QStringLiteral("LabelRecord"));
    LabelRecord->setMinimumWidth(110);
    LabelRecord->setAlignment(Qt::AlignCenter);
    second->addWidget(LabelRecord);

    // The list.
    model_ = new ConsultModel(this);
    Grid = makeConsultGrid(model_, QStringLiteral("GridSLFront"));
    connect(Grid, &QTableView::doubleClicked, this, [this] {
        if (button("SpeedButtonRep")->isEnabled()) editEntry();
    });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (mode_ == Mode::View) showCurrent();
    });

    // The list's pop-up menu (its commands are wired with the other tools).
    const std::string plog = programLog(place_.programFolder);
    auto [font, reset] = qd::ui::addGridMenu(Grid, plog, kPlace);
    font->setText(QStringLiteral("&a. 폰트지정 - 화면에 보이는  목록의 글씨체와 크기를 변경합니다"));
    reset->setText(QStringLiteral(
        "&b. 셀순서 초기화 - 이 버튼을 누르고 다시 실행하면 설정한 셀순서가 무시됩니다"));
    const std::pair<const char*, const char*> later[] = {
        {"PopUpGuest", "&1. 고객정보로 이동 - 고객번호가 있는 고객에 한하여 상세정보로 이동합니다"},
        {"PopUpSendOne", "&3. 개별문자 - 문자메세지(SMS)를 현재 위치의 한명에게만 전송합니다."},
        {"PopUpSendAll", "&4. 단체문자 - 문자메세지(SMS)를 화면상의 전체를 대상으로 전송합니다."},
        {"PopUpComp", "&5. 일괄삭제 - 상담일자를 지정하여 일괄삭제를 합니다"},
        {"PopUpSrp3", "&6. SRP350 - 현재위치의 상담내역을 영수증프린터(SRP-350)로 출력합니다"},
        {"PopUpExpo", "&7. 엑셀저장하기 - 외부 엑셀파일로 저장합니다"},
        {"PopUpImpo", "&8. 엑셀가져오기 - 외부 엑셀파일을 불러옵니다"},
    };
    for (const auto& [name, text] : later) {
        auto* a = new QAction(QString::fromUtf8(text), Grid);
        a->setObjectName(QString::fromLatin1(name));
        Grid->insertAction(font, a);
    }

    // The entry panel.
    GroupEntry = new QGroupBox(QStringLiteral("자료조회"));
    GroupEntry->setObjectName(QStringLiteral("GroupEntry"));
    for (int i = 0; i < kFieldCount; ++i) {
        auto* e = new QLineEdit;
        e->setObjectName(q("xEdit" + fieldName(i)));
        e->installEventFilter(this);
        edits_[std::size_t(i)] = e;
    }
    edits_[kCustNo]->setReadOnly(true);
    CheckBoxSLFRONT77 = new QCheckBox(QStringLiteral("상담완료된 자료입니다"));
    CheckBoxSLFRONT77->setObjectName(QStringLiteral("CheckBoxSLFRONT77"));
    MemoSLFRONT88 = new QPlainTextEdit;
    MemoSLFRONT88->setObjectName(QStringLiteral("MemoSLFRONT88"));
    MemoSLFRONT88->setFont(QFont(QString::fromUtf8(kDefaultGridFont)));
    MemoSLFRONT88->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const auto label = [this](const char* name, const QString& text, std::function<void()> click) {
        QPushButton* b = qd::ui::namedButton(this, name, text);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        if (click) connect(b, &QPushButton::clicked, this, std::move(click));
        return b;
    };
    auto* form = new QGridLayout;
    form->addWidget(label("LabelDate", QStringLiteral("*상담일시"), [this] { pickDate(kDate); }), 0, 0);
    form->addWidget(edits_[kDate], 0, 1);
    form->addWidget(edits_[kTime], 0, 2);
    form->addWidget(new QLabel(QStringLiteral(" 상 담 자")), 0, 3);
    form->addWidget(edits_[kCounsellor], 0, 4);
    form->addWidget(label("LabelCustomer", QStringLiteral(" 고객정보"), {}), 1, 0);
    form->addWidget(edits_[kCustomer], 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral(" 고객번호")), 1, 3);
    form->addWidget(edits_[kCustNo], 1, 4);
    form->addWidget(new QLabel(QStringLiteral(" 전화번호")), 2, 0);
    form->addWidget(edits_[kPhone], 2, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral(" 휴대폰번호")), 2, 3);
    form->addWidget(edits_[kMobile], 2, 4);
    form->addWidget(label("LabelSLFRONT06", QStringLiteral("*상담제목"), [this] { pickPhrase(kSubject); }), 3, 0);
    form->addWidget(edits_[kSubject], 3, 1, 1, 4);
    form->addWidget(label("LabelDoneDate", QStringLiteral("*처리일시"), [this] { pickDate(kDoneDate); }), 4, 0);
    form->addWidget(edits_[kDoneDate], 4, 1);
    form->addWidget(edits_[kDoneTime], 4, 2);
    form->addWidget(label("LabelSLFRONT09", QStringLiteral("*처 리 자"), [this] { pickHandler(); }), 4, 3);
    form->addWidget(edits_[kHandler], 4, 4);
    const int remarks[] = {kRemark1, 12, 13, 14, kRemark5};
    for (int k = 0; k < 5; ++k) {
        const int f = remarks[k];
        const std::string name = "Label" + fieldName(f);
        form->addWidget(label(name.c_str(), q("*기타사항" + std::to_string(k + 1)), [this, f] { pickPhrase(f); }),
                        5 + k, 0);
        form->addWidget(edits_[std::size_t(f)], 5 + k, 1, 1, 4);
    }
    form->addWidget(CheckBoxSLFRONT77, 10, 1, 1, 4);
    auto* panel = new QHBoxLayout(GroupEntry);
    panel->addLayout(form, 3);
    auto* notes = new QVBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral(" 참고사항")));
    notes->addWidget(MemoSLFRONT88, 1);
    panel->addLayout(notes, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addWidget(Grid, 1);
    layout->addWidget(GroupEntry);
    resize(1022, 700);

    timer_ = new QTimer(this);
    timer_->setInterval(3000);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    wireCommands();
}

void TFormSLFront::TakeCaller(const std::string& custNo, const std::string& name, const std::string& phone) {
    caller_ = {custNo, name, phone};
}

// ---- showing and closing ----------------------------------------------------------

void TFormSLFront::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!opened_) openAndShow();
}

void TFormSLFront::readIni() {
    const std::string ini = settingsFile(programLog(place_.programFolder), kIniFile);
    rform_ = trim(ini::readValue(ini, "SLFRONT", "RFORM", "1"));
    resize(windowWidth(ini::readValue(ini, "SLFRONT", "WIDTH", "1022")), height());
}

void TFormSLFront::openAndShow() {
    const std::string plog = programLog(place_.programFolder);
    qd::ui::applyWindowColour(this, plog);
    opened_ = true;
    try {
        openTable(*table_, TableId::Consultations, place_.dataFolder, false);
        const int order = std::max(1, std::atoi(readOption(plog, kPlace, "SORT", "1").c_str()));
        table_->setOrder(order <= int(table_->tags().size()) ? order : 1);
        knownCount_ = liveCount(*table_);
        stamp_ = table_->changeStamp();
    } catch (const std::exception& e) {
        table_->close();
        qd::ui::inform(q(e.what()), this);
    }
    showView(viewOfOption(readOption(plog, kPlace, "FRONT77", "ALL")));
    setMode(Mode::View);
    qd::ui::applyGridLayout(Grid, plog, kPlace);
    qd::ui::restoreWindowPosition(this, plog, kPlace, 90, 180);
    colourOrderColumn();
    counsellor_ = trim(readOption(plog, kPlace, "Name", "_"));
    readIni();
    clockRunning_ = true;
    timer_->start();
}

void TFormSLFront::closeEvent(QCloseEvent* event) {
    // The operator closing the window while entering is asked; the program
    // closing it at its end asks nothing.
    if (mode_ != Mode::View && event->spontaneous() &&
        !qd::ui::ask(QStringLiteral("입력 중인 상담내용을 저장하지 않고 닫겠습니까 ?"), this)) {
        event->ignore();
        return;
    }
    timer_->stop();
    const std::string plog = programLog(place_.programFolder);
    try {
        if (table_->isOpen()) {
            writeOption(plog, kPlace, "SORT", std::to_string(std::max(1, table_->order())));
            qd::ui::saveGridLayout(Grid, plog, kPlace);
            table_->close();
            writeOption(plog, kPlace, "Name", counsellor_.empty() ? "_" : counsellor_);
            qd::ui::saveWindowPosition(this, plog, kPlace);
            writeOption(plog, kPlace, "FRONT77", optionOfView(view_));
        }
        ini::writeValue(settingsFile(plog, kIniFile), "SLFRONT", "WIDTH", std::to_string(width()));
    } catch (const std::exception&) {
        // settings stay as they were; the window closes all the same
    }
    model_->load(nullptr, {});
    opened_ = false;
    mode_ = Mode::View;
    QWidget::closeEvent(event);
}

// ---- the list and the current record ----------------------------------------------

int TFormSLFront::currentRecord() const { return model_->recNoAt(Grid->currentIndex().row()); }

void TFormSLFront::setCurrentRecord(int recno) {
    const int row = model_->rowOf(recno);
    if (row < 0) return;
    Grid->setCurrentIndex(model_->index(row, std::max(0, Grid->currentIndex().column())));
    Grid->selectRow(row);
    showCurrent();
}

void TFormSLFront::reload(int keepRecord) {
    const int oldRow = Grid->currentIndex().row();
    std::vector<int> recnos;
    if (table_->isOpen()) {
        try {
            recnos = listRecords(*table_);
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    }
    model_->load(table_.get(), std::move(recnos));
    const int n = model_->rowCount();
    if (n == 0) {
        showCurrent();
        return;
    }
    int row = keepRecord > 0 ? model_->rowOf(keepRecord) : n - 1;
    if (row < 0) row = std::clamp(oldRow, 0, n - 1);  // the record went: the one now in its place
    Grid->setCurrentIndex(model_->index(row, 0));
    Grid->selectRow(row);
    showCurrent();
}

void TFormSLFront::showCurrent() {
    if (mode_ != Mode::View) return;
    const int rec = currentRecord();
    shown_ = Consultation{};
    try {
        if (rec > 0 && table_->isOpen()) shown_ = readConsultation(*table_, rec);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    fillEdits(shown_);
    updateIndicator();
}

void TFormSLFront::fillEdits(const Consultation& c) {
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string& v = c.fields[std::size_t(i)];
        std::string shown = shownAsStored(i) ? trimRight(v) : trim(v);
        if (isPhone(i)) shown = displayPhone(v);
        edits_[std::size_t(i)]->setText(q(shown));
    }
    CheckBoxSLFRONT77->setChecked(c.finished);
    MemoSLFRONT88->setPlainText(q(c.notes));
}

Consultation TFormSLFront::fromEdits() const {
    Consultation c = mode_ == Mode::Edit ? shown_ : Consultation{};
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string text = s(edits_[std::size_t(i)]->text());
        // A phone keeps its stored form while it reads as it did.
        c.fields[std::size_t(i)] =
            isPhone(i) ? phoneToStore(text, mode_ == Mode::Edit ? shown_.fields[std::size_t(i)] : std::string())
                       : text;
    }
    c.finished = CheckBoxSLFRONT77->isChecked();
    c.notes = replaceAll(replaceAll(s(MemoSLFRONT88->toPlainText()), "\r\n", "\n"), "\n", "\r\n");
    return c;
}

void TFormSLFront::updateIndicator() {
    const int row = model_->rowOf(currentRecord());
    LabelRecord->setText(q(indicatorText(selection_.count, row + 1, knownCount_)));
}

void TFormSLFront::colourOrderColumn() {
    std::string field;
    if (table_->isOpen() && table_->order() > 0) {
        const auto tags = table_->tags();
        if (table_->order() <= int(tags.size())) field = tags[std::size_t(table_->order() - 1)].name;
    }
    model_->setHighlight(field);
}

// ---- modes --------------------------------------------------------------------------

void TFormSLFront::setMode(Mode m) {
    mode_ = m;
    const bool view = m == Mode::View;
    GroupEntry->setTitle(view ? QStringLiteral("자료조회")
                              : m == Mode::New ? QStringLiteral("신규입력") : QStringLiteral("자료수정"));
    const std::string plog = programLog(place_.programFolder);
    const std::string dlog = dataLog(place_.dataFolder);
    const bool open = table_->isOpen();
    button("SpeedButtonAdd")->setEnabled(view && open && hasRight(Right::Add, plog, dlog));
    button("SpeedButtonRep")->setEnabled(view && open && hasRight(Right::Rep, plog, dlog));
    button("SpeedButtonDel")->setEnabled(view && open && hasRight(Right::Del, plog, dlog));
    button("BitBtnSaveOK")->setEnabled(!view);
    Grid->setEnabled(view);
    for (const char* n : {"NavFirst", "NavPrior", "NavNext", "NavLast"}) button(n)->setEnabled(view);
    for (QAbstractButton* b : views_->buttons()) b->setEnabled(view && open);
    GroupEntry->setEnabled(!view);
    const QString editStyle = view ? QStringLiteral("QLineEdit { background: rgb(235,235,235); }")
                                   : QStringLiteral("QLineEdit { background: white; }");
    for (QLineEdit* e : edits_) e->setStyleSheet(editStyle);
    MemoSLFRONT88->setReadOnly(view);
    QPalette p = MemoSLFRONT88->palette();
    p.setColor(QPalette::Base, view ? palette().color(QPalette::Window) : QColor(Qt::blue));
    p.setColor(QPalette::Text, view ? QColor(Qt::blue) : QColor(Qt::white));
    MemoSLFRONT88->setPalette(p);
    updateCommands();
    if (view) {
        if (opened_ && clockRunning_) timer_->start();
        Grid->setFocus();
    } else {
        timer_->stop();
        edits_[kDate]->setFocus();
        edits_[kDate]->selectAll();
    }
}

void TFormSLFront::newEntry() {
    if (mode_ != Mode::View || !button("SpeedButtonAdd")->isEnabled()) return;
    const Consultation c = consult::newEntry(caller_, counsellor_);
    mode_ = Mode::New;  // before filling: the panel no longer follows the list
    fillEdits(c);
    setMode(Mode::New);
}

void TFormSLFront::editEntry() {
    if (mode_ != Mode::View || !button("SpeedButtonRep")->isEnabled() || shown_.recNo == 0) return;
    setMode(Mode::Edit);
}

void TFormSLFront::cancelOrClose() {
    if (mode_ == Mode::View) {
        close();
        return;
    }
    setMode(Mode::View);
    showCurrent();
}

void TFormSLFront::save() {
    if (mode_ == Mode::View || !table_->isOpen()) return;
    Consultation c = fromEdits();
    try {
        Outcome o;
        if (mode_ == Mode::New) {
            o = addConsultation(*table_, c);
        } else {
            o = changeConsultation(*table_, shown_, c);
            if (o.result == Write::Changed) {
                // Another PC saved this entry during the edit: never written
                // over without the operator's word.
                if (!qd::ui::ask(QString::fromUtf8(kOverwriteQuestion), this)) return;
                shown_ = o.current;
                o = changeConsultation(*table_, shown_, c);
            }
        }
        if (o.result == Write::Gone) {
            qd::ui::inform(q(outcomeText(o)), this);
            setMode(Mode::View);
            reload(0);
            knownCount_ = liveCount(*table_);
            updateIndicator();
            return;
        }
        if (!o.done()) {
            qd::ui::inform(q(outcomeText(o)), this);
            if (o.field >= 0) edits_[std::size_t(o.field)]->setFocus();
            return;
        }
        const int rec = mode_ == Mode::New ? c.recNo : shown_.recNo;
        counsellor_ = trim(s(edits_[kCounsellor]->text()));
        knownCount_ = liveCount(*table_);
        stamp_ = table_->changeStamp();
        setMode(Mode::View);
        if (view_ != View::SameCustomer && view_ != View::SamePhone) applySelection(*table_, selection_);
        reload(rec);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormSLFront::deleteEntry() {
    if (mode_ != Mode::View || !button("SpeedButtonDel")->isEnabled()) return;
    if (model_->rowCount() == 0 || shown_.recNo == 0) {
        qd::ui::inform(QString::fromUtf8(kNothingToDeleteText), this);
        return;
    }
    if (!qd::ui::ask(QString::fromUtf8(kDeleteQuestionText), this)) return;
    try {
        const Outcome o = deleteConsultation(*table_, shown_);
        if (o.result == Write::Changed)
            qd::ui::inform(QStringLiteral("다른 곳에서 이 상담내용을 수정하였습니다.\r\r확인 후 다시 작업바랍니다."),
                           this);
        else if (o.result == Write::Gone)
            qd::ui::inform(QStringLiteral("다른 곳에서 이미 삭제된 상담내용입니다."), this);
        if (view_ != View::SameCustomer && view_ != View::SamePhone) applySelection(*table_, selection_);
        knownCount_ = liveCount(*table_);
        stamp_ = table_->changeStamp();
        reload(o.done() ? -1 : shown_.recNo);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

// ---- views, clock and refresh --------------------------------------------------------

void TFormSLFront::fallBack(int record) {
    showView(View::All);
    setCurrentRecord(record);
}

void TFormSLFront::showView(View v) {
    const auto press = [this](View w) {
        const int id = w == View::All ? 0 : w == View::Open ? 1 : w == View::Finished ? 2 : w == View::SameCustomer ? 3 : 4;
        views_->button(id)->setChecked(true);
        view_ = w;
    };
    if (!table_->isOpen()) {
        press(v);
        reload(0);
        return;
    }
    try {
        if (v == View::SameCustomer || v == View::SamePhone) {
            const int here = currentRecord();
            const SameOutcome o = v == View::SameCustomer
                                      ? sameCustomer(*table_, s(edits_[kCustNo]->text()))
                                      : samePhone(*table_, s(edits_[kPhone]->text()), s(edits_[kMobile]->text()));
            if (o.result != Same::Found) {
                const char* text = o.result == Same::NoKey
                                       ? (v == View::SameCustomer ? kNoCustNoText : kNoPhoneText)
                                       : (v == View::SameCustomer ? kNoSameCustText : kNoSamePhoneText);
                qd::ui::inform(QString::fromUtf8(text), this);
                fallBack(here);
                return;
            }
            press(v);  // the selection of the status view stays as it was
            reload(0);
            return;
        }
        selection_ = statusSelection(v);
        applySelection(*table_, selection_);
        press(v);
        reload(0);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormSLFront::tick() {
    if (!clockRunning_) return;
    button("SpeedButtonClock")->setText(q(clockCaption(now())));
    if (!table_->isOpen() || mode_ != Mode::View) return;
    try {
        const std::uint64_t stamp = table_->changeStamp();
        if (stamp == stamp_) return;
        // Another PC wrote: the list, the counts and the record being read
        // are read again; the operator stays on that record.
        stamp_ = stamp;
        // A status view or a selection counts again; a same-number view keeps its filter.
        if (view_ != View::SameCustomer && view_ != View::SamePhone) applySelection(*table_, selection_);
        knownCount_ = liveCount(*table_);
        reload(currentRecord());
    } catch (const std::exception&) {
        // the next tick tries again
    }
}

void TFormSLFront::toggleClock() {
    clockRunning_ = !clockRunning_;
    QPushButton* b = button("SpeedButtonClock");
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, clockRunning_ ? QColor(Qt::black) : QColor(Qt::red));
    b->setPalette(p);
    b->setStyleSheet(clockRunning_ ? QString() : QStringLiteral("color: red;"));
    if (clockRunning_ && mode_ == Mode::View && opened_) {
        timer_->start();
        tick();
    } else {
        timer_->stop();
    }
}

// ---- field help ------------------------------------------------------------------------

void TFormSLFront::pickDate(int field) {
    if (mode_ == Mode::View) return;
    const auto d = qd::ui::PickDate(this, s(edits_[std::size_t(field)]->text()));
    if (d) edits_[std::size_t(field)]->setText(q(*d));
}

void TFormSLFront::pickPhrase(int field) {
    if (mode_ == Mode::View) return;
    phrases::TxTable request;
    if (!phrases::ui::pickPhrase(this, {place_.programFolder, place_.dataFolder}, request, fieldName(field)))
        return;
    edits_[std::size_t(field)]->setText(q(request.chosen));
}

void TFormSLFront::pickHandler() {
    if (mode_ == Mode::View) return;
    phrases::TxTable request;
    if (!phrases::ui::pickPhrase(this, {place_.programFolder, place_.dataFolder}, request, fieldName(kHandler)))
        return;
    edits_[kHandler]->setText(q(request.chosen));
    edits_[kDoneDate]->setText(q(todayText()));
    edits_[kDoneTime]->setText(q(nowTimeText()));
}

void TFormSLFront::handlerLeft() {
    if (isBlank(s(edits_[kHandler]->text()))) return;
    if (!isBlank(replaceAll(s(edits_[kDoneDate]->text()), ".", ""))) return;
    edits_[kDoneDate]->setText(q(todayText()));
    edits_[kDoneTime]->setText(q(nowTimeText()));
}

void TFormSLFront::phoneLeft(int field) {
    QLineEdit* e = edits_[std::size_t(field)];
    e->setText(q(displayPhone(formatPhone(s(e->text())))));
}

bool TFormSLFront::eventFilter(QObject* watched, QEvent* event) {
    int field = -1;
    for (int i = 0; i < kFieldCount; ++i)
        if (watched == edits_[std::size_t(i)]) field = i;
    if (field < 0 || mode_ == Mode::View) return QWidget::eventFilter(watched, event);
    const std::string text = s(edits_[std::size_t(field)]->text());
    if (event->type() == QEvent::FocusOut) {
        if (field == kHandler) handlerLeft();
        if (isPhone(field)) phoneLeft(field);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const bool blank = isBlank(text);
            if ((field == kDate || field == kDoneDate) && isBlank(replaceAll(text, ".", ""))) {
                pickDate(field);
            } else if (hasPhrases(field) && blank) {
                pickPhrase(field);
            } else if (field == kHandler && blank) {
                pickHandler();
            } else {
                focusNextChild();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormSLFront::keyPressEvent(QKeyEvent* event) {
    const auto press = [this](const char* name) {
        QPushButton* b = button(name);
        if (b && b->isEnabled()) b->click();
    };
    switch (event->key()) {
        case Qt::Key_F2: press("SpeedButtonAdd"); return;
        case Qt::Key_F3: press("SpeedButtonRep"); return;
        case Qt::Key_F4: press("SpeedButtonDel"); return;
        case Qt::Key_F5: press("SpeedButtonFnd"); return;
        case Qt::Key_F6: press("SpeedButtonSrt"); return;
        case Qt::Key_F9: press("SpeedButtonPrt"); return;
        case Qt::Key_F11: press("SpeedButtonSco"); return;
        case Qt::Key_F12: press("BitBtnSaveOK"); return;
        case Qt::Key_Escape: press("BitBtnSaveCancel"); return;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qd::consult::ui
