/*
 * Builds and runs the print dialog for one report key. The constructor reads the saved page setup,
 * fills the controls, then overrides and greys out whatever the report requires, and wires each
 * button to finishWith. Any change to size, spacing, margins, orientation or printer goes through
 * showPage and layout(): readBack copies the controls into setup_, computeLayout fits them to the
 * printer's geometry, and the result or its message appears in LabelPage. finishWith records the
 * mode and keeps the dialog open on a page that cannot be laid out. done() writes the setup and
 * window position back.
 */
#include "print/ui/pagesetup.h"

#include "print/template.h"
#include "store/folders.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/ui/buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace qd::print::ui {
namespace {

// A function-local static, so it exists before first use. While it holds no function, printerNames
// falls back to the system's list.
std::function<QStringList()>& printerSource() {
    static std::function<QStringList()> f;
    return f;
}

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

}  // namespace

// Holds for every dialog in the process. Passing an empty function restores the system's printers.
void TFormPrtPageSetUp::setPrinterNames(std::function<QStringList()> names) {
    printerSource() = std::move(names);
}

QStringList TFormPrtPageSetUp::printerNames() {
    if (printerSource()) return printerSource()();
    return QPrinterInfo::availablePrinterNames();
}

// With no printer installed, Qt is not asked at all. An empty printerName leaves QPrinter on its
// default printer. A paint rect with no width or height also falls back to the no-printer page.
PageGeometry printerGeometry(const std::string& printerName, bool landscape) {
    if (TFormPrtPageSetUp::printerNames().isEmpty()) return noPrinterGeometry(landscape);
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.empty()) printer.setPrinterName(QString::fromStdString(printerName));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
    if (r.width() <= 0 || r.height() <= 0) return noPrinterGeometry(landscape);
    // Height comes first, then width, then the horizontal and vertical resolution, in the same
    // order geometryOf uses.
    return {r.height(), r.width(), printer.resolution(), printer.resolution()};
}

