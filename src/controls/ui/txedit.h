// The edit field of every window: Enter and the arrow keys move the focus,
// the focused field turns yellow, MaxLength counts CP949 bytes, and a text
// format makes it a numeric field ("9,999,999") or an input picture
// ("9999.99.99", "99:99", "###-##########").
#pragma once

#include "controls/picture.h"
#include "controls/plain_input.h"

#include <QColor>
#include <QLineEdit>
#include <QString>

namespace qd::controls {

class TxEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool KeyEnter READ keyEnter WRITE setKeyEnter)
    Q_PROPERTY(bool KeyArrow READ keyArrow WRITE setKeyArrow)
    Q_PROPERTY(QString TextFormat READ textFormat WRITE setTextFormat)
    Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool AutoSelect READ autoSelect WRITE setAutoSelect)

public:
    // How the input method is set on entering the field: Hangul for Korean
    // text (names, addresses, notes), alphanumeric for numbers, dates, times,
    // codes and telephone numbers.
    enum class ImeMode { Default, Hangul, Alpha };

    explicit TxEdit(QWidget* parent = nullptr);
    ~TxEdit() override;

    static QColor focusColor();  // yellow

    bool keyEnter() const { return keyEnter_; }
    void setKeyEnter(bool on) { keyEnter_ = on; }
    bool keyArrow() const { return keyArrow_; }
    void setKeyArrow(bool on) { keyArrow_ = on; }

    QString textFormat() const { return textFormat_; }
    // Reads the current text under the old format and writes it again under
    // the new one.
    void setTextFormat(const QString& format);
    PictureKind pictureKind() const { return kind_; }

    // Limit in CP949 bytes (a Hangul syllable takes two); 0: no limit. With an
    // input picture it is the picture's length. A text written by the program
    // is not cut; only what the operator types or pastes is limited.
    int maxLength() const;
    void setMaxLength(int bytes);

    // Writes the text: a numeric field formats it, an input picture fits it.
    void setText(const QString& text);
    void clear();

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    // Selects all text when the field is entered other than by a mouse click.
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }

    CharCase charCase() const { return charCase_; }
    void setCharCase(CharCase charCase);

    // A null character shows the text; any other hides it.
    QChar passwordChar() const { return passwordChar_; }
    void setPasswordChar(QChar c);

    ImeMode imeMode() const { return imeMode_; }
    void setImeMode(ImeMode mode);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Validator;

    void pictureKey(QKeyEvent* event);
    void plainKey(QKeyEvent* event);
    void insertLimited(const QString& typed);
    QString textWithoutSelection() const;
    void warnUnencodable(const std::string& character);
    void showEditor();
    void pictureEdited(const QString& before);
    void syncFromMouse();
    void pastePicture();
    void cutPicture();

    bool keyEnter_ = true;
    bool keyArrow_ = true;
    bool autoSelect_ = true;
    QString textFormat_;
    PictureKind kind_ = PictureKind::Plain;
    PictureEditor editor_;
    int maxBytes_ = 0;
    QColor color_;
    CharCase charCase_ = CharCase::Normal;
    QChar passwordChar_;
    ImeMode imeMode_ = ImeMode::Default;
    QString lastText_;    // the text before the edit the validator is judging
    int showing_ = 0;     // >0 while the field writes its own text
    Validator* validator_ = nullptr;

    friend class Validator;
};

}  // namespace qd::controls
