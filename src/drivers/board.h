// The driver board's rules that need no display: its texts, how a driver
// list shows a field and in which ink, and what the operator's keys on a
// driver list mean. The changes themselves are drivers/driver_day_apply.h,
// orders/driver_runs_apply.h and
// orders/progress_apply.h; the board window only calls them.
#pragma once

#include "drivers/driver_day.h"
#include "store/table.h"

#include <optional>
#include <string>
#include <string_view>

namespace qd {

inline constexpr const char* kBoardCaption = " 배달자 당일운행내역조회 / 선택";
inline constexpr const char* kBoardPlace = "TSDriverMenu";  // top 100, left 2
inline constexpr const char* kBoardLeftLayout = "TSDriverMenu_L4";
inline constexpr const char* kBoardRightLayout = "TSDriverMenu_R4";
inline constexpr const char* kBoardOrdersLayout = "TSDriverMenu_D4";
inline constexpr const char* kBoardSearchCaption =
    "   F8:배달자명을 입력하고 [Enter]를 누르면 검색을 시작합니다 ";
inline constexpr const char* kBoardStatusCaption = " 배달자의 상태를 다음과 같이 변경합니다 ";
inline constexpr const char* kBoardClockHint = "시계가 멈추면 실시간 화면갱신도 멈춥니다";
inline constexpr const char* kBoardOpenOrderItem =
    "&1. 일별접수처리 - 현재위치의 일별접수처리에 대한 변경창을 보여줍니다";
inline constexpr const char* kNothingToDispatch =
    "기사지정할 자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNoDriverChosen =
    "배달자가 선택되지 않았습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNoOrderChosen =
    "선택된 접수자료가 없습니다.\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kNothingToUndo = "되돌릴 작업이 없습니다.";

// Board refresh every 4 seconds.
inline constexpr int kBoardRefreshMs = 4000;

// Ink of a driver list cell.
enum class Ink { Default, Black, Red, Green, Blue };
// The status column TBD12: green "결근", blue "지각", red "출근" and a
// status that reads "←" once blanks are trimmed.
Ink statusInk(const DriverRecord& d);
// The origin column TBD10: black while waiting ("대기"), else red when the
// status or the kept status is "왕복".
Ink originInk(const DriverRecord& d);

// A driver field as a board list shows it: TBD09 its first 5 characters,
// TBD13 "###0", TBD14 "##,###,##0" (both without leading blanks), any other
// field its text. An unknown field is empty.
std::string driverFieldText(const DriverRecord& d, std::string_view field);
// Fields of 4 characters or fewer (TBD04, TBD12) are shown centred.
bool centredDriverField(std::string_view field);

// An order field of the current record of a day file as the board's order
// list shows it: phones as every window shows them, the allowance as
// "999,999", the fares as "9,999,999", other numbers plainly, texts trimmed.
std::string boardOrderCell(const store::Table& day, std::string_view field);

// Keys "1" to "4" typed in a driver list; nullopt for any other text.
std::optional<StatusChange> statusKey(std::string_view typed);

}  // namespace qd
