#include "orders/ui/daymenu.h"

#include <utility>

#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/ui/guest_windows.h"
#include "orders/dayfile.h"
#include "orders/routes.h"
#include "orders/ui/daymenu_dialogs.h"
#include "orders/ui/memo_window.h"
#include "phrases/ui/sltable.h"
#include "store/catalog.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace qd::orders::ui {

using controls::TxEdit;
using store::Table;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// A colour number of the settings files (blue, green, red from the high byte
// down) as a colour.
QColor fromColourNumber(long long n) {
    return QColor(static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                  static_cast<int>((n >> 16) & 0xFF));
}

const QColor kReadOnlyColour(235, 235, 235);

int fieldWidth(TableId id, std::string_view field) {
    for (const store::Field& f : tableDef(id).fields)
        if (f.name == field) return f.width;
    return 0;
}

// The value of an edit with an input picture: "" when nothing was typed; the
// literals left over at the end of a partly typed text are dropped.
std::string pictureValue(const std::string& text) {
    bool typed = false;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) typed = true;
    if (!typed) return {};
    std::string t = trimRight(text);
    while (!t.empty() && (t.back() == '-' || t.back() == ' ')) t.pop_back();
    return t;
}

// The fields of the form and where they live in it.
using CustomerText = std::string Customer::*;
using OrderText = std::string OrderRecord::*;
using OrderNumber = long long OrderRecord::*;

const std::vector<std::pair<const char*, CustomerText>>& customerTexts() {
    static const std::vector<std::pair<const char*, CustomerText>> v = {
        {"SLM01", &Customer::SLM01}, {"SLM02", &Customer::SLM02}, {"SLM04", &Customer::SLM04},
        {"SLM07", &Customer::SLM07}, {"SLM12", &Customer::SLM12}, {"SLM24", &Customer::SLM24},
        {"SLM27", &Customer::SLM27}, {"SLM28", &Customer::SLM28}, {"SLM31", &Customer::SLM31},
        {"SLM32", &Customer::SLM32}, {"SLM33", &Customer::SLM33}, {"SLM34", &Customer::SLM34},
        {"SLM35", &Customer::SLM35}, {"SLM36", &Customer::SLM36}, {"SLM37", &Customer::SLM37},
        {"TBM21", &Customer::TBM21}, {"TBM22", &Customer::TBM22}, {"TBM23", &Customer::TBM23},
    };
    return v;
}

const std::vector<std::pair<const char*, OrderText>>& orderTexts() {
    static const std::vector<std::pair<const char*, OrderText>> v = {
        {"TSD03", &OrderRecord::TSD03}, {"TSD04", &OrderRecord::TSD04},
        {"TSD05", &OrderRecord::TSD05}, {"TSD11", &OrderRecord::TSD11},
        {"TSD12", &OrderRecord::TSD12}, {"TSD13", &OrderRecord::TSD13},
        {"TSD21", &OrderRecord::TSD21}, {"TSD22", &OrderRecord::TSD22},
        {"TSD23", &OrderRecord::TSD23}, {"TSD31", &OrderRecord::TSD31},
        {"TSD35", &OrderRecord::TSD35}, {"TSD38", &OrderRecord::TSD38},
        {"TSD40", &OrderRecord::TSD40}, {"TSD41", &OrderRecord::TSD41},
        {"TSD42", &OrderRecord::TSD42}, {"TSD44", &OrderRecord::TSD44},
        {"TSD45", &OrderRecord::TSD45}, {"TSD79", &OrderRecord::TSD79},
    };
    return v;
}

const std::vector<std::pair<const char*, OrderNumber>>& orderNumbers() {
    static const std::vector<std::pair<const char*, OrderNumber>> v = {
        {"TSD10", &OrderRecord::TSD10}, {"TSD30", &OrderRecord::TSD30},
        {"TSD32", &OrderRecord::TSD32}, {"TSD36", &OrderRecord::TSD36},
        {"TSD37", &OrderRecord::TSD37},
    };
    return v;
}

// Phone edits show the display form and are grouped when left. The mobile
// SLM12 is not among them: its picture shapes it.
bool showsPhone(const std::string& f) { return f != "SLM12" && isPhoneField(f); }

}  // namespace

// ---- history list ----

void HistoryModel::setRows(std::vector<HistoryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const HistoryRow* HistoryModel::row(int r) const {
    return r >= 0 && r < rowCount() ? &rows_[static_cast<std::size_t>(r)] : nullptr;
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    const HistoryRow* r = row(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole) return q(r->text);
    if (role == Qt::ForegroundRole && r->recNo == 0) return QColor(Qt::red);
    return {};
}

// ---- captions ----

void HotLabel::setHot(bool hot) {
    hot_ = hot;
    setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HotLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (hot_) emit clicked();
}

// ---- the window ----

struct TFormTSDayMenu::FieldDef {
    const char* field;
    TableId table;
    const char* format = "";
    TxEdit::ImeMode ime = TxEdit::ImeMode::Hangul;
    int columns = 0;  // shown width; 0: the field's width
};

TFormTSDayMenu::TFormTSDayMenu(OrderForm inputs, OrderWindowContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      ctx_(std::move(context)),
      form_(std::move(inputs)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(kOrderWindowCaption));
    if (ctx_.programFolder.empty()) ctx_.programFolder = programFolder();
    if (ctx_.dataFolder.empty()) ctx_.dataFolder = dataFolderOf(ctx_.programFolder);
    programLog_ = programLog(ctx_.programFolder);
    build();
}

TFormTSDayMenu::~TFormTSDayMenu() = default;

PickPlace TFormTSDayMenu::place() const { return {ctx_.dataFolder, programLog_}; }

TxEdit* TFormTSDayMenu::edit(const std::string& field) const {
    auto it = edits_.find(field);
    return it == edits_.end() ? nullptr : it->second;
}

HotLabel* TFormTSDayMenu::caption(const std::string& field) const {
    auto it = captions_.find(field);
    return it == captions_.end() ? nullptr : it->second;
}

TxEdit* TFormTSDayMenu::makeEdit(const FieldDef& def, QWidget* parent) {
    auto* e = new TxEdit(parent);
    e->setObjectName(QStringLiteral("xEdit") + QLatin1String(def.field));
    const int width = fieldWidth(def.table, def.field);
    std::string format = def.format;
    // A number field's picture holds every digit its field can.
    const bool numeric = controls::pictureKind(format) == controls::PictureKind::Numeric;
    if (numeric && width > 0) format = controls::numericPicture(width);
    if (!format.empty()) {
        e->setTextFormat(QString::fromLatin1(format));
    } else {
        e->setMaxLength(width);
    }
    e->setImeMode(def.ime);
    int cols = def.columns ? def.columns : std::max(width, 4);
    if (numeric) cols = std::max(cols, int(format.size()));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * cols + 12);
    e->installEventFilter(this);
    edits_[def.field] = e;
    fieldOf_[e] = def.field;
    return e;
}

