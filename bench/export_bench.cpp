// The customer table to a spreadsheet, as the export window runs it: one row
// per step from the event loop. Prints
//   op=export_customers n=<customers> ours_s=<through the job> direct_s=<the
//   same rows written in a plain loop> ratio=<ours/direct> ours_cpu_s,
//   direct_cpu_s=<processor time of each, the packing thread included>
//   max_gap_ms=<longest time between two ticks of a 10 ms timer during the
//   job> idle_max_gap_ms=<the same with no job, for two seconds: what the
//   machine's load alone causes> longest_step_ms=<the longest single step>
//   target_ms=50
// Arguments: op=export_customers [n=N].
#include "export/export_job.h"
#include "store/catalog.h"
#include "store/table.h"
#include "store/ui/progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace qd;

namespace {

const char* kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임"};
const char* kGiven[] = {"민준", "서연", "도윤", "하은", "시우", "지유", "주원", "서윤", "예준", "수아"};
const char* kStreets[] = {"서울 강남구 테헤란로", "서울 마포구 월드컵로", "경기 성남시 분당구 판교역로",
                          "인천 남동구 예술로", "서울 중구 세종대로"};

void makeCustomers(const std::string& path, int n) {
    store::Table::create(path, tableDef(TableId::Customers).fields);
    store::Table t;
    t.open(path, store::Access::Exclusive);
    std::mt19937 rng(7);
    for (int i = 1; i <= n; ++i) {
        t.appendBlank();
        char no[16];
        std::snprintf(no, sizeof no, "%10d", i);
        t.replace("SLM05", no);
        t.replace("SLM01", std::string(kSurnames[rng() % 10]) + kGiven[rng() % 10] + (i % 50 == 0 ? " =SUM(A1)" : ""));
        t.replace("SLM02", "010-" + std::to_string(1000 + rng() % 9000) + "-" + std::to_string(1000 + rng() % 9000));
        t.replace("SLM32", std::string(kStreets[rng() % 5]) + " " + std::to_string(1 + rng() % 300));
        t.replace("SLM24", "2024.0" + std::to_string(1 + rng() % 9) + ".1" + std::to_string(rng() % 10));
        t.replaceInteger("TBM05", static_cast<long long>(rng() % 5000000));
        t.replaceInteger("TBM10", static_cast<long long>(rng() % 200000));
    }
    t.commit();
}

std::vector<sheet::TableColumn> columns() {
    return {{"SLM05", "고객번호"}, {"SLM01", "고객명"}, {"SLM02", "전화번호"}, {"SLM32", "주소"},
            {"SLM24", "등록일"},   {"TBM05", "거래금액"}, {"TBM10", "미수금"}};
}

// The export job, timing each step: a step longer than a slice shows in the
// gaps whatever the slice is.
struct TimedJob : Job {
    Job& job;
    qint64 longestNs = 0;
    long long longestAt = 0;
    bool longestCopying = true;
    explicit TimedJob(Job& j) : job(j) {}
    bool step() override {
        QElapsedTimer t;
        t.start();
        const bool more = job.step();
        if (t.nsecsElapsed() > longestNs) longestNs = t.nsecsElapsed(), longestAt = job.done(), longestCopying = job.total() > 0;
        return more;
    }
    long long done() const override { return job.done(); }
    long long total() const override { return job.total(); }
    std::string caption() const override { return job.caption(); }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int n = 100000;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("n=", 0) == 0) n = std::max(1, std::atoi(argv[i] + 2));
    const fs::path dir = fs::temp_directory_path() / ("qd-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string table = (dir / "TBM.DBF").string();
    makeCustomers(table, n);
    store::Table t;
    t.open(table);
    sheet::Choice none;
    none.fill("_");

    // Direct: the same rows, a plain loop, no event loop.
    QElapsedTimer clock;
    clock.start();
    std::clock_t cpu = std::clock();
    {
        sheet::TableSource source(t, columns());
        sheet::ExportJob job(source, none, (dir / "direct.xlsx").string());
        runJob(job);
    }
    const double direct = clock.nsecsElapsed() / 1e9;
    const double directCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;

    // The machine's own gaps: the same timer for two seconds with no job.
    qint64 idleGap = 0;
    {
        QElapsedTimer since;
        QTimer idle;
        idle.setTimerType(Qt::PreciseTimer);
        QObject::connect(&idle, &QTimer::timeout, [&] { idleGap = std::max(idleGap, since.restart()); });
        QTimer::singleShot(2000, &app, &QCoreApplication::quit);
        since.start();
        idle.start(10);
        app.exec();
    }

    // Ours: through the event loop, with a 10 ms timer ticking beside it.
    sheet::TableSource source(t, columns());
    sheet::ExportJob job(source, none, (dir / "ours.xlsx").string());
    TimedJob timed(job);
    ui::JobRunner runner(timed);
    QElapsedTimer sinceTick;
    qint64 maxGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        maxGap = std::max(maxGap, sinceTick.restart());
    });
    QObject::connect(&runner, &ui::JobRunner::ended, &app, &QCoreApplication::quit);
    clock.restart();
    cpu = std::clock();
    sinceTick.start();
    tick.start(10);
    runner.start();
    app.exec();
    const double ours = clock.nsecsElapsed() / 1e9;
    const double oursCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    maxGap = std::max(maxGap, sinceTick.elapsed());
    std::printf("op=export_customers n=%d rows=%ld ours_s=%.2f direct_s=%.2f ratio=%.2f ours_cpu_s=%.2f "
                "direct_cpu_s=%.2f max_gap_ms=%lld idle_max_gap_ms=%lld longest_step_ms=%.1f target_ms=50 end=%s\n",
                n, job.rowsWritten(), ours, direct, ours / direct, oursCpu, directCpu,
                static_cast<long long>(maxGap), static_cast<long long>(idleGap), timed.longestNs / 1e6, job.fileDone() ? "file" : "none");
    std::fprintf(stderr, "longest step at row %lld (%s)\n", timed.longestAt, timed.longestCopying ? "copying" : "packing");
    std::fflush(stdout);
    t.close();
    fs::remove_all(dir);
    return job.fileDone() ? 0 : 1;
}
