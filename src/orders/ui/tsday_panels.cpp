// The panels under the daily list: the order and customer under the cursor,
// the message panel a driver text is composed in, and the label panel.
#include "orders/ui/tsday.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "lists/routes.h"
#include "orders/ui/memo_window.h"
#include "orders/ui/notsent.h"
#include "orders/ui/send_text.h"
#include "orders/ui/order_windows.h"
#include "orders/ui/tsday_model.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

const QColor kPanelGrey(225, 225, 225);

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* caption(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Panel texts keep CR line breaks; the edits show them as lines.
QString lines(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

std::string panelText(const QPlainTextEdit* e) {
    QString t = e->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s(t);
}

const char* const kSymbols[] = {"→", "←", "☎", "★", "☆", "♥", "※", "▶", "■", "●"};

}  // namespace

// ---- the detail panel ----

QWidget* TFormTSDay::buildDetailPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelDetail");
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto edit = [&](const char* field, int columns) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QStringLiteral("xEdit") + QLatin1String(field));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, kPanelGrey);
        e->setPalette(pal);
        e->setFixedWidth(columns * ch + 10);
        details_[field] = e;
        return e;
    };
    const auto row = [&](int r, int c, const QString& text, std::initializer_list<QWidget*> ws) {
        g->addWidget(caption(panel, text), r, c);
        auto* h = new QHBoxLayout;
        h->setSpacing(3);
        for (QWidget* w : ws) h->addWidget(w);
        h->addStretch();
        g->addLayout(h, r, c + 1);
    };
    row(0, 0, QStringLiteral("고객번호"), {edit("TSD01", 10), caption(panel, QStringLiteral("예약")),
                                       edit("TSD44", 5), caption(panel, QStringLiteral("알람")),
                                       edit("TSD45", 5)});
    row(1, 0, QStringLiteral("출 발 지"), {edit("TSD11", 26), edit("TSD12", 18), edit("TSD13", 13)});
    row(2, 0, QStringLiteral("도 착 지"), {edit("TSD21", 26), edit("TSD22", 18), edit("TSD23", 13)});
    row(3, 0, QStringLiteral("배달품목"), {edit("TSD42", 10), caption(panel, QStringLiteral("추가요금")),
                                       edit("TSD38", 24)});
    row(4, 0, QStringLiteral("배달내역"), {edit("TSD04", 30), edit("TSD41", 30)});

    row(0, 2, QStringLiteral("고 객 명"), {edit("SLM01", 20), caption(panel, QStringLiteral("담당")),
                                       edit("SLM02", 10), caption(panel, QStringLiteral("분류")),
                                       edit("SLM04", 8)});
    row(1, 2, QStringLiteral("부 서 명"), {edit("SLM24", 20), caption(panel, QStringLiteral("휴대폰")),
                                       edit("SLM12", 13)});
    row(2, 2, QStringLiteral("주    소"), {edit("SLM32", 24), edit("SLM33", 20)});
    row(3, 2, QStringLiteral("전화번호"), {edit("SLM34", 13), edit("SLM35", 13),
                                       caption(panel, QStringLiteral("횟수")), edit("TBM04", 6)});
    row(4, 2, QStringLiteral("미 수 금"), {edit("TBM10", 10), caption(panel, QStringLiteral("포인트")),
                                       edit("TBM11", 7)});
    row(5, 2, QStringLiteral("위치설명"), {edit("TBM21", 22), edit("TBM22", 22)});

    SpeedButtonHistory = button(panel, "SpeedButtonHistory", QStringLiteral("거래내역"));
    SpeedButtonMemo = button(panel, "SpeedButtonMemo", QStringLiteral("메 모 장"));
    SpeedButtonPicture = button(panel, "SpeedButtonPicture", QStringLiteral("그림참조"));
    SpeedButtonCustomerText = button(panel, "SpeedButtonCustomerText", QStringLiteral("고객문자"));
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {SpeedButtonHistory, SpeedButtonMemo, SpeedButtonPicture,
                           SpeedButtonCustomerText})
        side->addWidget(b);
    side->addStretch();
    g->addLayout(side, 0, 4, 6, 1);
    g->setColumnStretch(3, 1);

    const auto hooks = [] { return orderWindowContext().hooks; };
    connect(SpeedButtonHistory, &QPushButton::clicked, this, [this, hooks] {
        const OrderRecord* o = current("일별접수가 비워있는 상태에서는 이 작업이 안됩니다.");
        if (!o) return;
        const auto h = hooks();
        if (!h.showHistory) return;  // greyed without it
        Pause p(*this);
        h.showHistory(this, o->TSD02, o->TSD01);
    });
    connect(SpeedButtonMemo, &QPushButton::clicked, this, [this, hooks] {
        const OrderRecord* o = current("일별접수가 비워있는 상태에서는 이 작업이 안됩니다.");
        if (!o) return;
        const std::string number = o->TSD01;
        Pause p(*this);
        try {
            const auto h = hooks();
            if (h.editMemo) {
                h.editMemo(this, memoPath(ctx_.dataFolder, number), 424, 9);
                return;
            }
            MemoEditWindow w(q(loadMemo(ctx_.dataFolder, number)), 424, this);
            if (w.exec() == QDialog::Accepted)
                saveMemo(ctx_.dataFolder, number, s(w.edit->toPlainText()));
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    });
    connect(SpeedButtonPicture, &QPushButton::clicked, this, [this, hooks] {
        const OrderRecord* o = current("일별접수가 비워있는 상태에서는 이 작업이 안됩니다.");
        if (!o) return;
        const auto h = hooks();
        if (!h.showPicture) return;  // greyed without it
        const OrderRecord order = *o;
        const auto c = customerOf(order);
        Pause p(*this);
        h.showPicture(this, order.TSD01, order.TSD02, c ? c->SLM32 : std::string(),
                      c ? c->SLM33 : std::string());
        showPanel();
    });
    connect(SpeedButtonCustomerText, &QPushButton::clicked, this, [this] { textCustomer(); });
    return panel;
}

