// Surem and Namoo exist only as Windows components: their adapter sends
// nothing and says so on every call.
#include "sms/adapters.h"

namespace qd::sms::detail {
namespace {

// Implements an SmsService that sends nothing: login, balance and send each complete with a
// failure carrying kUnsupportedText, and send's report is built by failedReport from the message.
// Each answer goes through the Services defer hook when one is set, and otherwise arrives before
// the call returns. makeUnsupported builds one for a given ServiceId, and that id picks the name.
class Unsupported final : public SmsService {
public:
    Unsupported(ServiceId id, Services sv) : id_(id), sv_(std::move(sv)) {}
    ServiceId id() const override { return id_; }
    std::string name() const override {
        // Any id other than the two Surem ones gets the third label.
        switch (id_) {
        case ServiceId::Surem: return "슈어엠";
        case ServiceId::Surem2: return "슈어엠2";
        default: return "나무";
        }
    }
    bool supported() const override { return false; }
    void login(std::function<void(LoginResult)> done) override {
        later([done] { done(LoginResult{false, kUnsupported, kUnsupportedText}); });
    }
    void balance(std::function<void(Balance)> done) override {
        Balance b;
        b.message = kUnsupportedText;
        later([done, b] { done(b); });
    }
    void send(const Message& m, std::function<void(SendReport)> done, std::function<void(int, int, int)>) override {
        const SendReport r = failedReport(m, kUnsupported, kUnsupportedText);
        later([done, r] { done(r); });
    }
    void cancel() override {}
    std::string accountPageUrl(AccountPage) const override { return {}; }

private:
    // With no defer hook the callback runs inside the caller's own call, before login, balance or
    // send returns.
    void later(std::function<void()> f) {
        if (sv_.defer)
            sv_.defer(std::move(f));
        else
            f();
    }
    ServiceId id_;
    Services sv_;
};

}  // namespace

std::unique_ptr<SmsService> makeUnsupported(ServiceId id, Services sv) {
    return std::make_unique<Unsupported>(id, std::move(sv));
}

}  // namespace qd::sms::detail
