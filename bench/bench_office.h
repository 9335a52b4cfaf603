// What the benchmarks build on: generated Korean customers, SQLite's side
// (the same records, phone table and trigram index), timing helpers, the
// office a benchmark grows and the rings it makes. Only bench_main.cpp
// includes it.
#pragma once

#include "cid/call_log.h"
#include "customers/caller.h"
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_form.h"
#include "orders/order_record.h"
#include "orders/save_order.h"
#include "orders/settings.h"
#include "orders/ui/tsday_model.h"
#include "store/catalog.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace qd::store;
namespace fs = std::filesystem;

// Every sync of this process is counted (the engine's and SQLite's alike;
// bench_main.cpp counts them).
inline std::atomic<long> gSyncs{0};

namespace bench_office {

inline const char* kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신", "권", "황"};
inline const char* kSyllables[] = {"민", "서", "준", "지", "현", "우", "영", "수", "하", "은", "도", "윤", "재", "진", "호", "연",
                            "성", "희", "주", "경", "태", "상", "혜", "동"};
inline const char* kAreas[] = {"02", "031", "032", "051", "053", "042", "062", "033"};
inline const char* kDistricts[] = {"서울시 강남구 역삼동", "서울시 중구 을지로", "서울시 마포구 서교동", "경기도 성남시 분당구",
                            "인천시 남동구 구월동", "부산시 해운대구 우동", "대구시 수성구 범어동", "서울시 종로구 관철동"};
inline const char* kClasses[] = {"일반", "거래처", "개인", "법인"};

struct Made {
    qd::Customer c;
    std::string ring;  // the main phone's digits, as a caller-ID unit sends them
};

inline std::string dateText(int y, int m, int d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", y, m, d);
    return b;
}

inline Made makeCustomer(std::mt19937& rng) {
    auto pick = [&](auto& arr) { return std::string(arr[rng() % (sizeof(arr) / sizeof(arr[0]))]); };
    auto digits = [&](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    // Local numbers never start with 0 or 1.
    auto local = [&](int n) { return std::to_string(2 + rng() % 8) + digits(n - 1); };
    Made m;
    auto& c = m.c;
    c.SLM01 = pick(kSurnames) + pick(kSyllables) + pick(kSyllables);
    if (rng() % 5 == 0) c.SLM01 = "(주)" + pick(kSyllables) + pick(kSyllables) + "물산";
    c.SLM02 = pick(kSurnames) + pick(kSyllables) + pick(kSyllables);
    c.SLM04 = pick(kClasses);
    c.SLM24 = rng() % 2 ? "총무부" : "";
    std::string area = pick(kAreas);
    m.ring = area + local(area == "02" ? 8 : 7);
    c.SLM34 = qd::formatPhone(m.ring);
    c.SLM12 = qd::formatPhone("010" + local(8));
    c.SLM07 = dateText(2010 + static_cast<int>(rng() % 15), 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
    c.SLM31 = digits(3) + "-" + digits(3);
    c.SLM32 = pick(kDistricts);
    c.SLM33 = std::to_string(rng() % 999) + "-" + std::to_string(rng() % 99) + " " + std::to_string(1 + rng() % 15) + "층";
    c.SLM39 = "2";
    c.SLM49 = "1";
    c.TBM12 = "오프라인";
    c.TBM21 = "역에서 " + std::to_string(rng() % 9 + 1) + "번 출구 " + pick(kSyllables) + "빌딩";
    c.SLM80 = "N";
    return m;
}

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n%s\n", err, sql.c_str());
        std::exit(1);
    }
}

inline sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* q = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), db, "prepare");
    return q;
}

inline double timeUs(int n, const std::function<void(int)>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn(i);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
}

// Rounds of the benchmarks that compare medians.
inline constexpr int kRounds = 5;

