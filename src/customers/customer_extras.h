// Removing what a customer has beside its record when the customer is
// deleted: its anniversaries with their day-note lines (SLMS.DBF), its
// documents record and the files only it names (SLDOC.DBF, the document
// folder), its business registration (ASDOC.DBF) and its picture with the
// picture's display setting. Every record goes under its lock; each table
// from which something went gets a line in the change log.
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

// Table codes of the change log for what goes with a customer.
inline constexpr std::string_view kLogAnniversaries = "ANV";
inline constexpr std::string_view kLogDocuments = "DOC";
inline constexpr std::string_view kLogRegistration = "REG";
inline constexpr std::string_view kLogPicture = "IMG";
inline constexpr std::string_view kLogMemo = "MEM";

struct ExtrasRemoved {
    int anniversaries = 0;
    int anniversariesLocked = 0;  // left: another PC held them locked
    bool documents = false;  // the documents record
    int documentFiles = 0;
    bool registration = false;
    bool picture = false;
    // What could not be done, one text each; the other steps still ran.
    std::vector<std::string> problems;
};

// programLog gives the document folder (SLDOC.INI). log may be null.
ExtrasRemoved removeCustomerExtras(const std::string& programLog, const std::string& dataFolder,
                                   std::string_view customerNumber, store::Table* log);

}  // namespace qd
