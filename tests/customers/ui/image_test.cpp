/*
 * Tests the customer picture window. Each case puts a customer's .OLE file (or none) in the office
 * data folder, opens the window through the fixture, and checks what is shown. It also checks what
 * saving writes back, and how pasted, chosen or externally edited pictures replace the old one.
 * The fixture swaps the desktop picture editor for a lambda that only records the path it was
 * given and reports success, so edit requests can be observed without starting anything. Compound
 * files are assembled in memory with CfbBuilder.
 */
#include "customers/ui/image.h"
#include "customers/companion.h"
#include "customers/picture_store.h"
#include "store/folders.h"
#include "support/cfb_builder.h"
#include "support/modal.h"
#include "support/files.h"
#include "support/office.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using qd::customers::ui::TFormSLImage;
using qdtest::readFile;

namespace {

// A picture with enough detail to fill many sectors.
QImage picture(QColor colour, int w = 160, int h = 120) {
    // Lines, text and a pseudo-random lower half keep the encoded file large, since a flat colour
    // would compress to almost nothing; the first test needs a PNG over 4096 bytes.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    for (int i = 0; i < w; i += 7) p.drawLine(i, 0, w - i, h);
    p.drawText(10, 20, QStringLiteral("가나다"));
    p.end();
    // The seed starts at 1, so the noise, and with it the encoded bytes, come out the same on
    // every run.
    unsigned seed = 1;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; x += 2) img.setPixel(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
    return img;
}
// Encodes img in the named Qt image format into memory and returns the raw file bytes, ready to be
// written into a stream or saved as a customer picture.
std::string bytesOf(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out.toStdString();
}
// Little-endian 32-bit encoding, lowest byte first: 0x01020304 gives bytes 04 03 02 01. It is used
// as the size prefix in front of the PNG in the Ole10Native stream.
std::string le32(std::uint32_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    return b;
}

class ImageWindow : public ::testing::Test {
protected:
    // Creates the IMAGE folder that file() points into, and installs an editor hook that remembers
    // the path and reports success.
    void SetUp() override {
        std::filesystem::create_directories(office.data() + "IMAGE");
        qd::customers::ui::setPictureEditor([this](const QString& p) {
            edited = p;
            return true;
        });
    }
    // The hook captures this, so it is cleared before the fixture goes away and a later window
    // cannot write into a destroyed member.
    void TearDown() override { qd::customers::ui::setPictureEditor(nullptr); }
    // Every customer gets the same name and address, so label text such as "가나다 ( 8 )" follows
    // from the number alone. A failing showCustomer is recorded, but the window is still returned
    // and shown.
    std::unique_ptr<TFormSLImage> open(const std::string& number) {
        auto w = std::make_unique<TFormSLImage>(qd::customers::ui::ExtrasPlace{office.prog(), office.data()});
        qd::customers::ui::CustomerBrief c;
        c.number = number;
        c.name = "가나다";
        c.address1 = "서울 중구";
        c.address2 = "1층";
        EXPECT_TRUE(w->showCustomer(c));
        w->show();
        return w;
    }
    // The file the window reads and writes for a customer: number 8 gives <data>IMAGE/M8.OLE.
    std::string file(const std::string& number) const { return office.data() + "IMAGE/M" + number + ".OLE"; }
    qdtest::Office office;
    QString edited;
};

// The picture sits length-prefixed in Ole10Native, beside two other streams of 80 and 5000 bytes.
// The window must decode it, and saving without a change must leave every byte of the compound
// file as it was.
TEST_F(ImageWindow, anOlderObjectFileIsShownFromItsFragmentedStreamAndKeptWhenSaved) {
    const std::string png = bytesOf(picture(Qt::yellow), "PNG");
    // Guards the test's premise: the PNG must be larger than 4096 bytes.
    ASSERT_GT(png.size(), 4096u);
    qdtest::CfbBuilder b;
    b.add("\x01" "CompObj", std::string(80, 'c'));
    b.add("\x01" "Ole10Native", le32(static_cast<std::uint32_t>(png.size())) + png);
    b.add("Other", std::string(5000, 'o'));
    const std::string old = b.build();
    std::ofstream(file("8"), std::ios::binary) << old;
    auto w = open("8");
    EXPECT_EQ(w->LabelName->text(), QStringLiteral("가나다 ( 8 )"));
    EXPECT_EQ(w->LabelAddress->text(), QStringLiteral("서울 중구 1층"));
    ASSERT_FALSE(w->OleContainer->pixmap().isNull());
    EXPECT_TRUE(w->LabelCannotShow->isHidden());
    EXPECT_TRUE(w->CheckBoxFit->isChecked());
    w->grab().save("/tmp/cust2_image_old.png");
    // With fit unchecked, the pixmap keeps the picture's own 160 by 120 size.
    w->CheckBoxFit->setChecked(false);
    EXPECT_EQ(w->OleContainer->pixmap().size(), QSize(160, 120));
    // F12 saves. Since nothing changed, the file must be byte-identical and the stat for customer
    // 8 must be 'C'.
    QTest::keyClick(w.get(), Qt::Key_F12);
    EXPECT_EQ(readFile(file("8")), old);
    EXPECT_EQ(qd::pictureStat(office.data(), "8"), 'C');
}

// A compound file holding only a CONTENTS stream has nothing the window can decode, so the
// cannot-show label appears and F12 leaves the file alone. In a second window, bytes that are no
// image are refused, while a BMP is accepted and re-encoded before storing.
TEST_F(ImageWindow, aFileThatCannotBeShownSaysSoAndOnlyAChosenPictureReplacesIt) {
    qdtest::CfbBuilder b;
    b.add("CONTENTS", std::string(300, 'x'));
    const std::string old = b.build();
    std::ofstream(file("9"), std::ios::binary) << old;
    {
        auto w = open("9");
        EXPECT_FALSE(w->LabelCannotShow->isHidden());
        w->grab().save("/tmp/cust2_image_cannot.png");
        QTest::keyClick(w.get(), Qt::Key_F12);
        EXPECT_EQ(readFile(file("9")), old);
    }
    {
        // Bytes that are no picture change nothing.
        auto w = open("9");
        EXPECT_FALSE(w->takePicture(QByteArray("no picture")));
        EXPECT_FALSE(w->hasNewPicture());
        // A chosen BMP is stored as PNG.
        ASSERT_TRUE(w->takePicture(QByteArray::fromStdString(bytesOf(picture(Qt::green), "BMP"))));
        EXPECT_TRUE(w->LabelCannotShow->isHidden());
        EXPECT_TRUE(w->save());
    }
    const auto stored = qd::readCustomerPicture(office.data(), "9");
    // A PNG file begins with one signature byte followed by the letters PNG, so bytes 1 to 3
    // reveal the stored format.
    EXPECT_EQ(stored.bytes.substr(1, 3), "PNG");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(stored.bytes)).size(), QSize(160, 120));
}

