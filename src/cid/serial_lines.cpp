#include "cid/serial_lines.h"

#include "store/ini.h"
#include "store/text.h"
#include "store/winsettings.h"

#include <stdexcept>

namespace qd {

namespace {
std::string callerIni(const std::string& programLog) {
    return settingsFile(programLog, "SLCALLER.INI");
}
}  // namespace

std::string extraLineKey(int line) { return "CIDx" + numberText(line, 2, '0'); }

ExtraLineNames readExtraLineNames(const std::string& programLog) {
    const ini::IniFile file = ini::IniFile::load(callerIni(programLog));
    ExtraLineNames names;
    for (int line = kFirstExtraLine; line <= kLastExtraLine; ++line)
        names[std::size_t(line - kFirstExtraLine)] =
            file.value("SET", extraLineKey(line), "회선" + numberText(line, 2, '0'));
    return names;
}

void saveExtraLineNames(const std::string& programLog, const ExtraLineNames& names) {
    ini::update(callerIni(programLog), [&](ini::IniFile& file) {
        for (int line = kFirstExtraLine; line <= kLastExtraLine; ++line)
            file.setValue("SET", extraLineKey(line), names[std::size_t(line - kFirstExtraLine)]);
    });
}

int unstorableExtraLine(const ExtraLineNames& names) {
    for (int line = kFirstExtraLine; line <= kLastExtraLine; ++line) {
        try {
            ini::IniFile probe;
            probe.setValue("SET", extraLineKey(line), names[std::size_t(line - kFirstExtraLine)]);
        } catch (const std::invalid_argument&) {
            return line;
        }
    }
    return 0;
}

}  // namespace qd
