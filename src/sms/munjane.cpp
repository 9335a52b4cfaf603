// Munjane: form posts; a group goes in requests of up to 500 numbers; an MMS
// picture is uploaded by a multipart post first.
#include "sms/adapters.h"

#include "store/dates.h"
#include "store/numbers.h"
#include "store/text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qd::sms::detail {
namespace {

constexpr std::size_t kBatch = 500;

std::string resultText(long long code, const std::string& text, Kind k) {
    if (code > 0) return completedText(k);
    switch (code) {
    case -1: return "******** 전송실패(-1) 제목길이 36바이트 초과 ****************";
    case -2: return "******** 전송실패(-2) 아이디/비밀번호 일치하지 않음 ****************";
    case -3: return "******** 전송실패(-3) 보유캐쉬 모자름 ****************";
    case -4: return "******** 전송실패(-4) 날짜정보 글자수 오류 ***********";
    case -8: return "******** 전송실패(-8) 승인번호오류 ****************";
    case -9: return "******** 전송실패(-9) 시스템오류 ****************";
    case -10: return "******** 전송실패(-10) 금지어필터링 : <" + text + "> ***********";
    case -11: return "******** 전송실패(-11) 수신거부tel : <" + text + "> ***********";
    case -12: return "******** 전송실패(-12) 수신거부ip : <" + text + "> ***********";
    default: return "******** 기타전송실패(" + std::to_string(code) + ") " + text + " ****************";
    }
}

std::string sendDate(const std::optional<Reservation>& r) {
    if (!r) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d00", r->year, r->month, r->day, r->hour, r->minute);
    return buf;
}

struct Reply {
    long long code = 0;
    std::string text;
    std::optional<long long> count;  // a group reply's second field, when a whole number
};

// code "|" text "|" ...: a failed request is "-21|접속오류|0", a reply
// without "|" is -23, a code that is not a whole number is 0 (a failure).
Reply parse(const HttpReply& reply) {
    if (!reply.ok()) return {-21, "접속오류", 0};
    const std::string body = replyText(reply.body);
    if (body.find('|') == std::string::npos) return {-23, body, 0};
    const auto f = fields(body);
    Reply r;
    r.code = wholeNumber(f[0]).value_or(0);
    r.text = f.size() > 1 ? trim(f[1]) : std::string();
    if (f.size() > 1) r.count = wholeNumber(f[1]);
    if (!wholeNumber(f[0])) r.text = body;
    return r;
}

bool asciiName(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

class Munjane final : public HttpService {
public:
    Munjane(const ServiceSettings& s, std::string password, Services sv)
        : HttpService(ServiceId::Munjane, s, std::move(password), std::move(sv)) {}

    std::string name() const override { return "문자네"; }

    void login(std::function<void(LoginResult)> done) override {
        if (auto problem = setupProblem()) {
            LoginResult r{false, problem->code, problem->text};
            later([done, r] { done(r); });
            return;
        }
        postForm("/csmember/Login_proc.asp", account(), [this, done](HttpReply reply) {
            LoginResult r;
            std::string body;
            long long code = -21;
            if (reply.ok()) {
                body = replyText(reply.body);
                const auto f = fields(body);
                code = wholeNumber(f[0]).value_or(0);
                // A success must carry the cid the sends need.
                if (code == 1 && (f.size() < 2 || trim(f[1]).empty())) code = 0;
                if (code == 1) cid_ = trim(f[1]);
            }
            r.code = static_cast<int>(code);
            r.ok = code == 1;
            loggedIn_ = r.ok;
            switch (code) {
            case 1: r.message = "\n로그인에 성공하였습니다.\n\n"; break;
            case 0: r.message = "***** 로그인(0) 반환값 오류 <" + body + "> *********"; break;
            case 2: r.message = "***** 로그인(1) 아이디 또는 비밀번호를 다시 확인하세요 *********"; break;
            case 3: r.message = "***** 로그인(2) 일시정지회원 *********"; break;
            case 9: r.message = "***** 로그인(3) 시스템오류 *********"; break;
            default: r.message = "***** 로그인(9) 로그인을 실패하였습니다 **********"; break;
            }
            if (!r.ok) r.message += loginFailureTrailer();
            if (const std::string why = loginFailureText(reply); !why.empty()) r.message = why;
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
        postForm("/csmember/CashCheck_proc.asp", account(), [done](HttpReply reply) {
            std::string body = "0|0.00|0.00|0.00|0.00|0.00";  // what a failure counts as
            if (reply.ok()) body = replyText(reply.body);
            auto f = fields(body);
            f.resize(6);
            Balance b;
            const auto status = wholeNumber(f[0]);
            b.cash = static_cast<long long>(decimalFromText(trim(f[1])));
            b.smsPrice = decimalFromText(trim(f[2]));
            b.lmsPrice = decimalFromText(trim(f[3]));
            b.mmsPrice = decimalFromText(trim(f[4]));
            b.freeCount = static_cast<long long>(decimalFromText(trim(f[5])));
            b.ok = status && *status == 1 && b.smsPrice > 0;
            if (!b.ok) {
                // Unknown prices stay unknown (0): nothing divides by them.
                b = Balance{};
                b.message = "현재 잔액조회가 안됩니다. 잠시후에 다시 시도하십시오";
            }
            done(b);
        });
    }

    std::string accountPageUrl(AccountPage page) const override {
        if (serverBlank() || accountBlank()) return {};
        const std::string id = formEncode(s_.account).value_or("");
        // The pages ask for the service's own login: no password in the address.
        switch (page) {
        case AccountPage::Charge: return s_.baseUrl + "/order/orderSel.asp?sId=" + id;
        case AccountPage::Results: return s_.baseUrl + "/mypage/m_sendList.asp?sId=" + id;
        case AccountPage::Reservations: return s_.baseUrl + "/mypage/m_resvList.asp?sId=" + id;
        }
        return {};
    }

private:
    std::vector<FormField> account() const { return {{"sid", s_.account}, {"spw", password_}}; }
    bool group(const std::shared_ptr<Job>& job) const { return job->message.group; }

    const char* addressKey() const override { return "MunjaneURL"; }

    void upload(const std::shared_ptr<Job>& job) override {
        const auto bytes = readFileBytes(job->message.picturePath);
        if (!bytes || bytes->empty()) {
            later([this, job] { uploadFailed(job); });
            return;
        }
        // The stored name comes from the service; the part's file name is the
        // file's own when plain ASCII, else made of the time (no copy is made).
        const std::size_t slash = job->message.picturePath.find_last_of("/\\");
        std::string fileName = job->message.picturePath.substr(slash == std::string::npos ? 0 : slash + 1);
        if (!asciiName(fileName)) {
            const DateTime t = now();
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d%03d", t.year % 100, t.month, t.day,
                          t.hour, t.minute, t.second, t.millisecond);
            fileName = stamp + pictureExtension(job->message.picturePath);
        }
        const std::string boundary = "----------------qd" + randomDigits(sv_, 16);
        Multipart mp = multipartFile(boundary, "FILE", fileName, "application/unknown", *bytes);
        postRaw("/csmember/csUpload.asp", mp.contentType, std::move(mp.body), [this, job](HttpReply reply) {
            // A failed request counts as "2|접속오류".
            const std::string body = reply.ok() ? replyText(reply.body) : std::string("2|접속오류");
            const auto f = fields(body);
            if (body.empty() || body[0] != '1' || trim(f[0]) != "1" || f.size() < 2 || trim(f[1]).empty()) {
                uploadFailed(job);
                return;
            }
            job->pictureName = trim(f[1]);
            sendNext(job);
        });
    }

    void uploadFailed(const std::shared_ptr<Job>& job) {
        if (group(job))
            job->report.message =
                "첨부된 사진파일을 서버로 전송하는 과정에서 오류가 발생하였습니다. 고객지원실로 문의주세요";
        failRest(job, -22, resultText(-22, "사진첨부오류", Kind::Mms));
    }

    void sendNext(const std::shared_ptr<Job>& job) override {
        const std::size_t total = job->report.results.size();
        if (job->next >= total) {
            finish(job);
            return;
        }
        if (cancelled_) {
            failRest(job, kCancelled, "전송을 중단하여 보내지 않았습니다");
            return;
        }
        const Message& m = job->message;
        const std::size_t first = job->next;
        const Kind k = job->report.results[first].kind;
        const std::string& text = textFor(m, m.recipients[first]);
        std::size_t count = 1;
        if (group(job))
            while (first + count < total && count < kBatch && job->report.results[first + count].kind == k &&
                   textFor(m, m.recipients[first + count]) == text)
                ++count;
        job->next = first + count;
        std::string numbers;
        for (std::size_t i = first; i < first + count; ++i) {
            if (i > first) numbers += '|';
            numbers += phoneDigits(m.recipients[i].phone);
        }
        std::vector<FormField> f = account();
        f.push_back({"cid", cid_});
        f.push_back({"sRecv", numbers});
        f.push_back({"sSend", phoneDigits(m.sender)});
        f.push_back({"dSendDate", sendDate(m.reservation)});
        if (k == Kind::Mms) f.push_back({"sFile", job->pictureName});
        f.push_back({"sKind", kindName(k)});
        if (k != Kind::Sms) f.push_back({"sTitle", trim(m.subject) + "\n"});
        f.push_back({"sContent", wireText(text)});
        const char* path = group(job) ? "/csmember/SendGroupMsg_Proc.asp" : "/csmember/SendMsg_Proc.asp";
        postForm(path, f, [this, job, first, count, k](HttpReply reply) {
            if (!reply.answered && reply.error.rfind("encoding:", 0) == 0) {
                record(job, first, count, false, kBadInput, 0,
                       "******** 전송실패: 보낼 수 없는 글자가 있습니다 (" + reply.error.substr(9) + ") ****************");
                sendNext(job);
                return;
            }
            const Reply r = parse(reply);
            bool ok = r.code > 0;
            const std::string failure = requestFailureText(reply);
            std::string text = failure.empty() ? resultText(r.code, r.text, k) : failure;
            int taken = ok ? 1 : 0;
            if (ok && group(job)) {
                // A group reply says how many numbers it took: none, or no
                // readable count, is a failure of the whole batch.
                if (!r.count || *r.count <= 0) {
                    ok = false;
                    text = "******** 전송실패: 문자서비스가 받은 건수가 없습니다 (" + r.text + ") ****************";
                } else {
                    taken = static_cast<int>(std::min<long long>(*r.count, static_cast<long long>(count)));
                }
            }
            record(job, first, count, ok, static_cast<int>(r.code), taken, text);
            afterRequest(job, reply);
        });
    }

    std::string cid_;
};

}  // namespace

std::unique_ptr<SmsService> makeMunjane(const ServiceSettings& s, std::string password, Services sv) {
    return std::make_unique<Munjane>(s, std::move(password), std::move(sv));
}

}  // namespace qd::sms::detail