// Customer 10 has no file, so saving writes nothing, and a picture pasted with Ctrl+V is dropped
// by Escape. Only the second window's paste followed by save creates the file, at the pasted 90 by
// 60 size.
TEST_F(ImageWindow, withoutAPictureNothingIsWrittenAndAPastedOneIsStored) {
    {
        auto w = open("10");
        EXPECT_TRUE(w->OleContainer->pixmap().isNull());
        EXPECT_TRUE(w->LabelCannotShow->isHidden());
        EXPECT_TRUE(w->save());
        EXPECT_FALSE(std::filesystem::exists(file("10")));
        QApplication::clipboard()->setImage(picture(Qt::cyan, 90, 60));
        QTest::keyClick(w.get(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(w->hasNewPicture());
        // Cancelling drops it.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(std::filesystem::exists(file("10")));
    }
    auto w = open("10");
    w->paste();
    EXPECT_TRUE(w->save());
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(readFile(file("10")))).size(), QSize(90, 60));
}

// F8 hands the editor hook a copy of the stored JPEG in a private folder. The window watches that
// copy, and once the copy is replaced, the new 200 by 100 picture counts as a change that F12
// stores.
TEST_F(ImageWindow, theEditorsSavedCopyComesBackAndIsStored) {
    const std::string jpeg = bytesOf(picture(Qt::red), "JPG");
    qd::saveCustomerPicture(office.data(), "11", jpeg);
    auto w = open("11");
    QTest::keyClick(w.get(), Qt::Key_F8);
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited, w->editCopy());
    // Never a name in the shared temporary folder that another user could
    // foresee: a folder of the program's own, closed to everybody else.
    const QString folder = QFileInfo(edited).absolutePath();
    EXPECT_NE(folder, QDir(QDir::tempPath()).absolutePath());
    // No group or other permission bit may be set on the folder holding the copy.
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions{});
    EXPECT_EQ(QImage(edited).size(), QSize(160, 120));
    EXPECT_FALSE(w->hasNewPicture());
    // The editor writes a new file and renames it over the copy.
    const QString tmp = edited + ".new";
    ASSERT_TRUE(picture(Qt::blue, 200, 100).save(tmp, "PNG"));
    // rename swaps a different file in under the same path. The window must notice this, not just
    // writes into the file it first saw.
    ASSERT_EQ(std::rename(tmp.toLocal8Bit().constData(), edited.toLocal8Bit().constData()), 0);
    // Noticing the change is asynchronous, so the test polls for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w->hasNewPicture(), 5000);
    EXPECT_EQ(w->OleContainer->pixmap().isNull(), false);
    w->grab().save("/tmp/cust2_image_edited.png");
    QTest::keyClick(w.get(), Qt::Key_F12);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(readFile(file("11")))).size(), QSize(200, 100));
    EXPECT_FALSE(QFile::exists(edited));  // the copy goes with the window's close
}

