#include "store/ui/fontchoice.h"
#include "store/ui/gridlayout.h"
#include "store/ui/windowplace.h"

#include "store/codec.h"
#include "store/ini.h"
#include "store/winsettings.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace qd;
using namespace qd::ui;

namespace {

class WinSettingsUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qd_winsettings_ui_" + std::to_string(std::random_device{}()));
        log = (root / "LOG").string();
        fs::create_directories(log);
    }
    void TearDown() override { fs::remove_all(root); }

    // A grid of orders: fields TSD00, TSD11, TSD30 with captions, designed widths.
    void makeGrid(QTableView& view, QStandardItemModel& model) {
        model.setColumnCount(3);
        const char* fields[] = {"TSD00", "TSD11", "TSD30"};
        const char* captions[] = {"접수번호", "고객명", "요금"};
        for (int c = 0; c < 3; ++c) {
            model.setHeaderData(c, Qt::Horizontal, QString::fromUtf8(captions[c]));
            model.setHeaderData(c, Qt::Horizontal, fields[c], FieldNameRole);
        }
        model.appendRow({new QStandardItem("240105-0001"), new QStandardItem("홍길동"),
                         new QStandardItem("15,000")});
        view.setModel(&model);
        view.setColumnWidth(0, 100);
        view.setColumnWidth(1, 120);
        view.setColumnWidth(2, 80);
    }
    std::vector<std::string> shownFields(const QTableView& view) {
        std::vector<std::string> out;
        for (const GridColumn& c : currentLayout(&view).columns) out.push_back(c.field);
        return out;
    }
    fs::path root;
    std::string log;
};

Qt::Alignment drawnAlignment(QTableView& view, int row, int column) {
    // What the grid's delegate hands to the style for a cell.
    struct Probe : GridAlignDelegate {
        using GridAlignDelegate::initStyleOption;
    };
    auto* d = static_cast<Probe*>(qobject_cast<GridAlignDelegate*>(view.itemDelegate()));
    if (!d) return {};
    QStyleOptionViewItem opt;
    d->initStyleOption(&opt, view.model()->index(row, column));
    return opt.displayAlignment;
}

}  // namespace

TEST_F(WinSettingsUi, GridLayoutSaveApplyAndReset) {
    {
        QTableView view;
        QStandardItemModel model;
        makeGrid(view, model);
        applyGridLayout(&view, log, "TSDAY5");  // nothing saved yet
        EXPECT_EQ(shownFields(view), (std::vector<std::string>{"TSD00", "TSD11", "TSD30"}));
        EXPECT_EQ(view.font().family(), QStringLiteral("굴림체"));

        // The operator drags the fare column to the front, widens the name,
        // and the window closes.
        view.horizontalHeader()->moveSection(2, 0);
        view.setColumnWidth(1, 200);
        QFont f = view.font();
        f.setPointSize(12);
        view.setFont(f);
        ASSERT_TRUE(saveGridLayout(&view, log, "TSDAY5"));
    }
    {
        QTableView view;
        QStandardItemModel model;
        makeGrid(view, model);
        const std::string path = settingsFile(log, "TSDAY5.INI");
        ini::writeValue(path, "ALI", "0", "R");  // the fare column right-aligned
        applyGridLayout(&view, log, "TSDAY5");
        EXPECT_EQ(shownFields(view), (std::vector<std::string>{"TSD30", "TSD00", "TSD11"}));
        EXPECT_EQ(view.columnWidth(1), 200);
        EXPECT_EQ(view.columnWidth(2), 80);
        EXPECT_EQ(view.font().pointSize(), 12);
        EXPECT_EQ(view.horizontalHeader()->font().pointSize(), 12);
        EXPECT_TRUE(drawnAlignment(view, 0, 2) & Qt::AlignRight);
        EXPECT_TRUE(drawnAlignment(view, 0, 1) & Qt::AlignLeft);

        // Reset from the grid's pop-up menu: the next show keeps the designed order.
        auto [font, reset] = addGridMenu(&view, log, "TSDAY5");
        EXPECT_EQ(font->text(), QString::fromUtf8(kFontMenuText));
        EXPECT_EQ(reset->text(),
                  QStringLiteral("셀순서 초기화 - 이 버튼을 누르고 다시 실행하면 설정한 셀순서가 무시됩니다"));
        reset->trigger();
    }
    {
        QTableView view;
        QStandardItemModel model;
        makeGrid(view, model);
        applyGridLayout(&view, log, "TSDAY5");
        EXPECT_EQ(shownFields(view), (std::vector<std::string>{"TSD00", "TSD11", "TSD30"}));
        EXPECT_EQ(view.columnWidth(1), 120);
    }
}

