#include "orders/ui/send_text.h"

#include "sms/ui/smswindow.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/ui/messages.h"

namespace qd::orders::ui {

sms::TxSMS smsRequest(const SmsDraft& d) {
    sms::TxSMS r;
    r.mode = d.mode;
    r.message = d.message;
    r.sender = d.sender;
    r.autoSend = d.sendNow;
    if (d.mode == "A") {
        r.name = d.nameField;
        r.phone = d.phoneField;
        r.flagField = d.flagField;
    } else {
        r.name = d.name;
        r.phone = d.phone;
    }
    return r;
}

void sendDraft(QWidget* parent, const SmsDraft& d, const std::string& dataFolder) {
    sms::TxSMS r = smsRequest(d);
    store::Table drivers;
    if (d.mode == "A") {
        try {
            openTable(drivers, TableId::Drivers, dataFolder, false);
        } catch (const std::exception& e) {
            qd::ui::inform(QString::fromUtf8(e.what()), parent);
            return;
        }
        r.dataSet = &drivers;
    }
    sms::ui::OpenSmsWindow(r, parent);
}

}  // namespace qd::orders::ui
