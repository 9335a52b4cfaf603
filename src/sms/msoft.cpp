// M-Soft: form posts; one request per recipient; an MMS picture goes by FTP
// first.
#include "sms/adapters.h"

#include "store/dates.h"
#include "store/numbers.h"
#include "store/text.h"

#include <cstdio>

namespace qd::sms::detail {
namespace {

std::string resultText(long long code, const std::string& reply, Kind k) {
    switch (code) {
    case -1: return "******** 전송실패: 제목길이 36바이트 초과 ****************";
    case -2: return "******** 전송실패: 아이디/비밀번호 일치하지 않음 ****************";
    case -3: return "******** 전송실패: 보유캐쉬 모자름 ****************";
    case -4: return "******** 전송실패: 날짜정보 글자수 오류 ***********";
    case -5: return "******** 전송실패: 단문 90바이트 초과 / 장문 2000바이트 초과 *************";
    case -6: return "******** 전송실패: 사진첨부 전송실패 *************";
    case -7: return "******** 전송실패: 서버접속불능 *************";
    default: break;
    }
    if (code >= 1) return completedText(k);
    return "******** 전송실패: 알수없는 오류 (" + reply + ")";
}

std::string sendDate(const std::optional<Reservation>& r) {
    if (!r) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", r->year, r->month, r->day, r->hour,
                  r->minute);
    return buf;
}

class MSoft final : public HttpService {
public:
    MSoft(const ServiceSettings& s, std::string password, Services sv)
        : HttpService(ServiceId::MSoft, s, std::move(password), std::move(sv)) {}

    std::string name() const override { return "M-Soft"; }

    void login(std::function<void(LoginResult)> done) override {
        if (auto problem = setupProblem()) {
            LoginResult r{false, problem->code, problem->text};
            later([done, r] { done(r); });
            return;
        }
        postForm("/member/Login_proc.asp", account(), [this, done](HttpReply reply) {
            // A request that fails counts as 3 (no connection).
            long long code = 3;
            if (reply.ok()) code = wholeNumber(reply.body).value_or(0);
            LoginResult r;
            r.code = static_cast<int>(code);
            r.ok = code == 1;
            loggedIn_ = r.ok;
            if (const std::string why = loginFailureText(reply); !why.empty())
                r.message = why;
            else if (r.ok)
                r.message = "\n로그인에 성공하였습니다.\n\n";
            else if (code == 2)
                r.message = "***** 로그인: 아이디 또는 비밀번호를 다시 확인하세요 *********" + loginFailureTrailer();
            else if (code == 3)
                r.message = "***** 로그인: 서버접속불능 *********" + loginFailureTrailer();
            else
                r.message = "***** 로그인: 로그인을 실패하였습니다 **********" + loginFailureTrailer();
            done(r);
        });
    }

    void balance(std::function<void(Balance)> done) override {
        if (auto problem = setupProblem()) {
            Balance b;
            b.message = problem->text;
            later([done, b] { done(b); });
            return;
        }
        postForm("/member/CashCheck_proc.asp", account(), [this, done](HttpReply reply) {
            // A failure counts as -1.
            long long cash = -1;
            if (reply.ok()) cash = wholeNumber(reply.body).value_or(-1);
            postForm("/member/price_proc.asp", account(), [cash, done](HttpReply prices) {
                // A failure counts as "0|0|0".
                std::vector<std::string> p = {"0", "0", "0"};
                if (prices.ok()) p = fields(replyText(prices.body));
                p.resize(3);
                Balance b;
                b.cash = cash;
                b.smsPrice = decimalFromText(trim(p[0]));
                b.lmsPrice = decimalFromText(trim(p[1]));
                b.mmsPrice = decimalFromText(trim(p[2]));
                b.ok = cash >= 0 && b.smsPrice > 0;
                if (!b.ok) b.message = "현재 잔액조액가 안됩니다. 잠시후에 다시 시도하십시오";
                done(b);
            });
        });
    }

    std::string accountPageUrl(AccountPage page) const override {
        if (serverBlank() || accountBlank()) return {};
        const std::string id = formEncode(s_.account).value_or("");
        if (page == AccountPage::Charge) return s_.baseUrl + "/payment/pay1.asp?sId=" + id;
        // The service's own login page asks for the password.
        return s_.baseUrl + "/user/login.asp?sId=" + id;
    }

private:
    std::vector<FormField> account() const { return {{"sid", s_.account}, {"spw", password_}}; }

