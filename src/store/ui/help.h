// " 도움말": the help page shipped with the program, shown in a small window
// of its own (it needs no desktop browser and nothing from the network);
// "브라우저로 열기" hands the same local file to the desktop's browser.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

namespace qd::ui {

class TFormSLHelp : public QDialog {
    Q_OBJECT
public:
    // page: the help file; section: an anchor of it ("" for the top).
    TFormSLHelp(const QString& page, const QString& section, QWidget* parent = nullptr);

    QTextBrowser* Browser = nullptr;
    QPushButton* BitBtnBrowser = nullptr;
    QPushButton* BitBtnClose = nullptr;
};

// The help page's file next to this program, or empty when it was not
// installed with it.
QString helpPageFile();

// Shows the help page (at section), the one window brought forward when it
// is open already. The page is the one this PC's [HELP] Page names (see
// qd::helpTarget): a local file shown here, a web address handed to the
// desktop's browser (then no window, null); else the shipped page. Opened while a modal window is up, it belongs to that
// window so that it can be read and closed. Without the page the operator is
// told where it was looked for. Returns the window (null without a page).
TFormSLHelp* showHelp(QWidget* parent = nullptr, const QString& section = {});

}  // namespace qd::ui
