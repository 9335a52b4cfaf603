// Small per-PC settings every window uses: option strings, window positions,
// grid column layouts, the last search field and the window colour. All live
// in INI files of a "LOG" folder; the caller passes that folder (the program
// folder's LOG for this PC, the data folder's LOG for what all PCs share).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// Path of the settings file `name` in `folder`: an existing file whose name
// differs only in letter case is used, otherwise folder + name.
std::string settingsFile(const std::string& folder, std::string_view name);

// ---- option strings (SLSTRING.INI) ------------------------------------------

// Reads an option of SLSTRING.INI in logFolder. A blank default (empty or the
// empty date mask) becomes "_"; the value is upper-cased (ASCII letters only);
// for the key SORT a "0" reads as "1". Creates logFolder when missing.
std::string readOption(const std::string& logFolder, std::string_view section,
                       std::string_view key, std::string_view def);
// Writes an option; creates logFolder when missing. Throws on failure.
void writeOption(const std::string& logFolder, std::string_view section,
                 std::string_view key, std::string_view value);

// ---- window positions (SLPOSITION.INI) ----------------------------------------

struct WindowPlacement {
    int top = 0;
    int left = 0;
    // Size read from the file (or 640 x 1022 when absent); empty when there is
    // no LOG folder, so the window keeps its designed size.
    std::optional<int> height;
    std::optional<int> width;
};

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Reads the saved place of a window. The defaults are used where nothing is
// saved. std::nullopt when a saved value is not a number.
std::optional<WindowPlacement> readPosition(const std::string& programLog,
                                            std::string_view positionName, int defTop,
                                            int defLeft);
// Keeps top/left where the window can be seen: a place on any of the screens
// is kept; otherwise, against the first (primary) screen, a top too low
// becomes 100, a left too far right becomes 10, and negatives become 0.
void keepOnScreen(WindowPlacement& p, const std::vector<ScreenArea>& screens);
// The screen a window belongs to: the one that holds most of its frame; when
// none holds any of it, the one nearest to its top-left corner. -1 without
// screens.
int screenOf(const ScreenArea& frame, const std::vector<ScreenArea>& screens);
// Puts a window's frame (its outer rectangle, title bar included) wholly on
// the usable area of the screen it belongs to: moved inside when it fits;
// when it is wider or higher than that area, a resizable frame shrinks to the
// area and a fixed one keeps its size with its top-left corner (the title
// bar) at the area's top-left. areas are the screens' usable areas, in the
// same order as for screenOf. Unchanged without screens.
ScreenArea fitOnScreen(const ScreenArea& frame, const std::vector<ScreenArea>& areas,
                       bool resizable);
// Where a window (frame `moving`) goes so that it leaves the frame `keep`
// of another window visible: beside it on the right, else on the left, at
// keep's top, when it fits there on the area; when it fits on neither side,
// flush with the edge of the area on the side with more room (covering as
// little of keep as the area allows). Unchanged when the two do not overlap.
ScreenArea placeBeside(const ScreenArea& moving, const ScreenArea& keep, const ScreenArea& area);
// Writes TOP, LEFT, HEIGHT and WIDTH of a window's section. Throws on failure.
void savePosition(const std::string& programLog, std::string_view positionName, int top,
                  int left, int height, int width);

// ---- grid layouts (<layout name>.INI) -------------------------------------------

enum class Align { Left, Right, Centre };

struct GridColumn {
    std::string field;  // name of the field shown in the column
    int width = 0;
    Align align = Align::Left;
};

// A grid's columns in the order shown, and its font.
struct GridLayout {
    std::vector<GridColumn> columns;
    int fontSize = 9;
    std::string fontName;
};

inline constexpr const char* kDefaultGridFont = "굴림체";

// The layout a grid gets when shown: the saved columns when a layout was
// saved (STA "GO"), each missing entry keeping the grid's current one; the
// saved font (size outside 8..20 becomes 9, name default 굴림체). Marks the
// layout file STA "GO".
GridLayout applyLayout(const std::string& programLog, std::string_view layoutName,
                       const GridLayout& current);
// Saves every column, the font size and name. Throws on failure.
void saveLayout(const std::string& programLog, std::string_view layoutName,
                const GridLayout& layout);
// Makes the next show keep the designed columns (STA "NO").
void resetLayout(const std::string& programLog, std::string_view layoutName);

// ---- last search field (SLFOUND.INI) -----------------------------------------------

int readSearchField(const std::string& programLog, std::string_view searchWindow);
void writeSearchField(const std::string& programLog, std::string_view searchWindow, int index);

// ---- window colour (SLCOLOR.INI) -------------------------------------------------------

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Palette colour 1..12.
Rgb paletteColour(int number);
// The background colour for a window being shown. ColorMode "2" moves to the
// next palette colour (written back), "3" gives ColorUser, anything else
// light grey.
Rgb windowColour(const std::string& programLog);

}  // namespace qd