HotLabel* TFormTSDayMenu::makeCaption(const std::string& field, const QString& text,
                                      QWidget* parent) {
    auto* l = new HotLabel(text, parent);
    l->setObjectName(q("StaticText" + field));
    if (text.startsWith(QLatin1Char('*'))) l->setHot(true);
    connect(l, &HotLabel::clicked, this, [this, field] { captionClicked(field); });
    captions_[field] = l;
    return l;
}

void TFormTSDayMenu::build() {
    using Ime = TxEdit::ImeMode;
    const TableId C = TableId::Customers;
    const TableId D = TableId::DayOrders;

    // Customer block, in tab order.
    GroupBoxCustomer = new QGroupBox(QString::fromUtf8(kCustomerKnownCaption), this);
    GroupBoxCustomer->setObjectName("GroupBoxCustomer");
    // Tight rows: the window fits a 768-pixel-high screen with its panel.
    auto* cg = new QGridLayout(GroupBoxCustomer);
    cg->setContentsMargins(6, 2, 6, 3);
    cg->setHorizontalSpacing(6);
    cg->setVerticalSpacing(1);
    QWidget* cb = GroupBoxCustomer;
    const auto row = [](QGridLayout* g, int r, int c, std::initializer_list<QWidget*> ws,
                        int span = 1) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        for (QWidget* w : ws) h->addWidget(w);
        h->addStretch();
        g->addLayout(h, r, c, 1, span);
    };
    const auto cap = [this](const char* field, const char* text, QWidget* p) {
        return makeCaption(field, QString::fromUtf8(text), p);
    };

    auto* eSLM05 = makeEdit({"SLM05", C, "", Ime::Alpha}, cb);
    auto* eSLM07 = makeEdit({"SLM07", C, "9999.99.99", Ime::Alpha}, cb);
    auto* eSLM04 = makeEdit({"SLM04", C}, cb);
    auto* eSLM01 = makeEdit({"SLM01", C}, cb);
    auto* eSLM24 = makeEdit({"SLM24", C}, cb);
    auto* eSLM02 = makeEdit({"SLM02", C}, cb);
    auto* eSLM12 = makeEdit({"SLM12", C, "###-##########", Ime::Alpha}, cb);
    auto* eTBM21 = makeEdit({"TBM21", C}, cb);
    auto* eTBM22 = makeEdit({"TBM22", C}, cb);
    auto* eTBM23 = makeEdit({"TBM23", C, "", Ime::Hangul, 56}, cb);
    auto* eSLM34 = makeEdit({"SLM34", C, "", Ime::Alpha}, cb);
    auto* eSLM35 = makeEdit({"SLM35", C, "", Ime::Alpha}, cb);
    auto* eSLM36 = makeEdit({"SLM36", C, "", Ime::Alpha}, cb);
    auto* eSLM27 = makeEdit({"SLM27", C, "", Ime::Alpha}, cb);
    auto* eSLM28 = makeEdit({"SLM28", C, "", Ime::Alpha}, cb);
    auto* eSLM37 = makeEdit({"SLM37", C, "", Ime::Alpha}, cb);
    auto* eSLM32 = makeEdit({"SLM32", C, "", Ime::Hangul, 56}, cb);
    auto* eSLM33 = makeEdit({"SLM33", C, "", Ime::Hangul, 56}, cb);
    auto* eSLM31 = makeEdit({"SLM31", C, "999-999", Ime::Alpha}, cb);
    CheckBoxSLM80 = new QCheckBox(QStringLiteral("도로명"), cb);
    CheckBoxSLM80->setObjectName("CheckBoxSLM80");
    CheckBoxSLM80->installEventFilter(this);
    auto* eTBM03 = makeEdit({"TBM03", C, "", Ime::Alpha, 10}, cb);
    auto* eTBM04 = makeEdit({"TBM04", C, "9,999,999", Ime::Alpha, 7}, cb);
    auto* eTBM11 = makeEdit({"TBM11", C, "9,999,999", Ime::Alpha, 7}, cb);
    auto* eTBM05 = makeEdit({"TBM05", C, "99,999,999", Ime::Alpha, 10}, cb);
    for (TxEdit* e : {eTBM03, eTBM04, eTBM11, eTBM05}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setColor(kReadOnlyColour);
    }

    cg->addWidget(cap("SLM05", "고객번호", cb), 0, 0);
    row(cg, 0, 1, {eSLM05, cap("SLM07", "*등록일자", cb), eSLM07, cap("SLM04", "*고객분류", cb),
                   eSLM04});
    cg->addWidget(cap("SLM01", "*고 객 명", cb), 1, 0);
    row(cg, 1, 1, {eSLM01, cap("SLM24", "*부 서 명", cb), eSLM24});
    cg->addWidget(cap("SLM02", "담 당 자", cb), 2, 0);
    row(cg, 2, 1, {eSLM02, cap("SLM12", "휴 대 폰", cb), eSLM12});
    cg->addWidget(cap("TBM21", "위치설명", cb), 3, 0);
    row(cg, 3, 1, {eTBM21});
    row(cg, 4, 1, {eTBM22});
    row(cg, 5, 1, {eTBM23});
    cg->addWidget(cap("SLM34", "전화번호", cb), 6, 0);
    row(cg, 6, 1, {eSLM34, eSLM35, eSLM36});
    cg->addWidget(cap("SLM27", "기타전화", cb), 7, 0);
    row(cg, 7, 1, {eSLM27, eSLM28, eSLM37});
    cg->addWidget(cap("SLM32", "주    소", cb), 8, 0);
    row(cg, 8, 1, {eSLM32});
    row(cg, 9, 1, {eSLM33});
    cg->addWidget(cap("SLM31", "우편번호", cb), 10, 0);
    row(cg, 10, 1, {eSLM31, CheckBoxSLM80});
    cg->addWidget(cap("TBM03", "최종이용", cb), 11, 0);
    row(cg, 11, 1, {eTBM03, cap("TBM04", "횟수", cb), eTBM04, cap("TBM11", "포인트", cb), eTBM11,
                    cap("TBM05", "누적금액", cb), eTBM05});
    cg->setColumnStretch(1, 1);

    // Order block.
    GroupBoxOrder = new QGroupBox(QString::fromUtf8(kOrderNewCaption), this);
    GroupBoxOrder->setObjectName("GroupBoxOrder");
    auto* og = new QGridLayout(GroupBoxOrder);
    og->setContentsMargins(6, 2, 6, 3);
    og->setHorizontalSpacing(6);
    og->setVerticalSpacing(1);
    QWidget* ob = GroupBoxOrder;
    auto* eTSD40 = makeEdit({"TSD40", D}, ob);
    auto* eTSD03 = makeEdit({"TSD03", D, "99:99", Ime::Alpha}, ob);
    auto* eTSD79 = makeEdit({"TSD79", D}, ob);
    auto* eTSD31 = makeEdit({"TSD31", D, "", Ime::Hangul, 20}, ob);
    auto* eTSD32 = makeEdit({"TSD32", D, "9,999,999", Ime::Alpha, 4}, ob);
    auto* eTSD30 = makeEdit({"TSD30", D, "9,999,999", Ime::Alpha, 6}, ob);
    auto* eTSD11 = makeEdit({"TSD11", D}, ob);
    auto* eTSD12 = makeEdit({"TSD12", D}, ob);
    auto* eTSD13 = makeEdit({"TSD13", D, "", Ime::Alpha}, ob);
    auto* eTSD21 = makeEdit({"TSD21", D}, ob);
    auto* eTSD22 = makeEdit({"TSD22", D}, ob);
    auto* eTSD23 = makeEdit({"TSD23", D, "", Ime::Alpha}, ob);
    auto* eTSD36 = makeEdit({"TSD36", D, "9,999,999", Ime::Alpha, 9}, ob);
    auto* eTSD38 = makeEdit({"TSD38", D, "", Ime::Hangul, 20}, ob);
    auto* eTSD37 = makeEdit({"TSD37", D, "9,999,999", Ime::Alpha, 9}, ob);
    auto* eTSD10 = makeEdit({"TSD10", D, "9,999,999", Ime::Alpha, 9}, ob);
    auto* eTSD42 = makeEdit({"TSD42", D}, ob);
    auto* eTSD04 = makeEdit({"TSD04", D}, ob);
    auto* eTSD41 = makeEdit({"TSD41", D}, ob);
    auto* eTSD05 = makeEdit({"TSD05", D}, ob);
    auto* eTSD35 = makeEdit({"TSD35", D, "", Ime::Alpha}, ob);
    auto* eTSD44 = makeEdit({"TSD44", D, "99:99", Ime::Alpha}, ob);
    auto* eTSD45 = makeEdit({"TSD45", D, "99:99", Ime::Alpha}, ob);
    for (TxEdit* e : {eTSD30, eTSD32}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setColor(kReadOnlyColour);
    }
    eTSD10->setColor(QColor(255, 255, 225));

    og->addWidget(cap("TSD40", "*접 수 자", ob), 0, 0);
    row(og, 0, 1, {eTSD40, cap("TSD03", "접수시간", ob), eTSD03, cap("TSD79", "접수회선", ob),
                   eTSD79});
    og->addWidget(cap("TSD31", "*사은품", ob), 1, 0);
    row(og, 1, 1, {eTSD31, cap("TSD32", "수량", ob), eTSD32, cap("TSD30", "포인트", ob), eTSD30});
    og->addWidget(cap("TSD11", "*출 발 지", ob), 2, 0);
    row(og, 2, 1, {eTSD11, cap("TSD13", "전화", ob), eTSD13});
    row(og, 3, 1, {eTSD12});
    og->addWidget(cap("TSD21", "*도 착 지", ob), 4, 0);
    row(og, 4, 1, {eTSD21, cap("TSD23", "전화", ob), eTSD23});
    row(og, 5, 1, {eTSD22});
    LabelResult = new QLabel(QString::fromUtf8(kRouteHint), ob);
    LabelResult->setObjectName("LabelResult");
    {
        QPalette p = LabelResult->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 160));
        LabelResult->setPalette(p);
    }
    og->addWidget(LabelResult, 6, 0, 1, 2);
    og->addWidget(cap("TSD36", "기본요금", ob), 7, 0);
    row(og, 7, 1, {eTSD36, cap("TSD38", "*추가요금내역", ob), eTSD38});
    og->addWidget(cap("TSD37", "추가요금", ob), 8, 0);
    row(og, 8, 1, {eTSD37, cap("TSD10", "배달운임", ob), eTSD10, cap("TSD42", "*배달품목", ob),
                   eTSD42});
    og->addWidget(cap("TSD04", "배달내역", ob), 9, 0);
    row(og, 9, 1, {eTSD04});
    row(og, 10, 1, {eTSD41});
    og->addWidget(cap("TSD05", "*배달자명", ob), 11, 0);
    row(og, 11, 1, {eTSD05, cap("TSD35", "휴대폰", ob), eTSD35, cap("TSD44", "*예약시간", ob), eTSD44,
                    cap("TSD45", "알람시간", ob), eTSD45});
    og->setColumnStretch(1, 1);

    // Memo, history and buttons.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->installEventFilter(this);
    Memo1->setFixedHeight(150);
    {
        QFont f = Memo1->font();
        f.setPointSize(10);
        Memo1->setFont(f);
    }
    history_ = new HistoryModel(this);
    ListBoxTSH = new QTableView(this);
    ListBoxTSH->setObjectName("ListBoxTSH");
    ListBoxTSH->setModel(history_);
    ListBoxTSH->horizontalHeader()->setVisible(false);
    ListBoxTSH->horizontalHeader()->setStretchLastSection(true);
    ListBoxTSH->verticalHeader()->setVisible(false);
    ListBoxTSH->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListBoxTSH->verticalHeader()->setDefaultSectionSize(15);
    ListBoxTSH->setShowGrid(false);
    ListBoxTSH->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBoxTSH->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxTSH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxTSH->setWordWrap(false);
    ListBoxTSH->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBoxTSH->installEventFilter(this);
    {
        QFont f;
        f.setFamilies({QStringLiteral("굴림체"), QStringLiteral("GulimChe"),
                       QStringLiteral("NanumGothicCoding"), QStringLiteral("D2Coding")});
        f.setStyleHint(QFont::TypeWriter);
        f.setPointSize(9);
        ListBoxTSH->setFont(f);
        const int w = QFontMetrics(f).horizontalAdvance(QString(66, QLatin1Char('0'))) + 24;
        ListBoxTSH->setFixedWidth(w);
        Memo1->setFixedWidth(w);
    }
    connect(ListBoxTSH, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { takeHistoryRow(i.row()); });

    const auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    SpeedButtonImag = button("그림[F5]  ", "SpeedButtonImag");
    SpeedButtonMisu = button("미수내역[F6]", "SpeedButtonMisu");
    SpeedButtonHist = button("거래내역[F7]", "SpeedButtonHist");
    SpeedButtonMemo = button("메 모 장[F8] ", "SpeedButtonMemo");
    SpeedButtonFamo = button("유명한곳[F9]", "SpeedButtonFamo");
    BitBtnSaveOK = button("저장[F12]  ", "BitBtnSaveOK");
    BitBtnCancel = button("취소[F4]  ", "BitBtnCancel");
    {
        QFont f = BitBtnSaveOK->font();
        f.setBold(true);
        BitBtnSaveOK->setFont(f);
        BitBtnSaveOK->setMinimumHeight(36);
        BitBtnCancel->setMinimumHeight(36);
    }

    connect(SpeedButtonImag, &QPushButton::clicked, this, [this] {
        readForm();
        if (ctx_.hooks.showPicture)
            ctx_.hooks.showPicture(this, form_.customerNumber, form_.customer.SLM01,
                                   form_.customer.SLM32, form_.customer.SLM33);
        SpeedButtonImag->setText(q(pictureCaption(ctx_.dataFolder, form_.customerNumber)));
    });
    connect(SpeedButtonMisu, &QPushButton::clicked, this, [this] {
        readForm();
        if (ctx_.hooks.showReceivables)
            ctx_.hooks.showReceivables(this, form_.customer.SLM01, form_.customerNumber);
    });
    connect(SpeedButtonHist, &QPushButton::clicked, this, [this] {
        readForm();
        if (ctx_.hooks.showHistory)
            ctx_.hooks.showHistory(this, form_.customer.SLM01, form_.customerNumber);
    });
    connect(SpeedButtonMemo, &QPushButton::clicked, this, [this] { editMemo(); });
    connect(SpeedButtonFamo, &QPushButton::clicked, this, [this] { pickFamous({}); });
    connect(BitBtnSaveOK, &QPushButton::clicked, this, [this] { save(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { askCancel(); });
    connect(CheckBoxSLM80, &QCheckBox::clicked, this, [this] { roadNameToggled(); });

    auto* side = new QGridLayout;
    side->setSpacing(4);
    side->addWidget(SpeedButtonImag, 0, 0);
    side->addWidget(SpeedButtonMisu, 0, 1);
    side->addWidget(SpeedButtonHist, 0, 2);
    side->addWidget(SpeedButtonMemo, 1, 0);
    side->addWidget(SpeedButtonFamo, 1, 1);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(BitBtnSaveOK);
    saveRow->addWidget(BitBtnCancel);

    auto* memoTitle = new QLabel(QStringLiteral("고객메모 [Alt+M]"), this);
    auto* historyTitle = new QLabel(QStringLiteral("과거 이용내역 (더블클릭하면 가져옵니다)"), this);
    auto* right = new QVBoxLayout;
    right->addWidget(memoTitle);
    right->addWidget(Memo1);
    right->addWidget(historyTitle);
    right->addWidget(ListBoxTSH, 1);
    right->addLayout(side);
    right->addLayout(saveRow);

    auto* left = new QVBoxLayout;
    left->addWidget(GroupBoxCustomer);
    left->addWidget(GroupBoxOrder);

    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(right);
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: creation order, which is the order the fields are listed.
    QWidget* previous = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{
             eSLM05, eSLM07, eSLM04, eSLM01, eSLM24, eSLM02, eSLM12, eTBM21, eTBM22, eTBM23,
             eSLM34, eSLM35, eSLM36, eSLM27, eSLM28, eSLM37, eSLM32, eSLM33, eSLM31,
             CheckBoxSLM80, eTSD40, eTSD03, eTSD79, eTSD31, eTSD11, eTSD12, eTSD13, eTSD21,
             eTSD22, eTSD23, eTSD36, eTSD38, eTSD37, eTSD10, eTSD42, eTSD04, eTSD41, eTSD05,
             eTSD35, eTSD44, eTSD45, Memo1}) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
}

