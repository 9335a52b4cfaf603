#include "sms/compose.h"

#include "store/codec.h"
#include "store/phone.h"
#include "store/table.h"
#include "store/text.h"

#include <chrono>

namespace qd::sms {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d) {
    using namespace std::chrono;
    return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
        .time_since_epoch()
        .count();
}

bool readNumber(std::string_view s, int& out) {
    if (s.empty()) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string sendText(std::string_view boxText) {
    std::string t = trimRight(boxText);
    if (!t.empty() && t[0] == ' ') t[0] = '.';
    std::string out;
    out.reserve(t.size() + 16);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

int textBytes(std::string_view boxText) {
    const std::string t = sendText(boxText);
    int bytes = 0;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t n = std::min(utf8CharLength(static_cast<unsigned char>(t[i])), t.size() - i);
        if (n == 1) {
            ++bytes;
        } else {
            const auto cp = codec::tryToCp949(std::string_view(t).substr(i, n));
            bytes += cp ? static_cast<int>(cp->size()) : 2;
        }
        i += n;
    }
    return bytes;
}

bool overSms(std::string_view boxText) { return textBytes(boxText) > kSmsBytes; }

std::string unsendableCharacter(std::string_view boxText) {
    return codec::firstUnencodable(sendText(boxText));
}

Kind kindOf(bool mmsChosen, bool withPicture) {
    if (!mmsChosen) return Kind::Sms;
    return withPicture ? Kind::Mms : Kind::Lms;
}

const std::array<const char*, 24> kSymbols = {"☎", "☏", "→", "※", "★", "☆", "●", "○",
                                              "◆", "◇", "▲", "△", "◀", "◁", "▶", "▷",
                                              "♣", "♧", "♡", "♥", "◎", "♪", "♬", "◈"};

std::string appendSymbol(std::string_view message, std::string_view symbol) {
    std::string m = trimRight(message);
    m += symbol;
    return m;
}

std::string personalText(std::string_view text, std::string_view name, std::string_view date) {
    const std::string n = trim(name), d = trim(date);
    std::string out;
    out.reserve(text.size() + n.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 5, ".NAME") == 0) {
            out += n;
            i += 5;
        } else if (text.compare(i, 5, ".DATE") == 0) {
            out += d;
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string titleFromText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t e = i;
        while (e < text.size() && !isLineEnd(text[e])) ++e;
        const std::string line = trim(text.substr(i, e - i));
        if (!line.empty()) return trimRight(codec::cutColumns(line, 30));
        i = e + 1;
    }
    return {};
}

std::optional<DateTime> readMoment(std::string_view date, std::string_view time) {
    const std::string d = trim(date), t = trim(time);
    if (d.size() != 10 || d[4] != '.' || d[7] != '.') return std::nullopt;
    if (t.size() != 5 || t[2] != ':') return std::nullopt;
    DateTime m;
    if (!readNumber(std::string_view(d).substr(0, 4), m.year) ||
        !readNumber(std::string_view(d).substr(5, 2), m.month) ||
        !readNumber(std::string_view(d).substr(8, 2), m.day) ||
        !readNumber(std::string_view(t).substr(0, 2), m.hour) ||
        !readNumber(std::string_view(t).substr(3, 2), m.minute))
        return std::nullopt;
    if (m.year < 1900 || m.month < 1 || m.month > 12 || m.day < 1 ||
        m.day > daysInMonth(m.year, m.month) || m.hour > 23 || m.minute > 59)
        return std::nullopt;
    return m;
}

long long minutesBetween(const DateTime& a, const DateTime& b) {
    const long long ma = daysFromCivil(a.year, a.month, a.day) * 1440 + a.hour * 60 + a.minute;
    const long long mb = daysFromCivil(b.year, b.month, b.day) * 1440 + b.hour * 60 + b.minute;
    return mb - ma;
}

// ---- the group list ----

