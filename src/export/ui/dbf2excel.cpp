#include "export/ui/dbf2excel.h"

#include "store/folders.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace qd::sheet::ui {
namespace {

constexpr const char* kPlace = "DBF2Excel";

QString q(const std::string& s) { return QString::fromStdString(s); }

QString grouped(long n) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(n)); }

}  // namespace

QString tooManyRowsText() {
    return QStringLiteral("엑셀로 저장가능한 자료갯수는 %1개 입니다.\r\n나머지 자료는 엑셀로 저장되지 않으니 주의 바랍니다.")
        .arg(grouped(kMaxDataRows));
}

QString doneText(const QString& path) {
    return QStringLiteral("작업을 정상적으로 완료하였습니다.\r\r") + path +
           QStringLiteral(" 엑셀파일을 지금 열어보겠습니끼 ?");
}

QString cancelledText(long rows) {
    return QStringLiteral("작업이 중단되었습니다. 파일에는 지금까지 전환된 %1개의 자료만 들어갑니다.\r\r"
                          "전환된 자료만이라도 엑셀파일로 남기겠습니까 ?")
        .arg(grouped(rows));
}

QString partialDoneText(long rows, const QString& path) {
    return QStringLiteral("작업이 중단되어 일부 자료(%1개)만 저장된 파일입니다.\r\r").arg(grouped(rows)) + path +
           QStringLiteral(" 엑셀파일을 지금 열어보겠습니까 ?");
}

TFormDBF2Excel::TFormDBF2Excel(Request request, QWidget* parent)
    : QDialog(parent), req_(std::move(request)) {
    setObjectName(QStringLiteral("FormDBF2Excel"));
    setWindowTitle(QString::fromUtf8(kDbf2ExcelCaption));
    setModal(true);
    const std::string prog = req_.programFolder.empty() ? programFolder() : req_.programFolder;
    req_.programFolder = prog;
    programLog_ = programLog(prog);

    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("LabelCount"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < kChoiceLists; ++i) {
        auto* caption = new QLabel(q(listCaption(i)));
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("ComboBox%1").arg(q(listCaption(i))));
        box->setMinimumWidth(130);
        lists_.push_back(box);
        const int col = (i / 20) * 2, row = i % 20;
        grid->addWidget(caption, row, col);
        grid->addWidget(box, row, col + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 40);
    auto* help = new QPushButton(QStringLiteral("    도움말[F1]"));
    help->setObjectName(QStringLiteral("BitBtnHelp"));
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("도움말 페이지가 아직 준비되지 않았습니다"));
    export_ = new QPushButton(QStringLiteral("   엑셀(XLS)로 저장하기[F6] "));
    export_->setObjectName(QStringLiteral("BitBtnExport"));
    auto* close = new QPushButton(QStringLiteral("   작업완료[Esc]"));
    close->setObjectName(QStringLiteral("BitBtnClose"));
    connect(export_, &QPushButton::clicked, this, &TFormDBF2Excel::exportNow);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(export_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(count_);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    chooseFile = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, windowTitle(), proposed,
                                            QStringLiteral("Excel Files (*.xlsx)"));
    };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    qd::ui::applyWindowColour(this, programLog_);
    // Opening by kind: the source, the count and the lists.
    try {
        if (req_.kind == SourceKind::Dbf) {
            if (!req_.table) throw std::runtime_error("no table");
            source_ = std::make_unique<TableSource>(*req_.table, req_.columns);
        } else {
            source_ = std::make_unique<RowsSource>(req_.kind, req_.rows);
        }
        titles_ = source_->titles();
        if (req_.kind == SourceKind::Sdf && req_.rows.empty()) {
            export_->setEnabled(false);
            qd::ui::inform(QString::fromUtf8(kNoRecordFileText), this);
        } else if (req_.kind == SourceKind::Sdf && titles_.empty()) {
            export_->setEnabled(false);
            qd::ui::inform(QString::fromUtf8(kNoCellsText), this);
        } else {
            count_->setText(QStringLiteral("해당자료가 %1개 존재합니다").arg(source_->expected()));
        }
    } catch (const std::exception& e) {
        export_->setEnabled(false);
        qd::ui::inform(QString::fromUtf8(kExportFailedText) + QStringLiteral("\r") + q(e.what()), this);
    }
    Choice saved;
    saved.fill("_");
    try {
        saved = readChoice(programLog_, req_.key);
    } catch (const std::exception&) {
        // an unreadable DBF2XLS.INI: every list starts empty
    }
    for (int i = 0; i < kChoiceLists; ++i) {
        QComboBox* box = lists_[static_cast<std::size_t>(i)];
        box->addItem(QString());
        for (const std::string& t : titles_) box->addItem(q(t));
        const int at = box->findText(q(trim(saved[static_cast<std::size_t>(i)])));
        box->setCurrentIndex(at > 0 ? at : 0);
    }
    qd::ui::restoreWindowPosition(this, programLog_, kPlace, 100, 32, false);
}

