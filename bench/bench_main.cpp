// Table engine against SQLite on the same customer data, in one process and
// one run. Prints one line per operation:
//   op=<name> n=<records> ours_us=<per op> sqlite_us=<per op> ratio=<ours/sqlite>
#include "orders/dayfile.h"
#include "orders/order_form.h"
#include "orders/save_order.h"
#include "orders/order_record.h"
#include "orders/settings.h"
#include "orders/ui/tsday_model.h"
#include "store/catalog.h"
#include "store/codec.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace qd::store;
namespace fs = std::filesystem;

namespace {

struct Customer {
    std::vector<std::pair<std::string, std::string>> values;  // field, UTF-8 text
    std::string number;                                       // SLM05, right-aligned
    std::string phoneDigits;                                  // main phone without area code
};

const char* kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신", "권", "황"};
const char* kSyllables[] = {"민", "서", "준", "지", "현", "우", "영", "수", "하", "은", "도", "윤", "재", "진", "호", "연",
                            "성", "희", "주", "경", "태", "상", "혜", "동"};
const char* kAreas[] = {"02", "031", "032", "051", "053", "042", "062", "033"};
const char* kDistricts[] = {"서울시 강남구 역삼동", "서울시 중구 을지로", "서울시 마포구 서교동", "경기도 성남시 분당구",
                            "인천시 남동구 구월동", "부산시 해운대구 우동", "대구시 수성구 범어동", "서울시 종로구 관철동"};
const char* kClasses[] = {"일반", "거래처", "개인", "법인"};

std::string stripped(const std::string& s, bool upper) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-') out += c;
    return upper ? qd::codec::upperAscii(out) : out;
}

std::string cut(const std::string& utf8, int cols) { return qd::codec::cutColumns(utf8, cols); }

Customer makeCustomer(int i, std::mt19937& rng) {
    auto pick = [&](auto& arr) { return std::string(arr[rng() % (sizeof(arr) / sizeof(arr[0]))]); };
    auto digits = [&](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    Customer c;
    std::string name = pick(kSurnames) + pick(kSyllables) + pick(kSyllables);
    if (rng() % 5 == 0) name = "(주)" + pick(kSyllables) + pick(kSyllables) + "물산";
    std::string area = pick(kAreas);
    std::string local = digits(3 + static_cast<int>(rng() % 2)) + digits(4);
    c.phoneDigits = local;
    std::string mainPhone = area + (area == "02" ? "  -" : " -") + local.substr(0, local.size() - 4) + "-" + local.substr(local.size() - 4);
    std::string mobile = "010-" + digits(4) + "-" + digits(4);
    char num[16];
    std::snprintf(num, sizeof num, "%10d", i + 1);
    c.number = num;
    std::string date = "20" + std::to_string(10 + rng() % 15) + "." + std::to_string(10 + rng() % 3) + "." +
                       std::to_string(10 + rng() % 18);
    std::string addr1 = pick(kDistricts), addr2 = std::to_string(rng() % 999) + "-" + std::to_string(rng() % 99) + " " +
                                                  std::to_string(1 + rng() % 15) + "층";
    std::string contact = pick(kSurnames) + pick(kSyllables) + pick(kSyllables);
    std::string dept = rng() % 2 ? "총무부" : "";
    std::string cls = pick(kClasses);
    std::string loc1 = "역에서 " + std::to_string(rng() % 9 + 1) + "번 출구 " + pick(kSyllables) + "빌딩";
    std::string slm65 = cut(stripped(date + name + contact + dept + cls + "," + mainPhone + ",,," + mobile + ",,,", true), 150);
    c.values = {{"SLM01", name},    {"SLM02", contact},  {"SLM04", cls},     {"SLM05", c.number},
                {"SLM07", date},    {"SLM12", mobile},   {"SLM24", dept},    {"SLM31", digits(3) + "-" + digits(3)},
                {"SLM32", addr1},   {"SLM33", addr2},    {"SLM34", mainPhone}, {"SLM39", "2"},
                {"SLM49", "1"},     {"SLM65", slm65},    {"SLM66", cut(stripped(addr1 + addr2, true), 76)},
                {"SLM67", cut(stripped(loc1, false), 120)}, {"TBM03", date}, {"TBM04", std::to_string(rng() % 500)},
                {"TBM05", std::to_string((rng() % 5000) * 1000)}, {"TBM06", "0"}, {"TBM07", "0"},
                {"TBM10", std::to_string((rng() % 50) * 1000)}, {"TBM11", "0"}, {"TBM12", "오프라인"},
                {"TBM21", loc1},    {"SLM80", "N"}};
    return c;
}

bool numericField(const std::string& f) { return f.rfind("TBM0", 0) == 0 || f == "TBM10" || f == "TBM11"; }

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n%s\n", err, sql.c_str());
        std::exit(1);
    }
}

