// The auto-close question "자동닫기-확인": a registered customer is calling
// while the operator works in other windows; yes closes those windows and
// opens the caller's order window, no leaves everything as it is.
//
// Each window is asked through its own close query (QWidget::close(), which a
// window with unsaved work refuses by ignoring the close event); the walk
// stops at the first window that refuses, so no work is ever thrown away.
#pragma once

#include "cid/call_host.h"
#include "cid/call_show.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace qd::cid::ui {

using OrderOpenFn = decltype(CallerHost::OnOrderOpen);
using OrderNewFn = decltype(CallerHost::OnOrderNew);

inline constexpr const char* kAutoCloseCaption = "자동닫기-확인";
inline constexpr const char* kAutoCloseYes =
    "    작업중이던 창들을 닫고 전화가 걸려온 고객정보로 이동합니다. ( &Y )";
inline constexpr const char* kAutoCloseNo = "  아니오( &N )";

// A window the auto-close walk may close: a named top-level window of the
// program (not a menu or tip) whose name in upper case neither begins with
// "FORMMAIN" nor is "FORMSLCALLERMAIN" or "FORMSLCALLERYN".
bool autoClosable(const QWidget* window);
// How many closable windows that do not stay on top exist, shown or hidden:
// the question is asked only when there is at least one.
int autoCloseCount();
// Closes the modal windows (innermost first) and then the other closable
// windows, asking each through its close query; stops at the first window
// that refuses. True when every window agreed.
bool closeWorkWindows(const QWidget* except = nullptr);

class TFormSLCallerYN : public QWidget {
    Q_OBJECT
public:
    explicit TFormSLCallerYN(QWidget* parent = nullptr);

    // The call the question is about and the host's order operation.
    void setCall(const AutoCloseCall& call, OrderOpenFn orderOpen);
    const AutoCloseCall& call() const { return call_; }

    QPlainTextEdit* MemoText = nullptr;
    QPushButton* BitBtnYes = nullptr;
    QPushButton* BitBtnNo = nullptr;

    // Yes: close the work windows, then open the caller's order window (also
    // when a window refused to close), then close the question.
    void answerYes();
    // No: only the question closes.
    void answerNo();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AutoCloseCall call_;
    OrderOpenFn orderOpen_;
};

}  // namespace qd::cid::ui
