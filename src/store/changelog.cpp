#include "store/changelog.h"

#include "store/folders.h"
#include "store/record_writes.h"
#include "store/rights.h"

#include <cstdio>

namespace qd {

void appendChangeLog(store::Table& log, std::string_view tableCode, std::string_view action,
                     std::string_view keyBefore, std::string_view keyAfter) {
    const std::string pf = programFolder();
    appendChangeLog(log, tableCode, action, keyBefore, keyAfter,
                    pf.empty() ? std::string("NORVEX")
                               : operatorId(programLog(pf), dataLog(dataFolderOf(pf))),
                    std::time(nullptr));
}

void appendChangeLog(store::Table& log, std::string_view tableCode, std::string_view action,
                     std::string_view keyBefore, std::string_view keyAfter,
                     std::string_view operatorId, std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char date[48], time[32];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);

    log.appendBlank();
    const int rec = log.recNo();
    if (!log.isLocked(rec)) log.lock(rec);
    try {
        replaceCut(log, "SLEVENT01", date);
        replaceCut(log, "SLEVENT02", time);
        replaceCut(log, "SLEVENT03", tableCode);
        replaceCut(log, "SLEVENT04", action);
        replaceCut(log, "SLEVENT05", keyBefore);
        replaceCut(log, "SLEVENT06", keyAfter);
        replaceCut(log, "SLEVENT07", operatorId);
    } catch (...) {
        log.unlock(rec);
        throw;
    }
    log.unlock(rec);
    log.commit();
}

}  // namespace qd
