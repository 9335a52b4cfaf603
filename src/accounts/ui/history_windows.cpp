#include "accounts/ui/history_windows.h"
#include "accounts/ui/history_parts.h"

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

namespace qd::orders::ui {

// ---- TFormTSHistSort ----

TFormTSHistSort::TFormTSHistSort(int order, QWidget* parent) : QDialog(parent), order_(order) {
    setObjectName("TFormTSHistSort");
    setWindowTitle(QStringLiteral(" 정렬순서"));
    auto* layout = new QVBoxLayout(this);
    for (const HistorySort& h : historySorts()) {
        auto* r = new QRadioButton(q(h.label), this);
        r->setObjectName(QStringLiteral("Radio%1").arg(h.order));
        r->setChecked(h.order == historySort(order).order);
        const int o = h.order;
        connect(r, &QRadioButton::clicked, this, [this, o] { choose(o); });
        layout->addWidget(r);
        radios.push_back(r);
    }
}

void TFormTSHistSort::choose(int order) {
    order_ = historySort(order).order;
    accept();
}

void TFormTSHistSort::keyPressEvent(QKeyEvent* e) {
    if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_7) return choose(e->key() - Qt::Key_0);
    QDialog::keyPressEvent(e);
}

// ---- TFormTSHistProc ----

TFormTSHistProc::TFormTSHistProc(store::Table& tsh, std::string programFolder,
                                 std::string dataFolder, QWidget* parent)
    : QDialog(parent),
      tsh_(tsh),
      programFolder_(std::move(programFolder)),
      dataFolder_(std::move(dataFolder)) {
    setObjectName("TFormTSHistProc");
    setWindowTitle(QStringLiteral(" 거래내역-내용변경"));
    if (!tsh_.eof()) view_ = readHistoryEdit(tsh_, tsh_.recNo(), dataFolder_);
    const HistoryRecord& h = view_.record;
    const std::pair<const char*, const char*> fields[] = {
        {"TSH16", "출발지"},   {"TSH17", "도착지"},      {"TSH36", "기본요금"},
        {"TSH37", "추가요금"}, {"TSH38", "*추가요금내역"}, {"TSH07", "배달운임"},
        {"TSH08", " *수당지급일"}, {"TSH06", "배달수당"}, {"TSH05", " *배달자명"},
        {"TSD35", "배달자 전화"}, {"TSH18", "픽업시간"},   {"TSH04", "*배달일자"},
        {"TSH19", "도착시간"}, {"TSH10", "배달내역"},     {"TSD41", "배달내역2"},
        {"TSD42", "배달품목"}, {"TSH09", "미수금"},       {"TSH11", "*입금일자"},
    };
    auto value = [&](const std::string& f) -> std::string {
        if (f == "TSH16") return h.TSH16;
        if (f == "TSH17") return h.TSH17;
        if (f == "TSH36") return std::to_string(h.TSH36);
        if (f == "TSH37") return std::to_string(h.TSH37);
        if (f == "TSH38") return h.TSH38;
        if (f == "TSH07") return std::to_string(h.TSH07);
        if (f == "TSH08") return h.TSH08;
        if (f == "TSH06") return std::to_string(h.TSH06);
        if (f == "TSH05") return h.TSH05;
        if (f == "TSD35") return view_.day.TSD35;
        if (f == "TSH18") return h.TSH18;
        if (f == "TSH04") return h.TSH04;
        if (f == "TSH19") return h.TSH19;
        if (f == "TSH10") return h.TSH10;
        if (f == "TSD41") return view_.day.TSD41;
        if (f == "TSD42") return view_.day.TSD42;
        if (f == "TSH09") return std::to_string(h.TSH09);
        return trim(h.TSH11);
    };
    auto* form = new QGridLayout;
    int row = 0;
    for (auto [field, caption] : fields) {
        auto* e = new QLineEdit(q(value(field)), this);
        e->setObjectName(QStringLiteral("xEdit%1").arg(field));
        edits_.emplace_back(field, e);
        const int col = (row % 2) * 2;
        QWidget* label = nullptr;
        const std::string f = field;
        if (f == "TSH04" || f == "TSH08" || f == "TSH11") {
            auto* pick = button(this, ("BitBtnDate" + f).c_str(), QString::fromUtf8(caption));
            connect(pick, &QPushButton::clicked, this, [this, e] {
                if (auto d = qd::ui::PickDate(this, s(e->text()))) e->setText(q(*d));
            });
            label = pick;
        } else if (f == "TSH38" || f == "TSH05") {
            // The lists: the button, or Enter while the field is blank.
            auto* pick = button(this, ("BitBtn" + f).c_str(), QString::fromUtf8(caption));
            const bool fare = f == "TSH38";
            auto open = [this, fare] { fare ? pickExtraFare() : pickDriver(); };
            connect(pick, &QPushButton::clicked, this, open);
            connect(e, &QLineEdit::returnPressed, this, [this, e, open] {
                if (e->text().trimmed().isEmpty()) open();
                else focusNextChild();
            });
            label = pick;
        } else {
            label = new QLabel(QString::fromUtf8(caption), this);
        }
        form->addWidget(label, row / 2, col);
        form->addWidget(e, row / 2, col + 1);
        if (f != "TSH38" && f != "TSH05")
            connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        ++row;
    }
    if (!view_.dayFound && view_.recNo > 0) {
        auto* note = new QLabel(QStringLiteral("일별접수 자료에서 이 접수번호를 찾지 못했습니다."), this);
        note->setObjectName("LabelNoDay");
        form->addWidget(note, row / 2 + 1, 0, 1, 4);
    }
    BitBtnFare = button(this, "BitBtnFare", money(h.TSH07));
    BitBtnZero = button(this, "BitBtnZero", QStringLiteral("0"));
    BitBtnSave = button(this, "BitBtnSave", QStringLiteral("저장[F12]"));
    BitBtnClose = button(this, "BitBtnClose", QStringLiteral("취소[Esc]"));
    connect(BitBtnFare, &QPushButton::clicked, this, [this] { edit("TSH09")->setText(edit("TSH07")->text()); });
    connect(BitBtnZero, &QPushButton::clicked, this, [this] { edit("TSH09")->setText("0"); });
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormTSHistProc::save);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    key(this, Qt::Key_F12, BitBtnSave);
    for (const char* f : {"TSH36", "TSH37"})
        connect(edit(f), &QLineEdit::editingFinished, this, &TFormTSHistProc::sumFare);
    connect(edit("TSH07"), &QLineEdit::textChanged, this, [this](const QString& t) {
        BitBtnFare->setText(money(numberFromText(digitsOnly(s(t), true))));
    });
    BitBtnSave->setEnabled(view_.recNo > 0);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("미수금 :"), this));
    buttons->addWidget(BitBtnFare);
    buttons->addWidget(BitBtnZero);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(q("접수번호 " + h.TSH00 + "   접수일자 " + h.TSH01 + " " + h.TSH02), this);
    head->setObjectName("LabelOrder");
    layout->addWidget(head);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TFormTSHistProc::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        qd::ui::restoreWindowPosition(this, programLog(programFolder_), kHistProcPlace, 160, 200, false);
}

