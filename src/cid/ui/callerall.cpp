#include "cid/ui/callerall.h"

#include "cid/ui/callercomp.h"
#include "cid/ui/callersum.h"
#include "controls/ui/txedit.h"
#include "export/export_job.h"
#include "export/ui/dbf2excel.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace qd::cid::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The list as a sheet: the rows shown, every column.
class HistorySheet : public sheet::ExportSource {
public:
    explicit HistorySheet(const CallHistoryModel& m) : m_(m) {}
    sheet::SourceKind kind() const override { return sheet::SourceKind::Adv; }
    std::vector<std::string> titles() const override {
        const auto& h = historyHeaders();
        return {h.begin(), h.end()};
    }
    long expected() override { return m_.rowCount(); }
    void begin() override { at_ = 0; }
    bool next(const std::vector<int>& columns, std::vector<std::string>& cells) override {
        if (at_ >= m_.rowCount()) return false;
        cells.clear();
        for (int c : columns) cells.push_back(m_.cellText(at_, c));
        ++at_;
        return true;
    }
    std::string fileStem() const override { return "CID"; }

private:
    const CallHistoryModel& m_;
    int at_ = 0;
};

// The date of an edit: blank when no digit was typed.
std::string dateOf(const controls::TxEdit* e) {
    const std::string t = trim(e->text().toStdString());
    return t.find_first_of("0123456789") == std::string::npos ? std::string() : t;
}

std::unique_ptr<store::Table> openLog(CallLogKind kind, const std::string& dataFolder,
                                      const std::string& programFolder) {
    auto t = std::make_unique<store::Table>();
    openTable(*t, kind == CallLogKind::Current ? TableId::CallLog : TableId::OldCallLog, dataFolder,
              fullCommitOf(programFolder));
    return t;
}

bool logExists(CallLogKind kind, const std::string& dataFolder) {
    return fileExists(tablePath(tableDef(kind == CallLogKind::Current ? TableId::CallLog : TableId::OldCallLog),
                                dataFolder));
}

}  // namespace

// ---------------------------------------------------------------- model

int CallHistoryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return filtered_ ? static_cast<int>(rows_.size()) : history_.size();
}

int CallHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kHistoryColumns;
}

int CallHistoryModel::historyRow(int listRow) const {
    if (listRow < 0 || listRow >= rowCount()) return -1;
    return filtered_ ? rows_[static_cast<std::size_t>(listRow)] : listRow;
}

int CallHistoryModel::listRow(int historyRow) const {
    if (!filtered_) return historyRow < history_.size() ? historyRow : -1;
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), historyRow);
    return it != rows_.end() && *it == historyRow ? static_cast<int>(it - rows_.begin()) : -1;
}

std::string CallHistoryModel::cellText(int listRow, int column) const {
    const int h = historyRow(listRow);
    if (h < 0) return {};
    if (column == 0) return numberText(listRow + 1, 6);
    return history_.cell(h, column);
}

QVariant CallHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int h = historyRow(index.row());
    if (h < 0) return {};
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole: return q(cellText(index.row(), col));
        case Qt::TextAlignmentRole:
            return col == 0 || col == 13 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::BackgroundRole:
            if (col != 0 && col != 2) return {};
            if (history_.raw(h, CallHistory::Buff) == "B") return QColor(Qt::yellow);
            if (col == 0) return QColor(235, 235, 235);
            return (index.row() + 1) % 2 == 1 ? QColor(Qt::white) : QColor(235, 235, 235);
        case Qt::ForegroundRole:
            if ((col == 0 || col == 2) && history_.deleted(h)) return QColor(Qt::red);
            return {};
        default: return {};
    }
}

QVariant CallHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < kHistoryColumns)
        return q(historyHeaders()[static_cast<std::size_t>(section)]);
    return {};
}

void CallHistoryModel::showAll() {
    beginResetModel();
    rows_.clear();
    filtered_ = false;
    endResetModel();
}

void CallHistoryModel::showRows(std::vector<int> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    filtered_ = true;
    endResetModel();
}

