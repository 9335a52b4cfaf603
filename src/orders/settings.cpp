#include "orders/settings.h"

#include "store/folders.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/text.h"

#include <stdexcept>

namespace qd {
namespace {

constexpr const char* kSection = "SET";

struct FlagKey {
    const char* key;
    bool TTSSet::*field;
};
struct TextKey {
    const char* key;
    std::string TTSSet::*field;
};

// Every key with the field it fills; the defaults are the record's own.
const FlagKey kFlags[] = {
    {"TSS_SEQNO", &TTSSet::TSS_SEQNO},       {"TSS_PRTON", &TTSSet::TSS_PRTON},
    {"TSS_SUMOK", &TTSSet::TSS_SUMOK},       {"TSS_BAEDAL", &TTSSet::TSS_BAEDAL},
    {"TSS_BDTime", &TTSSet::TSS_BDTime},     {"TSS_AutoAddr", &TTSSet::TSS_AutoAddr},
    {"TSS_HisOn", &TTSSet::TSS_HisOn},       {"TSS_AssOff", &TTSSet::TSS_AssOff},
    {"TSS_DupeOn", &TTSSet::TSS_DupeOn},     {"TSS_FromOk", &TTSSet::TSS_FromOk},
    {"TSS_BaseOk", &TTSSet::TSS_BaseOk},     {"TSS_TabOK", &TTSSet::TSS_TabOK},
    {"TSS_GAutoGo", &TTSSet::TSS_GAutoGo},   {"TSS_SMS2Gisa", &TTSSet::TSS_SMS2Gisa},
    {"TSS_NoAlarm", &TTSSet::TSS_NoAlarm},   {"TSS_GMessageOK", &TTSSet::TSS_GMessageOK},
    {"TSS_GoMemo", &TTSSet::TSS_GoMemo},     {"TSS_TSD38OK", &TTSSet::TSS_TSD38OK},
    {"TSS_SLM31OK", &TTSSet::TSS_SLM31OK},   {"TSS_BilOK", &TTSSet::TSS_BilOK},
    {"TSS_BMessageOK", &TTSSet::TSS_BMessageOK}, {"TSS_AllOK", &TTSSet::TSS_AllOK},
    {"TSS_PR1ON", &TTSSet::TSS_PR1ON},       {"TSS_PR2ON", &TTSSet::TSS_PR2ON},
    {"TSS_2ndSave", &TTSSet::TSS_2ndSave},   {"TSS_3ndSave", &TTSSet::TSS_3ndSave},
    {"TSS_2ndAddr", &TTSSet::TSS_2ndAddr},   {"TSS_2ndUse", &TTSSet::TSS_2ndUse},
    {"TSS_3ndUse", &TTSSet::TSS_3ndUse},     {"TSS_AddPic", &TTSSet::TSS_AddPic},
};

const TextKey kTexts[] = {
    {"TSS_ISCOST", &TTSSet::TSS_ISCOST},       {"TSS_ISKnow", &TTSSet::TSS_ISKnow},
    {"TSS_From", &TTSSet::TSS_From},           {"TSS_Base", &TTSSet::TSS_Base},
    {"TSS_GMessage", &TTSSet::TSS_GMessage},   {"TSS_BChaMode", &TTSSet::TSS_BChaMode},
    {"TSS_BMessage", &TTSSet::TSS_BMessage},   {"TSS_BFTelMode", &TTSSet::TSS_BFTelMode},
    {"TSS_BFTelNo", &TTSSet::TSS_BFTelNo},     {"TSS_SForm", &TTSSet::TSS_SForm},
    {"TSS_SFormName", &TTSSet::TSS_SFormName}, {"TSS_P1Name", &TTSSet::TSS_P1Name},
    {"TSS_P1Port", &TTSSet::TSS_P1Port},       {"TSS_P1Baud", &TTSSet::TSS_P1Baud},
    {"TSS_P2Name", &TTSSet::TSS_P2Name},       {"TSS_P2Port", &TTSSet::TSS_P2Port},
    {"TSS_P2Baud", &TTSSet::TSS_P2Baud},
};

}  // namespace

long long TTSSet::fixedBaseFare() const { return numberFromText(TSS_Base); }

FareLearning TTSSet::fareLearning() const {
    if (!routeLookupOn()) return FareLearning::Never;
    if (TSS_ISKnow == "2") return FareLearning::OnlyZero;
    if (TSS_ISKnow == "3") return FareLearning::Always;
    return FareLearning::Never;
}

TTSSet parseTTSSet(const ini::IniFile& file) {
    TTSSet set;
    for (const auto& f : kFlags) {
        const bool def = set.*f.field;
        set.*f.field = file.value(kSection, f.key, def ? "Y" : "N") == "Y";
    }
    for (const auto& t : kTexts) set.*t.field = file.value(kSection, t.key, set.*t.field);
    return set;
}

std::string ttsSetPath(const std::string& programFolder) {
    return findPath(programLog(programFolder), "TSTYPE.INI");
}

TTSSet readTTSSet(const std::string& programFolder) {
    try {
        ensureFolder(programFolder, "LOG");
    } catch (const std::runtime_error&) {
        // A folder we cannot make holds no settings: the defaults apply.
    }
    return parseTTSSet(ini::IniFile::load(ttsSetPath(programFolder)));
}

TTSSet readTTSSet() { return readTTSSet(programFolder()); }

namespace {

std::size_t charLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

bool isBreak(char c) { return c == '\r' || c == '\n'; }

// The keys in the order of the window's pages; written as flags or texts.
struct PageKey {
    const char* key;
    bool TTSSet::*flag = nullptr;
    std::string TTSSet::*text = nullptr;
    int maxColumns = 0;
};

const PageKey kPageKeys[] = {
    // 1.접수화면
    {"TSS_SumOk", &TTSSet::TSS_SUMOK}, {"TSS_HisOn", &TTSSet::TSS_HisOn},
    {"TSS_PrtOn", &TTSSet::TSS_PRTON}, {"TSS_NoAlarm", &TTSSet::TSS_NoAlarm},
    {"TSS_AssOff", &TTSSet::TSS_AssOff}, {"TSS_BDTime", &TTSSet::TSS_BDTime},
    {"TSS_SeqNo", &TTSSet::TSS_SEQNO}, {"TSS_BaeDal", &TTSSet::TSS_BAEDAL},
    // 2.기본설정
    {"TSS_DupeOn", &TTSSet::TSS_DupeOn}, {"TSS_SLM31OK", &TTSSet::TSS_SLM31OK},
    {"TSS_GoMemo", &TTSSet::TSS_GoMemo}, {"TSS_AddPic", &TTSSet::TSS_AddPic},
    // 3.출발지→도착지
    {"TSS_AutoAddr", &TTSSet::TSS_AutoAddr}, {"TSS_FromOk", &TTSSet::TSS_FromOk},
    {"TSS_From", nullptr, &TTSSet::TSS_From}, {"TSS_2ndUse", &TTSSet::TSS_2ndUse},
    {"TSS_3ndUse", &TTSSet::TSS_3ndUse}, {"TSS_2ndSave", &TTSSet::TSS_2ndSave},
    {"TSS_3ndSave", &TTSSet::TSS_3ndSave}, {"TSS_2ndAddr", &TTSSet::TSS_2ndAddr},
    // 4.요금관련
    {"TSS_ISCost", nullptr, &TTSSet::TSS_ISCOST}, {"TSS_ISKnow", nullptr, &TTSSet::TSS_ISKnow},
    {"TSS_BaseOk", &TTSSet::TSS_BaseOk}, {"TSS_Base", nullptr, &TTSSet::TSS_Base},
    {"TSS_TSD38OK", &TTSSet::TSS_TSD38OK},
    // 5.배차업무
    {"TSS_BChaMode", nullptr, &TTSSet::TSS_BChaMode}, {"TSS_SMS2Gisa", &TTSSet::TSS_SMS2Gisa},
    // 6.기사문자전송
    {"TSS_BMessageOK", &TTSSet::TSS_BMessageOK},
    {"TSS_BMessage", nullptr, &TTSSet::TSS_BMessage, kMessageTemplateColumns},
    {"TSS_AllOK", &TTSSet::TSS_AllOK}, {"TSS_BFTelMode", nullptr, &TTSSet::TSS_BFTelMode},
    {"TSS_BFTelNo", nullptr, &TTSSet::TSS_BFTelNo}, {"TSS_TabOK", &TTSSet::TSS_TabOK},
    // 7.고객문자전송
    {"TSS_GMessageOK", &TTSSet::TSS_GMessageOK},
    {"TSS_GMessage", nullptr, &TTSSet::TSS_GMessage, kMessageTemplateColumns},
    {"TSS_GAutoGO", &TTSSet::TSS_GAutoGo},
    // 8.라벨출력
    {"TSS_SForm", nullptr, &TTSSet::TSS_SForm}, {"TSS_SFormName", nullptr, &TTSSet::TSS_SFormName},
    {"TSS_BilOK", &TTSSet::TSS_BilOK}, {"TSS_PR1ON", &TTSSet::TSS_PR1ON},
    {"TSS_P1Name", nullptr, &TTSSet::TSS_P1Name}, {"TSS_P1Port", nullptr, &TTSSet::TSS_P1Port},
    {"TSS_P1Baud", nullptr, &TTSSet::TSS_P1Baud}, {"TSS_PR2ON", &TTSSet::TSS_PR2ON},
    {"TSS_P2Name", nullptr, &TTSSet::TSS_P2Name}, {"TSS_P2Port", nullptr, &TTSSet::TSS_P2Port},
    {"TSS_P2Baud", nullptr, &TTSSet::TSS_P2Baud},
};

}  // namespace

int typedColumns(std::string_view typed) {
    std::string flat;
    for (char c : typed)
        if (!isBreak(c)) flat += c;
    return codec::columns(flat);
}

std::string storedSettingText(std::string_view typed, int maxColumns) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < typed.size();) {
        if (typed[i] == '\r' || typed[i] == '\n') {
            // CR LF is one break.
            if (typed[i] == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
            out += "<br>";
            ++i;
            continue;
        }
        const std::size_t n = std::min(charLength(static_cast<unsigned char>(typed[i])),
                                       typed.size() - i);
        const std::string_view ch = typed.substr(i, n);
        const int w = codec::columns(ch);
        if (maxColumns > 0 && used + w > maxColumns) break;
        used += w;
        out += ch;
        i += n;
    }
    return out;
}

std::string typedSettingText(std::string_view stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size();) {
        if (stored.size() - i >= 4 && codec::upperAscii(std::string(stored.substr(i, 4))) == "<BR>") {
            out += '\n';
            i += 4;
        } else {
            out += stored[i++];
        }
    }
    return out;
}

void putTTSSet(ini::IniFile& file, const TTSSet& set) {
    for (const PageKey& k : kPageKeys) {
        if (k.flag)
            file.setValue(kSection, k.key, set.*k.flag ? "Y" : "N");
        else
            file.setValue(kSection, k.key, storedSettingText(set.*k.text, k.maxColumns));
    }
}

void writeTTSSet(const std::string& programFolder, const TTSSet& set) {
    ensureFolder(programFolder, "LOG");
    ini::update(ttsSetPath(programFolder), [&](ini::IniFile& f) { putTTSSet(f, set); });
}

}  // namespace qd
