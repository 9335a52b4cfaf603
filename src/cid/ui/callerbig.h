// The large caller pop-up: the caller in letters that can be read across the
// room, the clock, the customer's memo and picture, and the way to the
// order window. One window is reused for every call.
//
// The memo and the picture belong to a customer: for a caller without a
// customer number both stay disabled (no memo or picture file is named
// after an empty number).
#pragma once

#include "cid/call_host.h"
#include "cid/call_popup.h"
#include "cid/call_show.h"
#include "cid/ui/calleryn.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace qd::cid::ui {

inline constexpr const char* kPopUpCaption =
    " 마우스 우측버튼을 클릭하면 글씨크기를 변경할 수 있습니다";

class TFormSLCallerBig : public QWidget {
    Q_OBJECT
public:
    // dataFolder: where the pop-up's settings (LOG/SLCALLER.INI [BIG]) and
    // the pictures (IMAGE) are; programLog: this PC's settings (window colour).
    TFormSLCallerBig(std::string dataFolder, std::string programLog, QWidget* parent = nullptr);
    ~TFormSLCallerBig() override;

    void setFolders(std::string dataFolder, std::string programLog);

    // The inputs of a call and the host operations it may use (the
    // new-customer one is OnOrderNewB when the call prefers it and the host
    // has it, else OnOrderNew).
    void setCall(const PopUpCall& call, const CallerHost& host);
    // Shows the caller: name, details and headline from the summary, the
    // caller text, the memo and the picture, and the action button.
    void fill(const std::string& numberText, const std::string& summary);
    // setCall, show, fill: what a live call does.
    void showCall(const PopUpCall& call, const CallerHost& host);

    // Printing an image of the pop-up ("출력[F7]"); without it the button is off.
    std::function<void(const QImage&)> OnPrintImage;

    const PopUpCall& call() const { return call_; }
    const std::string& name() const { return name_; }
    const std::string& details() const { return details_; }
    // Where the picture is (or would be saved).
    const PicturePlace& picture() const { return picture_; }
    bool editingMemo() const { return editingMemo_; }

    QLabel* PanelTime = nullptr;
    QPlainTextEdit* MemoCID = nullptr;
    QWidget* PanelRight = nullptr;
    QPlainTextEdit* MemoCall = nullptr;
    QPushButton* SpeedButtonMemoSave = nullptr;
    QPushButton* SpeedButtonMemoExit = nullptr;
    QWidget* PanelPicture = nullptr;
    QLabel* OleContainer = nullptr;
    QCheckBox* CheckBoxMode = nullptr;
    QPushButton* SpeedButtonPicEdit = nullptr;
    QPushButton* SpeedButtonPicSave = nullptr;
    QPushButton* SpeedButtonPicExit = nullptr;
    QPushButton* SpeedButtonPrint = nullptr;
    QCheckBox* CheckBox_INF = nullptr;
    QCheckBox* CheckBox_ADR = nullptr;
    QCheckBox* CheckBox_TIM = nullptr;
    QCheckBox* CheckBox_PIC = nullptr;
    QCheckBox* CheckBox_RGH = nullptr;
    QPushButton* SpeedButtonInf = nullptr;
    QPushButton* BitBtnClose = nullptr;

    // The action button: the order window of a registered caller, or a new
    // customer's.
    void runAction();
    void saveMemo();
    void cancelMemo();
    // Starts editing the picture in the program the desktop opens it with.
    void editPicture();
    // The edited picture is kept: it is read again from its file.
    void savePicture();
    void cancelPicture();
    void printImage();

    // The time the clock shows, "YYYY.MM.DD   HH:MM:SS".
    static QString clockText();

    // What border and title bar add to the window; a test may tell instead.
    std::function<WindowFrame()> measureFrame;

signals:
    // The memo was saved here; the caller-ID window's memo editor takes it.
    void memoSaved(const QString& custNo, const QString& mode, const QString& text);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySettings();
    void composeText();
    void loadMemo();
    void startMemoEdit();
    void endMemoEdit();
    void layoutPicture();
    void showPicture();
    void tick();
    void chooseFont(QWidget* target, bool clock);
    void storeSettings();
    void setMemoColour(bool editing);
    WindowFrame frame() const;

    std::string dataFolder_;
    std::string programLog_;
    PopUpCall call_;
    OrderOpenFn orderOpen_;
    OrderNewFn orderNew_;
    decltype(CallerHost::OnMemoLoad) memoLoad_;
    decltype(CallerHost::OnMemoSave) memoSave_;
    std::string memoLoaded_;  // the memo as loaded: a save is checked against it
    std::string numberText_;
    std::string summary_;
    std::string name_;
    std::string details_;
    std::string headline_;
    PicturePlace picture_;
    PopUpSettings settings_;
    PopUpPlacer placer_;
    QTimer* clock_ = nullptr;
    QColor windowColour_;
    bool editingMemo_ = false;
    bool editingPicture_ = false;
    bool filling_ = false;
};

}  // namespace qd::cid::ui
