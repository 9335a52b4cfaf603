#include "store/secrets.h"

#include "store/ini.h"
#include "store/text.h"

namespace qd::store {
namespace {

// The shift of each byte by its position in the value.
constexpr unsigned char kShift[] = {7, 3, 11, 5, 13, 2, 17, 9};

}  // namespace

bool validSecretKey(std::string_view key) {
    if (key.empty() || key.size() > 200) return false;
    for (const char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
              c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// Printable ASCII (0x21-0x7E) turns within itself, so a scrambled value is
// still a plain line of a settings file; other bytes stay as they are.
static std::string turn(std::string_view text, bool back) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x21 || c > 0x7E) continue;
        const int shift = kShift[i % sizeof kShift];
        const int pos = c - 0x21;
        out[i] = static_cast<char>(0x21 + (back ? (pos - shift + 94) % 94 : (pos + shift) % 94));
    }
    return out;
}

std::string scrambleIniValue(std::string_view plain) { return turn(plain, false); }
std::string unscrambleIniValue(std::string_view stored) { return turn(stored, true); }

SecretResult moveIniSecret(SecretStore& store, std::string_view key, const std::string& iniPath,
                           std::string_view section, std::string_view iniKey, bool scrambled) {
    SecretResult found = store.get(key);
    if (found.ok()) {
        // The store's value counts; an old copy left in the file goes (a
        // file that cannot be written keeps it until the next use).
        try {
            if (ini::IniFile::load(iniPath).has(section, iniKey))
                ini::update(iniPath, [&](ini::IniFile& f) { f.remove(section, iniKey); });
        } catch (const std::exception&) {
        }
        return found;
    }
    if (found.status != SecretResult::Status::NotFound) return found;
    std::string old;
    try {
        old = ini::readValue(iniPath, section, iniKey);
    } catch (const std::exception& e) {
        return SecretResult::fail(SecretResult::Status::Failed,
                                  std::string("설정 파일을 읽을 수 없습니다: ") + e.what());
    }
    if (isBlank(old) || trim(old) == "_") return found;  // nothing to move
    std::string value = scrambled ? unscrambleIniValue(old) : old;
    value = trim(value);
    if (value.empty() || value == "_") return found;
    SecretResult put = store.set(key, value);
    if (!put.ok()) return put;
    try {
        ini::update(iniPath, [&](ini::IniFile& f) { f.remove(section, iniKey); });
    } catch (const std::exception& e) {
        // The store has it; the old copy stays until the file can be written.
        return SecretResult{SecretResult::Status::Ok, value,
                            std::string("설정 파일에서 옛 비밀번호를 지우지 못했습니다: ") + e.what()};
    }
    return SecretResult::done(value);
}

}  // namespace qd::store
