// The receivables windows: a customer's receivables " 개별미수내역"
// (TFormTSMisuOne) with its settings (TFormTSMisuOneSet), and the ageing of
// receivables " 미수연령분석" (TFormTSMisuAge). Declared in history_windows.h.

#include "accounts/ui/history_windows.h"

#include "calendar/ui/calendar_window.h"
#include "customers/customer.h"
#include "customers/receivable.h"
#include "accounts/receivables.h"
#include "accounts/ui/misuin.h"
#include "lists/ui/picklist.h"
#include "accounts/ui/scope.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include "accounts/ui/history_parts.h"

namespace qd::orders::ui {

// ---- TFormTSMisuOneSet ----

TFormTSMisuOneSet::TFormTSMisuOneSet(std::string programLog, QWidget* parent)
    : QDialog(parent), log_(std::move(programLog)) {
    setObjectName("TFormTSMisuOneSet");
    setWindowTitle(QStringLiteral(" 환경설정-개별미수내역"));
    MisuOneSettings set;
    try {
        set = readMisuOneSettings(log_);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    auto* layout = new QVBoxLayout(this);
    const char* forms[] = {
        "1. 접수일자, 시간, 출발지, 도착지, 배달일자, 배달자명, 배달운임, 미수금",
        "2. 접수일자, 출발지, 도착지, 배달일자, 배달자명, 배달운임, 미수금",
        "3. 접수일자, 출발지, 도착지, 배달자명, 배달운임, 미수금 ( 도담퀵서비스 )",
    };
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(forms[i]), this);
        r->setObjectName(QStringLiteral("RadioForm%1").arg(i + 1));
        r->setChecked(set.RFORM == i + 1);
        RadioForm.push_back(r);
        layout->addWidget(r);
    }
    CheckTitle = new QCheckBox(QStringLiteral("2. 보고서 제목을 다음과 같이 변경합니다."), this);
    CheckTitle->setObjectName("CheckTitle");
    CheckTitle->setChecked(set.RTITLEOK);
    EditTitle = new QLineEdit(q(set.RTITLE), this);
    EditTitle->setObjectName("EditTitle");
    CheckNoLine = new QCheckBox(QStringLiteral("3. 자료사이의 경계선을 사용하지 않습니다."), this);
    CheckNoLine->setObjectName("CheckNoLine");
    CheckNoLine->setChecked(set.RNOLINE);
    BitBtnSave = button(this, "BitBtnSave", QStringLiteral("저장[F12]"));
    auto* close = button(this, "BitBtnClose", QStringLiteral("취소[Esc]"));
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormTSMisuOneSet::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    key(this, Qt::Key_F12, BitBtnSave);
    layout->addWidget(CheckTitle);
    layout->addWidget(EditTitle);
    layout->addWidget(CheckNoLine);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void TFormTSMisuOneSet::save() {
    MisuOneSettings set;
    for (int i = 0; i < 3; ++i)
        if (RadioForm[std::size_t(i)]->isChecked()) set.RFORM = i + 1;
    set.RTITLEOK = CheckTitle->isChecked();
    set.RTITLE = trim(s(EditTitle->text()));
    set.RNOLINE = CheckNoLine->isChecked();
    try {
        writeMisuOneSettings(log_, set);
    } catch (const std::exception& e) {
        return qd::ui::inform(q(e.what()), this);
    }
    accept();
}

// ---- TFormTSMisuOne ----

TFormTSMisuOne::TFormTSMisuOne(std::string name, std::string number, HistoryContext ctx,
                               QWidget* parent)
    : QDialog(parent), name_(std::move(name)), number_(std::move(number)), ctx_(std::move(ctx)) {
    setObjectName("TFormTSMisuOne");
    setWindowTitle(q(" 개별미수내역 - " + trim(name_)));
    resize(900, 520);
    Grid = historyGrid(this);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    LabelTotal = new QLabel(this);
    LabelTotal->setObjectName("LabelTotal");
    LabelTotal->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    BitBtnSort = button(this, "BitBtnSort", QStringLiteral("정렬순서[F6]"));
    BitBtnPay = button(this, "BitBtnPay", QStringLiteral("입금작업[F7]"));
    BitBtnHistory = button(this, "BitBtnHistory", QStringLiteral("거래내역[F8]"));
    BitBtnBill = button(this, "BitBtnBill", QStringLiteral("청구서[F9]"));
    BitBtnSet = button(this, "BitBtnSet", QStringLiteral("환경설정"));
    BitBtnAge = button(this, "BitBtnAge", QStringLiteral("연령분석"));
    BitBtnClose = button(this, "BitBtnClose", QStringLiteral("작업완료[Esc]"));
    BitBtnPay->setEnabled(allowed(ctx_, Right::Add));
    BitBtnBill->setEnabled(allowed(ctx_, Right::Prt));
    needs(BitBtnBill, bool(ctx_.hooks.printBill));
    connect(BitBtnSort, &QPushButton::clicked, this, &TFormTSMisuOne::sort);
    connect(BitBtnPay, &QPushButton::clicked, this, &TFormTSMisuOne::pay);
    connect(BitBtnHistory, &QPushButton::clicked, this, &TFormTSMisuOne::history);
    connect(BitBtnBill, &QPushButton::clicked, this, &TFormTSMisuOne::bill);
    connect(BitBtnSet, &QPushButton::clicked, this, &TFormTSMisuOne::settings);
    connect(BitBtnAge, &QPushButton::clicked, this, &TFormTSMisuOne::ageing);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    key(this, Qt::Key_F6, BitBtnSort);
    key(this, Qt::Key_F7, BitBtnPay);
    key(this, Qt::Key_F8, BitBtnHistory);
    key(this, Qt::Key_F9, BitBtnBill);

    // The pop-up menu is the grid's actions: the recount, the font, the reset.
    const auto [font, reset] = qd::ui::addGridMenu(Grid, programLog(ctx_.programFolder), kMisuOneLayout);
    (void)reset;
    ActionRecount = new QAction(QStringLiteral("&1. 미수총액 - 현재의 미수총액을 고객정보에 반영합니다."), Grid);
    ActionRecount->setObjectName("ActionRecount");
    connect(ActionRecount, &QAction::triggered, this, &TFormTSMisuOne::recount);
    // Replacing a balance undoes whatever made it differ: the supervisor's to decide.
    ActionRecount->setEnabled(allowed(ctx_, Right::Sup));
    ActionRecount->setToolTip(QStringLiteral("관리자만 미수금을 바꿀 수 있습니다."));
    Grid->insertAction(font, ActionRecount);

    auto* top = new QHBoxLayout;
    top->addWidget(LabelCount);
    top->addStretch(1);
    top->addWidget(LabelTotal);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtnSort, BitBtnPay, BitBtnHistory, BitBtnBill, BitBtnSet, BitBtnAge})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);

    try {
        order_ = readMisuOneSort(programLog(ctx_.programFolder));
        const bool full = fullCommitOf(ctx_.programFolder);
        openTable(tsh_, TableId::OrderHistory, ctx_.dataFolder, full);
        openTable(tbm_, TableId::Customers, ctx_.dataFolder, full);
        openTable(log_, TableId::ChangeLog, ctx_.dataFolder, full);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        for (QPushButton* b : {BitBtnSort, BitBtnPay, BitBtnHistory, BitBtnBill}) b->setEnabled(false);
        return;
    }
    reload();
}

