#include "sms/ui/smswindow.h"

#include "export/ui/sheet_read.h"
#include "sms/library.h"
#include "sms/ui/smslog.h"
#include "sms/ui/smsmessage.h"
#include "sms/ui/smssetup.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"
#include "store/ui/windowplace.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qd::sms::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

QString shownLines(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

std::string twoDigits(int n) { return numberText(n, 2, '0'); }

std::string programLogFolder() { return programLog(programFolder()); }
std::string userIni() { return programLogFolder() + "SLUSER.INI"; }
std::string stringIni() { return programLogFolder() + "SLSTRING.INI"; }
std::string keptIni() { return programLogFolder() + "SLSMSMSG.INI"; }

bool flag(const std::string& path, const char* section, const char* key, const char* def) {
    return codec::upperAscii(trim(ini::readValue(path, section, key, def))) == "Y";
}

const char* captionOf(ServiceId id) {
    switch (id) {
        case ServiceId::Surem: return " 문자메시지-슈어엠";
        case ServiceId::Surem2: return " 문자메시지-슈어엠2";
        case ServiceId::Namoo: return " 문자메시지-나무";
        case ServiceId::MSoft: return " 문자메시지-엠소프트";
        case ServiceId::Munjane: return " 문자메시지 ( 문자네2012 )";
    }
    return " 문자메시지";
}

const char* sectionOf(ServiceId id) {
    switch (id) {
        case ServiceId::Surem:
        case ServiceId::Surem2: return "SureM";
        case ServiceId::Namoo: return "Namoo";
        case ServiceId::MSoft: return "MSoft";
        case ServiceId::Munjane: return "Munjane";
    }
    return "Munjane";
}

std::string money(double v) { return trim(formatPicture(std::to_string(static_cast<long long>(v)), "999,999,999,999")); }

}  // namespace

// ---- the list model ----

int RecipientModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

QVariant RecipientModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t i = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) return q(list_.line(i));
    if (role == Qt::ForegroundRole && list_.at(i).mark() != ' ') return QColor(Qt::gray);
    return {};
}

void RecipientModel::reset() {
    beginResetModel();
    endResetModel();
}

void RecipientModel::changed(int row) { emit dataChanged(index(row), index(row)); }

// ---- the window ----

TFormSLSms::TFormSLSms(SendPort& port, QWidget* parent) : QWidget(parent, Qt::Window), port_(port) {
    setObjectName("TFormSLSms");
    build();
    setWindowTitle(QString::fromUtf8(captionOf(port_.service().id())));
    section_ = sectionOf(port_.service().id());
    readSettings();
}

TFormSLSms::~TFormSLSms() = default;

