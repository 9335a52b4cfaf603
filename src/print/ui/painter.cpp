/*
 * Paints laid-out text lines and pictures on a Qt paint device in the character grid of a
 * PageLayout. PagePainter takes one cell width from the page width over maxChar and multiplies
 * every layout coordinate by scale_, so one layout can be drawn at printer size or smaller for a
 * preview. Fonts are stretched until a '0' fills one cell. PaintedSink drives a paged device: only
 * after begin() succeeds do printLine and placePicture draw, newPage counts pages, and end() or
 * the destructor closes the painter.
 */
#include "print/ui/painter.h"

#include "print/fontcodes.h"
#include "store/codec.h"
#include "store/text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qd::print::ui {

// Empty and the Gulim names map to NanumGothicCoding. Any other name is used as given, trimmed.
QString fontFamilyFor(const std::string& fontName) {
    const std::string n = trim(fontName);
    if (n.empty() || n == "굴림체" || n == "GulimChe" || n == "굴림" || n == "Gulim")
        return QStringLiteral("NanumGothicCoding");
    return QString::fromStdString(n);
}

PagePainter::PagePainter(const PageLayout& layout, const PageSetup& setup, double dotsPerLayoutDot)
    : layout_(layout), setup_(setup), scale_(dotsPerLayoutDot) {
    // Width 4800 dots with maxChar 80 gives 60 per column, or 30 at scale 0.5. The max guards
    // against maxChar 0.
    cell_ = double(layout_.page.widthDots) / std::max(1, layout_.maxChar) * scale_;
}

QFont PagePainter::fitted(QPainter& p, int pointSize, bool bold, bool italic, bool underline,
                          const QString& family) {
    QFont f(family);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setKerning(false);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // The point size on the layout's page: a preview at a smaller scale
    // draws the same page smaller.
    const double dpi = layout_.page.dpiY > 0 ? layout_.page.dpiY : 600;
    f.setPixelSize(std::max(1, int(std::lround(pointSize / 72.0 * dpi * scale_))));
    // Widen or narrow the letters so one column is one cell wide.
    const QFontMetricsF fm(f, p.device());
    const double advance = fm.horizontalAdvance(QLatin1Char('0'));
    // A cell of 60 with an advance of 50 gives stretch 120. The stretch is clamped to 1–4000, the
    // range QFont takes.
    if (advance > 0) f.setStretch(std::clamp(int(std::lround(100.0 * cell_ / advance)), 1, 4000));
    return f;
}

void PagePainter::drawRun(QPainter& p, const QFont& font, double x, double y,
                          const std::string& text) {
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    // Each run of non-blank text at its own column: no drift along a line.
    std::size_t i = 0;
    int col = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++col;
            ++i;
            continue;
        }
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        const std::string run = text.substr(i, j - i);
        p.drawText(QPointF(x + col * cell_, y + fm.ascent()), QString::fromStdString(run));
        col += codec::columns(run);
        i = j;
    }
}

void PagePainter::paintLine(QPainter& p, const PrintedLine& line) {
    const double y = lineY(layout_, line.line, line.lineFraction) * scale_;
    const double x0 = columnX(layout_, line.column, line.columnFraction) * scale_;
    const QString family = fontFamilyFor(setup_.fontName);
    const QFont plain = fitted(p, setup_.fontSize, setup_.bold, false, false, family);
    // The plain font is fitted once per line. Styled spans are refitted: bold comes from the setup
    // or the style, italic only from BoldItalic, underline only from BoldUnderline, and a point
    // size of 0 means the setup's.
    for (const TextSpan& s : fontSpans(line.text)) {
        const double x = x0 + s.column * cell_;
        if (s.style == SpanStyle::Plain) {
            drawRun(p, plain, x, y, s.text);
            continue;
        }
        const bool bold = setup_.bold || s.style == SpanStyle::Bold ||
                          s.style == SpanStyle::BoldItalic || s.style == SpanStyle::BoldUnderline;
        const QFont f = fitted(p, s.pointSize > 0 ? s.pointSize : setup_.fontSize, bold,
                               s.style == SpanStyle::BoldItalic,
                               s.style == SpanStyle::BoldUnderline,
                               s.ocr ? QStringLiteral("OCR-B") : family);
        drawRun(p, f, x, y, s.text);
    }
}

void PagePainter::paintPage(QPainter& p, const std::vector<PrintedLine>& lines) {
    for (const PrintedLine& l : lines) paintLine(p, l);
}

// Returns false, drawing nothing, when the bytes do not decode or the box has no width or height.
bool PagePainter::paintPicture(QPainter& p, const PlacedPicture& picture) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(picture.bytes.data()),
                            int(picture.bytes.size())))
        return false;
    const double x0 = columnX(layout_, picture.column, picture.columnFraction) * scale_;
    const double x1 =
        columnX(layout_, picture.column, picture.columnFraction + picture.widthColumns) * scale_;
    const double y0 = lineY(layout_, picture.line, picture.lineFraction) * scale_;
    const double y1 = lineY(layout_, picture.line, picture.lineFraction + picture.heightLines) * scale_;
    if (x1 <= x0 || y1 <= y0 || image.width() <= 0 || image.height() <= 0) return false;
    // As large as the box allows with its proportions kept, at the left,
    // centred from top to bottom.
    const double k = std::min((x1 - x0) / image.width(), (y1 - y0) / image.height());
    const double w = image.width() * k, h = image.height() * k;
    // save/restore keeps the smoothing hint from reaching later text.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(x0, y0 + ((y1 - y0) - h) / 2, w, h), image);
    p.restore();
    return true;
}

// Uses logical DPI, with height first as in printerGeometry.
PageGeometry geometryOf(QPagedPaintDevice& device) {
    return {device.height(), device.width(), device.logicalDpiX(), device.logicalDpiY()};
}

// Sets an A4 page with no margins in the chosen orientation.
void setUpPdf(QPagedPaintDevice& device, bool landscape) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
}

PaintedSink::PaintedSink(QPagedPaintDevice& device, const PageLayout& layout, const PageSetup& setup)
    : device_(device), paint_(layout, setup) {}

// Closes a painter that began but was never ended.
PaintedSink::~PaintedSink() {
    if (painter_ && painter_->isActive()) painter_->end();
}

// The device starts on its first page, so the count starts at 1. newPage adds one only when the
// device accepts a new page.
bool PaintedSink::begin() {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&device_)) return false;
    painter_->setPen(Qt::black);
    pages_ = 1;
    return true;
}

void PaintedSink::printLine(const PrintedLine& line) {
    if (painter_ && painter_->isActive()) paint_.paintLine(*painter_, line);
}

void PaintedSink::placePicture(const PlacedPicture& picture) {
    if (painter_ && painter_->isActive()) paint_.paintPicture(*painter_, picture);
}

void PaintedSink::newPage() {
    if (device_.newPage()) ++pages_;
}

// False when begin never succeeded or the painter has already ended.
bool PaintedSink::end() {
    if (!painter_ || !painter_->isActive()) return false;
    return painter_->end();
}

}  // namespace qd::print::ui
