// Page set-up of a report: the settings saved per report key in SLPRINT.INI
// (program LOG folder), the report's own requirements, and the page layout
// they give on a printer: lines per page from lines per inch, columns per
// line from characters per inch, so a template prints the same on any
// printer once LPI, CPI and font are chosen.
//
// A set-up that cannot make a page (no lines or no columns, margins that eat
// the page) is refused with a message before any job starts.
#pragma once

#include <optional>
#include <string>

namespace qd::print {

// The ranges of the print dialog.
inline constexpr const char* kRangeAll = "처음부터";
inline constexpr const char* kRangeCurrent = "현재위치";
inline constexpr const char* kRangeFromCurrent = "현재이하";

// One section of SLPRINT.INI.
struct PageSetup {
    int lpi = 8;
    std::string cpi = "12";
    int fontSize = 7;
    std::string fontName = "굴림체";
    int copies = 1;          // DUPEPAGE
    int leftMargin = 2;      // columns
    int leftFine = 0;        // LEFTMISE, dots
    int topMargin = 2;       // lines
    int topFine = 0;         // TOPMISE, dots
    int bottomMargin = 0;    // lines
    bool landscape = false;  // ORIENTATIONS 0 or 2
    std::string printerName; // PRINTERNAME; empty: the default printer
    int printerIndex = -1;   // PRINTERINDEX of older settings (fallback only)
    bool loopMenu = false;   // LOOPMENU
    bool bold = false;       // FONTBOLD
    std::string range = kRangeAll;  // TARGETMODE
};

// The SLPRINT.INI file of a program folder.
std::string printSettingsPath(const std::string& programFolder);
// The report's section ("norvex" when the key is empty), defaults where a
// key is missing. Throws std::runtime_error when the file cannot be read.
PageSetup readPageSetup(const std::string& iniPath, const std::string& reportKey);
void writePageSetup(const std::string& iniPath, const std::string& reportKey, const PageSetup& s);
std::string sectionOf(const std::string& reportKey);

// What a report requires; unset members leave the operator's choice. A
// required margin of -1 means that 0 is required.
struct PageRequirements {
    std::string fontName;
    int fontSize = 0;
    int lpi = 0;
    std::string cpi;  // "" or "0": the operator's choice
    int topMargin = 0, leftMargin = 0, bottomMargin = 0;
    bool landscape = false;
};
// The set-up with the requirements put in.
PageSetup applyRequirements(PageSetup s, const PageRequirements& r);

// The printable area of a printer (or of a PDF page).
struct PageGeometry {
    int heightDots = 0, widthDots = 0;
    int dpiX = 0, dpiY = 0;
};
// Without any printer: A4 portrait at 600 dots per inch (6744 x 4676 dots
// of printable area), so the preview still paginates.
PageGeometry noPrinterGeometry(bool landscape);

struct PageLayout {
    PageGeometry page;
    int maxLine = 0;      // lines per page
    int maxChar = 0;      // columns per line
    int usableLines = 0;  // maxLine - top and bottom margins: lines that land on the paper
    int topMargin = 0, leftMargin = 0;
    int topFine = 0, leftFine = 0;
};

// The layout of a set-up on a page, or the message that refuses it.
struct LayoutResult {
    std::optional<PageLayout> layout;
    std::string message;
};
LayoutResult computeLayout(const PageSetup& s, const PageGeometry& page);

// The characters per inch of a set-up's text ("12", "13.5"); 0 when it is
// not a number above 0.
double cpiValue(const std::string& cpi);

// Where a line and column land on the page, in dots (line and column count
// from 1; fractions move by parts of a line or column).
int lineY(const PageLayout& l, int line, double lineFraction = 0);
int columnX(const PageLayout& l, int column, double columnFraction = 0);

}  // namespace qd::print
