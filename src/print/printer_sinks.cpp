/*
 * Parses a printer port setting into a PrinterPort and sends raw bytes to it through one of three
 * sinks: a device file, a TCP socket or a CUPS queue. The device and TCP sinks write non-blocking
 * with a timeout that restarts after each bit of progress. The TCP sink's close also waits until
 * the socket's send queue is empty. The CUPS sink only buffers until close, then submits one raw
 * job and waits for it to complete, cancelling it otherwise. A serial port parses, but
 * makePlainSink makes no sink for it.
 */
#include "print/printer_sinks.h"

#include "orders/settings.h"
#include "store/codec.h"
#include "store/ini.h"
#include "store/serial_ports.h"
#include "store/text.h"

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdexcept>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::print {

// ---- the setting ----

std::string PrinterPort::text() const {
    // The text form of the port: the "cups:" or "tcp:" prefix, or the bare name for a device or
    // serial port. For example, TCP host "printer" on port 9100 gives "tcp:printer:9100".
    switch (kind) {
        case Kind::Cups: return "cups:" + name;
        case Kind::Tcp: return "tcp:" + name + ":" + std::to_string(tcpPort);
        default: return name;
    }
}

namespace {

// Only s's ASCII letters are lower-cased, so prefix must already be lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Refuses empty text, control characters, the blank (0x20) and DEL; bytes from 0x80 up pass.
bool plainText(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7F) return false;
    return true;
}

}  // namespace

// The forms are tried in order: "cups:", "tcp:", a COM name, an absolute path. The first match
// wins, and why is written only on refusal.
std::optional<PrinterPort> parsePrinterPort(std::string_view value, std::string* why) {
    const std::string v = trim(value);
    auto refuse = [&](const std::string& reason) -> std::optional<PrinterPort> {
        if (why) *why = reason;
        return std::nullopt;
    };
    PrinterPort p;
    if (startsWithNoCase(v, "cups:")) {
        p.kind = PrinterPort::Kind::Cups;
        // The queue name keeps its letter case; only the prefix is matched without case.
        p.name = v.substr(5);
        // CUPS queue names: printable, no blank, "/" or "#".
        if (!plainText(p.name) || p.name.find_first_of("/#") != std::string::npos)
            return refuse("CUPS 대기열 이름이 올바르지 않습니다: " + v);
        return p;
    }
    if (startsWithNoCase(v, "tcp:")) {
        p.kind = PrinterPort::Kind::Tcp;
        const std::string rest = v.substr(4);
        // The last colon splits off the port, so an address with colons keeps them. Example:
        // "tcp:[::1]:9100" gives name "::1" and port 9100 once the brackets are stripped.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos || colon == 0)
            return refuse("네트워크 프린터는 tcp:주소:포트 로 적습니다: " + v);
        p.name = rest.substr(0, colon);
        if (p.name.size() > 2 && p.name.front() == '[' && p.name.back() == ']')
            p.name = p.name.substr(1, p.name.size() - 2);
        const std::string portText = rest.substr(colon + 1);
        long port = 0;
        for (char c : portText) {
            // The limit is checked before each multiply, so a long digit string is refused before
            // the number can overflow. A five-digit "99999" passes this loop and is refused below.
            if (c < '0' || c > '9' || port > 65535) return refuse("포트 번호가 올바르지 않습니다: " + v);
            port = port * 10 + (c - '0');
        }
        // An empty port ("tcp:host:"), port 0 or a host with blanks or control characters are
        // refused.
        if (portText.empty() || port < 1 || port > 65535 || !plainText(p.name))
            return refuse("네트워크 프린터는 tcp:주소:포트 로 적습니다: " + v);
        p.tcpPort = int(port);
        return p;
    }
    // A name comNumber accepts is stored through codec::upperAscii.
    if (comNumber(v)) {
        p.kind = PrinterPort::Kind::Serial;
        p.name = codec::upperAscii(v);
        return p;
    }
    // Any absolute path without control characters is a device; blanks are allowed here, unlike a
    // CUPS queue name.
    if (!v.empty() && v.front() == '/') {
        for (unsigned char c : v)
            if (c < 0x20 || c == 0x7F) return refuse("장치 경로가 올바르지 않습니다: " + v);
        p.kind = PrinterPort::Kind::Device;
        p.name = v;
        return p;
    }
    return refuse("프린터 포트를 알 수 없습니다: " + v +
                  " (cups:대기열, /dev/usb/lp0 같은 장치 경로, tcp:주소:포트, COM1 ~ COM30)");
}

