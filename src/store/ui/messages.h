// The two message windows every window uses: information ("     확인[Esc]")
// and question ("    예 ( &Y )" / "   아니오( &N )"), and the texts built on them.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class QWidget;

namespace qd::ui {

// One message with its buttons. Information: the one button accepts; Enter
// and Esc close. Question: yes (default, Enter, Y) accepts; no (N, Esc) rejects.
// Line breaks may be CR, LF or CR LF.
class MessageWindow : public QDialog {
public:
    enum class Kind { Information, Question };
    MessageWindow(Kind kind, const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Kind kind_;
};

// The information window; every "\" of the text is shown as "/". An engine
// failure in the text (an exception's English what()) is told in Korean
// (store/engine_messages.h) and its English written to the log; so in ask().
void inform(const QString& text, QWidget* parent = nullptr);
// The question window; true for yes.
bool ask(const QString& text, QWidget* parent = nullptr);

// The message shown when a table operation fails or a partner record is missing.
QString databaseFailureText(bool ask);
// With ask: the question whether to go on; true when the operator answers no
// (stop the work). Without ask: the information window, and true.
bool databaseFailure(bool ask, QWidget* parent = nullptr);

// Opens a help page in the browser; when that fails, says so with the address.
void helpPage(const QUrl& page, QWidget* parent = nullptr);

}  // namespace qd::ui
