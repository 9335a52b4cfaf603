// Changing records: a blank record appended, fields replaced, a record
// deleted; each write goes out on commit (table_flush.cpp).
#include "store/table_impl.h"

#include <chrono>
#include <thread>

namespace qd::store {

// ---------------------------------------------------------------- writing

void Table::appendBlank() {
    auto& x = *d;
    x.requireOpen();
    if (x.readOnly) throw EngineError("Table is read-only: " + x.path);
    x.flush();
    x.beginOp();
    // Appends are serialized: the lock is held until the record is written.
    // Writers take the table lock before the append lock (a bulk loop or a
    // table replace holds both throughout), so a handle that holds the append
    // lock never waits for a record: when the new record's lock is taken
    // (another handle holds the table), the append lock is given back and
    // both are asked for again until the lock time-out.
    const bool serialize = x.access == Access::Shared && !x.bulkAppends;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gLockTimeoutMs.load());
    auto pause = std::chrono::microseconds(200);
    std::uint32_t r = 0;
    for (;;) {
        if (serialize) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!x.dbf.lock(kAppendByte, 1, File::LockKind::Write, static_cast<int>(std::max<long long>(left.count(), 0))))
                throw EngineError("Cannot add a record to " + x.path + ": another user is adding one; please try again.");
        }
        x.appendLocked = serialize;
        std::uint32_t n = 0;
        try {
            n = x.readCount();
            // Never over bytes that hold a record, counted or not.
            r = std::max(n, x.recordsInFile()) + 1;
        } catch (...) {
            x.releaseAppend();
            throw;
        }
        // The table lock covers the new record's own lock.
        if (x.access != Access::Shared || x.tableLocked || x.dbf.tryLock(kRecBase + r, 1, File::LockKind::Write)) {
            if (x.access == Access::Shared) x.locks.insert(r);
            x.appendAfter = n;
            break;
        }
        x.releaseAppend();
        if (std::chrono::steady_clock::now() >= deadline)
            throw EngineError("Cannot add a record to " + x.path + ": record " + std::to_string(r) + " is locked.");
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
    try {
        std::string blank = x.blankRecord();
        x.setCurrent(Pos{r, {}}, blank);
        if (x.order > 0) x.pos.entry = x.entryFor(x.tagIdx(), blank, r);
        x.appendPending = true;
        x.dirty = true;
    } catch (...) {
        x.releaseAppend();
        throw;
    }
}

namespace {
std::string formatNumber(const FieldLayout& f, double v) {
    char buf[64];
    if (!std::isfinite(v)) throw EngineError("Invalid number for field " + f.name);
    std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v);
    std::string s = buf;
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) s = s[0] == '-' ? s.substr(1) : s;
    if (s.size() > static_cast<std::size_t>(f.width))
        throw EngineError("Numeric overflow: " + s + " does not fit field " + f.name + " (N " + std::to_string(f.width) +
                          "," + std::to_string(f.decimals) + ")");
    return std::string(static_cast<std::size_t>(f.width) - s.size(), ' ') + s;
}
}  // namespace

void Table::replace(std::string_view field, std::string_view utf8) {
    auto& x = *d;
    x.checkWrite();
    int i = x.field(field);
    const auto& f = x.layout[static_cast<std::size_t>(i)];
    std::string bytes;
    try {
        bytes = codec::toCp949(utf8);
    } catch (const codec::CodecError& e) {
        throw EngineError(e.what());
    }
    if (f.type == 'M') {
        x.memoPending[i] = bytes;
        x.dirty = true;
        return;
    }
    if (f.type == 'N' || f.type == 'F') {
        std::string t = rtrim(bytes);
        t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
        if (t.empty()) {
            bytes.assign(static_cast<std::size_t>(f.width), ' ');
        } else {
            char* end = nullptr;
            double v = std::strtod(t.c_str(), &end);
            if (end == nullptr || *end != '\0') throw EngineError("Not a number for field " + f.name + ": " + std::string(utf8));
            bytes = formatNumber(f, v);
        }
    } else {
        bytes.resize(codec::safeCut(bytes, static_cast<std::size_t>(f.width)));
        bytes.resize(static_cast<std::size_t>(f.width), ' ');
    }
    std::memcpy(x.rec.data() + f.offset, bytes.data(), static_cast<std::size_t>(f.width));
    x.dirty = true;
}

void Table::replaceInteger(std::string_view field, long long value) {
    auto& x = *d;
    x.checkWrite();
    const auto& f = x.layout[static_cast<std::size_t>(x.field(field))];
    if (f.type != 'N' && f.type != 'F') {
        replace(field, std::to_string(value));
        return;
    }
    std::string s = std::to_string(value);
    if (f.decimals > 0) s += "." + std::string(static_cast<std::size_t>(f.decimals), '0');
    if (s.size() > static_cast<std::size_t>(f.width))
        throw EngineError("Numeric overflow: " + s + " does not fit field " + f.name + " (N " + std::to_string(f.width) +
                          "," + std::to_string(f.decimals) + ")");
    s = std::string(static_cast<std::size_t>(f.width) - s.size(), ' ') + s;
    std::memcpy(x.rec.data() + f.offset, s.data(), static_cast<std::size_t>(f.width));
    x.dirty = true;
}

void Table::replaceNumber(std::string_view field, double value) {
    auto& x = *d;
    x.checkWrite();
    const auto& f = x.layout[static_cast<std::size_t>(x.field(field))];
    if (f.type != 'N' && f.type != 'F') throw EngineError("Field " + f.name + " is not numeric");
    std::string s = formatNumber(f, value);
    std::memcpy(x.rec.data() + f.offset, s.data(), static_cast<std::size_t>(f.width));
    x.dirty = true;
}

void Table::deleteRecord() {
    auto& x = *d;
    x.checkWrite();
    x.rec[0] = '*';
    x.dirty = true;
}

}  // namespace qd::store