TFormTSMisuOne::~TFormTSMisuOne() = default;

void TFormTSMisuOne::reload() {
    if (!tsh_.isOpen()) return;
    const int row = std::max(0, Grid->currentRow());
    Grid->setRowCount(0);
    recNos_.clear();
    total_ = 0;
    const HistorySort& sort = historySort(order_);
    struct Row {
        int recNo;
        std::string key;
        long long owed;
    };
    std::vector<Row> rows;
    try {
        for (int r : outstandingRecords(tsh_, number_)) {
            tsh_.go(r);
            const long long owed = receivableOf(tsh_.getInteger("TSH09"), tsh_.getString("TSH11"));
            std::string k = sort.order == 2 || sort.order == 3
                                ? tsh_.getString("TSH01") + tsh_.getString("TSH02")
                            : sort.order == 5 ? tsh_.getString("TSH05") + tsh_.getString("TSH01") +
                                                    tsh_.getString("TSH02")
                                              : tsh_.getString(sort.field);
            rows.push_back({r, k, owed});
            total_ += owed;
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        return sort.order == 7 ? a.owed > b.owed : a.key < b.key;
    });
    int keyColumn = 0;
    for (int c = 0; c < int(std::size(kFields)); ++c)
        if (std::string(kFields[c]) == sort.field) keyColumn = c;
    for (const Row& r : rows) {
        tsh_.go(r.recNo);
        const int i = int(recNos_.size());
        recNos_.push_back(r.recNo);
        Grid->insertRow(i);
        fillRow(Grid, i, tsh_);
        Grid->item(i, keyColumn)->setBackground(QColor(255, 255, 0));
        Grid->item(i, 7)->setForeground(Qt::red);
    }
    LabelCount->setText(q(trim(formatPicture(std::to_string(recNos_.size()), "999,999")) + " 건"));
    LabelTotal->setText(q("미수총액: " + trim(formatPicture(std::to_string(total_), "9,999,999,999"))));
    if (!recNos_.empty()) Grid->setCurrentCell(std::min(row, int(recNos_.size()) - 1), 0);
}

void TFormTSMisuOne::sort() {
    TFormTSHistSort w(order_, this);
    if (w.exec() == QDialog::Accepted) order_ = w.order();
    reload();
}

void TFormTSMisuOne::pay() {
    const int row = Grid->currentRow();
    if (row < 0 || row >= int(recNos_.size()) || !BitBtnPay->isEnabled()) return;
    tsh_.go(recNos_[std::size_t(row)]);
    TFormTSMisuIn w(tsh_, number_, ctx_.programFolder, ctx_.dataFolder, this);
    w.exec();
    reload();
}

void TFormTSMisuOne::history() {
    TFormTSHistScan w(name_, number_, ctx_, this);
    w.exec();
    reload();
}

