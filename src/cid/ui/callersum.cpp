#include "cid/ui/callersum.h"

#include "store/dates.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace qd::cid::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString count(long long n) { return q(formatPicture(std::to_string(n), "999,999,999")).trimmed(); }

}  // namespace

CallHistoryHooks& callHistoryHooks() {
    static CallHistoryHooks hooks;
    return hooks;
}

TFormSLCallerSum::TFormSLCallerSum(std::string programFolder, std::string dataFolder, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)),
      programLog_(qd::programLog(programFolder_)), dataFolder_(std::move(dataFolder)) {
    setObjectName(QStringLiteral("FormSLCallerSum"));
    setWindowTitle(QString::fromUtf8(kCallerSumCaption));
    setModal(true);
    summary_.year = today().year;

    GridSum = new QTableWidget(33, 13, this);
    GridSum->setObjectName(QStringLiteral("GridSum"));
    GridSum->horizontalHeader()->hide();
    GridSum->verticalHeader()->hide();
    GridSum->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont small = GridSum->font();
    small.setPointSize(std::max(7, small.pointSize() - 1));
    GridSum->setFont(small);
    // Rows of 16 pixels, or as high as the font needs.
    const int rowHeight = std::max(16, QFontMetrics(small).height() + 2);
    GridSum->verticalHeader()->setMinimumSectionSize(rowHeight);
    GridSum->verticalHeader()->setDefaultSectionSize(rowHeight);
    GridSum->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridSum->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridSum->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridSum->setSelectionMode(QAbstractItemView::SingleSelection);
    GridSum->setColumnWidth(0, 64);
    for (int c = 1; c < 13; ++c) GridSum->setColumnWidth(c, 56);
    GridSum->setFixedSize(64 + 12 * 56 + 2 * GridSum->frameWidth(), 33 * rowHeight + 2 * GridSum->frameWidth());

    BitBtnPrev = qd::ui::namedButton(this, "BitBtnPrev", QStringLiteral("이전년도"));
    BitBtnNext = qd::ui::namedButton(this, "BitBtnNext", QStringLiteral("다음년도"));
    BitBtnThis = qd::ui::namedButton(this, "BitBtnThis", QStringLiteral("금년도"));
    BitBtnReport = qd::ui::namedButton(this, "BitBtnReport", QStringLiteral("보 고 서[F9]"));
    BitBtnReport->setToolTip(QStringLiteral("현재 화면의 내용을 프린터로 인쇄합니다."));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("확인[Esc]"));
    connect(BitBtnPrev, &QPushButton::clicked, this, [this] { showYear(summary_.year - 1); });
    connect(BitBtnNext, &QPushButton::clicked, this, [this] { showYear(summary_.year + 1); });
    connect(BitBtnThis, &QPushButton::clicked, this, [this] { showYear(today().year); });
    connect(BitBtnReport, &QPushButton::clicked, this, &TFormSLCallerSum::printReport);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    if (!hasRight(Right::Prt, programLog_, qd::dataLog(dataFolder_))) {
        BitBtnReport->setEnabled(false);
        BitBtnReport->setToolTip(QStringLiteral("인쇄할 권한이 없습니다."));
    } else if (!callHistoryHooks().printSummary) {
        BitBtnReport->setEnabled(false);
        BitBtnReport->setToolTip(QStringLiteral("이 프로그램에서는 보고서를 인쇄할 수 없습니다."));
    }

    auto* note = new QLabel(QStringLiteral("통화량 집계시 연속으로\n걸려온 전화번호는 집계에서 제외시킵니다."), this);
    LabelStopped = new QLabel(QString::fromUtf8(kSummaryStoppedText), this);
    LabelStopped->setObjectName(QStringLiteral("LabelStopped"));
    LabelStopped->setStyleSheet(QStringLiteral("color: red"));
    LabelStopped->hide();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtnPrev, BitBtnNext, BitBtnThis}) buttons->addWidget(b);
    buttons->addWidget(note, 1);
    buttons->addWidget(BitBtnReport);
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GridSum, 1);
    layout->addWidget(LabelStopped);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    qd::ui::applyWindowColour(this, programLog_);
    qd::ui::restoreWindowPosition(this, programLog_, kCallerSumPlace, 100, 20, false);
    fillGrid();
}