QLineEdit* TFormTSDay::detail(const std::string& field) const {
    auto it = details_.find(field);
    return it == details_.end() ? nullptr : it->second;
}

void TFormTSDay::showPanel() {
    for (auto& [field, e] : details_) e->clear();
    SpeedButtonPicture->setText(QStringLiteral("그림참조"));
    const OrderRecord* o = nullptr;
    try {
        const int r = currentRow();
        if (r >= 0)
            if (const DayRow* row = model_->row(r)) o = &row->order;
    } catch (const std::exception&) {
        return;
    }
    if (!o) return;
    const auto set = [this](const char* field, const std::string& value) {
        if (QLineEdit* e = detail(field)) e->setText(q(isPhoneField(field) ? displayPhone(value) : value));
    };
    set("TSD01", trim(o->TSD01));
    for (const auto& [field, value] :
         {std::pair<const char*, const std::string*>{"TSD11", &o->TSD11}, {"TSD12", &o->TSD12},
          {"TSD13", &o->TSD13}, {"TSD21", &o->TSD21}, {"TSD22", &o->TSD22}, {"TSD23", &o->TSD23},
          {"TSD42", &o->TSD42}, {"TSD04", &o->TSD04}, {"TSD41", &o->TSD41}, {"TSD38", &o->TSD38},
          {"TSD44", &o->TSD44}, {"TSD45", &o->TSD45}})
        set(field, *value);
    const auto figure = [](long long n) { return trim(formatPicture(std::to_string(n), "9,999,999")); };
    const std::optional<Customer> c = customerOf(*o);
    if (c) {
        for (const auto& [field, value] :
             {std::pair<const char*, const std::string*>{"SLM01", &c->SLM01}, {"SLM02", &c->SLM02},
              {"SLM04", &c->SLM04}, {"SLM12", &c->SLM12}, {"SLM24", &c->SLM24},
              {"SLM32", &c->SLM32}, {"SLM33", &c->SLM33}})
            set(field, *value);
        set("SLM34", c->SLM34);
        set("SLM35", c->SLM35);
        set("TBM21", trim(codec::cutColumns(c->TBM21, 40)));
        set("TBM22", trim(codec::cutColumns(c->TBM22, 40)));
    }
    set("TBM04", figure(c ? c->TBM04 : 0));
    set("TBM10", figure(c ? c->TBM10 : 0));
    set("TBM11", figure(c ? c->TBM11 : 0));
    try {
        if (!trim(o->TSD01).empty() && fileExists(picturePath(ctx_.dataFolder, o->TSD01)))
            SpeedButtonPicture->setText(QStringLiteral("그림있음"));
    } catch (const std::exception&) {
    }
}

