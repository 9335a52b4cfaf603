/*
 * A QLineEdit subclass that sends each kind of text format down its own path. Plain and numeric
 * fields use QLineEdit's own editing: limitInsertion trims typed, pasted and committed input, and
 * the Validator rejects any other edit that breaks the byte limit. Input-picture fields keep their
 * text and caret in a PictureEditor; each key, mouse action, menu command and program write goes
 * through it, and showEditor then mirrors the result into the line edit. The showing_ counter
 * marks the field's own writes so the textChanged hook does not fit them again, and lastText_
 * holds the text each validated edit starts from.
 */
#include "controls/ui/txedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>
#include <QValidator>

namespace qd::controls {

namespace {

// ":" and "/" of an input picture. Stored times and dates always use these.
constexpr char kTimeSeparator = ':';
constexpr char kDateSeparator = '/';

std::string utf8(const QString& s) { return s.toStdString(); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Empty text is not printable, so keys that carry no text are never typed; surrogate halves count
// as printable so that characters outside the BMP pass as a pair.
bool isPrintableText(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!c.isPrint() && !c.isSurrogate()) return false;
    return true;
}

}  // namespace

// Last line of defence for edits that do not pass the field's own key
// handling (drops, the standard context menu's paste): an edit that would
// break the byte limit, or bring in a character CP949 cannot hold, is undone.
class TxEdit::Validator : public QValidator {
public:
    explicit Validator(TxEdit* edit) : QValidator(edit), edit_(edit) {}

    // A picture field accepts only the editor's exact text, so every edit that bypasses
    // PictureEditor is rejected; other kinds judge the change against lastText_.
    State validate(QString& input, int&) const override {
        if (edit_->kind_ == PictureKind::Input)
            return utf8(input) == edit_->editor_.text() ? Acceptable : Invalid;
        return acceptableChange(utf8(edit_->lastText_), utf8(input), edit_->maxBytes_) ? Acceptable : Invalid;
    }

private:
    TxEdit* edit_;
};

TxEdit::TxEdit(QWidget* parent) : QLineEdit(parent) {
    QFont f;
    f.setFamilies({QStringLiteral("굴림체"), QStringLiteral("GulimChe"), QStringLiteral("NanumGothicCoding"),
                   QStringLiteral("D2Coding")});
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(11);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setColor(Qt::white);

    validator_ = new Validator(this);
    setValidator(validator_);
    // Every text change updates lastText_, so the validator judges each edit against the text just
    // before it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        lastText_ = t;
        // Text written past this class (through QLineEdit) still gets the picture.
        if (!showing_ && kind_ == PictureKind::Input && utf8(t) != editor_.text()) {
            // Text written straight through QLineEdit::setText is fitted to the picture and shown
            // again; showing_ keeps the field's own writes out of this branch, which would
            // otherwise fit them a second time.
            editor_.setText(utf8(t));
            showEditor();
        }
    });
    // The default width of 62 matches sizeHint.
    resize(62, QLineEdit::sizeHint().height());
}

TxEdit::~TxEdit() = default;

QColor TxEdit::focusColor() { return QColor(Qt::yellow); }

QSize TxEdit::sizeHint() const { return QSize(62, QLineEdit::sizeHint().height()); }