void TFormSLSms::build() {
    auto button = [this](const char* name, const char* text) {
        return qd::ui::namedButton(this, name, QString::fromUtf8(text));
    };
    // The message.
    MemoMessage = new QPlainTextEdit(this);
    MemoMessage->setObjectName("MemoMessage");
    MemoMessage->setMinimumSize(200, 170);
    LabelBytes = new QLabel(this);
    LabelBytes->setObjectName("LabelBytes");
    EditTitle = new QLineEdit(this);
    EditTitle->setObjectName("EditTitle");
    RadioSms = new QRadioButton(QStringLiteral("SMS전송"), this);
    RadioSms->setObjectName("RadioSms");
    RadioMms = new QRadioButton(QStringLiteral("MMS전송"), this);
    RadioMms->setObjectName("RadioMms");
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(RadioSms);
    kinds->addButton(RadioMms);
    RadioSms->setChecked(true);
    BitBtnPicture = button("BitBtnPicture", "사진첨부");
    LabelPicture = new QLabel(this);
    LabelPicture->setObjectName("LabelPicture");
    LabelPicture->setFixedSize(90, 70);
    LabelPicture->setFrameShape(QFrame::Box);
    LabelPicture->setScaledContents(true);
    BitBtnLoadText = button("BitBtnLoadText", "문장가져오기");
    BitBtnSaveText = button("BitBtnSaveText", "문장저장하기");
    BitBtnClear = button("BitBtnClear", "취소");
    auto* symbols = new QGridLayout;
    symbols->setSpacing(1);
    for (std::size_t i = 0; i < kSymbols.size(); ++i) {
        auto* b = qd::ui::namedButton(this, "", QString::fromUtf8(kSymbols[i]));
        b->setObjectName(QStringLiteral("BitBtnSymbol%1").arg(i));
        b->setFixedSize(26, 24);
        b->setFocusPolicy(Qt::NoFocus);
        symbols->addWidget(b, int(i / 8), int(i % 8));
        connect(b, &QPushButton::clicked, this, [this, i] {
            MemoMessage->setPlainText(shownLines(appendSymbol(s(MemoMessage->toPlainText()), kSymbols[i])));
            MemoMessage->moveCursor(QTextCursor::End);
        });
    }
    auto* messageBox = new QGroupBox(QStringLiteral(" 메시지 "), this);
    auto* mLayout = new QVBoxLayout(messageBox);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("제목"), this));
    titleRow->addWidget(EditTitle, 1);
    mLayout->addLayout(titleRow);
    mLayout->addWidget(MemoMessage, 1);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(RadioSms);
    kindRow->addWidget(RadioMms);
    kindRow->addStretch();
    kindRow->addWidget(LabelBytes);
    mLayout->addLayout(kindRow);
    mLayout->addLayout(symbols);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(BitBtnPicture);
    pictureRow->addWidget(LabelPicture);
    pictureRow->addStretch();
    mLayout->addLayout(pictureRow);
    auto* textButtons = new QHBoxLayout;
    for (QPushButton* b : {BitBtnLoadText, BitBtnSaveText, BitBtnClear}) textButtons->addWidget(b);
    mLayout->addLayout(textButtons);

    // Sender, recipients, reservation.
    EditSender = new QLineEdit(this);
    EditSender->setObjectName("EditSender");
    EditRecipient = new QLineEdit(this);
    EditRecipient->setObjectName("EditRecipient");
    RadioNow = new QRadioButton(QStringLiteral("즉시전송"), this);
    RadioNow->setObjectName("RadioNow");
    RadioReserve = new QRadioButton(QStringLiteral("예약전송"), this);
    RadioReserve->setObjectName("RadioReserve");
    auto* when = new QButtonGroup(this);
    when->addButton(RadioNow);
    when->addButton(RadioReserve);
    RadioNow->setChecked(true);
    EditDate = new QLineEdit(this);
    EditDate->setObjectName("EditDate");
    EditDate->setInputMask(QStringLiteral("9999.99.99"));
    EditTime = new QLineEdit(this);
    EditTime->setObjectName("EditTime");
    EditTime->setInputMask(QStringLiteral("99:99"));
    model_ = new RecipientModel(list_, this);
    ListRecipients = new QListView(this);
    ListRecipients->setObjectName("ListRecipients");
    ListRecipients->setModel(model_);
    ListRecipients->setUniformItemSizes(true);
    QFont mono = ListRecipients->font();
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFamily(QStringLiteral("monospace"));
    ListRecipients->setFont(mono);
    ListRecipients->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* exclude = new QAction(QStringLiteral("발송대상에서 제외/제외취소"), ListRecipients);
    exclude->setObjectName("ActionExclude");
    ListRecipients->addAction(exclude);
    connect(exclude, &QAction::triggered, this, &TFormSLSms::toggleExcluded);
    LabelCounts = new QLabel(this);
    LabelCounts->setObjectName("LabelCounts");
    BitBtnSheet = button("BitBtnSheet", "엑셀불러오기");

    auto* who = new QGroupBox(QStringLiteral(" 발송대상 "), this);
    auto* wLayout = new QGridLayout(who);
    wLayout->addWidget(new QLabel(QStringLiteral("보내는 사람"), this), 0, 0);
    wLayout->addWidget(EditSender, 0, 1, 1, 2);
    wLayout->addWidget(new QLabel(QStringLiteral("받는 사람"), this), 1, 0);
    wLayout->addWidget(EditRecipient, 1, 1, 1, 2);
    wLayout->addWidget(RadioNow, 2, 0);
    wLayout->addWidget(RadioReserve, 2, 1);
    auto* whenRow = new QHBoxLayout;
    whenRow->addWidget(EditDate);
    whenRow->addWidget(EditTime);
    wLayout->addLayout(whenRow, 3, 0, 1, 3);
    wLayout->addWidget(ListRecipients, 4, 0, 1, 3);
    wLayout->addWidget(LabelCounts, 5, 0, 1, 2);
    wLayout->addWidget(BitBtnSheet, 5, 2);

    // Account, settings, send.
    GroupAccount = new QGroupBox(this);
    GroupAccount->setObjectName("GroupAccount");
    LabelBalance = new QLabel(this);
    LabelBalance->setObjectName("LabelBalance");
    LabelBalance->setWordWrap(true);
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName("LabelStatus");
    LabelStatus->setWordWrap(true);
    LabelStatus->setStyleSheet(QStringLiteral("color: #c00000;"));
    BitBtnBalance = button("BitBtnBalance", "잔액조회");
    BitBtnCharge = button("BitBtnCharge", "잔액충전");
    BitBtnResults = button("BitBtnResults", "전송결과조회");
    BitBtnReservations = button("BitBtnReservations", "예약취소 및 관리메뉴");
    BitBtnLog = button("BitBtnLog", "전송기록");
    BitBtnSetup = button("BitBtnSetup", "문자서비스 설정");
    auto* aLayout = new QGridLayout(GroupAccount);
    aLayout->addWidget(LabelBalance, 0, 0, 1, 2);
    aLayout->addWidget(BitBtnBalance, 1, 0);
    aLayout->addWidget(BitBtnCharge, 1, 1);
    aLayout->addWidget(BitBtnResults, 2, 0);
    aLayout->addWidget(BitBtnReservations, 2, 1);
    aLayout->addWidget(BitBtnLog, 3, 0);
    aLayout->addWidget(BitBtnSetup, 3, 1);
    CheckKeep = new QCheckBox(QStringLiteral("문자메시지 내용을 계속 사용하도록 남겨둡니다"), this);
    CheckKeep->setObjectName("CheckKeep");
    CheckClose = new QCheckBox(QStringLiteral("메시지전송 성공 후에 창을 자동으로 닫습니다"), this);
    CheckClose->setObjectName("CheckClose");
    BitBtnSend = button("BitBtnSend", "전송[F12]");
    BitBtnStop = button("BitBtnStop", "전송중단");
    BitBtnStop->setVisible(false);
    BitBtnClose = button("BitBtnClose", "닫기[Esc]");

    auto* right = new QVBoxLayout;
    right->addWidget(GroupAccount);
    right->addWidget(CheckKeep);
    right->addWidget(CheckClose);
    right->addWidget(LabelStatus);
    right->addStretch();
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(BitBtnSend);
    sendRow->addWidget(BitBtnStop);
    sendRow->addWidget(BitBtnClose);
    right->addLayout(sendRow);

    auto* main = new QHBoxLayout(this);
    main->addWidget(messageBox, 3);
    main->addWidget(who, 3);
    main->addLayout(right, 2);
    resize(880, 520);

    connect(MemoMessage, &QPlainTextEdit::textChanged, this, &TFormSLSms::countBytes);
    connect(BitBtnPicture, &QPushButton::clicked, this, [this] {
        attachPicture(QFileDialog::getOpenFileName(this, QStringLiteral("사진첨부"), QString(),
                                                   QStringLiteral("이미지파일 (*.jpg *.JPG *.jpeg *.JPEG)")));
    });
    connect(BitBtnLoadText, &QPushButton::clicked, this, &TFormSLSms::chooseLibrary);
    connect(BitBtnSaveText, &QPushButton::clicked, this, [this] { saveToLibrary(MemoMessage->toPlainText(), this); });
    connect(BitBtnClear, &QPushButton::clicked, this, &TFormSLSms::clearAll);
    connect(BitBtnSheet, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("엑셀불러오기"), QString(),
            QStringLiteral("엑셀 파일 (*.xlsx *.xls *.csv *.XLSX *.XLS *.CSV)"));
        if (!path.isEmpty()) loadRecipients(path);
    });
    connect(BitBtnBalance, &QPushButton::clicked, this, [this] {
        port_.service().balance([self = QPointer<TFormSLSms>(this)](Balance b) {
            if (!self) return;
            if (!b.ok) return qd::ui::inform(q(b.message), self);
            QString t = QStringLiteral("사용 가능한 금액 : ") + q(money(double(b.cash)));
            const std::pair<const char*, std::pair<double, Kind>> rows[] = {
                {"\r   SMS 건당 금액 : ", {b.smsPrice, Kind::Sms}},
                {"\r   LMS 건당 금액 : ", {b.lmsPrice, Kind::Lms}},
                {"\r   MMS 건당 금액 : ", {b.mmsPrice, Kind::Mms}}};
            for (const auto& [label, v] : rows) {
                const auto n = b.affordable(v.second);
                t += QString::fromUtf8(label) + QString::number(v.first, 'f', 2) +
                     QStringLiteral(" ( ") + (n ? q(money(double(*n))) : QStringLiteral("-")) + QStringLiteral(" )");
            }
            qd::ui::inform(t, self);
        });
    });
    connect(BitBtnCharge, &QPushButton::clicked, this, [this] { openPage(AccountPage::Charge); });
    connect(BitBtnResults, &QPushButton::clicked, this, [this] { openPage(AccountPage::Results); });
    connect(BitBtnReservations, &QPushButton::clicked, this, [this] { openPage(AccountPage::Reservations); });
    connect(BitBtnLog, &QPushButton::clicked, this, [this] { openSendLog(&port_, this); });
    connect(BitBtnSetup, &QPushButton::clicked, this, [this] {
        if (openSmsSetup(this)) settingsChanged();
    });
    connect(BitBtnSend, &QPushButton::clicked, this, &TFormSLSms::sendNow);
    connect(BitBtnStop, &QPushButton::clicked, this, [this] { port_.cancelSend(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);
    countBytes();
    setGroupBox();
}

void TFormSLSms::readSettings() {
    CheckKeep->setChecked(flag(stringIni(), section_.c_str(), "UserSave", "N"));
    CheckClose->setChecked(flag(stringIni(), section_.c_str(), "UserDown", "N"));
}

void TFormSLSms::keepSettings() {
    try {
        ini::update(stringIni(), [&](ini::IniFile& f) {
            f.setValue(section_, "UserSave", CheckKeep->isChecked() ? "Y" : "N");
            f.setValue(section_, "UserDown", CheckClose->isChecked() ? "Y" : "N");
        });
        ini::update(keptIni(), [&](ini::IniFile& f) {
            writeKeptText(f, s(MemoMessage->toPlainText()), s(EditTitle->text()));
        });
    } catch (const std::exception& e) {
        LabelStatus->setText(QStringLiteral("설정을 저장하지 못했습니다: ") + QString::fromUtf8(e.what()));
    }
}

void TFormSLSms::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    const DateTime n = now();
    EditDate->setText(q(dateText(Date{n.year, n.month, n.day})));
    EditTime->setText(q(twoDigits(n.hour) + ":" + twoDigits(n.minute)));
    GroupAccount->setTitle(q(" 전송정보 / " + port_.account()));
    // Only a supervisor changes the settings: greyed, with the reason, for anybody else.
    const QString refusal = smsSetupRefusal();
    BitBtnSetup->setEnabled(refusal.isEmpty());
    BitBtnSetup->setToolTip(refusal);
    if (CheckKeep->isChecked() && isBlank(s(MemoMessage->toPlainText()))) {
        try {
            const KeptText k = readKeptText(ini::IniFile::load(keptIni()));
            MemoMessage->setPlainText(shownLines(k.text));
            if (EditTitle->text().isEmpty()) EditTitle->setText(q(k.title));
        } catch (const std::exception&) {
        }
    }
    if (!port_.service().supported()) {
        LabelStatus->setText(QString::fromUtf8(kUnsupportedText));
        BitBtnSend->setEnabled(false);
        BitBtnSend->setToolTip(QString::fromUtf8(kUnsupportedText));
        return;
    }
    logIn();
}

