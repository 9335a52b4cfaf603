// The program's HTTP(S) and FTP(S) for the SMS services: Qt Network for the
// form posts (asynchronous, the whole request bounded by the time-out, the
// answer by sms::kMaxReplyBytes, TLS checked against the system's or a given
// CA file), libcurl for the picture upload (on a worker thread; the
// answer comes back on the event loop).
#pragma once

#include "sms/sms_service.h"
#include "sms/txsms.h"
#include "store/secrets.h"

#include <memory>

namespace qd::platform {

// Everything the services need, alive as long as the returned object.
class SmsTransports {
public:
    virtual ~SmsTransports() = default;
    virtual sms::Services services() = 0;
};

// HTTP with the settings' time-out and CA file; FTP with the settings' host,
// port, mode, account and the FTP password from the secrets store.
std::unique_ptr<SmsTransports> makeSmsTransports(const sms::ServiceSettings& settings,
                                                 store::SecretStore& secrets);

// The program's sender: this PC's settings, the program's secrets store
// (secret_stores.h) and the transports above, remade with the settings.
std::unique_ptr<sms::SmsSender> makeSmsSender(const std::string& programFolder, const std::string& dataFolder,
                                              const std::string& operatorId);

// A service of its own for the settings window's trial: its own transports
// with the settings given, the password given, nothing shared with the sender.
std::unique_ptr<sms::SmsService> makeTrialService(const sms::ServiceSettings& settings, std::string password,
                                                  store::SecretStore& secrets);

}  // namespace qd::platform
