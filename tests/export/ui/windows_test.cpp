#include "export/places_importer.h"
#include "export/ui/dbf2excel.h"
#include "export/ui/excel2dbf.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/ui/progress.h"
#include "support/modal.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qd::sheet;
using qd::sheet::ui::TFormDBF2Excel;
using qd::sheet::ui::TFormExcel2DBF;

namespace {

// Answers the modal windows that come up while the code under test runs:
// each one is handed to act (by object name), which returns whether it dealt
// with it. Messages are recorded.
class ModalDriver {
public:
    std::function<void(QWidget*)> act;
    QStringList seen;  // "name: text" of every message window
    ModalDriver() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // A window at the address of an earlier one is a new window: mark each.
            if (!w || w->property("qdSeen").toBool()) return;
            w->setProperty("qdSeen", true);
            if (w->objectName().startsWith("FormInform") || w->objectName().startsWith("FormAsk"))
                seen << w->objectName() + ": " + qdtest::labelsOf(w);
            act(w);
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

void press(QWidget* w, const char* button) { w->findChild<QPushButton*>(button)->click(); }

std::vector<std::vector<std::string>> cellTexts(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    for (const Row& r : readXlsx(path).rows) {
        out.emplace_back();
        for (const Cell& c : r) out.back().push_back(c.text);
    }
    return out;
}

struct Folder {
    qdtest::TempDir dir;
    std::string prog = dir.path() + "/prog/";
    Folder() { std::filesystem::create_directories(prog + "LOG"); }
};

TEST(DBF2Excel, ChosenColumnsGoToTheTargetAndTheChoiceIsKeptPerKey) {
    Folder f;
    const std::string table = f.dir.file("PLACES.DBF");
    qdtest::createPlaces(table);
    {
        qdtest::PlacesImporter seed(table);
        seed.store(ImportMode::Skip, {"=SUM(A1)", "5000"});
        seed.store(ImportMode::Skip, {"공항", "12000"});
    }
    qd::store::Table t;
    t.open(table);
    TFormDBF2Excel::Request req;
    req.kind = SourceKind::Dbf;
    req.key = "Places.TXT";
    req.table = &t;
    req.columns = {{"NAME", "상호"}, {"FARE", "요금"}};
    req.targetFile = f.dir.file("out/places.xlsx");  // its folder is made
    req.programFolder = f.prog;
    {
        TFormDBF2Excel w(req);
        EXPECT_EQ(w.countText(), "해당자료가 2개 존재합니다");
        w.list(0)->setCurrentText("요금");
        w.list(2)->setCurrentText("상호");
        QString opened;
        w.openFile = [&](const QString& p) { opened = p; };
        ModalDriver d;
        d.act = [](QWidget* m) {
            if (m->objectName() == "FormAsk") press(m, "BitBtnYes");
        };
        QTest::keyClick(&w, Qt::Key_F6);
        ASSERT_EQ(d.seen.size(), 1);
        EXPECT_TRUE(d.seen[0].contains("작업을 정상적으로 완료하였습니다.")) << d.seen[0].toStdString();
        EXPECT_EQ(opened.toStdString(), req.targetFile);
        w.grab().save("/tmp/dbf2excel.png");
        w.reject();
    }
    EXPECT_EQ(cellTexts(req.targetFile),
              (std::vector<std::vector<std::string>>{{"요금", "상호"}, {"5000", " =SUM(A1)"}, {"12000", "공항"}}));
    const std::string ini = f.prog + "LOG/DBF2XLS.INI";
    EXPECT_EQ(qd::ini::readValue(ini, "Places", "F01"), "요금");
    EXPECT_EQ(qd::ini::readValue(ini, "Places", "F02"), "");
    EXPECT_EQ(qd::ini::readValue(ini, "Places", "F03"), "상호");
    TFormDBF2Excel again(req);
    EXPECT_EQ(again.list(0)->currentText(), "요금");
    EXPECT_EQ(again.list(1)->currentText(), "");
    EXPECT_EQ(again.list(2)->currentText(), "상호");
    again.reject();
}

TEST(DBF2Excel, AListsTableFileGoesOutInTheListsOrderAndFilter) {
    Folder f;
    qd::setProgramFolder(f.prog);
    const std::string table = f.dir.file("PLACES.DBF");
    qdtest::createPlaces(table);
    {
        qdtest::PlacesImporter seed(table);
        for (const char* name : {"시청", "병원", "공항"}) seed.store(ImportMode::Skip, {name, "1000"});
    }
    const std::string out = f.dir.file("chosen.xlsx");
    QString proposed, count;
    ModalDriver d;
    d.act = [&](QWidget* m) {
        if (m->objectName() == "FormDBF2Excel") {
            count = static_cast<TFormDBF2Excel*>(m)->countText();
            QTimer::singleShot(0, m, [m] { QTest::keyClick(m, Qt::Key_F6); });
        } else if (auto* fd = qobject_cast<QFileDialog*>(m)) {
            proposed = fd->selectedFiles().value(0);
            fd->selectFile(QString::fromStdString(out));
            QTimer::singleShot(0, fd, [fd] { QMetaObject::invokeMethod(fd, "accept"); });
        } else if (m->objectName() == "FormAsk") {
            press(m, "BitBtnNo");
            QTimer::singleShot(0, [] {
                if (auto* w = QApplication::activeModalWidget()) w->close();
            });
        }
    };
    qd::sheet::ui::exportTableFile(nullptr, table, "NAME", "NAME <> \"병원\"", "Places", {{"NAME", "상호"}});
    qd::setProgramFolder("");
    EXPECT_EQ(count, "해당자료가 2개 존재합니다");
    EXPECT_TRUE(proposed.contains("/DOC/NORVEX-PLACES-")) << proposed.toStdString();
    EXPECT_EQ(cellTexts(out), (std::vector<std::vector<std::string>>{{"상호"}, {"공항"}, {"시청"}}));
}

TEST(DBF2Excel, ACancelMidwayOffersThePartialFileAndNeverSaysDone) {
    Folder f;
    std::vector<std::vector<std::string>> rows = {{"번호", "이름"}};
    for (int i = 1; i <= 200000; ++i) rows.push_back({std::to_string(i), "고객" + std::to_string(i)});
    const int oldSlice = qd::ui::JobRunner::sliceMs();
    qd::ui::JobRunner::setSliceMs(1);
    for (bool keep : {false, true}) {
        TFormDBF2Excel::Request req;
        req.kind = SourceKind::Adv;
        req.key = "SLCID";
        req.rows = rows;
        req.targetFile = f.dir.file(keep ? "kept.xlsx" : "dropped.xlsx");
        req.programFolder = f.prog;
        TFormDBF2Excel w(req);
        w.openFile = [](const QString&) {};
        ModalDriver d;
        d.act = [&](QWidget* m) {
            if (m->objectName() == "FormProgress" && m->findChild<QGroupBox*>()->title() == kCopyCaption)
                QTimer::singleShot(5, m, [m] { QTest::keyClick(m, Qt::Key_F12); });
            if (m->objectName() == "FormAsk") press(m, keep && d.seen.size() == 1 ? "BitBtnYes" : "BitBtnNo");
        };
        w.exportNow();
        w.reject();
        for (const QString& s : d.seen) EXPECT_FALSE(s.contains("정상적으로 완료")) << s.toStdString();
        ASSERT_GE(d.seen.size(), 1);
        EXPECT_TRUE(d.seen[0].contains("작업이 중단되었습니다")) << d.seen[0].toStdString();
        if (!keep) {
            EXPECT_EQ(d.seen.size(), 1);
            EXPECT_FALSE(std::filesystem::exists(req.targetFile));
            continue;
        }
        ASSERT_EQ(d.seen.size(), 2);
        EXPECT_TRUE(d.seen[1].contains("일부 자료")) << d.seen[1].toStdString();
        const auto back = cellTexts(req.targetFile);
        EXPECT_GT(back.size(), 1u);
        EXPECT_LT(back.size(), rows.size());
        EXPECT_EQ(back.back()[0], std::to_string(back.size() - 1));  // rows in order, none lost in the middle
    }
    qd::ui::JobRunner::setSliceMs(oldSlice);
}

// A places table holding 병원 (fare 100); its path.
std::string placesWithHospital(Folder& f) {
    const std::string table = f.dir.file("PLACES.DBF");
    qdtest::createPlaces(table);
    qdtest::PlacesImporter seed(table);
    seed.store(ImportMode::Skip, {"병원", "100"});
    return table;
}

// Answers yes to every question and closes every message.
void yesThenOk(QWidget* m) {
    if (m->objectName() == "FormAsk") press(m, "BitBtnYes");
    if (m->objectName() == "FormInform") press(m, "BitBtnOK");
}

TEST(Excel2DBF, PreviewListsRefusedRowsAndInitReplacesTheTable) {
    Folder f;
    const std::string table = placesWithHospital(f);
    const std::string csv = f.dir.file("places.csv");
    std::ofstream(csv) << "상호,요금\n시청,5000\n역전,만원\n\n공항,12000\n";
    qdtest::PlacesImporter imp(table);
    TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &imp, f.dir.file("BACKUP")});
    ASSERT_TRUE(w.loadFile(QString::fromStdString(csv)));
    // The title row is seen as such; the preview judges every row.
    EXPECT_EQ(w.plan().rows.size(), 4u);
    EXPECT_EQ(w.summary(), "전체 4개 중 저장가능 2개, 공백 1개, 제외 1개");
    ASSERT_EQ(w.refusedList()->count(), 1);
    EXPECT_EQ(w.refusedList()->item(0)->text(), "3행: 제외 - 요금이 숫자가 아닙니다: 만원");
    EXPECT_EQ(w.preview()->index(1, 1).data().toString(), "제외");
    w.grab().save("/tmp/excel2dbf.png");