TEST_F(WinSettingsUi, SavedFieldsTheGridDoesNotHaveArePassedOver) {
    std::ofstream(fs::path(log) / "TSFamous.INI", std::ios::binary)
        << "[VAR]\r\nSTA=GO\r\n[FLD]\r\n0=GONE\r\n1=TSD00\r\n2=TSD11\r\n";
    QTableView view;
    QStandardItemModel model;
    makeGrid(view, model);
    applyGridLayout(&view, log, "TSFamous");
    // Every column still shown once; the known fields went where saved.
    auto shown = shownFields(view);
    EXPECT_EQ(shown[2], "TSD11");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"TSD00", "TSD11", "TSD30"}));
}

TEST_F(WinSettingsUi, WindowPositionRoundTripStaysOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget w;
    w.resize(300, 200);
    w.move(screen.x() + 40, screen.y() + 60);
    w.resize(500, 400);
    ASSERT_TRUE(saveWindowPosition(&w, log, "TSGuestMain3"));

    QWidget back;
    ASSERT_TRUE(restoreWindowPosition(&back, log, "TSGuestMain3", 0, 0, false));
    EXPECT_EQ(back.pos(), QPoint(screen.x() + 40, screen.y() + 60));
    EXPECT_EQ(back.size(), QSize(500, 400));

    QWidget fixed;
    fixed.setFixedSize(250, 150);
    ASSERT_TRUE(restoreWindowPosition(&fixed, log, "TSGuestMain3", 0, 0, false));
    EXPECT_EQ(fixed.size(), QSize(250, 150)) << "only resizable windows take the saved size";

    // A place far off every screen comes back onto the first one.
    savePosition(log, "TSDAY5", screen.bottom() + 500, screen.right() + 500, 400, 500);
    QWidget lost;
    ASSERT_TRUE(restoreWindowPosition(&lost, log, "TSDAY5", 0, 0, false));
    EXPECT_EQ(lost.pos(), QPoint(screen.x() + 10, screen.y() + 100));

    std::ofstream(fs::path(log) / "SLPOSITION.INI", std::ios::binary)
        << "[TSDAY5]\r\nTOP=abc\r\n";
    EXPECT_FALSE(restoreWindowPosition(&lost, log, "TSDAY5", 0, 0, false));
}

TEST_F(WinSettingsUi, WindowColourPaintsBackgroundAndGridTitles) {
    std::ofstream(fs::path(log) / "SLCOLOR.INI", std::ios::binary)
        << "[COLOR]\r\nColorMode=2\r\nColor=7\r\n";
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* view = new QTableView(&w);
    QStandardItemModel model;
    makeGrid(*view, model);
    lay->addWidget(new QLabel(QStringLiteral("배경색"), &w));
    lay->addWidget(view);
    applyWindowColour(&w, log);
    const QColor expect(196, 223, 240);  // palette colour 8
    EXPECT_EQ(w.palette().color(QPalette::Window), expect);
    EXPECT_EQ(view->horizontalHeader()->palette().color(QPalette::Button), expect);
    w.resize(420, 160);
    w.grab().save("/tmp/helpe_colour.png");
}

TEST(FontChoice, ShowsSampleInTheChosenFontAndReturnsIt) {
    TFormSLFont w(QStringLiteral("NanumGothic"), 12);
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 폰트(Font)지정"));
    EXPECT_EQ(w.labelSample->text(), QStringLiteral("현재 지정된 글씨체와 크기입니다"));
    EXPECT_EQ(w.fontSize(), 12);
    EXPECT_EQ(w.labelSample->font().pointSize(), 12);
    EXPECT_GT(w.listBoxFont->count(), 0);

    const auto sixteen = w.listBoxSize->findItems("16", Qt::MatchExactly);
    ASSERT_EQ(sixteen.size(), 1);
    w.listBoxSize->setCurrentItem(sixteen.front());
    EXPECT_EQ(w.fontSize(), 16);
    EXPECT_EQ(w.labelSample->font().pointSize(), 16);
    const int row = w.listBoxFont->count() - 1;
    w.listBoxFont->setCurrentRow(row);
    EXPECT_EQ(w.fontName(), w.listBoxFont->item(row)->text());
    EXPECT_EQ(w.labelSample->font().family(), w.fontName());

    const auto nanum = w.listBoxFont->findItems("NanumGothic", Qt::MatchFixedString);
    if (!nanum.isEmpty()) w.listBoxFont->setCurrentItem(nanum.front());
    w.show();
    w.grab().save("/tmp/helpe_font.png");
}

TEST_F(WinSettingsUi, FontMenuSetsGridAndTitleFont) {
    QTableView view;
    QStandardItemModel model;
    makeGrid(view, model);
    auto [font, reset] = addGridMenu(&view, log, "TSDAY5");
    (void)reset;
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFormSLFont*>(top); d && d->isVisible()) {
                d->listBoxSize->setCurrentRow(d->listBoxSize->count() - 1);  // 20
                d->bitBtnOK->click();
            }
    });
    font->trigger();
    EXPECT_EQ(view.font().pointSize(), 20);
    EXPECT_EQ(view.horizontalHeader()->font().pointSize(), 20);
}
