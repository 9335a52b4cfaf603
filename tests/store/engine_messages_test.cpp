// The engine's failures as the operator reads them: each real failure of a
// table (made here with two handles as two PCs) and the memory's is told in
// Korean with what to do; a Korean text before it stays, other texts pass.
#include "store/engine_messages.h"
#include "store/table.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <new>

using namespace qd::store;

namespace {

bool hasLatinWord(const std::string& s) {
    int run = 0;
    for (char c : s) {
        run = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

template <class F>
std::string failureOf(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

}  // namespace

TEST(EngineMessages, EachFailureIsToldInKoreanWithWhatToDo) {
    qdtest::TempDir dir;
    const std::string path = dir.file("SLFRONT.DBF");
    Table::create(path, {{"NAME", 'C', 10, 0}, {"N", 'N', 3, 0}});
    Table a, b;
    a.open(path);
    b.open(path);
    a.appendBlank();
    a.unlock(a.recNo());
    a.commit();
    Table::setLockTimeoutMs(50);
    a.lock(1);
    struct Case {
        std::string what;
        const char* says;
    };
    const Case cases[] = {
        {failureOf([&] { b.lock(1); }), "다른 컴퓨터에서 이 자료(SLFRONT.DBF 1번)를 고치고 있어"},
        {failureOf([&] {
             a.unlock(1);
             a.lockTableAndAppends();
             b.appendBlank();
         }),
         "SLFRONT.DBF에 자료를 추가하거나"},
        {failureOf([&] { b.lockTable(); }), "SLFRONT.DBF의 자료 전체를 정리하고 있어"},
        {failureOf([&] { b.setFilter("NAME = = ?", {"x"}); }), "검색 조건을 읽을 수 없습니다"},
        {failureOf([&] {
             a.unlockTable();
             a.go(1);
             a.lock(1);
             a.replace("N", "12345");
         }),
         "숫자가 너무 크거나"},
        {failureOf([&] { throw std::bad_alloc(); }), "메모리가 모자라"},
        {failureOf([&] { Table c; c.open(dir.file("NONE.DBF")); }), "자료 파일을 열 수 없습니다"},
    };
    Table::setLockTimeoutMs(2000);
    for (const Case& c : cases) {
        const std::string told = operatorText(c.what);
        EXPECT_NE(told.find(c.says), std::string::npos) << c.what << " -> " << told;
        std::string words = told;
        for (std::size_t at; (at = words.find("SLFRONT.DBF")) != std::string::npos;) words.erase(at, 11);
        EXPECT_FALSE(hasLatinWord(words)) << told;
        EXPECT_TRUE(told.find("하십시오") != std::string::npos || told.find("확인") != std::string::npos) << told;
        // After a Korean text on its line, on a later line, or alone.
        EXPECT_EQ(operatorText("2행을 저장하지 못했습니다: " + c.what), "2행을 저장하지 못했습니다: " + told);
        EXPECT_EQ(operatorText("작업이 중단되었습니다.\r" + c.what), "작업이 중단되었습니다.\r" + told);
    }
    EXPECT_EQ(operatorText("다른 곳에서 삭제된 자료입니다."), "다른 곳에서 삭제된 자료입니다.");
    EXPECT_EQ(operatorText(""), "");
}