void TFormTSHistProc::done(int r) {
    if (isVisible()) qd::ui::saveWindowPosition(this, programLog(programFolder_), kHistProcPlace);
    QDialog::done(r);
}

QLineEdit* TFormTSHistProc::edit(const char* field) const {
    for (const auto& [f, e] : edits_)
        if (f == field) return e;
    return nullptr;
}

void TFormTSHistProc::pickExtraFare() {
    TFormTSACostSel w({dataFolder_, programLog(programFolder_)}, this);
    if (w.tableMissing()) return qd::ui::inform(emptyListText(QStringLiteral("추가요금내역")), this);
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 2) return;
    edit("TSH38")->setText(q(w.chosen()[0]));
    edit("TSH37")->setText(q(std::to_string(numberFromText(w.chosen()[1]))));
    sumFare();
    edit("TSH37")->setFocus();
}

void TFormTSHistProc::pickDriver() {
    DriverListWindow w({dataFolder_, programLog(programFolder_)}, s(edit("TSH05")->text()), this);
    if (w.tableEmpty()) return qd::ui::inform(emptyListText(QStringLiteral("배달자")), this);
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 2) return;
    edit("TSH05")->setText(q(trim(w.chosen()[0])));
    edit("TSD35")->setText(q(w.chosen()[1]));
    edit("TSD35")->setFocus();
}

