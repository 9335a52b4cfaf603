// The driver pick list " 배달자 선택": every driver of TBD.DBF (both sides,
// active or not), searched by a part of the name. Other windows choose a
// driver from it; it hands back the name as stored and the mobile number.
#pragma once

#include "drivers/ui/board_host.h"
#include "lists/ui/picklist.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qd::drivers::ui {

struct PickedDriver {
    std::string name;    // TBD01 as stored (blank-padded to 10); callers trim
    std::string mobile;  // TBD03
};

class TFormTSDriverTable : public orders::ui::PickListWindow {
    Q_OBJECT
public:
    // startText: when not blank, trimmed and upper-cased into the search box
    // and searched.
    TFormTSDriverTable(const orders::ui::PickPlace& place, std::string_view startText,
                       QWidget* parent = nullptr);
    // The driver of the current row (after OK).
    std::optional<PickedDriver> chosen() const;
    // The drivers listed now.
    const std::vector<PickedDriver>& listed() const { return drivers_; }

private:
    std::vector<QStringList> fill(const QString& text);
    orders::ui::PickPlace place_;
    std::vector<PickedDriver> drivers_;
};

// The pick list shown modally; the driver chosen, or nothing after cancel.
std::optional<PickedDriver> pickDriver(QWidget* parent, const std::string& startText,
                                       const BoardContext& context = {});

// The pick list as the order window's and the daily window's driver hooks
// take it: name as stored and mobile.
using DriverPick = std::function<std::optional<std::pair<std::string, std::string>>(
    QWidget* parent, const std::string& text)>;
DriverPick driverPicker(BoardContext context = {});

}  // namespace qd::drivers::ui