void TFormTSMisuOne::bill() {
    if (!BitBtnBill->isEnabled()) return;
    if (auto r = askRange(ctx_.programFolder, this)) ctx_.hooks.printBill(this, number_, *r);
}

void TFormTSMisuOne::settings() {
    TFormTSMisuOneSet w(programLog(ctx_.programFolder), this);
    w.exec();
}

void TFormTSMisuOne::recount() {
    if (!allowed(ctx_, Right::Sup)) return;
    try {
        const BalanceRecount seen = previewRecount(tsh_, tbm_, log_, number_);
        if (!seen.found) return qd::ui::inform(QStringLiteral("고객자료가 없습니다."), this);
        if (seen.after != seen.before && !qd::ui::ask(q(recountQuestion(seen)), this)) return;
        const BalanceRecount r = recountBalance(tsh_, tbm_, log_, number_, seen.before);
        if (r.stale) {
            qd::ui::inform(QStringLiteral("그 사이에 다른 곳에서 미수금이 바뀌어 바꾸지 않았습니다.\r"
                                          "다시 작업하십시오."),
                           this);
            return reload();
        }
        QString text = r.corrected
                           ? q("고객의 미수금을 " + trim(formatPicture(std::to_string(r.before), "9,999,999,999")) +
                               " 에서 " + trim(formatPicture(std::to_string(r.after), "9,999,999,999")) +
                               " (으)로 바꾸었습니다.")
                           : QStringLiteral("고객의 미수금이 미수총액과 같습니다.");
        if (!r.notice.empty()) text += "\r" + q(r.notice);
        qd::ui::inform(text, this);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    reload();
}

void TFormTSMisuOne::ageing() {
    TFormTSMisuAge w(number_, ctx_, this);
    w.exec();
}

void TFormTSMisuOne::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    const std::string log = programLog(ctx_.programFolder);
    qd::ui::applyGridLayout(Grid, log, kMisuOneLayout);
    qd::ui::restoreWindowPosition(this, log, kMisuOnePlace, 190, 50, false);
}

void TFormTSMisuOne::done(int r) {
    const std::string log = programLog(ctx_.programFolder);
    try {
        writeMisuOneSort(log, order_);
    } catch (const std::exception&) {
        // the order is a convenience; the window closes either way
    }
    if (isVisible()) {
        qd::ui::saveGridLayout(Grid, log, kMisuOneLayout);
        qd::ui::saveWindowPosition(this, log, kMisuOnePlace);
    }
    QDialog::done(r);
}

// ---- TFormTSMisuAge ----

TFormTSMisuAge::TFormTSMisuAge(std::string customerNumber, HistoryContext ctx, QWidget* parent)
    : QDialog(parent), number_(std::move(customerNumber)), ctx_(std::move(ctx)) {
    setObjectName("TFormTSMisuAge");
    setWindowTitle(QStringLiteral(" 미수연령분석"));
    resize(860, 420);
    CheckOffice = new QCheckBox(QStringLiteral("전체 고객"), this);
    CheckOffice->setObjectName("CheckOffice");
    CheckOffice->setChecked(trim(number_).empty());
    CheckOffice->setEnabled(!trim(number_).empty());
    Grid = grid(this, {});
    BitBtnPrint = button(this, "BitBtnPrint", QStringLiteral("인쇄/엑셀[F9]"));
    BitBtnClose = button(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    needs(BitBtnPrint, bool(ctx_.hooks.printAgeing));
    if (BitBtnPrint->isEnabled()) BitBtnPrint->setEnabled(allowed(ctx_, Right::Prt));
    connect(CheckOffice, &QCheckBox::toggled, this, &TFormTSMisuAge::reload);
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] {
        const std::string title = "미수연령분석 ( " + todayText() + " )";
        ctx_.hooks.printAgeing(this, view_, title);
    });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    key(this, Qt::Key_F9, BitBtnPrint);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckOffice);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnPrint);
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    reload();
}

void TFormTSMisuAge::reload() {
    try {
        store::Table tsh, tbm;
        const bool full = fullCommitOf(ctx_.programFolder);
        openTable(tsh, TableId::OrderHistory, ctx_.dataFolder, full);
        openTable(tbm, TableId::Customers, ctx_.dataFolder, full);
        view_ = CheckOffice->isChecked() ? officeAgeing(tsh, tbm, todayText())
                                         : customerAgeing(tsh, tbm, number_, todayText());
    } catch (const std::exception& e) {
        view_ = {};
        qd::ui::inform(q(e.what()), this);
    }
    const auto table = ageingTable(view_);
    Grid->clear();
    Grid->setColumnCount(int(table.front().size()));
    QStringList titles;
    for (const std::string& t : table.front()) titles << q(t);
    Grid->setHorizontalHeaderLabels(titles);
    Grid->setRowCount(int(table.size()) - 1);
    for (std::size_t r = 1; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            auto* item = cell(q(table[r][c]), c >= 2);
            if (r + 1 == table.size()) item->setBackground(QColor(218, 237, 250));
            Grid->setItem(int(r) - 1, int(c), item);
        }
    Grid->resizeColumnsToContents();
}

}  // namespace qd::orders::ui
