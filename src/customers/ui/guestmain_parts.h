// What the files of the customer window share: text conversions, the
// counters' captions and which edits hold phones or location notes. Only the
// customer window's own files include this.
#pragma once

#include <QString>

#include <array>
#include <string>
#include <utility>

namespace qd::customers::ui::guestparts {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }

// The counters, read only.
inline constexpr std::array<std::pair<const char*, const char*>, 5> kCounters{{
    {"TBM03", "최종방문일"},
    {"TBM04", "횟수"},
    {"TBM05", "누적금액"},
    {"TBM10", "미수금"},
    {"TBM11", "포인트"},
}};

inline bool isPhone(const std::string& f) {
    return f == "SLM34" || f == "SLM35" || f == "SLM36" || f == "SLM12" || f == "SLM27" ||
           f == "SLM28" || f == "SLM37";
}

inline bool isLocation(const std::string& f) { return f == "TBM21" || f == "TBM22" || f == "TBM23"; }

}  // namespace qd::customers::ui::guestparts
