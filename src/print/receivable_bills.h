// A customer's receivables bill (TSPRT#M1, TSPRT#M2, TSPRT#M3 by the
// receivables settings' layout) and period statement (TSPRT#34), list
// reports over the history records accounts/history_rules.h chooses.
//
// Template line roles:
//   layouts 1 and 2 (18 lines): page header 1-11, separator 12, record 13-14,
//     after the last record 15-17, at the end of every other page 17, at the
//     end of every page 18;
//   layout 3 (23 lines): header 1-17, separator 18, record 19, after the last
//     record 20-22, other pages 22, every page 23;
//   statement (19 lines): header 1-11, separator 12, record 13-14, after the
//     last record 15-17, every page 18-19.
// The separator is printed before every record but the first of a page (for
// a bill only when the settings allow lines between records).
//
// What a record owes is the one rule of customers/receivable.h; money is
// 64-bit and sums are printed whole. The office's details of
// LOG/SLOFFICE.INI [OFFICE] fill ".ONAME", ".OADDR" and ".OTEL".
#pragma once

#include "accounts/history_rules.h"
#include "print/order_settings.h"
#include "print/report_job.h"
#include "store/table.h"

#include <memory>
#include <string>
#include <vector>

namespace qd::print {

struct BillDef {
    const char* key;   // report key and SLPRINT.INI section
    const char* file;  // template in "sys"
    int lines;         // template lines read
    int footerReserve;
};
// Layout 1 to 3 of the bill; the statement.
const BillDef& billDef(int layout);
const BillDef& statementDef();

struct BillData {
    store::Table* history = nullptr;    // TSH.DBF
    store::Table* customers = nullptr;  // TBM.DBF
    std::string dataFolder;             // the day files of the statement
    std::string customerNumber;
    std::vector<int> recNos;            // the history records, in order
    OfficeInfo office;
};

// The bill: title (uncentred, billTitle of history_rules.h; layout 3 prints
// none of its own), layout and separator choice from the settings.
std::unique_ptr<ListReport> makeBillReport(const MisuOneSettings& settings,
                                           std::vector<std::string> lines, std::string title,
                                           BillData data);
// The period statement (statementTitle of history_rules.h).
std::unique_ptr<ListReport> makeStatementReport(std::vector<std::string> lines, std::string title,
                                                BillData data);

}  // namespace qd::print