TFormPrtPageSetUp::TFormPrtPageSetUp(DialogOptions options, QWidget* parent)
    : QDialog(parent), opt_(std::move(options)) {
    setObjectName(QStringLiteral("TFormPrtPageSetUp"));
    setWindowTitle(QStringLiteral(" 인쇄작업 ") + QString::fromStdString(sectionOf(opt_.reportKey)));
    iniPath_ = printSettingsPath(opt_.programFolder);

    EditFont = new QLineEdit(this);
    EditFont->setObjectName(QStringLiteral("EditFont"));
    EditCpi = new QLineEdit(this);
    EditCpi->setObjectName(QStringLiteral("EditCpi"));
    SpinSize = spin(this, "SpinSize", 1, 200);
    SpinLpi = spin(this, "SpinLpi", 1, 100);
    SpinLeft = spin(this, "SpinLeft", 0, 200);
    SpinTop = spin(this, "SpinTop", 0, 200);
    SpinBottom = spin(this, "SpinBottom", 0, 200);
    SpinLeftFine = spin(this, "SpinLeftFine", -2000, 2000);
    SpinTopFine = spin(this, "SpinTopFine", -2000, 2000);
    SpinCopies = spin(this, "SpinCopies", 1, 99);
    ComboRange = new QComboBox(this);
    ComboRange->setObjectName(QStringLiteral("ComboRange"));
    // Index 0 is kRangeAll, the fallback used when a range text is not found below.
    for (const char* r : {kRangeAll, kRangeCurrent, kRangeFromCurrent})
        ComboRange->addItem(QString::fromUtf8(r));
    ComboPrinter = new QComboBox(this);
    ComboPrinter->setObjectName(QStringLiteral("ComboPrinter"));
    CheckLoop = new QCheckBox(QStringLiteral("반복표시"), this);
    CheckLandscape = new QCheckBox(QStringLiteral("넓은방향"), this);
    CheckBold = new QCheckBox(QStringLiteral("굵은문자"), this);
    LabelPage = new QLabel(this);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));

    BitBtnPrint = qd::ui::namedButton(this, "BitBtnPrint", QStringLiteral("인쇄시작[F5]"));
    BitBtnPreview = qd::ui::namedButton(this, "BitBtnPreview", QStringLiteral("미리보기[F6]"));
    BitBtnText = qd::ui::namedButton(this, "BitBtnText", QStringLiteral("문서파일[F7]"));
    BitBtnForm = qd::ui::namedButton(this, "BitBtnForm", QStringLiteral("양식변경[F8]"));
    BitBtnSheet = qd::ui::namedButton(this, "BitBtnSheet", QStringLiteral("엑셀저장[F9]"));
    BitBtnPdf = qd::ui::namedButton(this, "BitBtnPdf", QStringLiteral("PDF로 저장"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("인쇄취소[Esc]"));
    BitBtnPrinter = qd::ui::namedButton(this, "BitBtnPrinter", QStringLiteral("프린터설정"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("출력범위"), ComboRange);
    form->addRow(QStringLiteral("프린터"), ComboPrinter);
    form->addRow(QStringLiteral("글꼴"), EditFont);
    form->addRow(QStringLiteral("글자크기"), SpinSize);
    form->addRow(QStringLiteral("줄간격(LPI)"), SpinLpi);
    form->addRow(QStringLiteral("글자간격(CPI)"), EditCpi);
    form->addRow(QStringLiteral("왼쪽여백(칸)"), SpinLeft);
    form->addRow(QStringLiteral("위 여백(줄)"), SpinTop);
    form->addRow(QStringLiteral("아래여백(줄)"), SpinBottom);
    form->addRow(QStringLiteral("왼쪽미세조정"), SpinLeftFine);
    form->addRow(QStringLiteral("위 미세조정"), SpinTopFine);
    form->addRow(QStringLiteral("인쇄매수"), SpinCopies);
    auto* checks = new QHBoxLayout;
    checks->addWidget(CheckLoop);
    checks->addWidget(CheckLandscape);
    checks->addWidget(CheckBold);
    form->addRow(checks);
    form->addRow(LabelPage);
    auto* buttons = new QGridLayout;
    const QPushButton* order[] = {BitBtnPrint, BitBtnPreview, BitBtnText, BitBtnPdf,
                                  BitBtnSheet, BitBtnForm,    BitBtnPrinter, BitBtnCancel};
    // Places the buttons in two rows of four at row i/4 and column i%4. Preview sits at (0,1) and
    // Cancel at (1,3).
    for (int i = 0; i < 8; ++i) buttons->addWidget(const_cast<QPushButton*>(order[i]), i / 4, i % 4);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    // Before showing: what the report allows and requires.
    BitBtnPreview->setEnabled(!opt_.noPreview);
    BitBtnSheet->setEnabled(opt_.sheetAllowed);
    // A setup that cannot be read is only reported. The dialog goes on with setup_ as
    // default-constructed.
    try {
        setup_ = readPageSetup(iniPath_, opt_.reportKey);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), this);
    }
    const QStringList printers = printerNames();
    // Entry 0 stands for the default printer, so the system's printers start at index 1. readBack
    // stores printerIndex as the combo index minus one.
    ComboPrinter->addItem(QStringLiteral("(기본 프린터)"));
    ComboPrinter->addItems(printers);
    std::string printer = setup_.printerName;
    // The saved name wins. The index is used only when no name was saved and it is within the
    // current list: printerIndex 2 with three printers picks the third name.
    if (printer.empty() && setup_.printerIndex >= 0 && setup_.printerIndex < printers.size())
        printer = printers[setup_.printerIndex].toStdString();
    // A saved name that is no longer installed gives -1 and falls back to the default-printer
    // entry.
    const int at = printer.empty() ? 0 : ComboPrinter->findText(QString::fromStdString(printer));
    ComboPrinter->setCurrentIndex(at < 0 ? 0 : at);

    EditFont->setText(QString::fromStdString(setup_.fontName));
    SpinSize->setValue(setup_.fontSize);
    // Stored LPI is clamped to the spin box's 1–100. Copies are raised to at least 1.
    SpinLpi->setValue(std::clamp(setup_.lpi, 1, 100));
    EditCpi->setText(QString::fromStdString(setup_.cpi));
    SpinLeft->setValue(setup_.leftMargin);
    SpinTop->setValue(setup_.topMargin);
    SpinBottom->setValue(setup_.bottomMargin);
    SpinLeftFine->setValue(setup_.leftFine);
    SpinTopFine->setValue(setup_.topFine);
    SpinCopies->setValue(std::max(1, setup_.copies));
    CheckLoop->setChecked(setup_.loopMenu);
    CheckLandscape->setChecked(setup_.landscape);
    CheckBold->setChecked(setup_.bold);
    // Requirements of the report: shown, greyed, not changeable.
    const PageRequirements& r = opt_.required;
    // Only disables. A control whose value is not required keeps whatever enabled state it had.
    auto require = [](QWidget* w, bool on) {
        if (on) w->setEnabled(false);
    };
    if (!trim(r.fontName).empty()) EditFont->setText(QString::fromStdString(r.fontName));
    require(EditFont, !trim(r.fontName).empty());
    if (r.fontSize > 0) SpinSize->setValue(r.fontSize);
    require(SpinSize, r.fontSize > 0);
    if (r.lpi > 0) SpinLpi->setValue(r.lpi);
    require(SpinLpi, r.lpi > 0);
    // A CPI of "0" counts as no requirement, the same as blank.
    const bool cpiRequired = !trim(r.cpi).empty() && trim(r.cpi) != "0";
    if (cpiRequired) EditCpi->setText(QString::fromStdString(r.cpi));
    require(EditCpi, cpiRequired);
    // Zero means no requirement. A negative value requires a zero margin: topMargin -1 sets
    // SpinTop to 0 and greys it.
    auto margin = [&](QSpinBox* s, int v) {
        if (v == 0) return;
        s->setValue(v < 0 ? 0 : v);
        s->setEnabled(false);
    };
    margin(SpinTop, r.topMargin);
    margin(SpinLeft, r.leftMargin);
    margin(SpinBottom, r.bottomMargin);
    // Landscape can only be forced on. A requirement of false leaves the saved orientation
    // changeable.
    if (r.landscape) {
        CheckLandscape->setChecked(true);
        CheckLandscape->setEnabled(false);
    }
    // The range: the report's kind decides unless the saved one is kept.
    QString range = QString::fromUtf8(opt_.rangeOne ? kRangeCurrent : kRangeAll);
    if (opt_.keepRange) range = QString::fromStdString(setup_.range);
    if (opt_.fromFirst) range = QString::fromUtf8(kRangeAll);
    const int ri = ComboRange->findText(range);
    ComboRange->setCurrentIndex(ri < 0 ? 0 : ri);
    // Uses templateFile when given, otherwise the report key. The form button stays disabled
    // unless that file exists.
    const auto form_ = templatePath(opt_.dataFolder, opt_.templateFile.empty() ? opt_.reportKey
                                                                                : opt_.templateFile);
    BitBtnForm->setEnabled(form_ && fileExists(*form_));

    // Connected only after every value is filled, so the setValue calls above do not each
    // recompute the page. The single showPage at the end does that once.
    for (QSpinBox* s : {SpinSize, SpinLpi, SpinLeft, SpinTop, SpinBottom})
        connect(s, &QSpinBox::valueChanged, this, [this] { showPage(); });
    connect(EditCpi, &QLineEdit::textChanged, this, [this] { showPage(); });
    connect(CheckLandscape, &QCheckBox::toggled, this, [this] { showPage(); });
    connect(ComboPrinter, &QComboBox::currentIndexChanged, this, [this] { showPage(); });

    // A report with ownPrinter skips the installed-printer check, because it prints to its own
    // port.
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] {
        if (!opt_.ownPrinter && printerNames().isEmpty()) {
            qd::ui::inform(QString::fromUtf8(kNoPrinterText), this);
            return finishWith(DialogMode::Exit);
        }
        finishWith(DialogMode::Printer);
    });
    connect(BitBtnPreview, &QPushButton::clicked, this, [this] { finishWith(DialogMode::Preview); });
    connect(BitBtnSheet, &QPushButton::clicked, this, [this] { finishWith(DialogMode::Sheet); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { finishWith(DialogMode::Exit); });
    // The file dialog starts in the DOC folder. A cancelled choice calls finishWith(Loop), which
    // accepts, so the dialog closes with mode Loop and no filePath_.
    auto fileOutput = [this](DialogMode m, const QString& name, const QString& filter) {
        const QString p = proposed(name);
        const QString chosen = chooseFile ? chooseFile(p, filter)
                                          : QFileDialog::getSaveFileName(this, QString(), p, filter);
        if (chosen.isEmpty()) return finishWith(DialogMode::Loop);
        filePath_ = chosen.toStdString();
        finishWith(m);
    };
    connect(BitBtnText, &QPushButton::clicked, this, [fileOutput] {
        fileOutput(DialogMode::Text, QStringLiteral("NORVEX.TXT"),
                   QStringLiteral("텍스트화일(*.txt);;모든 화일(*)"));
    });
    connect(BitBtnPdf, &QPushButton::clicked, this, [fileOutput] {
        fileOutput(DialogMode::Pdf, QStringLiteral("NORVEX.pdf"), QStringLiteral("PDF(*.pdf)"));
    });
    // Opens the template if it still exists, then closes the dialog with Exit either way.
    connect(BitBtnForm, &QPushButton::clicked, this, [this, form_] {
        // The template opens in the desktop's editor; no shell is involved.
        if (form_ && fileExists(*form_))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(*form_)));
        finishWith(DialogMode::Exit);
    });
    // Starts the system dialog on the printer and orientation currently chosen. When it is
    // accepted, the combo follows the chosen printer only if that name is listed, and the
    // orientation is taken only while landscape is not locked by the report.
    connect(BitBtnPrinter, &QPushButton::clicked, this, [this] {
        if (printerNames().isEmpty()) return qd::ui::inform(QString::fromUtf8(kNoPrinterSetupText), this);
        QPrinter printer;
        if (ComboPrinter->currentIndex() > 0) printer.setPrinterName(ComboPrinter->currentText());
        printer.setPageOrientation(CheckLandscape->isChecked() ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
        QPrintDialog d(&printer, this);
        if (d.exec() != QDialog::Accepted) return;
        const int i = ComboPrinter->findText(printer.printerName());
        if (i >= 0) ComboPrinter->setCurrentIndex(i);
        if (CheckLandscape->isEnabled())
            CheckLandscape->setChecked(printer.pageLayout().orientation() == QPageLayout::Landscape);
        showPage();
    });
    // Restores the position that done() saves under the same section of the program LOG.
    qd::ui::restoreWindowPosition(this, programLog(opt_.programFolder), sectionOf(opt_.reportKey),
                                  100, 100, false);
    showPage();
}

