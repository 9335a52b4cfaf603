#include "sms/form.h"

#include "store/codec.h"

#include <cstring>

namespace qd::sms {

std::string formEncodeBytes(std::string_view cp949) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(cp949.size() * 3);
    for (const char ch : cp949) {
        const auto b = static_cast<unsigned char>(ch);
        const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                          (b != 0 && std::strchr("!$'()*-.@_", b) != nullptr);
        if (kept) {
            out += static_cast<char>(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::optional<std::string> formEncode(std::string_view utf8) {
    const auto bytes = codec::tryToCp949(utf8);
    if (!bytes) return std::nullopt;
    return formEncodeBytes(*bytes);
}

std::optional<std::string> formBody(const std::vector<FormField>& fields, std::string* badField) {
    std::string body;
    for (const FormField& f : fields) {
        if (f.value.empty()) continue;
        const auto value = formEncode(f.value);
        if (!value) {
            if (badField) *badField = f.name;
            return std::nullopt;
        }
        if (!body.empty()) body += '&';
        body += f.name;
        body += '=';
        body += *value;
    }
    return body;
}

Multipart multipartFile(std::string_view boundary, std::string_view fieldName,
                        std::string_view fileName, std::string_view partType,
                        std::string_view bytes) {
    Multipart m;
    m.contentType = "multipart/form-data; boundary=" + std::string(boundary);
    m.body.reserve(bytes.size() + 256);
    m.body += "--";
    m.body += boundary;
    m.body += "\r\nContent-Disposition: form-data; name=\"";
    m.body += fieldName;
    m.body += "\"; filename=\"";
    m.body += fileName;
    m.body += "\"\r\nContent-Type: ";
    m.body += partType;
    m.body += "\r\n\r\n";
    m.body += bytes;
    m.body += "\r\n--";
    m.body += boundary;
    m.body += "--\r\n";
    return m;
}

std::string wireText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

int wireBytes(std::string_view utf8) { return codec::columns(wireText(utf8)); }

std::string phoneDigits(std::string_view phone) {
    std::string out;
    for (const char c : phone)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

}  // namespace qd::sms