void TFormSLCallerSum::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first count runs once the window is up, under its progress window.
    if (!counted_) QTimer::singleShot(0, this, [this] {
            if (!counted_) showYear(summary_.year);
        });
}

void TFormSLCallerSum::showYear(int year) {
    counted_ = true;
    if (year < 1 || year > 9999) return;
    std::vector<std::unique_ptr<store::Table>> tables;
    std::vector<store::Table*> logs;
    QString failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (TableId id : {TableId::OldCallLog, TableId::CallLog}) {
        if (!fileExists(tablePath(tableDef(id), dataFolder_))) continue;  // an office without the older log
        auto t = std::make_unique<store::Table>();
        try {
            openTable(*t, id, dataFolder_, false);
            logs.push_back(t.get());
            tables.push_back(std::move(t));
        } catch (const std::exception& e) {
            failure = q(e.what());
        }
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        // Counting one log only would show a wrong year.
        qd::ui::inform(failure, this);
        return;
    }
    std::unique_ptr<SummaryJob> job;
    try {
        job = std::make_unique<SummaryJob>(logs, year);
    } catch (const std::exception& e) {
        return qd::ui::inform(q(e.what()), this);
    }
    const JobOutcome out = qd::ui::runWithProgress(*job, qd::ui::ProgressWindow::Kind::Work, this);
    if (out.end == JobEnd::Failed) return qd::ui::inform(q(out.message), this);
    if (out.end == JobEnd::Cancelled) job->stop();
    summary_ = job->summary();
    fillGrid();
}

void TFormSLCallerSum::fillGrid() {
    const QColor red(Qt::red), blue(Qt::blue);
    auto put = [this](int row, int col, const QString& text, Qt::Alignment align, const QColor& colour) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(align | Qt::AlignVCenter);
        if (colour.isValid()) item->setForeground(colour);
        GridSum->setItem(row, col, item);
    };
    put(0, 0, QStringLiteral("  %1年").arg(summary_.year), Qt::AlignLeft, red);
    for (int m = 1; m <= 12; ++m)
        put(0, m, QStringLiteral("%1月").arg(m, 5), Qt::AlignRight, {});
    for (int d = 1; d <= 31; ++d) put(d, 0, QStringLiteral("%1").arg(d, 6), Qt::AlignRight, {});
    const std::optional<DayCell> busiest = busiestDay(summary_);
    const Date now = today();
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31; ++d) {
            QColor colour;
            if (busiest && busiest->month == m && busiest->day == d) colour = red;
            else if (summary_.year == now.year && now.month == m && now.day == d) colour = blue;
            put(d, m, count(summary_.days[std::size_t(m - 1)][std::size_t(d - 1)]), Qt::AlignRight, colour);
        }
        put(32, m, count(summary_.months[std::size_t(m - 1)]), Qt::AlignRight, red);
    }
    put(32, 0, QStringLiteral(" ") + count(summary_.total), Qt::AlignRight, red);
    LabelStopped->setVisible(summary_.stopped);
}

void TFormSLCallerSum::printReport() {
    if (!BitBtnReport->isEnabled() || !callHistoryHooks().printSummary) return;
    callHistoryHooks().printSummary(this, summary_);
}

void TFormSLCallerSum::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F9) return printReport();
    QDialog::keyPressEvent(event);
}

void TFormSLCallerSum::done(int result) {
    qd::ui::saveWindowPosition(this, programLog_, kCallerSumPlace);
    QDialog::done(result);
}

void openCallerSum(QWidget* parent, const std::string& programFolder, const std::string& dataFolder) {
    TFormSLCallerSum window(programFolder, dataFolder, parent);
    window.exec();
}

}  // namespace qd::cid::ui
