// The preview " 미리보기": the report's pages kept in memory, painted with
// the printer's painting code, one page at a time.
#pragma once

#include "print/output.h"
#include "print/page.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace qd::print::ui {

class PageView : public QWidget {
public:
    PageView(const PageLayout& layout, const PageSetup& setup, QWidget* parent = nullptr);
    void showPage(const std::vector<PrintedLine>* lines,
                  const std::vector<PlacedPicture>* pictures = nullptr);
    // Screen pixels per dot of the layout's page.
    void setScale(double scale);
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageLayout layout_;
    PageSetup setup_;
    const std::vector<PrintedLine>* lines_ = nullptr;
    const std::vector<PlacedPicture>* pictures_ = nullptr;
    double scale_ = 0.15;
};

class TFormPrtBoard : public QDialog {
    Q_OBJECT
public:
    // pictures: each page's pictures, page for page beside pages (may be
    // shorter or empty).
    TFormPrtBoard(std::vector<std::vector<PrintedLine>> pages, const PageLayout& layout,
                  const PageSetup& setup, QWidget* parent = nullptr,
                  std::vector<std::vector<PlacedPicture>> pictures = {});

    int pageCount() const { return int(pages_.size()); }
    int currentPage() const { return page_; }
    void showPage(int page);
    // Text shown at that point size ("더작게" 4, "작 게" 6, "보 통" 9, "크게" 12).
    void setTextPoints(int points);
    // A note over the page (what the report could not put on it); hidden
    // when empty.
    void setNote(const QString& note);

    QLabel* LabelPage;
    QLabel* LabelNote;
    QScrollBar* ScrollPage;
    QPushButton *BitBtnFirst, *BitBtnLast, *BitBtnSmaller, *BitBtnSmall, *BitBtnNormal, *BitBtnLarge,
        *BitBtnClose;
    PageView* View;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::vector<PrintedLine>> pages_;
    std::vector<std::vector<PlacedPicture>> pictures_;
    PageLayout layout_;
    PageSetup setup_;
    int page_ = 1;
};

}  // namespace qd::print::ui
