#include "export/ui/excel2dbf.h"

#include "export/export_job.h"
#include "export/ui/sheet_read.h"
#include "store/engine_messages.h"
#include "store/table.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"

#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <filesystem>

namespace qd::sheet::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kFixedColumns = 3;  // 행, 판정, 사유

}  // namespace

QString verdictText(RowKind kind) {
    switch (kind) {
        case RowKind::Blank: return QStringLiteral("공백");
        case RowKind::Fit: return QStringLiteral("저장가능");
        case RowKind::Refused: return QStringLiteral("제외");
        case RowKind::Duplicate: return QStringLiteral("중복");
        case RowKind::Stored: return QStringLiteral("저장");
        case RowKind::Failed: return QStringLiteral("저장실패");
    }
    return {};
}

void ImportPreviewModel::setPlan(const ImportPlan* plan, const std::vector<RowVerdict>* results) {
    beginResetModel();
    plan_ = plan;
    results_ = results;
    cols_ = 0;
    if (plan_)
        for (const auto& r : plan_->rows) cols_ = std::max(cols_, static_cast<int>(r.size()));
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !plan_ ? 0 : static_cast<int>(plan_->rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFixedColumns + cols_;
}

const RowVerdict& ImportPreviewModel::verdict(int row) const {
    const auto r = static_cast<std::size_t>(row);
    if (results_ && r < results_->size()) return (*results_)[r];
    return plan_->verdicts[r];
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!plan_ || !index.isValid()) return {};
    const RowVerdict& v = verdict(index.row());
    if (role == Qt::ForegroundRole && (v.kind == RowKind::Refused || v.kind == RowKind::Failed))
        return QBrush(Qt::red);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0: return plan_->firstSheetRow + index.row();
        case 1: return verdictText(v.kind);
        case 2: return q(store::operatorText(v.reason));
        default: {
            const auto& row = plan_->rows[static_cast<std::size_t>(index.row())];
            const auto c = static_cast<std::size_t>(index.column() - kFixedColumns);
            return c < row.size() ? q(row[c]) : QString();
        }
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    if (section == 0) return QStringLiteral("행");
    if (section == 1) return QStringLiteral("판정");
    if (section == 2) return QStringLiteral("사유");
    return q(listCaption(section - kFixedColumns));
}

std::optional<ImportMode> askImportMode(QWidget* parent) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("FormImportMode"));
    d.setWindowTitle(QStringLiteral(" 엑셀자료저장"));
    auto* layout = new QVBoxLayout(&d);
    auto* group = new QButtonGroup(&d);
    const char* texts[] = {"1. 중복된 자료가 있으면 건너 뜁니다", "2. 중복된 자료가 있으면 덮어씁니다",
                           "3. 기존 자료를 모두 삭제하고 새로 저장합니다"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(texts[i]));
        b->setObjectName(QStringLiteral("RadioMode%1").arg(i + 1));
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인[F12]"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소[Esc]"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    static const ImportMode modes[] = {ImportMode::Skip, ImportMode::Over, ImportMode::Init};
    return modes[group->checkedId()];
}

TFormExcel2DBF::TFormExcel2DBF(Request request, QWidget* parent) : QDialog(parent), req_(std::move(request)) {
    setObjectName(QStringLiteral("FormExcel2DBF"));
    setWindowTitle(QStringLiteral(" XLS 관리"));
    setModal(true);
    note_ = new QLabel(q(req_.note));
    note_->setObjectName(QStringLiteral("LabelNote"));
    auto* open = new QPushButton(QStringLiteral("파일열기[F5]"));
    open->setObjectName(QStringLiteral("BitBtnOpen"));
    titles_ = new QCheckBox(QStringLiteral("첫 줄은 제목입니다 (저장하지 않음)"));
    titles_->setObjectName(QStringLiteral("CheckBoxTitles"));
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("LabelSummary"));
    summary_->setWordWrap(true);
    file_ = new QLabel(QStringLiteral("파일: 없음"));
    file_->setObjectName(QStringLiteral("LabelFile"));
    model_ = new ImportPreviewModel(this);
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("GridPreview"));
    view_->setModel(model_);
    view_->verticalHeader()->hide();
    refused_ = new QListWidget;
    refused_->setObjectName(QStringLiteral("ListRefused"));
    refused_->setMaximumHeight(110);
    store_ = new QPushButton(QStringLiteral("엑셀자료저장[F12]"));
    store_->setObjectName(QStringLiteral("BitBtnStore"));
    store_->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("작업완료[Esc]"));
    close->setObjectName(QStringLiteral("BitBtnClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(note_, 1);
    top->addWidget(open);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(titles_);
    bottom->addStretch();
    bottom->addWidget(store_);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(file_);
    layout->addWidget(summary_);
    layout->addWidget(view_, 1);
    layout->addWidget(new QLabel(QStringLiteral("제외되는 자료와 사유")));
    layout->addWidget(refused_);
    layout->addLayout(bottom);
    resize(760, 520);

    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, windowTitle(), QString(),
                                            QStringLiteral("Excel Files (*.xlsx *.xls *.csv)"));
    };
    chooseMode = [this] { return askImportMode(this); };
    connect(open, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile();
        if (!path.isEmpty()) loadFile(path);
    });
    connect(titles_, &QCheckBox::toggled, this, [this] { replan(); });
    connect(store_, &QPushButton::clicked, this, &TFormExcel2DBF::storeRows);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFormExcel2DBF::loadFile(const QString& path) {
    // The previous file's rows go first: a file that cannot be read leaves
    // nothing behind that could be stored under its name.
    sheet_ = SheetData{};
    shown_.clear();
    replan();
    try {
        sheet_ = readSheetUnderProgress(path, this);
    } catch (const std::exception& e) {
        sheet_ = SheetData{};
        file_->setText(QStringLiteral("파일: 없음 (%1 을(를) 읽지 못했습니다)").arg(QFileInfo(path).fileName()));
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    shown_ = path;
    file_->setText(QStringLiteral("파일: %1").arg(path));
    // A first row that cannot be stored above a row that can: titles.
    bool titles = false;
    if (sheet_.rows.size() >= 2 && req_.importer) {
        const RowVerdict first = req_.importer->check(rowTexts(sheet_.rows[0]));
        const RowVerdict second = req_.importer->check(rowTexts(sheet_.rows[1]));
        titles = first.kind == RowKind::Refused && second.kind == RowKind::Fit;
    }
    const QSignalBlocker block(titles_);
    titles_->setChecked(titles);
    replan();
    return true;
}

void TFormExcel2DBF::replan() {
    if (!req_.importer) return;
    results_.clear();
    plan_ = planImport(sheet_, *req_.importer, titles_->isChecked());
    model_->setPlan(&plan_);
    summary_->setText(summary());
    showRefused(plan_.verdicts);
    store_->setEnabled(plan_.count(RowKind::Fit) > 0);
}

QString TFormExcel2DBF::summary() const {
    QString text = QStringLiteral("전체 %1개 중 저장가능 %2개, 공백 %3개, 제외 %4개")
                       .arg(plan_.rows.size())
                       .arg(plan_.count(RowKind::Fit))
                       .arg(plan_.count(RowKind::Blank))
                       .arg(plan_.count(RowKind::Refused));
    if (!sheet_.merged.empty()) {
        QStringList ranges;
        for (std::size_t i = 0; i < sheet_.merged.size() && i < 5; ++i) ranges << q(sheet_.merged[i]);
        if (sheet_.merged.size() > 5) ranges << QStringLiteral("…");
        text += QStringLiteral("\n병합된 셀 %1곳 (%2): 병합된 셀의 값은 첫 칸에만 있고 나머지 칸은 비어 있습니다")
                    .arg(sheet_.merged.size())
                    .arg(ranges.join(QStringLiteral(", ")));
    }
    return text;
}

void TFormExcel2DBF::showRefused(const std::vector<RowVerdict>& verdicts) {
    refused_->clear();
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const RowVerdict& v = verdicts[i];
        if (v.kind != RowKind::Refused && v.kind != RowKind::Failed) continue;
        refused_->addItem(QStringLiteral("%1행: %2 - %3")
                              .arg(plan_.firstSheetRow + static_cast<int>(i))
                              .arg(verdictText(v.kind), q(store::operatorText(v.reason))));
    }
}