void TFormTSHistProc::sumFare() {
    auto n = [&](const char* f) { return numberFromText(digitsOnly(s(edit(f)->text()), true)); };
    edit("TSH07")->setText(q(std::to_string(n("TSH36") + n("TSH37"))));
}

HistoryRecord TFormTSHistProc::edited() const {
    HistoryRecord e = view_.record;
    auto t = [&](const char* f) { return trim(s(edit(f)->text())); };
    auto n = [&](const char* f) { return numberFromText(digitsOnly(t(f), true)); };
    e.TSH16 = t("TSH16");
    e.TSH17 = t("TSH17");
    e.TSH36 = n("TSH36");
    e.TSH37 = n("TSH37");
    e.TSH38 = t("TSH38");
    e.TSH07 = n("TSH07");
    e.TSH08 = t("TSH08");
    e.TSH06 = n("TSH06");
    e.TSH05 = t("TSH05");
    e.TSH18 = t("TSH18");
    e.TSH04 = t("TSH04");
    e.TSH19 = t("TSH19");
    e.TSH10 = t("TSH10");
    e.TSH09 = n("TSH09");
    e.TSH11 = t("TSH11");
    return e;
}

void TFormTSHistProc::save() {
    if (view_.recNo <= 0) return;
    CorrectionTables t;
    t.history = &tsh_;
    t.dataFolder = dataFolder_;
    t.fullCommit = fullCommitOf(programFolder_);
    const DayExtras extras{trim(s(edit("TSD35")->text())), trim(s(edit("TSD41")->text())),
                           trim(s(edit("TSD42")->text()))};
    try {
        outcome_ = correctHistory(t, view_.recNo, view_.record, edited(), extras);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    if (!outcome_.message.empty()) qd::ui::inform(q(outcome_.message), this);
    if (outcome_.status == CorrectionStatus::Done || outcome_.status == CorrectionStatus::Changed)
        accept();
}

// ---- TFormTSHistScan ----

TFormTSHistScan::TFormTSHistScan(std::string name, std::string number, HistoryContext ctx,
                                 QWidget* parent)
    : QDialog(parent), name_(std::move(name)), number_(std::move(number)), ctx_(std::move(ctx)) {
    setObjectName("TFormTSHistScan");
    setWindowTitle(q(" 거래내역 ( " + trim(name_) + " )"));
    resize(900, 520);
    Grid = historyGrid(this);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    BitBtnEdit = button(this, "BitBtnEdit", QStringLiteral("배달처리+미수처리[F3]"));
    BitBtnDelete = button(this, "BitBtnDelete", QStringLiteral("자료삭제[F4]"));
    BitBtnMisu = button(this, "BitBtnMisu", QStringLiteral("미수내역[F8]"));
    BitBtnPrint = button(this, "BitBtnPrint", QStringLiteral("기간별 거래내역서[F9]"));
    BitBtnClose = button(this, "BitBtnClose", QStringLiteral("확인[Esc]"));
    BitBtnEdit->setEnabled(allowed(ctx_, Right::Rep));
    BitBtnDelete->setEnabled(allowed(ctx_, Right::Del));
    BitBtnPrint->setEnabled(allowed(ctx_, Right::Prt));
    needs(BitBtnPrint, bool(ctx_.hooks.printStatement));
    connect(BitBtnEdit, &QPushButton::clicked, this, &TFormTSHistScan::editCurrent);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TFormTSHistScan::deleteCurrent);
    connect(BitBtnMisu, &QPushButton::clicked, this, &TFormTSHistScan::receivables);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TFormTSHistScan::statement);
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { changed_ ? accept() : reject(); });
    key(this, Qt::Key_F3, BitBtnEdit);
    key(this, Qt::Key_F4, BitBtnDelete);
    key(this, Qt::Key_F8, BitBtnMisu);
    key(this, Qt::Key_F9, BitBtnPrint);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtnEdit, BitBtnDelete, BitBtnMisu, BitBtnPrint}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(LabelCount);
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    try {
        openTable(tsh_, TableId::OrderHistory, ctx_.dataFolder, fullCommitOf(ctx_.programFolder));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        for (QPushButton* b : {BitBtnEdit, BitBtnDelete, BitBtnMisu, BitBtnPrint}) b->setEnabled(false);
        return;
    }
    reload();
}

TFormTSHistScan::~TFormTSHistScan() = default;

