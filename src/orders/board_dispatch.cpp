#include "orders/board_dispatch.h"

#include "orders/progress_apply.h"
#include "orders/settings.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/text.h"
#include "store/winsettings.h"

namespace qd {

std::string boardSendMode(std::string_view mark) {
    const std::string m = trim(mark);
    return m == "2" || m == "3" ? m : std::string("1");
}

void applyAllowanceDefaults(BoardDispatchForm& form, const BoardDispatchSettings& settings,
                            long long lastAllowance) {
    form.allowance = boardAllowance(form.allowance, form.fare, settings, lastAllowance);
}

std::optional<OrderRecord> readBoardOrder(store::Table& day, const std::string& number,
                                          int* recNo) {
    KeepPlace keep(day);
    day.setOrder("TSD00");
    if (trim(number).empty() || !day.seek(trim(number)) || day.eof()) return std::nullopt;
    if (recNo) *recNo = day.recNo();
    return loadOrder(day);
}

BoardDispatchStart startBoardDispatch(store::Table& day, store::Table& drivers,
                                      const std::string& number, const std::string& dailyDriver,
                                      const std::string& chosenDriver,
                                      const BoardDispatchSettings& settings,
                                      long long lastAllowance) {
    BoardDispatchStart out;
    int rec = 0;
    const std::optional<OrderRecord> order = readBoardOrder(day, number, &rec);
    if (!order) {
        out.message = outcomeMessage(Outcome::Missing);
        return out;
    }
    if (!isLive(*order)) {
        out.message = outcomeMessage(Outcome::Cancelled);
        return out;
    }
    if (trim(order->TSD05) != trim(dailyDriver)) {
        out.message = outcomeMessage(Outcome::DriverChanged, order->TSD05);
        out.refreshDaily = true;
        return out;
    }
    std::optional<DriverRecord> driver;
    {
        KeepPlace keep(drivers);
        drivers.setOrder("TBD01");
        if (!trim(chosenDriver).empty() && drivers.seekExact(trim(chosenDriver)) && !drivers.eof())
            driver = loadDriver(drivers);
    }
    if (!driver) {
        out.message = "해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.";
        return out;
    }
    out.form = loadBoardDispatch(*order, rec, *driver, settings, lastAllowance);
    return out;
}

BoardDispatchForm loadBoardDispatch(const OrderRecord& order, int orderRecNo,
                                    const DriverRecord& driver,
                                    const BoardDispatchSettings& settings,
                                    long long lastAllowance) {
    BoardDispatchForm f;
    f.order = {trim(order.TSD00), orderRecNo};
    f.seenDriver = trim(order.TSD05);
    f.driver = trim(driver.TBD01);
    f.mobile = trim(driver.TBD03);
    f.allowance = order.TSD08;
    f.payDate = trim(order.TSD09);
    f.fare = order.TSD10;
    f.memo = trim(order.TSD46);
    f.sendMode = boardSendMode(order.TSD47);
    f.customer = trim(order.TSD02);
    f.department = trim(order.TSD43);
    f.origin = trim(order.TSD11);
    f.origin2 = trim(order.TSD12);
    f.destination = trim(order.TSD21);
    f.destination2 = trim(order.TSD22);
    f.allowanceLocked = settings.noAllowance;
    applyAllowanceDefaults(f, settings, lastAllowance);
    return f;
}

DispatchRequest boardDispatchRequest(const BoardDispatchForm& form) {
    DispatchRequest q;
    q.order = form.order;
    q.seenDriver = form.seenDriver;
    q.mode = DispatchMode::Board;
    q.driver = trim(form.driver);
    q.mobile = trim(form.mobile);
    q.allowance = form.allowance;
    q.payDate = trim(form.payDate);
    q.memo = trim(form.memo);
    q.sendMode = boardSendMode(form.sendMode);
    return q;
}

long long readLastAllowance(const std::string& programLog) {
    return numberFromText(readOption(programLog, kLastAllowanceSection, "VAL08", "0"));
}

void writeLastAllowance(const std::string& programLog, std::string_view allowanceText) {
    writeOption(programLog, kLastAllowanceSection, "VAL08", allowanceText);
}

void writeBoardDispatchSettings(const std::string& programFolder,
                                const BoardDispatchSettings& s, std::string_view percentText) {
    ensureFolder(programFolder, "LOG");
    const auto yn = [](bool on) { return on ? "Y" : "N"; };
    ini::update(ttsSetPath(programFolder), [&](ini::IniFile& f) {
        f.setValue(kBoardDispatchSection, "TSD08", yn(s.lastAllowance));
        f.setValue(kBoardDispatchSection, "TSD10", yn(s.percentOfFare));
        f.setValue(kBoardDispatchSection, "VAL10", percentText);
        f.setValue(kBoardDispatchSection, "TSD08_NO", yn(s.noAllowance));
    });
}

}  // namespace qd