    // Init with a refused row: nothing is touched.
    w.chooseMode = [] { return ImportMode::Init; };
    {
        ModalDriver d;
        d.act = yesThenOk;
        w.storeRows();
        ASSERT_EQ(d.seen.size(), 2);
        EXPECT_TRUE(d.seen[1].contains(kInitRefusedText));
    }
    EXPECT_EQ(qdtest::placesIn(imp.table()), (std::map<std::string, long long>{{"병원", 100}}));

    std::ofstream(csv) << "상호,요금\n시청,5000\n\n공항,12000\n";
    ASSERT_TRUE(w.loadFile(QString::fromStdString(csv)));
    ModalDriver d;
    d.act = yesThenOk;
    w.storeRows();
    ASSERT_EQ(d.seen.size(), 3);
    EXPECT_TRUE(d.seen[1].contains(qd::sheet::ui::kInitDoneText));
    EXPECT_TRUE(d.seen[2].contains("정상적으로 2개의 자료가 처리되었습니다.")) << d.seen[2].toStdString();
    EXPECT_EQ(qdtest::placesIn(imp.table()), (std::map<std::string, long long>{{"시청", 5000}, {"공항", 12000}}));
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("BACKUP")));
    w.reject();
}

TEST(Excel2DBF, InitStoppedByAFailedWriteSaysTheTableWasPutBack) {
    Folder f;
    const std::string table = placesWithHospital(f);
    const std::string csv = f.dir.file("places.csv");
    std::ofstream(csv) << "시청,5000\n공항,12000\n";
    qdtest::FailingPlacesImporter imp(table, "공항");
    TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &imp, f.dir.file("BACKUP")});
    ASSERT_TRUE(w.loadFile(QString::fromStdString(csv)));
    w.chooseMode = [] { return ImportMode::Init; };
    ModalDriver d;
    d.act = yesThenOk;
    w.storeRows();
    ASSERT_EQ(d.seen.size(), 2);
    EXPECT_TRUE(d.seen[1].contains("disk full")) << d.seen[1].toStdString();
    EXPECT_TRUE(d.seen[1].contains(qd::sheet::ui::kInitRestoredText)) << d.seen[1].toStdString();
    for (const QString& s : d.seen) {
        EXPECT_FALSE(s.contains(qd::sheet::ui::kInitDoneText)) << s.toStdString();
        EXPECT_FALSE(s.contains("정상적으로")) << s.toStdString();
    }
    EXPECT_EQ(qdtest::placesIn(imp.table()), (std::map<std::string, long long>{{"병원", 100}}));
    w.reject();
}

}  // namespace

