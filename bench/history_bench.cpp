// The full call history on a grown call log: both call logs read into the
// history list (date and time order), one number search over it, and the
// year's summary, against SQLite holding the same calls (the rows read in
// date and time order into memory). Prints
//   op=call_history n=<calls> ours_load_s=<load> sqlite_load_s=<load>
//   ratio=<ours/sqlite> search_s=<one number search> found=<rows>
//   summary_s=<one year counted> year_calls=<counted>
// Arguments: op=call_history [n=N] (default 200000).
#include "cid/call_history.h"
#include "store/initdata.h"
#include "store/job.h"
#include "store/openers.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qd;

namespace {

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

struct Call {
    std::string date, time, tele, name;
};

}  // namespace

int main(int argc, char** argv) {
    int n = 200000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("n=", 0) == 0) n = std::stoi(a.substr(2));
    }
    const fs::path dir = fs::temp_directory_path() / ("qd-bench-history-" + std::to_string(::getpid()));
    const std::string data = (dir / "data").string() + "/";
    initDataFolder(data);

    // Three years of calls, appended record by record as the calls came in
    // (the dates mostly rising, some reported late).
    std::mt19937 rng(7);
    std::vector<Call> calls;
    calls.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int day = std::min(1095, int(i * 1095LL / n) + int(rng() % 3));
        const int y = 2022 + day / 365, m = 1 + (day % 365) / 31 % 12, d = 1 + (day % 365) % 28;
        char date[16], time[8], tele[24];
        std::snprintf(date, sizeof date, "%04d.%02d.%02d", y, m, d);
        std::snprintf(time, sizeof time, "%02d:%02d", int(rng() % 24), int(rng() % 60));
        std::snprintf(tele, sizeof tele, "010-%04d-%04d", int(rng() % 10000), int(rng() % 10000));
        calls.push_back({date, time, tele, "고객" + std::to_string(rng() % 5000)});
    }
    {
        store::Table t;
        openTable(t, TableId::CallLog, data, false);
        t.beginBulk();
        int k = 0;
        for (const Call& c : calls) {
            t.appendBlank();
            t.replace("CIDDATE", c.date);
            t.replace("CIDTIME", c.time);
            t.replace("CIDTELE", c.tele);
            t.replace("CIDDATA", c.tele);
            t.replace("CIDNAME", c.name);
            t.replace("CIDSNUM", "c" + std::to_string(++k));
            t.replace("CIDSTAT", "T");
            if (k % 5000 == 0) t.bulkCommit();
        }
        t.endBulk();
    }

    sqlite3* db = nullptr;
    sqlite3_open((dir / "lite.db").string().c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE cid(d TEXT, t TEXT, tele TEXT, name TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cid VALUES(?,?,?,?)", -1, &ins, nullptr);
    for (const Call& c : calls) {
        sqlite3_bind_text(ins, 1, c.date.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, c.time.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, c.tele.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, c.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT; CREATE INDEX cid_dt ON cid(d, t)", nullptr, nullptr, nullptr);

    auto start = std::chrono::steady_clock::now();
    cid::CallHistory h;
    for (cid::CallLogKind kind : {cid::CallLogKind::Old, cid::CallLogKind::Current}) {
        store::Table t;
        openTable(t, kind == cid::CallLogKind::Current ? TableId::CallLog : TableId::OldCallLog, data, false);
        h.load(t, kind);
    }
    const double ours = seconds(start);

    start = std::chrono::steady_clock::now();
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT d, t, tele, name FROM cid ORDER BY d, t", -1, &sel, nullptr);
    while (sqlite3_step(sel) == SQLITE_ROW) {
        std::vector<std::string> r;
        for (int c = 0; c < 4; ++c) r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(sel, c)));
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(sel);
    const double lite = seconds(start);
    sqlite3_close(db);

    start = std::chrono::steady_clock::now();
    const std::vector<int> found = cid::searchHistory(h, {calls[std::size_t(n / 2)].tele.substr(4), "", "", ""});
    const double search = seconds(start);

    start = std::chrono::steady_clock::now();
    store::Table oldLog, current;
    openTable(oldLog, TableId::OldCallLog, data, false);
    openTable(current, TableId::CallLog, data, false);
    cid::SummaryJob year({&oldLog, &current}, 2023);
    runJob(year);
    const double summary = seconds(start);

    std::printf("op=call_history n=%d ours_load_s=%.3f sqlite_load_s=%.3f ratio=%.2f search_s=%.3f found=%zu "
                "summary_s=%.3f year_calls=%lld rows=%d\n",
                n, ours, lite, lite > 0 ? ours / lite : 0.0, search, found.size(), summary,
                year.summary().total, h.size());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