void TFormSLSms::logIn() {
    std::string warned;
    for (const std::string& w : port_.warnings()) warned += w + "\n";
    LabelStatus->setText(q(warned));
    if (!loggedIn_ && !sending_) {
        port_.service().login([self = QPointer<TFormSLSms>(this), warned](LoginResult r) {
            if (!self) return;
            self->loggedIn_ = r.ok;
            self->LabelStatus->setText(q(warned) + (r.ok ? QString() : shownLines(r.message)));
            if (r.ok) self->refreshBalance();
        });
    }
}

void TFormSLSms::settingsChanged() {
    if (sending_) return;
    setWindowTitle(QString::fromUtf8(captionOf(port_.service().id())));
    section_ = sectionOf(port_.service().id());
    readSettings();
    loggedIn_ = false;
    GroupAccount->setTitle(q(" 전송정보 / " + port_.account()));
    LabelBalance->clear();
    const bool supported = port_.service().supported();
    BitBtnSend->setEnabled(supported);
    BitBtnSend->setToolTip(supported ? QString() : QString::fromUtf8(kUnsupportedText));
    if (!supported) {
        LabelStatus->setText(QString::fromUtf8(kUnsupportedText));
        return;
    }
    if (isVisible()) logIn();
}

void TFormSLSms::closeEvent(QCloseEvent* e) {
    keepSettings();
    qd::ui::saveWindowPosition(this, programLogFolder(), "SLSms");
    QWidget::closeEvent(e);
}

