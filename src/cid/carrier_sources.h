// The carriers' caller-ID services: KT (one login for the account, calls,
// SMS, missed calls and SMS kept for fetching, the account's numbers) and
// LG U+ (up to nine lines, each with its own login, ringing and dialling).
//
// Their components talk to the carriers' own servers and exist only for
// Windows; nothing describes their wire protocol. What the program does with
// them is plain code here, driven through a control interface (KtControl,
// LgControl). Without a control (makeKtControl()/makeLgControl() answer
// nothing on this system) the sources say plainly that the service is not
// available and never claim a login.
#pragma once

#include "cid/call_source.h"
#include "store/secrets.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cid {

// Said by a carrier source on a system without its component.
inline constexpr const char* kServiceUnavailable = "이 시스템에서는 사용할 수 없는 서비스입니다";

// ---- KT ----

// The text of a KT login result code ("서버요청성공" for 200).
std::string ktResultText(int code);
// The caller window's caption after a KT login.
std::string ktCaption(int code);

// A KT call event: "200"/"201" is a live call, any other result a call
// reported afterwards ("B"); serial "q" + sClSeqno; the line is the callee.
IncomingCall ktCallEvent(std::string_view sCaller, std::string_view sCallee,
                         std::string_view sResult, std::string_view sClSeqno);
IncomingSms ktSmsEvent(std::string_view sCaller, std::string_view sCallee,
                       std::string_view sMessage, std::string_view sSlSeqno);
// "YYYY.MM.DD HH:MM" from a service date text (characters 1-4, 6-7, 9-10 and
// 12-16); empty when the text does not hold a valid date and time.
std::string ktItemDateTime(std::string_view dateText);

// LOG/SLUSER.INI [KT] under the program folder; the password lives in the
// secrets store ("cid/KT/UserPW").
struct KtSettings {
    bool used = false;      // UserOK "Y"
    std::string userId;     // UserID, unscrambled
    std::string appKey;     // AppKey: the application key KT issued
};
inline constexpr const char* kKtPasswordKey = "cid/KT/UserPW";
std::string userSettingsPath(const std::string& programFolder);
KtSettings readKtSettings(const std::string& programFolder);

// What the KT component offers.
class KtControl {
public:
    virtual ~KtControl() = default;
    virtual int login(int serviceType, const std::string& appKey, const std::string& userId,
                      const std::string& password) = 0;
    virtual void logout() = 0;
    virtual std::vector<MissedItem> missedCalls() = 0;
    virtual std::vector<MissedItem> missedSms() = 0;
    virtual bool confirmCall(const std::string& sequence) = 0;
    virtual bool confirmSms(const std::string& sequence) = 0;
    virtual std::vector<std::string> ownNumbers() = 0;
};
// The KT component of this system: none on Linux.
std::unique_ptr<KtControl> makeKtControl();

class KtSource : public CallSource {
public:
    // control may be null: the service is not available here.
    KtSource(KtSettings settings, std::string password, std::unique_ptr<KtControl> control);

    std::string name() const override { return "KT"; }
    SourceCapabilities capabilities() const override;
    // Logs in (after logging out a previous login); 200 is logged in.
    void start() override;
    void stop() override;
    void logout(std::function<void()> done) override;
    std::vector<MissedItem> missedCalls() override;
    std::vector<MissedItem> missedSms() override;
    bool confirmMissedCall(const std::string& sequence) override;
    bool confirmMissedSms(const std::string& sequence) override;
    std::vector<std::string> ownNumbers() override;

    bool loggedIn() const { return loggedIn_; }
    int lastCode() const { return lastCode_; }
    // The events of the component, as it raises them.
    void onCall(std::string_view sCaller, std::string_view sCallee, std::string_view sResult,
                std::string_view sClSeqno);
    void onSms(std::string_view sCaller, std::string_view sCallee, std::string_view sMessage,
               std::string_view sSlSeqno);

private:
    KtSettings settings_;
    std::string password_;
    std::unique_ptr<KtControl> control_;
    bool loggedIn_ = false;
    int lastCode_ = 0;
};

// The missed-call walk: every held call and SMS, from the last to the first,
// stored when no call with its serial is stored yet, and confirmed at the
// service only once it is committed to the call log or already there (or
// dropped by the same number rules as a live call). An item whose date
// cannot be read, or whose storing failed, stays at the service.
struct MissedFetch {
    int stored = 0;     // new records (the list is loaded again when above 0)
    int known = 0;      // already stored, confirmed
    int dropped = 0;    // dropped by the number rules, confirmed
    int kept = 0;       // left at the service
    std::vector<std::string> errors;
};
MissedFetch fetchMissed(CallSource& source, CallReception& reception);

// ---- LG U+ ----

inline constexpr int kLgLines = 9;

// "LGUBaseOpenApi01" ... "LGUBaseOpenApi09" for line 1 ... 9.
std::string lgControlName(int line);
// The line of an instance name (characters 15-16); 0 when not 1 ... 9.
int lgLineOf(std::string_view instanceName);

struct LgRing {
    char dialFlag = 'X';  // '0' incoming; 'X' when there was no ISDIAL: field
    std::string caller;
};
// At most 19 "|"-separated fields are looked at.
LgRing parseLgRing(std::string_view text);

// The line's login name: the number without blanks and dashes.
std::string lgLoginNumber(std::string_view number);

// SLUSER.INI [LGCEN]; passwords in the secrets store ("cid/LGCEN/PW01" ...).
struct LgLineSettings {
    bool used = false;    // USnn "Y"
    std::string number;   // IDnn unscrambled, as stored
};
struct LgSettings {
    bool used = false;  // UserOK "Y"
    int dialLine = 0;   // LINE: 0 ... 8
    std::array<LgLineSettings, kLgLines> lines;
};
std::string lgPasswordKey(int line);
LgSettings readLgSettings(const std::string& programFolder);

// One LG U+ line's component.
class LgControl {
public:
    virtual ~LgControl() = default;
    virtual bool login(const std::string& number, const std::string& password) = 0;
    virtual void logout() = 0;
    virtual bool dial(const std::string& number) = 0;
};
// The component of line k on this system: none on Linux.
std::unique_ptr<LgControl> makeLgControl(int line);

class LgSource : public CallSource {
public:
    // controls[k-1] for line k; null: not available here.
    LgSource(LgSettings settings, std::array<std::string, kLgLines> passwords,
             std::array<std::unique_ptr<LgControl>, kLgLines> controls);

    std::string name() const override { return "LG U+"; }
    SourceCapabilities capabilities() const override;
    void start() override;
    void stop() override;
    // Dials on the line LINE names; refused when that line is not logged in.
    bool dial(const std::string& number) override;

    bool loggedIn(int line) const;
    bool anyLoggedIn() const;
    // Messages for the left pane ("LG U+ 로그인 성공함 전화번호(...)").
    std::vector<std::string> takeMessages();
    // A ring event of the instance with this name.
    void onRing(std::string_view instanceName, std::string_view text);

private:
    LgSettings settings_;
    std::array<std::string, kLgLines> passwords_;
    std::array<std::unique_ptr<LgControl>, kLgLines> controls_;
    std::array<bool, kLgLines> loggedIn_{};
    std::vector<std::string> messages_;
};

}  // namespace qd::cid
