#include "cid/caller_setup.h"

#include "cid/call_settings.h"
#include "cid/carrier_sources.h"
#include "cid/network_protocols.h"
#include "store/codec.h"
#include "store/ini.h"
#include "support/memory_secrets.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace qd::cid;
namespace ini = qd::ini;

namespace {

using qdtest::MemorySecrets;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CallerSetupFiles : public ::testing::Test {
protected:
    qdtest::TempDir dir;
    std::string program = dir.path() + "/";
    std::string caller() const { return program + "LOG/SLCALLER.INI"; }
    std::string user() const { return program + "LOG/SLUSER.INI"; }
    MemorySecrets secrets;

    // Every value away from its default.
    static CallerSetup everythingChanged() {
        CallerSetup s;
        s.CIDNO = true, s.CIDSH = false, s.SCRON = false, s.AUTGO = true, s.BIGON = true;
        s.DDDNO = false, s.CurGo = false, s.TOPON = false;
        s.PRTON = s.ADDNO = s.CLPON = s.MOSON = s.COPON = s.MEMON = s.MEMGO = true;
        s.COLON = s.ENTON = false;
        s.TIMON = s.DAYON = true;
        s.CIDIS = "8";
        s.CIDP = {false, true, false, true, false};
        s.CIDN[1][2] = "배송 2층";
        s.CIDN[3][4] = "대표";
        s.device[1] = "/dev/ttyUSB0";
        s.device[3] = "/dev/serial/by-id/usb-Prolific-if00-port0";
        s.ktUsed = true;
        s.ktUserId = "quick01";
        s.ktAppKey = "0123456789abcdef0123456789ABCDEF01234567";
        s.lgUsed = true;
        s.lgDialLine = 2;
        s.lg[2] = {true, "070-1234-5678", "010-9999-8888", "2026121309", 3};
        s.lg[8] = {false, "07011112222", "", "", 0};
        s.NOBAL = s.NOLEN = s.SPMON = true;
        s.OKCALL = true;
        s.MYCALL = "010-2345-6789";
        s.ChkNA = s.ChkNB = s.MEMOFF = true;
        s.FLDNA = "퀵AB";
        s.FLDNB = "용달";
        s.LINIS = "06";
        s.SCRIS = "2";
        s.ncidUsed = true;
        s.ncidHost = "192.168.0.10";
        s.ncidPort = "3334";
        s.amiUsed = true;
        s.amiHost = "pbx.office.lan";
        s.amiPort = "5039";
        s.amiUser = "quickdesk";
        s.amiContext = "from-trunk";
        s.amiDialContext = "from-internal";
        s.amiChannel = "PJSIP/101";
        return s;
    }
};

void expectSame(const CallerSetup& a, const CallerSetup& b) {
    const std::pair<bool, bool> flags[] = {
        {a.CIDNO, b.CIDNO}, {a.CIDSH, b.CIDSH}, {a.SCRON, b.SCRON}, {a.AUTGO, b.AUTGO},
        {a.BIGON, b.BIGON}, {a.DDDNO, b.DDDNO}, {a.CurGo, b.CurGo}, {a.TOPON, b.TOPON},
        {a.PRTON, b.PRTON}, {a.ADDNO, b.ADDNO}, {a.CLPON, b.CLPON}, {a.MOSON, b.MOSON},
        {a.COPON, b.COPON}, {a.MEMON, b.MEMON}, {a.MEMGO, b.MEMGO}, {a.COLON, b.COLON},
        {a.ENTON, b.ENTON}, {a.TIMON, b.TIMON}, {a.DAYON, b.DAYON}, {a.NOBAL, b.NOBAL},
        {a.NOLEN, b.NOLEN}, {a.SPMON, b.SPMON}, {a.OKCALL, b.OKCALL}, {a.ChkNA, b.ChkNA},
        {a.ChkNB, b.ChkNB}, {a.MEMOFF, b.MEMOFF}, {a.ktUsed, b.ktUsed}, {a.lgUsed, b.lgUsed},
        {a.ncidUsed, b.ncidUsed}, {a.amiUsed, b.amiUsed}};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(flags[i].first, flags[i].second) << "flag " << i;
    EXPECT_EQ(a.CIDIS, b.CIDIS);
    EXPECT_EQ(a.CIDP, b.CIDP);
    EXPECT_EQ(a.CIDN, b.CIDN);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.ktUserId, b.ktUserId);
    EXPECT_EQ(a.ktAppKey, b.ktAppKey);
    EXPECT_EQ(a.lgDialLine, b.lgDialLine);
    for (std::size_t k = 0; k < a.lg.size(); ++k) {
        EXPECT_EQ(a.lg[k].used, b.lg[k].used) << k;
        EXPECT_EQ(a.lg[k].number, b.lg[k].number) << k;
        EXPECT_EQ(a.lg[k].forwardTo, b.lg[k].forwardTo) << k;
        EXPECT_EQ(a.lg[k].forwardStart, b.lg[k].forwardStart) << k;
        EXPECT_EQ(a.lg[k].forwardType, b.lg[k].forwardType) << k;
    }
    EXPECT_EQ(a.MYCALL, b.MYCALL);
    EXPECT_EQ(a.FLDNA, b.FLDNA);
    EXPECT_EQ(a.FLDNB, b.FLDNB);
    EXPECT_EQ(a.LINIS, b.LINIS);
    EXPECT_EQ(a.SCRIS, b.SCRIS);
    EXPECT_EQ(a.ncidHost, b.ncidHost);
    EXPECT_EQ(a.ncidPort, b.ncidPort);
    EXPECT_EQ(a.amiHost, b.amiHost);
    EXPECT_EQ(a.amiPort, b.amiPort);
    EXPECT_EQ(a.amiUser, b.amiUser);
    EXPECT_EQ(a.amiContext, b.amiContext);
    EXPECT_EQ(a.amiDialContext, b.amiDialContext);
    EXPECT_EQ(a.amiChannel, b.amiChannel);
}