void TFormSLSms::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) return sendNow();
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFormSLSms::refreshBalance() {
    if (!port_.service().supported()) return;
    port_.service().balance([self = QPointer<TFormSLSms>(this)](Balance b) {
        if (!self) return;
        if (!b.ok) {
            self->LabelBalance->setText(shownLines(b.message));
            return;
        }
        const auto n = b.affordable(Kind::Sms);
        self->LabelBalance->setText(q("잔액 : " + money(double(b.cash)) + "원\nSMS 단가 : ") +
                                    QString::number(b.smsPrice, 'f', 2) + QStringLiteral("  가능건수 : ") +
                                    (n ? q(money(double(*n))) : QStringLiteral("-")));
    });
}

void TFormSLSms::countBytes() {
    const std::string text = s(MemoMessage->toPlainText());
    const int bytes = textBytes(text);
    const bool over = bytes > kSmsBytes;
    LabelBytes->setText(QStringLiteral("%1 / %2 Byte").arg(bytes).arg(kSmsBytes));
    LabelBytes->setStyleSheet(over ? QStringLiteral("color: red; font-weight: bold;") : QStringLiteral("color: black;"));
    if (over)
        RadioMms->setChecked(true);
    else if (picture_.empty())
        RadioSms->setChecked(true);
}

