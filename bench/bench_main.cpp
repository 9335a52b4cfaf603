// Table engine against SQLite on the customer layout, in one process and one
// run, on customer tables made the way offices make them. Prints one line per
// operation, e.g.
//   op=<name> n=<customers> shape=<how the table was made> ours_us=<per op> ...
// Shapes: grown_rising (customers added one by one through the customer
// routines, registration dates rising), grown_random (added one by one in
// random order, as imports and the demo tool make them), fresh (the same
// records with every tag built in one pass, as after a reindex).
#include "bench_office.h"

// Every sync of this process is counted (the engine's and SQLite's alike).
extern "C" int fdatasync(int fd) {
    ++gSyncs;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
extern "C" int fsync(int fd) {
    ++gSyncs;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// One tick of the daily window's live list on a day of `orders` orders:
// when nothing was written since the last tick (the change stamp alone is
// read), and when another handle changed one order (the day is read again),
// beside one sequential read of the whole day file.
void benchDayRefresh(const fs::path& dir, int orders) {
    const std::string data = (dir / ("dayrefresh" + std::to_string(orders))).string();
    qd::initDataFolder(data);
    const qd::Date day{2026, 12, 14};
    std::string path;
    {
        Table d;
        qd::openDay(d, data, false, day);
        path = d.path();
        d.lockTable();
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
        }
        d.unlockTable();
        d.commit();
    }
    qd::orders::ui::TSDayModel model;
    model.open(data, day, true);
    if (model.rowCount() != orders) {
        std::fprintf(stderr, "day_refresh: %d rows listed\n", model.rowCount());
        std::exit(1);
    }
    double idle = timeUs(5000, [&](int) {
        if (model.tick() != qd::orders::ui::TSDayModel::Tick::Idle) std::abort();
    });
    line("op=day_refresh_idle n=%d ours_us=%.1f", orders, idle);

    Table other;
    qd::openDay(other, data, true, day);
    other.setOrder(0);
    // Rounds of ten changed ticks, each round followed by ten reads of the
    // whole file at once into memory; the medians of the rounds compared.
    std::string buf(static_cast<std::size_t>(fs::file_size(path)), '\0');
    const int perRound = 10;
    std::vector<double> tickUs, readUs;
    int changed = 0;
    for (int round = 0; round < kRounds; ++round) {
        double spent = 0;
        for (int i = 0; i < perRound; ++i, ++changed) {
            other.go(1 + (changed * 37) % orders);
            other.lock(other.recNo());
            other.replace("TSD05", changed % 2 ? "박기사" : "이기사");
            other.unlock(other.recNo());
            other.commit();
            auto t0 = std::chrono::steady_clock::now();
            if (model.tick() != qd::orders::ui::TSDayModel::Tick::Refreshed) std::abort();
            spent += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        }
        tickUs.push_back(spent / perRound);
        readUs.push_back(timeUs(perRound, [&](int) {
            int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || ::pread(fd, buf.data(), buf.size(), 0) != static_cast<ssize_t>(buf.size())) std::abort();
            ::close(fd);
            benchmark::DoNotOptimize(buf.data());
        }));
    }
    std::sort(tickUs.begin(), tickUs.end());
    std::sort(readUs.begin(), readUs.end());
    const double ours = tickUs[tickUs.size() / 2], plain = readUs[readUs.size() / 2];
    line("op=day_refresh_change n=%d ours_us=%.1f sequential_read_us=%.1f ratio=%.2f target=2", orders, ours, plain,
         ours / plain);
}