// The import window after a file it could not load: no rows to store, and
// the file line names that file, not the one shown before.
void expectNothingLoaded(TFormExcel2DBF& w, const char* failed, const char* before) {
    const QString file = w.findChild<QLabel*>("LabelFile")->text();
    EXPECT_TRUE(w.plan().rows.empty());
    EXPECT_EQ(w.preview()->rowCount(), 0);
    EXPECT_FALSE(w.findChild<QPushButton*>("BitBtnStore")->isEnabled());
    EXPECT_TRUE(w.shownFile().isEmpty());
    EXPECT_TRUE(file.contains(failed)) << file.toStdString();
    EXPECT_FALSE(file.contains(before)) << file.toStdString();
}

TEST(Excel2DBF, AFileThatCannotBeReadClearsThePreviousRowsAndTheWindowSaysWhichFileItShows) {
    Folder f;
    const std::string table = placesWithHospital(f);
    const std::string good = f.dir.file("places.csv");
    std::ofstream(good) << "시청,5000\n공항,12000\n";
    const std::string bad = f.dir.file("broken.xlsx");
    std::ofstream(bad) << "not a workbook";
    qdtest::PlacesImporter imp(table);
    TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &imp, f.dir.file("BACKUP")});
    auto* file = w.findChild<QLabel*>("LabelFile");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(w.loadFile(QString::fromStdString(good)));
    EXPECT_EQ(w.shownFile().toStdString(), good);
    EXPECT_TRUE(file->text().contains(QString::fromStdString(good))) << file->text().toStdString();
    ASSERT_EQ(w.plan().rows.size(), 2u);

    {
        ModalDriver d;
        d.act = yesThenOk;
        EXPECT_FALSE(w.loadFile(QString::fromStdString(bad)));
        ASSERT_EQ(d.seen.size(), 1);
        EXPECT_TRUE(d.seen[0].contains("broken.xlsx")) << d.seen[0].toStdString();
    }
    // Nothing of places.csv is left to be stored under the other file's name.
    expectNothingLoaded(w, "broken.xlsx", "places.csv");
    w.reject();
}

