#include "sms/ui/smssetup.h"

#include "store/ui/buttons.h"
#include "store/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qd::sms::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.trimmed().toStdString(); }

std::size_t slot(ServiceId id) { return static_cast<std::size_t>(id) - 1; }

const char* serverKey(ServiceId id) {
    return id == ServiceId::MSoft ? "MSoftURL" : id == ServiceId::Munjane ? "MunjaneURL" : nullptr;
}

std::optional<std::string> typedIn(const QLineEdit* e) {
    if (e->text().isEmpty()) return std::nullopt;
    return e->text().toStdString();
}

AccountPlace& installed() {
    static AccountPlace p;
    return p;
}

}  // namespace

TFormSLSmsSetup::TFormSLSmsSetup(AccountPlace place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
    setObjectName("TFormSLSmsSetup");
    setWindowTitle(QStringLiteral(" 문자서비스 설정"));
    build();
    if (place_.secrets) form_ = readAccount(place_.programFolder, *place_.secrets);
    shown_ = form_.service;
    {
        const QSignalBlocker quiet(ComboService);  // nothing shown yet to keep
        ComboService->setCurrentIndex(int(slot(form_.service)));
    }
    showService();
    CheckUseSender->setChecked(form_.useSender);
    EditSender->setText(q(form_.sender));
    CheckConfirm->setChecked(form_.confirmEach);
    CheckDupe->setChecked(form_.skipDuplicates);
    EditTimeOut->setText(q(form_.timeoutSeconds));
    EditCaFile->setText(q(form_.caFile));
    EditFtpHost->setText(q(form_.ftpHost));
    EditFtpPort->setText(q(form_.ftpPort));
    EditFtpUser->setText(q(form_.ftpUser));
    CheckFtpPlain->setChecked(form_.ftpPlain);
    CheckFtpPassive->setChecked(form_.ftpPassive);
    showPasswordState(EditFtpPassword, CheckRemoveFtpPassword, form_.ftpPassword);
    if (!form_.readProblem.empty()) LabelTrial->setText(q(form_.readProblem));
    trialTimer_.setSingleShot(true);
    connect(&trialTimer_, &QTimer::timeout, this, [this] {
        trialDone(false, "서버가 " + std::to_string(trialTimer_.interval() / 1000) + "초 동안 응답하지 않습니다.");
    });
}

TFormSLSmsSetup::~TFormSLSmsSetup() = default;

