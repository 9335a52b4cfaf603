// The font choice window: the fonts at hand, a size, and a sample line in the
// chosen font and size. Returns the chosen name and size.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace qd::ui {

class TFormSLFont : public QDialog {
    Q_OBJECT
public:
    TFormSLFont(const QString& fontName, int fontSize, QWidget* parent = nullptr);

    QString fontName() const;
    int fontSize() const;

    QListWidget* listBoxFont = nullptr;
    QListWidget* listBoxSize = nullptr;
    QLabel* labelSample = nullptr;
    QPushButton* bitBtnOK = nullptr;
    QPushButton* bitBtnCancel = nullptr;

private:
    void showSample();
    QString initialName_;
};

}  // namespace qd::ui