double timeUs(int n, const std::function<void(int)>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn(i);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
}

void report(const char* op, int records, double ours, double sqlite) {
    std::printf("op=%s n=%d ours_us=%.1f sqlite_us=%.1f ratio=%.2f\n", op, records, ours, sqlite, ours / sqlite);
    std::fflush(stdout);
}

std::string sqliteColumns(const std::vector<Field>& fields) {
    std::string s;
    for (const auto& f : fields) {
        if (!s.empty()) s += ", ";
        s += f.name + (f.type == 'N' ? " INTEGER" : " TEXT");
    }
    return s;
}

// The whole save of a new order for an existing customer, in a data folder
// whose customer table holds the generated customers and whose day file
// already holds 2,000 orders. Nothing to compare with: time only.
void benchSaveOrder(const fs::path& dir, const std::string& builtTbm, const std::vector<Customer>& customers,
                    std::mt19937& rng) {
    const std::string data = (dir / "data").string();
    qd::initDataFolder(data);
    for (const char* ext : {".DBF", ".NSX"}) {
        fs::path from = fs::path(builtTbm).replace_extension(ext);
        fs::copy_file(from, fs::path(data) / (std::string("TBM") + ext), fs::copy_options::overwrite_existing);
    }
    const qd::Date day{2026, 12, 13};
    qd::TTSSet set;
    Table tbm, tsh, tbd, dra, log, cid;
    qd::openTable(tbm, qd::TableId::Customers, data, true);
    qd::openTable(tsh, qd::TableId::OrderHistory, data, true);
    qd::openTable(tbd, qd::TableId::Drivers, data, true);
    qd::openTable(dra, qd::TableId::RouteFares, data, true);
    qd::openTable(log, qd::TableId::ChangeLog, data, true);
    qd::openTable(cid, qd::TableId::CallLog, data, true);
    qd::SaveTables tables{data, true, &tbm, &tsh, &tbd, &dra, &log, &cid};
    auto saveOne = [&](int k) {
        Table dayTable;
        qd::openDay(dayTable, data, true, day);
        qd::OrderForm f;
        f.orderDate = day;
        f.customerNumber = customers[static_cast<std::size_t>(rng() % customers.size())].number;
        qd::loadOrderForm(f, tbm, dayTable, set, data, "");
        dayTable.close();
        f.order.TSD11 = "강남역 " + std::to_string(k % 10) + "번 출구";
        f.order.TSD21 = "서울역 서부";
        f.order.TSD36 = f.order.TSD10 = 12000;
        qd::SaveProgress p;
        auto out = qd::SaveOrder(qd::planSaveOrder(f, set), set, tables, p, {});
        if (!out.saved()) {
            std::fprintf(stderr, "save_order: %s\n", out.message.c_str());
            std::exit(1);
        }
    };
    for (int k = 0; k < 2000; ++k) saveOne(k);
    const int n = 200;
    double ours = timeUs(n, [&](int i) { saveOne(i); });
    std::printf("op=save_order n=%zu day_orders=2000 ours_us=%.1f\n", customers.size(), ours);
    std::fflush(stdout);
}

