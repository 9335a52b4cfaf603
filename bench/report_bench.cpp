// The day report of a busy day to PDF, as the daily window runs it: the job
// one record per step from the event loop, then the file closed. Prints
//   op=report_day n=<orders> pages=<pages> ours_s=<whole report> direct_s=<the
//   same report in a plain loop> ratio=<ours/direct> max_gap_ms=<longest time
//   between two ticks of a 10 ms timer, tables opened to file written> target_ms=50
// Arguments: op=report_day [n=N].
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_record.h"
#include "print/templates.h"
#include "print/ui/report_run.h"
#include "store/initdata.h"
#include "store/job.h"
#include "store/openers.h"
#include "store/ui/progress.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qd;

namespace {

const Date kDay{2026, 12, 14};
const char* kNames[] = {"가나상사", "다라무역", "마바물산", "사아기획", "자차인쇄", "카타상회"};
const char* kPlaces[] = {"강남역 2번출구", "시청 민원실", "판교 테크노밸리", "여의도 IFC", "종로3가"};
const char* kDrivers[] = {"김기사", "이기사", "박기사", "최기사", "정기사", "강기사", "조기사"};

void makeDay(const std::string& data, int n) {
    initDataFolder(data);
    print::installTemplates(data);
    store::Table tbm;
    openTable(tbm, TableId::Customers, data, false);
    for (int i = 1; i <= 200; ++i) {
        Customer c;
        c.SLM05 = std::to_string(i);
        c.SLM01 = kNames[i % 6] + std::to_string(i);
        c.SLM24 = "총무부";
        addCustomer(tbm, c, NewNumber::Keep, nullptr, "");
    }
    store::Table day;
    openDay(day, data, false, kDay);
    std::mt19937 rng(11);
    day.lockTable();
    for (int i = 1; i <= n; ++i) {
        OrderRecord o;
        o.TSD00 = orderNumber(kDay, i);
        o.TSD01 = std::to_string(1 + rng() % 200);
        while (o.TSD01.size() < 10) o.TSD01 = " " + o.TSD01;
        o.TSD02 = kNames[rng() % 6];
        o.TSD03 = "1" + std::to_string(rng() % 10) + ":" + std::to_string(10 + rng() % 50);
        o.TSD05 = kDrivers[rng() % 7];
        o.TSD10 = 5000 + long(rng() % 50) * 1000;
        o.TSD08 = o.TSD10 * 7 / 10;
        o.TSD11 = kPlaces[rng() % 5];
        o.TSD21 = kPlaces[rng() % 5];
        o.TSD88 = i;
        day.appendBlank();
        storeOrder(day, o);
    }
    day.unlockTable();
    day.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int n = 2000;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("n=", 0) == 0) n = std::max(1, std::atoi(argv[i] + 2));
    const fs::path dir = fs::temp_directory_path() / ("qd-report-bench-" + std::to_string(::getpid()));
    const std::string data = (dir / "data").string() + "/";
    fs::create_directories(dir / "prog" / "LOG");
    makeDay(data, n);
    const print::ui::ReportPlace place{(dir / "prog").string() + "/", data, false};

    // Direct: the same report in a plain loop, no event loop.
    QElapsedTimer clock;
    clock.start();
    {
        auto report = print::ui::CatalogueReport::forDay(place, print::ReportKind::Orders07, kDay, nullptr);
        print::ui::OutputRun run(*report, print::PageSetup{}, print::ui::OutputKind::Pdf,
                                 (dir / "direct.pdf").string());
        run.prepare();
        runJob(run.job());
        run.finish();
    }
    const double direct = clock.nsecsElapsed() / 1e9;

    // Ours: as the window runs it, a 10 ms timer ticking beside it.
    QElapsedTimer sinceTick;
    qint64 maxGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { maxGap = std::max(maxGap, sinceTick.restart()); });
    std::unique_ptr<print::ui::CatalogueReport> report;
    std::unique_ptr<print::ui::OutputRun> run;
    std::unique_ptr<ui::JobRunner> runner;
    int pages = 0;
    bool ok = false;
    QTimer::singleShot(0, [&] {
        report = print::ui::CatalogueReport::forDay(place, print::ReportKind::Orders07, kDay, nullptr);
        run = std::make_unique<print::ui::OutputRun>(*report, print::PageSetup{}, print::ui::OutputKind::Pdf,
                                                     (dir / "ours.pdf").string());
        if (!run->prepare().empty()) return app.quit();
        runner = std::make_unique<ui::JobRunner>(run->job());
        QObject::connect(runner.get(), &ui::JobRunner::ended, [&](const JobOutcome& o) {
            QTimer::singleShot(0, [&, o] {
                ok = o.end == JobEnd::Finished && run->finish().empty();
                pages = run->pages();
                app.quit();
            });
        });
        runner->start();
    });
    clock.restart();
    sinceTick.start();
    tick.start(10);
    app.exec();
    const double ours = clock.nsecsElapsed() / 1e9;
    maxGap = std::max(maxGap, sinceTick.elapsed());
    std::printf("op=report_day n=%d pages=%d ours_s=%.2f direct_s=%.2f ratio=%.2f max_gap_ms=%lld target_ms=50 "
                "end=%s\n",
                n, pages, ours, direct, ours / direct, static_cast<long long>(maxGap), ok ? "file" : "failed");
    std::fflush(stdout);
    runner.reset();
    run.reset();
    report.reset();
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
