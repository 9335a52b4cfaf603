// Form posts as the SMS services take them: name=value pairs in a fixed
// order, every value form-encoded over its CP949 bytes, and the multipart
// body of a picture upload.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::sms {

inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";
inline constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 2.0.50727; .NET CLR 1.1.4322)";

// Letters, digits and ! $ ' ( ) * - . @ _ stay; a blank becomes "+"; every
// other byte "%" and two lower-case hex digits. Input: CP949 bytes.
std::string formEncodeBytes(std::string_view cp949);
// The same for a UTF-8 text; nullopt when a character has no CP949 form.
std::optional<std::string> formEncode(std::string_view utf8);

struct FormField {
    std::string name;
    std::string value;  // UTF-8
};

// "n1=v1&n2=v2..." in the given order, every value encoded, fields with an
// empty value left out. nullopt (and the field's name in badField) when a
// value has no CP949 form.
std::optional<std::string> formBody(const std::vector<FormField>& fields,
                                    std::string* badField = nullptr);

struct Multipart {
    std::string contentType;  // "multipart/form-data; boundary=..."
    std::string body;
};
// One file part: Content-Disposition form-data with name and filename
// (ASCII), the part's content type, then the file's bytes.
Multipart multipartFile(std::string_view boundary, std::string_view fieldName,
                        std::string_view fileName, std::string_view partType,
                        std::string_view bytes);

// The text as it goes on the wire before encoding: line breaks made CR LF.
std::string wireText(std::string_view utf8);
// Its length in CP949 bytes (a character without a CP949 form counts 2).
int wireBytes(std::string_view utf8);

// Numbers sent to a service: the digits of a phone only.
std::string phoneDigits(std::string_view phone);

}  // namespace qd::sms
