// The tables the main window owns: the call log and the customer table.
#pragma once

#include "store/table.h"

#include <string>

namespace qd::shell {

// How opening the main window's tables went.
enum class StartOutcome {
    Ready,       // call log of the current layout and customer table open
    NoTables,    // the data folder holds none of the shared tables
    OldCallLog,  // the call log has an older layout; it was closed again
    Failed,      // a table could not be opened; message holds the engine's text
};

struct StartResult {
    StartOutcome outcome = StartOutcome::Failed;
    std::string message;
    // Caller ID can work: the call log passed the layout check and the
    // customer table is open for lookups.
    bool callerOn() const { return outcome == StartOutcome::Ready; }
};

class MainTables {
public:
    // True when at least one of the tables a new data folder is set up with
    // exists in dataFolder.
    static bool dataFolderHasTables(const std::string& dataFolder);
    // True when the call log field CIDSNUM is a text field (the current layout).
    static bool callLogLayoutOk(const store::Table& callLog);

    // Opens the call log, checks its layout and then opens the customer table
    // in the order of its telephone list (tag SLM65). Nothing stays open
    // unless the outcome is Ready. The program never creates these tables.
    StartResult open(const std::string& dataFolder, bool fullCommitAsked);
    // Closes the customer table and then the call log, when open. Returns
    // the engine's text of the first failure, empty when all went well.
    std::string close();

    store::Table callLog;
    store::Table customers;
};

}  // namespace qd::shell
