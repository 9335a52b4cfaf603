#include "cid/call_popup.h"

#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"

#include <algorithm>
#include <charconv>

namespace qd::cid {
namespace {

constexpr const char* kSection = "BIG";

// The rest of the line after the label, without ":" and trimmed.
std::string afterLabel(std::string_view summary, std::string_view label) {
    const auto at = summary.find(label);
    if (at == std::string_view::npos) return {};
    std::string_view rest = summary.substr(at + label.size());
    const auto cr = rest.find('\r');
    if (cr != std::string_view::npos) rest = rest.substr(0, cr);
    std::string out;
    for (char c : rest)
        if (c != ':') out += c;
    return trim(out);
}

int numberOr(const std::string& text, int def) {
    const std::string t = trim(text);
    int v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return def;
    return v;
}

}  // namespace

std::string popUpName(std::string_view summary) {
    for (std::string_view label : {"고객성명", "업 체 명", "고 객 명"})
        if (summary.find(label) != std::string_view::npos) return afterLabel(summary, label);
    return {};
}

std::string popUpDetails(std::string_view summary) { return afterLabel(summary, "고객정보"); }

std::string popUpHeadline(std::string_view numberText, std::string_view name) {
    return trim(numberText) + "\r\n" + std::string(name);
}

std::string popUpCallerText(std::string_view headline, std::string_view details,
                            std::string_view address, bool withDetails, bool withAddress) {
    std::string text(headline);
    if (withDetails) text += "\r\n" + std::string(details);
    if (withAddress)
        text += "\r\n" + trim(address);
    else
        text = "\r\n" + text;
    return text;
}

std::string pictureNumber(std::string_view custNo) {
    const std::string n = trim(custNo);
    if (n.find_first_of("/\\") != std::string::npos) return {};
    if (n.find("..") != std::string::npos) return {};
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f) return {};
    return n;
}

PicturePlace popUpPicture(const std::string& dataFolder, std::string_view custNo,
                          std::string_view mode) {
    PicturePlace first;
    const std::string n = pictureNumber(custNo);
    if (n.empty()) return first;
    if (mode == "C") {
        first.path = findPath(dataFolder, "IMAGE/MC" + n + ".OLE");
        first.key = "C" + n;
        first.exists = fileExists(first.path);
        return first;
    }
    first.path = findPath(dataFolder, "IMAGE/M" + n + ".OLE");
    first.key = n;
    first.exists = fileExists(first.path);
    if (first.exists) return first;
    PicturePlace second;
    second.path = findPath(dataFolder, "IMAGE/MP" + n + ".OLE");
    second.key = "P" + n;
    second.exists = fileExists(second.path);
    return second.exists ? second : first;
}

bool pictureStretched(const std::string& dataFolder, const std::string& key) {
    if (key.empty()) return false;
    try {
        return ini::readValue(findPath(dataFolder, "IMAGE/SLIMAGE.INI"), "STAT", key) == "S";
    } catch (const std::exception&) {
        return false;
    }
}

std::string popUpSettingsPath(const std::string& dataFolder) {
    return settingsFile(dataLog(dataFolder), "SLCALLER.INI");
}

PopUpSettings readPopUpSettings(const std::string& dataFolder) {
    PopUpSettings s;
    ini::IniFile f;
    try {
        f = ini::IniFile::load(popUpSettingsPath(dataFolder));
    } catch (const std::exception&) {
        return s;
    }
    auto flag = [&](const char* key) { return f.value(kSection, key, "N") == "Y"; };
    s.INF = flag("INF");
    s.ADR = flag("ADR");
    s.TIM = flag("TIM");
    s.PIC = flag("PIC");
    s.FNameTop = f.value(kSection, "FNameTop", s.FNameTop);
    s.FSizeTop = numberOr(f.value(kSection, "FSizeTop"), s.FSizeTop);
    s.FNameCenter = f.value(kSection, "FNameCenter", s.FNameCenter);
    s.FSizeCenter = numberOr(f.value(kSection, "FSizeCenter"), s.FSizeCenter);
    s.FormTop = numberOr(f.value(kSection, "FormTop"), s.FormTop);
    s.FormLeft = numberOr(f.value(kSection, "FormLeft"), s.FormLeft);
    s.FormHeight = numberOr(f.value(kSection, "FormHeight"), s.FormHeight);
    s.FormWidth = numberOr(f.value(kSection, "FormWidth"), s.FormWidth);
    if (s.FSizeTop <= 0) s.FSizeTop = 28;
    if (s.FSizeCenter <= 0) s.FSizeCenter = 36;
    if (s.FormHeight <= 0) s.FormHeight = 600;
    if (s.FormWidth <= 0) s.FormWidth = 800;
    return s;
}

