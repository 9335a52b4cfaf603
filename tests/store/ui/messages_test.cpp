#include "store/ui/messages.h"
#include "support/modal.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using qd::ui::MessageWindow;

namespace {

// Runs act on the next modal window once it is shown (the code under test
// sits in exec() meanwhile). Gives up after about two seconds.
using qdtest::onModal;

QString labelText(QWidget* w) { return w->findChild<QLabel*>("LabelMessage")->text(); }

QWidget* focusOf(QWidget* w) { return w->focusWidget() ? w->focusWidget() : w; }

struct Seen {
    QString title, text, yes, no, ok;
};

Seen look(QWidget* w, const char* png) {
    Seen s;
    s.title = w->windowTitle();
    s.text = labelText(w);
    if (auto* b = w->findChild<QPushButton*>("BitBtnYes")) s.yes = b->text();
    if (auto* b = w->findChild<QPushButton*>("BitBtnNo")) s.no = b->text();
    if (auto* b = w->findChild<QPushButton*>("BitBtnOK")) s.ok = b->text();
    w->grab().save(QString("/tmp/") + png);
    return s;
}

}  // namespace

TEST(MessageWindows, InformShowsTheTextAndClosesWithEnterOrEsc) {
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        Seen seen;
        bool closed = false;
        onModal([&](QWidget* w) {
            seen = look(w, "qd_inform.png");
            QTest::keyClick(focusOf(w), static_cast<Qt::Key>(key));
            closed = !w->isVisible();
        });
        qd::ui::inform(QStringLiteral("자료를 저장하였습니다.\r\rC:\\QUICK\\DATA\\TBM.DBF"));
        EXPECT_TRUE(closed) << key;
        EXPECT_EQ(seen.ok, QStringLiteral("     확인[Esc]"));
        EXPECT_EQ(seen.text, QStringLiteral("자료를 저장하였습니다.\n\nC:/QUICK/DATA/TBM.DBF"));
    }
}

// A table's failure handed to the message window as the engine wrote it
// is shown in Korean.
TEST(MessageWindows, AnEngineFailureIsShownInKorean) {
    Seen seen;
    onModal([&](QWidget* w) {
        seen = look(w, "qd_inform_engine.png");
        w->close();
    });
    qd::ui::inform(QStringLiteral("삭제하지 못했습니다: Record 76 of /data/SLFRONT.DBF is in use by another user; please try again."));
    EXPECT_EQ(seen.text, QStringLiteral("삭제하지 못했습니다: 다른 컴퓨터에서 이 자료(SLFRONT.DBF 76번)를 고치고 있어 "
                                        "작업하지 못했습니다. 잠시 후 다시 하십시오."));
}

TEST(MessageWindows, AskAnswersByKey) {
    struct Case { int key; Qt::KeyboardModifiers mods; bool yes; } cases[] = {
        {Qt::Key_Y, Qt::NoModifier, true},
        {Qt::Key_N, Qt::NoModifier, false},
        {Qt::Key_Return, Qt::NoModifier, true},  // yes is the default button
        {Qt::Key_Escape, Qt::NoModifier, false},
        {Qt::Key_N, Qt::AltModifier, false},     // the buttons' mnemonics
        {Qt::Key_Y, Qt::AltModifier, true},
    };
    for (const auto& c : cases) {
        Seen seen;
        onModal([&](QWidget* w) {
            seen = look(w, "qd_ask.png");
            QApplication::setActiveWindow(w);
            QTest::keyClick(focusOf(w), static_cast<Qt::Key>(c.key), c.mods);
        });
        bool answer = qd::ui::ask(QStringLiteral("선택한 자료를 삭제하시겠습니까 ?"));
        EXPECT_EQ(answer, c.yes) << c.key;
        EXPECT_EQ(seen.yes, QStringLiteral("    예 ( &Y )"));
        EXPECT_EQ(seen.no, QStringLiteral("   아니오( &N )"));
        EXPECT_EQ(seen.text, QStringLiteral("선택한 자료를 삭제하시겠습니까 ?"));
    }
}

TEST(MessageWindows, AskAnswersByButton) {
    for (const char* name : {"BitBtnYes", "BitBtnNo"}) {
        onModal([&](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>(name), Qt::LeftButton); });
        EXPECT_EQ(qd::ui::ask(QStringLiteral("계속하시겠습니까 ?")), QString(name) == "BitBtnYes") << name;
    }
}

TEST(MessageWindows, DatabaseFailureAsksWhetherToStop) {
    struct Case { bool ask; int key; bool stop; } cases[] = {
        {true, Qt::Key_N, true},        // no: stop the work
        {true, Qt::Key_Y, false},       // yes: ignore and go on
        {false, Qt::Key_Escape, true},  // information only
    };
    for (const auto& c : cases) {
        Seen seen;
        onModal([&](QWidget* w) {
            seen = look(w, c.ask ? "qd_dbfail_ask.png" : "qd_dbfail.png");
            QTest::keyClick(focusOf(w), static_cast<Qt::Key>(c.key));
        });
        EXPECT_EQ(qd::ui::databaseFailure(c.ask), c.stop);
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("데이타베이스파일의 조작에 문제가 발생하였습니다.\n\n")));
        EXPECT_TRUE(seen.text.contains(QStringLiteral("홈페이지-수리센터로\n보내주시면 신속한 문제해결이 가능합니다.\n\n")));
        EXPECT_EQ(seen.text.endsWith(QStringLiteral("문제발생을 무시하고 계속작업을 하시겠습니까 ?")), c.ask);
        EXPECT_EQ(seen.yes.isEmpty(), !c.ask);
    }
}

TEST(MessageWindows, HelpPageThatCannotOpenSaysSo) {
    Seen seen;
    onModal([&](QWidget* w) {
        seen = look(w, "qd_help.png");
        QTest::keyClick(focusOf(w), Qt::Key_Escape);
    });
    qd::ui::helpPage(QUrl());
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("인터넷을 통한 도움말자료실에 연결이 안됩니다.\n\n")));
}
