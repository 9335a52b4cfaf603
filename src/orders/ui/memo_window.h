// A small editor of a customer's memo, for when the host has no memo window:
// " 메모장" with "저장[F12]" (accepts) and "취소[Esc]".
#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QPlainTextEdit;

namespace qd::orders::ui {

class MemoEditWindow : public QDialog {
public:
    MemoEditWindow(const QString& text, int minimumWidth, QWidget* parent = nullptr);
    QPlainTextEdit* edit = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace qd::orders::ui