void TxEdit::setColor(const QColor& color) {
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TxEdit::setCharCase(CharCase charCase) {
    charCase_ = charCase;
    // Writes the current text again so it takes the new case at once; only plain fields apply a
    // case.
    if (kind_ == PictureKind::Plain && charCase != CharCase::Normal) setText(text());
}

void TxEdit::setPasswordChar(QChar c) {
    passwordChar_ = c;
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TxEdit::setImeMode(ImeMode mode) {
    imeMode_ = mode;
    // Both hints are cleared first, so leaving Alpha mode removes them again.
    Qt::InputMethodHints hints = inputMethodHints() & ~(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    if (mode == ImeMode::Alpha) hints |= Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
    setInputMethodHints(hints);
}

int TxEdit::maxLength() const {
    // For a picture field the limit is the picture's position count; maxBytes_ is kept but unused
    // there.
    return kind_ == PictureKind::Input ? editor_.picture().size() : maxBytes_;
}

// A negative limit is clamped to 0, which means no limit.
void TxEdit::setMaxLength(int bytes) { maxBytes_ = std::max(bytes, 0); }

void TxEdit::setTextFormat(const QString& format) {
    // The text is read before kind_ changes, so it is taken under the old format and written again
    // under the new one.
    QString current = text();
    textFormat_ = format;
    kind_ = qd::controls::pictureKind(utf8(format));
    if (kind_ == PictureKind::Input)
        editor_ = PictureEditor(InputPicture(utf8(format), kTimeSeparator, kDateSeparator));
    // Drops are refused on picture fields; the validator would reject them anyway.
    setAcceptDrops(kind_ != PictureKind::Input);
    setText(current);
}

void TxEdit::setText(const QString& value) {
    // A counter rather than a flag, because showEditor raises it again while this write is still
    // running.
    ++showing_;
    switch (kind_) {
        case PictureKind::Plain: {
            QString v = qs(applyCharCase(utf8(value), charCase_));
            lastText_ = v;
            QLineEdit::setText(v);
            break;
        }
        case PictureKind::Numeric: {
            // A numeric value is laid into the picture by formatNumeric, which may make the text
            // wider than the picture but never drops a digit.
            QString v = qs(formatNumeric(utf8(value), utf8(textFormat_)));
            lastText_ = v;
            QLineEdit::setText(v);
            break;
        }
        case PictureKind::Input:
            // A program write goes through the editor, which fits the value to the picture and
            // resets the text Esc restores.
            editor_.setText(utf8(value));
            showEditor();
            break;
    }
    --showing_;
}

void TxEdit::clear() { setText(QString()); }

// ---- Keys --------------------------------------------------------------------

void TxEdit::keyPressEvent(QKeyEvent* event) {
    // A window that wants a key for itself takes it with an event filter on
    // the field, which runs before this.
    int key = event->key();
    // Up and Down move the focus backwards and forwards like Shift+Tab and Tab.
    if (keyArrow_ && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        focusNextPrevChild(key == Qt::Key_Down);
        event->accept();
        return;
    }
    if (keyEnter_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        focusNextPrevChild(true);
        event->accept();
        return;
    }
    if (kind_ == PictureKind::Input)
        pictureKey(event);
    else
        plainKey(event);
}

// What is left once typed text replaces the selection. Example: limit 5, "ABCDE" with "CD"
// selected leaves "ABE", 3 columns, so 2 more fit.
QString TxEdit::textWithoutSelection() const {
    QString t = text();
    if (hasSelectedText()) t.remove(selectionStart(), selectedText().size());
    return t;
}

// Beeps and shows the refused character in a tooltip just under the field's bottom-left corner.
void TxEdit::warnUnencodable(const std::string& character) {
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       QStringLiteral("이 글자는 저장할 수 없습니다: ") + qs(character), this);
}

void TxEdit::insertLimited(const QString& typed) {
    Insertion r = limitInsertion(utf8(textWithoutSelection()), utf8(typed), maxBytes_, charCase_);
    if (!r.unencodable.empty())
        warnUnencodable(r.unencodable);
    else if (r.fit != Insertion::Whole)
        QApplication::beep();
    // insert replaces the selection, matching the text measured by textWithoutSelection.
    if (!r.text.empty()) insert(qs(r.text));
}

void TxEdit::plainKey(QKeyEvent* event) {
    if (!isReadOnly()) {
        if (event->matches(QKeySequence::Paste)) {
            // Only the clipboard's first line is pasted, because the field is single-line.
            insertLimited(qs(std::string(firstLine(utf8(QGuiApplication::clipboard()->text())))));
            event->accept();
            return;
        }
        QString typed = event->text();
        bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && isPrintableText(typed)) {
            Insertion r = limitInsertion(utf8(textWithoutSelection()), utf8(typed), maxBytes_, charCase_);
            // Input that passes unchanged is left to QLineEdit's normal handling. Example: with
            // Upper case, typing "a" yields "A", which differs from the key's text, so "A" is
            // inserted here; the fit is still Whole, so there is no beep.
            if (r.fit == Insertion::Whole && r.text == utf8(typed)) {
                QLineEdit::keyPressEvent(event);
            } else {
                insertLimited(typed);
                event->accept();
            }
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TxEdit::pictureKey(QKeyEvent* event) {
    // before lets textEdited be sent only when the key really changed the text.
    const QString before = text();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ro = isReadOnly();
    // Every key is taken by default; only Esc with nothing to restore and keys that type nothing
    // are handed on.
    event->accept();

    if (event->matches(QKeySequence::Paste)) {
        if (!ro) pastePicture();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // A read-only field copies on Cut instead of cutting.
        if (ro)
            copy();
        else
            cutPicture();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(qs(editor_.selectedText()));
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        editor_.selectAll();
        showEditor();
        return;
    }
    // Undo and Redo are swallowed rather than passed to QLineEdit, whose history would change the
    // text outside the editor.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) return;

    switch (event->key()) {
        case Qt::Key_Backspace:
            if (!ro) editor_.backspace();
            break;
        case Qt::Key_Delete:
            if (!ro) editor_.del();
            break;
        case Qt::Key_Left: editor_.left(shift); break;
        case Qt::Key_Right: editor_.right(shift); break;
        case Qt::Key_Home: editor_.home(shift); break;
        case Qt::Key_End: editor_.end(shift); break;
        case Qt::Key_Escape:
            if (ro || !editor_.escape()) {
                event->ignore();  // nothing to restore: the window gets Esc
                return;
            }
            break;
        default: {
            QString typed = event->text();
            bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (command || !isPrintableText(typed)) {
                event->ignore();
                return;
            }
            if (ro) return;
            // Each code point is typed on its own, so a refused one beeps and the rest still go
            // in.
            for (char32_t c : typed.toUcs4())
                if (editor_.type(c) == KeyOutcome::Refused) QApplication::beep();
        }
    }
    // Reached for movement keys too, so the new caret is shown even when the text is unchanged.
    pictureEdited(before);
}

void TxEdit::pictureEdited(const QString& before) {
    showEditor();
    // textEdited is sent by hand, because the write through QLineEdit::setText emits only
    // textChanged.
    if (text() != before) emit textEdited(text());
}

void TxEdit::pastePicture() {
    const QString before = text();
    editor_.paste(utf8(QGuiApplication::clipboard()->text()));
    pictureEdited(before);
}

void TxEdit::cutPicture() {
    const QString before = text();
    QGuiApplication::clipboard()->setText(qs(editor_.cut()));
    pictureEdited(before);
}

// Shows the editor's text and its caret: a one-character selection, an
// extended selection ending at the caret, or a plain caret past the end.
void TxEdit::showEditor() {
    ++showing_;
    QString t = qs(editor_.text());
    // The text is written only when it differs, which avoids a needless textChanged and a reset of
    // the cursor.
    if (QLineEdit::text() != t) QLineEdit::setText(t);
    int caret = editor_.caret();
    int start = editor_.selectionStart();
    int length = editor_.selectionLength();
    if (editor_.extended()) {
        // The anchor is the end of the selection away from the caret. Example: start 2, length 3,
        // caret 2 gives anchor 5 and setSelection(5, -3), which selects 2 to 5 with the cursor at
        // 2.
        int anchor = caret == start ? start + length : start;
        setSelection(anchor, caret - anchor);
    } else if (length > 0) {
        setSelection(start, length);
    } else {
        deselect();
        // With no selection the caret stands past the last input position.
        setCursorPosition(caret);
    }
    --showing_;
}

void TxEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (kind_ == PictureKind::Input) {
        // Pictures take no composed text; what is committed is typed.
        if (!isReadOnly() && !commit.isEmpty()) {
            // A picture field ignores the preedit string, so nothing is shown while a character is
            // being composed.
            const QString before = text();
            for (char32_t c : commit.toUcs4())
                if (editor_.type(c) == KeyOutcome::Refused) QApplication::beep();
            pictureEdited(before);
        }
        event->accept();
        return;
    }
    if (!isReadOnly() && !commit.isEmpty()) {
        // Numeric fields also take this path. A commit that the limit changes is replaced by a
        // copy of the event with the same preedit, attributes and replacement range, but carrying
        // the trimmed text.
        Insertion r = limitInsertion(utf8(textWithoutSelection()), utf8(commit), maxBytes_, charCase_);
        if (r.text != utf8(commit)) {
            if (!r.unencodable.empty())
                warnUnencodable(r.unencodable);
            else if (r.fit != Insertion::Whole)
                QApplication::beep();
            QInputMethodEvent limited(event->preeditString(), event->attributes());
            limited.setCommitString(qs(r.text), event->replacementStart(), event->replacementLength());
            QLineEdit::inputMethodEvent(&limited);
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

// ---- Focus -------------------------------------------------------------------

void TxEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Qt::FocusReason reason = event->reason();
    // Coming back from another window or a popup menu is not entering the field.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;

    // A mouse click places the caret itself, so it never selects all.
    bool selectAll = autoSelect_ && reason != Qt::MouseFocusReason;
    if (kind_ == PictureKind::Input) {
        editor_.enter(selectAll);
        showEditor();
    } else if (selectAll) {
        QLineEdit::selectAll();
    } else if (hasSelectedText()) {
        deselect();
    }

    QColor window = QApplication::palette().color(QPalette::Base);
    // The focus colour is used only when the field has no colour of its own (white or the
    // palette's base) and nothing is selected after entry.
    if ((color_ == QColor(Qt::white) || color_ == window) && !hasSelectedText()) setColor(focusColor());
}

void TxEdit::focusOutEvent(QFocusEvent* event) {
    Qt::FocusReason reason = event->reason();
    bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    // On leaving, a numeric field writes its text again so it is reformatted before the base
    // handler runs.
    if (leaving && kind_ == PictureKind::Numeric) setText(text());
    QLineEdit::focusOutEvent(event);
    // Only the focus colour is reset, so a colour set while focused stays.
    if (leaving && color_ == focusColor()) setColor(Qt::white);
}

// ---- Mouse -------------------------------------------------------------------

// A click or a drag in a picture field lands on input positions only.
void TxEdit::syncFromMouse() {
    // QLineEdit has placed the cursor or selection freely; the editor snaps it to input positions,
    // and showEditor shows the result.
    if (hasSelectedText()) {
        int start = selectionStart();
        int length = static_cast<int>(selectedText().size());
        // When the cursor is at the selection's start, the selection was made backwards, so its
        // anchor is the end and the length is negative.
        if (cursorPosition() == start)
            editor_.select(start + length, -length);
        else
            editor_.select(start, length);
    } else {
        editor_.placeCaret(cursorPosition());
    }
    showEditor();
}

void TxEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // The editor is synced after the base handler, so it reads the cursor QLineEdit has just set.
    if (kind_ == PictureKind::Input) syncFromMouse();
}

void TxEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (kind_ == PictureKind::Input) syncFromMouse();
}

void TxEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    if (kind_ == PictureKind::Input) syncFromMouse();
}

void TxEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (kind_ != PictureKind::Input) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // The standard menu would edit past the picture; this one goes through it.
    QMenu menu(this);
    // Each action goes through the editor. Cut and Delete need a writable field with a selection,
    // and Paste needs clipboard text; Delete runs the same del() as the Delete key.
    const bool ro = isReadOnly();
    const bool selected = editor_.selectionLength() > 0;
    QAction* cutAction = menu.addAction(QStringLiteral("잘라내기(&T)"), this, [this] { cutPicture(); });
    cutAction->setEnabled(!ro && selected);
    QAction* copyAction = menu.addAction(QStringLiteral("복사(&C)"), this, [this] {
        QGuiApplication::clipboard()->setText(qs(editor_.selectedText()));
    });
    copyAction->setEnabled(selected);
    QAction* pasteAction = menu.addAction(QStringLiteral("붙여넣기(&P)"), this, [this] { pastePicture(); });
    pasteAction->setEnabled(!ro && !QGuiApplication::clipboard()->text().isEmpty());
    QAction* deleteAction = menu.addAction(QStringLiteral("삭제(&D)"), this, [this] {
        const QString before = text();
        editor_.del();
        pictureEdited(before);
    });
    deleteAction->setEnabled(!ro && selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("모두 선택(&A)"), this, [this] {
        editor_.selectAll();
        showEditor();
    });
    // exec blocks until the menu closes; the actions' lambdas run before it returns.
    menu.exec(event->globalPos());
}

}  // namespace qd::controls
