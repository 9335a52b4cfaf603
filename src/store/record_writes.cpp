#include "store/record_writes.h"

#include "store/codec.h"

#include <string>

namespace qd {

void replaceCut(store::Table& t, std::string_view field, std::string_view text) {
    t.replace(field, codec::cutColumns(text, t.fieldWidth(field)));
}

long long fieldMax(const store::Table& t, std::string_view field) {
    long long m = 0;
    for (int i = 0; i < t.fieldWidth(field) && m < 100000000000000000LL; ++i) m = m * 10 + 9;
    return m;
}

void checkFits(const store::Table& t, std::string_view field, long long value) {
    const long long max = fieldMax(t, field);
    if (value > max || value < -(max / 10))
        throw store::EngineError(std::string(field) + ": " + std::to_string(value) + " 은(는) " +
                                 std::to_string(t.fieldWidth(field)) + "자리를 넘습니다.");
}

void unlockQuietly(store::Table& t, int recno) {
    try {
        t.unlock(recno);
    } catch (...) {
    }
}

void abandonLocked(store::Table& t, int recno) {
    t.discard();
    unlockQuietly(t, recno);
}

void unlockTableQuietly(store::Table& t) {
    try {
        t.unlockTable();
    } catch (...) {
    }
}

}  // namespace qd