TEST_F(CallerSetupFiles, EveryPageRoundTripsAndTheSourcesReadWhatWasWritten) {
    expectSame(readCallerSetup(program), CallerSetup{});  // no files: the defaults
    const CallerSetup s = everythingChanged();
    SetupSecrets typed;
    typed.kt = "kt-pw";
    typed.ami = "ami secret";
    typed.lg[2] = "line3pw";
    saveCallerSetup(program, s, typed, secrets);
    expectSame(readCallerSetup(program), s);

    // The caller window, the sources and the unit ports read the same keys.
    const CallerSettings c = readCallerSettings(program);
    EXPECT_FALSE(c.SCRON);
    EXPECT_FALSE(c.TOPON);
    EXPECT_FALSE(c.DDDNO);
    EXPECT_FALSE(c.CurGo);
    EXPECT_TRUE(c.SPMON);
    EXPECT_EQ(c.CIDIS, "8");
    EXPECT_EQ(c.CIDN[3][4], "대표");
    EXPECT_EQ(c.MYCALL, "010-2345-6789");
    EXPECT_TRUE(c.narrow());
    const NetworkSourceSettings n = readNetworkSourceSettings(program);
    EXPECT_TRUE(n.ncidUsed);
    EXPECT_EQ(n.ncidPort, 3334);
    EXPECT_EQ(n.amiHost, "pbx.office.lan");
    EXPECT_EQ(n.amiPort, 5039);
    EXPECT_EQ(n.amiChannel, "PJSIP/101");
    EXPECT_EQ(n.amiContext, "from-trunk");
    EXPECT_EQ(n.amiDialContext, "from-internal");
    const KtSettings kt = readKtSettings(program);
    EXPECT_TRUE(kt.used);
    EXPECT_EQ(kt.userId, "quick01");
    EXPECT_EQ(kt.appKey, s.ktAppKey);
    const LgSettings lg = readLgSettings(program);
    EXPECT_EQ(lg.dialLine, 2);
    EXPECT_TRUE(lg.lines[2].used);
    EXPECT_EQ(lg.lines[2].number, "070-1234-5678");
    EXPECT_EQ(ini::readValue(caller(), "PORTS", "COM2"), "/dev/ttyUSB0");

    // Passwords are in the store only; IDs are scrambled in the file.
    EXPECT_EQ(secrets.values[kKtPasswordKey], "kt-pw");
    EXPECT_EQ(secrets.values[kAmiSecretKey], "ami secret");
    EXPECT_EQ(secrets.values[lgPasswordKey(3)], "line3pw");
    EXPECT_EQ(secrets.values.size(), 3u);
    for (const std::string& path : {caller(), user()}) {
        const std::string bytes = bytesOf(path);
        for (const char* secret : {"kt-pw", "ami secret", "line3pw", "quick01", "1234-5678"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << path << " holds " << secret;
    }
}

TEST_F(CallerSetupFiles, UnknownKeysAndTheFileOrderAreKept) {
    const std::string before =
        "; this PC's caller settings\r\n"
        "[SET]\r\n"
        "REPURL=http://report.example\r\n"
        "scron=N\r\n"
        "CIDx07=2층\r\n"
        "\r\n"
        "[PORTS]\r\n"
        "COM9=/dev/ttyUSB3\r\n"
        "[OTHER]\r\n"
        "Keep=1\r\n";
    ini::IniFile::parse(qd::codec::toCp949(before)).save(caller());
    saveCallerSetup(program, CallerSetup{}, {}, secrets);
    const ini::IniFile f = ini::IniFile::load(caller());
    EXPECT_EQ(f.value("SET", "REPURL"), "http://report.example");
    EXPECT_EQ(f.value("SET", "CIDx07"), "2층");
    EXPECT_EQ(f.value("PORTS", "COM9"), "/dev/ttyUSB3");
    EXPECT_EQ(f.value("OTHER", "Keep"), "1");
    EXPECT_EQ(f.value("SET", "SCRON"), "Y");
    const std::string text = f.text();
    // The existing key keeps its place and spelling; the comment stays first.
    EXPECT_EQ(text.rfind("; this PC", 0), 0u);
    EXPECT_LT(text.find("REPURL="), text.find("scron=Y"));
    EXPECT_LT(text.find("scron=Y"), text.find("CIDx07="));
    EXPECT_LT(text.find("[SET]"), text.find("[PORTS]"));
    EXPECT_LT(text.find("[PORTS]"), text.find("[OTHER]"));
    EXPECT_EQ(text.find("SCRON="), std::string::npos);
}

TEST_F(CallerSetupFiles, AUnitTypeThatIsNoneOfTheFiveIsShownAsNoneAndLeftAlone) {
    // A missing key: none chosen, and saving does not create it.
    EXPECT_EQ(readCallerSetup(program).CIDIS, "");
    saveCallerSetup(program, readCallerSetup(program), {}, secrets);
    EXPECT_FALSE(ini::IniFile::load(caller()).has("SET", "CIDIS"));
    // "1" (no unit) and "3" stay as they are.
    for (const char* v : {"1", "3"}) {
        ini::writeValue(caller(), "SET", "CIDIS", v);
        const CallerSetup s = readCallerSetup(program);
        EXPECT_EQ(s.CIDIS, "");
        saveCallerSetup(program, s, {}, secrets);
        EXPECT_EQ(ini::readValue(caller(), "SET", "CIDIS"), v);
    }
    ini::writeValue(caller(), "SET", "CIDIS", "9");
    EXPECT_EQ(readCallerSetup(program).CIDIS, "9");
}

TEST_F(CallerSetupFiles, ATypedPasswordReplacesTheStoredOneAndItsOldCopy) {
    // An older settings file holds the passwords scrambled.
    ini::writeValue(user(), "KT", "UserPW", qd::store::scrambleIniValue("old-kt"));
    ini::writeValue(user(), "LGCEN", "PW01", qd::store::scrambleIniValue("old-lg1"));
    secrets.values[lgPasswordKey(2)] = "lg2";
    StoredSecrets kept = storedSecrets(secrets, program);
    EXPECT_TRUE(kept.kt);
    EXPECT_FALSE(kept.ami);
    EXPECT_TRUE(kept.lg[0]);
    EXPECT_TRUE(kept.lg[1]);
    EXPECT_FALSE(kept.lg[2]);

    // Nothing typed: store and old copies as they were.
    saveCallerSetup(program, readCallerSetup(program), {}, secrets);
    EXPECT_EQ(secrets.values.size(), 1u);
    EXPECT_TRUE(ini::IniFile::load(user()).has("KT", "UserPW"));

    SetupSecrets typed;
    typed.kt = "new-kt";
    typed.lg[1] = "";  // an empty field keeps the stored one
    saveCallerSetup(program, readCallerSetup(program), typed, secrets);
    EXPECT_EQ(secrets.values[kKtPasswordKey], "new-kt");
    EXPECT_EQ(secrets.values[lgPasswordKey(2)], "lg2");
    const ini::IniFile u = ini::IniFile::load(user());
    EXPECT_FALSE(u.has("KT", "UserPW"));
    EXPECT_TRUE(u.has("LGCEN", "PW01"));  // not typed: the sources move it later
}

// "비밀번호 지우기": the stored password and an old copy in the file go;
// one typed at the same time is kept instead; nothing stored is no fault.
TEST_F(CallerSetupFiles, AMarkedPasswordIsRemovedFromTheStoreAndTheFile) {
    ini::writeValue(user(), "LGCEN", "PW01", qd::store::scrambleIniValue("old-lg1"));
    secrets.values[kKtPasswordKey] = "kt";
    secrets.values[kAmiSecretKey] = "ami";
    secrets.values[lgPasswordKey(3)] = "lg3";
    SetupSecrets typed;
    typed.removeKt = true;
    typed.removeLg[0] = true;  // only the old copy in the file
    typed.removeLg[1] = true;  // nothing stored at all
    typed.removeLg[2] = true;
    typed.lg[2] = "new-lg3";   // typed anew: kept
    saveCallerSetup(program, readCallerSetup(program), typed, secrets);
    EXPECT_EQ(secrets.values.count(kKtPasswordKey), 0u);
    EXPECT_EQ(secrets.values[kAmiSecretKey], "ami");
    EXPECT_EQ(secrets.values[lgPasswordKey(3)], "new-lg3");
    EXPECT_FALSE(ini::IniFile::load(user()).has("LGCEN", "PW01"));
    const StoredSecrets kept = storedSecrets(secrets, program);
    EXPECT_FALSE(kept.kt);
    EXPECT_TRUE(kept.ami);
    EXPECT_FALSE(kept.lg[0]);
    EXPECT_TRUE(kept.lg[2]);

    // A store that cannot be reached: told, the file as it was.
    secrets.refuse = true;
    const std::string userBefore = bytesOf(user());
    SetupSecrets remove;
    remove.removeAmi = true;
    EXPECT_THROW(saveCallerSetup(program, readCallerSetup(program), remove, secrets), std::runtime_error);
    EXPECT_EQ(bytesOf(user()), userBefore);
}

TEST_F(CallerSetupFiles, AStoreThatRefusesLeavesEveryFileAsItWas) {
    saveCallerSetup(program, CallerSetup{}, {}, secrets);
    const std::string callerBefore = bytesOf(caller()), userBefore = bytesOf(user());
    secrets.refuse = true;
    SetupSecrets typed;
    typed.ami = "x";
    CallerSetup s;
    s.SCRON = false;
    EXPECT_THROW(saveCallerSetup(program, s, typed, secrets), std::runtime_error);
    EXPECT_EQ(bytesOf(caller()), callerBefore);
    EXPECT_EQ(bytesOf(user()), userBefore);
}

TEST(CallerSetupCheck, ValuesTheFilesOrTheSourcesCannotTakeAreShownOnTheirPage) {
    struct Case {
        const char* what;
        std::function<void(CallerSetup&, SetupSecrets&)> change;
        SetupPage page;
        const char* control;
    };
    using P = SetupPage;
    const Case cases[] = {
        {"port 0", [](CallerSetup& s, SetupSecrets&) { s.ncidPort = "0"; }, P::Network, "xEditNcidPort"},
        {"port 65536", [](CallerSetup& s, SetupSecrets&) { s.amiPort = "65536"; }, P::Network, "xEditAmiPort"},
        {"port with letters", [](CallerSetup& s, SetupSecrets&) { s.ncidPort = "33a3"; }, P::Network,
         "xEditNcidPort"},
        {"NCID without host", [](CallerSetup& s, SetupSecrets&) { s.ncidUsed = true; }, P::Network,
         "xEditNcidHost"},
        {"host with a blank", [](CallerSetup& s, SetupSecrets&) { s.amiHost = "pbx lan"; }, P::Network,
         "xEditAmiHost"},
        {"AMI without user",
         [](CallerSetup& s, SetupSecrets&) {
             s.amiUsed = true;
             s.amiHost = "pbx";
         },
         P::Network, "xEditAmiUser"},
        {"channel with a line break", [](CallerSetup& s, SetupSecrets&) { s.amiChannel = "PJSIP/1\n"; },
         P::Network, "xEditAmiChannel"},
        {"dial context with a blank", [](CallerSetup& s, SetupSecrets&) { s.amiDialContext = "from internal"; },
         P::Network, "xEditAmiDialContext"},
        {"device outside /dev", [](CallerSetup& s, SetupSecrets&) { s.device[0] = "ttyUSB0"; }, P::Ports,
         "ComboBoxCIDDev1"},
        {"two units on one device",
         [](CallerSetup& s, SetupSecrets&) {
             s.CIDP[2] = true;
             s.device[2] = "/dev/ttyS0";  // COM1's own port
         },
         P::Ports, "ComboBoxCIDDev3"},
        {"line name CP949 has not", [](CallerSetup& s, SetupSecrets&) { s.CIDN[1][3] = "회선\xF0\x9F\x98\x80"; },
         P::Ports, "xEditCIDN24"},
        {"forwarding hour 30", [](CallerSetup& s, SetupSecrets&) { s.lg[0].forwardStart = "2026121330"; },
         P::Lg, "xEditLGCenFD01"},
        {"forwarding on 30 February",
         [](CallerSetup& s, SetupSecrets&) { s.lg[4].forwardStart = "2026023009"; }, P::Lg, "xEditLGCenFD05"},
        {"forwarding start too short", [](CallerSetup& s, SetupSecrets&) { s.lg[0].forwardStart = "20261213"; },
         P::Lg, "xEditLGCenFD01"},
        {"forward-to with letters", [](CallerSetup& s, SetupSecrets&) { s.lg[1].forwardTo = "010-abc"; },
         P::Lg, "xEditLGCenFT02"},
        {"used line without number",
         [](CallerSetup& s, SetupSecrets&) {
             s.lgUsed = true;
             s.lg[6].used = true;
         },
         P::Lg, "xEditLGCenID07"},
        {"KT key not 40 hex digits", [](CallerSetup& s, SetupSecrets&) { s.ktAppKey = "12345"; }, P::Kt,
         "xEditKTKey"},
        {"away notice to the default 010-", [](CallerSetup& s, SetupSecrets&) { s.OKCALL = true; }, P::Away,
         "xEditMyCall"},
        {"away notice to a landline",
         [](CallerSetup& s, SetupSecrets&) {
             s.OKCALL = true;
             s.MYCALL = "02-123-4567";
         },
         P::Away, "xEditMyCall"},
        {"password with a line break", [](CallerSetup&, SetupSecrets& t) { t.ami = "a\nb"; }, P::Network,
         "xEditAmiSecret"},
    };
    for (const Case& c : cases) {
        CallerSetup s;
        SetupSecrets t;
        c.change(s, t);
        const auto p = checkCallerSetup(s, t);
        ASSERT_TRUE(p) << c.what;
        EXPECT_EQ(p->page, c.page) << c.what;
        EXPECT_EQ(p->control, c.control) << c.what << ": " << p->message;
        EXPECT_FALSE(p->message.empty());
    }

    // What is fine passes: the defaults, an empty port (the default one), a
    // valid forwarding hour, a mobile number with dashes.
    CallerSetup ok;
    ok.ncidPort = "";
    ok.lg[0].forwardStart = "2028022923";
    ok.OKCALL = true;
    ok.MYCALL = "010-1234-5678";
    ok.CIDP[1] = true;  // COM2 defaults to /dev/ttyS1
    EXPECT_FALSE(checkCallerSetup(ok, {})) << checkCallerSetup(ok, {})->message;
}

TEST_F(CallerSetupFiles, ARefusedSetupWritesNothing) {
    CallerSetup s;
    s.ncidPort = "99999";
    EXPECT_THROW(saveCallerSetup(program, s, {}, secrets), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(caller()));
    EXPECT_FALSE(std::filesystem::exists(user()));
}

TEST(CallerSetupPorts, StableNamesComeFirstThenTheDevices) {
    const std::vector<SeenPort> seen{{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "USB-Serial Controller"}};
    const std::vector<std::pair<std::string, std::string>> links{
        {"/dev/serial/by-id/usb-Prolific-if00-port0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-gone-if00", "/dev/ttyUSB7"}};
    const auto c = portChoices(seen, links);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].device, "/dev/serial/by-id/usb-Prolific-if00-port0");
    EXPECT_NE(c[0].label.find("ttyUSB0, USB-Serial Controller"), std::string::npos) << c[0].label;
    EXPECT_EQ(c[1].device, "/dev/ttyS0");
    EXPECT_EQ(c[1].label, "/dev/ttyS0");
    EXPECT_EQ(c[2].device, "/dev/ttyUSB0");
}

}  // namespace
