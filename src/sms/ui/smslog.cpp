#include "sms/ui/smslog.h"

#include "sms/ui/smswindow.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qd::sms::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

QString lines(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool hasDigit(const std::string& t) {
    return std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TFormSLSmsLog::TFormSLSmsLog(SendPort* port, QWidget* parent) : QDialog(parent), port_(port) {
    setObjectName("TFormSLSmsLog");
    setWindowTitle(QStringLiteral(" 문자 전송기록"));
    const QString today = q(todayText());
    EditFrom = new QLineEdit(today, this);
    EditFrom->setObjectName("EditFrom");
    EditFrom->setInputMask(QStringLiteral("9999.99.99"));
    EditTo = new QLineEdit(today, this);
    EditTo->setObjectName("EditTo");
    EditTo->setInputMask(QStringLiteral("9999.99.99"));
    ComboResult = new QComboBox(this);
    ComboResult->setObjectName("ComboResult");
    ComboResult->addItems({QStringLiteral("전체"), QStringLiteral("성공"), QStringLiteral("실패")});
    EditRecipient = new QLineEdit(this);
    EditRecipient->setObjectName("EditRecipient");
    EditRecipient->setPlaceholderText(QStringLiteral("받는번호 또는 이름"));
    CheckAuto = new QCheckBox(QStringLiteral("자동발송만"), this);
    CheckAuto->setObjectName("CheckAuto");
    BitBtnSearch = qd::ui::namedButton(this, "BitBtnSearch", QStringLiteral("조회[F5]"));
    GridLog = new QTableWidget(0, 11, this);
    GridLog->setObjectName("GridLog");
    GridLog->setHorizontalHeaderLabels({QStringLiteral("일자"), QStringLiteral("시간"), QStringLiteral("서비스"),
                                        QStringLiteral("받는번호"), QStringLiteral("받는사람"), QStringLiteral("종류"),
                                        QStringLiteral("결과"), QStringLiteral("코드"), QStringLiteral("결과내용"),
                                        QStringLiteral("작업자"), QStringLiteral("자동")});
    GridLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridLog->setSelectionMode(QAbstractItemView::SingleSelection);
    GridLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridLog->verticalHeader()->hide();
    GridLog->horizontalHeader()->setStretchLastSection(false);
    GridLog->horizontalHeader()->setSectionResizeMode(8, QHeaderView::Stretch);
    MemoText = new QPlainTextEdit(this);
    MemoText->setObjectName("MemoText");
    MemoText->setReadOnly(true);
    MemoText->setMaximumHeight(90);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName("LabelCount");
    BitBtnResend = qd::ui::namedButton(this, "BitBtnResend", QStringLiteral("다시 보내기"));
    BitBtnResend->setEnabled(false);
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    connect(BitBtnSearch, &QPushButton::clicked, this, &TFormSLSmsLog::search);
    connect(BitBtnResend, &QPushButton::clicked, this, &TFormSLSmsLog::resend);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(GridLog, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("기간"), this));
    filter->addWidget(EditFrom);
    filter->addWidget(new QLabel(QStringLiteral("~"), this));
    filter->addWidget(EditTo);
    filter->addWidget(new QLabel(QStringLiteral("결과"), this));
    filter->addWidget(ComboResult);
    filter->addWidget(new QLabel(QStringLiteral("받는사람"), this));
    filter->addWidget(EditRecipient, 1);
    filter->addWidget(CheckAuto);
    filter->addWidget(BitBtnSearch);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LabelCount);
    buttons->addStretch();
    buttons->addWidget(BitBtnResend);
    buttons->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(filter);
    main->addWidget(GridLog, 1);
    main->addWidget(MemoText);
    main->addLayout(buttons);
    resize(980, 480);

    try {
        openSmsLog(table_, dataFolder(), fullCommitOf(programFolder()));
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), this);
        return;
    }
    search();
}