PrinterPort labelPort(const std::string& programFolder) {
    const std::string path = ttsSetPath(programFolder);
    std::string value;
    try {
        value = ini::readValue(path, kPortsSection, kLabelPortKey, kDefaultLabelPort);
    } catch (const std::exception& e) {
        // A read failure comes back as std::runtime_error with the file's own reason appended.
        throw std::runtime_error(std::string("설정 화일을 읽을 수 없습니다: ") + e.what());
    }
    // A value blank after trimming also falls back to kDefaultLabelPort.
    if (trim(value).empty()) value = kDefaultLabelPort;
    std::string why;
    std::optional<PrinterPort> p = parsePrinterPort(value, &why);
    // The message names the settings file so the operator can find the bad value.
    if (!p) throw std::runtime_error(why + "\r(" + path + " [PORTS] LPT1)");
    return *p;
}

// ---- waiting on a descriptor ----

namespace {

using Clock = std::chrono::steady_clock;

// Waits until fd can take bytes; false when the time ran out or it failed.
bool waitWritable(int fd, Clock::time_point deadline) {
    for (;;) {
        // The time left is computed again each round, so retries after EINTR never stretch the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            // ETIMEDOUT tells the caller a timeout from a real failure.
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left.count()));
        if (r > 0) {
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // An error or hang-up that still reports POLLOUT counts as writable, so the next
                // write returns the real error.
                if (!(p.revents & POLLOUT)) {
                    errno = EIO;
                    return false;
                }
            }
            return true;
        }
        if (r < 0 && errno != EINTR) return false;
    }
}

// Every byte to fd, waiting at most timeoutMs for the device to take more;
// "" or the reason.
std::string writeAll(int fd, std::string_view bytes, int timeoutMs, bool socket) {
    // The deadline restarts after each write that moves bytes, so timeoutMs bounds a stall, not
    // the whole job. Example: with 5000 ms, a 30-second job passes as long as no pause reaches 5
    // s.
    std::size_t done = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed connection return EPIPE instead of raising SIGPIPE.
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable(fd, deadline))
                return errno == ETIMEDOUT ? std::string("프린터가 응답하지 않습니다 (시간 초과)")
                                          : std::string(std::strerror(errno));
            continue;
        }
        // A write that takes 0 bytes gets its own message rather than errno.
        return n == 0 ? std::string("프린터가 자료를 받지 않습니다") : std::string(std::strerror(errno));
    }
    return {};
}

}  // namespace

// ---- device file ----

DevicePrinterSink::~DevicePrinterSink() {
    if (fd_ >= 0) ::close(fd_);
}

bool DevicePrinterSink::open() {
    if (fd_ >= 0) return true;
    // Clears an error from an earlier attempt, so the sink can be opened again.
    error_.clear();
    // Never O_CREAT: a printer that is not there must not become a file.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        // ENOENT gets its own message, since a missing device is the common case.
        error_ = e == ENOENT ? "프린터 장치가 없습니다: " + path_
                             : "프린터 장치를 열 수 없습니다: " + path_ + ": " + std::strerror(e);
        return false;
    }
    struct stat st {};
    // A path that cannot be examined or is a directory is refused, and the descriptor closed.
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        error_ = "프린터 장치가 아닙니다: " + path_;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool DevicePrinterSink::write(std::string_view bytes) {
    if (fd_ < 0) {
        if (error_.empty()) error_ = "프린터 장치가 열려 있지 않습니다: " + path_;
        return false;
    }
    if (std::string why = writeAll(fd_, bytes, timeoutMs_, false); !why.empty()) {
        error_ = path_ + ": " + why;
        return false;
    }
    return true;
}

bool DevicePrinterSink::close() {
    if (fd_ < 0) return error_.empty();
    // The descriptor is given up whatever close returns. EINTR counts as closed, and the result
    // still reflects an earlier write error.
    const int r = ::close(fd_);
    fd_ = -1;
    if (r != 0 && errno != EINTR) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
    }
    return error_.empty();
}

// ---- network printer ----

TcpPrinterSink::~TcpPrinterSink() {
    if (fd_ >= 0) ::close(fd_);
}