    const char* addressKey() const override { return "MSoftURL"; }

    void upload(const std::shared_ptr<Job>& job) override {
        const std::string groupFailure =
            "첨부된 사진파일을 서버로 전송하는 과정에서 오류가 발생하였습니다. 고객지원실로 문의주세요";
        const bool group = job->message.group || job->report.results.size() > 1;
        if (!sv_.ftp || s_.ftp.host.empty()) {
            later([this, job, group, groupFailure] {
                if (group) job->report.message = groupFailure;
                failRest(job, -6, resultText(-6, {}, Kind::Mms));
            });
            return;
        }
        const DateTime t = now();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day, t.hour,
                      t.minute, t.second);
        const std::string remote =
            "test" + std::string(stamp) + randomDigits(sv_, 6) + pictureExtension(job->message.picturePath);
        std::weak_ptr<int> w = alive_;
        sv_.ftp->upload(job->message.picturePath, remote,
                        [this, w, job, remote, group, groupFailure](FtpResult r) {
                            if (w.expired()) return;
                            if (!r.ok || r.storedSize <= 0) {
                                job->report.message = group ? groupFailure : std::string();
                                failRest(job, -6, resultText(-6, {}, Kind::Mms));
                                return;
                            }
                            job->pictureName = remote;
                            sendNext(job);
                        });
    }

    void sendNext(const std::shared_ptr<Job>& job) override {
        if (job->next >= job->report.results.size()) {
            finish(job);
            return;
        }
        if (cancelled_) {
            failRest(job, kCancelled, "전송을 중단하여 보내지 않았습니다");
            return;
        }
        const std::size_t i = job->next++;
        const Message& m = job->message;
        const Recipient& rc = m.recipients[i];
        const Kind k = job->report.results[i].kind;
        const std::string title = k == Kind::Sms ? std::string() : trim(m.subject) + "\n";
        const std::string content = wireText(textFor(m, rc));
        std::vector<FormField> f = account();
        std::string path;
        if (k == Kind::Mms) {
            path = "/sendmsg/SendMMS_Proc.asp";
            f.push_back({"sTitle", title});
            f.push_back({"sRecv", phoneDigits(rc.phone)});
            f.push_back({"sSend", phoneDigits(m.sender)});
            f.push_back({"sContent", content});
            f.push_back({"dSendDate", sendDate(m.reservation)});
            f.push_back({"sFile", job->pictureName});
        } else {
            path = "/sendmsg/SendMsg_Proc.asp";
            if (k == Kind::Lms) f.push_back({"sTitle", title});
            f.push_back({"sRecv", phoneDigits(rc.phone)});
            f.push_back({"sSend", phoneDigits(m.sender)});
            f.push_back({"sContent", content});
            f.push_back({"dSendDate", sendDate(m.reservation)});
            f.push_back({"sKind", kindName(k)});
        }
        postForm(path, f, [this, job, i, k](HttpReply reply) {
            long long code;
            std::string shown;
            if (!reply.answered && reply.error.rfind("encoding:", 0) == 0) {
                record(job, i, 1, false, kBadInput, 0,
                       "******** 전송실패: 보낼 수 없는 글자가 있습니다 (" + reply.error.substr(9) + ") ****************");
                sendNext(job);
                return;
            }
            if (!reply.ok()) {
                code = -7;  // a request that fails (HTTP status other than 2xx too)
            } else {
                shown = replyText(reply.body);
                // Only a whole number is a result; anything else is an unknown error.
                code = wholeNumber(reply.body).value_or(0);
            }
            const std::string failure = requestFailureText(reply);
            record(job, i, 1, code >= 1, static_cast<int>(code), code >= 1 ? 1 : 0,
                   failure.empty() ? resultText(code, shown, k) : failure);
            afterRequest(job, reply);
        });
    }
};

}  // namespace

std::unique_ptr<SmsService> makeMSoft(const ServiceSettings& s, std::string password, Services sv) {
    return std::make_unique<MSoft>(s, std::move(password), std::move(sv));
}

}  // namespace qd::sms::detail