void TFormSLSmsSetup::build() {
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    auto check = [this](const char* name, const char* text) {
        auto* c = new QCheckBox(QString::fromUtf8(text), this);
        c->setObjectName(name);
        return c;
    };
    ComboService = new QComboBox(this);
    ComboService->setObjectName("ComboService");
    for (const ServiceChoice& c : serviceChoices()) ComboService->addItem(QString::fromUtf8(c.caption));
    EditAccount = edit("EditAccount");
    EditPassword = edit("EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    CheckRemovePassword = check("CheckRemovePassword", "저장된 비밀번호 지우기");
    LabelState = new QLabel(this);
    LabelState->setObjectName("LabelState");
    LabelState->setWordWrap(true);
    auto* account = new QGroupBox(QStringLiteral(" 문자서비스 / 계정 "), this);
    auto* a = new QFormLayout(account);
    a->addRow(QStringLiteral("문자서비스"), ComboService);
    a->addRow(QStringLiteral("아이디"), EditAccount);
    a->addRow(QStringLiteral("비밀번호"), EditPassword);
    a->addRow(QString(), CheckRemovePassword);
    a->addRow(LabelState);

    CheckUseSender = check("CheckUseSender", "이 번호를 보내는 사람 번호로 씁니다");
    EditSender = edit("EditSender");
    CheckConfirm = check("CheckConfirm", "보내기 전에 한번 더 묻습니다");
    CheckDupe = check("CheckDupe", "단체발송에서 중복된 번호는 보내지 않습니다");
    auto* sending = new QGroupBox(QStringLiteral(" 보내는 사람 "), this);
    auto* b = new QFormLayout(sending);
    b->addRow(QStringLiteral("보내는 사람 번호"), EditSender);
    b->addRow(QString(), CheckUseSender);
    b->addRow(QString(), CheckConfirm);
    b->addRow(QString(), CheckDupe);

    LabelServer = new QLabel(QStringLiteral("서버 주소"), this);
    EditServer = edit("EditServer");
    EditServer->setPlaceholderText(QStringLiteral("https://..."));
    EditTimeOut = edit("EditTimeOut");
    EditTimeOut->setMaximumWidth(80);
    EditCaFile = edit("EditCaFile");
    EditCaFile->setPlaceholderText(QStringLiteral("비워두면 시스템의 인증서"));
    auto* server = new QGroupBox(QStringLiteral(" 서버 "), this);
    auto* c = new QFormLayout(server);
    c->addRow(LabelServer, EditServer);
    c->addRow(QStringLiteral("응답 대기(초)"), EditTimeOut);
    c->addRow(QStringLiteral("CA 파일"), EditCaFile);

    GroupFtp = new QGroupBox(QStringLiteral(" 사진(MMS) 전송 FTP "), this);
    GroupFtp->setObjectName("GroupFtp");
    EditFtpHost = edit("EditFtpHost");
    EditFtpPort = edit("EditFtpPort");
    EditFtpPort->setMaximumWidth(80);
    EditFtpUser = edit("EditFtpUser");
    EditFtpPassword = edit("EditFtpPassword");
    EditFtpPassword->setEchoMode(QLineEdit::Password);
    CheckRemoveFtpPassword = check("CheckRemoveFtpPassword", "저장된 FTP 비밀번호 지우기");
    CheckFtpPlain = check("CheckFtpPlain", "암호화하지 않은 FTP (권장하지 않음)");
    CheckFtpPassive = check("CheckFtpPassive", "수동(passive) 모드");
    auto* d = new QFormLayout(GroupFtp);
    d->addRow(QStringLiteral("FTP 서버"), EditFtpHost);
    d->addRow(QStringLiteral("포트"), EditFtpPort);
    d->addRow(QStringLiteral("사용자"), EditFtpUser);
    d->addRow(QStringLiteral("비밀번호"), EditFtpPassword);
    d->addRow(QString(), CheckRemoveFtpPassword);
    d->addRow(QString(), CheckFtpPlain);
    d->addRow(QString(), CheckFtpPassive);

    LabelTrial = new QLabel(this);
    LabelTrial->setObjectName("LabelTrial");
    LabelTrial->setWordWrap(true);
    LabelTrial->setMinimumHeight(40);
    BitBtnTrial = qd::ui::namedButton(this, "BitBtnTrial", QStringLiteral("시험[F5]"));
    BitBtnTrial->setToolTip(QStringLiteral("보이는 설정으로 로그인하고 잔액을 조회합니다"));
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("저장[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    if (!place_.trialService) {
        BitBtnTrial->setEnabled(false);
        BitBtnTrial->setToolTip(QStringLiteral("이 화면에서는 시험할 수 없습니다"));
    }

    auto* left = new QVBoxLayout;
    left->addWidget(account);
    left->addWidget(sending);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(server);
    right->addWidget(GroupFtp);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnTrial);
    buttons->addStretch();
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addWidget(LabelTrial);
    main->addLayout(buttons);

    connect(ComboService, &QComboBox::currentIndexChanged, this, [this] {
        keepService();
        showService();
    });
    connect(CheckRemovePassword, &QCheckBox::toggled, this, [this](bool on) {
        if (on) EditPassword->clear();
        EditPassword->setEnabled(!on);
    });
    connect(CheckRemoveFtpPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (on) EditFtpPassword->clear();
        EditFtpPassword->setEnabled(!on);
    });
    connect(BitBtnTrial, &QPushButton::clicked, this, &TFormSLSmsSetup::tryNow);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSLSmsSetup::showPasswordState(QLineEdit* edit, QCheckBox* remove, const PasswordEdit& p) {
    // The stored password is never read into the window: only what was typed here.
    edit->setText(p.typed ? q(*p.typed) : QString());
    edit->setPlaceholderText(p.stored ? QStringLiteral("저장되어 있음 - 바꾸려면 새로 입력")
                                      : QStringLiteral("저장된 비밀번호 없음"));
    remove->setChecked(p.remove);
    remove->setEnabled(p.stored);
    edit->setEnabled(!p.remove);
}