TFormDBF2Excel::~TFormDBF2Excel() = default;

QString TFormDBF2Excel::countText() const { return count_->text(); }

Choice TFormDBF2Excel::currentChoice() const {
    Choice c;
    for (int i = 0; i < kChoiceLists; ++i) c[static_cast<std::size_t>(i)] = lists_[static_cast<std::size_t>(i)]->currentText().toStdString();
    return c;
}

void TFormDBF2Excel::exportNow() {
    if (!source_ || !export_->isEnabled()) return;
    std::string path;
    try {
        if (!req_.targetFile.empty()) {
            path = req_.targetFile;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        } else {
            ensureFolder(req_.programFolder, "DOC");
            const QString chosen = chooseFile(q(proposedFile(req_.programFolder, *source_)));
            if (chosen.isEmpty()) return;
            path = chosen.toStdString();
        }
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(kExportFailedText) + QStringLiteral("\r") + q(e.what()), this);
        return;
    }
    if (source_->expected() > kMaxDataRows) qd::ui::inform(tooManyRowsText(), this);
    std::unique_ptr<ExportJob> job;
    try {
        job = std::make_unique<ExportJob>(*source_, currentChoice(), path);
    } catch (const std::exception& e) {
        QApplication::beep();
        qd::ui::inform(QString::fromUtf8(kExportFailedText) + QStringLiteral("\r") + q(e.what()), this);
        return;
    }
    finishRun(*job, path);
}

void TFormDBF2Excel::finishRun(ExportJob& job, const std::string& path) {
    const QString shown = q(path);
    JobOutcome out = qd::ui::runWithProgress(job, qd::ui::ProgressWindow::Kind::Work, this);
    bool partial = false;
    if (out.end == JobEnd::Cancelled && !job.copying()) {
        job.abandon();  // stopped while the file was being packed
        return;
    }
    if (out.end == JobEnd::Cancelled) {
        if (!qd::ui::ask(cancelledText(job.rowsWritten()), this)) {
            job.abandon();
            return;
        }
        partial = true;
        job.keepPartial();
        out = qd::ui::runWithProgress(job, qd::ui::ProgressWindow::Kind::Work, this);
        if (out.end == JobEnd::Cancelled) {
            job.abandon();
            return;
        }
    }
    if (out.end == JobEnd::Failed || !job.fileDone()) {
        job.abandon();
        QApplication::beep();
        qd::ui::inform(QString::fromUtf8(kExportFailedText) + QStringLiteral("\r") + q(out.message), this);
        return;
    }
    QApplication::beep();
    if (qd::ui::ask(partial ? partialDoneText(job.rowsWritten(), shown) : doneText(shown), this)) openFile(shown);
}

void TFormDBF2Excel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F6) {
        exportNow();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormDBF2Excel::done(int result) {
    Choice c = currentChoice();
    try {
        saveChoice(programLog_, req_.key, c);
    } catch (const std::exception&) {
        // the choice is a convenience; a folder we cannot write keeps the old one
    }
    qd::ui::saveWindowPosition(this, programLog_, kPlace);
    QDialog::done(result);
}

void exportTableFile(QWidget* parent, const std::string& tablePath, const std::string& order,
                     const std::string& filter, const std::string& key, std::vector<TableColumn> columns) {
    store::Table table;
    try {
        table.open(tablePath);
        if (!order.empty()) table.setOrder(order);
        if (!filter.empty()) table.setFilter(filter);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(kExportFailedText) + QStringLiteral("\r") + q(e.what()), parent);
        return;
    }
    TFormDBF2Excel::Request req;
    req.kind = SourceKind::Dbf;
    req.key = key;
    req.table = &table;
    req.columns = std::move(columns);
    TFormDBF2Excel window(std::move(req), parent);
    window.exec();
}

void exportRows(QWidget* parent, SourceKind kind, const std::string& key,
                std::vector<std::vector<std::string>> rows, const std::string& targetFile) {
    TFormDBF2Excel::Request req;
    req.kind = kind;
    req.key = key;
    req.rows = std::move(rows);
    req.targetFile = targetFile;
    TFormDBF2Excel window(std::move(req), parent);
    window.exec();
}

}  // namespace qd::sheet::ui