// Proposes the file inside the DOC folder, creating that folder when needed. If this throws, the
// bare name is proposed.
QString TFormPrtPageSetUp::proposed(const QString& name) const {
    try {
        return QString::fromStdString(withSlash(ensureFolder(opt_.programFolder, "DOC"))) + name;
    } catch (const std::exception&) {
        return name;
    }
}

// The controls are the only truth for setup_. The default-printer entry (index 0) stores an empty
// name and printerIndex -1; combo index 3 stores the third printer's name and index 2.
void TFormPrtPageSetUp::readBack() {
    setup_.fontName = EditFont->text().toStdString();
    setup_.fontSize = SpinSize->value();
    setup_.lpi = SpinLpi->value();
    setup_.cpi = trim(EditCpi->text().toStdString());
    setup_.leftMargin = SpinLeft->value();
    setup_.topMargin = SpinTop->value();
    setup_.bottomMargin = SpinBottom->value();
    setup_.leftFine = SpinLeftFine->value();
    setup_.topFine = SpinTopFine->value();
    setup_.copies = SpinCopies->value();
    setup_.loopMenu = CheckLoop->isChecked();
    setup_.landscape = CheckLandscape->isChecked();
    setup_.bold = CheckBold->isChecked();
    setup_.range = ComboRange->currentText().toStdString();
    const int p = ComboPrinter->currentIndex();
    setup_.printerName = p > 0 ? ComboPrinter->currentText().toStdString() : std::string();
    setup_.printerIndex = p - 1;
}

