// The memo file of a table (DBT and FPT): reading a memo field's text,
// writing one into new blocks, and where a memo file made anew begins.
#include "store/table_impl.h"

namespace qd::store {

// ---------------------------------------------------------------- memo

std::string Table::Impl::readMemo(const std::string& fieldBytes) const {
    if (memoKind == MemoKind::None || !memo.isOpen()) return {};
    std::uint32_t block;
    if (fieldBytes.size() == 4) {
        block = get32(fieldBytes.data());
    } else {
        std::string t = rtrim(fieldBytes);
        t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
        if (t.empty()) return {};
        block = static_cast<std::uint32_t>(std::strtoul(t.c_str(), nullptr, 10));
    }
    if (block == 0 || block < memoFirst) return {};  // below memoFirst: lost with an old memo file
    std::uint64_t off = static_cast<std::uint64_t>(block) * memoBlock;
    constexpr std::size_t kMax = 16u << 20;
    if (memoKind == MemoKind::Fpt) {
        char h[8];
        if (memo.readAt(off, h, 8) != 8) return {};
        std::uint32_t len = getBE32(h + 4);
        if (len > kMax) return {};
        std::string s(len, '\0');
        s.resize(memo.readAt(off + 8, s.data(), len));
        return s;
    }
    if (memoKind == MemoKind::Dbt4) {
        char h[8];
        if (memo.readAt(off, h, 8) != 8) return {};
        if (static_cast<unsigned char>(h[0]) == 0xFF && static_cast<unsigned char>(h[1]) == 0xFF) {
            std::uint32_t len = get32(h + 4);
            if (len < 8 || len > kMax) return {};
            std::string s(len - 8, '\0');
            s.resize(memo.readAt(off + 8, s.data(), len - 8));
            return s;
        }
    }
    // dBASE III: text up to the first 0x1A.
    std::string s;
    char buf[kMemoBlock];
    while (s.size() < kMax) {
        std::size_t got = memo.readAt(off + s.size(), buf, sizeof buf);
        if (got == 0) break;
        const void* end = std::memchr(buf, 0x1A, got);
        if (end) {
            s.append(buf, static_cast<std::size_t>(static_cast<const char*>(end) - buf));
            break;
        }
        s.append(buf, got);
    }
    return s;
}

std::uint32_t Table::Impl::writeMemo(const std::string& text) {
    if (text.empty()) return 0;
    if (!memo.isOpen()) {
        if (memoKind != MemoKind::None && memoKind != MemoKind::Dbt3)
            throw EngineError("Cannot write this kind of memo file: " + memoPath);
        // The memo file is gone. A new one starts after the highest block any
        // record points to, so an old record finds no text rather than
        // another record's; the blocks below are marked as gone.
        std::uint32_t highest = highestMemoBlock();
        std::string head(kMemoBlock, '\0');
        put32(head.data(), highest + 1);
        put32(head.data() + 4, highest + 1);
        std::memcpy(head.data() + 8, kMemoFirstMark, 4);
        if (engine::createExclusive(memoPath, head))
            engine::notice("메모 파일이 없어 새로 만들었습니다. 전에 써 둔 메모 내용은 찾을 수 없습니다: " + memoPath);
        if (!memo.open(memoPath)) throw EngineError("Unable to open the memo file " + memoPath);
        memoKind = MemoKind::Dbt3;
        memoFirst = readMemoFirst();
    }
    if (memoKind != MemoKind::Dbt3) throw EngineError("Cannot write this kind of memo file: " + memoPath);
    if (!memo.lock(kMemoLock, 1, File::LockKind::Write, gLockTimeoutMs))
        throw EngineError("The memo file " + memoPath + " is locked by another user; please try again.");
    std::uint32_t block = 0;
    try {
        char h[4];
        memo.readExact(0, h, 4);
        block = get32(h);
        std::uint64_t sizeBlocks = (memo.size() + kMemoBlock - 1) / kMemoBlock;
        if (block == 0 || block < sizeBlocks) block = static_cast<std::uint32_t>(std::max<std::uint64_t>(sizeBlocks, 1));
        std::string data = text + "\x1A\x1A";
        data.resize((data.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock, '\0');
        if (static_cast<std::uint64_t>(block) + data.size() / kMemoBlock > kMemoBlockCap)
            throw EngineError("The memo file " + memoPath + " is full or its header is damaged (next block " +
                              std::to_string(block) + "); the memo was not written.");
        memo.writeAt(static_cast<std::uint64_t>(block) * kMemoBlock, data.data(), data.size());
        put32(h, block + static_cast<std::uint32_t>(data.size() / kMemoBlock));
        memo.writeAt(0, h, 4);
    } catch (...) {
        memo.unlock(kMemoLock, 1);
        throw;
    }
    memo.unlock(kMemoLock, 1);
    memoUnsynced = true;
    return block;
}

std::uint32_t Table::Impl::memoPointer(const char* record, const FieldLayout& f) const {
    if (f.width == 4) return get32(record + f.offset);
    std::string t(record + f.offset, static_cast<std::size_t>(f.width));
    std::size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return 0;
    unsigned long v = std::strtoul(t.c_str() + b, nullptr, 10);
    return v > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

std::uint32_t Table::Impl::highestMemoBlock() {
    std::uint32_t highest = 0;
    forEachRecord([&](std::uint32_t, const char* record) {
        for (const auto& f : layout)
            if (f.type == 'M') {
                std::uint32_t b = memoPointer(record, f);
                if (b < kMemoBlockCap) highest = std::max(highest, b);  // beyond: damaged, points nowhere
            }
    });
    return highest;
}

std::uint32_t Table::Impl::readMemoFirst() const {
    char h[12];
    if (memoKind != MemoKind::Dbt3 || memo.readAt(0, h, 12) != 12 || std::memcmp(h + 8, kMemoFirstMark, 4) != 0) return 0;
    return get32(h + 4);
}

}  // namespace qd::store
