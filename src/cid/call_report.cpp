#include "cid/call_report.h"

#include "cid/call_rules.h"
#include "store/codec.h"
#include "store/text.h"

namespace qd::cid {

std::string urlEncode(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<FormPost> startupReport(const CallerSettings& s, std::string_view installationId,
                                      bool ktEnabled, std::string_view ktUserId,
                                      const Date& today) {
    std::string server = trim(s.REPURL);
    if (server.empty()) return std::nullopt;
    while (!server.empty() && server.back() == '/') server.pop_back();
    FormPost p;
    p.url = server + "/call/csprogram/csMemCall.asp";
    p.contentType = "application/x-www-form-urlencoded";
    p.userAgent =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 2.0.50727; .NET CLR "
        "1.1.4322)";
    p.fields = {
        {"MODE", "GUEST"},
        {"SERI", std::string(installationId)},
        {"PCIDIS", s.CIDNO ? std::string("X") : s.CIDIS},
        {"KTOAIS", ktEnabled ? "H" : "X"},
        {"KTOALM", dateText(today)},
        {"KTOAID", std::string(ktUserId)},
    };
    for (const auto& [name, value] : p.fields) {
        if (!p.body.empty()) p.body += '&';
        p.body += name + "=" + urlEncode(codec::toCp949(storableText(value)));
    }
    return p;
}

}  // namespace qd::cid
