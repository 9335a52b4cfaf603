// What an SMS service needs from the outside world, as small asynchronous
// interfaces. The program's implementations (Qt Network for HTTP(S), libcurl
// for FTP(S)) are in platform/sms_transport.h; tests give their own.
//
// Every call answers exactly once through its callback, on the thread of the
// event loop that made it, never before the call has returned.
#pragma once

#include <functional>
#include <string>

namespace qd::sms {

struct HttpRequest {
    std::string url;          // absolute: base address + path
    std::string contentType;  // the whole Content-Type header value
    std::string userAgent;
    std::string body;         // the exact bytes to post
};

// The most a text service's reply may hold: its answers are a code and a few
// fields, so anything longer is refused (the request fails) before more of
// it is kept in memory.
inline constexpr long long kMaxReplyBytes = 64 * 1024;

struct HttpReply {
    // Why a request got no usable answer, for the operator's message.
    enum class Failure {
        None,         // answered (or an encoding failure, see error)
        Connection,   // refused, closed, name not found, ...
        TimedOut,     // no whole answer within the request's time (TimeOut)
        Certificate,  // the server's certificate was not trusted
        TooLarge,     // the answer passed kMaxReplyBytes
    };
    // false: no answer at all (refused, closed, timed out, TLS failure, too
    // large); error says which (English, for the log) and failure its kind.
    bool answered = false;
    int status = 0;       // HTTP status when answered
    std::string body;     // raw bytes of the answer (at most kMaxReplyBytes)
    std::string error;
    Failure failure = Failure::None;

    bool ok() const { return answered && status >= 200 && status < 300; }
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // The whole request (connect, send, the whole answer) ends within the
    // client's time-out, however slowly bytes come; past it the answer is a
    // failure with Failure::TimedOut.
    virtual void post(const HttpRequest& request, std::function<void(HttpReply)> done) = 0;
};

struct FtpResult {
    bool ok = false;
    long long storedSize = 0;  // size of the stored file read back from the server
    std::string error;
};

class FtpClient {
public:
    virtual ~FtpClient() = default;
    // Stores the local file under remoteName in the account's folder and reads
    // its size back.
    virtual void upload(const std::string& localPath, const std::string& remoteName,
                        std::function<void(FtpResult)> done) = 0;
};

}  // namespace qd::sms