void TFormSLSmsSetup::showService() {
    const int index = ComboService->currentIndex();
    shown_ = static_cast<ServiceId>(index < 0 ? 5 : index + 1);
    const ServiceChoice& c = choiceOf(shown_);
    EditAccount->setText(q(form_.accounts[slot(shown_)]));
    showPasswordState(EditPassword, CheckRemovePassword, form_.passwords[slot(shown_)]);
    const char* key = serverKey(shown_);
    EditServer->setEnabled(key != nullptr);
    EditServer->setText(q(shown_ == ServiceId::MSoft     ? form_.msoftUrl
                          : shown_ == ServiceId::Munjane ? form_.munjaneUrl
                                                         : std::string()));
    LabelServer->setText(key ? QStringLiteral("서버 주소 (%1)").arg(QString::fromUtf8(key))
                             : QStringLiteral("서버 주소"));
    GroupFtp->setEnabled(shown_ == ServiceId::MSoft);
    GroupFtp->setToolTip(shown_ == ServiceId::MSoft ? QString()
                                                    : QStringLiteral("엠소프트의 사진(MMS) 전송에만 씁니다"));
    QString state = c.supported ? QString()
                                : QString::fromUtf8(kUnsupportedText) +
                                      QStringLiteral(": 윈도우용 구성요소로만 동작하는 서비스입니다.\n");
    if (place_.secrets)
        state += QStringLiteral("비밀번호는 %1에 저장됩니다.").arg(q(form_.secretsWhere));
    LabelState->setText(state);
    LabelState->setStyleSheet(c.supported ? QString() : QStringLiteral("color: #c00000;"));
}

void TFormSLSmsSetup::keepService() {
    const std::size_t i = slot(shown_);
    form_.accounts[i] = s(EditAccount->text());
    form_.passwords[i].typed = typedIn(EditPassword);
    form_.passwords[i].remove = CheckRemovePassword->isChecked();
    if (shown_ == ServiceId::MSoft) form_.msoftUrl = s(EditServer->text());
    if (shown_ == ServiceId::Munjane) form_.munjaneUrl = s(EditServer->text());
}

AccountForm TFormSLSmsSetup::form() {
    keepService();
    form_.service = shown_;
    form_.useSender = CheckUseSender->isChecked();
    form_.sender = s(EditSender->text());
    form_.confirmEach = CheckConfirm->isChecked();
    form_.skipDuplicates = CheckDupe->isChecked();
    form_.timeoutSeconds = s(EditTimeOut->text());
    form_.caFile = s(EditCaFile->text());
    form_.ftpHost = s(EditFtpHost->text());
    form_.ftpPort = s(EditFtpPort->text());
    form_.ftpUser = s(EditFtpUser->text());
    form_.ftpPlain = CheckFtpPlain->isChecked();
    form_.ftpPassive = CheckFtpPassive->isChecked();
    form_.ftpPassword.typed = typedIn(EditFtpPassword);
    form_.ftpPassword.remove = CheckRemoveFtpPassword->isChecked();
    return form_;
}

void TFormSLSmsSetup::focusField(AccountField f) {
    QWidget* w = nullptr;
    switch (f) {
        case AccountField::Service: w = ComboService; break;
        case AccountField::Account: w = EditAccount; break;
        case AccountField::Password: w = EditPassword; break;
        case AccountField::Sender: w = EditSender; break;
        case AccountField::Server: w = EditServer; break;
        case AccountField::TimeOut: w = EditTimeOut; break;
        case AccountField::CaFile: w = EditCaFile; break;
        case AccountField::FtpHost: w = EditFtpHost; break;
        case AccountField::FtpPort: w = EditFtpPort; break;
        case AccountField::FtpUser: w = EditFtpUser; break;
        case AccountField::FtpPassword: w = EditFtpPassword; break;
        case AccountField::None: break;
    }
    if (w) w->setFocus();
}

