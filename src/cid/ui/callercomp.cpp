#include "cid/ui/callercomp.h"

#include "controls/ui/txedit.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qd::cid::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The date of an edit: blank when no digit was typed.
std::string dateOf(const controls::TxEdit* e) {
    const std::string t = trim(e->text().toStdString());
    return t.find_first_of("0123456789") == std::string::npos ? std::string() : t;
}

// The cursor waits for a scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

QString periodQuestion(const std::string& from, const std::string& to, int count) {
    return QStringLiteral("수신일자 %1 ~ %2 의 수신자료 %3건을 삭제합니다.\r\n\r\n확실히 삭제하겠습니까 ?")
        .arg(q(from), q(to))
        .arg(count);
}

TFormSLCallerComp::TFormSLCallerComp(std::string programFolder, std::string dataFolder,
                                     CallLogKind log, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)),
      programLog_(qd::programLog(programFolder_)), dataFolder_(std::move(dataFolder)), log_(log) {
    setObjectName(QStringLiteral("FormSLCallerComp"));
    setWindowTitle(QString::fromUtf8(kCallerCompCaption));
    setModal(true);

    auto makeDate = [this](const char* name) {
        auto* e = new controls::TxEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setTextFormat(QStringLiteral("9999.99.99"));
        e->setImeMode(controls::TxEdit::ImeMode::Alpha);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 11 + 14);
        return e;
    };
    xEditFrom = makeDate("xEditFrom");
    xEditTo = makeDate("xEditTo");
    // Leaving the from-date while the to-date is blank copies it there.
    connect(xEditFrom, &QLineEdit::editingFinished, this, [this] {
        if (dateOf(xEditTo).empty() && !dateOf(xEditFrom).empty()) xEditTo->setText(xEditFrom->text());
    });

    auto* group = new QGroupBox(QStringLiteral(" 수신일자 범위지정 "), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("시작일자")), 0, 0);
    grid->addWidget(xEditFrom, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("종료일자")), 1, 0);
    grid->addWidget(xEditTo, 1, 1);
    auto* text = new QLabel(QStringLiteral("수신일자 범위를 YYYY.MM.DD 형식으로<br>입력하면 해당범위내의 수신자료를<br>"
                                           "<font color=red>삭제</font>합니다."),
                            this);
    text->setTextFormat(Qt::RichText);

    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormSLCallerComp::confirm);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (!hasRight(Right::Del, programLog_, qd::dataLog(dataFolder_))) {
        BitBtnOK->setEnabled(false);
        BitBtnOK->setToolTip(QString::fromUtf8(kNoDeleteRightText));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(text);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    askOperator = [this](const QString& question) { return qd::ui::ask(question, this); };
    qd::ui::applyWindowColour(this, programLog_);
    qd::ui::restoreWindowPosition(this, programLog_, kCallerCompPlace, 270, 310, false);
    xEditFrom->setFocus();
}

void TFormSLCallerComp::confirm() {
    if (!BitBtnOK->isEnabled()) return;
    if (!hasRight(Right::Del, programLog_, qd::dataLog(dataFolder_)))
        return qd::ui::inform(QString::fromUtf8(kNoDeleteRightText), this);
    const std::string from = dateOf(xEditFrom), to = dateOf(xEditTo);
    const std::string error = periodError(from, to);
    if (!error.empty()) return qd::ui::inform(q(error), this);

    store::Table t;
    std::vector<int> counted;
    try {
        WaitCursor wait;
        openTable(t, log_ == CallLogKind::Current ? TableId::CallLog : TableId::OldCallLog,
                  dataFolder_, fullCommitOf(programFolder_));
        counted = callsInPeriod(t, from, to);
    } catch (const std::exception& e) {
        return qd::ui::inform(q(e.what()), this);
    }
    if (counted.empty())
        return qd::ui::inform(QStringLiteral("해당 기간에 삭제할 수신자료가 없습니다."), this);
    if (!askOperator(periodQuestion(from, to, static_cast<int>(counted.size())))) return;

    PeriodDeleteJob job(t, std::move(counted), from, to);
    const JobOutcome out = qd::ui::runWithProgress(job, qd::ui::ProgressWindow::Kind::Work, this);
    deleted_ = job.result().deleted;
    t.close();
    QString report = q(periodDeleteReport(job.result(), out.end == JobEnd::Cancelled));
    if (out.end == JobEnd::Failed) report += QStringLiteral("\r\n") + q(out.message);
    qd::ui::inform(report, this);
    accept();
}

void TFormSLCallerComp::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return confirm();
    QDialog::keyPressEvent(event);
}

void TFormSLCallerComp::done(int result) {
    qd::ui::saveWindowPosition(this, programLog_, kCallerCompPlace);
    QDialog::done(result);
}

int openCallerComp(QWidget* parent, const std::string& programFolder,
                   const std::string& dataFolder, CallLogKind log) {
    TFormSLCallerComp window(programFolder, dataFolder, log, parent);
    window.exec();
    return window.deleted();
}

}  // namespace qd::cid::ui