// ---- showing ----

bool TFormTSDayMenu::start() {
    try {
        set_ = readTTSSet(ctx_.programFolder);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    try {
        openTables();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    const std::string log = dataLog(ctx_.dataFolder);
    operatorName_ = passwordsOff(log) ? std::string() : operatorName(programLog_, log);
    windowColour_ = qd::ui::windowColourOf(programLog_);

    // What the settings fix for the whole life of the window.
    const bool hot = set_.routeFaresUsed();
    caption("TSD11")->setText(hot ? QStringLiteral("*출 발 지") : QStringLiteral("출 발 지"));
    caption("TSD11")->setHot(hot);
    caption("TSD21")->setText(hot ? QStringLiteral("*도 착 지") : QStringLiteral("도 착 지"));
    caption("TSD21")->setHot(hot);

    try {
        load();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    if (!form_.newOrder) opened_ = findLiveOrder(day_, form_.orderNumber);
    qd::ui::restoreWindowPosition(this, programLog_, kOrderWindowPlace, 210, 160, false);
    started_ = true;
    return true;
}

OrderDraft TFormTSDayMenu::draft() {
    readForm();
    OrderDraft d;
    d.form = form_;
    if (!form_.newOrder) d.opened = opened_;
    return d;
}

void TFormTSDayMenu::fillFromDraft(const OrderDraft& draft) {
    const OrderForm loaded = form_;
    form_ = draft.form;
    // What the load found now stands: a change whose order is gone is a new
    // order, a new customer has the number free now, the figures, the road
    // name box's stored state and the driver are today's.
    form_.newOrder = loaded.newOrder;
    form_.orderNumber = loaded.orderNumber;
    form_.newCustomer = loaded.newCustomer;
    if (form_.newCustomer) form_.customerNumber = loaded.customerNumber;
    form_.storedSLM80 = loaded.storedSLM80;
    form_.lastVisit = loaded.lastVisit;
    form_.count = loaded.count;
    form_.amount = loaded.amount;
    form_.points = loaded.points;
    form_.loadedDriver = loaded.loadedDriver;
    // The memo: the typed one only when it was changed in the window, else
    // the memo file as it is now.
    form_.memo = draft.form.memo != draft.form.loadedMemo ? draft.form.memo : loaded.memo;
    form_.loadedMemo = loaded.loadedMemo;
    if (!form_.newOrder && draft.opened) opened_ = draft.opened;
    showForm();
    showLook();
    showHistory();
}

void TFormTSDayMenu::closeWithoutQuestion() {
    closing_ = true;
    close();
}

void TFormTSDayMenu::openTables() {
    const std::string& data = ctx_.dataFolder;
    openTable(tbm_, TableId::Customers, data, false);
    tbm_.setOrder("SLM05");
    tbm_.goBottom();
    openTable(tsh_, TableId::OrderHistory, data, false);
    openTable(dra_, TableId::RouteFares, data, false);
    openTable(tbd_, TableId::Drivers, data, false);
    openTable(gifts_, TableId::Gifts, data, false);
    openDay(day_, data, false, form_.orderDate);
}

void TFormTSDayMenu::load(bool addCaller) {
    const OrderFormLoad r =
        loadOrderForm(form_, tbm_, day_, set_, ctx_.dataFolder, operatorName_);
    markedCaller_.clear();
    addedCaller_.clear();
    if (addCaller) addedCaller_ = addCallerNumber(form_.customer, form_.searchText);
    showForm();
    showLook();
    showHistory();
    if (r.customerMissing) qd::ui::databaseFailure(false, this);
    if (r.orderMissing) qd::ui::inform(QString::fromUtf8(kOrderMissingNotice), this);
    const OrderFormLook look = orderFormLook(form_, set_);
    focusField(look.focus, true);
}

void TFormTSDayMenu::showForm() {
    setText("SLM05", form_.customerNumber);
    for (const auto& [field, member] : customerTexts()) setText(field, form_.customer.*member);
    CheckBoxSLM80->setChecked(form_.roadName);
    setText("TBM03", form_.lastVisit);
    setText("TBM04", std::to_string(form_.count));
    setText("TBM05", std::to_string(form_.amount));
    setText("TBM11", std::to_string(form_.points));
    Memo1->setPlainText(q(form_.memo));
    for (const auto& [field, member] : orderTexts()) setText(field, form_.order.*member);
    for (const auto& [field, member] : orderNumbers())
        setText(field, std::to_string(form_.order.*member));
}

void TFormTSDayMenu::showLook() {
    const OrderFormLook look = orderFormLook(form_, set_);
    GroupBoxCustomer->setTitle(q(look.customerCaption));
    GroupBoxOrder->setTitle(q(look.orderCaption));
    qd::ui::paintWindowColour(
        this, look.newCustomerColour ? fromColourNumber(kNewCustomerColour) : windowColour_);

    TxEdit* number = edit("SLM05");
    number->setReadOnly(!look.customerNumberEditable);
    number->setFocusPolicy(look.customerNumberEditable ? Qt::StrongFocus : Qt::NoFocus);
    number->setColor(look.customerNumberEditable ? QColor(Qt::white) : kReadOnlyColour);

    for (QPushButton* b : {SpeedButtonImag, SpeedButtonMisu, SpeedButtonHist, SpeedButtonMemo})
        b->setEnabled(look.customerButtons);
    if (!ctx_.hooks.showPicture) SpeedButtonImag->setEnabled(false);
    if (!ctx_.hooks.showReceivables) SpeedButtonMisu->setEnabled(false);
    if (!ctx_.hooks.showHistory) SpeedButtonHist->setEnabled(false);
    SpeedButtonImag->setText(q(pictureCaption(ctx_.dataFolder, form_.customerNumber)));

    const QColor red(Qt::red), black(Qt::black);
    for (const char* f : {"SLM01", "SLM24", "SLM34", "SLM12"}) {
        QPalette p = caption(f)->palette();
        p.setColor(QPalette::WindowText, look.duplicateCaptionsRed ? red : black);
        caption(f)->setPalette(p);
    }

    caption("TSD38")->setText(q(look.extraFareCaption));
    caption("TSD38")->setHot(look.extraFareHot);

    for (const char* f : {"SLM31"}) {
        edit(f)->setVisible(look.postcodeVisible);
        caption(f)->setVisible(look.postcodeVisible);
    }

    const auto editable = [](TxEdit* e, bool on) {
        e->setReadOnly(!on);
        e->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
        e->setColor(on ? QColor(Qt::white) : kReadOnlyColour);
    };
    editable(edit("TSD12"), look.secondLinesEditable);
    editable(edit("TSD22"), look.secondLinesEditable);
    editable(edit("TSD13"), look.telephonesEditable);
    editable(edit("TSD23"), look.telephonesEditable);

    bool giftRed = false;
    try {
        giftRed = giftCaptionRed(gifts_, form_.points);
    } catch (const std::exception&) {
        giftRed = false;
    }
    {
        QPalette p = caption("TSD31")->palette();
        p.setColor(QPalette::WindowText, giftRed ? red : black);
        caption("TSD31")->setPalette(p);
        caption("TSD31")->setProperty("red", giftRed);
    }

    // The caller's number, and a number just added to the customer.
    for (const char* f : {"SLM34", "SLM35", "SLM36", "SLM27", "SLM28", "SLM37", "SLM12"}) {
        edit(f)->setColor(Qt::white);
        QPalette p = edit(f)->palette();
        p.setColor(QPalette::Text, Qt::black);
        edit(f)->setPalette(p);
    }
    markedCaller_ = look.callerMark;
    if (!markedCaller_.empty()) edit(markedCaller_)->setColor(fromColourNumber(kCallerMarkColour));
    if (!addedCaller_.empty()) {
        TxEdit* e = edit(addedCaller_);
        e->setColor(Qt::red);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, Qt::white);
        e->setPalette(p);
    }
    LabelResult->setText(QString::fromUtf8(kRouteHint));
}

void TFormTSDayMenu::showHistory() {
    std::vector<HistoryRow> rows;
    if (!form_.newCustomer) rows = historyRows(tsh_, form_.customerNumber, set_.TSS_HisOn);
    history_->setRows(std::move(rows));
    if (history_->rowCount() > 0) ListBoxTSH->selectRow(0);
}

void TFormTSDayMenu::setText(const std::string& field, const std::string& value) {
    TxEdit* e = edit(field);
    if (!e) return;
    if (showsPhone(field)) {
        // The edit shows the phone as every window does; the form keeps the
        // field's own form as long as the operator leaves it as shown.
        storedPhones_[field] = value;
        e->setText(q(displayPhone(value)));
        return;
    }
    e->setText(q(value));
}

std::string TFormTSDayMenu::text(const std::string& field) const {
    const TxEdit* e = edit(field);
    if (!e) return {};
    const std::string t = s(e->text());
    if (showsPhone(field)) {
        auto it = storedPhones_.find(field);
        return phoneToStore(t, it == storedPhones_.end() ? std::string() : it->second);
    }
    if (e->pictureKind() == controls::PictureKind::Input) return pictureValue(t);
    if (e->pictureKind() == controls::PictureKind::Numeric) return trim(t);
    return trimRight(t);
}

long long TFormTSDayMenu::number(const std::string& field) const {
    return numberFromText(text(field));
}

void TFormTSDayMenu::readForm() {
    form_.customerNumber = text("SLM05");
    for (const auto& [field, member] : customerTexts()) form_.customer.*member = text(field);
    form_.roadName = CheckBoxSLM80->isChecked();
    form_.memo = s(Memo1->toPlainText());
    for (const auto& [field, member] : orderTexts()) form_.order.*member = text(field);
    for (const auto& [field, member] : orderNumbers()) form_.order.*member = number(field);
}

const OrderForm& TFormTSDayMenu::form() {
    readForm();
    return form_;
}

void TFormTSDayMenu::focusField(const std::string& field, bool selectAll) {
    TxEdit* e = edit(field);
    if (!e) return;
    e->setFocus(Qt::OtherFocusReason);
    if (selectAll) e->selectAll();
}

// ---- keys and events ----

void TFormTSDayMenu::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const auto clickIfOn = [](QPushButton* b) {
        if (b->isEnabled()) b->click();
    };
    switch (key) {
        case Qt::Key_F12: save(); return;
        case Qt::Key_F4:
        case Qt::Key_Escape: askCancel(); return;
        case Qt::Key_F5: clickIfOn(SpeedButtonImag); return;
        case Qt::Key_F6: clickIfOn(SpeedButtonMisu); return;
        case Qt::Key_F7: clickIfOn(SpeedButtonHist); return;
        case Qt::Key_F8: clickIfOn(SpeedButtonMemo); return;
        case Qt::Key_F9: clickIfOn(SpeedButtonFamo); return;
        case Qt::Key_M:
            if (event->modifiers() & Qt::AltModifier) {
                goToMemo();
                return;
            }
            break;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

bool TFormTSDayMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool windowKey = k == Qt::Key_F12 || k == Qt::Key_F4 || k == Qt::Key_Escape ||
                               (k >= Qt::Key_F5 && k <= Qt::Key_F9) ||
                               (k == Qt::Key_M && (key->modifiers() & Qt::AltModifier));
        if (windowKey) {
            keyPressEvent(key);
            return true;
        }
        if (watched == CheckBoxSLM80 && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            focusNextChild();  // Space ticks the box; Enter moves on like an edit
            return true;
        }
        auto it = fieldOf_.find(watched);
        if (it != fieldOf_.end()) {
            const std::string& field = it->second;
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                if (enterIn(field)) return true;
            } else if (k == Qt::Key_Minus && (key->modifiers() & Qt::AltModifier) &&
                       (key->modifiers() & Qt::KeypadModifier) &&
                       (field == "TBM21" || field == "TBM22" || field == "TBM23")) {
                TxEdit* e = edit(field);
                e->setText(q(withArrow(s(e->text()))));
                e->setCursorPosition(static_cast<int>(e->text().size()));
                return true;
            }
        } else if (watched == ListBoxTSH && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            takeHistoryRow(ListBoxTSH->currentIndex().row());
            return true;
        }
    } else if (watched == CheckBoxSLM80 &&
               (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The box shows it has the focus the way the edits do.
        const bool in = event->type() == QEvent::FocusIn;
        QPalette p = CheckBoxSLM80->palette();
        p.setColor(QPalette::Window, in ? TxEdit::focusColor() : palette().color(QPalette::Window));
        CheckBoxSLM80->setPalette(p);
        CheckBoxSLM80->setAutoFillBackground(in);
    } else if (event->type() == QEvent::FocusIn) {
        auto it = fieldOf_.find(watched);
        if (it != fieldOf_.end()) {
            const std::string field = it->second;
            QTimer::singleShot(0, this, [this, field] { entered(field); });
        }
    } else if (event->type() == QEvent::FocusOut) {
        auto it = fieldOf_.find(watched);
        if (it != fieldOf_.end() && started_) left(it->second);
    }
    return QWidget::eventFilter(watched, event);
}

void TFormTSDayMenu::closeEvent(QCloseEvent* event) {
    if (!saved_ && !closing_ && started_) {
        if (!qd::ui::ask(QString::fromUtf8(kCancelQuestion), this)) {
            event->ignore();
            return;
        }
    }
    closing_ = true;
    if (started_) qd::ui::saveWindowPosition(this, programLog_, kOrderWindowPlace);
    for (Table* t : {&tbm_, &tsh_, &dra_, &tbd_, &gifts_, &day_}) {
        try {
            if (t->isOpen()) t->close();
        } catch (const std::exception&) {
        }
    }
    event->accept();
    refocusOtherWindow();
}

void TFormTSDayMenu::refocusOtherWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<TFormTSDayMenu*>(w);
        if (other && other != this && other->isVisible() && !other->isModal() &&
            other->objectName().startsWith(QStringLiteral("DayForm"))) {
            other->activateWindow();
            other->raise();
            return;
        }
    }
}

