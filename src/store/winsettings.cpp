#include "store/winsettings.h"

#include "store/text.h"

#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

namespace qd {

namespace {

constexpr std::string_view kEmptyDateMask = "    .  .  ";



std::optional<int> toInt(std::string_view text) {
    std::string t(trimBlanks(text));
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

void makeFolder(const std::string& folder) {
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);
}

// A value of a file, def when the file or key is missing or the file cannot be read.
std::string readOr(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view def) {
    try {
        return ini::readValue(path, section, key, def);
    } catch (const std::exception&) {
        return std::string(def);
    }
}

const char* alignCode(Align a) {
    switch (a) {
        case Align::Left: return "L";
        case Align::Right: return "R";
        case Align::Centre: return "C";
    }
    return "C";
}

std::string layoutFile(const std::string& programLog, std::string_view layoutName) {
    return settingsFile(programLog, std::string(layoutName) + ".INI");
}

}  // namespace

std::string settingsFile(const std::string& folder, std::string_view name) {
    return findPath(folder, name);
}

// ---- option strings ---------------------------------------------------------------

std::string readOption(const std::string& logFolder, std::string_view section,
                       std::string_view key, std::string_view def) {
    std::string d(def);
    if (trimBlanks(d).empty() || d == kEmptyDateMask) d = "_";
    makeFolder(logFolder);
    std::string v =
        codec::upperAscii(readOr(settingsFile(logFolder, "SLSTRING.INI"), section, key, d));
    if (sameAsciiName(key, "SORT") && v == "0") v = "1";
    return v;
}

void writeOption(const std::string& logFolder, std::string_view section, std::string_view key,
                 std::string_view value) {
    makeFolder(logFolder);
    ini::writeValue(settingsFile(logFolder, "SLSTRING.INI"), section, key, value);
}

// ---- window positions -------------------------------------------------------------

std::optional<WindowPlacement> readPosition(const std::string& programLog,
                                            std::string_view positionName, int defTop,
                                            int defLeft) {
    WindowPlacement p{defTop, defLeft, std::nullopt, std::nullopt};
    if (!folderExists(programLog)) return p;
    ini::IniFile f;
    try {
        f = ini::IniFile::load(settingsFile(programLog, "SLPOSITION.INI"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    struct Entry {
        const char* key;
        int def;
        int* out;
    };
    int top = defTop, left = defLeft, height = 640, width = 1022;
    for (const Entry& e : {Entry{"TOP", defTop, &top}, Entry{"LEFT", defLeft, &left},
                           Entry{"HEIGHT", 640, &height}, Entry{"WIDTH", 1022, &width}}) {
        std::string v = f.value(positionName, e.key, "xxx");
        if (v == "xxx") {
            *e.out = e.def;
            continue;
        }
        auto n = toInt(v);
        if (!n) return std::nullopt;
        *e.out = *n;
    }
    p.top = top;
    p.left = left;
    p.height = height;
    p.width = width;
    return p;
}

void keepOnScreen(WindowPlacement& p, const std::vector<ScreenArea>& screens) {
    for (const ScreenArea& s : screens) {
        if (p.left >= s.x && p.top >= s.y && p.left + 10 <= s.x + s.width &&
            p.top + 40 <= s.y + s.height)
            return;
    }
    ScreenArea primary = screens.empty() ? ScreenArea{} : screens.front();
    int top = p.top - primary.y;
    int left = p.left - primary.x;
    if (primary.height < top + 40) top = 100;
    if (primary.width < left + 10) left = 10;
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    p.top = top + primary.y;
    p.left = left + primary.x;
}

int screenOf(const ScreenArea& frame, const std::vector<ScreenArea>& screens) {
    int best = -1;
    long long bestOverlap = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenArea& s = screens[i];
        const long long w = std::min(frame.x + frame.width, s.x + s.width) - std::max(frame.x, s.x);
        const long long h = std::min(frame.y + frame.height, s.y + s.height) - std::max(frame.y, s.y);
        if (w > 0 && h > 0 && w * h > bestOverlap) {
            bestOverlap = w * h;
            best = int(i);
        }
    }
    if (best >= 0 || screens.empty()) return best;
    // Off every screen: the nearest to the corner the title bar starts at.
    long long bestDistance = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenArea& s = screens[i];
        const long long dx = std::max({0, s.x - frame.x, frame.x - (s.x + s.width - 1)});
        const long long dy = std::max({0, s.y - frame.y, frame.y - (s.y + s.height - 1)});
        const long long d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

ScreenArea fitOnScreen(const ScreenArea& frame, const std::vector<ScreenArea>& areas,
                       bool resizable) {
    const int at = screenOf(frame, areas);
    if (at < 0) return frame;
    const ScreenArea& a = areas[std::size_t(at)];
    ScreenArea out = frame;
    // One axis: position and length of the frame against the area's.
    const auto fit = [resizable](int& pos, int& length, int areaPos, int areaLength) {
        if (length > areaLength) {
            pos = areaPos;
            if (resizable) length = areaLength;
            return;
        }
        pos = std::clamp(pos, areaPos, areaPos + areaLength - length);
    };
    fit(out.x, out.width, a.x, a.width);
    fit(out.y, out.height, a.y, a.height);
    return out;
}

ScreenArea placeBeside(const ScreenArea& moving, const ScreenArea& keep, const ScreenArea& area) {
    const bool overlap = moving.x < keep.x + keep.width && keep.x < moving.x + moving.width &&
                         moving.y < keep.y + keep.height && keep.y < moving.y + moving.height;
    if (!overlap) return moving;
    ScreenArea out = moving;
    out.y = std::clamp(keep.y, area.y, std::max(area.y, area.y + area.height - moving.height));
    const int roomRight = area.x + area.width - (keep.x + keep.width);
    const int roomLeft = keep.x - area.x;
    if (roomRight >= moving.width)
        out.x = keep.x + keep.width;
    else if (roomLeft >= moving.width)
        out.x = keep.x - moving.width;
    else if (roomRight >= roomLeft)
        out.x = std::max(area.x, area.x + area.width - moving.width);
    else
        out.x = area.x;
    return out;
}

void savePosition(const std::string& programLog, std::string_view positionName, int top,
                  int left, int height, int width) {
    makeFolder(programLog);
    const std::string path = settingsFile(programLog, "SLPOSITION.INI");
    ini::update(path, [&](ini::IniFile& f) {
        f.setValue(positionName, "TOP", std::to_string(top));
        f.setValue(positionName, "LEFT", std::to_string(left));
        f.setValue(positionName, "HEIGHT", std::to_string(height));
        f.setValue(positionName, "WIDTH", std::to_string(width));
    });
}

// ---- grid layouts -------------------------------------------------------------------

GridLayout applyLayout(const std::string& programLog, std::string_view layoutName,
                       const GridLayout& current) {
    const std::string path = layoutFile(programLog, layoutName);
    ini::IniFile f;
    bool readable = true;
    try {
        f = ini::IniFile::load(path);
    } catch (const std::exception&) {
        readable = false;
    }

    GridLayout out = current;
    if (readable && f.value("VAR", "STA") == "GO") {
        for (std::size_t i = 0; i < out.columns.size(); ++i) {
            const std::string k = std::to_string(i);
            GridColumn& c = out.columns[i];
            std::string field = f.value("FLD", k);
            if (!field.empty()) c.field = field;
            if (auto w = toInt(f.value("LEN", k)); w && *w >= 0) c.width = *w;
            std::string a = f.value("ALI", k, alignCode(c.align));
            c.align = a == "L" ? Align::Left : a == "R" ? Align::Right : Align::Centre;
        }
    }
    if (readable) {
        try {
            ini::writeValue(path, "VAR", "STA", "GO");
        } catch (const std::exception&) {
            // the marker only decides what the next show does
        }
    }
    int size = current.fontSize;
    if (readable)
        if (auto s = toInt(f.value("VAR", "FSIZE"))) size = *s;
    if (size < 8 || size > 20) size = 9;
    out.fontSize = size;
    std::string name = readable ? f.value("VAR", "FNAME") : std::string();
    out.fontName = name.empty() ? kDefaultGridFont : name;
    return out;
}

void saveLayout(const std::string& programLog, std::string_view layoutName,
                const GridLayout& layout) {
    makeFolder(programLog);
    const std::string path = layoutFile(programLog, layoutName);
    ini::update(path, [&](ini::IniFile& f) {
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            const std::string k = std::to_string(i);
            f.setValue("FLD", k, layout.columns[i].field);
            f.setValue("LEN", k, std::to_string(layout.columns[i].width));
            f.setValue("ALI", k, alignCode(layout.columns[i].align));
        }
        f.setValue("VAR", "FSIZE", std::to_string(layout.fontSize));
        f.setValue("VAR", "FNAME", layout.fontName);
    });
}

void resetLayout(const std::string& programLog, std::string_view layoutName) {
    makeFolder(programLog);
    ini::writeValue(layoutFile(programLog, layoutName), "VAR", "STA", "NO");
}

// ---- last search field -----------------------------------------------------------------

int readSearchField(const std::string& programLog, std::string_view searchWindow) {
    auto n = toInt(readOr(settingsFile(programLog, "SLFOUND.INI"), "SET", searchWindow, "0"));
    return n && *n >= 0 ? *n : 0;
}

void writeSearchField(const std::string& programLog, std::string_view searchWindow, int index) {
    makeFolder(programLog);
    ini::writeValue(settingsFile(programLog, "SLFOUND.INI"), "SET", searchWindow,
                    std::to_string(index));
}

// ---- window colour -------------------------------------------------------------------------

Rgb paletteColour(int number) {
    static constexpr Rgb palette[12] = {
        {202, 235, 184}, {215, 208, 183}, {239, 226, 209}, {224, 232, 155},
        {234, 205, 187}, {241, 226, 156}, {204, 223, 130}, {196, 223, 240},
        {233, 219, 244}, {203, 219, 183}, {197, 209, 222}, {190, 211, 207}};
    if (number < 1 || number > 12) number = 1;
    return palette[number - 1];
}

Rgb windowColour(const std::string& programLog) {
    const std::string path = settingsFile(programLog, "SLCOLOR.INI");
    ini::IniFile f;
    try {
        f = ini::IniFile::load(path);
    } catch (const std::exception&) {
    }
    const std::string mode = f.value("COLOR", "ColorMode", "3");
    if (mode == "2") {
        int next = toInt(f.value("COLOR", "Color", "0")).value_or(0) + 1;
        if (next < 1 || next > 12) next = 1;
        try {
            makeFolder(programLog);
            ini::writeValue(path, "COLOR", "Color", std::to_string(next));
        } catch (const std::exception&) {
            // the colour still shows; the next window repeats it
        }
        return paletteColour(next);
    }
    if (mode == "3") {
        auto v = toInt(f.value("COLOR", "ColorUser", "16777215"));
        const unsigned u = v ? static_cast<unsigned>(*v) : 16777215u;
        return Rgb{int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF)};
    }
    return Rgb{235, 235, 235};
}

}  // namespace qd