RecipientList::Added RecipientList::add(Entry r) {
    if (entries_.size() >= kMaxRecipients) return Added::Full;
    const std::string d = digitsOnly(r.phone);
    r.duplicate = !digits_.insert(d).second;
    r.excluded = false;
    const Added a = r.duplicate ? Added::Duplicate : Added::Taken;
    entries_.push_back(std::move(r));
    return a;
}

void RecipientList::clear() {
    entries_.clear();
    digits_.clear();
}

bool RecipientList::toggleExcluded(std::size_t i) {
    if (i >= entries_.size()) return false;
    entries_[i].excluded = !entries_[i].excluded;
    return true;
}

std::size_t RecipientList::duplicates() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.duplicate ? 1 : 0;
    return n;
}

std::size_t RecipientList::excluded() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.excluded ? 1 : 0;
    return n;
}

std::vector<std::size_t> RecipientList::toSend(bool skipDuplicates) const {
    std::vector<std::size_t> out;
    out.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        if (e.excluded || (skipDuplicates && e.duplicate)) continue;
        out.push_back(i);
    }
    return out;
}

std::size_t RecipientList::duplicatesSkipped(bool skipDuplicates) const {
    if (!skipDuplicates) return 0;
    std::size_t n = 0;
    for (const auto& e : entries_) n += (e.duplicate && !e.excluded) ? 1 : 0;
    return n;
}

std::string RecipientList::line(std::size_t i) const {
    const Entry& e = entries_.at(i);
    std::string s(1, e.mark());
    s += qd::padLeft(std::to_string(i + 1), 5);
    s += ")  ";
    s += qd::padRight(e.phone, 16);
    s += e.name;
    return s;
}

std::string groupBoxText(std::size_t count) { return "단체발송(" + std::to_string(count) + ")"; }

bool isGroupBox(std::string_view recipientBox) {
    return recipientBox.substr(0, std::string_view("단체발송").size()) == "단체발송";
}

std::string listFullMessage(std::size_t notTaken) {
    return "단체발송은 " + std::to_string(kMaxRecipients) + "명까지 보낼 수 있습니다.\r" +
           std::to_string(notTaken) + "명은 발송대상에 넣지 않았습니다.";
}

// ---- a group from a table ----

GroupBuildJob::GroupBuildJob(store::Table& table, GroupSource source, RecipientList& list)
    : table_(table), src_(std::move(source)), list_(list) {}

bool GroupBuildJob::step() {
    if (!started_) {
        started_ = true;
        total_ = table_.count();
        table_.goTop();
    }
    if (table_.eof()) return false;
    std::string raw = table_.getTrimmed(src_.phoneField);
    if (!src_.phone2Field.empty() && trim(raw).size() < 10) raw = table_.getTrimmed(src_.phone2Field);
    const std::string phone = displayPhone(formatPhone(digitsOnly(raw)));
    const bool flagged =
        src_.flagField.empty() || trim(table_.getTrimmed(src_.flagField)) != "0";
    if (flagged && isMobileNumber(phone)) {
        Entry r;
        r.phone = phone;
        r.name = src_.nameField.empty() ? std::string() : table_.getTrimmed(src_.nameField);
        r.key = src_.keyField.empty() ? std::string() : table_.getTrimmed(src_.keyField);
        if (list_.add(std::move(r)) == RecipientList::Added::Full) ++notTaken_;
    }
    ++done_;
    table_.skip();
    return !table_.eof();
}

// ---- a group from a sheet ----

std::string sheetPhone(const sheet::Cell& cell) {
    std::string t = trim(cell.text);
    if (cell.number) {
        // A number cell keeps no leading 0: 1012345678 was 010-1234-5678.
        const std::string d = digitsOnly(t);
        if (d == t && !d.empty() && d[0] == '1' && (d.size() == 9 || d.size() == 10)) t = "0" + d;
    }
    return t;
}

