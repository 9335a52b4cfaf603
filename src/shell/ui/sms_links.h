// The program's SMS: the sender made from this PC's settings (its password
// from the secrets store), given to the composition window as its port;
// failures of automatic sends shown in the notice that does not block; and
// the texts of the caller window (the away notification) and the customer
// window ("고객문자"). The daily window and the driver board hand their
// texts to the SMS part on their own (orders/ui/send_text.h).
#pragma once

#include "cid/call_show.h"
#include "sms/txsms.h"

#include <memory>
#include <string>

namespace qd::customers::ui {
struct GuestContext;
}
namespace qd::sms::ui {
class SenderPort;
}

namespace qd::shell::ui {

class SmsLinks {
public:
    SmsLinks(const std::string& programFolder, const std::string& dataFolder);
    ~SmsLinks();
    SmsLinks(const SmsLinks&) = delete;
    SmsLinks& operator=(const SmsLinks&) = delete;

private:
    std::unique_ptr<sms::SmsSender> sender_;
    std::unique_ptr<sms::ui::SenderPort> port_;
};

// The away notification as a request: automatic, never through the window.
sms::TxSMS awayRequest(const cid::AwayNotice& notice);
// "고객문자" of the customer window: the customer's name and mobile.
void linkCustomerText(customers::ui::GuestContext& context);

}  // namespace qd::shell::ui
