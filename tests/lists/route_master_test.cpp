// Keeping the route fare table from two handles as two PCs: the route key
// unique and whole, both directions on request, changes and deletions of a
// route another PC changed meanwhile, and the sheet import of routes.
#include "lists/route_master.h"

#include "lists/routes.h"
#include "store/openers.h"
#include "support/changelog_rows.h"
#include "support/import_race.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace qd;

struct Pc {
    store::Table dra, log;
    explicit Pc(const std::string& data) {
        openTable(dra, TableId::RouteFares, data, false);
        openTable(log, TableId::ChangeLog, data, false);
    }
};

RouteEntry route(const std::string& from, const std::string& to, long long fare,
                 long long km = 0, long long minutes = 0) {
    RouteEntry r;
    r.DRA12 = from;
    r.DRA22 = to;
    r.DRA05 = fare;
    r.DRA03 = km;
    r.DRA04 = minutes;
    return r;
}

// "origin>destination=fare" of every live route, in route order.
std::vector<std::string> routes(store::Table& dra) {
    std::vector<std::string> out;
    for (const RouteEntry& r : listRoutes(dra))
        out.push_back(r.DRA12 + ">" + r.DRA22 + "=" + std::to_string(r.DRA05));
    return out;
}

TEST(RouteMaster, TheRouteKeyIsUniqueWholeAndNeverCut) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    RouteEntry first = route("강남역", "서울역", 12000);
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, first, false).done());

    struct Case {
        std::string from, to;
        RouteWrite expected;
    };
    const Case cases[] = {
        {"강남역", "서울역", RouteWrite::RouteTaken},      // the same route from the other PC
        {" 강남역 ", "서울역  ", RouteWrite::RouteTaken},  // blanks around do not count
        {"강남", "서울역", RouteWrite::Done},              // a prefix of a place is another place
        {"강남역", "서울", RouteWrite::Done},
        {"서울역", "강남역", RouteWrite::Done},            // the other direction is its own route
        {"", "서울역", RouteWrite::BlankPlace},
        {"강남역", "  ", RouteWrite::BlankPlace},
        {"가나다라마바사아자차카타파하거너더", "부산", RouteWrite::PlaceTooLong},  // 34 columns
        {"강남역", "\xF0\x9F\x98\x80", RouteWrite::BadText},
    };
    for (const Case& c : cases) {
        RouteEntry r = route(c.from, c.to, 1000);
        EXPECT_EQ(addRouteEntry(b.dra, &b.log, r, false).result, c.expected) << c.from << ">" << c.to;
    }
    RouteEntry negative = route("역삼", "선릉", -1);
    EXPECT_EQ(addRouteEntry(b.dra, &b.log, negative, false).result, RouteWrite::BadNumber);
    RouteEntry huge = route("역삼", "선릉", 12345678);  // DRA05 N7
    EXPECT_EQ(addRouteEntry(b.dra, &b.log, huge, false).result, RouteWrite::BadNumber);

    EXPECT_EQ(routes(a.dra), (std::vector<std::string>{"강남>서울역=1000", "강남역>서울=1000",
                                                       "강남역>서울역=12000", "서울역>강남역=1000"}));
    // The lookup of an order finds the new routes by the same key.
    EXPECT_EQ(findRoute(a.dra, "강남", "서울역").DRA05, 1000);
    EXPECT_EQ(findRouteEntry(b.dra, "강남역", "서울역").recNo, first.recNo);
    EXPECT_EQ(findRouteEntry(b.dra, "강남역", "서").recNo, 0);
}