SheetLoad loadSheet(const sheet::SheetData& data, RecipientList& list) {
    SheetLoad load;
    for (const sheet::Row& row : data.rows) {
        const std::string phone = row.empty() ? std::string() : sheetPhone(row[0]);
        if (phone.empty()) {
            ++load.blank;
            continue;
        }
        if (!isMobileNumber(phone)) {
            ++load.notMobile;
            continue;
        }
        Entry r;
        r.phone = displayPhone(formatPhone(phone));
        r.name = row.size() > 1 ? trim(row[1].text) : std::string();
        switch (list.add(std::move(r))) {
            case RecipientList::Added::Taken: ++load.taken; break;
            case RecipientList::Added::Duplicate: ++load.taken, ++load.duplicates; break;
            case RecipientList::Added::Full: ++load.notTaken; break;
        }
    }
    return load;
}

std::string sheetLoadMessage(const SheetLoad& load) {
    std::string m;
    if (load.notMobile > 0)
        m += std::to_string(load.notMobile) + "개의 전화번호는 휴대폰번호가 아니므로 제외하였습니다.\r";
    if (load.notTaken > 0) m += listFullMessage(load.notTaken) + "\r";
    if (!m.empty() && m.back() == '\r') m.pop_back();
    return m;
}

// ---- the send checks ----

void Answers::yes(Question q) {
    switch (q) {
        case Question::Reserve: reserve = true; break;
        case Question::DropPicture: dropPicture = true; break;
        case Question::MmsForShort: mmsForShort = true; break;
        case Question::Confirm: confirm = true; break;
    }
}

namespace {

CheckResult refuse(std::string message, Focus focus) {
    CheckResult r;
    r.step = CheckResult::Step::Refuse;
    r.message = std::move(message);
    r.focus = focus;
    return r;
}

CheckResult ask(Question q, std::string message) {
    CheckResult r;
    r.step = CheckResult::Step::Ask;
    r.question = q;
    r.message = std::move(message);
    return r;
}

}  // namespace

CheckResult checkSend(const SendForm& f, const Answers& a, const DateTime& now) {
    SendPlan plan;
    const int bytes = textBytes(f.message);
    const bool picture = !trim(f.picture).empty();
    // 1. An SMS is at most 90 bytes.
    if (!f.mmsChosen && bytes > kSmsBytes)
        return refuse("SMS 문자전송 글자수(" + std::to_string(kSmsBytes) + ")를 초과하였습니다",
                      Focus::Message);
    // 2. The reservation: a later moment with "즉시전송" asks; a moment that
    // cannot be read or has passed is refused.
    const auto moment = readMoment(f.date, f.time);
    bool reserved = f.reserved;
    if (!reserved && moment && minutesBetween(now, *moment) > 0) {
        if (!a.reserve)
            return ask(Question::Reserve, "바로 전송하지않고 " + trim(f.date) + " " + trim(f.time) +
                                              " 예약전송하시겠습니까 ?");
        reserved = true;
        plan.switchToReserved = !f.reserved;
    }
    if (reserved) {
        if (!moment) return refuse(kReservationUnreadable, Focus::Reservation);
        if (minutesBetween(now, *moment) <= 0) return refuse(kReservationPassed, Focus::Reservation);
        plan.reservation = moment;
    }
    // 3. A picture goes only with MMS.
    bool withPicture = picture;
    if (!f.mmsChosen && picture) {
        if (!a.dropPicture)
            return ask(Question::DropPicture,
                       "사진을 보내려면 MMS를 체크해야합니다.  사진은 빼고 SMS로 보내겠습니까 ?");
        withPicture = false;
    }
    // 4. LMS and MMS need a title.
    if (f.mmsChosen && trim(f.title).empty())
        return refuse("LMS/MMS 문자전송에는 문자제목이 필요합니다", Focus::Title);
    // 5. A short text as MMS costs more; otherwise the confirmation when wanted.
    if (f.mmsChosen && !picture && bytes <= kSmsBytes) {
        if (!a.mmsForShort)
            return ask(Question::MmsForShort,
                       std::to_string(kSmsBytes) +
                           "바이트 미만은 SMS로 전송하시면 금액이 저렴합니다. 확실히 MMS로 전송하겠습니까 ?");
    } else if (f.confirmEach && !a.confirm) {
        return ask(Question::Confirm, "확실히 전송하겠습니까 ?");
    }
    // 6. The sender.
    const std::string sender = trim(f.sender);
    if (sender.empty()) return refuse("오류 : 보내는 사람 전화번호가 공백이면 안됩니다", Focus::Sender);
    if (static_cast<int>(sender.size()) < f.senderMinLength)
        return refuse("오류 : 보내는 사람 전화번호를 " + std::to_string(f.senderMinLength) +
                          "자리 이상 입력하세요",
                      Focus::Sender);
    // 7. The message.
    if (isBlank(f.message)) return refuse("오류 : 보낼 메시지가 공백이면 안됩니다", Focus::Message);
    if (const std::string bad = unsendableCharacter(f.message); !bad.empty())
        return refuse("오류 : 문자메시지로 보낼 수 없는 글자가 있습니다 ( " + bad + " )",
                      Focus::Message);
    if (const std::string bad = codec::firstUnencodable(f.title); f.mmsChosen && !bad.empty())
        return refuse("오류 : 문자제목에 보낼 수 없는 글자가 있습니다 ( " + bad + " )", Focus::Title);
    // 8. One recipient or the group.
    plan.group = isGroupBox(f.recipient);
    if (!plan.group) {
        plan.recipient = trim(f.recipient);
        if (plan.recipient.size() < 10)
            return refuse("오류 : 받을사람 전화번호가 올바르지 않습니다", Focus::Recipient);
    }
    plan.kind = kindOf(f.mmsChosen, withPicture);
    plan.text = sendText(f.message);
    if (plan.kind != Kind::Sms) plan.title = trim(f.title);
    if (plan.kind == Kind::Mms) plan.picture = trim(f.picture);
    CheckResult r;
    r.step = CheckResult::Step::Go;
    r.plan = std::move(plan);
    return r;
}

