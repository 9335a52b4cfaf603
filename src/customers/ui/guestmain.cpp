#include "customers/ui/guestmain.h"
#include "customers/ui/guestmain_parts.h"

#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/guest_lists.h"
#include "customers/ui/extras.h"
#include "customers/ui/guest_grid.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace qd::customers::ui {

using namespace guestparts;

namespace {


const QColor kViewGrey(235, 235, 235);
const QColor kMemoBlue(0, 0, 160);

struct EditSpec {
    const char* field;
    const char* caption;  // "*" first: a hot caption (a button)
    int bytes;
    controls::TxEdit::ImeMode ime;
};

using Ime = controls::TxEdit::ImeMode;

// The master data edits in their tab order.
constexpr std::array<EditSpec, 22> kEdits{{
    {"SLM01", "*고 객 명", 24, Ime::Hangul},
    {"SLM24", "*부 서 명", 24, Ime::Hangul},
    {"SLM02", "담당자명", 14, Ime::Hangul},
    {"SLM04", "*고객분류", 10, Ime::Hangul},
    {"SLM05", "고객번호", 10, Ime::Alpha},
    {"SLM07", "*등록일자", 10, Ime::Alpha},
    {"SLM31", "우편번호", 7, Ime::Alpha},
    {"SLM32", "주소(시,구,동)", 40, Ime::Hangul},
    {"SLM33", "주소(번지,호)", 40, Ime::Hangul},
    {"SLM34", "연락처#1", 14, Ime::Alpha},
    {"SLM35", "연락처#2", 14, Ime::Alpha},
    {"SLM36", "연락처#3", 14, Ime::Alpha},
    {"SLM12", "휴대폰번호", 14, Ime::Alpha},
    {"SLM27", "기타전화#1", 14, Ime::Alpha},
    {"SLM28", "기타전화#2", 14, Ime::Alpha},
    {"SLM37", "기타전화#3", 14, Ime::Alpha},
    {"TBM21", "위치설명-1", 56, Ime::Hangul},
    {"TBM22", "위치설명-2", 56, Ime::Hangul},
    {"TBM23", "위치설명-3", 40, Ime::Hangul},
    {"TBM13", "아이디", 14, Ime::Alpha},
    {"TBM14", "패스워드", 14, Ime::Alpha},
    {"TBM15", "E-Mail", 30, Ime::Alpha},
}};

// A counter as shown: counts as they are, amounts grouped by thousands; the
// sign of a credit kept.
QString counterText(const char* field, long long v) {
    const std::string f = field;
    if (f == "TBM04" || f == "TBM11") return QString::number(v);
    return q(trim(formatPicture(std::to_string(v), "9,999,999")));
}

const char* kNotBuilt = "이 기능의 창은 아직 없습니다.";

}  // namespace

