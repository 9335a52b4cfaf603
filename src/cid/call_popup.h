// The large caller pop-up's rules: the texts it derives from a call, where a
// customer's picture lives, its settings (LOG/SLCALLER.INI under the DATA
// folder, section "BIG") and keeping it on a screen. The window only shows.
#pragma once

#include "store/winsettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cid {

// The caller's name in a summary: the rest of the line after "고객성명",
// else "업 체 명", else "고 객 명", without ":" and trimmed; empty when no
// label is there.
std::string popUpName(std::string_view summary);
// The customer details: the same after "고객정보".
std::string popUpDetails(std::string_view summary);
// The trimmed number text, CR LF, the name.
std::string popUpHeadline(std::string_view numberText, std::string_view name);
// The caller text: the headline; with details CR LF and the details; with
// the address CR LF and the trimmed address, otherwise the whole text starts
// with CR LF.
std::string popUpCallerText(std::string_view headline, std::string_view details,
                            std::string_view address, bool withDetails, bool withAddress);

// A customer number made fit for a file name: trimmed; empty when it is
// empty or holds a separator, "..", or a control character.
std::string pictureNumber(std::string_view custNo);

// The picture of a customer: IMAGE/M<no>.OLE, else IMAGE/MP<no>.OLE (mode
// "C": IMAGE/MC<no>.OLE only), with its key in IMAGE/SLIMAGE.INI [STAT]
// (<no>, P<no>, C<no>). When no file exists the first form is given, so a
// new picture goes there. exists tells whether the file is there. Nothing
// (empty path) for a customer number pictureNumber refuses.
struct PicturePlace {
    std::string path;
    std::string key;
    bool exists = false;
};
PicturePlace popUpPicture(const std::string& dataFolder, std::string_view custNo,
                          std::string_view mode);
// Whether the picture is stretched to its panel: its STAT key is "S".
bool pictureStretched(const std::string& dataFolder, const std::string& key);

// The pop-up's settings.
struct PopUpSettings {
    bool INF = false;  // show the customer details
    bool ADR = false;  // show the address
    bool TIM = false;  // show the clock
    bool PIC = false;  // show the picture
    std::string FNameTop = "굴림체";
    int FSizeTop = 28;
    std::string FNameCenter = "굴림체";
    int FSizeCenter = 36;
    int FormTop = 10;
    int FormLeft = 10;
    int FormHeight = 600;
    int FormWidth = 800;
};
std::string popUpSettingsPath(const std::string& dataFolder);
// Defaults where the file or a key is missing or a number unreadable.
PopUpSettings readPopUpSettings(const std::string& dataFolder);
// Throws std::runtime_error when the file cannot be written.
void savePopUpSettings(const std::string& dataFolder, const PopUpSettings& s);

// A place on the desktop.
struct PopUpRect {
    int top = 0, left = 0, height = 0, width = 0;
};
// Keeps the whole window on a screen: on the screen that holds most of it
// (the first screen when none does), no larger than that screen and moved
// inside it.
PopUpRect keepPopUpOnScreen(PopUpRect r, const std::vector<ScreenArea>& screens);

// What a window's border and title bar add to its inner size.
struct WindowFrame {
    int width = 0, height = 0;
};
// FormTop/FormLeft/FormHeight/FormWidth hold the pop-up's outer place
// (border and title bar included), so PCs with other window frames that
// share the data folder keep one size. The place to give the window: its
// outer top-left and its inner size, the whole window kept on a screen.
PopUpRect popUpInnerPlace(const PopUpSettings& s, const std::vector<ScreenArea>& screens,
                          WindowFrame frame);
// Stores a window's place given as outer top-left and inner size.
void storePopUpPlace(PopUpSettings& s, const PopUpRect& inner, WindowFrame frame);

// The pop-up's place over one showing. A window manager may tell the frame
// only after the window is shown (0, 0 until then): the stored outer place is
// given again once a frame is measured, and a size given with an unmeasured
// frame and left alone is kept as stored at close, so the pop-up never grows
// by a frame per showing. A frame that stays 0 is taken as none.
class PopUpPlacer {
public:
    // At show: the place to give the window (outer top-left, inner size).
    PopUpRect show(const PopUpSettings& s, std::vector<ScreenArea> screens, WindowFrame frame);
    // The frame measured now: the place to give again when the frame has
    // just become known, else nothing.
    std::optional<PopUpRect> frameMeasured(WindowFrame frame);
    // At close: stores the window's place (outer top-left, inner size).
    void close(PopUpSettings& s, const PopUpRect& inner, WindowFrame frame) const;

private:
    PopUpSettings shown_;
    std::vector<ScreenArea> screens_;
    PopUpRect given_;
    bool frameKnown_ = true;
};

}  // namespace qd::cid