void TFormSLSms::attachPicture(const QString& path) {
    picture_ = s(path);
    if (picture_.empty()) {
        BitBtnPicture->setText(QStringLiteral("사진첨부"));
        LabelPicture->clear();
        RadioSms->setChecked(true);
        countBytes();
        return;
    }
    BitBtnPicture->setText(QStringLiteral("사진첨부(1)"));
    LabelPicture->setPixmap(QPixmap(path));
    RadioMms->setChecked(true);
}

void TFormSLSms::setGroupBox() {
    const std::size_t dup = list_.duplicates(), ex = list_.excluded();
    LabelCounts->setText(QStringLiteral("총 %1명  중복 %2  제외 %3").arg(list_.size()).arg(dup).arg(ex));
}

void TFormSLSms::clearAll() {
    MemoMessage->clear();
    EditTitle->clear();
    EditRecipient->clear();
    list_.clear();
    model_->reset();
    name_.clear();
    attachPicture({});
    setGroupBox();
}

bool TFormSLSms::composing() const {
    return !isBlank(s(MemoMessage->toPlainText())) || !list_.empty();
}

void TFormSLSms::toggleExcluded() {
    const QModelIndex i = ListRecipients->currentIndex();
    if (!i.isValid() || !list_.toggleExcluded(std::size_t(i.row()))) return;
    model_->changed(i.row());
    setGroupBox();
}

void TFormSLSms::chooseLibrary() {
    if (const auto m = chooseLibraryMessage(this)) MemoMessage->setPlainText(shownLines(*m));
}

void TFormSLSms::openPage(AccountPage page) {
    const std::string url = port_.service().accountPageUrl(page);
    if (url.empty()) {
        qd::ui::inform(QStringLiteral("이 문자서비스는 이 화면을 열 수 없습니다."), this);
        return;
    }
    QDesktopServices::openUrl(QUrl(q(url)));
}

void TFormSLSms::loadRecipients(const QString& sheetPath) {
    sheet::SheetData data;
    try {
        data = sheet::ui::readSheetUnderProgress(sheetPath, this);
    } catch (const sheet::SheetStopped& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), this);
        return;
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(kSheetOpenFailed) + QStringLiteral("\r\r") + QString::fromUtf8(e.what()), this);
        return;
    }
    list_.clear();
    name_.clear();
    const SheetLoad load = loadSheet(data, list_);
    model_->reset();
    EditRecipient->setText(q(groupBoxText(list_.size())));
    setGroupBox();
    if (const std::string m = sheetLoadMessage(load); !m.empty()) qd::ui::inform(q(m), this);
}