void TFormTSDayMenu::askCancel() {
    if (!qd::ui::ask(QString::fromUtf8(kCancelQuestion), this)) return;
    closing_ = true;
    close();
}

// ---- field actions ----

bool TFormTSDayMenu::enterIn(const std::string& field) {
    // The Enter after an empty list's notice moves on instead of asking the
    // list again.
    if (std::exchange(noticedField_, std::string()) == field && !field.empty()) return false;
    readForm();
    const std::string t = text(field);
    if ((field == "SLM01" || field == "SLM24" || field == "SLM34" || field == "SLM35" ||
         field == "SLM36" || field == "SLM12") &&
        wantsDuplicateCheck(form_, set_, field, t)) {
        duplicateCheck(t);
        return form_.newCustomer ? false : true;
    }
    if (field == "SLM07" && t.empty()) {
        pickDate();
        return true;
    }
    if (field == "SLM04" && isBlank(t)) {
        pickCategory();
        return true;
    }
    if (field == "SLM31" && isBlank(form_.customer.SLM32) && ctx_.hooks.lookupPostcode) {
        lookupPostcode();
        return true;
    }
    if (field == "SLM32" && edit("SLM31")->isVisible() && ctx_.hooks.lookupAddress) {
        lookupAddress();
        return true;
    }
    if (field == "TSD40" && isBlank(t)) {
        pickOperator();
        return true;
    }
    if (field == "TSD31" && isBlank(t) && caption("TSD31")->property("red").toBool()) {
        pickGift();
        return true;
    }
    if (field == "TSD11" && set_.routeFaresUsed()) {
        pickOrigin(true);
        return true;
    }
    if (field == "TSD21" && set_.routeFaresUsed()) {
        pickDestination(true);
        return true;
    }
    if (field == "TSD22" && set_.TSS_3ndSave) {
        pickFamous(t);
        return true;
    }
    if (field == "TSD38" && isBlank(t) && caption("TSD38")->hot()) {
        pickExtraFare();
        return true;
    }
    if (field == "TSD42" && isBlank(t)) {
        pickItem();
        return true;
    }
    if (field == "TSD05") {
        pickDriver(t);
        return true;
    }
    return false;
}