void TFormSLSmsLog::search() {
    if (!table_.isOpen()) return;
    SendLogFilter f;
    f.fromDate = trim(s(EditFrom->text()));
    f.toDate = trim(s(EditTo->text()));
    if (isBlank(f.fromDate)) f.fromDate.clear();
    if (isBlank(f.toDate)) f.toDate.clear();
    f.sent = ComboResult->currentIndex() == 1 ? 1 : ComboResult->currentIndex() == 2 ? 0 : -1;
    const std::string who = trim(s(EditRecipient->text()));
    if (hasDigit(who))
        f.phoneDigits = digitsOnly(who);
    else
        f.name = who;
    f.automaticOnly = CheckAuto->isChecked();
    try {
        entries_ = readSendLog(table_, f);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), this);
        entries_.clear();
    }
    GridLog->setRowCount(int(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const SendLogEntry& e = entries_[i];
        const std::string cells[] = {e.date, e.time, e.service, e.phone, e.name, e.kind,
                                     e.sent ? "성공" : "실패", e.code, e.result, e.operatorId,
                                     e.automatic ? "자동" : ""};
        for (int c = 0; c < 11; ++c) {
            auto* item = new QTableWidgetItem(q(cells[c]));
            if (!e.sent) item->setForeground(QColor(0xc0, 0, 0));
            GridLog->setItem(int(i), c, item);
        }
    }
    GridLog->resizeColumnsToContents();
    const auto failed = std::count_if(entries_.begin(), entries_.end(), [](const SendLogEntry& e) { return !e.sent; });
    LabelCount->setText(QStringLiteral("%1건 (실패 %2건)").arg(entries_.size()).arg(failed));
    if (!entries_.empty()) GridLog->setCurrentCell(int(entries_.size()) - 1, 0);
    showCurrent();
}

void TFormSLSmsLog::showCurrent() {
    const int row = GridLog->currentRow();
    const bool has = row >= 0 && row < int(entries_.size());
    MemoText->setPlainText(has ? lines(entries_[std::size_t(row)].text) : QString());
    BitBtnResend->setEnabled(has && port_ && !entries_[std::size_t(row)].sent);
    BitBtnResend->setToolTip(port_ ? QString() : QStringLiteral("문자서비스를 사용할 수 없습니다."));
}

void TFormSLSmsLog::resend() {
    const int row = GridLog->currentRow();
    if (!port_ || row < 0 || row >= int(entries_.size())) return;
    const SendLogEntry e = entries_[std::size_t(row)];
    if (e.sent) return;
    if (!qd::ui::ask(q(e.phone + " " + e.name + " 에게 이 문자를 다시 보내겠습니까 ?"), this)) return;
    BitBtnResend->setEnabled(false);
    port_->send(resendMessage(e), [self = QPointer<TFormSLSmsLog>(this)](SendReport r) {
        if (!self) return;
        qd::ui::inform(q(r.message.empty() ? (r.allSent() ? "전송하였습니다." : "전송하지 못했습니다.") : r.message),
                       self);
        self->search();
    }, false);
}

void TFormSLSmsLog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) return search();
    QDialog::keyPressEvent(e);
}

void openSendLog(SendPort* port, QWidget* parent, bool failedOnly) {
    TFormSLSmsLog w(port, parent);
    if (!w.opened()) return;
    if (failedOnly) {
        w.ComboResult->setCurrentIndex(2);
        w.search();
    }
    w.exec();
}

// ---- failures of automatic sends ----

namespace {
QPointer<TFormSLSmsNotice> theNotice;
}  // namespace

TFormSLSmsNotice::TFormSLSmsNotice(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormSLSmsNotice");
    setWindowTitle(QStringLiteral(" 문자 자동전송 실패"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* label = new QLabel(QStringLiteral("자동으로 보내는 문자를 보내지 못했습니다. 전송기록에 남겼습니다."), this);
    MemoFailures = new QPlainTextEdit(this);
    MemoFailures->setObjectName("MemoFailures");
    MemoFailures->setReadOnly(true);
    MemoFailures->setMinimumSize(420, 110);
    BitBtnLog = qd::ui::namedButton(this, "BitBtnLog", QStringLiteral("전송기록 보기"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("     확인[Esc]"));
    connect(BitBtnLog, &QPushButton::clicked, this, [this] {
        close();
        openSendLog(installedSendPort(), nullptr, true);
    });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnLog);
    buttons->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(MemoFailures, 1);
    main->addLayout(buttons);
}

void TFormSLSmsNotice::add(const FailureNotice& n) {
    MemoFailures->appendPlainText(q(todayText() + " " + nowTimeText() + "  ") + lines(n.text));
}

void showFailureNotice(const FailureNotice& notice) {
    if (!theNotice) theNotice = new TFormSLSmsNotice;
    theNotice->add(notice);
    theNotice->show();
    theNotice->raise();
}

TFormSLSmsNotice* failureNoticeWindow() { return theNotice; }

}  // namespace qd::sms::ui