void CallHistoryModel::rowChanged(int listRow) {
    if (listRow < 0) return;
    emit dataChanged(index(listRow, 0), index(listRow, kHistoryColumns - 1));
}

// ---------------------------------------------------------------- window

TFormSLCallerAll::TFormSLCallerAll(CallHistoryContext context, QWidget* parent)
    : QDialog(parent), programLog_(qd::programLog(context.programFolder)),
      dataLog_(qd::dataLog(context.dataFolder)), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("FormSLCallerAll"));
    setWindowTitle(QString::fromUtf8(kCallerAllCaption));
    setModal(true);
    resize(900, 560);

    xEditNumber = new QLineEdit(this);
    xEditNumber->setObjectName(QStringLiteral("xEditNumber"));
    xEditNumber->setMaxLength(20);
    xEditName = new QLineEdit(this);
    xEditName->setObjectName(QStringLiteral("xEditName"));
    xEditName->setMaxLength(50);
    auto makeDate = [this](const char* name) {
        auto* e = new controls::TxEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setTextFormat(QStringLiteral("9999.99.99"));
        e->setImeMode(controls::TxEdit::ImeMode::Alpha);
        e->setKeyEnter(false);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 11 + 14);
        return e;
    };
    xEditFrom = makeDate("xEditFrom");
    xEditTo = makeDate("xEditTo");
    SpeedButtonSearch = qd::ui::namedButton(this, "SpeedButtonSearch", QStringLiteral("검  색"));
    SpeedButtonSearch->setToolTip(QStringLiteral("전화번호, 고객명, 수신일자 범위로 찾습니다."));
    SpeedButtonAll = qd::ui::namedButton(this, "SpeedButtonAll", QStringLiteral("전체보기"));
    connect(SpeedButtonSearch, &QPushButton::clicked, this, &TFormSLCallerAll::search);
    connect(SpeedButtonAll, &QPushButton::clicked, this, &TFormSLCallerAll::showAll);
    for (QLineEdit* e : {static_cast<QLineEdit*>(xEditNumber), static_cast<QLineEdit*>(xEditName),
                         static_cast<QLineEdit*>(xEditFrom), static_cast<QLineEdit*>(xEditTo)})
        connect(e, &QLineEdit::returnPressed, this, &TFormSLCallerAll::search);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("전화번호")));
    searchRow->addWidget(xEditNumber);
    searchRow->addWidget(new QLabel(QStringLiteral("고객명")));
    searchRow->addWidget(xEditName);
    searchRow->addWidget(new QLabel(QStringLiteral("수신일자")));
    searchRow->addWidget(xEditFrom);
    searchRow->addWidget(new QLabel(QStringLiteral("~")));
    searchRow->addWidget(xEditTo);
    searchRow->addWidget(SpeedButtonSearch);
    searchRow->addWidget(SpeedButtonAll);
    searchRow->addStretch();

    model_ = new CallHistoryModel(history_, this);
    GridCID = new QTableView(this);
    GridCID->setObjectName(QStringLiteral("GridCID"));
    GridCID->setModel(model_);
    GridCID->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCID->setSelectionMode(QAbstractItemView::SingleSelection);
    GridCID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCID->verticalHeader()->hide();
    GridCID->verticalHeader()->setDefaultSectionSize(GridCID->fontMetrics().height() + 4);
    GridCID->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridCID->horizontalHeader()->setResizeContentsPrecision(200);
    GridCID->setWordWrap(false);
    connect(GridCID, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!trim(model_->cellText(i.row(), 4)).empty()) openCustomer();
    });

    struct B {
        QPushButton*& button;
        const char* name;
        const char* caption;
        const char* hint;
        void (TFormSLCallerAll::*run)();
    };
    const B buttons[] = {
        {SpeedButtonInf, "SpeedButtonInf", "고객정보[F3]", "해당 고객번호의 고객정보로 이동합니다.",
         &TFormSLCallerAll::openCustomer},
        {SpeedButtonDel, "SpeedButtonDel", "자료삭제[F4]", "현재 위치의 자료를 삭제합니다.",
         &TFormSLCallerAll::deleteCurrent},
        {SpeedButtonCls, "SpeedButtonCls", "일괄삭제[F5]", "기간을 지정하여 일괄삭제합니다.",
         &TFormSLCallerAll::periodDelete},
        {SpeedButtonSca, "SpeedButtonSca", "고객정보재확인[F6]",
         "등록 안된 곳에서 걸려온 전화번호의 고객정보를 다시 한번 확인합니다", &TFormSLCallerAll::recheck},
        {SpeedButtonExc, "SpeedButtonExc", "엑셀로 저장[F7]", "외부 엑셀화일로 저장합니다.",
         &TFormSLCallerAll::exportSheet},
    };
    auto* buttonRow = new QHBoxLayout;
    for (const B& b : buttons) {
        b.button = qd::ui::namedButton(this, b.name, QString::fromUtf8(b.caption));
        b.button->setToolTip(QString::fromUtf8(b.hint));
        connect(b.button, &QPushButton::clicked, this, b.run);
        buttonRow->addWidget(b.button);
    }
    SpeedButtonEsc = qd::ui::namedButton(this, "SpeedButtonEsc", QStringLiteral("창닫기[Esc]"));
    connect(SpeedButtonEsc, &QPushButton::clicked, this, &QDialog::reject);
    buttonRow->addStretch();
    buttonRow->addWidget(SpeedButtonEsc);

    const bool del = hasRight(Right::Del, programLog_, dataLog_);
    const bool prt = hasRight(Right::Prt, programLog_, dataLog_);
    for (QPushButton* b : {SpeedButtonDel, SpeedButtonCls}) {
        b->setEnabled(del);
        if (!del) b->setToolTip(QString::fromUtf8(kNoDeleteRightText));
    }
    SpeedButtonExc->setEnabled(prt);
    if (!prt) SpeedButtonExc->setToolTip(QStringLiteral("인쇄할 권한이 없습니다."));
    if (!ctx_.host.OnOrderOpen) SpeedButtonInf->setToolTip(QStringLiteral("이 프로그램에서는 주문창을 열 수 없습니다."));
    SpeedButtonInf->setEnabled(static_cast<bool>(ctx_.host.OnOrderOpen));
    if (!ctx_.host.OnCallerLookup) {
        SpeedButtonSca->setEnabled(false);
        SpeedButtonSca->setToolTip(QStringLiteral("이 프로그램에서는 고객을 찾을 수 없습니다."));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(GridCID, 1);
    layout->addLayout(buttonRow);

    chooseFile = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, windowTitle(), proposed, QStringLiteral("Excel Files (*.xlsx)"));
    };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    askOperator = [this](const QString& question) { return qd::ui::ask(question, this); };
    runPeriodDelete = [this] {
        return openCallerComp(this, ctx_.programFolder, ctx_.dataFolder, CallLogKind::Old);
    };
    qd::ui::restoreWindowPosition(this, programLog_, kCallerAllPlace, 170, 10, false);
}