inline double seconds(const std::function<void()>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Median time of runs, each after sync(), and the syncs one run made.
struct SyncBound {
    double medianUs;
    double syncs;
};
inline SyncBound syncBound(int runs, const std::function<void(int)>& fn) {
    std::vector<double> t;
    long syncs = 0;
    for (int i = 0; i < runs; ++i) {
        ::sync();
        long before = gSyncs;
        auto t0 = std::chrono::steady_clock::now();
        fn(i);
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        syncs += gSyncs - before;
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], static_cast<double>(syncs) / runs};
}

inline void line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline void line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::printf("\n");
    std::fflush(stdout);
}

// A data folder whose customer table is grown customer by customer through
// addCustomer, in bulk (one table lock, a commit per thousand).
struct Office {
    std::string data;
    std::string shape;
    Table tbm, log, cid;
};

inline void grow(const std::string& data, const std::vector<Made>& made, const std::vector<std::size_t>& order, bool risingDates) {
    Table tbm, log;
    qd::openTable(tbm, qd::TableId::Customers, data, true);
    qd::openTable(log, qd::TableId::ChangeLog, data, true);
    tbm.beginBulk();
    log.beginBulk();
    int k = 0;
    for (std::size_t i : order) {
        if (k > 0 && k % 1000 == 0) {
            tbm.bulkCommit();
            log.bulkCommit();
        }
        qd::Customer c = made[i].c;
        if (risingDates) {
            // Ten years of registrations, one after another.
            int day = static_cast<int>(static_cast<long long>(k) * 3650 / static_cast<long long>(order.size()));
            c.SLM07 = dateText(2015 + day / 365, 1 + (day % 365) / 31 % 12, 1 + day % 28);
        }
        qd::addCustomer(tbm, c, qd::NewNumber::Take, &log, qd::kLogEntered);
        ++k;
    }
    tbm.endBulk();
    log.endBulk();
}

inline std::string makeOffice(const fs::path& dir, const std::string& name) {
    std::string data = (dir / name).string() + "/";
    qd::initDataFolder(data);
    return data;
}

inline qd::cid::TCallerData asCaller(const qd::TCallerData& d) {
    qd::cid::TCallerData c;
    c.CustNo = d.CustNo;
    c.CustName = d.CustName;
    c.Addr1 = d.Addr1;
    c.Addr2 = d.Addr2;
    c.Info = d.Info;
    c.Mode = d.Mode;
    return c;
}

// The ring through the program's own pipeline: number in, lookup, call-log
// record committed, list row made.
struct Ringer {
    Table tbm, cid;
    qd::cid::CallReception rec;
    int rows = 0;
    explicit Ringer(const std::string& data) {
        qd::openTable(tbm, qd::TableId::Customers, data, true);
        qd::openTable(cid, qd::TableId::CallLog, data, true);
        rec.host.OnCallerLookup = [this](const std::string& digits, bool loc) {
            return asCaller(qd::lookupCaller(tbm, digits, loc, {}));
        };
        rec.attach(cid);
    }
    bool ring(const std::string& number) {
        qd::cid::IncomingCall call;
        call.lineName = "시험";
        call.number = number;
        auto o = rec.recordCall(call);
        ++rows;
        for (int col = 0; col < qd::cid::kCallListColumns; ++col)
            benchmark::DoNotOptimize(qd::cid::callListCell(o.row, col, rows));
        return !o.row.custNo.empty();
    }
};

// Numbers of callers who are not customers: landlines whose local part
// starts with 1 (no customer's does), so the lookup tries twice.
inline std::vector<std::string> unknownNumbers(std::mt19937& rng, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("031" + std::to_string(1000000 + rng() % 999999));
    return v;
}

