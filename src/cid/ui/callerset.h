// The caller-ID settings window " 환경설정": every caller-ID setting of this
// PC on ten pages (the behaviour flags, the unit model, the unit ports with
// their devices and line names, the KT and LG U+ accounts, the number
// limits, the away notification, the display, and the network sources).
// OK (F12) checks and writes them all; cancel (Esc) writes nothing.
// Passwords are never shown: a kept one shows as a placeholder, and what is
// typed replaces it. The carriers' services have no component on this
// system; their pages keep the accounts and say so, and offer no login.
#pragma once

#include "cid/caller_setup.h"

#include <QDialog>

#include <array>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qd::store {
class SecretStore;
}
namespace qd::controls {
class TxEdit;
}

namespace qd::cid::ui {

inline constexpr const char* kCallerSetPositionName = "SLCallerSet2";

struct CallerSetPlace {
    std::string programFolder;  // this PC's settings (LOG/SLCALLER.INI, LOG/SLUSER.INI)
    std::string dataFolder;     // the rights
    store::SecretStore* secrets = nullptr;  // null: the program's secrets store
};

// Opens the settings window modally; true when it closed with OK and the
// settings were written. The caller window then reads its settings again
// (LoadCallerSettings) and restarts its sources (RestartSources).
bool openCallerSettings(QWidget* parent, const CallerSetPlace& place);

class TFormSLCallerSet : public QDialog {
    Q_OBJECT
public:
    explicit TFormSLCallerSet(CallerSetPlace place, QWidget* parent = nullptr);

    // What the pages hold now.
    CallerSetup collect() const;
    SetupSecrets typedSecrets() const;
    // Checks and writes, then closes with OK; a problem is shown on its page
    // and the window stays.
    void save();
    // Whether this operator may change the settings (the supervisor right).
    bool mayChange() const { return mayChange_; }

    QTabWidget* PageControl1 = nullptr;
    QListWidget* ListBoxPages = nullptr;  // the pages' captions; turns the pages
    QPushButton* BitBtnOK = nullptr;      // "   저장[F12]"
    QPushButton* BitBtnCancel = nullptr;  // "  취소[Esc]"

    // " 1.기본설정A "
    QCheckBox *CheckBoxCIDNo, *CheckBoxCIDSH, *CheckBoxScrOn, *CheckBoxAutGo, *CheckBoxBigOn,
        *CheckBoxDDDNo, *CheckBoxCurGo, *CheckBoxTopOn;
    // " 2.기본설정B "
    QCheckBox *CheckBoxPrtOn, *CheckBoxAddNo, *CheckBoxClpOn, *CheckBoxMosOn, *CheckBoxCopOn,
        *CheckBoxMemOn, *CheckBoxMemGo, *CheckBoxColOn, *CheckBoxEntOn, *CheckBoxTimOn,
        *CheckBoxDayOn;
    // " 3.단말기 모델 "
    QRadioButton *RadioButtonF7, *RadioButtonF8, *RadioButtonF5, *RadioButtonF4, *RadioButtonF9;
    // " 4.통신포트 "
    std::array<QCheckBox*, kSetupPorts> CheckBoxCIDP{};
    std::array<QComboBox*, kSetupPorts> ComboBoxCIDDev{};
    std::array<std::array<controls::TxEdit*, 5>, kSetupPorts> xEditCIDN{};
    QPushButton* BitBtnPortSet = nullptr;  // "회선정보추가(20회선)"
    // " 5. KT OPEN API "
    QCheckBox* CheckBoxKTOK = nullptr;
    controls::TxEdit *xEditKTID, *xEditKTPW, *xEditKTKey;
    // "비밀번호 지우기" beside each password field: enabled while one is stored.
    QCheckBox* CheckBoxKTPWDel = nullptr;
    QLabel* LabelKTStatus = nullptr;
    // " 6.인터넷전화(070) "
    QCheckBox* CheckBoxLGCenOK = nullptr;
    QComboBox* ComboBoxLGCenLine = nullptr;
    std::array<QCheckBox*, kSetupLgLines> CheckBoxLGCenU{};
    std::array<controls::TxEdit*, kSetupLgLines> xEditLGCenID{}, xEditLGCenPW{}, xEditLGCenFT{},
        xEditLGCenFD{};
    std::array<QComboBox*, kSetupLgLines> ComboBoxLGCenFW{};
    std::array<QCheckBox*, kSetupLgLines> CheckBoxLGCenPWDel{};
    QLabel* LabelLGCenStatus = nullptr;
    // " 7.수신제한 "
    QCheckBox *CheckBoxNoBal, *CheckBoxNoLen, *CheckBoxSpmOn;
    // " 8.외출중 알림 "
    QCheckBox* CheckBoxMyCall = nullptr;
    controls::TxEdit* xEditMyCall = nullptr;
    // " 9.화면표시 "
    QCheckBox *CheckBoxChkNA, *CheckBoxChkNB, *CheckBoxMemOff;
    controls::TxEdit *xEditFldNA, *xEditFldNB;
    QRadioButton *RadioButtonL11, *RadioButtonL06, *RadioButtonS1, *RadioButtonS2;
    // "10.네트워크 "
    QCheckBox *CheckBoxNcidUse, *CheckBoxAmiUse;
    controls::TxEdit *xEditNcidHost, *xEditNcidPort, *xEditAmiHost, *xEditAmiPort, *xEditAmiUser,
        *xEditAmiSecret, *xEditAmiContext, *xEditAmiDialContext, *xEditAmiChannel;
    QCheckBox* CheckBoxAmiSecretDel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QWidget* pageBasicA();
    QWidget* pageBasicB();
    QWidget* pageUnit();
    QWidget* pagePorts();
    QWidget* pageKt();
    QWidget* pageLg();
    QWidget* pageLimits();
    QWidget* pageAway();
    QWidget* pageDisplay();
    QWidget* pageNetwork();
    void fill(const CallerSetup& s, const StoredSecrets& kept);
    void fillDeviceChoices();

    CallerSetPlace place_;
    std::string programLog_;
    store::SecretStore& secrets_;
    bool mayChange_ = true;
    std::string unreadable_;  // why the files could not be read (shown; OK refused)
};

}  // namespace qd::cid::ui