TEST(RouteMaster, BothDirectionsOnRequest) {
    qdtest::Office office;
    Pc a(office.data());
    // Added both ways: the other way is added, or takes the values when stored.
    RouteEntry ab = route("A동", "B동", 5000, 3, 10);
    RouteOutcome o = addRouteEntry(a.dra, &a.log, ab, true);
    ASSERT_TRUE(o.done());
    EXPECT_EQ(o.other, RouteOutcome::Other::Added);
    RouteEntry dc = route("D동", "C동", 1000);
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, dc, false).done());
    RouteEntry cd = route("C동", "D동", 7000);
    o = addRouteEntry(a.dra, &a.log, cd, true);
    EXPECT_EQ(o.other, RouteOutcome::Other::Changed);
    EXPECT_EQ(routes(a.dra), (std::vector<std::string>{"A동>B동=5000", "B동>A동=5000", "C동>D동=7000",
                                                       "D동>C동=7000"}));

    // A change both ways renames and reprices the other way too.
    RouteEntry after = ab;
    after.DRA22 = "E동";
    after.DRA05 = 8000;
    o = changeRouteEntry(a.dra, &a.log, ab, after, true);
    ASSERT_TRUE(o.done());
    EXPECT_EQ(o.other, RouteOutcome::Other::Changed);
    const RouteEntry back = findRouteEntry(a.dra, "E동", "A동");
    EXPECT_EQ(back.DRA05, 8000);
    EXPECT_EQ(back.DRA03, 3);
    EXPECT_EQ(findRouteEntry(a.dra, "B동", "A동").recNo, 0);

    // One way only leaves the other alone.
    RouteEntry cdNow = findRouteEntry(a.dra, "C동", "D동");
    RouteEntry cheaper = cdNow;
    cheaper.DRA05 = 6500;
    o = changeRouteEntry(a.dra, &a.log, cdNow, cheaper, false);
    EXPECT_EQ(o.other, RouteOutcome::Other::NotAsked);
    EXPECT_EQ(findRouteEntry(a.dra, "D동", "C동").DRA05, 7000);

    // Deleted both ways; a missing other way is told, not an error.
    o = deleteRouteEntry(a.dra, &a.log, findRouteEntry(a.dra, "A동", "E동"), true);
    ASSERT_TRUE(o.done());
    EXPECT_EQ(o.other, RouteOutcome::Other::Deleted);
    RouteEntry lone = route("F동", "G동", 100);
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, lone, false).done());
    o = deleteRouteEntry(a.dra, &a.log, lone, true);
    ASSERT_TRUE(o.done());
    EXPECT_EQ(o.other, RouteOutcome::Other::Missing);
    EXPECT_EQ(routes(a.dra), (std::vector<std::string>{"C동>D동=6500", "D동>C동=7000"}));
}

TEST(RouteMaster, ChangeOrDeleteOfARouteAnotherPcChangedIsRefused) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    RouteEntry r = route("종로", "마포", 15000);
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, r, false).done());
    const RouteEntry seenByA = listRoutes(a.dra).at(0);
    const RouteEntry seenByB = listRoutes(b.dra).at(0);

    RouteEntry bFare = seenByB;
    bFare.DRA05 = 16000;
    ASSERT_TRUE(changeRouteEntry(b.dra, &b.log, seenByB, bFare, false).done());
    RouteEntry aNote = seenByA;
    aNote.DRA07 = "마포대교";
    EXPECT_EQ(changeRouteEntry(a.dra, &a.log, seenByA, aNote, false).result, RouteWrite::Changed);
    EXPECT_EQ(deleteRouteEntry(a.dra, &a.log, seenByA, false).result, RouteWrite::Changed);
    EXPECT_EQ(findRouteEntry(a.dra, "종로", "마포").DRA05, 16000);

    // B deletes it; A's change of what it read again is refused as gone.
    const RouteEntry now = findRouteEntry(a.dra, "종로", "마포");
    ASSERT_TRUE(deleteRouteEntry(b.dra, &b.log, now, false).done());
    EXPECT_EQ(changeRouteEntry(a.dra, &a.log, now, aNote, false).result, RouteWrite::Gone);
    EXPECT_TRUE(listRoutes(a.dra).empty());

    // A rename onto a route that is stored is refused.
    RouteEntry x = route("X", "Y", 1), y = route("X", "Z", 2);
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, x, false).done());
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, y, false).done());
    RouteEntry onto = y;
    onto.DRA22 = "Y";
    EXPECT_EQ(changeRouteEntry(b.dra, &b.log, y, onto, false).result, RouteWrite::RouteTaken);

    EXPECT_EQ(qdtest::changeLogRows(a.log),
              (std::vector<std::string>{"DRA|입력||종로>마포", "DRA|수정|종로>마포|종로>마포",
                                        "DRA|삭제|종로>마포|", "DRA|입력||X>Y", "DRA|입력||X>Z"}));
}

