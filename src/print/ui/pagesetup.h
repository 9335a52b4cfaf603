// The print dialog " 인쇄작업 " + report key: output (printer, preview, text
// file, PDF file, spreadsheet), range, printer, font, spacing, margins and
// copies; the settings are kept per report key in SLPRINT.INI. The printer
// is stored by name (the list's order changes under CUPS); an index of older
// settings is read as a fallback.
#pragma once

#include "print/page.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qd::print::ui {

enum class DialogMode { Printer, Preview, Text, Pdf, Sheet, Loop, Exit };

inline constexpr const char* kNoPrinterText =
    "현재 설치되어있는 프린터가 없으므로 프린터로의 인쇄는 불가능합니다";
inline constexpr const char* kNoPrinterSetupText =
    "현재 설치되어있는 프린터가 없으므로 프린터로의 인쇄는 불가능합니다\r"
    "미리보기 기능은 가능하므로 출력상태를 확인하려면 미리보기를 하세요";

struct DialogOptions {
    std::string programFolder;
    std::string dataFolder;
    std::string reportKey;
    std::string templateFile;  // name in "sys" ("양식변경")
    PageRequirements required;
    bool rangeOne = false;  // one record per page: "현재위치" preselected
    bool keepRange = false;
    bool fromFirst = false;
    bool noPreview = false;
    bool sheetAllowed = true;
    // The report sends "인쇄시작" to a printer of its own (a receipt
    // printer's port), so no system printer is needed for it.
    bool ownPrinter = false;
};

class TFormPrtPageSetUp : public QDialog {
    Q_OBJECT
public:
    TFormPrtPageSetUp(DialogOptions options, QWidget* parent = nullptr);

    DialogMode mode() const { return mode_; }
    const PageSetup& setup() const { return setup_; }
    const std::string& filePath() const { return filePath_; }  // Text and Pdf

    // Asked for an output file (default: a save dialog); empty: cancelled.
    std::function<QString(const QString& proposed, const QString& filter)> chooseFile;
    // The printers to offer (default: the system's); tests set their own.
    static void setPrinterNames(std::function<QStringList()> names);
    static QStringList printerNames();

    // The page the set-up makes on the chosen printer, or on the no-printer
    // page; shown under the controls.
    LayoutResult layout() const;

    QPushButton *BitBtnPrint, *BitBtnPreview, *BitBtnText, *BitBtnForm, *BitBtnSheet, *BitBtnPdf,
        *BitBtnCancel, *BitBtnPrinter;
    QComboBox *ComboRange, *ComboPrinter;
    QLineEdit *EditFont, *EditCpi;
    QSpinBox *SpinSize, *SpinLpi, *SpinLeft, *SpinTop, *SpinBottom, *SpinLeftFine, *SpinTopFine,
        *SpinCopies;
    QCheckBox *CheckLoop, *CheckLandscape, *CheckBold;
    QLabel* LabelPage;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;

private:
    void readBack();
    void showPage();
    void finishWith(DialogMode m);
    QString proposed(const QString& name) const;

    DialogOptions opt_;
    std::string iniPath_;
    PageSetup setup_;
    DialogMode mode_ = DialogMode::Exit;
    std::string filePath_;
};

// The page geometry of a printer (by name; empty: the default printer), or
// the no-printer page when there is none.
PageGeometry printerGeometry(const std::string& printerName, bool landscape);

}  // namespace qd::print::ui