bool TFormSLSms::take(const TxSMS& r) {
    if (sending_) {
        qd::ui::inform(QStringLiteral("문자를 보내는 중입니다. 전송이 끝난 후에 다시 하십시오."), this);
        return false;
    }
    if (isVisible() && composing() &&
        !qd::ui::ask(QStringLiteral("작성중인 문자메시지가 있습니다.\r새 문자로 바꾸겠습니까 ?"), this))
        return false;
    clearAll();
    MemoMessage->setPlainText(shownLines(r.message));
    const std::string sender = trim(r.sender).empty() ? port_.defaultSender() : r.sender;
    EditSender->setText(q(trim(sender)));
    if (r.mode == "P") {
        name_ = trim(r.name);
        EditRecipient->setText(q(trim(r.phone)));
    } else if (r.mode == "A" && r.dataSet) {
        GroupBuildJob job(*r.dataSet, GroupSource{r.name, r.phone, r.phone2Field, r.flagField, r.keyField}, list_);
        const JobOutcome o = qd::ui::runWithProgress(job, qd::ui::ProgressWindow::Kind::Work, this);
        model_->reset();
        EditRecipient->setText(q(groupBoxText(list_.size())));
        if (o.end == JobEnd::Failed) qd::ui::inform(q(o.message), this);
        if (job.notTaken() > 0) qd::ui::inform(q(listFullMessage(job.notTaken())), this);
    }
    setGroupBox();
    return true;
}

SendForm TFormSLSms::form() const {
    SendForm f;
    f.message = s(MemoMessage->toPlainText());
    f.title = s(EditTitle->text());
    f.sender = s(EditSender->text());
    f.recipient = s(EditRecipient->text());
    f.mmsChosen = RadioMms->isChecked();
    f.picture = picture_;
    f.reserved = RadioReserve->isChecked();
    f.date = s(EditDate->text());
    f.time = s(EditTime->text());
    f.confirmEach = flag(userIni(), "SMS", "ANSW", "N");
    f.senderMinLength = port_.service().id() == ServiceId::Munjane ? 4 : 1;
    return f;
}

void TFormSLSms::showRefusal(const CheckResult& r) {
    qd::ui::inform(q(r.message), this);
    switch (r.focus) {
        case Focus::Message: MemoMessage->setFocus(); break;
        case Focus::Title: EditTitle->setFocus(); break;
        case Focus::Sender: EditSender->setFocus(); break;
        case Focus::Recipient: EditRecipient->setFocus(); break;
        case Focus::Reservation: EditDate->setFocus(); break;
        case Focus::None: break;
    }
}

void TFormSLSms::sendNow() {
    if (sending_ || !BitBtnSend->isEnabled()) return;
    Answers answers;
    for (;;) {
        const CheckResult r = checkSend(form(), answers, now());
        if (r.step == CheckResult::Step::Refuse) return showRefusal(r);
        if (r.step == CheckResult::Step::Ask) {
            if (!qd::ui::ask(q(r.message), this)) return;
            answers.yes(r.question);
            continue;
        }
        if (r.plan.switchToReserved) RadioReserve->setChecked(true);
        return beginSend(r.plan);
    }
}

void TFormSLSms::beginSend(const SendPlan& plan) {
    if (!plan.group) {
        // The request's name goes with its own number only.
        const bool same = digitsOnly(plan.recipient) == digitsOnly(s(EditRecipient->text()));
        return dispatch(singleMessage(plan, s(EditSender->text()), same ? name_ : std::string()), false);
    }
    const bool dupe = flag(userIni(), "SMS", "DUPE", "Y");
    const std::vector<std::size_t> who = list_.toSend(dupe);
    if (who.empty()) {
        qd::ui::inform(QStringLiteral("발송할 대상이 없습니다."), this);
        return;
    }
    const Message m = groupMessage(plan, s(EditSender->text()), list_, who);
    setSending(true);
    port_.service().balance([self = QPointer<TFormSLSms>(this), m, kind = plan.kind](Balance b) {
        if (!self) return;
        if (const auto refusal = balanceRefusal(b, kind, static_cast<long long>(m.recipients.size()))) {
            self->setSending(false);
            qd::ui::inform(q(*refusal), self);
            return;
        }
        self->dispatch(m, true);
    });
}

