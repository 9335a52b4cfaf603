#include "dbfexport.h"

#include "export/export_job.h"
#include "store/table.h"
#include "store/text.h"

#include <ostream>
#include <stdexcept>

namespace qd::dbftool {

std::vector<std::string> splitFieldList(const std::string& list) {
    std::vector<std::string> out;
    std::size_t b = 0;
    while (b <= list.size()) {
        std::size_t e = list.find(',', b);
        if (e == std::string::npos) e = list.size();
        const std::string name = trim(std::string_view(list).substr(b, e - b));
        if (name.empty()) throw std::invalid_argument("--fields: an empty field name in \"" + list + "\"");
        out.push_back(name);
        b = e + 1;
    }
    return out;
}

int exportTable(store::Table& table, const ExportRequest& request, std::ostream& out, std::ostream& err) {
    std::vector<sheet::TableColumn> columns;
    if (request.fields.empty()) {
        for (const store::Field& f : table.fields()) columns.push_back({f.name, f.name});
    } else {
        for (const std::string& name : request.fields) {
            const int i = table.fieldIndex(name);
            if (i < 0) {
                err << "quickdesk-dbf: export: the table has no field " << name << "\n";
                return 1;
            }
            const std::string& real = table.fields()[static_cast<std::size_t>(i)].name;
            columns.push_back({real, real});
        }
    }
    sheet::Choice all;
    all.fill("_");
    sheet::TableSource source(table, columns);
    sheet::ExportJob job(source, all, request.file);
    const JobOutcome outcome = runJob(job);
    if (outcome.end != JobEnd::Finished || !job.fileDone()) {
        job.abandon();
        err << "quickdesk-dbf: export: " << outcome.message << "\n";
        return 1;
    }
    out << job.rowsWritten() << " rows written to " << request.file << "\n";
    if (job.rowsLeftOut()) {
        err << "quickdesk-dbf: export: only the first " << sheet::kMaxDataRows
            << " rows fit in a sheet; the rest were left out\n";
        return 1;
    }
    return 0;
}

}  // namespace qd::dbftool