// One tick of the daily window's live list on a day of 2,000 orders: when
// nothing was written since the last tick (the change stamp alone is read),
// and when another handle changed one order (the day is read again).
void benchDayRefresh(const fs::path& dir) {
    const std::string data = (dir / "dayrefresh").string();
    qd::initDataFolder(data);
    const qd::Date day{2026, 12, 14};
    const int orders = 2000;
    {
        Table d;
        qd::openDay(d, data, false, day);
        for (int k = 1; k <= orders; ++k) {
            qd::OrderRecord o;
            o.TSD00 = qd::orderNumber(day, k);
            o.TSD01 = "         " + std::to_string(k % 9 + 1);
            o.TSD02 = "고객" + std::to_string(k);
            o.TSD03 = "09:30";
            o.TSD05 = k % 3 ? "김기사" : "";
            o.TSD10 = 12000;
            o.TSD11 = "강남역 " + std::to_string(k % 10) + "번 출구";
            o.TSD21 = "서울역 서부";
            o.TSD88 = k;
            d.appendBlank();
            qd::storeOrder(d, o);
            d.unlock(d.recNo());
        }
        d.commit();
    }
    qd::orders::ui::TSDayModel model;
    model.open(data, day, true);
    if (model.rowCount() != orders) {
        std::fprintf(stderr, "day_refresh: %d rows listed\n", model.rowCount());
        std::exit(1);
    }
    const int idleTicks = 5000;
    double idle = timeUs(idleTicks, [&](int) {
        if (model.tick() != qd::orders::ui::TSDayModel::Tick::Idle) std::abort();
    });
    std::printf("op=day_refresh_idle n=%d ours_us=%.1f\n", orders, idle);
    std::fflush(stdout);

    Table other;
    qd::openDay(other, data, true, day);
    other.setOrder(0);
    const int changes = 50;
    double spent = 0;
    for (int i = 0; i < changes; ++i) {
        other.go(1 + (i * 37) % orders);
        other.lock(other.recNo());
        other.replace("TSD05", i % 2 ? "박기사" : "이기사");
        other.unlock(other.recNo());
        other.commit();
        auto t0 = std::chrono::steady_clock::now();
        if (model.tick() != qd::orders::ui::TSDayModel::Tick::Refreshed) std::abort();
        spent += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    std::printf("op=day_refresh_change n=%d ours_us=%.1f\n", orders, spent / changes);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / ("quickdesk-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // "op=day_refresh": that benchmark alone.
    if (argc > 1 && std::string(argv[1]) == "op=day_refresh") {
        benchDayRefresh(dir);
        fs::remove_all(dir);
        return 0;
    }
    int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto& def = qd::tableDef(qd::TableId::Customers);
    std::string dbf = (dir / "TBM.DBF").string();
    std::string sqlitePath = (dir / "tbm.sqlite").string();

    std::mt19937 rng(12345);
    std::vector<Customer> customers;
    customers.reserve(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) customers.push_back(makeCustomer(i, rng));

    // Our table: records first, then all tags in one pass.
    Table::create(dbf, def.fields);
    {
        Table t;
        t.open(dbf, Access::Exclusive);
        for (const auto& c : customers) {
            t.appendBlank();
            for (const auto& [f, v] : c.values) t.replace(f, v);
        }
        t.commit();
        t.createTags(def.tags);
    }
    // SQLite: the same rows and an index for every tag.
    sqlite3* db = nullptr;
    check(sqlite3_open(sqlitePath.c_str(), &db), db, "open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "CREATE TABLE tbm (" + sqliteColumns(def.fields) + ")");
    {
        std::string cols, marks;
        for (const auto& [f, v] : customers[0].values) {
            cols += (cols.empty() ? "" : ",") + f;
            marks += marks.empty() ? "?" : ",?";
        }
        exec(db, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO tbm (" + cols + ") VALUES (" + marks + ")").c_str(), -1, &ins, nullptr), db, "prepare");
        for (const auto& c : customers) {
            int k = 1;
            for (const auto& [f, v] : c.values) {
                if (numericField(f)) sqlite3_bind_int64(ins, k++, std::atoll(v.c_str()));
                else sqlite3_bind_text(ins, k++, v.c_str(), -1, SQLITE_TRANSIENT);
            }
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec(db, "COMMIT");
        for (const auto& tag : def.tags)
            exec(db, "CREATE INDEX i_" + tag.name + " ON tbm(" + tag.key + (tag.descending ? " DESC" : "") + ")");
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::printf("# %d customers; ours: shared open, full commit (table synced at every commit); "
                "sqlite: WAL, synchronous=FULL\n", records);

    Table t;
    t.open(dbf, Access::Shared, CommitLevel::Full);
    t.setOrder("SLM05");

    // The caller-ID lookup: a number as a substring of the phone search text.
    {
        const int n = 40;
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(customers[static_cast<std::size_t>(rng() % customers.size())].phoneDigits);
        int oursHits = 0, liteHits = 0;
        double ours = timeUs(n, [&](int i) {
            int found = t.setFilter("? $ SLM65 .and. !deleted()", {keys[static_cast<std::size_t>(i)]});
            for (t.goTop(); !t.eof(); t.skip()) benchmark::DoNotOptimize(t.getRaw("SLM01"));
            t.clearFilter();
            oursHits += found;
        });
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT rowid, SLM01 FROM tbm WHERE instr(SLM65, ?) > 0", -1, &q, nullptr), db, "prepare");
        double lite = timeUs(n, [&](int i) {
            sqlite3_bind_text(q, 1, keys[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(q) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(q, 1));
                ++liteHits;
            }
            sqlite3_reset(q);
        });
        sqlite3_finalize(q);
        if (oursHits != liteHits) std::fprintf(stderr, "phone_lookup: %d matches against %d\n", oursHits, liteHits);
        report("phone_lookup", records, ours, lite);
    }

    auto randomNumber = [&] { return customers[static_cast<std::size_t>(rng() % customers.size())].number; };
    {
        const int n = 20000;
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(randomNumber());
        double ours = timeUs(n, [&](int i) {
            if (!t.seekExact(keys[static_cast<std::size_t>(i)])) std::abort();
            benchmark::DoNotOptimize(t.getRaw("SLM01"));
        });
        sqlite3_stmt* q = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM tbm WHERE SLM05 = ?", -1, &q, nullptr), db, "prepare");
        double lite = timeUs(n, [&](int i) {
            sqlite3_bind_text(q, 1, keys[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(q) != SQLITE_ROW) std::abort();
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            sqlite3_reset(q);
        });
        sqlite3_finalize(q);
        report("seek_number", records, ours, lite);
    }

    {
        const int n = 300;
        std::vector<Customer> extra;
        for (int i = 0; i < n; ++i) extra.push_back(makeCustomer(records + i, rng));
        double ours = timeUs(n, [&](int i) {
            t.appendBlank();
            for (const auto& [f, v] : extra[static_cast<std::size_t>(i)].values) t.replace(f, v);
            t.commit();
            t.unlock(t.recNo());
        });
        std::string cols, marks;
        for (const auto& [f, v] : extra[0].values) {
            cols += (cols.empty() ? "" : ",") + f;
            marks += marks.empty() ? "?" : ",?";
        }
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO tbm (" + cols + ") VALUES (" + marks + ")").c_str(), -1, &ins, nullptr), db, "prepare");
        double lite = timeUs(n, [&](int i) {
            int k = 1;
            for (const auto& [f, v] : extra[static_cast<std::size_t>(i)].values) {
                if (numericField(f)) sqlite3_bind_int64(ins, k++, std::atoll(v.c_str()));
                else sqlite3_bind_text(ins, k++, v.c_str(), -1, SQLITE_TRANSIENT);
            }
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        });
        sqlite3_finalize(ins);
        report("append_customer", records, ours, lite);
    }

    {
        const int n = 300;
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(randomNumber());
        double ours = timeUs(n, [&](int i) {
            if (!t.seekExact(keys[static_cast<std::size_t>(i)])) std::abort();
            int r = t.recNo();
            t.lock(r);
            t.replaceInteger("TBM04", t.getInteger("TBM04") + 1);
            t.replaceInteger("TBM05", t.getInteger("TBM05") + 15000);
            t.commit();
            t.unlock(r);
        });
        sqlite3_stmt* up = nullptr;
        check(sqlite3_prepare_v2(db, "UPDATE tbm SET TBM04 = TBM04 + 1, TBM05 = TBM05 + 15000 WHERE SLM05 = ?", -1, &up, nullptr), db, "prepare");
        double lite = timeUs(n, [&](int i) {
            sqlite3_bind_text(up, 1, keys[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(up), db, "update");
            sqlite3_reset(up);
        });
        sqlite3_finalize(up);
        report("update_customer", records, ours, lite);
    }
    t.close();
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");

    {
        const int n = 300;
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(randomNumber());
        double ours = timeUs(n, [&](int i) {
            Table u;
            u.open(dbf, Access::Shared, CommitLevel::Full);
            u.setOrder("SLM05");
            if (!u.seekExact(keys[static_cast<std::size_t>(i)])) std::abort();
            benchmark::DoNotOptimize(u.getRaw("SLM01"));
            u.close();
        });
        double lite = timeUs(n, [&](int i) {
            sqlite3* d2 = nullptr;
            check(sqlite3_open_v2(sqlitePath.c_str(), &d2, SQLITE_OPEN_READWRITE, nullptr), d2, "open");
            sqlite3_stmt* q = nullptr;
            check(sqlite3_prepare_v2(d2, "SELECT * FROM tbm WHERE SLM05 = ?", -1, &q, nullptr), d2, "prepare");
            sqlite3_bind_text(q, 1, keys[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(q) != SQLITE_ROW) std::abort();
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            sqlite3_finalize(q);
            sqlite3_close(d2);
        });
        report("open_first_seek", records, ours, lite);
    }

    {
        double ours = timeUs(1, [&](int) {
            Table u;
            u.open(dbf, Access::Exclusive);
            u.reindex();
            u.close();
        });
        double lite = timeUs(1, [&](int) { exec(db, "REINDEX tbm"); });
        report("reindex_all", records, ours, lite);
    }
    sqlite3_close(db);
    benchSaveOrder(dir, dbf, customers, rng);
    benchDayRefresh(dir);
    fs::remove_all(dir);
    return 0;
}
