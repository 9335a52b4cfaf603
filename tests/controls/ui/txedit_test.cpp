#include "controls/ui/txedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using qd::controls::TxEdit;

namespace {

// A small window with three fields in tab order; shown and active so that
// focus moves as it does for an operator.
class Form : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QFormLayout(window.get());
        for (const char* caption : {"접수일자", "고객명", "금액"}) {
            auto* edit = new TxEdit;
            layout->addRow(new QLabel(QString::fromUtf8(caption)), edit);
            fields.push_back(edit);
        }
        fields[0]->setTextFormat("9999.99.99");
        fields[2]->setTextFormat("9,999,999");
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Key presses carrying text that no key code names (Hangul).
    static void typeText(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // Keys go to whichever widget has the focus, as they do from the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focused(), key, mods);
    }

    void focus(TxEdit* edit, Qt::FocusReason reason = Qt::TabFocusReason) {
        edit->setFocus(reason);
        ASSERT_EQ(focused(), edit);
    }

    std::unique_ptr<QWidget> window;
    std::vector<TxEdit*> fields;
};

}  // namespace

TEST_F(Form, TypingIntoADatePicture) {
    TxEdit* date = fields[0];
    EXPECT_EQ(date->text(), "    .  .  ");
    EXPECT_EQ(date->maxLength(), 10);
    focus(date);
    QTest::keyClicks(date, "2024");
    EXPECT_EQ(date->text(), "2024.  .  ");
    EXPECT_EQ(date->selectionStart(), 5);  // the caret: the month's first position, selected
    EXPECT_EQ(date->selectedText(), " ");
    QTest::keyClicks(date, ".0105");       // the typed separator is taken
    EXPECT_EQ(date->text(), "2024.01.05");

    QTest::keyClick(date, Qt::Key_Left);
    QTest::keyClick(date, Qt::Key_Left);
    QTest::keyClick(date, Qt::Key_Backspace);  // back over the "." onto the month
    EXPECT_EQ(date->text(), "2024.0 .05");
    QTest::keyClicks(date, "x");               // refused: nothing changes
    EXPECT_EQ(date->text(), "2024.0 .05");

    QTest::keyClick(date, Qt::Key_Escape);     // changed since entry: restored
    EXPECT_EQ(date->text(), "    .  .  ");
}

TEST_F(Form, MouseAndSelectionInAPicture) {
    TxEdit* date = fields[0];
    date->setText("2024.01.05");
    focus(date);
    // A click on the "." between year and month puts the caret on the month.
    int x = 0;
    while (x < date->width() && date->cursorPositionAt(QPoint(x, date->height() / 2)) < 4) ++x;
    ASSERT_EQ(date->cursorPositionAt(QPoint(x, date->height() / 2)), 4);
    QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(x, date->height() / 2));
    EXPECT_EQ(date->selectionStart(), 5);
    EXPECT_EQ(date->selectedText(), "0");

    // Shift+Home selects back to the start; typing blanks the selection first.
    QTest::keyClick(date, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(date->selectedText(), "2024.");
    EXPECT_EQ(date->cursorPosition(), 0);
    QTest::keyClicks(date, "1");
    EXPECT_EQ(date->text(), "1   .01.05");

    // Text committed by an input method is typed position by position.
    QInputMethodEvent commit;
    commit.setCommitString("999가");
    QApplication::sendEvent(date, &commit);
    EXPECT_EQ(date->text(), "1999.01.05");
}

TEST_F(Form, WritingAndReadingPictures) {
    TxEdit* date = fields[0];
    date->setText("20240105");
    EXPECT_EQ(date->text(), "2024.  .  ");
    date->setText("2024.01.05");
    EXPECT_EQ(date->text(), "2024.01.05");
    date->QLineEdit::setText("2023.12.31xyz");  // past the picture: still fitted
    EXPECT_EQ(date->text(), "2023.12.31");

    auto time = std::make_unique<TxEdit>();
    time->setTextFormat("99:99");
    EXPECT_EQ(time->text(), "  :  ");

    TxEdit* amount = fields[2];
    amount->setText("1234567");
    EXPECT_EQ(amount->text(), "1,234,567");
    amount->setTextFormat("99,999,999");  // re-read and written again
    EXPECT_EQ(amount->text(), " 1,234,567");
    amount->setText("-1234");
    EXPECT_EQ(amount->text(), "    -1,234");
    amount->clear();
    EXPECT_EQ(amount->text(), QString(10, ' '));

    amount->setTextFormat("");
    EXPECT_EQ(amount->text(), QString(10, ' '));  // a plain field keeps what it was given
}