void TFormTSDayMenu::entered(const std::string& field) {
    TxEdit* e = edit(field);
    if (!e || !e->hasFocus()) return;
    if (field == "SLM12") {
        e->setSelection(2, 12);
    } else if (field == "SLM33" || field == "TBM22") {
        if (e->text().startsWith(QLatin1Char('('))) e->setSelection(0, 1);
    }
}

void TFormTSDayMenu::left(const std::string& field) {
    TxEdit* e = edit(field);
    if (!e) return;
    if (showsPhone(field)) {
        const std::string stored = text(field);
        if (q(displayPhone(stored)) != e->text()) setText(field, stored);
        else storedPhones_[field] = stored;
    } else if (field == "SLM05") {
        const std::string t = trim(s(e->text()));
        if (!t.empty()) e->setText(q(customerKey(t)));
    } else if (field == "TSD36" || field == "TSD37") {
        readForm();
        updateDeliveryFare(form_);
        setText("TSD10", std::to_string(form_.order.TSD10));
    }
}

void TFormTSDayMenu::captionClicked(const std::string& field) {
    readForm();
    if (field == "SLM01" || field == "SLM24") {
        copyCustomer(text(field));
    } else if (field == "SLM07") {
        pickDate();
    } else if (field == "SLM04") {
        pickCategory();
    } else if (field == "TSD40") {
        pickOperator();
    } else if (field == "TSD31") {
        pickGift();
    } else if (field == "TSD11") {
        if (set_.routeFaresUsed()) pickOrigin(false);
    } else if (field == "TSD21") {
        if (set_.TSS_2ndAddr && set_.TSS_2ndUse && !set_.TSS_3ndSave) {
            setText("TSD21", trim(form_.customer.SLM32));
            setText("TSD22", trim(form_.customer.SLM33));
        } else if (set_.routeFaresUsed()) {
            pickDestination(false);
        }
    } else if (field == "TSD38") {
        if (caption("TSD38")->hot()) pickExtraFare();
    } else if (field == "TSD42") {
        pickItem();
    } else if (field == "TSD05") {
        pickDriver({});
    } else if (field == "TSD44") {
        pickReservation();
    }
}