std::string TcpPrinterSink::where() const { return host_ + ":" + std::to_string(port_); }

// Every address getaddrinfo returns is tried in order, the first that connects is kept, and each
// gets its own timeoutMs to connect.
bool TcpPrinterSink::open() {
    if (fd_ >= 0) return true;
    error_.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    if (const int r = ::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found); r != 0) {
        error_ = "네트워크 프린터의 주소를 찾을 수 없습니다: " + where() + ": " + ::gai_strerror(r);
        return false;
    }
    std::string last = "연결할 수 없습니다";
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            last = std::strerror(errno);
            continue;
        }
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect returns EINPROGRESS. Once the socket is writable, SO_ERROR holds
        // the connect's result.
        if (r != 0 && errno == EINPROGRESS) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
            if (waitWritable(fd, deadline)) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err == 0 ? 0 : -1;
                // errno is set to the connect's error so the message built below names it.
                errno = err;
            } else {
                r = -1;
            }
        }
        if (r == 0) {
            fd_ = fd;
            break;
        }
        // Only the last address's failure is reported.
        last = errno == ETIMEDOUT ? std::string("응답이 없습니다 (시간 초과)") : std::string(std::strerror(errno));
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) {
        error_ = "네트워크 프린터에 연결할 수 없습니다: " + where() + ": " + last;
        return false;
    }
    return true;
}

bool TcpPrinterSink::write(std::string_view bytes) {
    if (fd_ < 0) {
        if (error_.empty()) error_ = "네트워크 프린터에 연결되어 있지 않습니다: " + where();
        return false;
    }
    if (std::string why = writeAll(fd_, bytes, timeoutMs_, true); !why.empty()) {
        error_ = "네트워크 프린터에 보내지 못했습니다: " + where() + ": " + why;
        return false;
    }
    return true;
}

bool TcpPrinterSink::close() {
    if (fd_ < 0) return error_.empty();
    bool ok = error_.empty();
    // Done only once the printer's side acknowledged every byte: nothing
    // left unsent or unacknowledged in the socket, and no reset.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    while (ok) {
        int err = 0;
        socklen_t len = sizeof err;
        // An error pending on the socket, such as a reset, ends the wait as a failure.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0) {
            error_ = "네트워크 프린터에 보내지 못했습니다: " + where() + ": " + std::strerror(err);
            ok = false;
            break;
        }
        int left = 0;
        // SIOCOUTQ (Linux) counts bytes still queued for sending. A failed ioctl ends the wait as
        // though nothing were left; otherwise it checks again every 5 ms until timeoutMs.
        if (::ioctl(fd_, SIOCOUTQ, &left) != 0 || left == 0) break;
        if (Clock::now() >= deadline) {
            error_ = "네트워크 프린터가 자료를 받지 않습니다: " + where() + " (시간 초과)";
            ok = false;
            break;
        }
        ::usleep(5000);
    }
    // SHUT_WR ends the sending side after the data. A failure here is reported only when nothing
    // failed before.
    if (::shutdown(fd_, SHUT_WR) != 0 && ok) {
        error_ = "네트워크 프린터에 보내지 못했습니다: " + where() + ": " + std::strerror(errno);
        ok = false;
    }
    ::close(fd_);
    fd_ = -1;
    return ok;
}

// ---- CUPS ----

namespace {

std::string cupsReason() {
    const char* s = cupsLastErrorString();
    // A fallback reason when CUPS gives none or an empty one.
    return s && *s ? std::string(s) : std::string("알 수 없는 오류");
}

// The job's state as the server tells it; 0 when it cannot be asked.
int cupsJobState(const std::string& queue, int job) {
    char uri[HTTP_MAX_URI];
    // The job is asked of the local CUPS server, under the queue's printer URI.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");  // frees the request
    int state = 0;
    // With no response, or no job-state in it, the state stays 0.
    if (response) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = ippGetInteger(a, 0);
        ippDelete(response);
    }
    return state;
}

