#include "store/ini.h"
#include "store/filelock.h"

#include "store/codec.h"
#include "store/text.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::ini {
namespace {

constexpr std::size_t npos = std::string::npos;

// "[name]" -> name; false for any other line.
bool sectionName(std::string_view line, std::string_view* name) {
    std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() != '[') return false;
    auto close = t.find(']');
    if (close == npos) return false;
    *name = trimBlanks(t.substr(1, close - 1));
    return true;
}

// "key = value" -> key and raw value; false for comments and odd lines.
bool keyLine(std::string_view line, std::string_view* key, std::string_view* value) {
    std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    auto eq = line.find('=');
    if (eq == npos) return false;
    std::string_view k = trimBlanks(line.substr(0, eq));
    if (k.empty()) return false;
    *key = k;
    *value = line.substr(eq + 1);
    return true;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
    throw std::runtime_error("Settings file " + path + ": " + what + " (" + std::strerror(err) + ")");
}

void writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void makeParent(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) fail("cannot create the folder " + parent.string(), path, ec.value());
}

void checkName(std::string_view s, const char* what) {
    if (trimBlanks(s).empty()) throw std::invalid_argument(std::string("empty settings ") + what);
}

void checkText(std::string_view s) {
    if (s.find_first_of("\r\n") != npos)
        throw std::invalid_argument("a settings value cannot hold a line break");
    if (!codec::tryToCp949(s))
        throw std::invalid_argument("the character \"" + codec::firstUnencodable(s) +
                                    "\" cannot be stored in a settings file");
}

}  // namespace



IniFile IniFile::parse(std::string_view cp949Text) {
    IniFile f;
    std::string text = codec::fromCp949(cp949Text);
    std::string_view rest = text;
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f.lines_.emplace_back(line);
        if (nl == npos) break;
        rest.remove_prefix(nl + 1);
    }
    return f;
}

IniFile IniFile::load(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        fail("cannot open", path, errno);
    }
    std::string bytes;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail("cannot read", path, err);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return parse(bytes);
}

std::size_t IniFile::findSection(std::string_view section) const {
    std::string_view wanted = trimBlanks(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (sectionName(lines_[i], &name) && sameAsciiName(name, wanted)) return i;
    }
    return npos;
}

std::size_t IniFile::findKey(std::size_t s, std::string_view key) const {
    std::string_view wanted = trimBlanks(key);
    for (std::size_t i = s + 1; i < lines_.size(); ++i) {
        std::string_view name, k, v;
        if (sectionName(lines_[i], &name)) break;
        if (keyLine(lines_[i], &k, &v) && sameAsciiName(k, wanted)) return i;
    }
    return npos;
}

bool IniFile::has(std::string_view section, std::string_view key) const {
    std::size_t s = findSection(section);
    return s != npos && findKey(s, key) != npos;
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view def) const {
    std::size_t s = findSection(section);
    std::size_t k = s == npos ? npos : findKey(s, key);
    if (k == npos) return std::string(def);
    std::string_view name, v;
    keyLine(lines_[k], &name, &v);
    return std::string(trimBlanks(v));
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    checkName(section, "section");
    checkName(key, "key");
    checkText(section);
    checkText(key);
    checkText(value);
    if (key.find('=') != npos) throw std::invalid_argument("a settings key cannot hold \"=\"");
    if (section.find(']') != npos) throw std::invalid_argument("a settings section cannot hold \"]\"");
    if (trimBlanks(key).front() == ';' || trimBlanks(key).front() == '[')
        throw std::invalid_argument("a settings key cannot start with \";\" or \"[\"");

    std::size_t s = findSection(section);
    if (s == npos) {
        lines_.push_back("[" + std::string(trimBlanks(section)) + "]");
        lines_.push_back(std::string(trimBlanks(key)) + "=" + std::string(value));
        return;
    }
    std::size_t k = findKey(s, key);
    if (k != npos) {
        std::string_view name, v;
        keyLine(lines_[k], &name, &v);
        lines_[k] = std::string(name) + "=" + std::string(value);
        return;
    }
    // A new key goes after the last key of the section, so blank lines and
    // comments in front of the next section stay where they are.
    std::size_t at = s + 1;
    for (std::size_t i = s + 1; i < lines_.size(); ++i) {
        std::string_view name, kk, v;
        if (sectionName(lines_[i], &name)) break;
        if (keyLine(lines_[i], &kk, &v)) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  std::string(trimBlanks(key)) + "=" + std::string(value));
}

void IniFile::remove(std::string_view section, std::string_view key) {
    std::size_t s = findSection(section);
    if (s == npos) return;
    for (std::size_t k; (k = findKey(s, key)) != npos;)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        std::string_view name;
        if (!sectionName(line, &name)) continue;
        bool seen = false;
        for (const auto& o : out) seen = seen || sameAsciiName(o, name);
        if (!seen) out.emplace_back(name);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    std::size_t s = findSection(section);
    if (s == npos) return out;
    for (std::size_t i = s + 1; i < lines_.size(); ++i) {
        std::string_view name, k, v;
        if (sectionName(lines_[i], &name)) break;
        if (!keyLine(lines_[i], &k, &v)) continue;
        bool seen = false;
        for (const auto& o : out) seen = seen || sameAsciiName(o, k);
        if (!seen) out.emplace_back(k);
    }
    return out;
}

std::string IniFile::text() const {
    std::string utf8;
    for (const auto& line : lines_) {
        utf8 += line;
        utf8 += "\r\n";
    }
    return codec::toCp949(utf8);
}

void IniFile::save(const std::string& path) const {
    std::string bytes = text();
    makeParent(path);
    static std::atomic<unsigned> counter{0};
    std::filesystem::path p(path);
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        tmp = (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) +
                                  "." + std::to_string(counter++) + ".tmp"))
                  .string();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) fail("cannot create a temporary file", path, errno);
    }
    try {
        writeAll(fd, bytes, path);
        if (::fsync(fd) < 0) fail("cannot write", path, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::close(fd) < 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot write", path, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) < 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
}

std::string readValue(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def) {
    return IniFile::load(path).value(section, key, def);
}

void update(const std::string& path, const std::function<void(IniFile&)>& change) {
    FileLock lock(path);
    IniFile f = IniFile::load(path);
    change(f);
    f.save(path);
}

void writeValue(const std::string& path, std::string_view section, std::string_view key,
                std::string_view value) {
    update(path, [&](IniFile& f) { f.setValue(section, key, value); });
}

}  // namespace qd::ini