// ---- texts ----

void TFormTSDay::composeDriverText(const OrderRecord& o, bool toAll) {
    const std::optional<Customer> c = customerOf(o);
    const std::string message = driverMessage(set_, o, c);
    if (set_.TSS_TabOK) return openMessagePanel(o, c, message, toAll);
    const TextRequest t = driverText(set_, o, c, message, toAll, false, false);
    if (!t.draft) {
        qd::ui::inform(q(t.refusal), this);
        return;
    }
    deliverText(*t.draft);
}

void TFormTSDay::deliverText(const SmsDraft& draft) {
    Pause p(*this);
    if (ctx_.hooks.sendText)
        ctx_.hooks.sendText(this, draft);
    else
        sendDraft(this, draft, ctx_.dataFolder);
}

std::string TFormTSDay::driverMemo(const std::string& driver) const {
    if (trim(driver).empty()) return {};
    try {
        return loadMemo(ctx_.dataFolder, driver);
    } catch (const std::exception&) {
        return {};  // a driver name that cannot name a file has no memo
    }
}

std::string TFormTSDay::routeNote(const OrderRecord& o) {
    try {
        if (!dra_.isOpen()) return {};
        const Route r = findRoute(dra_, qd::routeKey(o.TSD11, set_.TSS_2ndSave),
                                  qd::routeKey(o.TSD21, set_.TSS_2ndSave));
        return r.found ? r.DRA07 : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

QWidget* TFormTSDay::buildMessagePanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelMessage");
    LabelTo = new QLabel(panel);
    LabelTo->setObjectName("LabelTo");
    MemoMessage = new QPlainTextEdit(panel);
    MemoMessage->setObjectName("MemoMessage");
    MemoMessage->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20 + 24);
    MemoMessage->installEventFilter(this);
    connect(MemoMessage, &QPlainTextEdit::textChanged, this, [this] { showBytes(); });
    LabelBytes = new QLabel(QStringLiteral("0"), panel);
    LabelBytes->setObjectName("LabelBytes");
    MemoDriver = new QPlainTextEdit(panel);
    MemoDriver->setObjectName("MemoDriver");
    MemoDriver->setReadOnly(true);
    LabelDetails = new QLabel(panel);
    LabelDetails->setObjectName("LabelDetails");
    BitBtnPack = button(panel, "BitBtnPack", QStringLiteral("PACK"));
    BitBtnSendText = button(panel, "BitBtnSendText", QStringLiteral("문자전송"));
    BitBtnCloseText = button(panel, "BitBtnCloseText", QStringLiteral("닫  기"));
    CheckBoxAutoSMS = new QCheckBox(QStringLiteral("전송버튼을 누르면 자동으로 보냅니다."), panel);
    CheckBoxAutoSMS->setObjectName("CheckBoxAutoSMS");
    connect(BitBtnPack, &QPushButton::clicked, this, [this] {
        MemoMessage->setPlainText(lines(packMessage(panelText(MemoMessage))));
    });
    connect(BitBtnSendText, &QPushButton::clicked, this, [this] { sendPanelText(); });
    connect(BitBtnCloseText, &QPushButton::clicked, this, [this] { closePanel(); });

    auto* symbols = new QGridLayout;
    symbols->setSpacing(2);
    int i = 0;
    for (const char* sym : kSymbols) {
        auto* b = button(panel, "", QString::fromUtf8(sym));
        b->setFixedSize(30, 24);
        connect(b, &QPushButton::clicked, this, [this, sym] {
            MemoMessage->moveCursor(QTextCursor::End);
            MemoMessage->insertPlainText(QString::fromUtf8(sym));
        });
        symbols->addWidget(b, i / 5, i % 5);
        ++i;
    }
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(LabelTo);
    left->addWidget(MemoMessage, 1);
    auto* counter = new QHBoxLayout;
    counter->addWidget(new QLabel(QStringLiteral("byte"), panel));
    counter->addWidget(LabelBytes);
    counter->addStretch();
    counter->addWidget(BitBtnPack);
    left->addLayout(counter);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(new QLabel(QStringLiteral("배달자 메모"), panel));
    middle->addWidget(MemoDriver, 1);
    middle->addWidget(LabelDetails);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addLayout(symbols);
    right->addWidget(BitBtnSendText);
    right->addWidget(BitBtnCloseText);
    right->addStretch();
    right->addWidget(CheckBoxAutoSMS);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(4, 4, 4, 4);
    h->addLayout(left);
    h->addLayout(middle, 1);
    h->addLayout(right);
    return panel;
}

