// HTTP and FTP for the service tests: every request is recorded, answers come
// from a queue and are delivered by pump(), never inside the call. A secrets
// store in memory that can be told to refuse.
#pragma once

#include "sms/transport.h"
#include "store/secrets.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qdtest {

class FakeHttp : public qd::sms::HttpClient {
public:
    std::vector<qd::sms::HttpRequest> requests;
    // Answers by request number; when the list runs out, `otherwise` answers.
    std::deque<qd::sms::HttpReply> replies;
    std::function<qd::sms::HttpReply(const qd::sms::HttpRequest&)> otherwise;

    void post(const qd::sms::HttpRequest& rq, std::function<void(qd::sms::HttpReply)> done) override {
        requests.push_back(rq);
        qd::sms::HttpReply r;
        if (!replies.empty()) {
            r = replies.front();
            replies.pop_front();
        } else if (otherwise) {
            r = otherwise(rq);
        }
        pending_.push_back([done, r] { done(r); });
    }
    // Runs the first queued answer only (false when none was queued).
    bool pumpOne() {
        if (pending_.empty()) return false;
        auto f = std::move(pending_.front());
        pending_.pop_front();
        f();
        return true;
    }
    // Runs the queued answers (and what they queue) until none are left.
    void pump() {
        while (!pending_.empty()) {
            auto f = std::move(pending_.front());
            pending_.pop_front();
            f();
        }
    }

private:
    std::deque<std::function<void()>> pending_;
};

inline qd::sms::HttpReply answer(const std::string& body, int status = 200) {
    return qd::sms::HttpReply{true, status, body, {}};
}
inline qd::sms::HttpReply noAnswer(const std::string& why = "closed",
                                   qd::sms::HttpReply::Failure failure = qd::sms::HttpReply::Failure::Connection) {
    return qd::sms::HttpReply{false, 0, {}, why, failure};
}

class FakeFtp : public qd::sms::FtpClient {
public:
    struct Upload {
        std::string local, remote;
    };
    std::vector<Upload> uploads;
    qd::sms::FtpResult result{true, 1234, {}};

    void upload(const std::string& localPath, const std::string& remoteName,
                std::function<void(qd::sms::FtpResult)> done) override {
        uploads.push_back({localPath, remoteName});
        auto r = result;
        done(r);
    }
};

class MemorySecrets : public qd::store::SecretStore {
public:
    std::map<std::string, std::string> values;
    bool refuse = false;  // set() and remove() fail as a locked keyring would
    qd::store::SecretResult get(std::string_view k) override {
        const auto it = values.find(std::string(k));
        if (it == values.end()) return qd::store::SecretResult::fail(qd::store::SecretResult::Status::NotFound, "none");
        return qd::store::SecretResult::done(it->second);
    }
    qd::store::SecretResult set(std::string_view k, std::string_view v) override {
        if (refuse) return qd::store::SecretResult::fail(qd::store::SecretResult::Status::Refused, "locked");
        values[std::string(k)] = std::string(v);
        return qd::store::SecretResult::done();
    }
    qd::store::SecretResult remove(std::string_view k) override {
        if (refuse) return qd::store::SecretResult::fail(qd::store::SecretResult::Status::Refused, "locked");
        if (values.erase(std::string(k)) == 0)
            return qd::store::SecretResult::fail(qd::store::SecretResult::Status::NotFound, "none");
        return qd::store::SecretResult::done();
    }
    std::string where() const override { return "memory"; }
};

}  // namespace qdtest
