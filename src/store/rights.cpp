#include "store/rights.h"

#include "store/codec.h"
#include "store/ini.h"
#include "store/winsettings.h"

#include <crypt.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace qd {

namespace {

constexpr Right kAllRights[] = {Right::Add, Right::Rep, Right::Del, Right::Prt, Right::Sup};

std::string storePath(const std::string& dataLog) {
    return settingsFile(dataLog, kOperatorStoreFile);
}

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

bool hasControl(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool validId(std::string_view id) {
    if (id.empty() || trim(id) != id || hasControl(id)) return false;
    if (id.find_first_of("[]=;#") != std::string_view::npos) return false;
    if (!codec::tryToCp949(id)) return false;
    return codec::columns(id) <= 14;
}

ini::IniFile loadStore(const std::string& dataLog) {
    try {
        return ini::IniFile::load(storePath(dataLog));
    } catch (const std::exception& e) {
        throw OperatorStoreError(std::string("operator store cannot be read: ") + e.what());
    }
}

Operator fromSection(const ini::IniFile& f, const std::string& section) {
    Operator op;
    op.id = section;
    op.name = f.value(section, "NAME");
    op.add = f.value(section, "ADD", "N") == "Y";
    op.rep = f.value(section, "REP", "N") == "Y";
    op.del = f.value(section, "DEL", "N") == "Y";
    op.prt = f.value(section, "PRT", "N") == "Y";
    op.sup = f.value(section, "SUP", "N") == "Y";
    op.hasPassword = !f.value(section, "HASH").empty();
    return op;
}

std::optional<std::string> sectionOf(const ini::IniFile& f, std::string_view id) {
    if (id.empty()) return std::nullopt;
    for (const std::string& s : f.sections()) {
        if (s.size() != id.size() || f.keys(s).empty()) continue;
        bool same = true;
        for (std::size_t i = 0; i < s.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(s[i])) ==
                   std::toupper(static_cast<unsigned char>(id[i]));
        if (same) return s;
    }
    return std::nullopt;
}

bool supervisorRemains(const ini::IniFile& f) {
    for (const std::string& s : f.sections()) {
        if (s.empty()) continue;
        Operator op = fromSection(f, s);
        if (op.sup && op.hasPassword) return true;
    }
    return false;
}

bool anyPassword(const ini::IniFile& f) {
    for (const std::string& s : f.sections())
        if (!s.empty() && !f.value(s, "HASH").empty()) return true;
    return false;
}

// Runs change() on the store under its lock; the store is written only when
// change() returns Ok.
OperatorChange changeStore(const std::string& dataLog,
                           const std::function<OperatorChange(ini::IniFile&)>& change) {
    struct Refused {
        OperatorChange why;
    };
    try {
        ini::update(storePath(dataLog), [&](ini::IniFile& f) {
            OperatorChange r = change(f);
            if (r != OperatorChange::Ok) throw Refused{r};
        });
    } catch (const Refused& r) {
        return r.why;
    } catch (const std::invalid_argument&) {
        throw;
    } catch (const std::exception& e) {
        throw OperatorStoreError(std::string("operator store cannot be changed: ") + e.what());
    }
    return OperatorChange::Ok;
}

void writeRights(ini::IniFile& f, const std::string& section, const Operator& op) {
    f.setValue(section, "NAME", op.name);
    for (Right r : kAllRights) f.setValue(section, rightKey(r), op.right(r) ? "Y" : "N");
}

}  // namespace

const char* rightKey(Right r) {
    switch (r) {
        case Right::Add: return "ADD";
        case Right::Rep: return "REP";
        case Right::Del: return "DEL";
        case Right::Prt: return "PRT";
        case Right::Sup: return "SUP";
    }
    return "";
}

bool Operator::right(Right r) const {
    switch (r) {
        case Right::Add: return add;
        case Right::Rep: return rep;
        case Right::Del: return del;
        case Right::Prt: return prt;
        case Right::Sup: return sup;
    }
    return false;
}

bool passwordsOff(const std::string& dataLog) {
    std::error_code ec;
    if (dataLog.empty() || !fs::is_directory(dataLog, ec)) return true;
    try {
        return ini::readValue(settingsFile(dataLog, "SLUSER.INI"), "PASS", "PassNoUse", "Y") ==
               "Y";
    } catch (const std::exception&) {
        return false;  // cannot tell: the safe side
    }
}

RightsFrom rightsFrom(const std::string& dataLog) {
    if (passwordsOff(dataLog)) return RightsFrom::Everyone;
    try {
        for (const Operator& op : listOperators(dataLog))
            if (op.hasPassword) return RightsFrom::Operators;
    } catch (const OperatorStoreError&) {
        return RightsFrom::ThisPcStoreUnreadable;
    }
    return RightsFrom::ThisPc;
}

RightsSession& thisProgram() {
    static RightsSession session;
    return session;
}

RightsFrom RightsSession::from(const std::string& dataLog) {
    auto it = from_.find(dataLog);
    if (it == from_.end()) it = from_.emplace(dataLog, rightsFrom(dataLog)).first;
    return it->second;
}

bool RightsSession::has(Right r, const std::string& programLog, const std::string& dataLog) {
    switch (from(dataLog)) {
        case RightsFrom::Everyone: return true;
        case RightsFrom::ThisPc:
        case RightsFrom::ThisPcStoreUnreadable:
            try {
                return readOption(programLog, "PASS", rightKey(r), "Y") != "N";
            } catch (const std::exception&) {
                return true;  // as with no settings file: the default "Y"
            }
        case RightsFrom::Operators: break;
    }
    if (!who_) return false;
    try {
        auto op = findOperator(dataLog, who_->id);
        return op && op->right(r);
    } catch (const OperatorStoreError&) {
        return false;
    }
}

std::string RightsSession::operatorName(const std::string& programLog,
                                        const std::string& dataLog) {
    if (from(dataLog) != RightsFrom::Operators)
        return readOption(programLog, "PASS", "NAME", "사용자");
    return who_ ? who_->name : std::string();
}

std::string RightsSession::operatorId(const std::string& programLog,
                                      const std::string& dataLog) {
    if (from(dataLog) != RightsFrom::Operators)
        return readOption(programLog, "PASS", "ID", "NORVEX");
    return who_ ? who_->id : std::string();
}

std::optional<std::string> RightsSession::signedInId() const {
    if (!who_) return std::nullopt;
    return who_->id;
}

bool hasRight(Right r, const std::string& programLog, const std::string& dataLog) {
    return thisProgram().has(r, programLog, dataLog);
}

std::string operatorName(const std::string& programLog, const std::string& dataLog) {
    return thisProgram().operatorName(programLog, dataLog);
}

std::string operatorId(const std::string& programLog, const std::string& dataLog) {
    return thisProgram().operatorId(programLog, dataLog);
}

// ---- operators ------------------------------------------------------------------------

std::vector<Operator> listOperators(const std::string& dataLog) {
    ini::IniFile f = loadStore(dataLog);
    std::vector<Operator> out;
    for (const std::string& s : f.sections())
        if (!s.empty() && !f.keys(s).empty()) out.push_back(fromSection(f, s));
    return out;
}

std::optional<Operator> findOperator(const std::string& dataLog, std::string_view id) {
    ini::IniFile f = loadStore(dataLog);
    auto s = sectionOf(f, id);
    if (!s) return std::nullopt;
    return fromSection(f, *s);
}

OperatorChange saveOperator(const std::string& dataLog, const Operator& op) {
    if (!validId(op.id)) return OperatorChange::BadId;
    if (hasControl(op.name) || !codec::tryToCp949(op.name)) return OperatorChange::BadName;
    const bool guarded = !passwordsOff(dataLog);
    return changeStore(dataLog, [&](ini::IniFile& f) {
        const std::string section = sectionOf(f, op.id).value_or(op.id);
        const bool hadSupervisor = guarded && supervisorRemains(f);
        bool first = true;
        for (const std::string& s : f.sections())
            if (!s.empty() && !f.keys(s).empty()) first = false;
        Operator written = op;
        if (first) written.sup = true;
        writeRights(f, section, written);
        if (hadSupervisor && !supervisorRemains(f)) return OperatorChange::LastSupervisor;
        return OperatorChange::Ok;
    });
}

OperatorChange removeOperator(const std::string& dataLog, std::string_view id) {
    const bool guarded = !passwordsOff(dataLog);
    return changeStore(dataLog, [&](ini::IniFile& f) {
        auto section = sectionOf(f, id);
        if (!section) return OperatorChange::NotFound;
        const bool hadSupervisor = guarded && supervisorRemains(f);
        // A section left without keys counts as no operator.
        for (const std::string& k : f.keys(*section)) f.remove(*section, k);
        if (hadSupervisor && !supervisorRemains(f)) return OperatorChange::LastSupervisor;
        return OperatorChange::Ok;
    });
}

OperatorChange setPassword(const std::string& dataLog, std::string_view id,
                           std::string_view password) {
    if (password.empty() || password.find('\0') != std::string_view::npos)
        return OperatorChange::BadPassword;
    const std::string hash = hashPassword(password);
    const bool guarded = !passwordsOff(dataLog);
    return changeStore(dataLog, [&](ini::IniFile& f) {
        auto section = sectionOf(f, id);
        if (!section) return OperatorChange::NotFound;
        const bool firstPassword = guarded && !anyPassword(f);
        f.setValue(*section, "HASH", hash);
        // From the first password on, operators sign in: somebody who can
        // must then hold the supervisor right.
        if (firstPassword && !supervisorRemains(f)) return OperatorChange::LastSupervisor;
        return OperatorChange::Ok;
    });
}

OperatorChange usePasswords(const std::string& dataLog, bool on) {
    // Under the store's lock, so no operator change slips in between the
    // check and the switch.
    return changeStore(dataLog, [&](ini::IniFile& f) {
        if (on && !supervisorRemains(f)) return OperatorChange::LastSupervisor;
        ini::writeValue(settingsFile(dataLog, "SLUSER.INI"), "PASS", "PassNoUse",
                        on ? "N" : "Y");
        return OperatorChange::Ok;
    });
}

// ---- signing in ----------------------------------------------------------------------------

SignIn RightsSession::signIn(const std::string& programLog, const std::string& dataLog,
                             std::string_view id, std::string_view password) {
    ini::IniFile f;
    try {
        f = loadStore(dataLog);
    } catch (const OperatorStoreError&) {
        return SignIn::StoreUnreadable;
    }
    auto section = sectionOf(f, trim(id));
    if (!section) return SignIn::Unknown;
    if (!checkPassword(password, f.value(*section, "HASH"))) return SignIn::WrongPassword;

    const Operator op = fromSection(f, *section);
    who_ = SignedIn{op.id, op.name};
    from_[dataLog] = RightsFrom::Operators;
    try {
        writeOption(programLog, "PASS", "NAME", op.name);
        writeOption(programLog, "PASS", "ID", op.id);
    } catch (const std::exception&) {
        // a copy for readers of the option strings; the session holds the truth
    }
    return SignIn::Ok;
}

SignIn signIn(const std::string& programLog, const std::string& dataLog, std::string_view id,
              std::string_view password) {
    return thisProgram().signIn(programLog, dataLog, id, password);
}

void signOut() { thisProgram().signOut(); }

std::optional<std::string> signedInId() { return thisProgram().signedInId(); }

// ---- password hashes ---------------------------------------------------------------------

std::string hashPassword(std::string_view password) {
    if (password.find('\0') != std::string_view::npos)
        throw std::runtime_error("a password cannot hold a NUL character");
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting))
        throw std::runtime_error("no password salt could be made");
    auto data = std::make_unique<crypt_data>();
    const std::string pw(password);
    const char* out = crypt_rn(pw.c_str(), setting, data.get(), sizeof(crypt_data));
    if (!out) throw std::runtime_error("the password could not be hashed");
    std::string hash(out);
    std::memset(data.get(), 0, sizeof(crypt_data));
    return hash;
}

bool checkPassword(std::string_view password, std::string_view storedHash) {
    if (!(storedHash.starts_with("$y$") || storedHash.starts_with("$6$"))) return false;
    if (password.find('\0') != std::string_view::npos) return false;
    auto data = std::make_unique<crypt_data>();
    const std::string pw(password), stored(storedHash);
    const char* out = crypt_rn(pw.c_str(), stored.c_str(), data.get(), sizeof(crypt_data));
    if (!out) return false;
    const std::size_t n = std::strlen(out);
    bool same = n == stored.size();
    unsigned char diff = 0;
    for (std::size_t i = 0; i < stored.size(); ++i)
        diff |= static_cast<unsigned char>((i < n ? out[i] : 0) ^ stored[i]);
    std::memset(data.get(), 0, sizeof(crypt_data));
    return same && diff == 0;
}

}  // namespace qd