void TFormTSDay::showBytes() {
    const std::string text = panelText(MemoMessage);
    LabelBytes->setText(QString::number(messageBytes(text)));
    LabelBytes->setStyleSheet(messageTooLong(text) ? QStringLiteral("color: red;") : QString());
}

void TFormTSDay::openMessagePanel(const OrderRecord& o, const std::optional<Customer>& c,
                                  const std::string& message, bool toAll) {
    panelOrder_ = o;
    panelCustomer_ = c;
    panelToAll_ = toAll;
    LabelTo->setText(toAll ? QStringLiteral("받을사람: 단체발송")
                           : q("받을사람: " + trim(o.TSD35)));
    MemoMessage->setPlainText(lines(layoutMessage(message)));
    MemoDriver->setPlainText(lines(driverMemo(o.TSD05)));
    const DetailLines d = orderDetailLines(o, routeNote(o));
    LabelDetails->setText(q(d.first) + QLatin1Char('\n') + q(d.second) + QLatin1Char('\n') +
                          q(trim(o.TSD46)));
    showBytes();
    PanelStack->setCurrentIndex(1);
    MemoMessage->setFocus();
}

void TFormTSDay::sendPanelText() {
    if (!panelOrder_) return closePanel();
    const TextRequest t = driverText(set_, *panelOrder_, panelCustomer_, panelText(MemoMessage),
                                     panelToAll_, true, CheckBoxAutoSMS->isChecked());
    if (!t.draft) {
        qd::ui::inform(q(t.refusal), this);
        return;
    }
    closePanel();
    deliverText(*t.draft);
}

// ---- labels ----

