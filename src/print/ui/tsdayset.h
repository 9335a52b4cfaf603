// The order settings window " 환경설정": eight pages over TSTYPE.INI [SET]
// of this PC (and the office's details of the data folder's SLOFFICE.INI on
// the last page). "저장[F12]" writes every key and closes with OK;
// "취소[Esc]" closes without writing. Each control is one key; the rules
// (label type names, printer ports, stored texts) are in
// print/order_settings.h and orders/settings.h.
#pragma once

#include "print/order_settings.h"
#include "print/receipt_printers.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qd::print::ui {

struct SettingsPlace {
    std::string programFolder;
    std::string dataFolder;
    // COM1 ... COM5 in use by caller-ID units; empty: read from SLCALLER.INI.
    std::optional<std::array<bool, 5>> unitPorts;
};

class TFormTSDaySet : public QDialog {
    Q_OBJECT
public:
    explicit TFormTSDaySet(SettingsPlace place, QWidget* parent = nullptr);
    ~TFormTSDaySet() override;

    // The record as the controls hold it, texts as the file keeps them
    // (line breaks as "<br>"), and the office.
    TTSSet settings() const;
    OfficeInfo office() const;
    // Writes both files; false (and the operator told) when either failed.
    bool save();

    // "시험인쇄": sends the test page to a receipt printer; "" or why not.
    // Tests replace it (default: receiptTestPrint on the printer's port).
    std::function<std::string(const ReceiptPrinter&)> sendTestPrint;
    // "양식변경": opens a template file (default: the desktop's editor).
    std::function<void(const std::string& path)> openTemplate;

    // The last message shown in the window's status line.
    QString status() const;

    QTabWidget* Pages = nullptr;
    // 1.접수화면
    QCheckBox *CheckSumOk, *CheckHisOn, *CheckPrtOn, *CheckNoAlarm, *CheckAssOff, *CheckBDTime,
        *CheckSeqNo, *CheckBaeDal;
    // 2.기본설정
    QCheckBox *CheckDupeOn, *CheckSLM31OK, *CheckGoMemo, *CheckAddPic;
    // 3.출발지→도착지
    QCheckBox *CheckAutoAddr, *CheckFromOk, *Check2ndUse, *Check3ndUse, *Check2ndSave, *Check3ndSave,
        *Check2ndAddr;
    QLineEdit* EditFrom;
    // 4.요금관련
    QButtonGroup *GroupCost, *GroupKnow;
    QCheckBox *CheckBaseOk, *CheckTSD38OK;
    QLineEdit* EditBase;
    // 5.배차업무
    QButtonGroup* GroupBCha;
    QCheckBox* CheckSMS2Gisa;
    // 6.기사문자전송
    QCheckBox *CheckBMessageOK, *CheckAllOK, *CheckTabOK;
    QPlainTextEdit* MemoBMessage;
    QLabel* LabelBCount;
    QPushButton *ButtonSample1, *ButtonSample2;
    QButtonGroup* GroupTelMode;
    QLineEdit* EditBFTelNo;
    // 7.고객문자전송
    QCheckBox *CheckGMessageOK, *CheckGAutoGO;
    QPlainTextEdit* MemoGMessage;
    QLabel* LabelGCount;
    // 8.라벨출력
    QComboBox* ComboLabelType;
    QPushButton* ButtonForm;
    QCheckBox *CheckBilOK, *CheckPR1ON, *CheckPR2ON;
    QComboBox *ComboP1Name, *ComboP1Port, *ComboP1Baud, *ComboP2Name, *ComboP2Port, *ComboP2Baud;
    QPushButton *ButtonTest1, *ButtonTest2;
    QLineEdit *EditOfficeName, *EditOfficeAddr, *EditOfficeTel, *EditOfficeLogo;

    QLabel* LabelStatus;
    QPushButton *BitBtnSave, *BitBtnCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void showSettings(const TTSSet& set, const OfficeInfo& office);
    void testPrint(int printer);
    void say(const QString& text);

    SettingsPlace place_;
    std::array<bool, 5> unitPorts_{};
    TTSSet read_;  // as read: what the controls do not hold stays as it was
};

// Opens the order settings window modally; true when it was left with
// "저장[F12]" (the caller reads the settings again).
bool editOrderSettings(QWidget* parent, const SettingsPlace& place);

}  // namespace qd::print::ui