void TFormTSHistScan::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    const std::string log = programLog(ctx_.programFolder);
    qd::ui::applyGridLayout(Grid, log, kHistScanLayout);
    qd::ui::restoreWindowPosition(this, log, kHistScanPlace, 150, 60, false);
}

void TFormTSHistScan::done(int r) {
    if (isVisible()) {
        const std::string log = programLog(ctx_.programFolder);
        qd::ui::saveGridLayout(Grid, log, kHistScanLayout);
        qd::ui::saveWindowPosition(this, log, kHistScanPlace);
    }
    QDialog::done(r);
}

void TFormTSHistScan::reload() {
    if (!tsh_.isOpen()) return;
    const int keep = currentRecNo();
    recNos_.clear();
    Grid->setRowCount(0);
    const std::string key = customerKey(number_);
    try {
        tsh_.setOrder("TSH03");
        tsh_.setScope(key, key);
        for (tsh_.goTop(); !tsh_.eof(); tsh_.skip(1)) {
            if (customerKey(tsh_.getString("TSH03")) != key) continue;
            const int r = int(recNos_.size());
            recNos_.push_back(tsh_.recNo());
            Grid->insertRow(r);
            fillRow(Grid, r, tsh_);
            Grid->item(r, 0)->setBackground(QColor(255, 255, 0));
            Grid->item(r, 3)->setBackground(QColor(218, 237, 250));
            if (isOutstanding(tsh_.getInteger("TSH09"), tsh_.getString("TSH11")))
                Grid->item(r, 7)->setForeground(Qt::red);
        }
        tsh_.clearScope();
    } catch (const std::exception& e) {
        tsh_.clearScope();
        qd::ui::inform(q(e.what()), this);
    }
    LabelCount->setText(QStringLiteral("%1 건").arg(recNos_.size()));
    const auto at = std::find(recNos_.begin(), recNos_.end(), keep);
    if (!recNos_.empty())
        Grid->setCurrentCell(at == recNos_.end() ? int(recNos_.size()) - 1 : int(at - recNos_.begin()), 0);
}

int TFormTSHistScan::currentRecNo() const {
    const int r = Grid->currentRow();
    return r >= 0 && r < int(recNos_.size()) ? recNos_[std::size_t(r)] : 0;
}

void TFormTSHistScan::editCurrent() {
    const int r = currentRecNo();
    if (!r || !BitBtnEdit->isEnabled()) return;
    tsh_.go(r);
    TFormTSHistProc w(tsh_, ctx_.programFolder, ctx_.dataFolder, this);
    if (w.exec() == QDialog::Accepted) changed_ = true;
    reload();
}

void TFormTSHistScan::deleteCurrent() {
    const int r = currentRecNo();
    if (!r || !BitBtnDelete->isEnabled()) return;
    tsh_.go(r);
    if (isOutstanding(tsh_.getInteger("TSH09"), tsh_.getString("TSH11")))
        return qd::ui::inform(QString::fromUtf8(kOwingRecordDelete), this);
    if (!qd::ui::ask(QString::fromUtf8(kHistoryDeleteQuestion), this)) return;
    try {
        switch (deleteHistoryRecord(tsh_, r)) {
        case HistoryDelete::Owing: qd::ui::inform(QString::fromUtf8(kOwingRecordDelete), this); break;
        case HistoryDelete::Gone:
            qd::ui::inform(QStringLiteral("다른 곳에서 이미 삭제된 자료입니다."), this);
            break;
        case HistoryDelete::Deleted: changed_ = true; break;
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    reload();
}

void TFormTSHistScan::receivables() {
    TFormTSMisuOne w(name_, number_, ctx_, this);
    if (w.exec() == QDialog::Accepted) changed_ = true;
    reload();
}

void TFormTSHistScan::statement() {
    if (!BitBtnPrint->isEnabled()) return;
    if (auto r = askRange(ctx_.programFolder, this)) ctx_.hooks.printStatement(this, number_, *r);
}

// ---- opening ----

void openHistory(QWidget* parent, const HistoryContext& ctx, const std::string& name,
                 const std::string& number) {
    TFormTSHistScan w(name, number, ctx, parent);
    w.exec();
}

void openReceivables(QWidget* parent, const HistoryContext& ctx, const std::string& name,
                     const std::string& number) {
    TFormTSMisuOne w(name, number, ctx, parent);
    w.exec();
}

}  // namespace qd::orders::ui