bool TFormSLSmsSetup::save() {
    if (!place_.secrets) return false;
    const AccountForm f = form();
    const AccountCheck check = checkAccount(f);
    if (!check.ok()) {
        qd::ui::inform(q(check.refusal), this);
        focusField(check.field);
        return false;
    }
    if (!check.warnings.empty()) {
        QString text;
        for (const std::string& w : check.warnings) text += q(w) + QStringLiteral("\r");
        if (!qd::ui::ask(text + QStringLiteral("\r이대로 저장하겠습니까 ?"), this)) return false;
    }
    const SaveOutcome out = saveAccount(f, place_.programFolder, *place_.secrets);
    if (!out.ok) {
        qd::ui::inform(q(out.message), this);
        return false;
    }
    if (place_.saved) place_.saved();
    accept();
    return true;
}

void TFormSLSmsSetup::tryNow() {
    if (trial_ || !place_.trialService || !place_.secrets) return;
    const AccountForm f = form();
    if (!choiceOf(f.service).supported) return trialDone(false, kUnsupportedText);
    const AccountCheck check = checkAccount(f);
    if (!check.ok()) {
        focusField(check.field);
        return trialDone(false, check.refusal);
    }
    std::string why;
    const auto password = trialPassword(f, *place_.secrets, &why);
    if (!password) return trialDone(false, why);
    const ServiceSettings settings = settingsOf(f);
    trial_ = place_.trialService(settings, *password);
    if (!trial_) return trialDone(false, "시험할 수 없습니다.");
    BitBtnTrial->setEnabled(false);
    LabelTrial->setStyleSheet(QString());
    LabelTrial->setText(QStringLiteral("시험중입니다 ... (%1)").arg(q(settings.baseUrl)));
    // The requests have their own time-out (login, then balance); this one
    // answers for a service that never calls back.
    trialTimer_.start(2 * settings.timeoutMs + 2000);
    SmsService* running = trial_.get();
    tryAccount(*trial_, [self = QPointer<TFormSLSmsSetup>(this), running](bool ok, std::string text) {
        if (self && self->trial_.get() == running) self->trialDone(ok, text);
    });
}

void TFormSLSmsSetup::trialDone(bool ok, const std::string& text) {
    trialTimer_.stop();
    if (trial_) {
        // The service may be the one answering: it goes once its answer is done.
        std::shared_ptr<SmsService> old(std::move(trial_));
        QTimer::singleShot(0, this, [old] {});
    }
    BitBtnTrial->setEnabled(place_.trialService != nullptr);
    LabelTrial->setStyleSheet(ok ? QStringLiteral("color: #006000;") : QStringLiteral("color: #c00000;"));
    QString shown = q(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    LabelTrial->setText(shown.trimmed());
}

void TFormSLSmsSetup::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) {
        save();
        return;
    }
    if (e->key() == Qt::Key_F5) return tryNow();
    QDialog::keyPressEvent(e);
}

void installAccountPlace(AccountPlace place) { installed() = std::move(place); }

QString smsSetupRefusal() {
    const AccountPlace& place = installed();
    if (!place.secrets) return QStringLiteral("문자서비스를 설정할 수 없습니다.");
    if (place.allowed && !place.allowed()) return QStringLiteral("관리자만 사용할 수 있습니다.");
    return {};
}

bool openSmsSetup(QWidget* parent) {
    // The buttons are greyed when refused; the right may have changed since.
    if (const QString refusal = smsSetupRefusal(); !refusal.isEmpty()) {
        qd::ui::inform(refusal, parent);
        return false;
    }
    TFormSLSmsSetup w(installed(), parent);
    return w.exec() == QDialog::Accepted;
}

}  // namespace qd::sms::ui
