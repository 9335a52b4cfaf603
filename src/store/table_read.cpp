// Moving over the visible records (go, top, bottom, skip) and reading the
// current record's fields.
#include "store/table_impl.h"

namespace qd::store {

// ---------------------------------------------------------------- navigation

int Table::recNo() const { return static_cast<int>(d->pos.recno); }
bool Table::eof() const { return d->atEof; }
bool Table::bof() const { return d->atBof; }

void Table::go(int recno) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    std::uint32_t n = x.readCount();
    if (recno < 1 || static_cast<std::uint32_t>(recno) > n) {
        x.toEof();
        return;
    }
    std::string buf;
    x.readRecord(static_cast<std::uint32_t>(recno), buf);
    Pos p{static_cast<std::uint32_t>(recno), {}};
    if (x.order > 0) p.entry = x.entryFor(x.tagIdx(), buf, p.recno);
    x.setCurrent(p, buf);
}

void Table::goTop() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    Pos p;
    std::string buf;
    if (x.firstVisible(p, buf)) {
        x.setCurrent(p, buf);
    } else {
        x.toEof();
        x.atBof = true;
    }
}

void Table::goBottom() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    Pos p;
    std::string buf;
    if (x.lastVisible(p, buf)) {
        x.setCurrent(p, buf);
    } else {
        x.toEof();
        x.atBof = true;
    }
}

void Table::skip(int n) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    std::string buf;
    if (n == 0) {
        if (!x.atEof) go(static_cast<int>(x.pos.recno));
        return;
    }
    while (n > 0) {
        if (x.atEof) return;
        Pos p;
        if (!x.nextVisible(x.pos, p, buf)) {
            x.toEof();
            return;
        }
        x.setCurrent(p, buf);
        --n;
    }
    while (n < 0) {
        Pos p;
        if (x.atEof) {
            if (!x.lastVisible(p, buf)) {
                x.atBof = true;
                return;
            }
            x.setCurrent(p, buf);
        } else if (!x.prevVisible(x.pos, p, buf)) {
            // Before the first record: stay on it, with bof set.
            Pos f;
            if (x.firstVisible(f, buf)) x.setCurrent(f, buf);
            x.atBof = true;
            return;
        } else {
            x.setCurrent(p, buf);
        }
        ++n;
    }
}

// ---------------------------------------------------------------- reading

std::string Table::getRaw(std::string_view field) const {
    const auto& f = d->layout[static_cast<std::size_t>(d->field(field))];
    return d->rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
}

std::string Table::getString(std::string_view field) const {
    int i = d->field(field);
    const auto& f = d->layout[static_cast<std::size_t>(i)];
    if (f.type == 'M') return getMemo(field);
    return codec::fromCp949(getRaw(field));
}

std::string Table::getTrimmed(std::string_view field) const { return rtrim(getString(field)); }

long long Table::getInteger(std::string_view field) const {
    return static_cast<long long>(std::llround(getNumber(field)));
}

double Table::getNumber(std::string_view field) const { return engine::parseNumber(getRaw(field)); }

std::string Table::getMemo(std::string_view field) const {
    int i = d->field(field);
    auto it = d->memoPending.find(i);
    if (it != d->memoPending.end()) return codec::fromCp949(it->second);
    return codec::fromCp949(d->readMemo(getRaw(field)));
}

bool Table::deleted() const { return !d->atEof && d->rec[0] == '*'; }

}  // namespace qd::store
