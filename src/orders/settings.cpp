#include "orders/settings.h"

#include "store/folders.h"
#include "store/numbers.h"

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

}  // namespace qd