// Waits up to timeoutMs for the job to be printed; empty when it was, else
// why it was not.
std::string cupsWaitForJob(const std::string& queue, int job, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // State 0 (server not answering) falls to default and is asked again until the deadline.
        switch (cupsJobState(queue, job)) {
            case IPP_JSTATE_COMPLETED: return {};
            case IPP_JSTATE_HELD: return "작업이 보류되었습니다";
            case IPP_JSTATE_STOPPED: return "작업이 멈췄습니다";
            case IPP_JSTATE_CANCELED: return "작업이 취소되었습니다";
            case IPP_JSTATE_ABORTED: return "프린터가 작업을 끝내지 못했습니다";
            default: break;  // pending or printing; unknown: asked again
        }
        if (Clock::now() >= deadline) return "작업이 제시간에 끝나지 않았습니다 (프린터를 확인하십시오)";
        ::usleep(50000);
    }
}

}  // namespace

bool CupsPrinterSink::open() {
    error_.clear();
    // Each open discards bytes buffered by an earlier open.
    bytes_.clear();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.c_str(), nullptr);
    if (!dest) {
        error_ = "CUPS 프린터 대기열 '" + queue_ + "'을(를) 찾을 수 없습니다: " + cupsReason() +
                 "\r(CUPS 인쇄 서비스가 실행 중이고 대기열이 있는지 확인하십시오)";
        return false;
    }
    // A queue CUPS stopped (its printer failed, e.g. a receipt printer
    // unplugged) still takes jobs but prints none of them.
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    // The printer-state option is the IPP printer-state number as text, read with atoi.
    const bool stopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
    // The destination is freed before either return below.
    cupsFreeDests(1, dest);
    if (stopped) {
        error_ = "CUPS 프린터 대기열 '" + queue_ + "'이(가) 멈춰 있습니다" +
                 "\r(프린터를 확인하고 대기열을 다시 시작하십시오)";
        return false;
    }
    open_ = true;
    return true;
}

bool CupsPrinterSink::write(std::string_view bytes) {
    if (!open_) {
        if (error_.empty()) error_ = "CUPS 프린터 대기열이 열려 있지 않습니다: " + queue_;
        return false;
    }
    // Bytes are only buffered, so nothing reaches CUPS before close and a write on an open sink
    // never fails.
    bytes_.append(bytes);
    return true;
}

bool CupsPrinterSink::close() {
    if (!open_) return error_.empty();
    // Cleared first, so a failed close still leaves the sink closed; a second close then returns
    // false because error_ is set.
    open_ = false;
    const std::string title = title_.empty() ? std::string("quickdesk") : title_;
    // cupsCreateJob gives 0 when the job cannot be made.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0) {
        error_ = "CUPS 인쇄 작업을 만들 수 없습니다 (" + queue_ + "): " + cupsReason();
        return false;
    }
    // CUPS_FORMAT_RAW sends the bytes to the printer without filtering; the final 1 marks this as
    // the job's last document.
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), job, title.c_str(), CUPS_FORMAT_RAW,
                                1) == HTTP_STATUS_CONTINUE;
    // An empty buffer skips the write but still finishes the document, so the job is submitted
    // with no data.
    if (ok && !bytes_.empty())
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes_.data(), bytes_.size()) ==
             HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, so no job is
    // left open on the server; then the job is cancelled.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
    // Any status above the successful range counts as a failure.
    if (!ok || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        error_ = "CUPS 대기열에 보내지 못했습니다 (" + queue_ + "): " + cupsReason();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job, 0);
        return false;
    }
    // The buffer is cleared only after the job went in; after a failure the bytes stay until the
    // next open.
    bytes_.clear();
    // Queued is not printed: the job must finish on the printer. One that
    // does not is cancelled, so it cannot print later behind the operator's back.
    if (std::string why = cupsWaitForJob(queue_, job, timeoutMs_); !why.empty()) {
        error_ = "CUPS 대기열에서 인쇄되지 않았습니다 (" + queue_ + "): " + why;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job, 0);
        return false;
    }
    return true;
}

std::unique_ptr<PrinterSink> makePlainSink(const PrinterPort& port, const std::string& title) {
    // The title is used only by the CUPS sink. A serial port gets no sink, and the final return
    // covers a kind value outside the enum.
    switch (port.kind) {
        case PrinterPort::Kind::Cups: return std::make_unique<CupsPrinterSink>(port.name, title);
        case PrinterPort::Kind::Tcp: return std::make_unique<TcpPrinterSink>(port.name, port.tcpPort);
        case PrinterPort::Kind::Device: return std::make_unique<DevicePrinterSink>(port.name);
        case PrinterPort::Kind::Serial: return nullptr;
    }
    return nullptr;
}

}  // namespace qd::print
