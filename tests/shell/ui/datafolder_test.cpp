// The data folder window at a first start: making a new data folder sets it
// for this PC, a second PC takes the same folder with "use", and an empty
// folder is refused with the message while the window stays open.
#include "shell/ui/datafolder.h"

#include "shell/startup.h"
#include "store/folders.h"
#include "support/modal.h"
#include "support/office.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qd;
using qd::shell::ui::TFormSLDataFolder;

TEST(DataFolderWindow, MakeOnOnePcUseOnTheOtherRefuseAnEmptyFolder) {
    qdtest::Office pc1({.data = false});
    const std::string pc2 = pc1.root() + "/pc2/";
    std::filesystem::create_directories(pc2);
    const QString shared = QString::fromStdString(pc1.root() + "/shared");

    TFormSLDataFolder first(pc1.prog());
    first.EditFolder->setText(shared);
    first.RadioMake->setChecked(true);
    ASSERT_TRUE(first.apply());
    EXPECT_TRUE(shell::MainTables::dataFolderHasTables(dataFolderOf(pc1.prog())));

    // An empty folder on the second PC: refused, said why.
    const std::string empty = pc1.root() + "/empty";
    std::filesystem::create_directories(empty);
    TFormSLDataFolder second(pc2);
    second.EditFolder->setText(QString::fromStdString(empty));
    second.RadioUse->setChecked(true);
    QString said;
    qdtest::onModal([&](QWidget* w) {
        said = qdtest::labelsOf(w);
        w->close();
    });
    EXPECT_FALSE(second.apply());
    EXPECT_TRUE(said.contains(QStringLiteral("자료 테이블이 없습니다"))) << said.toStdString();
    EXPECT_NE(dataFolderOf(pc2), dataFolderOf(pc1.prog()));

    second.EditFolder->setText(shared);
    ASSERT_TRUE(second.apply());
    EXPECT_EQ(dataFolderOf(pc2), dataFolderOf(pc1.prog()));
    EXPECT_EQ(second.chosenFolder(), dataFolderOf(pc2));
}

}  // namespace