// The longest gap between the ticks of a 10 ms timer while rings arrive
// every 100 ms on the same event loop.
inline void ringGap(const std::string& data, const std::string& shape, int n, const std::vector<std::string>& known,
             std::mt19937& rng) {
    int argc = 1;
    char name[] = "quickdesk-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Ringer r(data);
    auto unknown = unknownNumbers(rng, 20);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    int rings = 0;
    QTimer tick, ringer, stop;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        qint64 now = clock.elapsed();
        if (last) worst = std::max(worst, now - last);
        last = now;
    });
    QObject::connect(&ringer, &QTimer::timeout, [&] {
        if (rings % 2) r.ring(unknown[static_cast<std::size_t>(rings) % unknown.size()]);
        else r.ring(known[static_cast<std::size_t>(rings) % known.size()]);
        ++rings;
    });
    QObject::connect(&stop, &QTimer::timeout, &app, &QCoreApplication::quit);
    tick.start(10);
    ringer.start(100);
    stop.setSingleShot(true);
    stop.start(4000);
    app.exec();
    line("op=ring_gap n=%d shape=%s rings=%d tick_ms=10 max_gap_ms=%lld target_ms=50", n, shape.c_str(), rings,
         static_cast<long long>(worst));
}

// SQLite with the same customers: the table, a phone table (digits,
// customer) with an index, and an FTS5 trigram index of the phone digits.
struct Lite {
    sqlite3* db = nullptr;
    std::string path;
};

inline std::string phoneDigits(const std::string& slm65) {
    // The phone entries of the search text: the parts after the first comma.
    auto comma = slm65.find(',');
    return comma == std::string::npos ? std::string() : slm65.substr(comma + 1);
}

inline void loadLite(Lite& lite, const std::string& tbmPath) {
    sqlite3*& db = lite.db;
    check(sqlite3_open(lite.path.c_str(), &db), db, "open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    const auto& def = qd::tableDef(qd::TableId::Customers);
    std::string cols, marks;
    for (const auto& f : def.fields) {
        cols += (cols.empty() ? "" : ", ") + f.name + (f.type == 'N' ? " INTEGER" : " TEXT");
        marks += marks.empty() ? "?" : ",?";
    }
    exec(db, "CREATE TABLE tbm (" + cols + ")");
    exec(db, "CREATE TABLE phones (digits TEXT, customer INTEGER)");
    exec(db, "CREATE VIRTUAL TABLE phonetext USING fts5(digits, tokenize='trigram')");
    exec(db, "BEGIN");
    sqlite3_stmt* ins = prepare(db, "INSERT INTO tbm VALUES (" + marks + ")");
    sqlite3_stmt* ph = prepare(db, "INSERT INTO phones VALUES (?, ?)");
    sqlite3_stmt* ft = prepare(db, "INSERT INTO phonetext (rowid, digits) VALUES (?, ?)");
    Table t;
    t.open(tbmPath, Access::Shared, CommitLevel::Normal);
    t.sweep([&] {
        int k = 1;
        for (const auto& f : def.fields) {
            if (f.type == 'N') sqlite3_bind_int64(ins, k++, t.getInteger(f.name));
            else sqlite3_bind_text(ins, k++, t.getTrimmed(f.name).c_str(), -1, SQLITE_TRANSIENT);
        }
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
        const sqlite3_int64 row = sqlite3_last_insert_rowid(db);
        const std::string phones = phoneDigits(t.getTrimmed("SLM65"));
        std::size_t from = 0;
        while (from <= phones.size()) {
            std::size_t to = phones.find(',', from);
            if (to == std::string::npos) to = phones.size();
            if (to > from) {
                sqlite3_bind_text(ph, 1, phones.substr(from, to - from).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ph, 2, row);
                check(sqlite3_step(ph), db, "insert phone");
                sqlite3_reset(ph);
            }
            from = to + 1;
        }
        sqlite3_bind_int64(ft, 1, row);
        sqlite3_bind_text(ft, 2, phones.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(ft), db, "insert phone text");
        sqlite3_reset(ft);
        return true;
    });
    sqlite3_finalize(ins);
    sqlite3_finalize(ph);
    sqlite3_finalize(ft);
    exec(db, "COMMIT");
    for (const auto& tag : def.tags)
        if (!tag.digits && tag.key.find('+') == std::string::npos)
            exec(db, "CREATE INDEX i_" + tag.name + " ON tbm(" + tag.key + (tag.descending ? " DESC" : "") + ")");
    exec(db, "CREATE INDEX i_phones ON phones(digits)");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace bench_office

using namespace bench_office;
