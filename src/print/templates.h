// The report templates this program ships: the print forms the report
// catalogue names, made for this program. They live in the data folder's
// "sys" folder, where the office may edit them.
#pragma once

#include <string>
#include <vector>

namespace qd::print {

struct ShippedTemplate {
    const char* file;  // name in "sys"
    const char* text;  // UTF-8, one template line per line
};
const std::vector<ShippedTemplate>& shippedTemplates();

// Writes every shipped template that the data folder's "sys" folder lacks
// (a file of that name in any letter case counts as present), CP949. An
// office's own template is never overwritten, also not when another PC
// writes the same file at the same moment. Creates "sys" when missing.
// Returns the paths written. Throws std::runtime_error when a file cannot
// be written.
std::vector<std::string> installTemplates(const std::string& dataFolder);

}  // namespace qd::print