// ---- the message that goes out ----

std::optional<Reservation> reservationOf(const SendPlan& plan) {
    if (!plan.reservation) return std::nullopt;
    const DateTime& m = *plan.reservation;
    return Reservation{m.year, m.month, m.day, m.hour, m.minute};
}

namespace {

Message messageOf(const SendPlan& plan, std::string_view sender) {
    Message m;
    m.text = plan.text;
    m.kind = plan.kind;
    m.reservation = reservationOf(plan);
    m.picturePath = plan.picture;
    m.sender = trim(sender);
    m.subject = plan.kind == Kind::Sms ? titleFromText(plan.text) : plan.title;
    return m;
}

}  // namespace

Message singleMessage(const SendPlan& plan, std::string_view sender, std::string_view name) {
    Message m = messageOf(plan, sender);
    m.recipients.push_back(Recipient{plan.recipient, trim(name), {}});
    return m;
}

Message groupMessage(const SendPlan& plan, std::string_view sender, const RecipientList& list,
                     const std::vector<std::size_t>& who) {
    Message m = messageOf(plan, sender);
    // The service's group request, in batches, with its summary.
    m.group = true;
    m.recipients.reserve(who.size());
    for (std::size_t i : who) {
        const Entry& e = list.at(i);
        std::string own = personalText(plan.text, e.name, e.date);
        if (own == plan.text) own.clear();
        m.recipients.push_back(Recipient{e.phone, e.name, std::move(own)});
    }
    return m;
}

std::string groupDoneMessage(std::size_t sent, std::size_t duplicatesSkipped, std::size_t failed) {
    std::string m = "단체발송을 완료하였습니다 ( " + std::to_string(sent) + " )\r";
    if (duplicatesSkipped > 0)
        m += std::to_string(duplicatesSkipped) + "개의 자료가 중복되어 발송에서 제외되었습니다\r";
    if (failed > 0) m += std::to_string(failed) + "개의 자료가 전송시에 오류가 발생하였습니다\r";
    m += "성공여부는 [전송결과조회]에서 확인이 가능합니다";
    return m;
}

}  // namespace qd::sms