// Although const, it refreshes setup_ from the controls first, so the layout always matches what
// is shown.
LayoutResult TFormPrtPageSetUp::layout() const {
    const_cast<TFormPrtPageSetUp*>(this)->readBack();
    return computeLayout(setup_, printerGeometry(setup_.printerName, setup_.landscape));
}

// When the setup does not fit the page, the layout's message replaces the size line. Otherwise a
// paint area of 8.27 x 11.69 inch is shown as 210 x 297 mm, since 8.27×25.4 rounds to 210 and
// 11.69×25.4 to 297.
void TFormPrtPageSetUp::showPage() {
    const LayoutResult r = layout();
    if (!r.layout) {
        LabelPage->setText(QString::fromStdString(r.message));
        return;
    }
    const PageGeometry& g = r.layout->page;
    const double wIn = double(g.widthDots) / g.dpiX, hIn = double(g.heightDots) / g.dpiY;
    LabelPage->setText(QString::asprintf("%4d Line  %4d Char   ", r.layout->maxLine,
                                         r.layout->maxChar) +
                       QString::asprintf("%.2f x %.2f inch  (%ld x %ld mm)", wIn, hIn,
                                         std::lround(wIn * 25.4), std::lround(hIn * 25.4)));
}

// readBack runs first, so setup() holds the controls' values for every mode. Loop and Exit always
// accept.
void TFormPrtPageSetUp::finishWith(DialogMode m) {
    mode_ = m;
    readBack();
    if (m == DialogMode::Printer || m == DialogMode::Preview || m == DialogMode::Text ||
        m == DialogMode::Pdf || m == DialogMode::Sheet) {
        // An impossible page is refused here, before any job starts.
        const LayoutResult r = layout();
        // Spreadsheet output does not need a page, so it goes on even without a layout. The other
        // outputs are reported, set to Loop, and the dialog stays open.
        if (!r.layout && m != DialogMode::Sheet) {
            qd::ui::inform(QString::fromStdString(r.message), this);
            mode_ = DialogMode::Loop;
            return;
        }
    }
    accept();
}

// Saves the setup even on cancel. A write failure is reported, but the dialog still closes.
void TFormPrtPageSetUp::done(int r) {
    readBack();
    try {
        writePageSetup(iniPath_, opt_.reportKey, setup_);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), this);
    }
    qd::ui::saveWindowPosition(this, programLog(opt_.programFolder), sectionOf(opt_.reportKey));
    QDialog::done(r);
}

// F5–F9 and Esc act only through an enabled button. The key of a disabled button is consumed and
// does nothing, and Esc never reaches QDialog's reject. The PDF and printer buttons have no key.
void TFormPrtPageSetUp::keyPressEvent(QKeyEvent* event) {
    QPushButton* b = nullptr;
    switch (event->key()) {
        case Qt::Key_F5: b = BitBtnPrint; break;
        case Qt::Key_F6: b = BitBtnPreview; break;
        case Qt::Key_F7: b = BitBtnText; break;
        case Qt::Key_F8: b = BitBtnForm; break;
        case Qt::Key_F9: b = BitBtnSheet; break;
        case Qt::Key_Escape: b = BitBtnCancel; break;
        default: return QDialog::keyPressEvent(event);
    }
    if (b->isEnabled()) b->click();
}

}  // namespace qd::print::ui
