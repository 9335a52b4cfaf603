// " 범위설정": the driver for the day's delivery report. A blank name prints
// every driver with a summary per driver; a name prints that driver's
// deliveries.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace qd::print::ui {

class TFormTSScope31 : public QDialog {
    Q_OBJECT
public:
    // picker: the driver pick list " 배달자 선택" (name, or nothing when
    // left without a choice), started with the box's text.
    using Picker = std::function<std::optional<std::string>(QWidget* parent, const std::string& text)>;
    TFormTSScope31(const std::string& programFolder, Picker picker, QWidget* parent = nullptr);

    std::string driver() const;  // trimmed

    QLineEdit* EditDriver;
    QPushButton *BitBtnNone, *BitBtnOk, *BitBtnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void pick();
    std::string programFolder_;
    Picker picker_;
};

}  // namespace qd::print::ui
