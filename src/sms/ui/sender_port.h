// The program's SmsSender as the composition window's SendPort.
#pragma once

#include "sms/txsms.h"
#include "sms/ui/smswindow.h"

namespace qd::sms::ui {

class SenderPort : public SendPort {
public:
    explicit SenderPort(SmsSender& sender) : sender_(sender) {}
    SmsService& service() override { return sender_.service(); }
    std::string defaultSender() const override { return sender_.defaultSender(); }
    std::string account() const override { return sender_.settings().account; }
    std::vector<std::string> warnings() const override { return settingsWarnings(sender_.settings()); }
    void send(const Message& m, std::function<void(SendReport)> done, bool automatic) override {
        const auto ticket = sender_.send(m, std::move(done), automatic);
        if (!automatic) windowSend_ = ticket;
    }
    void sendGroup(const Message& m, std::function<void(SendReport)> done,
                   std::function<void(int, int, int)> progress) override {
        windowSend_ = sender_.send(m, std::move(done), false, std::move(progress));
    }
    void sendAutomatic(const TxSMS& r, std::function<void(SendReport)> done) override {
        sender_.sendAutomatic(r, std::move(done));
    }
    void cancelSend() override { sender_.cancel(windowSend_); }

private:
    SmsSender& sender_;
    SmsSender::Ticket windowSend_ = 0;
};

}  // namespace qd::sms::ui
