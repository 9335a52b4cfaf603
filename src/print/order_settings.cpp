/*
 * Converts between the stored order settings and what the settings window shows: the label type
 * number and template name, the two receipt printers' model, baud rate and COM port, and the
 * office details kept in SLOFFICE.INI. Port proposals treat COM1-COM5 as possibly taken by the
 * unit (unitPorts) and try to keep the two printers off the same port. Office writes validate the
 * logo name before anything is created or written.
 */
#include "print/order_settings.h"

#include "print/labels.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/serial_ports.h"
#include "store/text.h"

#include <algorithm>
#include <stdexcept>

namespace qd::print {

int labelTypeChoice(const TTSSet& set) {
    const std::string t = trim(set.TSS_SForm);
    // Accepts only one or two digits naming a listed type, so "", "25" and "3a" all give type 1.
    // The length check also keeps std::stoi from overflowing.
    if (t.empty() || t.size() > 2 || !std::all_of(t.begin(), t.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return 1;
    const int n = std::stoi(t);
    return labelTypeByNumber(n) ? n : 1;
}

// Setting both fields together keeps the number and file name in agreement. An unknown number
// becomes type 1, and type 24 stores an empty file name.
void chooseLabelType(TTSSet& set, int number) {
    const LabelType* t = labelTypeByNumber(number);
    if (!t) t = labelTypeByNumber(1);
    set.TSS_SForm = std::to_string(t->number);
    set.TSS_SFormName = t->file;
}

std::string labelTemplateToEdit(const std::string& dataFolder, int number) {
    const LabelType* t = labelTypeByNumber(number);
    // Empty for an unknown type, for type 24, when templatePath finds nothing, or when the file
    // does not exist.
    if (!t || std::string_view(t->file).empty()) return {};
    const std::optional<std::string> path = templatePath(dataFolder, t->file);
    return path && fileExists(*path) ? *path : std::string();
}

// ---- receipt printers ----

namespace {

bool unitHolds(int com, const std::array<bool, 5>& unitPorts) {
    // unitPorts[0] stands for COM1; ports above COM5 are never held.
    return com >= 1 && com <= 5 && unitPorts[std::size_t(com - 1)];
}

}  // namespace

std::vector<std::string> printerPortChoices(const std::array<bool, 5>& unitPorts) {
    std::vector<std::string> out;
    for (int n = 1; n <= 30; ++n)
        if (!unitHolds(n, unitPorts)) out.push_back("COM" + std::to_string(n));
    return out;
}

std::string proposedPrinterPort(int printer, const std::string& saved,
                                const std::string& otherPrinterPort,
                                const std::array<bool, 5>& unitPorts) {
    const std::string port = codec::upperAscii(trim(saved));
    // A saved port is kept when it is COM1-COM30 and not held by the unit, even if the other
    // printer uses it.
    if (const std::optional<int> n = comNumber(port); n && *n >= 1 && *n <= 30 && !unitHolds(*n, unitPorts))
        return "COM" + std::to_string(*n);
    const int preferred = printer == 2 ? 5 : 4;
    const std::string other = codec::upperAscii(trim(otherPrinterPort));
    if (!unitHolds(preferred, unitPorts) && other != "COM" + std::to_string(preferred))
        return "COM" + std::to_string(preferred);
    // For example, for printer 2 with COM5 held and the other printer on COM4, COM4 and COM5 are
    // passed over and COM6 is returned.
    for (int n = 4; n <= 30; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (!unitHolds(n, unitPorts) && name != other) return name;
    }
    return "COM6";  // not reached: COM6 ... COM30 are never a unit's
}

TTSSet settingsAsShown(TTSSet set, const std::array<bool, 5>& unitPorts) {
    set.TSS_SForm = std::to_string(labelTypeChoice(set));
    auto model = [](std::string& name) {
        const std::string t = trim(name);
        name = (t == kPrinterModels[0] || t == kPrinterModels[1]) ? t : std::string(kPrinterModels[1]);
    };
    auto baud = [](std::string& b) {
        const std::string t = trim(b);
        b = std::find(std::begin(kPrinterBauds), std::end(kPrinterBauds), t) != std::end(kPrinterBauds)
                ? t
                : std::string("9600");
    };
    model(set.TSS_P1Name);
    model(set.TSS_P2Name);
    baud(set.TSS_P1Baud);
    baud(set.TSS_P2Baud);
    // Printer 1 is resolved first, so printer 2's proposal can avoid the port just chosen for
    // printer 1. Unknown models become kPrinterModels[1], and unknown baud rates become "9600".
    set.TSS_P1Port = proposedPrinterPort(1, set.TSS_P1Port, {}, unitPorts);
    set.TSS_P2Port = proposedPrinterPort(2, set.TSS_P2Port, set.TSS_P1Port, unitPorts);
    return set;
}

// ---- the office ----

namespace {
constexpr const char* kOffice = "OFFICE";
}

std::string officeIniPath(const std::string& dataFolder) {
    // SLOFFICE.INI is looked up in the folder that dataLog gives for the data folder.
    return findPath(dataLog(dataFolder), "SLOFFICE.INI");
}

OfficeInfo readOffice(const std::string& dataFolder) {
    const ini::IniFile f = ini::IniFile::load(officeIniPath(dataFolder));
    return {f.value(kOffice, "NAME"), f.value(kOffice, "ADDR"), f.value(kOffice, "TEL"),
            f.value(kOffice, "LOGO")};
}

std::string logoRefusal(const std::string& logo) {
    const std::string t = trim(logo);
    if (t.empty()) return {};
    // Accepted only as a bare file name: no slash, backslash or colon, no leading dot, and a
    // ".PNG" ending in any case with at least one character before it. "logo.png" passes, while
    // "sys\logo.png" and ".png" are refused. Empty means no logo.
    const bool plain = t.find_first_of("/\\:") == std::string::npos && t != "." && t != ".." &&
                       t.front() != '.';
    const std::string upper = codec::upperAscii(t);
    if (!plain || upper.size() <= 4 || upper.compare(upper.size() - 4, 4, ".PNG") != 0)
        return "로고는 sys 폴더에 있는 PNG 파일의 이름만 적으십시오: " + t;
    return {};
}

void writeOffice(const std::string& dataFolder, const OfficeInfo& office) {
    // Refusal throws before the LOG folder is created, so a bad name changes nothing. All four
    // values are stored trimmed.
    if (std::string why = logoRefusal(office.logo); !why.empty()) throw std::invalid_argument(why);
    ensureFolder(dataFolder, "LOG");
    ini::update(officeIniPath(dataFolder), [&](ini::IniFile& f) {
        f.setValue(kOffice, "NAME", trim(office.name));
        f.setValue(kOffice, "ADDR", trim(office.address));
        f.setValue(kOffice, "TEL", trim(office.phone));
        f.setValue(kOffice, "LOGO", trim(office.logo));
    });
}

std::string officeLogoPath(const std::string& dataFolder, const OfficeInfo& office) {
    const std::string t = trim(office.logo);
    // A path is returned only for a name logoRefusal accepts and a file that exists in the data
    // folder's sys.
    if (t.empty() || !logoRefusal(t).empty()) return {};
    const std::string path = findPath(withSlash(dataFolder) + "sys", t);
    return fileExists(path) ? path : std::string();
}

}  // namespace qd::print