void TFormSLSms::dispatch(const Message& m, bool group) {
    setSending(true);
    auto done = [self = QPointer<TFormSLSms>(this), group](SendReport r) {
        if (self) self->finished(r, group);
    };
    if (!group) return port_.send(m, done, false);
    // " 진행상태": sent and failed so far while the batches go out; the window
    // waits for the answers on the event loop, it never holds it.
    const int total = static_cast<int>(m.recipients.size());
    const QString caption = QStringLiteral("단체발송 처리중입니다.");
    progress_ = new qd::ui::ProgressWindow(qd::ui::ProgressWindow::Kind::Work, this);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->showProgress(caption, 0, total);
    connect(progress_, &qd::ui::ProgressWindow::cancelRequested, this, [this] { port_.cancelSend(); });
    progress_->show();
    port_.sendGroup(m, done, [self = QPointer<TFormSLSms>(this), caption](int sent, int all, int failed) {
        if (!self || !self->progress_) return;
        QString line = QStringLiteral("%1 / %2").arg(sent).arg(all);
        if (failed > 0) line += QStringLiteral("   (실패 %1)").arg(failed);
        self->progress_->showProgress(caption, sent, all, line);
    });
}

void TFormSLSms::finished(const SendReport& r, bool group) {
    if (progress_) progress_->close();
    setSending(false);
    emit sent(r);
    std::string text = r.message;
    if (group) {
        const bool dupe = flag(userIni(), "SMS", "DUPE", "Y");
        text = groupDoneMessage(std::size_t(r.sent()), list_.duplicatesSkipped(dupe), std::size_t(r.failed()));
        if (r.failed() > 0 && !r.message.empty()) text += "\r\r" + r.message;
    }
    if (!text.empty()) qd::ui::inform(q(text), this);
    if (r.allSent() && CheckClose->isChecked())
        close();
    else
        refreshBalance();
}

void TFormSLSms::setSending(bool on) {
    sending_ = on;
    BitBtnSend->setEnabled(!on);
    BitBtnStop->setVisible(on);
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtnSheet, BitBtnClear, BitBtnLoadText})
        w->setEnabled(!on);
    BitBtnSetup->setEnabled(!on && smsSetupRefusal().isEmpty());
    LabelStatus->setText(on ? QStringLiteral("전송중입니다 ...") : QString());
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// ---- the program's window and the dispatcher ----

namespace {
SendPort* thePort = nullptr;
QPointer<TFormSLSms> theWindow;
}  // namespace

void installSendPort(SendPort* port) {
    if (theWindow) delete theWindow.data();
    thePort = port;
}

SendPort* installedSendPort() { return thePort; }

TFormSLSms* smsWindow() {
    if (!thePort) return nullptr;
    if (!theWindow) {
        theWindow = new TFormSLSms(*thePort);
        theWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        qd::ui::restoreWindowPosition(theWindow, programLogFolder(), "SLSms", 100, 100, false);
    }
    return theWindow;
}

bool OpenSmsWindow(const TxSMS& request, QWidget* parent) {
    if (!thePort) {
        // No sender: nothing goes, and the caller is told so.
        if (!request.autoSend)
            qd::ui::inform(QStringLiteral("문자서비스를 사용할 수 없습니다."), parent);
        else
            qWarning("an automatic text was not sent: the program has no SMS sender");
        return false;
    }
    if (request.autoSend) {
        if (request.mode != "A" || !request.dataSet) {
            thePort->sendAutomatic(request, {});
            return true;
        }
        // A group sent on its own: the list is built here, never in the window.
        RecipientList list;
        GroupBuildJob job(*request.dataSet,
                          GroupSource{request.name, request.phone, request.phone2Field, request.flagField,
                                      request.keyField},
                          list);
        runJob(job);
        SendPlan plan;
        plan.text = sendText(request.message);
        plan.group = true;
        const std::string sender = trim(request.sender).empty() ? thePort->defaultSender() : request.sender;
        thePort->send(groupMessage(plan, sender, list, list.toSend(flag(userIni(), "SMS", "DUPE", "Y"))), {}, true);
        return true;
    }
    TFormSLSms* w = smsWindow();
    w->setCursor(Qt::WaitCursor);
    w->take(request);
    w->unsetCursor();
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

}  // namespace qd::sms::ui
