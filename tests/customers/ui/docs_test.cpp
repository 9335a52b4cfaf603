#include "customers/ui/docs.h"
#include "controls/ui/txedit.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/modal.h"
#include "support/files.h"
#include "support/office.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using qd::customers::ui::TFormSLDoc;
using qdtest::labelsOf;
using qdtest::onModal;

namespace {

class DocWindow : public ::testing::Test {
protected:
    void SetUp() override {
        folder = office.data() + "DOCRUN";
        fs::create_directories(folder);
        fs::create_directories(office.root() + "/home");
        qd::customers::ui::setDocumentOpener([this](const QString& p) {
            opened.push_back(p.toStdString());
            return true;
        });
    }
    void TearDown() override { qd::customers::ui::setDocumentOpener(nullptr); }
    std::unique_ptr<TFormSLDoc> open() {
        qd::customers::ui::CustomerBrief c;
        c.number = "3";
        c.name = "가나 다";
        auto w = std::make_unique<TFormSLDoc>(qd::customers::ui::ExtrasPlace{office.prog(), office.data()}, c);
        EXPECT_TRUE(w->start());
        w->show();
        return w;
    }
    std::string chosen(const std::string& name, const std::string& bytes) {
        const std::string p = office.root() + "/home/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    qdtest::Office office;
    std::string folder;
    std::vector<std::string> opened;
};

TEST_F(DocWindow, storedDocumentsShowWhetherTheirFileIsThereAndOpenWithTheDesktop) {
    {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::Documents, office.data(), true);
        std::vector<qd::DocumentRow> rows(qd::kDocumentRows);
        rows[0] = {"계약서", "가나다_계약서.hwp"};
        rows[1] = {"없는것", "가나다_없음.xls"};
        rows[2] = {"밖", "../../etc/passwd"};
        qd::saveDocuments(t, "3", rows);
    }
    std::ofstream(folder + "/가나다_계약서.hwp") << "x";
    auto w = open();
    EXPECT_EQ(w->documents(), 3);
    EXPECT_EQ(w->LabelPath->text().toStdString(), folder);
    EXPECT_TRUE(w->ButtonView[0]->isEnabled());
    EXPECT_FALSE(w->ButtonView[1]->isEnabled());
    EXPECT_TRUE(w->EditFile[1]->styleSheet().contains("red"));
    EXPECT_FALSE(w->ButtonView[2]->isEnabled());
    w->grab().save("/tmp/cust2_docs.png");
    w->ButtonView[0]->click();
    w->viewRow(3);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], folder + "/가나다_계약서.hwp");
}

