// quickdesk-demo-data DATA_FOLDER [COUNT] [--bulk]
// Fills the customer table of a data folder made by `quickdesk --init-data`
// with invented customers (Korean names, Seoul and other area codes,
// mobiles), through the same routines the customer window uses. The first
// customers' numbers are printed so a demo can ring them.
// --bulk holds the customer table and the change log locked for the whole
// run and commits once per thousand customers; every customer's keys still
// go into the existing tags one at a time (the table grows as an office's
// does), only locks and syncs are batched. Other PCs cannot write either
// table while it runs; one that reads customers gets the index at the next
// commit.
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "store/changelog.h"
#include "store/openers.h"
#include "store/phone.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

namespace {

const char* kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오"};
const char* kGiven[] = {"민준", "서연", "지훈", "하은", "도윤", "수빈", "예준", "지우", "현우", "서영", "준호", "유진"};
const char* kCompanies[] = {"(주)한빛물산", "대성인쇄", "푸른약국", "새봄꽃집", "동방법무사", "미래디자인", "한결세무회계",
                            "서울치과", "강남부동산", "청솔출판사"};
struct Area {
    const char* code;
    const char* address;
};
const Area kAreas[] = {{"02", "서울시 강남구 역삼동"}, {"02", "서울시 중구 을지로2가"}, {"02", "서울시 마포구 서교동"},
                       {"031", "경기도 성남시 분당구 정자동"}, {"032", "인천시 남동구 구월동"},
                       {"051", "부산시 해운대구 우동"}, {"042", "대전시 서구 둔산동"}};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quickdesk-demo-data DATA_FOLDER [COUNT] [--bulk]\n");
        return 2;
    }
    const std::string data = argv[1];
    int count = 40;
    bool bulk = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--bulk") bulk = true;
        else count = std::atoi(argv[i]);
    }
    constexpr int kBatch = 1000;
    try {
        qd::store::Table tbm, log;
        qd::openTable(tbm, qd::TableId::Customers, data, true);
        qd::openTable(log, qd::TableId::ChangeLog, data, true);
        std::mt19937 rng(20261213);
        auto pick = [&](auto& arr) { return arr[rng() % (sizeof(arr) / sizeof(arr[0]))]; };
        auto digits = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
            return s;
        };
        if (bulk) {
            tbm.beginBulk();
            log.beginBulk();
        }
        for (int i = 0; i < count; ++i) {
            if (bulk && i > 0 && i % kBatch == 0) {
                tbm.bulkCommit();
                log.bulkCommit();
            }
            qd::Customer c;
            const Area& a = pick(kAreas);
            bool company = i % 3 == 0;
            std::string person = std::string(pick(kSurnames)) + pick(kGiven);
            c.SLM01 = company ? pick(kCompanies) : person;
            c.SLM02 = company ? person : "";
            c.SLM04 = company ? "거래처" : "일반";
            c.SLM07 = "2026.0" + std::to_string(1 + i % 9) + "." + std::to_string(10 + i % 18);
            // Local numbers never start with 0 or 1.
            auto local = [&](int n) { return std::to_string(2 + rng() % 8) + digits(n - 1); };
            c.SLM34 = qd::formatPhone(std::string(a.code) + local(std::string(a.code) == "02" ? 8 : 7));
            c.SLM12 = qd::formatPhone("010" + local(8));
            c.SLM31 = digits(3) + "-" + digits(3);
            c.SLM32 = a.address;
            c.SLM33 = std::to_string(1 + rng() % 300) + "-" + std::to_string(1 + rng() % 40) + " " +
                      std::to_string(1 + rng() % 12) + "층";
            c.SLM39 = "2";
            c.SLM49 = "1";
            c.TBM12 = "오프라인";
            c.TBM21 = "정문 옆 " + std::to_string(1 + rng() % 5) + "번 출입구";
            c.SLM80 = "N";
            std::string number = qd::addCustomer(tbm, c, qd::NewNumber::Take, &log, qd::kLogEntered);
            if (i < 5) std::printf("%s  %s  %s\n", number.c_str(), c.SLM01.c_str(), c.SLM34.c_str());
        }
        if (bulk) {
            tbm.endBulk();
            log.endBulk();
        }
        std::printf("%d customers added to %s\n", count, data.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