TFormTSGuestMain::TFormTSGuestMain(GuestContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(std::move(context)) {
    if (ctx_.programFolder.empty()) ctx_.programFolder = programFolder();
    if (ctx_.dataFolder.empty()) ctx_.dataFolder = dataFolderOf(ctx_.programFolder);
    setObjectName("TFormTSGuestMain");
    setWindowTitle(QStringLiteral(" 고객자료처리"));
    build();
}

TFormTSGuestMain::~TFormTSGuestMain() = default;

GuestPlace TFormTSGuestMain::place() const { return {ctx_.programFolder, ctx_.dataFolder}; }

GuestMode TFormTSGuestMain::mode() const { return book_ ? book_->mode() : GuestMode::View; }

controls::TxEdit* TFormTSGuestMain::edit(const std::string& field) const {
    auto it = edits_.find(field);
    return it == edits_.end() ? nullptr : it->second;
}

std::string TFormTSGuestMain::number() const { return shown_.SLM05; }

bool TFormTSGuestMain::right(Right r) const {
    return hasRight(r, programLog(ctx_.programFolder), dataLog(ctx_.dataFolder));
}

void TFormTSGuestMain::build() {
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top);

    GroupMode = new QGroupBox(QStringLiteral("조회"), this);
    GroupMode->setObjectName("GroupMode");
    auto* grid = new QGridLayout(GroupMode);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    auto makeEdit = [&](const EditSpec& e) {
        auto* ed = new controls::TxEdit(GroupMode);
        ed->setObjectName(QStringLiteral("xEdit%1").arg(QLatin1String(e.field)));
        ed->setMaxLength(e.bytes);
        ed->setImeMode(e.ime);
        ed->installEventFilter(this);
        edits_[e.field] = ed;
        return ed;
    };
    auto caption = [&](const EditSpec& e) -> QWidget* {
        const QString text = QString::fromUtf8(e.caption);
        if (!text.startsWith(QLatin1Char('*'))) return new QLabel(text, GroupMode);
        auto* b = new QPushButton(text, GroupMode);
        b->setObjectName(QStringLiteral("StaticText%1").arg(QLatin1String(e.field)));
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        const std::string f = e.field;
        connect(b, &QPushButton::clicked, this, [this, f] {
            if (!busy()) return;
            if (f == "SLM01" && mode() == GuestMode::New) copyFrom(true);
            if (f == "SLM24") copyFrom(false);
            if (f == "SLM07") pickDate();
            if (f == "SLM04") pickClass();
        });
        return b;
    };
    // Two columns of caption + edit; the long lines span the group.
    const std::vector<std::vector<const char*>> rows{
        {"SLM01", "SLM05"}, {"SLM24", "SLM07"}, {"SLM02", "SLM04"}, {"SLM31"},
        {"SLM32"},          {"SLM33"},          {"SLM34", "SLM35"}, {"SLM36", "SLM12"},
        {"SLM27", "SLM28"}, {"SLM37"},          {"TBM21"},          {"TBM22"},
        {"TBM23"}};
    int r = 0;
    for (const auto& row : rows) {
        int col = 0;
        for (const char* f : row) {
            const EditSpec* spec = nullptr;
            for (const EditSpec& e : kEdits)
                if (std::string(e.field) == f) spec = &e;
            grid->addWidget(caption(*spec), r, col);
            const bool wide = row.size() == 1 && std::string(f) != "SLM31";
            grid->addWidget(makeEdit(*spec), r, col + 1, 1, wide ? 3 : 1);
            col += 2;
        }
        if (std::string(row[0]) == "SLM31") {
            CheckBoxSLM80 = new QCheckBox(QStringLiteral("도로명"), GroupMode);
            CheckBoxSLM80->setObjectName("CheckBoxSLM80");
            connect(CheckBoxSLM80, &QCheckBox::clicked, this, [this](bool on) { roadToggled(on); });
            grid->addWidget(CheckBoxSLM80, r, 2);
        }
        ++r;
    }
    CheckBoxSLM39 = new QCheckBox(QStringLiteral("D.M 발송"), GroupMode);
    CheckBoxSLM39->setObjectName("CheckBoxSLM39");
    CheckBoxSLM49 = new QCheckBox(QStringLiteral("문자발송"), GroupMode);
    CheckBoxSLM49->setObjectName("CheckBoxSLM49");
    grid->addWidget(CheckBoxSLM39, r, 1);
    grid->addWidget(CheckBoxSLM49, r, 3);
    top->addWidget(GroupMode, 3);

    auto* side = new QVBoxLayout;
    auto* used = new QGroupBox(QStringLiteral(" 사용내역 "), this);
    auto* usedGrid = new QGridLayout(used);
    int ur = 0;
    for (const auto& [field, title] : kCounters) {
        usedGrid->addWidget(new QLabel(QString::fromUtf8(title), used), ur, 0);
        auto* ed = new controls::TxEdit(used);
        ed->setObjectName(QStringLiteral("xEdit%1").arg(QLatin1String(field)));
        ed->setReadOnly(true);
        ed->setFocusPolicy(Qt::NoFocus);
        ed->setAlignment(std::string(field) == "TBM03" ? Qt::AlignLeft : Qt::AlignRight);
        ed->setColor(kViewGrey);
        edits_[field] = ed;
        usedGrid->addWidget(ed, ur++, 1);
    }
    BitBtnCorrect = qd::ui::namedButton(used, "BitBtnCorrect", QStringLiteral("보정"));
    usedGrid->addWidget(BitBtnCorrect, ur, 1);
    connect(BitBtnCorrect, &QPushButton::clicked, this, [this] { correctCounters(); });
    side->addWidget(used);

    auto* web = new QGroupBox(QStringLiteral(" 홈페이지 "), this);
    auto* webGrid = new QGridLayout(web);
    webGrid->addWidget(new QLabel(QStringLiteral("가입구분"), web), 0, 0);
    ComboTBM12 = new QComboBox(web);
    ComboTBM12->setObjectName("ComboTBM12");
    ComboTBM12->addItems({QStringLiteral("인터넷"), QStringLiteral("오프라인")});
    webGrid->addWidget(ComboTBM12, 0, 1);
    int wr = 1;
    for (const char* f : {"TBM13", "TBM14", "TBM15"}) {
        const EditSpec* spec = nullptr;
        for (const EditSpec& e : kEdits)
            if (std::string(e.field) == f) spec = &e;
        webGrid->addWidget(new QLabel(QString::fromUtf8(spec->caption), web), wr, 0);
        auto* ed = new controls::TxEdit(web);
        ed->setObjectName(QStringLiteral("xEdit%1").arg(QLatin1String(f)));
        ed->setMaxLength(spec->bytes);
        ed->setImeMode(spec->ime);
        ed->installEventFilter(this);
        edits_[f] = ed;
        // Wide enough for what the field holds (the password's mask as well);
        // the e-mail runs under the button too.
        const QFontMetrics fm = ed->fontMetrics();
        int wide = fm.horizontalAdvance(QString(spec->bytes, QLatin1Char('n')));
        if (std::string(f) == "TBM14") {
            ed->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*', as asked
            wide = std::max(wide, fm.horizontalAdvance(QString(kPasswordMask.size() + 1, QLatin1Char('*'))));
        }
        ed->setMinimumWidth(wide + 12);
        webGrid->addWidget(ed, wr++, 1, 1, std::string(f) == "TBM15" ? 2 : 1);
    }
    edit("TBM14")->setPasswordChar(QLatin1Char('*'));
    // Anything typed or pasted into the mask replaces it.
    connect(edit("TBM14"), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!passwordMasked_) return;
        passwordMasked_ = false;
        edit("TBM14")->setText(q(typedOverMask(kPasswordMask, s(text))));
    });
    BitBtnShowPass = qd::ui::namedButton(web, "BitBtnShowPass", QStringLiteral("보기"));
    webGrid->addWidget(BitBtnShowPass, 2, 2);
    connect(BitBtnShowPass, &QPushButton::clicked, this, [this] { showPassword(); });
    side->addWidget(web);
    side->addStretch();
    top->addLayout(side, 1);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo1");
    Memo->setMinimumWidth(260);
    top->addWidget(Memo, 2);

    auto* nav = new QHBoxLayout;
    BitBtnFirst = qd::ui::namedButton(this, "BitBtnFirst", QStringLiteral("|◀"));
    BitBtnPrior = qd::ui::namedButton(this, "BitBtnPrior", QStringLiteral("◀"));
    BitBtnNext = qd::ui::namedButton(this, "BitBtnNext", QStringLiteral("▶"));
    BitBtnLast = qd::ui::namedButton(this, "BitBtnLast", QStringLiteral("▶|"));
    for (QPushButton* b : {BitBtnFirst, BitBtnPrior, BitBtnNext, BitBtnLast}) {
        b->setFixedWidth(36);
        nav->addWidget(b);
    }
    connect(BitBtnFirst, &QPushButton::clicked, this, [this] {
        if (book_ && !busy()) {
            book_->goFirst();
            display();
        }
    });
    connect(BitBtnPrior, &QPushButton::clicked, this, [this] { prior(); });
    connect(BitBtnNext, &QPushButton::clicked, this, [this] { next(); });
    connect(BitBtnLast, &QPushButton::clicked, this, [this] {
        if (book_ && !busy()) {
            book_->goLast();
            display();
        }
    });
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    nav->addWidget(LabelCount);
    nav->addSpacing(20);
    nav->addWidget(new QLabel(QStringLiteral("정렬순서"), this));
    LabelSort = new QLabel(this);
    LabelSort->setObjectName("LabelSort");
    nav->addWidget(LabelSort);
    nav->addStretch();
    main->addLayout(nav);

    GridTSH = new QTableWidget(this);
    GridTSH->setObjectName("GridTSH");
    const QStringList titles{QStringLiteral("접수일자"), QStringLiteral("접수시간"),
                             QStringLiteral("배달일자"), QStringLiteral("배달자"),
                             QStringLiteral("배달운임"), QStringLiteral("출발지"),
                             QStringLiteral("도착지"),   QStringLiteral("배달품목"),
                             QStringLiteral("배달내용"), QStringLiteral("미수금"),
                             QStringLiteral("기본요금"), QStringLiteral("추가요금"),
                             QStringLiteral("추가내역"), QStringLiteral("접수번호")};
    GridTSH->setColumnCount(titles.size());
    GridTSH->setHorizontalHeaderLabels(titles);
    GridTSH->verticalHeader()->setVisible(false);
    GridTSH->verticalHeader()->setDefaultSectionSize(18);
    GridTSH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTSH->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTSH->setMinimumHeight(170);
    const int widths[] = {80, 55, 80, 70, 70, 130, 130, 70, 200, 65, 65, 65, 110, 90};
    for (int c = 0; c < titles.size(); ++c) GridTSH->setColumnWidth(c, widths[c]);
    main->addWidget(GridTSH, 1);

    auto row1 = new QHBoxLayout;
    auto row2 = new QHBoxLayout;
    auto b = [&](QHBoxLayout* row, const char* name, const char* text) {
        QPushButton* p = qd::ui::namedButton(this, name, QString::fromUtf8(text));
        row->addWidget(p);
        return p;
    };
    BitBtnMemo = b(row1, "BitBtnMemo", "메모장");
    BitBtnImage = b(row1, "BitBtnImage", "그림참조");
    BitBtnDays = b(row1, "BitBtnDays", "기념관리");
    BitBtnHistory = b(row1, "BitBtnHistory", "거래내역");
    BitBtnMisu = b(row1, "BitBtnMisu", "미수내역");
    BitBtnSms = b(row1, "BitBtnSms", "고객문자");
    BitBtnPartners = b(row1, "BitBtnPartners", "고객거래처");
    BitBtnSaup = b(row1, "BitBtnSaup", "사업자정보");
    BitBtnDoc = b(row1, "BitBtnDoc", "문서파일");
    BitBtnTel = b(row1, "BitBtnTel", "수신내역");
    BitBtnSet = b(row1, "BitBtnSet", "");
    BitBtnSet->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BitBtnSet->setToolTip(QStringLiteral(" 환경설정"));
    BitBtnCard = b(row1, "BitBtnCard", "신상카드");
    row1->addStretch();
    BitBtnNew = b(row2, "BitBtnNew", "신규등록[F2]");
    BitBtnEdit = b(row2, "BitBtnEdit", "자료수정[F3]");
    BitBtnDelete = b(row2, "BitBtnDelete", "자료삭제[F4]");
    BitBtnSeek = b(row2, "BitBtnSeek", "자료검색[F5]");
    BitBtnSort = b(row2, "BitBtnSort", "정렬순서[F6]");
    BitBtnAll = b(row2, "BitBtnAll", "전체고객[F7]");
    row2->addStretch();
    BitBtnSaveOK = b(row2, "BitBtnSaveOK", "자료저장[F12]");
    BitBtnCancel = b(row2, "BitBtnCancel", "취소[Esc]");
    BitBtnClose = b(row2, "BitBtnClose", "완료[Esc]");
    main->addLayout(row1);
    main->addLayout(row2);

    connect(BitBtnNew, &QPushButton::clicked, this, [this] { newCustomer(); });
    connect(BitBtnEdit, &QPushButton::clicked, this, [this] { editCustomer(); });
    connect(BitBtnDelete, &QPushButton::clicked, this, [this] { deleteCustomer(); });
    connect(BitBtnSeek, &QPushButton::clicked, this, [this] { seek(); });
    connect(BitBtnSort, &QPushButton::clicked, this, [this] { sort(); });
    connect(BitBtnAll, &QPushButton::clicked, this, [this] { allCustomers(); });
    connect(BitBtnSaveOK, &QPushButton::clicked, this, [this] { save(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { cancelEntry(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);

    connect(BitBtnMemo, &QPushButton::clicked, this, [this] {
        if (!book_ || shown_.SLM05.empty()) return;
        const std::string loaded = book_->memo();
        TFormSLMemo w(q(loaded), settings_.memoAtTop, programLog(ctx_.programFolder), this);
        if (w.exec() != QDialog::Accepted) return;
        try {
            // Only over the memo the window opened with.
            if (!book_->saveMemoText(loaded, s(w.text())).saved) qd::ui::inform(q(kMemoNotSaved), this);
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
        display();
    });
    auto brief = [this] {
        return CustomerBrief{shown_.SLM05, shown_.SLM01, shown_.SLM32, shown_.SLM33,
                             shown_.SLM02, shown_.SLM12, shown_.TBM15};
    };
    const ExtrasPlace extras{ctx_.programFolder, ctx_.dataFolder};
    connect(BitBtnDays, &QPushButton::clicked, this, [this, brief, extras] {
        runExtra([&] { openAnniversaries(this, extras, brief()); });
    });
    connect(BitBtnDoc, &QPushButton::clicked, this, [this, brief, extras] {
        runExtra([&] { openDocuments(this, extras, brief()); });
    });
    connect(BitBtnImage, &QPushButton::clicked, this, [this, brief, extras] {
        runExtra([&] { showSharedPicture(extras, brief()); });
    });
    connect(BitBtnSaup, &QPushButton::clicked, this, [this, brief, extras] {
        runExtra([&] { openBusinessRegistration(this, extras, brief()); });
    });
    connect(BitBtnTel, &QPushButton::clicked, this, [this] {
        if (shown_.SLM05.empty()) return;
        TFormSLTel w(place(), edit("SLM05")->text().toStdString(), "P", this);
        w.exec();
    });
    auto hook = [this](QPushButton* button,
                       const std::function<void(QWidget*, const Customer&)>& h) {
        connect(button, &QPushButton::clicked, this, [this, h] {
            if (h && !shown_.SLM05.empty()) runExtra([&] { h(this, shown_); });
        });
    };
    hook(BitBtnHistory, ctx_.hooks.showHistory);
    hook(BitBtnMisu, ctx_.hooks.showReceivables);
    hook(BitBtnSms, ctx_.hooks.sendText);
    hook(BitBtnPartners, ctx_.hooks.showPartners);
    hook(BitBtnCard, ctx_.hooks.printCard);
    connect(BitBtnSet, &QPushButton::clicked, this, [this] {
        if (!ctx_.hooks.editSettings) return;
        if (ctx_.hooks.editSettings(this)) {
            settings_ = readGuestSettings(programLog(ctx_.programFolder));
            display();
        }
    });
    for (auto* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_MacShowFocusRect, false);
}

bool TFormTSGuestMain::start() {
    if (book_) return true;
    try {
        book_ = std::make_unique<GuestBook>(ctx_.dataFolder, programLog(ctx_.programFolder));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    const std::string plog = programLog(ctx_.programFolder);
    settings_ = readGuestSettings(plog);
    int order = 1;
    try {
        order = guestSortFromText(readOption(plog, "TSGuestMain3", "SORT", "1"));
    } catch (const std::exception&) {
    }
    book_->setSortOrder(order);
    book_->goLast();
    qd::ui::applyWindowColour(this, plog);
    qd::ui::restoreWindowPosition(this, plog, "TSGuestMain3", 90, 2, false);
    setMode(GuestMode::View);
    display();
    return true;
}

void TFormTSGuestMain::stopped() {
    if (!book_) return;
    const std::string plog = programLog(ctx_.programFolder);
    try {
        writeOption(plog, "TSGuestMain3", "SORT", std::to_string(book_->sortOrder()));
    } catch (const std::exception&) {
    }
    qd::ui::saveWindowPosition(this, plog, "TSGuestMain3");
    book_.reset();
    if (caller_) {
        caller_->raise();
        caller_->activateWindow();
    }
    caller_ = nullptr;
}

void TFormTSGuestMain::runExtra(const std::function<void()>& open) {
    try {
        open();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    if (book_ && !busy()) display();
}

// ---- showing ----

void TFormTSGuestMain::fill(const Customer& c) {
    shown_ = c;
    for (const EditSpec& e : kEdits) {
        std::string v;
        const std::string f = e.field;
        if (f == "SLM05") {
            v = c.SLM05;
        } else {
#define QD_FIELD(F) \
    if (f == #F) v = trim(c.F);
            QD_FIELD(SLM01) QD_FIELD(SLM24) QD_FIELD(SLM02) QD_FIELD(SLM04) QD_FIELD(SLM07)
            QD_FIELD(SLM31) QD_FIELD(SLM32) QD_FIELD(SLM33) QD_FIELD(SLM34) QD_FIELD(SLM35)
            QD_FIELD(SLM36) QD_FIELD(SLM12) QD_FIELD(SLM27) QD_FIELD(SLM28) QD_FIELD(SLM37)
            QD_FIELD(TBM21) QD_FIELD(TBM22) QD_FIELD(TBM23) QD_FIELD(TBM13) QD_FIELD(TBM14)
            QD_FIELD(TBM15)
#undef QD_FIELD
        }
        edit(f)->setText(q(isPhone(f) ? displayPhone(v) : v));
    }
    edit("TBM03")->setText(q(trim(c.TBM03)));
    edit("TBM04")->setText(counterText("TBM04", c.TBM04));
    edit("TBM05")->setText(counterText("TBM05", c.TBM05));
    edit("TBM10")->setText(counterText("TBM10", c.TBM10));
    edit("TBM11")->setText(counterText("TBM11", c.TBM11));
    CheckBoxSLM39->setChecked(trim(c.SLM39) != "0");
    CheckBoxSLM49->setChecked(trim(c.SLM49) != "0");
    CheckBoxSLM80->setChecked(trim(c.SLM80) == "Y");
    ComboTBM12->setCurrentIndex(trim(c.TBM12) == "인터넷" ? 0 : 1);
    passwordShown_ = false;
    // The password stays out of the box until it is shown: a mask of fixed
    // length stands for it, and typing replaces it.
    edit("TBM14")->setText(q(maskedPassword(c.TBM14)));
    passwordMasked_ = !isBlank(c.TBM14);
    edit("TBM14")->setPasswordChar(QLatin1Char('*'));
    BitBtnShowPass->setText(QStringLiteral("보기"));
}

Customer TFormTSGuestMain::edited() const {
    Customer c = shown_;
    auto t = [&](const char* f) { return s(edit(f)->text()); };
    c.SLM01 = trim(t("SLM01"));
    c.SLM24 = t("SLM24");
    c.SLM02 = t("SLM02");
    c.SLM04 = t("SLM04");
    c.SLM05 = t("SLM05");
    c.SLM07 = t("SLM07");
    c.SLM31 = t("SLM31");
    c.SLM32 = t("SLM32");
    c.SLM33 = t("SLM33");
    // A phone left as shown keeps its stored form; a typed one is grouped.
    for (auto [field, member] : {std::pair{"SLM34", &Customer::SLM34}, {"SLM35", &Customer::SLM35},
                                 {"SLM36", &Customer::SLM36}, {"SLM12", &Customer::SLM12},
                                 {"SLM27", &Customer::SLM27}, {"SLM28", &Customer::SLM28},
                                 {"SLM37", &Customer::SLM37}})
        c.*member = phoneToStore(t(field), shown_.*member);
    c.TBM21 = t("TBM21");
    c.TBM22 = t("TBM22");
    c.TBM23 = t("TBM23");
    c.TBM13 = t("TBM13");
    c.TBM14 = passwordMasked_ ? shown_.TBM14 : t("TBM14");
    c.TBM15 = t("TBM15");
    c.TBM12 = s(ComboTBM12->currentText());
    c.SLM39 = CheckBoxSLM39->isChecked() ? "2" : "0";
    c.SLM49 = CheckBoxSLM49->isChecked() ? "1" : "0";
    c.SLM80 = CheckBoxSLM80->isChecked() ? "Y" : "N";
    return c;
}

void TFormTSGuestMain::fillHistory() {
    GridTSH->setRowCount(0);
    if (!book_) return;
    std::vector<GuestBook::HistoryRow> rows;
    try {
        rows = book_->historyRows();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    GridTSH->setRowCount(static_cast<int>(rows.size()));
    auto money = [](long long v) { return q(trim(formatPicture(std::to_string(v), "9,999,999"))); };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& h = rows[static_cast<std::size_t>(r)];
        const QStringList cells{q(h.TSH01), q(h.TSH02), q(h.TSH04), q(h.TSH05), money(h.TSH07),
                                q(h.TSH16), q(h.TSH17), q(h.TSH12), q(h.TSH10), money(h.owed),
                                money(h.TSH36), money(h.TSH37), q(h.TSH38), q(h.TSH00)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0) item->setBackground(QColor(255, 255, 0));
            if (c == 6) item->setBackground(lightBlue());
            if (c == 4 || c == 9 || c == 10 || c == 11)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridTSH->setItem(r, c, item);
        }
    }
    if (!rows.empty()) {
        GridTSH->setCurrentCell(static_cast<int>(rows.size()) - 1, 0);
        GridTSH->scrollToBottom();
    }
}

void TFormTSGuestMain::display() {
    if (!book_) return;
    Customer c;
    try {
        c = book_->current();
        LabelCount->setText(
            QStringLiteral("%1 / %2").arg(book_->position()).arg(book_->physicalCount()));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    fill(c);
    fillHistory();
    Memo->setPlainText(q(book_->memo()));
    LabelSort->setText(q(guestSortLabel(book_->sortOrder())));
    BitBtnImage->setText(book_->hasPicture() ? QStringLiteral("그림있음")
                                             : QStringLiteral("그림참조"));
    int docs = 0;
    try {
        docs = book_->documents();
    } catch (const std::exception&) {
    }
    BitBtnDoc->setText(docs > 0 ? QStringLiteral("문서있음") : QStringLiteral("문서파일"));
    enableButtons();
    // TSS_AddPic: the picture window follows every customer shown.
    if (settings_.showPicture && !c.SLM05.empty() && isVisible()) {
        try {
            showSharedPicture({ctx_.programFolder, ctx_.dataFolder},
                              {c.SLM05, c.SLM01, c.SLM32, c.SLM33, c.SLM02, c.SLM12, c.TBM15});
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    }
}

void TFormTSGuestMain::enableButtons() {
    const bool view = !busy();
    const bool has = book_ && !shown_.SLM05.empty();
    const bool rep = right(Right::Rep), sup = right(Right::Sup);
    auto set = [](QPushButton* b, bool on, const char* whyNot = nullptr) {
        b->setEnabled(on);
        b->setToolTip(whyNot && !on ? QString::fromUtf8(whyNot) : QString());
    };
    set(BitBtnMemo, view && has);
    set(BitBtnImage, view && has && rep);
    set(BitBtnDays, view && has);
    set(BitBtnHistory, view && has && ctx_.hooks.showHistory, ctx_.hooks.showHistory ? nullptr : kNotBuilt);
    set(BitBtnMisu, view && has && ctx_.hooks.showReceivables,
        ctx_.hooks.showReceivables ? nullptr : kNotBuilt);
    set(BitBtnSms, view && has && ctx_.hooks.sendText, ctx_.hooks.sendText ? nullptr : kNotBuilt);
    set(BitBtnPartners, view && has && ctx_.hooks.showPartners,
        ctx_.hooks.showPartners ? nullptr : kNotBuilt);
    set(BitBtnSaup, view && has);
    set(BitBtnDoc, view && has && rep);
    set(BitBtnTel, view && has);
    set(BitBtnSet, view && sup && ctx_.hooks.editSettings,
        ctx_.hooks.editSettings ? nullptr : kNotBuilt);
    set(BitBtnCard, view && has && right(Right::Prt) && ctx_.hooks.printCard,
        ctx_.hooks.printCard ? nullptr : kNotBuilt);
    set(BitBtnNew, view && book_ && right(Right::Add));
    set(BitBtnEdit, view && has && rep);
    set(BitBtnDelete, view && has && right(Right::Del));
    for (QPushButton* b : {BitBtnSeek, BitBtnSort, BitBtnAll, BitBtnFirst, BitBtnPrior,
                           BitBtnNext, BitBtnLast, BitBtnClose})
        set(b, view && book_);
    set(BitBtnSaveOK, !view);
    set(BitBtnCancel, !view);
    BitBtnSaveOK->setVisible(!view);
    BitBtnCancel->setVisible(!view);
    BitBtnClose->setVisible(view);
    set(BitBtnCorrect, view && has && sup, "관리자만 보정할 수 있습니다.");
    set(BitBtnShowPass, has && sup && !trim(shown_.TBM14).empty(),
        "관리자만 볼 수 있습니다.");
}

void TFormTSGuestMain::setMode(GuestMode m) {
    GroupMode->setTitle(QString::fromUtf8(guestModeCaption(m)));
    const bool entry = m != GuestMode::View;
    for (const EditSpec& e : kEdits) {
        controls::TxEdit* ed = edit(e.field);
        const bool numberLocked = std::string(e.field) == "SLM05" && m != GuestMode::New;
        ed->setReadOnly(!entry || numberLocked);
        ed->setColor(entry && !numberLocked ? QColor(Qt::white) : kViewGrey);
    }
    edit("SLM31")->setVisible(!settings_.hidePostcode);
    for (QWidget* w : {static_cast<QWidget*>(CheckBoxSLM39), static_cast<QWidget*>(CheckBoxSLM49),
                       static_cast<QWidget*>(CheckBoxSLM80), static_cast<QWidget*>(ComboTBM12)})
        w->setEnabled(entry);
    Memo->setReadOnly(!entry);
    QPalette p = Memo->palette();
    p.setColor(QPalette::Base, entry ? kMemoBlue : QColor(Qt::white));
    p.setColor(QPalette::Text, entry ? QColor(Qt::white) : kMemoBlue);
    Memo->setPalette(p);
    enableButtons();
}

// ---- the program's window ----

namespace {

GuestContext& context() {
    static GuestContext c;
    return c;
}

QPointer<TFormTSGuestMain>& theWindow() {
    static QPointer<TFormTSGuestMain> w;
    return w;
}

}  // namespace

void setCustomerWindowContext(GuestContext c) { context() = std::move(c); }

TFormTSGuestMain* customerWindow() { return theWindow().data(); }

bool openCustomers(QWidget* caller, const std::string& customerNumber, bool refuseWhenBusy) {
    QPointer<TFormTSGuestMain>& w = theWindow();
    if (!w) {
        w = new TFormTSGuestMain(context());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, w.data(), &QObject::deleteLater);
    }
    if (refuseWhenBusy && w->isVisible() && w->busy()) return false;
    // A window that could not open its tables has told the operator why.
    if (!w->showCustomer(customerNumber, caller)) return !w->started();
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

}  // namespace qd::customers::ui
