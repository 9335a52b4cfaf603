// The report the caller-ID start sends to the program's maker: which unit
// type the office uses and whether it logs in to the KT service. It goes
// only to the server named in the settings (REPURL); without one nothing is
// sent. This builds the request; sending it is the window's business and
// its answer is not used.
#pragma once

#include "cid/call_settings.h"
#include "store/dates.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qd::cid {

struct FormPost {
    std::string url;
    std::string contentType;
    std::string userAgent;
    std::vector<std::pair<std::string, std::string>> fields;  // UTF-8 values
    std::string body;  // the fields, CP949 and URL-encoded, joined with "&"
};

// Bytes that are letters, digits or "-", ".", "_", "~" stay; a blank becomes
// "+"; every other byte "%" and two lowercase hexadecimal digits.
std::string urlEncode(std::string_view bytes);

// Empty when REPURL is empty.
std::optional<FormPost> startupReport(const CallerSettings& s, std::string_view installationId,
                                      bool ktEnabled, std::string_view ktUserId,
                                      const Date& today);

}  // namespace qd::cid
