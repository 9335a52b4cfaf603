// The program's HTTP(S) and FTP(S) for the SMS services: Qt Network for the
// form posts (asynchronous, with a time-out, TLS checked against the system's
// or a given CA file), libcurl for the picture upload (on a worker thread; the
// answer comes back on the event loop).
#pragma once

#include "sms/sms_service.h"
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

}  // namespace qd::platform