// The whole save of a new order for an existing customer; beside it SQLite
// making the same writes in one transaction.
void benchSaveOrder(const std::string& data, Lite& lite, const std::vector<std::string>& numbers, std::mt19937& rng) {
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
        f.customerNumber = numbers[static_cast<std::size_t>(rng() % numbers.size())];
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
    for (int k = 0; k < 500; ++k) saveOne(k);
    auto ours = syncBound(15, saveOne);

    sqlite3* db = lite.db;
    exec(db, "CREATE TABLE IF NOT EXISTS orders (no TEXT PRIMARY KEY, customer TEXT, origin TEXT, dest TEXT, fare INTEGER, "
             "driver TEXT, seq INTEGER, serial TEXT)");
    exec(db, "CREATE TABLE IF NOT EXISTS history (customer TEXT, date TEXT, origin TEXT, dest TEXT, fare INTEGER)");
    exec(db, "CREATE INDEX IF NOT EXISTS i_history ON history(customer, date)");
    sqlite3_stmt* o = prepare(db, "INSERT INTO orders VALUES (?, ?, '강남역 1번 출구', '서울역 서부', 12000, '', ?, 'c1')");
    sqlite3_stmt* u = prepare(db, "UPDATE tbm SET TBM04 = TBM04 + 1, TBM05 = TBM05 + 12000, TBM03 = '2026.12.13' WHERE SLM05 = ?");
    sqlite3_stmt* h = prepare(db, "INSERT INTO history VALUES (?, '2026.12.13', '강남역 1번 출구', '서울역 서부', 12000)");
    int seq = 0;
    auto liteOne = [&](int) {
        const std::string& c = numbers[static_cast<std::size_t>(rng() % numbers.size())];
        exec(db, "BEGIN IMMEDIATE");
        ++seq;
        sqlite3_bind_text(o, 1, ("261213-" + std::to_string(seq)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(o, 2, c.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(o, 3, seq);
        check(sqlite3_step(o), db, "order");
        sqlite3_reset(o);
        sqlite3_bind_text(u, 1, c.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(u), db, "customer");
        sqlite3_reset(u);
        sqlite3_bind_text(h, 1, c.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(h), db, "history");
        sqlite3_reset(h);
        exec(db, "COMMIT");
    };
    auto theirs = syncBound(15, liteOne);
    sqlite3_finalize(o);
    sqlite3_finalize(u);
    sqlite3_finalize(h);
    line("op=save_order n=%d day_orders=500 ours_median_us=%.0f ours_syncs=%.1f sqlite_median_us=%.0f sqlite_syncs=%.1f "
         "ratio=%.2f",
         tbm.recCount(), ours.medianUs, ours.syncs, theirs.medianUs, theirs.syncs, ours.medianUs / theirs.medianUs);
}


// Several things measured against each other in one run (a shape of the
// customer table, SQLite): a first pass each in the order given, on a newly
// opened handle, which is also the warm-up (first_us), then rounds in which
// each takes one pass, the order turned round every round so none is always
// first, and the median of the rounds (ours_us). Index pages looked at per
// operation are counted over the first pass.
struct Rival {
    std::string name;
    std::function<void(int)> op;
    std::function<std::uint64_t()> pages;  // index pages looked at so far, or empty
    double firstUs = 0, medianUs = 0, pagesPerOp = 0;
};

void measureAlternately(std::vector<Rival>& rivals, int n) {
    for (auto& r : rivals) {
        const std::uint64_t p0 = r.pages ? r.pages() : 0;
        r.firstUs = timeUs(n, r.op);
        if (r.pages) r.pagesPerOp = static_cast<double>(r.pages() - p0) / n;
    }
    std::vector<std::vector<double>> t(rivals.size());
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t k = 0; k < rivals.size(); ++k) {
            const std::size_t i = round % 2 ? rivals.size() - 1 - k : k;
            t[i].push_back(timeUs(n, rivals[i].op));
        }
    for (std::size_t i = 0; i < rivals.size(); ++i) {
        std::sort(t[i].begin(), t[i].end());
        rivals[i].medianUs = t[i][t[i].size() / 2];
    }
}

// Drops a shape's table files from the system's file cache (as after a
// restart of the PC), so its first pass reads from the disk.
void evictFromFileCache(const std::string& data) {
    ::sync();
    for (const char* f : {"TBM.DBF", "TBM.NSX"}) {
        int fd = ::open((data + f).c_str(), O_RDONLY);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}
bool gEvict = false;  // "evict": every shape's first pass starts from the disk

using Shapes = std::vector<std::pair<std::string, std::string>>;

// The caller lookup alone against SQLite's best: the phone table and FTS5.
void benchPhoneLookup(int records, const Shapes& shapes, Lite& lite, const std::vector<std::string>& known) {
    sqlite3_stmt* byPhone = prepare(lite.db, "SELECT t.* FROM phones p JOIN tbm t ON t.rowid = p.customer WHERE p.digits = ?");
    sqlite3_stmt* byText = prepare(lite.db, "SELECT t.* FROM phonetext f JOIN tbm t ON t.rowid = f.rowid WHERE f.digits MATCH ?");
    auto run = [&](sqlite3_stmt* q, const std::string& v) {
        sqlite3_bind_text(q, 1, v.c_str(), -1, SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            ++rows;
        }
        sqlite3_reset(q);
        return rows;
    };
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<Rival> rivals;
    rivals.push_back({"sqlite_phone_table", [&](int i) {
                          if (run(byPhone, known[static_cast<std::size_t>(i) % known.size()]) == 0) std::abort();
                      }, {}});
    rivals.push_back({"sqlite_fts5_trigram", [&](int i) {
                          if (run(byText, "\"" + known[static_cast<std::size_t>(i) % known.size()] + "\"") == 0) std::abort();
                      }, {}});
    for (const auto& [shape, data] : shapes) {
        if (gEvict) evictFromFileCache(data);
        tables.push_back(std::make_unique<Table>());
        Table& t = *tables.back();
        qd::openTable(t, qd::TableId::Customers, data, true);
        rivals.push_back({shape, [&t, &known](int i) {
                              if (qd::lookupCaller(t, known[static_cast<std::size_t>(i) % known.size()], false, {}).CustNo.empty())
                                  std::abort();
                          }, [&t] { return t.indexPagesVisited(); }});
    }
    // A pass goes through the numbers five times, so a pass lasts long
    // enough that a moment without the processor does not decide it.
    measureAlternately(rivals, static_cast<int>(known.size()) * 5);
    const Rival& phone = rivals[0];
    const Rival& fts = rivals[1];
    for (std::size_t i = 2; i < rivals.size(); ++i) {
        const Rival& r = rivals[i];
        line("op=phone_lookup n=%d shape=%s ours_us=%.1f first_us=%.1f pages=%.1f sqlite_phone_table_us=%.1f "
             "ratio=%.2f target=2 sqlite_fts5_trigram_us=%.1f ratio_fts5=%.2f",
             records, r.name.c_str(), r.medianUs, r.firstUs, r.pagesPerOp, phone.medianUs, r.medianUs / phone.medianUs,
             fts.medianUs, r.medianUs / fts.medianUs);
    }
    sqlite3_finalize(byPhone);
    sqlite3_finalize(byText);
}

// A substring search of the address text through its tag.
void benchSearchAddress(int records, const Shapes& shapes) {
    static const std::vector<std::string> needles = {"역삼동", "서교동", "우동", "관철동", "1층"};
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<Rival> rivals;
    for (const auto& [shape, data] : shapes) {
        if (gEvict) evictFromFileCache(data);
        tables.push_back(std::make_unique<Table>());
        Table& t = *tables.back();
        qd::openTable(t, qd::TableId::Customers, data, true);
        rivals.push_back({shape, [&t](int i) {
                              benchmark::DoNotOptimize(qd::findByAddress(t, needles[static_cast<std::size_t>(i)]));
                          }, [&t] { return t.indexPagesVisited(); }});
    }
    measureAlternately(rivals, static_cast<int>(needles.size()));
    double freshUs = 0;
    for (const auto& r : rivals)
        if (r.name == "fresh") freshUs = r.medianUs;
    for (const auto& r : rivals)
        line("op=search_address n=%d shape=%s ours_us=%.0f first_us=%.0f pages=%.0f vs_reindexed=%.2f target=1.5",
             records, r.name.c_str(), r.medianUs, r.firstUs, r.pagesPerOp, r.medianUs / freshUs);
}

// The customers, the table of 1,000 and the three shapes of the table of
// `records`, each in a data folder under dir.
struct Grown {
    std::vector<Made> made;
    std::vector<std::size_t> shuffled;
    std::string small, rise, rand, fresh;
};
Grown growShapes(const fs::path& dir, int records, std::mt19937& rng) {
    Grown g;
    auto& made = g.made;
    made.reserve(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) made.push_back(makeCustomer(rng));
    std::vector<std::size_t> rising(made.size());
    g.shuffled.resize(made.size());
    auto& shuffled = g.shuffled;
    for (std::size_t i = 0; i < made.size(); ++i) rising[i] = shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    line("# %d customers; ours: shared open, full commit; sqlite: WAL, synchronous=FULL", records);
    g.small = makeOffice(dir, "small");
    {
        std::vector<std::size_t> first(shuffled.begin(), shuffled.begin() + std::min<std::size_t>(1000, shuffled.size()));
        grow(g.small, made, first, false);
    }
    g.rise = makeOffice(dir, "rising");
    long syncs = gSyncs;
    double s = seconds([&] { grow(g.rise, made, rising, true); });
    line("op=grow n=%d shape=grown_rising bulk_s=%.1f us_per_customer=%.1f syncs=%ld", records, s, s * 1e6 / records,
         gSyncs - syncs);
    g.rand = makeOffice(dir, "random");
    syncs = gSyncs;
    s = seconds([&] { grow(g.rand, made, shuffled, false); });
    line("op=grow n=%d shape=grown_random bulk_s=%.1f us_per_customer=%.1f syncs=%ld", records, s, s * 1e6 / records,
         gSyncs - syncs);
    g.fresh = makeOffice(dir, "fresh");
    for (const char* f : {"TBM.DBF", "TBM.NSX"})
        fs::copy_file(g.rand + f, g.fresh + f, fs::copy_options::overwrite_existing);
    s = seconds([&] {
        Table t;
        t.open(g.fresh + "TBM.DBF", Access::Exclusive);
        t.reindex();
    });
    line("op=reindex_all n=%d shape=fresh ours_s=%.1f", records, s);
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / ("quickdesk-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // "op=day_refresh": that benchmark alone.
    if (argc > 1 && std::string(argv[1]) == "op=day_refresh") {
        benchDayRefresh(dir, 2000);
        benchDayRefresh(dir, 9000);
        fs::remove_all(dir);
        return 0;
    }
    // "op=grow [n=N]": the bulk growing alone (random order), for profiling it.
    if (argc > 1 && std::string(argv[1]) == "op=grow") {
        const int n = argc > 2 && std::string(argv[2]).rfind("n=", 0) == 0 ? std::atoi(argv[2] + 2) : 100000;
        std::mt19937 rng(12345);
        std::vector<Made> made;
        for (int i = 0; i < n; ++i) made.push_back(makeCustomer(rng));
        std::vector<std::size_t> order(made.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        const std::string data = makeOffice(dir, "grow");
        long syncs = gSyncs;
        double s = seconds([&] { grow(data, made, order, false); });
        line("op=grow n=%d shape=grown_random bulk_s=%.1f us_per_customer=%.1f syncs=%ld", n, s, s * 1e6 / n,
             gSyncs - syncs);
        fs::remove_all(dir);
        return 0;
    }
    // "op=search_address,phone_lookup [n=N] [reverse] [evict]": those lines
    // alone (either or both), the shapes in the order grown or reversed;
    // "evict" drops each shape's files from the file cache before its first pass.
    if (argc > 1 && std::string(argv[1]).rfind("op=", 0) == 0) {
        const std::string ops = std::string(argv[1]).substr(3);
        int n = 100000;
        bool reverse = false;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a.rfind("n=", 0) == 0) n = std::atoi(a.c_str() + 2);
            else if (a == "reverse") reverse = true;
            else if (a == "evict") gEvict = true;
        }
        const bool phone = ops.find("phone_lookup") != std::string::npos;
        const bool address = ops.find("search_address") != std::string::npos;
        if (!phone && !address) {
            std::fprintf(stderr, "unknown op: %s\n", argv[1]);
            return 2;
        }
        std::mt19937 rng(12345);
        Grown g = growShapes(dir, n, rng);
        Shapes shapes = {{"grown_rising", g.rise}, {"grown_random", g.rand}, {"fresh", g.fresh}};
        if (reverse) std::reverse(shapes.begin(), shapes.end());
        line("# shapes measured in the order %s, %s, %s; first_us: a first pass each in that order%s; ours_us: median of "
             "%d rounds, the order turned round each round",
             shapes[0].first.c_str(), shapes[1].first.c_str(), shapes[2].first.c_str(),
             gEvict ? " with its files dropped from the file cache" : "", kRounds);
        if (phone) {
            std::vector<std::string> known;
            for (int i = 0; i < 200; ++i) known.push_back(g.made[rng() % g.made.size()].ring);
            Lite lite;
            lite.path = (dir / "tbm.sqlite").string();
            loadLite(lite, g.fresh + "TBM.DBF");
            benchPhoneLookup(n, shapes, lite, known);
            sqlite3_close(lite.db);
        }
        if (address) benchSearchAddress(n, shapes);
        fs::remove_all(dir);
        return 0;
    }
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::mt19937 rng(12345);
    Grown g = growShapes(dir, records, rng);
    const auto& made = g.made;
    const auto& shuffled = g.shuffled;
    const std::string &small = g.small, &rise = g.rise, &rand = g.rand, &fresh = g.fresh;
    const Shapes shapes = {{"grown_rising", rise}, {"grown_random", rand}, {"fresh", fresh}};
    line("# ring, phone_lookup, search_address: a first pass per shape (first_us), then the median of %d rounds with "
         "the shapes' order turned round each round (ours_us); pages: index pages looked at per operation",
         kRounds);
    double s = 0;

    // The numbers the lookups and the gap's rings take: customers' main
    // phones. (The table of 1,000 holds the first thousand of the shuffled
    // order.)
    std::vector<std::string> known;
    for (int i = 0; i < 200; ++i) known.push_back(made[rng() % made.size()].ring);

    // SQLite.
    Lite lite;
    lite.path = (dir / "tbm.sqlite").string();
    s = seconds([&] { loadLite(lite, fresh + "TBM.DBF"); });
    line("# sqlite loaded in %.1f s", s);

    // Ring, on the table of 1,000 and on every shape: each takes a first
    // pass (the warm-up), then rounds in turned-round order; the medians are
    // compared, so no table is always measured first or alone.
    {
        std::vector<std::unique_ptr<Ringer>> ringers;
        std::vector<std::string> names = {"small"};
        ringers.push_back(std::make_unique<Ringer>(small));
        for (const auto& [shape, data] : shapes) {
            names.push_back(shape);
            ringers.push_back(std::make_unique<Ringer>(data));
        }
        // Every pass rings numbers not rung before (first pass and five
        // rounds of 100): nothing is found again in pages a pass just read.
        constexpr int kPass = 100;
        std::vector<std::string> ringKnown, ringKnownSmall;
        for (int i = 0; i < kPass * (kRounds + 1); ++i) {
            ringKnown.push_back(made[rng() % made.size()].ring);
            ringKnownSmall.push_back(made[shuffled[rng() % std::min<std::size_t>(1000, shuffled.size())]].ring);
        }
        const auto ringUnknown = unknownNumbers(rng, kPass * (kRounds + 1));
        auto measure = [&](bool knownCaller) {
            std::vector<Rival> rivals;
            for (std::size_t k = 0; k < ringers.size(); ++k) {
                const std::vector<std::string>& numbers =
                    !knownCaller ? ringUnknown : k == 0 ? ringKnownSmall : ringKnown;
                Ringer& r = *ringers[k];
                rivals.push_back({names[k], [&r, &numbers, knownCaller, next = std::size_t{0}](int) mutable {
                                      const std::string& number = numbers[next++ % numbers.size()];
                                      if (r.ring(number) != knownCaller) {
                                          std::fprintf(stderr, "ring: %s %s\n", number.c_str(),
                                                       knownCaller ? "not found" : "found");
                                          std::exit(1);
                                      }
                                  }, {}});
            }
            measureAlternately(rivals, kPass);
            return rivals;
        };
        const std::vector<Rival> known1 = measure(true), unknown1 = measure(false);
        line("op=ring n=1000 shape=grown_random caller=known ours_us=%.0f first_us=%.0f", known1[0].medianUs,
             known1[0].firstUs);
        line("op=ring n=1000 shape=grown_random caller=unknown ours_us=%.0f first_us=%.0f", unknown1[0].medianUs,
             unknown1[0].firstUs);
        for (std::size_t k = 1; k < ringers.size(); ++k) {
            line("op=ring n=%d shape=%s caller=known ours_us=%.0f first_us=%.0f vs_1000=%.2f target=2", records,
                 names[k].c_str(), known1[k].medianUs, known1[k].firstUs, known1[k].medianUs / known1[0].medianUs);
            line("op=ring n=%d shape=%s caller=unknown ours_us=%.0f first_us=%.0f vs_1000=%.2f target=2", records,
                 names[k].c_str(), unknown1[k].medianUs, unknown1[k].firstUs,
                 unknown1[k].medianUs / unknown1[0].medianUs);
        }
    }

    benchPhoneLookup(records, shapes, lite, known);
    benchSearchAddress(records, shapes);

    // Lookups by number, opening and seeking (fresh table).
    {
        Table t;
        qd::openTable(t, qd::TableId::Customers, fresh, true);
        t.setOrder("SLM05");
        std::vector<std::string> keys;
        for (int i = 0; i < 20000; ++i) keys.push_back(qd::customerKey(std::to_string(1 + rng() % records)));
        double ours = timeUs(20000, [&](int i) {
            if (!t.seekExact(keys[static_cast<std::size_t>(i)])) std::abort();
            benchmark::DoNotOptimize(t.getRaw("SLM01"));
        });
        sqlite3_stmt* q = prepare(lite.db, "SELECT * FROM tbm WHERE SLM05 = ?");
        double theirs = timeUs(20000, [&](int i) {
            sqlite3_bind_text(q, 1, keys[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(q) != SQLITE_ROW) std::abort();
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            sqlite3_reset(q);
        });
        sqlite3_finalize(q);
        line("op=seek_number n=%d shape=fresh ours_us=%.1f sqlite_us=%.1f ratio=%.2f", records, ours, theirs, ours / theirs);
    }

    // Sync-bound writes: median of runs, sync before each, syncs per write.
    {
        Table tbm, log;
        qd::openTable(tbm, qd::TableId::Customers, rand, true);
        qd::openTable(log, qd::TableId::ChangeLog, rand, true);
        std::vector<Made> extra;
        for (int i = 0; i < 15; ++i) extra.push_back(makeCustomer(rng));
        auto ours = syncBound(15, [&](int i) {
            qd::addCustomer(tbm, extra[static_cast<std::size_t>(i)].c, qd::NewNumber::Take, &log, qd::kLogEntered);
        });
        const auto& def = qd::tableDef(qd::TableId::Customers);
        std::string marks;
        for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
        sqlite3_stmt* ins = prepare(lite.db, "INSERT INTO tbm (SLM01, SLM05, SLM34, SLM65) VALUES (?, ?, ?, ?)");
        auto theirs = syncBound(15, [&](int i) {
            const auto& c = extra[static_cast<std::size_t>(i)].c;
            sqlite3_bind_text(ins, 1, c.SLM01.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, std::to_string(records + 1 + i).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, c.SLM34.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, c.SLM34.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(ins), lite.db, "insert");
            sqlite3_reset(ins);
        });
        sqlite3_finalize(ins);
        line("op=append_customer n=%d shape=grown_random ours_median_us=%.0f ours_syncs=%.1f sqlite_median_us=%.0f "
             "sqlite_syncs=%.1f ratio=%.2f",
             records, ours.medianUs, ours.syncs, theirs.medianUs, theirs.syncs, ours.medianUs / theirs.medianUs);

        std::vector<std::string> keys;
        for (int i = 0; i < 15; ++i) keys.push_back(qd::customerKey(std::to_string(1 + rng() % records)));
        tbm.setOrder("SLM05");
        ours = syncBound(15, [&](int i) {
            if (!tbm.seekExact(keys[static_cast<std::size_t>(i)])) std::abort();
            int r = tbm.recNo();
            tbm.lock(r);
            tbm.replaceInteger("TBM04", tbm.getInteger("TBM04") + 1);
            tbm.replaceInteger("TBM05", tbm.getInteger("TBM05") + 15000);
            tbm.unlock(r);
            tbm.commit();
        });
        sqlite3_stmt* up = prepare(lite.db, "UPDATE tbm SET TBM04 = TBM04 + 1, TBM05 = TBM05 + 15000 WHERE SLM05 = ?");
        theirs = syncBound(15, [&](int i) {
            sqlite3_bind_text(up, 1, keys[static_cast<std::size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(up), lite.db, "update");
            sqlite3_reset(up);
        });
        sqlite3_finalize(up);
        line("op=update_customer n=%d shape=grown_random ours_median_us=%.0f ours_syncs=%.1f sqlite_median_us=%.0f "
             "sqlite_syncs=%.1f ratio=%.2f",
             records, ours.medianUs, ours.syncs, theirs.medianUs, theirs.syncs, ours.medianUs / theirs.medianUs);
    }
    {
        std::vector<std::string> numbers;
        for (int i = 0; i < 1000; ++i) numbers.push_back(qd::customerKey(std::to_string(1 + rng() % records)));
        benchSaveOrder(rand, lite, numbers, rng);
    }
    benchDayRefresh(dir, 9000);
    ringGap(rand, "grown_random", records, known, rng);
    sqlite3_close(lite.db);
    fs::remove_all(dir);
    return 0;
}