void savePopUpSettings(const std::string& dataFolder, const PopUpSettings& s) {
    ini::update(popUpSettingsPath(dataFolder), [&](ini::IniFile& f) {
        auto yn = [](bool on) { return on ? "Y" : "N"; };
        f.setValue(kSection, "INF", yn(s.INF));
        f.setValue(kSection, "ADR", yn(s.ADR));
        f.setValue(kSection, "TIM", yn(s.TIM));
        f.setValue(kSection, "PIC", yn(s.PIC));
        f.setValue(kSection, "FNameTop", s.FNameTop);
        f.setValue(kSection, "FSizeTop", std::to_string(s.FSizeTop));
        f.setValue(kSection, "FNameCenter", s.FNameCenter);
        f.setValue(kSection, "FSizeCenter", std::to_string(s.FSizeCenter));
        f.setValue(kSection, "FormTop", std::to_string(s.FormTop));
        f.setValue(kSection, "FormLeft", std::to_string(s.FormLeft));
        f.setValue(kSection, "FormHeight", std::to_string(s.FormHeight));
        f.setValue(kSection, "FormWidth", std::to_string(s.FormWidth));
    });
}

PopUpRect keepPopUpOnScreen(PopUpRect r, const std::vector<ScreenArea>& screens) {
    if (screens.empty()) return r;
    // The screen that holds the largest part of the window.
    const ScreenArea* best = &screens.front();
    long long bestArea = 0;
    for (const ScreenArea& s : screens) {
        const long long w = std::min(r.left + r.width, s.x + s.width) - std::max(r.left, s.x);
        const long long h = std::min(r.top + r.height, s.y + s.height) - std::max(r.top, s.y);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = &s;
        }
    }
    const ScreenArea& s = *best;
    r.width = std::clamp(r.width, 1, std::max(1, s.width));
    r.height = std::clamp(r.height, 1, std::max(1, s.height));
    r.left = std::clamp(r.left, s.x, s.x + s.width - r.width);
    r.top = std::clamp(r.top, s.y, s.y + s.height - r.height);
    return r;
}

PopUpRect popUpInnerPlace(const PopUpSettings& s, const std::vector<ScreenArea>& screens,
                          WindowFrame frame) {
    PopUpRect r = keepPopUpOnScreen({s.FormTop, s.FormLeft, s.FormHeight, s.FormWidth}, screens);
    r.width = std::max(1, r.width - frame.width);
    r.height = std::max(1, r.height - frame.height);
    return r;
}

void storePopUpPlace(PopUpSettings& s, const PopUpRect& inner, WindowFrame frame) {
    s.FormTop = inner.top;
    s.FormLeft = inner.left;
    s.FormHeight = inner.height + frame.height;
    s.FormWidth = inner.width + frame.width;
}

namespace {
bool measured(WindowFrame f) { return f.width != 0 || f.height != 0; }
}  // namespace

PopUpRect PopUpPlacer::show(const PopUpSettings& s, std::vector<ScreenArea> screens,
                            WindowFrame frame) {
    shown_ = s;
    screens_ = std::move(screens);
    frameKnown_ = measured(frame);
    given_ = popUpInnerPlace(shown_, screens_, frame);
    return given_;
}

std::optional<PopUpRect> PopUpPlacer::frameMeasured(WindowFrame frame) {
    if (frameKnown_ || !measured(frame)) return std::nullopt;
    frameKnown_ = true;
    given_ = popUpInnerPlace(shown_, screens_, frame);
    return given_;
}

void PopUpPlacer::close(PopUpSettings& s, const PopUpRect& inner, WindowFrame frame) const {
    if (!frameKnown_ && inner.width == given_.width && inner.height == given_.height) {
        // Given as the whole window before any frame was known, and not
        // resized since: that size is still the stored outer one.
        s.FormTop = inner.top;
        s.FormLeft = inner.left;
        s.FormHeight = given_.height;
        s.FormWidth = given_.width;
        return;
    }
    storePopUpPlace(s, inner, frame);
}

}  // namespace qd::cid
