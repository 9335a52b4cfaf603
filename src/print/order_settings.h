// What the order settings window shows and saves beyond the keys of
// TSTYPE.INI [SET] themselves: the label type chosen from the list (with
// the template file it names), the two serial receipt printers as the
// window proposes them, and the office's own details printed in the footer
// of the three-part waybill and of the bills (data folder's
// LOG/SLOFFICE.INI, section [OFFICE]).
//
// A receipt printer is never proposed on a port a caller-ID unit uses
// (COM1 is the units' default port): the printers default to COM4 and
// COM5, and a port the units hold is left out of the list.
#pragma once

#include "orders/settings.h"

#include <array>
#include <string>
#include <vector>

namespace qd::print {

// ---- label type ----

// The list entry of the setting: TSS_SForm "1" ... "24"; anything else is 1.
int labelTypeChoice(const TTSSet& set);
// Sets TSS_SForm to the entry's number and TSS_SFormName to its template
// ("" for 24, the three-part waybill). A number outside 1 ... 24 is 1.
void chooseLabelType(TTSSet& set, int number);
// "양식변경": the template of a type 1 ... 23 in the data folder's "sys"
// folder when that file exists; "" otherwise (24, or no such file).
std::string labelTemplateToEdit(const std::string& dataFolder, int number);

// ---- receipt printers ----

inline constexpr const char* kPrinterModels[] = {"사용안함", "SRP350"};
inline constexpr const char* kPrinterBauds[] = {"1200",  "2400",  "4800", "9600",
                                               "14400", "19200", "38400"};

// "COM1" ... "COM30" without the ports a caller-ID unit uses (unitPorts:
// COM1 ... COM5 in use).
std::vector<std::string> printerPortChoices(const std::array<bool, 5>& unitPorts);
// The port the window shows for printer 1 or 2: the saved one when it is a
// free COM port, else the printer's default (COM4, COM5), else the first
// free port from COM4 on that the other printer does not have.
std::string proposedPrinterPort(int printer, const std::string& saved,
                                const std::string& otherPrinterPort,
                                const std::array<bool, 5>& unitPorts);
// The record as the window shows it: the label type's number in TSS_SForm,
// blank printer models "SRP350", speeds "9600" and ports as proposed.
TTSSet settingsAsShown(TTSSet set, const std::array<bool, 5>& unitPorts);

// ---- the office ----

struct OfficeInfo {
    std::string name, address, phone;
    std::string logo;  // a PNG file name in the data folder's "sys" folder; may be blank
    friend bool operator==(const OfficeInfo&, const OfficeInfo&) = default;
};

// dataFolder's LOG/SLOFFICE.INI (found in any letter case).
std::string officeIniPath(const std::string& dataFolder);
// [OFFICE] NAME, ADDR, TEL, LOGO; blanks when missing. Throws
// std::runtime_error when the file cannot be read.
OfficeInfo readOffice(const std::string& dataFolder);
// Writes the four keys (other keys and lines kept), under the file's lock.
// Throws std::invalid_argument for a logo that is not a plain PNG file name
// (a folder part, "..", another extension) or a character the file cannot hold.
void writeOffice(const std::string& dataFolder, const OfficeInfo& office);
// Why a logo name is refused ("" when fine; a blank name is fine).
std::string logoRefusal(const std::string& logo);
// The logo's full path when the office has one and the file exists; "" otherwise.
std::string officeLogoPath(const std::string& dataFolder, const OfficeInfo& office);

}  // namespace qd::print