// A shell script in a folder whose name has a blank is configured as the editor. It writes its
// argument count and arguments, each followed by '|', to a temporary file and moves it into place,
// so the poll below never reads a half-written file.
TEST_F(ImageWindow, thePcsPictureEditorIsRunWithTheFileAsItsOneArgumentAndAFailureIsTold) {
    // An editor in a folder with a blank in its name, writing down its arguments.
    const std::string bin = office.root() + "/my tools";
    std::filesystem::create_directories(bin);
    const std::string editorPath = bin + "/edit pic";
    const std::string argsFile = office.root() + "/args.txt";
    std::ofstream(editorPath) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << argsFile << ".tmp'\n"
                              << "mv '" << argsFile << ".tmp' '" << argsFile << "'\n";
    std::filesystem::permissions(editorPath, std::filesystem::perms::owner_all);
    auto w = open("12");
    // The editor button opens a modal dialog; the handler puts the program into its first line
    // edit and confirms with Return.
    auto setEditor = [&](const std::string& program) {
        qdtest::onModal([program](QWidget* m) {
            auto* box = m->findChild<QLineEdit*>();
            ASSERT_NE(box, nullptr);
            box->setText(QString::fromStdString(program));
            QTest::keyClick(box, Qt::Key_Return);
        });
        w->BitBtnEditor->click();
    };
    setEditor(editorPath);
    EXPECT_EQ(qd::pictureEditorProgram(qd::programLog(office.prog())), editorPath);
    QTest::keyClick(w.get(), Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(argsFile), 5000);
    // "1|" followed by the copy's path shows that exactly one argument arrived, the copy path, and
    // that the blank in the editor's folder did not split anything.
    EXPECT_EQ(readFile(argsFile), "1|" + w->editCopy().toStdString() + "|");
    EXPECT_TRUE(edited.isEmpty());  // the desktop's program was not asked

    struct Case {
        std::string program;
        bool desktopStarts;
        const char* told;
    };
    // Each case pairs an editor setting and the hook's answer with the text the following modal
    // must contain after F8: a program that does not exist, and an empty setting where the hook
    // also reports failure.
    for (const Case& c : {Case{office.root() + "/없는 프로그램", true, "그림 편집 프로그램을 시작할 수 없습니다"},
                          Case{"", false, "그림을 열 프로그램이 없습니다"}}) {
        SCOPED_TRACE(c.told);
        setEditor(c.program);
        qd::customers::ui::setPictureEditor([&c](const QString&) { return c.desktopStarts; });
        QString told;
        qdtest::onModal([&told](QWidget* m) {
            told = qdtest::labelsOf(m);
            QTest::keyClick(m, Qt::Key_Return);
        });
        QTest::keyClick(w.get(), Qt::Key_F8);
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
    }
    w->grab().save("/tmp/cust2_image_editor.png");
}

// The shared window is non-modal and stays on top, and the same pointer comes back for each call.
// Reopening for the same customer keeps an unsaved picture. Switching to another customer first
// asks, naming the previous customer; answering with Return stores the picture to customer 31's
// file and shows customer 32 with nothing new and no file.
TEST_F(ImageWindow, theSharedWindowAsksBeforeAChangedPictureIsLeftForTheNextCustomer) {
    const qd::customers::ui::ExtrasPlace place{office.prog(), office.data()};
    qd::customers::ui::CustomerBrief a, b;
    a.number = "31";
    a.name = "가";
    b.number = "32";
    b.name = "나";
    TFormSLImage* w = qd::customers::ui::showSharedPicture(place, a);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(w->takeImage(picture(Qt::magenta, 40, 30)));
    // The same customer again keeps what was brought.
    EXPECT_EQ(qd::customers::ui::showSharedPicture(place, a), w);
    EXPECT_TRUE(w->hasNewPicture());
    QString asked;
    qdtest::onModal([&asked](QWidget* m) {
        asked = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_EQ(qd::customers::ui::showSharedPicture(place, b), w);
    EXPECT_TRUE(asked.contains(QStringLiteral("가"))) << asked.toStdString();
    EXPECT_EQ(w->LabelName->text(), QStringLiteral("나 ( 32 )"));
    EXPECT_FALSE(w->hasNewPicture());
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(readFile(file("31")))).size(), QSize(40, 30));
    EXPECT_FALSE(std::filesystem::exists(file("32")));
    w->close();
}

}  // namespace
