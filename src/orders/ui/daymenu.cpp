#include "orders/ui/daymenu.h"
#include "orders/ui/daymenu_parts.h"

#include <utility>

#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/ui/guest_windows.h"
#include "orders/dayfile.h"
#include "lists/routes.h"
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

using namespace dayparts;

namespace {

int fieldWidth(TableId id, std::string_view field) {
    for (const store::Field& f : tableDef(id).fields)
        if (f.name == field) return f.width;
    return 0;
}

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

}  // namespace qd::orders::ui