void TFormExcel2DBF::storeRows() {
    if (!req_.importer || plan_.rows.empty()) return;
    const std::optional<ImportMode> mode = chooseMode();
    if (!mode) return;
    if (*mode == ImportMode::Init && !qd::ui::ask(QString::fromUtf8(kInitQuestionText), this)) return;
    std::string backup = req_.backupFolder;
    if (backup.empty())
        backup = (std::filesystem::path(req_.importer->table().path()).parent_path() / "BACKUP").string();
    std::unique_ptr<ImportJob> job;
    try {
        job = std::make_unique<ImportJob>(*req_.importer, plan_, *mode, backup);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    const JobOutcome out = qd::ui::runWithProgress(*job, qd::ui::ProgressWindow::Kind::Work, this);
    job->rollBack();  // an init stopped part-way: the records go back first
    // Put back they could not be: the locks are still held, so no other PC
    // writes into the half-made table while the operator is asked.
    while (job->initResult() == InitResult::RestoreFailed) {
        const QString why = q(job->restoreError());
        if (!qd::ui::ask(QString::fromUtf8(kRestoreAgainText) + QStringLiteral("\r\r") + why, this)) break;
        job->retryRestore();
    }
    const ImportCounts counts = job->counts();
    results_ = job->results();
    const std::string backupPath = job->backupPath();
    const InitResult init = job->initResult();
    const std::string restoreError = job->restoreError();
    job.reset();  // the table lock goes before the messages
    model_->setPlan(&plan_, &results_);
    showRefused(results_);
    if (*mode == ImportMode::Init) {
        const QString kept = QStringLiteral("\r(") + q(backupPath) + QStringLiteral(")");
        QString what = QString::fromUtf8(kInitUntouchedText);
        if (init == InitResult::Replaced) what = QString::fromUtf8(kInitDoneText) + kept;
        if (init == InitResult::Restored) what = QString::fromUtf8(kInitRestoredText);
        if (init == InitResult::RestoreFailed)
            what = QString::fromUtf8(kInitRestoreFailedText) + QStringLiteral("\r") + q(restoreError) + kept;
        if (out.end == JobEnd::Failed) what = q(out.message) + QStringLiteral("\r\r") + what;
        if (init != InitResult::Replaced) return qd::ui::inform(what, this);
        qd::ui::inform(what, this);
    }
    QString report = q(importReport(counts));
    if (out.end == JobEnd::Cancelled)
        report = QStringLiteral("작업이 중단되었습니다. %1개의 행은 처리하지 않았습니다.\r\r")
                     .arg(counts.rows - static_cast<int>(results_.size())) + report;
    if (out.end == JobEnd::Failed)
        report = QStringLiteral("문제가 발생하여 작업을 멈추었습니다.\r") + q(out.message) + QStringLiteral("\r\r") + report;
    qd::ui::inform(report, this);
}

void TFormExcel2DBF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 && store_->isEnabled()) return storeRows();
    if (event->key() == Qt::Key_F5) {
        const QString path = chooseFile();
        if (!path.isEmpty()) loadFile(path);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qd::sheet::ui