TEST_F(DocWindow, attachingAsksBeforeReplacingAndSavingStoresTheRowsInOrder) {
    auto w = open();
    w->attachFile(2, QString::fromStdString(chosen("계약서.hwp", "v1")));
    EXPECT_EQ(w->EditFile[1]->text(), QStringLiteral("가나다_계약서.hwp"));
    EXPECT_EQ(w->EditDesc[1]->text(), QStringLiteral("계약서"));
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서.hwp"), "v1");
    // A different file of the same name: the operator keeps the old one.
    QString asked;
    onModal([&asked](QWidget* m) {
        asked = labelsOf(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    w->EditDesc[4]->setText(QStringLiteral("새 계약"));
    w->attachFile(5, QString::fromStdString(chosen("계약서.hwp", "v2")));
    EXPECT_TRUE(asked.contains(QStringLiteral("가나다_계약서.hwp"))) << asked.toStdString();
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서.hwp"), "v1");
    EXPECT_EQ(w->EditFile[4]->text(), QStringLiteral("가나다_계약서 (2).hwp"));
    EXPECT_EQ(w->EditDesc[4]->text(), QStringLiteral("새 계약"));
    EXPECT_EQ(qdtest::readFile(folder + "/가나다_계약서 (2).hwp"), "v2");
    QTest::keyClick(w.get(), Qt::Key_F12);
    EXPECT_EQ(w->documents(), 2);
    qd::store::Table t;
    qd::openTable(t, qd::TableId::Documents, office.data(), false);
    const auto rows = qd::loadDocuments(t, "3");
    EXPECT_EQ(rows[0].file, "가나다_계약서.hwp");
    EXPECT_EQ(rows[1].file, "가나다_계약서 (2).hwp");
    EXPECT_EQ(rows[1].description, "새 계약");

    // A copy that cannot be made is told and fills no row.
    const std::string unreadable = office.root() + "/home/폴더.hwp";
    std::filesystem::create_directories(unreadable);
    QString told;
    onModal([&told](QWidget* m) {
        told = labelsOf(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    w->attachFile(6, QString::fromStdString(unreadable));
    EXPECT_TRUE(told.contains(QStringLiteral("복사할 수 없습니다"))) << told.toStdString();
    EXPECT_TRUE(w->EditFile[5]->text().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/가나다_폴더.hwp"));
}

// Two PCs with the customer's documents open at once: each save adds and
// removes its own rows on the list as stored, so neither drops the other's.
TEST_F(DocWindow, twoPcsAttachingAndRemovingKeepEachOthersRows) {
    {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::Documents, office.data(), true);
        qd::saveDocuments(t, "3", {{"옛 문서", "가나다_옛.hwp"}, {"견적", "가나다_견적.xls"}});
    }
    auto a = open();
    auto b = open();
    a->attachFile(3, QString::fromStdString(chosen("계약서.hwp", "A")));
    a->clearRow(1);  // PC A removes the old document
    a->save();
    b->attachFile(3, QString::fromStdString(chosen("도면.pdf", "B")));
    b->EditDesc[1]->setText(QStringLiteral("견적서"));  // PC B renames the estimate
    b->save();
    EXPECT_EQ(b->documents(), 3);

    qd::store::Table t;
    qd::openTable(t, qd::TableId::Documents, office.data(), false);
    std::vector<std::string> stored;
    for (const qd::DocumentRow& r : qd::loadDocuments(t, "3"))
        if (!r.file.empty()) stored.push_back(r.description + "|" + r.file);
    EXPECT_EQ(stored, (std::vector<std::string>{"견적서|가나다_견적.xls", "계약서|가나다_계약서.hwp",
                                                "도면|가나다_도면.pdf"}));
    EXPECT_EQ(qd::documentCount(t, "3"), 3);

    // A list filled meanwhile by the other PC: the row that does not fit is told.
    auto c = open();
    {
        qd::store::Table other;
        qd::openTable(other, qd::TableId::Documents, office.data(), false);
        std::vector<qd::DocumentRow> rows = qd::loadDocuments(other, "3");
        for (int i = 3; i < qd::kDocumentRows; ++i) rows[i] = {"", "남" + std::to_string(i) + ".txt"};
        qd::saveDocuments(other, "3", rows);
    }
    c->attachFile(4, QString::fromStdString(chosen("열번째.txt", "C")));
    QString told;
    onModal([&told](QWidget* m) {
        told = labelsOf(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    c->save();
    EXPECT_TRUE(told.contains(QStringLiteral("가나다_열번째.txt"))) << told.toStdString();
    EXPECT_EQ(qd::documentCount(t, "3"), qd::kDocumentRows);
}

TEST_F(DocWindow, theFolderSettingProposesTheDataFoldersDocrunAndIsReadAgain) {
    auto w = open();
    EXPECT_TRUE(w->ButtonSettings->isEnabled());  // passwords off: every right
    onModal([this](QWidget* m) {
        auto* s = qobject_cast<qd::customers::ui::TFormSLDocPath*>(m);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->EditPath->text().toStdString(), office.data() + "DOCRUN");
        s->EditPath->setText(QString::fromStdString(office.root() + "/docs"));
        QTest::keyClick(s, Qt::Key_F12);
    });
    w->ButtonSettings->click();
    EXPECT_EQ(w->folder(), office.root() + "/docs");
    EXPECT_EQ(w->LabelPath->text().toStdString(), office.root() + "/docs");
}

TEST_F(DocWindow, aCustomerNotSavedYetGetsNoExtrasWindow) {
    qd::customers::ui::CustomerBrief c;
    c.name = "새 고객";
    QString told;
    onModal([&told](QWidget* m) {
        told = labelsOf(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    EXPECT_EQ(qd::customers::ui::openDocuments(nullptr, {office.prog(), office.data()}, c), 0);
    EXPECT_TRUE(told.contains(QStringLiteral("고객번호가 없습니다"))) << told.toStdString();
    qd::store::Table t;
    qd::openTable(t, qd::TableId::Documents, office.data(), false);
    EXPECT_EQ(t.count(), 0);
}

}  // namespace
