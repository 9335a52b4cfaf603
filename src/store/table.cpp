// A table handle's life: made, created, opened (with its memo and index
// files) and closed; the layout of its fields and its tags. Finding,
// reading and writing records are table_find.cpp, table_read.cpp and
// table_write.cpp.
#include "store/table_impl.h"

namespace qd::store {

// ---------------------------------------------------------------- Table

Table::Table() : d(std::make_unique<Impl>()) {}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::setLockTimeoutMs(int ms) { gLockTimeoutMs = ms; }
int Table::lockTimeoutMs() { return gLockTimeoutMs; }

IndexState Table::indexState(const std::string& dbfPath) {
    std::string nsx = replaceExt(dbfPath, "NSX");
    IndexState st = Index::probe(nsx);
    if (st != IndexState::Valid) return st;
    // Intact, but does it still fit its table (fields changed by another program)?
    File dbf;
    if (!dbf.open(dbfPath)) return st;
    char h[32];
    if (dbf.readAt(0, h, 32) != 32) return st;
    std::vector<Field> fields;
    std::vector<FieldLayout> layout;
    readLayout(dbf, static_cast<std::uint8_t>(h[0]), get16(h + 8), fields, layout);
    return Index::fitsLayout(nsx, layout) ? IndexState::Valid : IndexState::Foreign;
}

bool Table::createIfMissing(const std::string& path, const std::vector<Field>& fieldsIn) {
    if (fieldsIn.empty()) throw EngineError("Invalid field length.");
    std::string desc;
    std::uint32_t recLen = 1;
    bool hasMemo = false;
    std::set<std::string> names;
    for (const auto& f : fieldsIn) {
        std::string name = fieldNameUpper(f.name);
        checkFieldName(name);
        if (!names.insert(name).second) throw EngineError("Duplicate field name: " + name);
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        int width = f.width, dec = f.decimals;
        if (type == 'M') {
            width = 10;
            dec = 0;
            hasMemo = true;
        } else if (type == 'C') {
            if (width < 1 || width > 254 || dec != 0) throw EngineError("Invalid field length.");
        } else if (type == 'N') {
            if (width < 1 || width > 20 || dec < 0 || (dec > 0 && dec > width - 2)) throw EngineError("Invalid field length.");
        } else {
            throw EngineError("Invalid field type [" + std::string(1, f.type) + "] for field " + name);
        }
        char d[32] = {};
        std::memcpy(d, name.data(), name.size());
        d[11] = type;
        put32(d + 12, recLen);
        d[16] = static_cast<char>(width);
        d[17] = static_cast<char>(dec);
        desc.append(d, 32);
        recLen += static_cast<std::uint32_t>(width);
    }
    if (recLen > 65535) throw EngineError("Invalid field length.");
    std::string bytes(32, '\0');
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    bytes[0] = static_cast<char>(hasMemo ? 0x83 : 0x03);
    bytes[1] = static_cast<char>(tm.tm_year % 100);
    bytes[2] = static_cast<char>(tm.tm_mon + 1);
    bytes[3] = static_cast<char>(tm.tm_mday);
    std::uint16_t headerLen = static_cast<std::uint16_t>(32 + desc.size() + 1);
    std::uint16_t rl = static_cast<std::uint16_t>(recLen);
    std::memcpy(bytes.data() + 8, &headerLen, 2);
    std::memcpy(bytes.data() + 10, &rl, 2);
    bytes[29] = static_cast<char>(kLdidKorean);
    bytes += desc;
    bytes += '\x0D';
    bytes += '\x1A';
    if (exists(path)) return false;
    if (hasMemo) {
        std::string memoPath = replaceExt(path, "DBT");
        std::string head(kMemoBlock, '\0');
        put32(head.data(), 1);
        if (!engine::createExclusive(memoPath, head)) {
            if (exists(path)) return false;
            // A memo file left without its table: replace it.
            ::unlink(memoPath.c_str());
            if (!engine::createExclusive(memoPath, head)) return false;
        }
    }
    return engine::createExclusive(path, bytes);
}

void Table::create(const std::string& path, const std::vector<Field>& fields) {
    if (!createIfMissing(path, fields)) throw EngineError("Unable to create table: " + path + " already exists");
}

void Table::open(const std::string& folder, const std::string& file, Access access, CommitLevel level) {
    std::string p = folder;
    if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
    open(p + file, access, level);
}

void Table::open(const std::string& pathIn, Access access, CommitLevel level) {
    close();
    auto& x = *d;
    std::string path = pathIn;
    // Doubled separators are accepted.
    for (std::size_t i; (i = path.find("//")) != std::string::npos;) path.erase(i, 1);
    if (!x.dbf.open(path)) throw EngineError("Table, file or directory does not exist.\rFile: " + path);
    x.path = path;
    x.access = access;
    x.level = level;
    x.index.setDurable(level == CommitLevel::Full);
    auto fail = [&](const std::string& why) {
        x.dbf.close();
        return EngineError("Unable to open table: " + path + (why.empty() ? "" : " (" + why + ")"));
    };
    bool lockOk = access == Access::Shared
                      ? x.dbf.lock(kOpenByte, 1, File::LockKind::Read, gLockTimeoutMs)
                      : x.dbf.lock(kOpenByte, 1, File::LockKind::Write, gLockTimeoutMs);
    if (!lockOk) throw fail(access == Access::Shared ? "opened exclusively by another user" : "in use by another user");
    x.readOnly = ::access(path.c_str(), W_OK) != 0;

    char h[32];
    if (x.dbf.readAt(0, h, 32) != 32) throw fail("not a table");
    x.version = static_cast<std::uint8_t>(h[0]);
    x.headerLen = get16(h + 8);
    x.recLen = get16(h + 10);
    x.codePage = ldidToCodePage(static_cast<std::uint8_t>(h[29]));
    const std::uint8_t known[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
    if (std::find(std::begin(known), std::end(known), x.version) == std::end(known)) throw fail("not a dBASE table");
    if (x.headerLen < 33 || x.recLen < 1) throw fail("damaged header");
    std::uint32_t off = readLayout(x.dbf, x.version, x.headerLen, x.fields, x.layout);
    bool hasMemoField = std::any_of(x.fields.begin(), x.fields.end(), [](const Field& f) { return f.type == 'M'; });
    x.fieldByName.clear();
    x.nameSlots = {};
    for (std::size_t i = 0; i < x.layout.size(); ++i) x.fieldByName.emplace(x.layout[i].name, static_cast<int>(i));
    if (x.fields.empty() || off > x.recLen) throw fail("damaged header");

    // Memo file.
    x.memoKind = MemoKind::None;
    x.memoBlock = kMemoBlock;
    x.memoFirst = 0;
    x.memoPath.clear();
    if (hasMemoField) {
        std::string fpt = replaceExt(path, "FPT");
        std::string dbt = replaceExt(path, "DBT");
        if (x.version == 0xF5 || x.version == 0x30 || x.version == 0x31 || x.version == 0x32 || x.version == 0xFB ||
            (exists(fpt) && !exists(dbt))) {
            x.memoPath = fpt;
            x.memoKind = MemoKind::Fpt;
            if (x.memo.open(fpt)) {
                char mh[8];
                if (x.memo.readAt(0, mh, 8) == 8) {
                    std::uint32_t bs = (static_cast<unsigned char>(mh[6]) << 8) | static_cast<unsigned char>(mh[7]);
                    x.memoBlock = bs ? bs : 64;
                }
            }
        } else {
            x.memoPath = dbt;
            x.memoKind = x.version == 0x8B || x.version == 0xCB ? MemoKind::Dbt4 : MemoKind::Dbt3;
            if (x.memo.open(dbt)) x.memoFirst = x.readMemoFirst();
            if (x.memo.isOpen() && x.memoKind == MemoKind::Dbt4) {
                char mh[22];
                if (x.memo.readAt(0, mh, 22) == 22) {
                    std::uint16_t bs = get16(mh + 20);
                    if (bs) x.memoBlock = bs;
                }
            }
        }
    }

    // Index.
    x.nsxPath = replaceExt(path, "NSX");
    try {
        if (access == Access::Exclusive &&
            (Index::probe(x.nsxPath) == IndexState::Foreign || !Index::fitsLayout(x.nsxPath, x.layout))) {
            // Not ours, beyond reading, or made for other fields: the caller builds the tags anew.
            ::unlink(x.nsxPath.c_str());
        }
        x.index.open(x.nsxPath, x.layout, x.source(), x.stateSource());
    } catch (...) {
        x.memo.close();
        x.dbf.close();
        throw;
    }
    x.reset();
    x.rec = x.blankRecord();
    x.orig = x.rec;
    goTop();
}

void Table::close() {
    auto& x = *d;
    if (!x.dbf.isOpen()) return;
    std::exception_ptr err;
    try {
        x.flush();
        if (x.index.held()) x.index.release();
        if (x.level == CommitLevel::Full && (x.unsynced || x.index.keepsMark()))
            x.syncAll(true);
    } catch (...) {
        err = std::current_exception();
    }
    if (x.appendPending) x.releaseAppend();
    x.index.close();
    x.memo.close();
    x.dbf.close();  // releases every lock this handle holds
    x.reset();
    if (err) std::rethrow_exception(err);
}

bool Table::isOpen() const { return d->dbf.isOpen(); }
const std::string& Table::path() const { return d->path; }
Access Table::access() const { return d->access; }
const std::vector<Field>& Table::fields() const { return d->fields; }

int Table::fieldIndex(std::string_view name) const {
    auto it = d->fieldByName.find(fieldNameUpper(name));
    return it == d->fieldByName.end() ? -1 : it->second;
}
char Table::fieldType(std::string_view name) const { return d->layout[static_cast<std::size_t>(d->field(name))].type; }
int Table::fieldWidth(std::string_view name) const { return d->layout[static_cast<std::size_t>(d->field(name))].width; }
int Table::codePage() const { return d->codePage; }

// ---------------------------------------------------------------- tags

void Table::createTag(const TagSpec& tag) { createTags({tag}); }

void Table::createTags(const std::vector<TagSpec>& newTags) {
    auto& x = *d;
    x.requireOpen();
    if (x.access != Access::Exclusive) throw EngineError("Table must be opened in Exclusive mode to perform this operation");
    x.flush();
    std::vector<TagSpec> all;
    if (x.index.isOpen())
        for (const auto& t : x.index.tags()) all.push_back(t.spec);
    for (const auto& t : newTags) {
        // A bad key fails before anything is written.
        engine::KeyExpr::compile(t.key, x.layout);
        TagSpec s = t;
        s.name = codec::upperAscii(t.name);
        auto same = std::find_if(all.begin(), all.end(), [&](const TagSpec& o) { return o.name == s.name; });
        if (same != all.end()) *same = s;
        else all.push_back(s);
    }
    x.rewriteIndex(all);
}

void Table::reindex() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    if (!x.index.isOpen()) return;
    if (x.access == Access::Exclusive) {
        std::vector<TagSpec> all;
        for (const auto& t : x.index.tags()) all.push_back(t.spec);
        x.rewriteIndex(all);
    } else {
        x.index.rebuild();
    }
    x.listOrder = -1;
}

std::vector<TagSpec> Table::tags() const {
    std::vector<TagSpec> out;
    if (d->index.isOpen())
        for (const auto& t : d->index.tags()) out.push_back(t.spec);
    return out;
}

int Table::tagArea(std::string_view name) const {
    if (!d->index.isOpen()) return 0;
    std::string n = codec::upperAscii(name);
    const auto& t = d->index.tags();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].spec.name == n) return static_cast<int>(i) + 1;
    return 0;
}

void Table::setOrder(int order) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    int n = x.index.isOpen() ? x.index.tagCount() : 0;
    if (order < 0 || order > n) throw EngineError("Invalid index order " + std::to_string(order) + " for " + x.path);
    if (order > 0 && x.index.tags()[static_cast<std::size_t>(order - 1)].spec.digits)
        throw EngineError("The tag " + x.index.tags()[static_cast<std::size_t>(order - 1)].spec.name +
                          " finds digits and cannot order the table");
    if (order == x.order) return;
    x.order = order;
    x.scoped = false;
    x.listOrder = -1;
    if (!x.atEof && order > 0) x.pos.entry = x.entryFor(x.tagIdx(), x.rec, x.pos.recno);
}

void Table::setOrder(std::string_view tagName) {
    int a = tagArea(tagName);
    if (a == 0) throw EngineError("Index tag not found: " + std::string(tagName));
    setOrder(a);
}

int Table::order() const { return d->order; }

}  // namespace qd::store