// ---- routes and fares ----

void TFormTSDayMenu::lookupFare() {
    readForm();
    const FareLookup f = qd::lookupFare(dra_, set_, form_.order.TSD11, form_.order.TSD21,
                                        form_.order.TSD36, form_.order.TSD37);
    if (!f.looked) return;
    form_.order.TSD36 = f.baseFare;
    form_.order.TSD10 = f.delivery;
    setText("TSD36", std::to_string(f.baseFare));
    setText("TSD10", std::to_string(f.delivery));
    LabelResult->setText(q(f.caption));
}

void TFormTSDayMenu::pickOrigin(bool filtered) {
    readForm();
    TFormDRDayAutoFrom w(place(), filtered ? trim(form_.order.TSD11) : std::string(), this);
    if (w.tableEmpty()) {
        noticeEmptyList(QStringLiteral("구간요금"), "TSD11");
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD11", w.chosen());
    try {
        if (!set_.TSS_BaseOk) lookupFare();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    focusField("TSD21");
}

void TFormTSDayMenu::pickDestination(bool filtered) {
    readForm();
    TFormDRDayAutoTo w(place(), trim(form_.order.TSD11),
                       filtered ? trim(form_.order.TSD21) : std::string(), this);
    if (w.tableEmpty()) {
        noticeEmptyList(QStringLiteral("구간요금"), "TSD21");
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD21", w.chosen());
    try {
        if (!set_.TSS_BaseOk) lookupFare();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    focusField(edit("TSD22")->focusPolicy() == Qt::NoFocus ? "TSD36" : "TSD22");
}

void TFormTSDayMenu::pickFamous(const std::string& text) {
    TFormTSFamous w(place(), text, this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("유명한곳"), "TSD22");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 4) return;
    const auto& v = w.chosen();
    readForm();
    form_.order.TSD22 = v[0];
    form_.order.TSD21 = v[1];
    form_.order.TSD38 = v[2];
    form_.order.TSD37 = numberFromText(v[3]);
    try {
        const FareLookup f =
            qd::lookupFare(dra_, set_, form_.order.TSD11, form_.order.TSD21, form_.order.TSD36,
                           form_.order.TSD37, RouteWays::ForwardOnly);
        if (f.looked) {
            form_.order.TSD36 = f.baseFare;
            if (f.route.found) LabelResult->setText(q(f.caption));
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    updateDeliveryFare(form_);
    for (const char* f : {"TSD21", "TSD22", "TSD38"})
        for (const auto& [field, member] : orderTexts())
            if (std::string(field) == f) setText(f, form_.order.*member);
    setText("TSD37", std::to_string(form_.order.TSD37));
    setText("TSD36", std::to_string(form_.order.TSD36));
    setText("TSD10", std::to_string(form_.order.TSD10));
}

void TFormTSDayMenu::takeHistoryRow(int row) {
    const HistoryRow* r = history_->row(row);
    if (!r || r->recNo <= 0) return;
    readForm();
    try {
        tsh_.go(r->recNo);
        takeEarlierOrder(form_, tsh_, set_, ctx_.dataFolder);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    for (const char* f : {"TSD11", "TSD12", "TSD13", "TSD21", "TSD22", "TSD23", "TSD38"})
        for (const auto& [field, member] : orderTexts())
            if (std::string(field) == f) setText(f, form_.order.*member);
    for (const char* f : {"TSD36", "TSD37", "TSD10"})
        for (const auto& [field, member] : orderNumbers())
            if (std::string(field) == f) setText(f, std::to_string(form_.order.*member));
    focusField("TSD36", true);
}

// ---- pick lists ----

void TFormTSDayMenu::noticeEmptyList(const QString& list, const std::string& field) {
    qd::ui::inform(emptyListText(list), this);
    noticedField_ = field;
}

void TFormTSDayMenu::pickCategory() {
    TFormTSItem6 w(place(), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("고객분류"), "SLM04");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().empty()) return;
    setText("SLM04", w.chosen()[0]);
    focusField("SLM01");
}

void TFormTSDayMenu::pickItem() {
    TFormTSItem7 w(place(), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("배달품목"), "TSD42");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().empty()) return;
    setText("TSD42", w.chosen()[0]);
    focusField("TSD04");
}

void TFormTSDayMenu::pickExtraFare() {
    TFormTSACostSel w(place(), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("추가요금내역"), "TSD38");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 2) return;
    readForm();
    form_.order.TSD38 = w.chosen()[0];
    form_.order.TSD37 = numberFromText(w.chosen()[1]);
    updateDeliveryFare(form_);
    setText("TSD38", form_.order.TSD38);
    setText("TSD37", std::to_string(form_.order.TSD37));
    setText("TSD10", std::to_string(form_.order.TSD10));
    focusField("TSD37");
}

void TFormTSDayMenu::pickDriver(const std::string& text) {
    std::optional<std::pair<std::string, std::string>> chosen;
    if (ctx_.hooks.pickDriver) {
        chosen = ctx_.hooks.pickDriver(this, text);
    } else {
        DriverListWindow w(place(), text, this);
        if (w.tableEmpty()) {
            noticeEmptyList(QStringLiteral("배달자"), "TSD05");
            return;
        }
        if (w.exec() == QDialog::Accepted && w.chosen().size() >= 2)
            chosen = std::make_pair(w.chosen()[0], w.chosen()[1]);
    }
    if (!chosen) return;
    setText("TSD05", trim(chosen->first));
    setText("TSD35", chosen->second);
    focusField("TSD35");
}

void TFormTSDayMenu::pickOperator() {
    // The office's operators: column ASM19 of the phrase table.
    bool empty = true;
    try {
        Table t;
        openTable(t, TableId::Phrases, ctx_.dataFolder, false);
        if (t.fieldIndex("ASM19") >= 0)
            for (const std::string& v : phrases::readColumn(t, "ASM19"))
                if (!isBlank(v)) empty = false;
    } catch (const std::exception&) {
        // told as an empty list
    }
    if (empty) {
        noticeEmptyList(QStringLiteral("접수자"), "TSD40");
        return;
    }
    phrases::TxTable request;
    if (!phrases::ui::pickPhrase(this, {ctx_.programFolder, ctx_.dataFolder}, request, "ASM19")) return;
    setText("TSD40", request.chosen);
    focusField("TSD03");
}

void TFormTSDayMenu::pickGift() {
    readForm();
    TFormTSPointSel w(place(), form_.points, std::max<long long>(form_.order.TSD32, 1), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("사은품"), "TSD31");
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD31", w.giftName());
    setText("TSD32", std::to_string(w.quantity()));
    setText("TSD30", std::to_string(w.points()));
    focusField("TSD11");
}

void TFormTSDayMenu::pickReservation() {
    readForm();
    TFormTSDayMenuAlarm w(form_.order.TSD03, form_.order.TSD44, form_.order.TSD45, this);
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD44", w.reservation());
    setText("TSD45", w.alarm());
}

void TFormTSDayMenu::pickDate() {
    const auto d = qd::ui::PickDate(this, text("SLM07"));
    if (!d) return;
    setText("SLM07", *d);
    focusField("SLM04");
}

void TFormTSDayMenu::copyCustomer(const std::string& text) {
    customers::ui::TFormTSGuestCopy w({ctx_.programFolder, ctx_.dataFolder}, text, this);
    if (w.exec() != QDialog::Accepted) return;
    const Customer v = w.chosen();
    setText("SLM24", v.SLM24);
    setText("SLM02", v.SLM02);
    setText("SLM04", v.SLM04);
    setText("SLM32", v.SLM32);
    setText("SLM33", v.SLM33);
    setText("TBM21", v.TBM21);
    setText("TBM22", v.TBM22);
    setText("TBM23", v.TBM23);
    if (set_.TSS_AutoAddr) setText("TSD11", v.SLM32);
}

void TFormTSDayMenu::duplicateCheck(const std::string& text) {
    customers::ui::TFormTSGuestDupe w({ctx_.programFolder, ctx_.dataFolder}, text, this);
    if (w.count() == 0) return;
    if (w.exec() != QDialog::Accepted || w.chosenNumber().empty()) return;
    form_.newOrder = true;
    form_.newCustomer = false;
    form_.customerNumber = w.chosenNumber();
    progress_ = {};
    plan_.reset();
    try {
        load(w.addCallerNumber());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

// ---- customer extras ----

void TFormTSDayMenu::roadNameToggled() {
    readForm();
    const bool ticked = CheckBoxSLM80->isChecked();
    Customer stored;
    if (!form_.newCustomer && findCustomer(tbm_, form_.customerNumber)) stored = loadCustomer(tbm_);
    switch (roadNameToggle(form_.newCustomer, form_.storedSLM80, ticked, form_.customer.SLM32)) {
        case RoadNameShow::Keep: break;
        case RoadNameShow::Convert:
            if (ctx_.hooks.roadNameOf) {
                if (auto a = ctx_.hooks.roadNameOf(trim(form_.customer.SLM32) + " " +
                                                   trim(form_.customer.SLM33))) {
                    setText("SLM31", a->postcode);
                    setText("SLM32", a->address);
                    setText("SLM33", a->second);
                }
            }
            break;
        case RoadNameShow::StoredCurrent:
            if (!form_.newCustomer) {
                setText("SLM31", stored.SLM31);
                setText("SLM32", stored.SLM32);
                setText("SLM33", stored.SLM33);
            }
            break;
        case RoadNameShow::StoredOther:
            setText("SLM31", stored.SLM81);
            setText("SLM32", stored.SLM82);
            setText("SLM33", stored.SLM83);
            break;
    }
    focusField("TSD40");
}

void TFormTSDayMenu::lookupPostcode() {
    readForm();
    AddressFields a{CheckBoxSLM80->isChecked(), form_.customer.SLM31, form_.customer.SLM32,
                    form_.customer.SLM33};
    if (!ctx_.hooks.lookupPostcode(this, a)) return;
    CheckBoxSLM80->setChecked(a.roadName);
    setText("SLM31", a.postcode);
    setText("SLM32", a.address);
    setText("SLM33", a.second);
    edit("SLM32")->setFocus();
    edit("SLM32")->end(false);
}

void TFormTSDayMenu::lookupAddress() {
    readForm();
    AddressFields a{CheckBoxSLM80->isChecked(), form_.customer.SLM31, form_.customer.SLM32,
                    form_.customer.SLM33};
    if (!ctx_.hooks.lookupAddress(this, a)) return;
    CheckBoxSLM80->setChecked(a.roadName);
    setText("SLM31", a.postcode);
    setText("SLM32", a.address);
    setText("SLM33", a.second);
    edit("SLM33")->setFocus();
    edit("SLM33")->setSelection(0, 1);
}

void TFormTSDayMenu::goToMemo() {
    Memo1->setFocus();
    QTextCursor c(Memo1->document());
    if (set_.TSS_GoMemo) {
        const QString first = Memo1->document()->firstBlock().text();
        if (!first.trimmed().isEmpty()) {
            c.movePosition(QTextCursor::Start);
            c.insertBlock();
        }
        c.movePosition(QTextCursor::Start);
    } else {
        const QString last = Memo1->document()->lastBlock().text();
        c.movePosition(QTextCursor::End);
        if (!last.trimmed().isEmpty()) c.insertBlock();
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfBlock);
    }
    Memo1->setTextCursor(c);
}

void TFormTSDayMenu::editMemo() {
    readForm();
    if (isBlank(form_.customerNumber)) return;
    try {
        const std::string path = memoPath(ctx_.dataFolder, form_.customerNumber);
        if (ctx_.hooks.editMemo) {
            ctx_.hooks.editMemo(this, path, Memo1->width(), Memo1->font().pointSize());
        } else {
            MemoEditWindow w(q(loadMemo(ctx_.dataFolder, form_.customerNumber)), 420, this);
            if (w.exec() != QDialog::Accepted) return;
            saveMemo(ctx_.dataFolder, form_.customerNumber, s(w.edit->toPlainText()));
        }
        // The file as it now stands is what this window loaded.
        form_.loadedMemo = loadMemo(ctx_.dataFolder, form_.customerNumber);
        Memo1->setPlainText(q(form_.loadedMemo));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

// ---- saving ----

void TFormTSDayMenu::save() {
    readForm();
    // A save that already wrote a part goes on without asking again.
    if (!progress_.started() && looksUnfinished(form_.order) &&
        !qd::ui::ask(QString::fromUtf8(kUnfinishedQuestion), this))
        return;
    if (!plan_ || !progress_.started()) {
        plan_ = planSaveOrder(form_, set_);
        progress_ = {};
    }
    SaveTables tables;
    tables.dataFolder = ctx_.dataFolder;
    tables.customers = &tbm_;
    tables.history = &tsh_;
    tables.drivers = &tbd_;
    tables.routes = &dra_;
    SaveAnswers answers;
    SaveOutcome out;
    for (;;) {
        out = SaveOrder(*plan_, set_, tables, progress_, answers);
        if (out.status != SaveStatus::DriverChanged) break;
        if (!qd::ui::ask(q(out.message), this)) return;
        answers.acceptedDriver = out.storedDriver;
    }
    for (const std::string& n : out.notices) qd::ui::inform(q(n), this);

    switch (out.status) {
        case SaveStatus::Saved: {
            saved_ = true;
            const bool wasNew = plan_->newOrder;
            const QString number = q(progress_.orderNumber);
            emit orderSaved(number, wasNew, out.printLabel);
            if (ctx_.hooks.orderSaved)
                ctx_.hooks.orderSaved(progress_.orderNumber, wasNew, out.printLabel);
            close();
            return;
        }
        case SaveStatus::CallHasOrder:
            qd::ui::inform(q(out.message), this);
            form_.newOrder = false;
            form_.newCustomer = false;
            form_.orderNumber = out.existingOrder;
            form_.customerNumber = out.existingCustomer;
            progress_ = {};
            plan_.reset();
            try {
                load();
            } catch (const std::exception& e) {
                qd::ui::inform(q(e.what()), this);
            }
            return;
        default:
            qd::ui::inform(q(out.message), this);
            if (!progress_.started()) plan_.reset();
            return;
    }
}

}  // namespace qd::orders::ui
