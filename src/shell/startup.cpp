#include "shell/startup.h"

#include "store/catalog.h"
#include "store/folders.h"
#include "store/openers.h"

namespace qd::shell {

bool MainTables::dataFolderHasTables(const std::string& dataFolder) {
    if (!folderExists(dataFolder)) return false;
    for (const TableDef& def : tableCatalog()) {
        if (!def.installed || def.home != Home::Data || def.file.empty()) continue;
        if (fileExists(tablePath(def, dataFolder))) return true;
    }
    return false;
}

bool MainTables::callLogLayoutOk(const store::Table& callLog) {
    return callLog.fieldIndex("CIDSNUM") >= 0 && callLog.fieldType("CIDSNUM") == 'C';
}

StartResult MainTables::open(const std::string& dataFolder, bool fullCommitAsked) {
    close();
    StartResult r;
    if (!dataFolderHasTables(dataFolder)) {
        r.outcome = StartOutcome::NoTables;
        return r;
    }
    try {
        // The layout is checked before the opener builds index tags, which an
        // older layout may not have the fields for.
        const std::string callLogPath = tablePath(tableDef(TableId::CallLog), dataFolder);
        if (fileExists(callLogPath)) {
            store::Table probe;
            probe.open(callLogPath);
            const bool current = callLogLayoutOk(probe);
            probe.close();
            if (!current) {
                r.outcome = StartOutcome::OldCallLog;
                return r;
            }
        }
        openTable(callLog, TableId::CallLog, dataFolder, fullCommitAsked);
        if (!callLogLayoutOk(callLog)) {
            callLog.close();
            r.outcome = StartOutcome::OldCallLog;
            return r;
        }
        openTable(customers, TableId::Customers, dataFolder, fullCommitAsked);
        customers.setOrder("SLM65");
        r.outcome = StartOutcome::Ready;
    } catch (const std::exception& e) {
        close();
        r.outcome = StartOutcome::Failed;
        r.message = e.what();
    }
    return r;
}

std::string MainTables::close() {
    std::string failure;
    for (store::Table* t : {&customers, &callLog}) {
        if (!t->isOpen()) continue;
        try {
            t->close();
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    return failure;
}

}  // namespace qd::shell