TEST(RouteMaster, TwoPcsRenamingToOneRouteAtOnceLeaveOneRoute) {
    qdtest::Office office;
    Pc setup(office.data());
    RouteEntry x = route("출발가", "도착", 5000), y = route("출발나", "도착", 6000);
    ASSERT_TRUE(addRouteEntry(setup.dra, &setup.log, x, false).done());
    ASSERT_TRUE(addRouteEntry(setup.dra, &setup.log, y, false).done());
    auto renamed = [](RouteEntry r) {
        r.DRA12 = "같은출발";
        return r;
    };
    // A third PC holds B's route for a moment: B, already under way, waits,
    // and A renames its route to the same one meanwhile.
    Pc c(office.data());
    c.dra.lock(y.recNo);
    const int timeout = store::Table::lockTimeoutMs();
    store::Table::setLockTimeoutMs(10000);
    RouteWrite gotA{}, gotB{};
    std::thread b([&] {
        Pc pc(office.data());
        gotB = changeRouteEntry(pc.dra, &pc.log, y, renamed(y), false).result;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::thread a([&] {
        Pc pc(office.data());
        gotA = changeRouteEntry(pc.dra, &pc.log, x, renamed(x), false).result;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.dra.unlock(y.recNo);
    a.join();
    b.join();
    store::Table::setLockTimeoutMs(timeout);
    const auto all = listRoutes(setup.dra);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const RouteEntry& r) { return r.DRA12 == "같은출발"; }), 1);
    EXPECT_EQ(int(gotA == RouteWrite::Done) + int(gotB == RouteWrite::Done), 1);
    EXPECT_EQ(int(gotA == RouteWrite::RouteTaken) + int(gotB == RouteWrite::RouteTaken), 1);
    EXPECT_EQ(routeWriteText(RouteWrite::RouteTaken), "같은 출발지와 도착지의 구간이 이미 등록되어 있습니다.");
}

TEST(RouteMaster, SheetRowsAreJudgedAndStoredByMode) {
    qdtest::Office office;
    Pc a(office.data());
    RouteEntry stored = route("강남역", "서울역", 12000);
    ASSERT_TRUE(addRouteEntry(a.dra, &a.log, stored, false).done());
    RouteImporter imp(a.dra, &a.log);

    struct Judge {
        std::vector<std::string> cells;
        sheet::RowKind kind;
    };
    const Judge judged[] = {
        {{"", "", "", ""}, sheet::RowKind::Blank},
        {{"강남역", "잠실", "8", "20", "9,000", "", "올림픽대로"}, sheet::RowKind::Fit},
        {{"강남역", "", "8", "20", "9000"}, sheet::RowKind::Refused},
        {{"강남역", "잠실", "팔", "20", "9000"}, sheet::RowKind::Refused},
        {{"강남역", "잠실", "8", "20", "-5"}, sheet::RowKind::Refused},
    };
    for (const Judge& j : judged) EXPECT_EQ(imp.check(j.cells).kind, j.kind) << j.cells[0] << j.cells[1];

    const std::vector<std::string> again = {"강남역", "서울역", "10", "30", "13000"};
    EXPECT_EQ(imp.store(sheet::ImportMode::Skip, again), sheet::RowKind::Duplicate);
    EXPECT_EQ(findRouteEntry(a.dra, "강남역", "서울역").DRA05, 12000);
    EXPECT_EQ(imp.store(sheet::ImportMode::Over, again), sheet::RowKind::Stored);
    EXPECT_EQ(findRouteEntry(a.dra, "강남역", "서울역").DRA05, 13000);
    EXPECT_EQ(imp.store(sheet::ImportMode::Init, judged[1].cells), sheet::RowKind::Stored);
    EXPECT_EQ(imp.store(sheet::ImportMode::Init, judged[1].cells), sheet::RowKind::Duplicate);
    const RouteEntry r = findRouteEntry(a.dra, "강남역", "잠실");
    EXPECT_EQ(r.DRA05, 9000);
    EXPECT_EQ(r.DRA07, "올림픽대로");
    EXPECT_EQ(listRoutes(a.dra).size(), 2u);
}

TEST(RouteMaster, ListSearchesOriginAndDestinationTexts) {
    qdtest::Office office;
    Pc a(office.data());
    for (auto [f, t] : {std::pair{"강남역", "서울역"}, {"강남역", "잠실"}, {"역삼", "서울역"}, {"잠실", "강남역"}}) {
        RouteEntry r = route(f, t, 1000);
        ASSERT_TRUE(addRouteEntry(a.dra, nullptr, r, false).done());
    }
    struct Case {
        std::string origin, destination;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", "", {"강남역>서울역=1000", "강남역>잠실=1000", "역삼>서울역=1000", "잠실>강남역=1000"}},
        {"강남", "", {"강남역>서울역=1000", "강남역>잠실=1000"}},
        {"", "서울", {"강남역>서울역=1000", "역삼>서울역=1000"}},
        {"역", "잠", {"강남역>잠실=1000"}},
        {"\"", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const RouteEntry& r : listRoutes(a.dra, c.origin, c.destination))
            got.push_back(r.DRA12 + ">" + r.DRA22 + "=" + std::to_string(r.DRA05));
        EXPECT_EQ(got, c.expected) << c.origin << "/" << c.destination;
    }
}

// A replace-all import of routes while another PC adds routes: the import
// runs to its end and every route the other PC added is in the table or in
// the copy aside.
TEST(RouteMaster, InitWhileAnotherPcAddsLosesNothing) {
    qdtest::Office office;
    const std::string data = office.data();
    Pc pc(data);
    for (int i = 0; i < 10; ++i) {
        RouteEntry r = route("있던" + std::to_string(i), "끝", 1000);
        ASSERT_TRUE(addRouteEntry(pc.dra, &pc.log, r, false).done());
    }
    sheet::SheetData sheet;
    for (int i = 0; i < 40; ++i) sheet.rows.push_back({{"시트" + std::to_string(i)}, {"끝"}, {"1"}, {"2"}, {"3000"}});
    RouteImporter imp(pc.dra, &pc.log);
    const sheet::ImportPlan plan = sheet::planImport(sheet, imp, false);
    ASSERT_EQ(plan.count(sheet::RowKind::Fit), 40);
    const qdtest::ImportRace r =
        qdtest::importWhileAnotherPcAdds(imp, plan, sheet::ImportMode::Init, office.root(), [data] {
            auto other = std::make_shared<Pc>(data);
            return [other](int i) {
                RouteEntry e = route("다른PC" + std::to_string(i), "끝", 500);
                const RouteOutcome o = addRouteEntry(other->dra, &other->log, e, false);
                if (!o.done()) throw store::EngineError(routeWriteText(o.result));
            };
        });
    EXPECT_EQ(r.outcome.end, JobEnd::Finished) << r.outcome.message;
    EXPECT_EQ(r.init, sheet::InitResult::Replaced);
    EXPECT_EQ(r.counts.stored, 40);
    EXPECT_EQ(r.otherExit, 0);
    const auto origins = [](const std::string& path) {
        store::Table t;
        t.open(path);
        std::multiset<std::string> out;
        for (t.goTop(); !t.eof(); t.skip()) out.insert(t.getTrimmed("DRA12"));
        return out;
    };
    const auto now = origins(pc.dra.path()), kept = origins(r.backup);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(now.count("시트" + std::to_string(i)), 1u) << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(kept.count("있던" + std::to_string(i)), 1u) << i;
    for (int i : r.added) {
        const std::string k = "다른PC" + std::to_string(i);
        EXPECT_EQ(now.count(k) + kept.count(k), 1u) << k;
    }
}

TEST(RouteMaster, SheetImportTakesControlCharactersOut) {
    qdtest::Office office;
    Pc pc(office.data());
    sheet::SheetData sheet;
    sheet.rows.push_back({{"강\x01남"}, {"서\t초\r\n"}, {"1"}, {"2"}, {"3000"}, {"급\x02"}, {"메\x7f모\n둘째"}});
    RouteImporter imp(pc.dra, &pc.log);
    const sheet::ImportPlan plan = sheet::planImport(sheet, imp, false);
    sheet::ImportJob job(imp, plan, sheet::ImportMode::Skip, office.root() + "/BACKUP");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    const RouteEntry r = findRouteEntry(pc.dra, "강남", "서 초");
    ASSERT_NE(r.recNo, 0);
    EXPECT_EQ(r.DRA06, "급");
    EXPECT_EQ(r.DRA07, "메모 둘째");
}

}  // namespace
