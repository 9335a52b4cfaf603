// Windows INI settings files: CP949 on disk, UTF-8 in memory; section and key
// names match without regard to letter case; lines we do not understand
// (comments, blank lines, odd lines) and the order of everything are kept;
// writes are atomic (temporary file + rename).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::ini {

class IniFile {
public:
    IniFile() = default;
    // A missing file loads as an empty file; an unreadable one throws std::runtime_error.
    static IniFile load(const std::string& path);
    static IniFile parse(std::string_view cp949Text);

    bool has(std::string_view section, std::string_view key) const;
    // The value with surrounding blanks removed, or def when the key is absent.
    std::string value(std::string_view section, std::string_view key,
                      std::string_view def = {}) const;
    // Throws std::invalid_argument for a name or value that the file cannot
    // hold: a line break anywhere, "=" in a key, "]" in a section, an empty
    // section or key, or a character CP949 has not.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    std::string text() const;  // CP949 bytes, CR LF line ends
    // Writes atomically; creates the parent folder when missing.
    void save(const std::string& path) const;

private:
    // Index of the first line "[section]" (any letter case), or npos.
    std::size_t findSection(std::string_view section) const;
    // Index of the key line within the section that starts at line s, or npos.
    std::size_t findKey(std::size_t s, std::string_view key) const;
    std::vector<std::string> lines_;  // UTF-8, without line ends
};

// One value from a file (def when the file or key is missing).
std::string readValue(const std::string& path, std::string_view section,
                      std::string_view key, std::string_view def = {});
// Changes one value: the file is read, changed and written again under a lock,
// so two processes writing different keys of one file lose neither.
void writeValue(const std::string& path, std::string_view section, std::string_view key,
                std::string_view value);
// The same for any change: change() runs on the file as it is on disk, under
// the file's lock, and the result is written atomically.
void update(const std::string& path, const std::function<void(IniFile&)>& change);

}  // namespace qd::ini