TEST(Excel2DBF, MergedCellsAreSaidToBeMerged) {
    Folder f;
    const std::string table = placesWithHospital(f);
    const std::string path = f.dir.file("merged.xlsx");
    const std::string script = f.dir.file("make.py");
    std::ofstream(script) << "import sys, openpyxl\n"
                             "wb = openpyxl.Workbook(); ws = wb.active\n"
                             "ws['A1'] = '시청'; ws['B1'] = 5000; ws['A2'] = '공항'; ws['B2'] = 12000\n"
                             "ws.merge_cells('A1:A2')\n"
                             "wb.save(sys.argv[1])\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path).c_str()), 0);
    qdtest::PlacesImporter imp(table);
    TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &imp, f.dir.file("BACKUP")});
    ASSERT_TRUE(w.loadFile(QString::fromStdString(path)));
    EXPECT_TRUE(w.summary().contains("병합된 셀 1곳 (A1:A2)")) << w.summary().toStdString();
    w.reject();
}

// The sheet is read off the window thread under " 진행상태": the event loop
// turns meanwhile; its stop leaves the window as after a file that could not
// be read, and says so.
TEST(Excel2DBF, TheSheetIsReadUnderTheProgressWindowWhoseStopLeavesNoRows) {
    Folder f;
    const std::string table = placesWithHospital(f);
    const std::string good = f.dir.file("places.csv");
    std::ofstream(good) << "시청,5000\n공항,12000\n";
    const std::string big = f.dir.file("big.csv");
    {
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 400000; ++i) out << "장소" << i << " 서울시 강남구 역삼동 어딘가," << 1000 + i << "\n";
    }
    qdtest::PlacesImporter imp(table);
    TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &imp, f.dir.file("BACKUP")});

    // A timer of the window thread ticks while the progress window is up.
    int ticksDuringRead = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == "FormProgress")
            ++ticksDuringRead;
    });
    ticker.start(0);
    ASSERT_TRUE(w.loadFile(QString::fromStdString(good)));
    EXPECT_GT(ticksDuringRead, 0);
    ASSERT_EQ(w.plan().rows.size(), 2u);

    ModalDriver d;
    QString caption;
    d.act = [&](QWidget* m) {
        if (m->objectName() == "FormProgress") {
            caption = m->findChild<QGroupBox*>()->title();
            press(m, "BitBtnCancel");
        }
        yesThenOk(m);
    };
    EXPECT_FALSE(w.loadFile(QString::fromStdString(big)));
    EXPECT_TRUE(caption.contains("big.csv")) << caption.toStdString();
    ASSERT_EQ(d.seen.size(), 1);
    EXPECT_TRUE(d.seen[0].contains("big.csv")) << d.seen[0].toStdString();
    EXPECT_TRUE(d.seen[0].contains("중단")) << d.seen[0].toStdString();
    expectNothingLoaded(w, "big.csv", "places.csv");
    w.reject();
}
