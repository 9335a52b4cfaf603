// What the files of the daily window share: text conversion and the messages
// of its commands. Only the daily window's own files include this.
#pragma once

#include <QString>

#include <string>

namespace qd::orders::ui::tsdayparts {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline constexpr const char* kNothingToChange = "변경할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToPick = "기사 지정할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToDispatch = "기사지정할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToDeliver = "배달처리할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToText = "배달처리된 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToPickUp = "픽업처리할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToSend = "전송작업 할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kEmptyDay = "일별접수가 비워있는 상태에서는 이 작업이 안됩니다.";
inline constexpr const char* kCustomerWindowBusy =
    "고객자료관리 창에서 하던 작업을 마무리 하시고 창을 닫으셔야 합니다.\r\r고객자료관리 창이 "
    "닫힌 상태에서만 이 기능을 지원합니다.";

}  // namespace qd::orders::ui::tsdayparts
