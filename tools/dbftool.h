// quickdesk-dbf: looks into and changes our tables from the command line.
// The pieces here are kept apart from main() so tests can reach them.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace qd::dbftool {

// A command line that does not make sense: usage text and exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Invocation {
    std::string command;            // info, dump, export, create, index, append, seek, check, reindex; empty for help
    std::string table;
    std::vector<std::string> args;  // what follows the table, options taken out
    std::string order;              // dump, export --order TAG
    bool deleted = false;           // dump --deleted
    bool filtered = false;          // dump, export --filter EXPR
    std::string filter;
    std::vector<std::string> params;  // dump --param VALUE ..., one per '?' in order
    bool descending = false;        // index --descending
    bool unique = false;            // index --unique
    bool hasFields = false;         // export --fields A,B,...
    std::vector<std::string> fields;
};

// Throws UsageError. "--help" anywhere gives an Invocation with an empty command.
Invocation parseArgs(const std::vector<std::string>& args);

// "NAME:C:10", "NAME:N:12", "NAME:N:12:2", "NAME:M". Throws UsageError.
store::Field parseFieldSpec(std::string_view spec);

// "FIELD=VALUE" split at the first '='. Throws UsageError when there is no
// '=' or no field name.
std::pair<std::string, std::string> parseAssignment(std::string_view arg);

// Why the UTF-8 text cannot go into the field unchanged; empty when it can.
// N values are plain decimals ("-12.5"); blank is allowed; too many digits
// for the width are refused, as is C text longer than the field.
std::string valueProblem(const store::Field& field, std::string_view utf8);

// Text as the inside of a JSON string: quotes, backslashes and control
// characters escaped (\u00XX); other UTF-8 kept as it is.
std::string jsonEscape(std::string_view utf8);

// The current record as one JSON object: "_recno", "_deleted", then every
// field in table order as text (N fields trimmed on both sides, memo fields
// their whole text, others without trailing blanks).
std::string recordJson(const store::Table& table);

const char* usageText();

// Runs one command; returns the exit status (0 done, 1 failed or not found or
// damaged, 2 usage error).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qd::dbftool