void TFormSLCallerAll::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loaded_) reload();
}

void TFormSLCallerAll::reload() {
    loaded_ = true;
    std::string failure;
    {
        WaitCursor wait;
        history_.clear();
        try {
            for (CallLogKind kind : {CallLogKind::Old, CallLogKind::Current}) {
                if (!logExists(kind, ctx_.dataFolder)) continue;  // an office without the older log
                std::unique_ptr<store::Table> t = openLog(kind, ctx_.dataFolder, ctx_.programFolder);
                history_.load(*t, kind);
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (!failure.empty()) {
        history_.clear();
        model_->showAll();
        return qd::ui::inform(q(failure), this);
    }
    applySearch(applied_);
    GridCID->resizeColumnsToContents();
    int row = model_->rowCount() - 1;
    if (remembered_ >= 0 && model_->listRow(remembered_) >= 0) row = model_->listRow(remembered_);
    if (row >= 0) {
        setCurrentListRow(row);
        GridCID->setFocus();
    }
}

HistorySearch TFormSLCallerAll::typedSearch() const {
    return {xEditNumber->text().toStdString(), xEditName->text().toStdString(), dateOf(xEditFrom),
            dateOf(xEditTo)};
}

void TFormSLCallerAll::applySearch(const HistorySearch& s) {
    applied_ = s;
    if (trim(s.number).empty() && trim(s.name).empty() && trim(s.from).empty() && trim(s.to).empty())
        model_->showAll();
    else
        model_->showRows(searchHistory(history_, s));
}

void TFormSLCallerAll::search() {
    const HistorySearch s = typedSearch();
    const std::string error = searchError(s);
    if (!error.empty()) return qd::ui::inform(q(error), this);
    applySearch(s);
    if (model_->rowCount() == 0) return qd::ui::inform(QStringLiteral("찾는 수신자료가 없습니다."), this);
    setCurrentListRow(model_->rowCount() - 1);
    GridCID->setFocus();
}

void TFormSLCallerAll::showAll() {
    const int h = currentHistoryRow();
    xEditNumber->clear();
    xEditName->clear();
    xEditFrom->clear();
    xEditTo->clear();
    applySearch({});
    setCurrentListRow(h >= 0 ? model_->listRow(h) : model_->rowCount() - 1);
}

int TFormSLCallerAll::currentHistoryRow() const {
    return model_->historyRow(GridCID->currentIndex().row());
}

void TFormSLCallerAll::setCurrentListRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex i = model_->index(row, 1);
    GridCID->setCurrentIndex(i);
    GridCID->scrollTo(i);
}

void TFormSLCallerAll::remember() { remembered_ = currentHistoryRow(); }

void TFormSLCallerAll::openCustomer() {
    const int list = GridCID->currentIndex().row();
    const int h = model_->historyRow(list);
    if (h < 0 || !SpeedButtonInf->isEnabled()) return;
    remember();
    const std::string custNo = trim(model_->cellText(list, 4));
    if (custNo.empty() || !ctx_.host.OnOrderOpen) return;
    char padded[16];
    std::snprintf(padded, sizeof padded, "%10s", custNo.substr(0, 10).c_str());
    const auto open = ctx_.host.OnOrderOpen;
    const std::string date = model_->cellText(list, 1).substr(0, 10), phone = model_->cellText(list, 2),
                      mode = model_->cellText(list, 9), line = model_->cellText(list, 3),
                      serial = model_->cellText(list, 8);
    // The order window is an ordinary window: it takes input only once this
    // modal window is gone, so this one closes first.
    accept();
    open(date, phone, padded, mode, line, serial);
}

void TFormSLCallerAll::deleteCurrent() {
    const int list = GridCID->currentIndex().row();
    const int h = model_->historyRow(list);
    if (h < 0 || !SpeedButtonDel->isEnabled()) return;
    remember();
    if (history_.deleted(h)) return qd::ui::inform(QStringLiteral("이미 삭제된 자료입니다."), this);
    try {
        std::unique_ptr<store::Table> t = openLog(history_.log(h), ctx_.dataFolder, ctx_.programFolder);
        t->go(history_.recno(h));
        if (t->eof() || t->deleted()) {
            history_.markDeleted(h);
            model_->rowChanged(list);
            return qd::ui::inform(QStringLiteral("다른 PC에서 이미 삭제한 자료입니다."), this);
        }
        if (!askOperator(q(deleteQuestion(*t)))) return;
        switch (deleteHistoryCall(*t, history_, h)) {
            case DeleteResult::Deleted:
                history_.markDeleted(h);
                break;
            case DeleteResult::Gone:
                history_.markDeleted(h);
                qd::ui::inform(QStringLiteral("다른 PC에서 이미 삭제한 자료입니다."), this);
                break;
            case DeleteResult::Changed:
                qd::ui::inform(QStringLiteral("다른 PC에서 바뀐 자료라서 삭제하지 않았습니다.\r\n"
                                              "창을 다시 열어 확인하십시오."),
                               this);
                break;
        }
        model_->rowChanged(list);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormSLCallerAll::periodDelete() {
    if (!SpeedButtonCls->isEnabled()) return;
    remember();
    runPeriodDelete();
    reload();
}

void TFormSLCallerAll::recheck() {
    const int h = currentHistoryRow();
    if (h < 0 || !SpeedButtonSca->isEnabled() || !ctx_.host.OnCallerLookup) return;
    remember();
    if (!askOperator(q(recheckQuestion()))) return;
    store::Table none;
    std::unique_ptr<store::Table> old, current;
    try {
        if (logExists(CallLogKind::Old, ctx_.dataFolder))
            old = openLog(CallLogKind::Old, ctx_.dataFolder, ctx_.programFolder);
        current = openLog(CallLogKind::Current, ctx_.dataFolder, ctx_.programFolder);
    } catch (const std::exception& e) {
        return qd::ui::inform(q(e.what()), this);
    }
    // The rows from the current one to the last of the whole history.
    RecheckJob job(history_, old ? *old : none, *current, h, ctx_.host.OnCallerLookup, ctx_.locationLines);
    qd::ui::runWithProgress(job, qd::ui::ProgressWindow::Kind::Work, this);
    for (int row : job.changedRows()) model_->rowChanged(model_->listRow(row));
    QString report = q(recheckReport(job.updated()));
    if (job.failed() > 0)
        report += QStringLiteral("\r\n%1건은 확인하지 못했습니다: ").arg(job.failed()) + q(job.firstError());
    qd::ui::inform(report, this);
}

void TFormSLCallerAll::exportSheet() {
    if (!SpeedButtonExc->isEnabled()) return;
    std::string proposed;
    try {
        const std::string folder = ensureFolder(ctx_.programFolder, "DOC");
        const Date d = today();
        char name[32];
        std::snprintf(name, sizeof name, "CID-%02d-%02d-%02d.xlsx", d.year % 100, d.month, d.day);
        proposed = withSlash(folder) + name;
    } catch (const std::exception& e) {
        return qd::ui::inform(QString::fromUtf8(kHistoryExportFailedText) + QStringLiteral("\r") + q(e.what()), this);
    }
    const QString chosen = chooseFile(q(proposed));
    if (chosen.isEmpty()) return;
    HistorySheet source(*model_);
    sheet::Choice all;
    all.fill("_");
    std::unique_ptr<sheet::ExportJob> job;
    try {
        job = std::make_unique<sheet::ExportJob>(source, all, chosen.toStdString());
    } catch (const std::exception& e) {
        return qd::ui::inform(QString::fromUtf8(kHistoryExportFailedText) + QStringLiteral("\r") + q(e.what()), this);
    }
    const JobOutcome out = qd::ui::runWithProgress(*job, qd::ui::ProgressWindow::Kind::Work, this);
    if (out.end == JobEnd::Cancelled) {
        job->abandon();
        return;
    }
    if (out.end == JobEnd::Failed || !job->fileDone()) {
        job->abandon();
        return qd::ui::inform(QString::fromUtf8(kHistoryExportFailedText) + QStringLiteral("\r") + q(out.message), this);
    }
    if (askOperator(sheet::ui::doneText(chosen))) openFile(chosen);
}

void TFormSLCallerAll::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F3: return openCustomer();
        case Qt::Key_F4: return deleteCurrent();
        case Qt::Key_F5: return periodDelete();
        case Qt::Key_F6: return recheck();
        case Qt::Key_F7: return exportSheet();
        default: break;
    }
    QDialog::keyPressEvent(event);
}

void TFormSLCallerAll::done(int result) {
    qd::ui::saveWindowPosition(this, programLog_, kCallerAllPlace);
    QDialog::done(result);
}

void openCallerAll(QWidget* parent, CallHistoryContext context) {
    TFormSLCallerAll window(std::move(context), parent);
    window.exec();
}

}  // namespace qd::cid::ui