TEST_F(Form, NumericFieldFormatsWhenLeft) {
    TxEdit* amount = fields[2];
    focus(amount);
    QTest::keyClicks(amount, "1234567");
    EXPECT_EQ(amount->text(), "1234567");  // a plain field while typing
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), fields[1]);
    EXPECT_EQ(amount->text(), "1,234,567");
}

TEST_F(Form, EnterAndArrowsMoveTheFocus) {
    focus(fields[0]);
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), fields[1]);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(focused(), fields[2]);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), fields[1]);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), fields[2]);

    // Switched off, the keys go on to the window.
    int windowKeys = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++*n;
            return false;
        }
    } counter(&windowKeys);
    window->installEventFilter(&counter);
    fields[2]->setKeyEnter(false);
    fields[2]->setKeyArrow(false);
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), fields[2]);
    EXPECT_EQ(windowKeys, 2);
    window->removeEventFilter(&counter);
}

TEST_F(Form, WindowsOwnKeyHandlerComesFirst) {
    struct TakeEnter : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return;
        }
    } takeEnter;
    fields[1]->installEventFilter(&takeEnter);
    focus(fields[1]);
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), fields[1]);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), fields[2]);
}

TEST_F(Form, MaxLengthCountsBytes) {
    TxEdit* name = fields[1];
    name->setMaxLength(5);
    focus(name);
    typeText(name, QString::fromUtf8("홍길동"));
    EXPECT_EQ(name->text(), QString::fromUtf8("홍길"));  // one byte left: no half syllable
    QTest::keyClicks(name, "AB");
    EXPECT_EQ(name->text(), QString::fromUtf8("홍길A"));

    // Composed Hangul committed by the input method is limited the same way.
    name->setText(QString::fromUtf8("가"));
    name->end(false);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("나다라"));
    QApplication::sendEvent(name, &commit);
    EXPECT_EQ(name->text(), QString::fromUtf8("가나"));

    // Paste is cut to the room left.
    name->clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("서울시\n강남구"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QString::fromUtf8("서울"));

    // A longer text written by the program is kept and can be shortened.
    name->setText(QString::fromUtf8("가나다라마"));
    EXPECT_EQ(name->text(), QString::fromUtf8("가나다라마"));
    name->end(false);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), QString::fromUtf8("가나다라"));
    QTest::keyClicks(name, "A");
    EXPECT_EQ(name->text(), QString::fromUtf8("가나다라"));

    // A character CP949 cannot hold is refused.
    name->setMaxLength(0);
    name->clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("AB😀C"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "AB");
}

TEST_F(Form, FocusColour) {
    const QColor yellow(Qt::yellow), white(Qt::white);
    TxEdit* name = fields[1];

    focus(name);  // empty: yellow while focused
    EXPECT_EQ(name->color(), yellow);
    EXPECT_EQ(name->palette().color(QPalette::Base), yellow);
    press(Qt::Key_Return);
    EXPECT_EQ(name->color(), white);

    name->setText(QString::fromUtf8("홍길동"));
    focus(name);  // auto-select shows the text selected: stays white
    EXPECT_TRUE(name->hasSelectedText());
    EXPECT_EQ(name->color(), white);
    press(Qt::Key_Return);

    name->setAutoSelect(false);
    focus(name);
    EXPECT_EQ(name->color(), yellow);
    press(Qt::Key_Return);

    focus(fields[0]);  // a picture's caret is a one-character selection
    EXPECT_EQ(fields[0]->color(), white);
    press(Qt::Key_Return);

    name->setColor(QColor(0xE0, 0xE0, 0xE0));  // a coloured field keeps its colour
    focus(name);
    EXPECT_EQ(name->color(), QColor(0xE0, 0xE0, 0xE0));
}

TEST_F(Form, EscapeGoesToTheWindowWhenNothingChanged) {
    int escapes = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++*n;
            return false;
        }
    } counter(&escapes);
    window->installEventFilter(&counter);
    fields[0]->setText("2024.01.05");
    focus(fields[0]);
    press(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    QTest::keyClicks(fields[0], "1999");
    press(Qt::Key_Escape);  // restores instead
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(fields[0]->text(), "2024.01.05");
    window->removeEventFilter(&counter);
}

TEST_F(Form, GrabsToPng) {
    fields[0]->setText("2024.01.05");
    fields[1]->setText(QString::fromUtf8("홍길동 (주)퀵서비스"));
    fields[2]->setText("1234567");
    focus(fields[1], Qt::MouseFocusReason);
    window->resize(320, 120);
    EXPECT_TRUE(window->grab().save("/tmp/txedit_form.png"));

    // The date field while typing: the caret is a one-character selection.
    fields[0]->clear();
    focus(fields[0], Qt::MouseFocusReason);
    QTest::keyClicks(fields[0], "202401");
    EXPECT_TRUE(window->grab().save("/tmp/txedit_typing.png"));
}
