// quickdesk-demo-office DATA_FOLDER
// Gives a demo data folder what an office sets up before its first order:
// a few drivers, a dozen routes with their fares (both ways), and small pick
// lists (customer classes, delivery items, gifts, extra fares, famous places),
// entered by the same rules as the program's windows. Each table is
// filled only while it is empty, so running it again changes nothing.
#include "drivers/driver_master.h"
#include "lists/list_master.h"
#include "lists/route_master.h"
#include "store/changelog.h"
#include "store/openers.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qd::store::Table;

bool isEmpty(Table& t) {
    t.goTop();
    return t.eof();
}

struct DemoDriver {
    const char* name;
    const char* mobile;
    const char* area;
    const char* side;
};
const DemoDriver kDrivers[] = {{"김철수", "010-3141-5926", "역삼동", "L"},
                               {"이영호", "010-2718-2818", "을지로", "L"},
                               {"박민수", "010-1414-2135", "서교동", "R"},
                               {"최동욱", "010-1732-0508", "여의도동", "R"}};

struct DemoRoute {
    const char* from;
    const char* to;
    int km, minutes;
    long long fare;
};
const DemoRoute kRoutes[] = {
    {"강남구 역삼동", "중구 을지로", 11, 35, 12000},   {"강남구 역삼동", "마포구 서교동", 16, 45, 15000},
    {"강남구 역삼동", "송파구 잠실동", 7, 25, 9000},    {"강남구 역삼동", "영등포구 여의도동", 15, 40, 14000},
    {"중구 을지로", "마포구 서교동", 7, 25, 9000},      {"중구 을지로", "종로구 관철동", 2, 10, 7000},
    {"중구 을지로", "영등포구 여의도동", 9, 30, 11000}, {"마포구 서교동", "영등포구 여의도동", 6, 20, 8000},
    {"종로구 관철동", "송파구 잠실동", 17, 50, 16000},  {"송파구 잠실동", "영등포구 여의도동", 20, 55, 18000},
    {"강남구 역삼동", "경기도 성남시 분당구", 19, 40, 20000},
    {"중구 을지로", "인천시 남동구", 35, 70, 35000},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quickdesk-demo-office DATA_FOLDER\n");
        return 2;
    }
    const std::string data = argv[1];
    try {
        Table tbd, log;
        qd::openTable(tbd, qd::TableId::Drivers, data, true);
        qd::openTable(log, qd::TableId::ChangeLog, data, true);
        if (isEmpty(tbd)) {
            for (const DemoDriver& d : kDrivers) {
                qd::DriverMaster m;
                m.TBD01 = d.name;
                m.TBD03 = d.mobile;
                m.TBD16 = d.area;
                m.TBD77 = d.side;
                m.TBD17 = "1";
                const qd::DriverWrite w = qd::addDriver(tbd, &log, m);
                if (w != qd::DriverWrite::Done) throw std::runtime_error(qd::driverWriteText(w));
            }
            std::printf("%zu drivers\n", std::size(kDrivers));
        }

        Table dra;
        qd::openTable(dra, qd::TableId::RouteFares, data, true);
        if (isEmpty(dra)) {
            // Each route both ways, as the fare search window writes them.
            for (const DemoRoute& r : kRoutes) {
                qd::RouteEntry e;
                e.DRA12 = r.from;
                e.DRA22 = r.to;
                e.DRA03 = r.km;
                e.DRA04 = r.minutes;
                e.DRA05 = r.fare;
                const qd::RouteOutcome o = qd::addRouteEntry(dra, &log, e, true);
                if (!o.done()) throw std::runtime_error(qd::routeWriteText(o.result));
            }
            std::printf("%zu routes with fares, both ways\n", std::size(kRoutes));
        }

        // The small lists, each entered as the list editor enters it.
        const auto list = [&](qd::ListKind kind, std::vector<std::vector<std::string>> entries) {
            const qd::ListSpec& spec = qd::listSpec(kind);
            Table t;
            qd::openTable(t, spec.table, data, true);
            if (!isEmpty(t)) return;
            for (auto& values : entries) {
                qd::ListEntry e{0, std::move(values)};
                const qd::ListOutcome o = qd::addListEntry(t, &log, spec, e);
                if (!o.done()) throw std::runtime_error(qd::listWriteText(spec, o));
            }
        };
        list(qd::ListKind::CustomerCategories, {{"", "일반"}, {"", "거래처"}, {"", "법인"}, {"", "관공서"}});
        list(qd::ListKind::DeliveryItems,
             {{"", "서류"}, {"", "소화물"}, {"", "꽃배달"}, {"", "음식"}, {"", "도면"}});
        list(qd::ListKind::Gifts, {{"커피 쿠폰", "20"}, {"무료 1회 배송", "40"}, {"우산", "80"}});
        list(qd::ListKind::ExtraFares, {{"야간 할증", "3000"}, {"우천 할증", "2000"}, {"대기 10분", "1000"}});
        list(qd::ListKind::FamousPlaces,
             {{"서울시청", "중구 을지로", "", "0", "세종대로 110, 본관 민원실"},
              {"코엑스", "강남구 역삼동", "주차 대기", "2000", "컨벤션센터 1층 안내데스크"},
              {"여의도 국회", "영등포구 여의도동", "출입 절차", "3000", "본관 정문 출입증 교부"}});
        std::printf("pick lists set in %s\n", data.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
