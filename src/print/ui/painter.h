// Painting report lines: one piece of code for the PDF file, the printer
// (Qt PrintSupport, CUPS) and the preview. Every line lands where its line
// and column say (lines per inch, characters per inch, margins): each run of
// non-blank text is placed at its own column in a fixed-pitch font fitted to
// the column width, so a Hangul syllable takes two columns on any device.
#pragma once

#include "print/output.h"
#include "print/page.h"

#include <QFont>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace qd::print::ui {

// The font family a template's font name is drawn with: "굴림체" (the
// offices' fixed-pitch Korean font) and an empty name map to Nanum Gothic
// Coding; any other name is asked of the system as it is.
QString fontFamilyFor(const std::string& fontName);

class PagePainter {
public:
    // dotsPerLayoutDot: device pixels per dot of the layout's page (1 on the
    // device the layout was computed for; smaller for a preview).
    PagePainter(const PageLayout& layout, const PageSetup& setup, double dotsPerLayoutDot = 1.0);
    void paintLine(QPainter& p, const PrintedLine& line);
    void paintPage(QPainter& p, const std::vector<PrintedLine>& lines);
    // A picture inside its box, proportions kept; false when its bytes are
    // no image (nothing is drawn then).
    bool paintPicture(QPainter& p, const PlacedPicture& picture);

private:
    QFont fitted(QPainter& p, int pointSize, bool bold, bool italic, bool underline,
                 const QString& family);
    void drawRun(QPainter& p, const QFont& font, double x, double y, const std::string& text);

    PageLayout layout_;
    PageSetup setup_;
    double scale_;
    double cell_;  // one column in device pixels
};

// The geometry of a paged device (page in device pixels, its resolution).
PageGeometry geometryOf(QPagedPaintDevice& device);

// A line sink that paints on a paged device page by page (a QPdfWriter or a
// QPrinter). begin() fails when the device cannot start a document.
class PaintedSink : public LineSink {
public:
    PaintedSink(QPagedPaintDevice& device, const PageLayout& layout, const PageSetup& setup);
    ~PaintedSink() override;
    bool begin();
    void printLine(const PrintedLine& line) override;
    void newPage() override;
    void placePicture(const PlacedPicture& picture) override;
    // Ends the document; false when the device failed.
    bool end();
    int pages() const { return pages_; }

private:
    QPagedPaintDevice& device_;
    std::unique_ptr<QPainter> painter_;
    PagePainter paint_;
    int pages_ = 0;
};

// Prepares a PDF writer: A4, portrait or landscape, 600 dots per inch, no
// margins of its own (the set-up's margins are in lines and columns).
void setUpPdf(QPagedPaintDevice& device, bool landscape);

}  // namespace qd::print::ui