QWidget* TFormTSDay::buildLabelPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelLabel");
    MemoLabelDriver = new QPlainTextEdit(panel);
    MemoLabelDriver->setObjectName("MemoLabelDriver");
    MemoLabelDriver->setReadOnly(true);
    LabelLabelDetails = new QLabel(panel);
    LabelLabelDetails->setObjectName("LabelLabelDetails");
    MemoLabel = new QPlainTextEdit(panel);
    MemoLabel->setObjectName("MemoLabel");
    BitBtnLabelPack = button(panel, "BitBtnLabelPack", QStringLiteral("PACK"));
    BitBtnLabelCopy = button(panel, "BitBtnLabelCopy", QStringLiteral("COPY"));
    BitBtnLabelClear = button(panel, "BitBtnLabelClear", QStringLiteral("CLS"));
    BitBtnLabelPrint = button(panel, "BitBtnLabelPrint", QStringLiteral("라벨인쇄"));
    BitBtnCloseLabel = button(panel, "BitBtnCloseLabel", QStringLiteral("닫  기"));
    CheckBoxAutoBIL =
        new QCheckBox(QStringLiteral("전송버튼을 누르면 자동으로 프린터로 보냅니다."), panel);
    CheckBoxAutoBIL->setObjectName("CheckBoxAutoBIL");
    connect(BitBtnLabelPack, &QPushButton::clicked, this, [this] {
        MemoLabel->setPlainText(lines(packLabelMemo(panelText(MemoLabel))));
    });
    connect(BitBtnLabelCopy, &QPushButton::clicked, this, [this] {
        MemoLabel->setPlainText(
            lines(copyDriverMemo(panelText(MemoLabel), panelText(MemoLabelDriver))));
    });
    connect(BitBtnLabelClear, &QPushButton::clicked, this, [this] { MemoLabel->clear(); });
    connect(BitBtnLabelPrint, &QPushButton::clicked, this, [this] { printPanelLabel(); });
    connect(BitBtnCloseLabel, &QPushButton::clicked, this, [this] { closePanel(); });

    auto* symbols = new QHBoxLayout;
    for (const char* sym : kSymbols) {
        auto* b = button(panel, "", QString::fromUtf8(sym));
        b->setFixedWidth(28);
        connect(b, &QPushButton::clicked, this, [this, sym] {
            MemoLabel->moveCursor(QTextCursor::End);
            MemoLabel->insertPlainText(QString::fromUtf8(sym));
        });
        symbols->addWidget(b);
    }
    symbols->addWidget(BitBtnLabelPack);
    symbols->addWidget(BitBtnLabelCopy);
    symbols->addWidget(BitBtnLabelClear);
    symbols->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("배달자 메모"), panel));
    left->addWidget(MemoLabelDriver, 1);
    left->addWidget(LabelLabelDetails);
    auto* middle = new QVBoxLayout;
    middle->addWidget(MemoLabel, 1);
    middle->addLayout(symbols);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtnLabelPrint);
    buttons->addWidget(BitBtnCloseLabel);
    buttons->addStretch();
    buttons->addWidget(CheckBoxAutoBIL);
    auto* h = new QHBoxLayout(panel);
    h->addLayout(left, 1);
    h->addLayout(middle, 1);
    h->addLayout(buttons);
    return panel;
}

bool TFormTSDay::printLabelFor(const OrderRecord& o) {
    const LabelRequest r = labelRequest(set_, o, dateText(shown_), nowTimeText());
    bool printed = false;
    {
        Pause p(*this);
        if (ctx_.hooks.printLabel)
            printed = ctx_.hooks.printLabel(this, r, {});
        else
            showLabelNotPrinted(this, r);
    }
    if (r.memoPanel) openLabelPanel(o);
    return printed;
}

void TFormTSDay::openLabelPanel(const OrderRecord& o) {
    panelOrder_ = o;
    panelCustomer_.reset();
    MemoLabelDriver->setPlainText(lines(driverMemo(o.TSD05)));
    const DetailLines d = orderDetailLines(o, routeNote(o));
    LabelLabelDetails->setText(q(d.first) + QLatin1Char('\n') + q(d.second));
    MemoLabel->clear();
    PanelStack->setCurrentIndex(2);
    MemoLabel->setFocus();
}

void TFormTSDay::printPanelLabel() {
    if (!panelOrder_) return closePanel();
    LabelRequest r = labelRequest(set_, *panelOrder_, dateText(shown_), nowTimeText());
    r.keepRange = true;
    r.autoStart = CheckBoxAutoBIL->isChecked();
    const std::string memo = panelText(MemoLabel);
    Pause p(*this);
    if (ctx_.hooks.printLabel)
        ctx_.hooks.printLabel(this, r, memo);
    else
        showLabelNotPrinted(this, r);
}

void TFormTSDay::closePanel() {
    panelOrder_.reset();
    panelCustomer_.reset();
    PanelStack->setCurrentIndex(0);
    DBGrid1->setFocus();
}

}  // namespace qd::orders::ui
