/*
 * The preview dialog keeps every page's lines and pictures in memory and shows one page at a time
 * in a PageView, which repaints it through PagePainter at its current scale. The page scroll bar,
 * the first and last buttons and the PageUp, PageDown, Home and End keys all go through showPage,
 * which clamps the number, syncs the bar and hands the view pointers into the dialog's own
 * vectors. The size buttons turn a wanted text point size into a view scale. The view only holds
 * those pointers, so the dialog's vectors must outlive it and stay unresized while shown.
 */
#include "print/ui/prtboard.h"

#include "print/ui/painter.h"
#include "store/ui/buttons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qd::print::ui {

PageView::PageView(const PageLayout& layout, const PageSetup& setup, QWidget* parent)
    : QWidget(parent), layout_(layout), setup_(setup) {
    setObjectName(QStringLiteral("PageView"));
    // Applies the default scale of 0.15 at once, so the widget has its page-sized fixed size
    // before any page is shown.
    setScale(scale_);
}

// Only pointers are kept, nothing is copied; a null lines pointer leaves the blank bordered sheet.
void PageView::showPage(const std::vector<PrintedLine>* lines,
                        const std::vector<PlacedPicture>* pictures) {
    lines_ = lines;
    pictures_ = pictures;
    update();
}

void PageView::setScale(double scale) {
    // The scale is kept at 0.01 or more. The size truncates and adds one pixel: a page 4800 dots
    // wide at 0.15 gives 720 + 1 = 721 pixels.
    scale_ = std::max(0.01, scale);
    setFixedSize(int(layout_.page.widthDots * scale_) + 1, int(layout_.page.heightDots * scale_) + 1);
    update();
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The paper and its grey border are drawn even when no page is set.
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!lines_) return;
    p.setPen(Qt::black);
    // A new painter on each paint takes the current scale as device pixels per layout dot, so the
    // text font is fitted to the zoom in use.
    PagePainter paint(layout_, setup_, scale_);
    // Pictures go first so the lines are drawn over them; a picture whose bytes are no image is
    // skipped without notice.
    if (pictures_)
        for (const PlacedPicture& pic : *pictures_) paint.paintPicture(p, pic);
    paint.paintPage(p, *lines_);
}

TFormPrtBoard::TFormPrtBoard(std::vector<std::vector<PrintedLine>> pages, const PageLayout& layout,
                             const PageSetup& setup, QWidget* parent,
                             std::vector<std::vector<PlacedPicture>> pictures)
    : QDialog(parent), pages_(std::move(pages)), pictures_(std::move(pictures)), layout_(layout),
      setup_(setup) {
    setObjectName(QStringLiteral("TFormPrtBoard"));
    setWindowTitle(QStringLiteral(" 미리보기"));
    // An empty report still gets one blank page, so pageCount() is at least 1 and showPage's clamp
    // and pages_[i] stay valid.
    if (pages_.empty()) pages_.emplace_back();
    LabelPage = new QLabel(this);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));
    LabelNote = new QLabel(this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    LabelNote->hide();
    ScrollPage = new QScrollBar(Qt::Horizontal, this);
    ScrollPage->setObjectName(QStringLiteral("ScrollPage"));
    // The bar's value is the page number itself, 1 to pageCount().
    ScrollPage->setRange(1, pageCount());
    BitBtnFirst = qd::ui::namedButton(this, "BitBtnFirst", QStringLiteral("첫페이지"));
    BitBtnLast = qd::ui::namedButton(this, "BitBtnLast", QStringLiteral("마지막페이지"));
    BitBtnSmaller = qd::ui::namedButton(this, "BitBtnSmaller", QStringLiteral("더작게"));
    BitBtnSmall = qd::ui::namedButton(this, "BitBtnSmall", QStringLiteral("작 게"));
    BitBtnNormal = qd::ui::namedButton(this, "BitBtnNormal", QStringLiteral("보 통"));
    BitBtnLarge = qd::ui::namedButton(this, "BitBtnLarge", QStringLiteral("크게"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("작업완료[Esc]"));
    View = new PageView(layout_, setup_);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("ScrollArea"));
    area->setWidget(View);
    area->setAlignment(Qt::AlignHCenter);
    area->setBackgroundRole(QPalette::Dark);

    auto* bar = new QHBoxLayout;
    bar->addWidget(LabelPage);
    bar->addWidget(ScrollPage, 1);
    for (QPushButton* b : {BitBtnFirst, BitBtnLast, BitBtnSmaller, BitBtnSmall, BitBtnNormal,
                           BitBtnLarge, BitBtnClose})
        bar->addWidget(b);
    auto* top = new QVBoxLayout(this);
    top->addLayout(bar);
    top->addWidget(LabelNote);
    top->addWidget(area, 1);

    // showPage sets the bar only when it differs, so the valueChanged it causes re-enters showPage
    // once with the same page and stops there.
    connect(ScrollPage, &QScrollBar::valueChanged, this, [this](int v) { showPage(v); });
    connect(BitBtnFirst, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(BitBtnLast, &QPushButton::clicked, this, [this] { showPage(pageCount()); });
    connect(BitBtnSmaller, &QPushButton::clicked, this, [this] { setTextPoints(4); });
    connect(BitBtnSmall, &QPushButton::clicked, this, [this] { setTextPoints(6); });
    connect(BitBtnNormal, &QPushButton::clicked, this, [this] { setTextPoints(9); });
    connect(BitBtnLarge, &QPushButton::clicked, this, [this] { setTextPoints(12); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The scale is set before the first page is shown, at the "보 통" size.
    setTextPoints(9);
    showPage(1);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormPrtBoard::setTextPoints(int points) {
    // Falls back to 96 screen dots per inch without a screen and 600 page dots per inch when the
    // layout gives none; the font size is held at 1 or more so the division never divides by zero.
    const double screenDpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    const double pageDpi = layout_.page.dpiY > 0 ? layout_.page.dpiY : 600.0;
    const double size = std::max(1, setup_.fontSize);
    // Example: 9 points, font size 10, screen 96, page 600 gives 9 / 10 * 96 / 600 = 0.144 screen
    // pixels per page dot.
    View->setScale(points / size * screenDpi / pageDpi);
}

void TFormPrtBoard::showPage(int page) {
    // Clamping makes PageUp on the first page and PageDown on the last one do nothing.
    page_ = std::clamp(page, 1, pageCount());
    if (ScrollPage->value() != page_) ScrollPage->setValue(page_);
    LabelPage->setText(QStringLiteral("Page: %1 / %2").arg(page_).arg(pageCount()));
    const std::size_t i = std::size_t(page_ - 1);
    // Pages beyond the end of the picture list get no pictures.
    View->showPage(&pages_[i], i < pictures_.size() ? &pictures_[i] : nullptr);
}

void TFormPrtBoard::setNote(const QString& note) {
    LabelNote->setText(note);
    LabelNote->setVisible(!note.isEmpty());
}

void TFormPrtBoard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Escape closes through accept, like the close button, not through QDialog's usual reject.
        case Qt::Key_Escape: return accept();
        case Qt::Key_PageDown: return showPage(page_ + 1);
        case Qt::Key_PageUp: return showPage(page_ - 1);
        case Qt::Key_Home: return showPage(1);
        case Qt::Key_End: return showPage(pageCount());
        // Every other key keeps QDialog's handling.
        default: QDialog::keyPressEvent(event);
    }
}

}  // namespace qd::print::ui
