#include "shell/ui/sms_links.h"

#include "customers/ui/guestmain.h"
#include "platform/sms_transport.h"
#include "sms/ui/sender_port.h"
#include "sms/ui/smslog.h"
#include "sms/ui/smswindow.h"
#include "store/folders.h"
#include "store/rights.h"
#include "store/text.h"

namespace qd::shell::ui {

SmsLinks::SmsLinks(const std::string& programFolder, const std::string& dataFolder) {
    sender_ = platform::makeSmsSender(programFolder, dataFolder,
                                      operatorId(programLog(programFolder), dataLog(dataFolder)));
    port_ = std::make_unique<sms::ui::SenderPort>(*sender_);
    sms::ui::installSendPort(port_.get());
    sms::SmsSender::setFailureNotice([](const sms::FailureNotice& n) { sms::ui::showFailureNotice(n); });
}

SmsLinks::~SmsLinks() {
    sms::SmsSender::setFailureNotice({});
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
