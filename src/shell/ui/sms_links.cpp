#include "shell/ui/sms_links.h"

#include "customers/ui/guestmain.h"
#include "platform/secret_stores.h"
#include "platform/sms_transport.h"
#include "sms/ui/sender_port.h"
#include "sms/ui/smslog.h"
#include "sms/ui/smssetup.h"
#include "sms/ui/smswindow.h"
#include "store/folders.h"
#include "store/rights.h"
#include "store/ui/messages.h"
#include "store/text.h"

namespace qd::shell::ui {

namespace {

// Told once, without blocking: the passwords go to a file because no desktop
// keyring answers.
void showSecretsFileNotice(const std::string& text) {
    auto* w = new qd::ui::MessageWindow(qd::ui::MessageWindow::Kind::Information, QString::fromStdString(text));
    w->setObjectName("SecretsFileNotice");
    w->setModal(false);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

}  // namespace

SmsLinks::SmsLinks(const std::string& programFolder, const std::string& dataFolder) {
    // Before the store is first opened (the sender below opens it).
    platform::setSecretWarning(showSecretsFileNotice);
    sender_ = platform::makeSmsSender(programFolder, dataFolder,
                                      operatorId(programLog(programFolder), dataLog(dataFolder)));
    port_ = std::make_unique<sms::ui::SenderPort>(*sender_);
    sms::ui::installSendPort(port_.get());
    sms::SmsSender::setFailureNotice([](const sms::FailureNotice& n) { sms::ui::showFailureNotice(n); });
    // The settings window: its trial has transports of its own; a save has
    // the sender read the settings again. A supervisor changes them.
    sms::ui::AccountPlace place;
    place.programFolder = programFolder;
    place.secrets = &platform::secretStore();
    place.trialService = [secrets = place.secrets](const sms::ServiceSettings& s, std::string password) {
        return platform::makeTrialService(s, std::move(password), *secrets);
    };
    sms::SmsSender* sender = sender_.get();
    place.saved = [sender] { sender->reloadSettings(); };
    place.allowed = [programFolder, dataFolder] {
        return hasRight(Right::Sup, programLog(programFolder), dataLog(dataFolder));
    };
    sms::ui::installAccountPlace(std::move(place));
}

SmsLinks::~SmsLinks() {
    platform::setSecretWarning({});
    sms::SmsSender::setFailureNotice({});
    sms::ui::installAccountPlace({});
    sms::ui::installSendPort(nullptr);
}

sms::TxSMS awayRequest(const cid::AwayNotice& n) {
    sms::TxSMS r;
    r.mode = n.Mode;
    r.name = n.Name;
    r.phone = n.Phone;
    r.message = n.Message;
    r.sender = n.Sender;
    r.autoSend = n.AutoSend;
    return r;
}

void linkCustomerText(customers::ui::GuestContext& context) {
    context.hooks.sendText = [](QWidget* parent, const Customer& c) {
        sms::TxSMS r;
        r.mode = "P";
        r.name = trim(c.SLM01);
        r.phone = trim(c.SLM12);
        sms::ui::OpenSmsWindow(r, parent);
    };
}

}  // namespace qd::shell::ui
