// The board's dispatch window " 기사지정 / 배차업무": the daily window's
// current order given to the driver chosen on the board, with the driver's
// allowance, its payment date, a dispatch memo and how the driver is to be
// told. The window shows a BoardDispatchForm, takes the operator's edits
// into it and hands boardDispatchRequest() to dispatchOrder().
#pragma once

#include "orders/dispatch.h"
#include "drivers/driver_day.h"
#include "orders/order_record.h"
#include "orders/progress.h"
#include "store/table.h"

#include <optional>
#include <string>
#include <string_view>

namespace qd {

inline constexpr const char* kBoardDispatchCaption = " 기사지정 / 배차업무";
inline constexpr const char* kBoardDispatchPlace = "TSDriverMenuBD";  // top 330, left 310
inline constexpr const char* kBoardDispatchSetCaption = " 환경설정";
inline constexpr const char* kBoardDispatchSetPlace = "TSDayBDManSet";  // top 140, left 300
inline constexpr const char* kBoardDispatchSection = "TSDayBDMan";      // TSTYPE.INI
inline constexpr const char* kLastAllowanceSection = "TSDriverMenuBD";  // SLSTRING.INI VAL08
// Colour of the allowance boxes when they are not used.
inline constexpr long long kUnusedBoxColour = 15461355;

struct BoardDispatchForm {
    // The order, as read when the window opened.
    OrderRef order;
    std::string seenDriver;  // its driver then (trimmed)
    // Boxes.
    std::string driver;        // TBD01 of the chosen driver (trimmed)
    std::string mobile;        // TBD03
    long long allowance = 0;   // TSD08
    std::string payDate;       // TSD09
    long long fare = 0;        // TSD10 (shown only)
    std::string memo;          // TSD46 trimmed
    std::string sendMode = "1";  // "1" 확인배차, "2" 문자전송, "3" 라벨전송
    // Shown only.
    std::string customer, department;  // TSD02, TSD43
    std::string origin, origin2;       // TSD11, TSD12
    std::string destination, destination2;  // TSD21, TSD22
    // TSD08_NO: the allowance and payment date boxes are read-only.
    bool allowanceLocked = false;
};

// The form for an order and the chosen driver, with the allowance defaults
// applied (the percentage of the fare first, then the last allowance).
BoardDispatchForm loadBoardDispatch(const OrderRecord& order, int orderRecNo,
                                    const DriverRecord& driver,
                                    const BoardDispatchSettings& settings,
                                    long long lastAllowance);
// The allowance defaults again (after the settings window).
void applyAllowanceDefaults(BoardDispatchForm& form, const BoardDispatchSettings& settings,
                            long long lastAllowance);
// What the board finds before its dispatch window opens. The daily window's
// order `number` is read again from its day file: it must still be there,
// live and with the driver the daily window showed (`dailyDriver`); the
// driver chosen on the board must still be in TBD.DBF (sought whole). The
// form on success, else the message to tell; refreshDaily when the daily
// window's list is out of date (another driver has the order now).
struct BoardDispatchStart {
    std::optional<BoardDispatchForm> form;
    std::string message;
    bool refreshDaily = false;
};
BoardDispatchStart startBoardDispatch(store::Table& day, store::Table& drivers,
                                      const std::string& number, const std::string& dailyDriver,
                                      const std::string& chosenDriver,
                                      const BoardDispatchSettings& settings,
                                      long long lastAllowance);

// The order of that number in a day file (0 in *recNo when none), the
// table's place and order kept.
std::optional<OrderRecord> readBoardOrder(store::Table& day, const std::string& number,
                                          int* recNo = nullptr);

// "1", "2" or "3" of a TSD47 mark; "1" for anything else.
std::string boardSendMode(std::string_view mark);

// What dispatchOrder() is asked: the order as it was seen, to the driver of
// the box, with the boxes' allowance, payment date, mobile, memo and mode.
DispatchRequest boardDispatchRequest(const BoardDispatchForm& form);

// The allowance the window last closed with: SLSTRING.INI [TSDriverMenuBD]
// VAL08 of this PC ("0" when none).
long long readLastAllowance(const std::string& programLog);
// Written whenever the window closes (cancel too).
void writeLastAllowance(const std::string& programLog, std::string_view allowanceText);

// The settings window writes TSD08, TSD10, VAL10 (as typed) and TSD08_NO of
// TSTYPE.INI [TSDayBDMan] in this PC's LOG folder (made when missing).
void writeBoardDispatchSettings(const std::string& programFolder,
                                const BoardDispatchSettings& settings,
                                std::string_view percentText);

}  // namespace qd
