#include "cid/call_log.h"
#include "cid/call_source.h"
#include "cid/call_rules.h"
#include "store/dates.h"
#include "store/initdata.h"
#include "store/text.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qd::cid;
using qd::store::Table;

namespace {

class CallLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        qd::openTable(logA_, qd::TableId::CallLog, data_, false);
        a_.host = host();
        a_.setRandom([] { return 42; });
        a_.attach(logA_);
    }

    // A lookup that knows one customer, by the digits it is given.
    CallerHost host() {
        CallerHost h;
        h.OnCallerLookup = [this](const std::string& digits, bool location) {
            asked_.push_back(digits);
            TCallerData c;
            if (digits == "0311234567") {
                c.CustNo = "       101";
                c.CustName = "대한상사/총무";
                c.Addr1 = location ? "역 앞 " : " 수원시 팔달구 ";
                c.Addr2 = " 1층";
                c.Info = " 고객번호 : 101";
            }
            return c;
        };
        return h;
    }

    // A second PC on the same data folder.
    void openB() {
        qd::openTable(logB_, qd::TableId::CallLog, data_, false);
        b_.host = host();
        b_.attach(logB_);
    }

    static IncomingCall call(const std::string& number, const std::string& dateTime = {}) {
        IncomingCall c;
        c.port = 1;
        c.line = 2;
        c.number = number;
        c.dateTime = dateTime.empty() ? "2024.03.05 09:07" : dateTime;
        return c;
    }

    static std::vector<std::string> numbers(const std::vector<SharedCall>& calls) {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.row.data);
        return out;
    }

    qdtest::TempDir dir_;
    std::string data_;
    Table logA_, logB_;
    CallReception a_, b_;
    std::vector<std::string> asked_;
};

TEST_F(CallLogTest, KnownCallerIsStoredListedAndShown) {
    a_.settings.BIGON = true;
    qd::ScopedClock clock(qd::DateTime{2024, 3, 5, 9, 7, 2, 45});
    IncomingCall c = call("031-123-4567");
    c.dateTime.clear();  // the PC's clock
    const CallOutcome o = a_.recordCall(c);
    ASSERT_EQ(o.result, CallOutcome::Result::Stored);
    EXPECT_EQ(asked_, std::vector<std::string>{"0311234567"});

    logA_.go(o.row.recno);
    EXPECT_EQ(logA_.getTrimmed("CIDDATE"), "2024.03.05");
    EXPECT_EQ(logA_.getTrimmed("CIDTIME"), "09:07");
    EXPECT_EQ(logA_.getTrimmed("CIDTELE"), "031 -123-4567");
    EXPECT_EQ(logA_.getTrimmed("CIDLINE"), "회선1x2");
    EXPECT_EQ(logA_.getString("CIDSERI"), "       101");
    EXPECT_EQ(logA_.getTrimmed("CIDNAME"), "대한상사/총무");
    EXPECT_EQ(logA_.getTrimmed("CIDADDR"), "수원시 팔달구 1층");
    EXPECT_EQ(logA_.getTrimmed("CIDDATA"), "031-123-4567");
    EXPECT_EQ(logA_.getMemo("CIDMEMO"), " 고객번호 : 101");
    EXPECT_EQ(logA_.getTrimmed("CIDMODE"), "P");
    EXPECT_EQ(logA_.getTrimmed("CIDBUFF"), "");
    EXPECT_EQ(logA_.getTrimmed("CIDSTAT"), "T");
    EXPECT_EQ(logA_.getTrimmed("CIDSNUM"), "c240305-090702045-00042");

    EXPECT_EQ(callListCell(o.row, 0, 7), "   7");
    EXPECT_EQ(callListCell(o.row, 1, 7), "2024.03.05 09:07");
    EXPECT_EQ(callListCell(o.row, 2, 7), "031-123-4567");  // CIDTELE keeps "031 -123-4567"
    EXPECT_EQ(callListCell(o.row, 6, 7), "101");
    EXPECT_EQ(callListCell(o.row, 13, 7), std::to_string(o.row.recno));
    ASSERT_TRUE(o.show);
    EXPECT_EQ(o.show->text, " 수신번호 : 031-123-4567  ( 09:07 )\r\n\r\n 고객번호 : 101");
    ASSERT_TRUE(o.show->popUp);
    EXPECT_EQ(o.show->popUp->custNo, "       101");
    EXPECT_EQ(o.show->buttonCaption, "031-123-4567\r\n대한상사/총무");
}

TEST_F(CallLogTest, UnknownWithheldShortAndFailingLookups) {
    CallOutcome o = a_.recordCall(call("0319999999"));
    ASSERT_EQ(o.result, CallOutcome::Result::Stored);
    EXPECT_EQ(o.row.custNo, "");
    EXPECT_EQ(o.row.memo, "");
    EXPECT_EQ(o.row.mode, "P");
    EXPECT_NE(o.show->text.find(" 등록 안된 곳에서 전화가 걸려왔습니다."), std::string::npos);

    asked_.clear();
    o = a_.recordCall(call(""));
    ASSERT_EQ(o.result, CallOutcome::Result::Stored);
    EXPECT_TRUE(asked_.empty());  // a withheld number matches no customer
    EXPECT_EQ(o.row.tele, "발신자표시제한");
    EXPECT_EQ(o.show->text.rfind(" 발신자표시제한 : ---------  ( 09:07 )", 0), 0u);

    o = a_.recordCall(call("발신자표시제한"));
    EXPECT_EQ(o.result, CallOutcome::Result::Stored);
    EXPECT_TRUE(asked_.empty());

    a_.settings.NOBAL = a_.settings.NOLEN = true;
    const int before = logA_.recCount();
    EXPECT_EQ(a_.recordCall(call("?")).result, CallOutcome::Result::Discarded);
    EXPECT_EQ(a_.recordCall(call("12")).result, CallOutcome::Result::Discarded);
    a_.settings.SPMON = true;
    o = a_.recordCall(call("1234567"));
    EXPECT_EQ(o.row.memo, "스팸");
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(logA_.recCount(), before + 1);

    // A lookup that fails does not lose the call.
    a_.host.OnCallerLookup = [](const std::string&, bool) -> TCallerData {
        throw std::runtime_error("customer table busy");
    };
    o = a_.recordCall(call("0311234567"));
    EXPECT_EQ(o.result, CallOutcome::Result::Stored);
    EXPECT_EQ(o.lookupError, "customer table busy");
    EXPECT_EQ(o.row.custNo, "");
}

TEST_F(CallLogTest, SerialMatchesAreExact) {
    IncomingCall c = call("0311234567");
    c.port = 0;
    c.line = 0;
    c.lineName = "KT 대표";
    c.serial = "q123";
    ASSERT_EQ(a_.recordCall(c).result, CallOutcome::Result::Stored);

    c.serial = "q12";  // another call, not the one above
    CallOutcome o = a_.recordCall(c);
    ASSERT_EQ(o.result, CallOutcome::Result::Stored);
    EXPECT_EQ(o.row.serial, "q12");
    EXPECT_EQ(o.row.line, "KT 대표");

    // The same service call reported again as missed only marks it.
    c.serial = "q123";
    c.buffered = true;
    const int before = logA_.recCount();
    o = a_.recordCall(c);
    ASSERT_EQ(o.result, CallOutcome::Result::Updated);
    EXPECT_FALSE(o.show);
    EXPECT_EQ(o.row.serial, "q123");
    EXPECT_EQ(o.row.buff, "B");
    EXPECT_EQ(callListColour(o.row, 1), CellColour::Yellow);
    EXPECT_EQ(logA_.recCount(), before);
    EXPECT_EQ(logA_.order(), logA_.tagArea("CIDDATE"));
}

TEST_F(CallLogTest, SmsIsStoredWithItsSummary) {
    IncomingSms m;
    m.lineName = "KT 문자";
    m.dateTime = "2024.03.05 10:11";
    m.number = "0311234567";
    m.message = "내일 오전\n배송 부탁😀";
    m.serial = "q77";
    const CallOutcome o = a_.recordSms(m);
    ASSERT_EQ(o.result, CallOutcome::Result::Stored);
    logA_.go(o.row.recno);
    EXPECT_EQ(logA_.getTrimmed("CIDSTAT"), "S");
    EXPECT_EQ(logA_.getTrimmed("CIDSNUM"), "q77");
    EXPECT_EQ(logA_.getTrimmed("CIDBUFF"), "");
    EXPECT_EQ(logA_.getString("CIDSERI"), "       101");
    EXPECT_EQ(logA_.getMemo("CIDMEMO"),
              " 고 객 명: 대한상사/총무\r\n\r\n내일 오전\r\n배송 부탁?");
    EXPECT_EQ(callListColour(o.row, 3), CellColour::Lime);
    ASSERT_TRUE(o.show);
    EXPECT_FALSE(o.show->live);
    EXPECT_EQ(o.show->text.rfind(" 문자수신 : 031-123-4567  ( 10:11 )", 0), 0u);
}

TEST_F(CallLogTest, ListHoldsTheNewestCallsInDateOrder) {
    for (const char* when : {"2024.03.05 09:00", "2024.03.01 08:00", "2024.03.07 07:00",
                             "2024.03.03 12:00", "2024.03.06 06:00"})
        a_.recordCall(call("0311234567", when));
    const auto rows = a_.loadCallList(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].dateTime, "2024.03.05 09:00");
    EXPECT_EQ(rows[1].dateTime, "2024.03.06 06:00");
    EXPECT_EQ(rows[2].dateTime, "2024.03.07 07:00");
    EXPECT_EQ(a_.loadCallList().size(), 5u);
    EXPECT_EQ(a_.poller().known(), 5);
    EXPECT_TRUE(a_.poll().empty());
}

TEST_F(CallLogTest, CallsOfOnePcAppearOnceOnTheOther) {
    a_.recordCall(call("0311234567", "2024.03.05 09:00"));
    a_.recordCall(call("0319999999", "2024.03.05 09:01"));
    openB();
    // Opening the log on B is not a call: the history is not replayed.
    EXPECT_TRUE(b_.poll().empty());

    a_.recordCall(call("0311234567", "2024.03.05 09:02"));
    auto got = b_.poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row.name, "대한상사/총무");
    ASSERT_TRUE(got[0].show);
    EXPECT_TRUE(got[0].show->live);
    EXPECT_TRUE(b_.poll().empty());
    EXPECT_TRUE(a_.poll().empty());  // A took that call itself

    // Both PCs take a call between two polls: each sees only the other's.
    a_.recordCall(call("0310000001", "2024.03.05 09:03"));
    b_.recordCall(call("0310000002", "2024.03.05 09:04"));
    EXPECT_EQ(numbers(a_.poll()), std::vector<std::string>{"0310000002"});
    EXPECT_EQ(numbers(b_.poll()), std::vector<std::string>{"0310000001"});

    // A PC whose clock is behind: its call is older than everything listed.
    a_.recordCall(call("0310000003", "2020.01.01 10:00"));
    EXPECT_EQ(numbers(b_.poll()), std::vector<std::string>{"0310000003"});
    EXPECT_TRUE(b_.poll().empty());

    // With sharing off the call is listed but not shown.
    b_.settings.CIDSH = false;
    a_.recordCall(call("0310000004"));
    got = b_.poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].show);

    // A change another PC makes to a listed call is read again.
    const int rec = got[0].row.recno;
    logA_.go(rec);
    logA_.lock(rec);
    logA_.replace("CIDNAME", "새 고객");
    logA_.unlock(rec);
    logA_.commit();
    ASSERT_TRUE(b_.readRecord(rec));
    EXPECT_EQ(b_.readRecord(rec)->name, "새 고객");
}

// " 복사": the copy is this PC's own record (its poll passes over it), a
// call another PC wrote just before is still found by the next poll, and the
// other PC sees the copy.
TEST_F(CallLogTest, CopyIsOwnAndHidesNoCallOfAnotherPc) {
    const CallRow original = a_.recordCall(call("0311234567", "2024.03.05 09:00")).row;
    openB();
    b_.recordCall(call("0310000002", "2024.03.05 09:01"));

    a_.setRandom([] { return 7; });
    const CallRow copy = a_.copyCall(original);
    EXPECT_EQ(copy.recno, 3);
    EXPECT_EQ(copy.dateTime, "2024.03.05 09:00");
    EXPECT_NE(copy.serial, original.serial);
    EXPECT_EQ(copy.data, original.data);
    EXPECT_TRUE(copy.memo.empty());
    // Stored right-aligned, as every call is: the customer's list finds it.
    logA_.go(copy.recno);
    EXPECT_EQ(logA_.getString("CIDSERI"), "       101");

    EXPECT_EQ(numbers(a_.poll()), std::vector<std::string>{"0310000002"});
    EXPECT_EQ(numbers(b_.poll()), std::vector<std::string>{"0311234567"});

    // With TIMON the copy takes the time of the copying.
    a_.settings.TIMON = true;
    qd::ScopedClock clock(qd::DateTime{2024, 3, 6, 14, 30, 5, 0});
    EXPECT_EQ(a_.copyCall(original).dateTime, "2024.03.06 14:30");
}

// Deleting and linking a call read the record again under its lock: a call
// another PC deleted, gave another serial or linked to a customer first is
// left alone.
TEST_F(CallLogTest, DeleteAndRelinkTakeTheRecordAsItIsNow) {
    bool known = false;
    a_.host.OnCallerLookup = [&known](const std::string& digits, bool) {
        TCallerData c;
        if (known && digits == "0311234567") {
            c.CustNo = "       101";
            c.CustName = "대한상사/총무";
            c.Addr1 = " 수원시 ";
            c.Addr2 = "1층 ";
            c.Info = " 고객번호 : 101";
        }
        return c;
    };
    const CallRow first = a_.recordCall(call("0311234567", "2024.03.05 09:00")).row;
    const CallRow second = a_.recordCall(call("031-123-4567", "2024.03.05 09:01")).row;
    const CallRow third = a_.recordCall(call("0319999999", "2024.03.05 09:02")).row;
    ASSERT_TRUE(first.custNo.empty());
    openB();

    // Still unknown: nothing written.
    EXPECT_FALSE(a_.relinkCaller(first));
    known = true;
    const auto linked = a_.relinkCaller(first);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->custNo, "101");
    EXPECT_EQ(linked->address, "수원시 1층");
    ASSERT_TRUE(b_.readRecord(first.recno));
    EXPECT_EQ(b_.readRecord(first.recno)->name, "대한상사/총무");
    EXPECT_EQ(b_.readRecord(first.recno)->memo, " 고객번호 : 101");
    // Linked on B meanwhile (an order saved there): A writes nothing over it.
    logB_.go(second.recno);
    logB_.lock(second.recno);
    logB_.replace("CIDSERI", "       202");
    logB_.replace("CIDNAME", "B가 찾은 고객");
    logB_.unlock(second.recno);
    logB_.commit();
    EXPECT_FALSE(a_.relinkCaller(second));
    EXPECT_EQ(b_.readRecord(second.recno)->name, "B가 찾은 고객");

    // Delete: only while the record still holds the row's call.
    logB_.go(third.recno);
    logB_.lock(third.recno);
    logB_.replace("CIDSNUM", "q777");
    logB_.unlock(third.recno);
    logB_.commit();
    EXPECT_EQ(a_.deleteCall(third.recno, third.serial), DeleteResult::Changed);
    EXPECT_TRUE(b_.readRecord(third.recno));
    EXPECT_EQ(a_.deleteCall(first.recno, first.serial), DeleteResult::Deleted);
    EXPECT_FALSE(b_.readRecord(first.recno));
    EXPECT_EQ(b_.deleteCall(first.recno, first.serial), DeleteResult::Gone);
    EXPECT_EQ(a_.loadCallList().size(), 2u);
}

namespace {

void appendSerial(Table& log, const std::string& time, const std::string& serial) {
    log.appendBlank();
    const int r = log.recNo();
    log.replace("CIDDATE", "2024.03.05");
    log.replace("CIDTIME", time);
    log.replace("CIDSNUM", serial);
    log.unlock(r);
    log.commit();
}

std::vector<std::string> serialsInRecordOrder(Table& log) {
    std::vector<std::string> out;
    for (int r = 1; r <= log.recCount(); ++r) {
        log.go(r);
        out.push_back(qd::trim(log.getString("CIDSNUM")));
    }
    return out;
}

}  // namespace

// "자료점검": every duplicate is found, wherever it lies in date order, and
// gets a serial no record holds that fits the field.
TEST_F(CallLogTest, DuplicateSerialsAreMadeUniqueWithAFreeSuffix) {
    const std::string s24 = "c240305-090000123-123456";  // the field's whole width
    ASSERT_EQ(s24.size(), 24u);
    appendSerial(logA_, "09:00", "S");
    appendSerial(logA_, "09:01", "S");
    appendSerial(logA_, "09:02", "S");
    appendSerial(logA_, "09:03", "T");
    appendSerial(logA_, "09:04", "S");  // not next to the others in date order
    appendSerial(logA_, "09:05", "q12");
    appendSerial(logA_, "09:06", "q121");  // "q12" + "1" is taken
    appendSerial(logA_, "09:07", "q12");
    appendSerial(logA_, "09:08", s24);
    appendSerial(logA_, "09:09", s24);
    appendSerial(logA_, "09:10", "U");
    a_.attach(logA_);  // the log as the program finds it at start

    EXPECT_EQ(repairDuplicateSerials(logA_), 5);
    EXPECT_EQ(serialsInRecordOrder(logA_),
              (std::vector<std::string>{"S", "S1", "S2", "T", "S3", "q12", "q121", "q122", s24,
                                        s24.substr(0, 23) + "1", "U"}));
    // Nothing left to do.
    EXPECT_EQ(repairDuplicateSerials(logA_), 0);
    // The exact seek finds each call, and the list is in date order again.
    EXPECT_EQ(a_.findSerial("S2")->dateTime, "2024.03.05 09:02");
    EXPECT_EQ(a_.loadCallList().back().serial, "U");
}

// A call that comes with its own serial (a network server's call) may reach
// several PCs; once stored, live or deleted since, it is never stored again,
// and its replay after the fact leaves the stored call as it is.
TEST_F(CallLogTest, CallWithItsOwnSerialIsStoredOnceAndStaysDeleted) {
    openB();
    IncomingCall c = call("0311234567");
    c.port = 0;
    c.line = 0;
    c.lineName = "1";
    c.serial = "n24030509071-0311234567";
    const CallOutcome first = a_.recordCall(c);
    ASSERT_EQ(first.result, CallOutcome::Result::Stored);
    EXPECT_EQ(b_.recordCall(c).result, CallOutcome::Result::Updated);  // B took it too
    EXPECT_EQ(logA_.recCount(), 1);

    // A replay of the log does not mark the live call as reported afterwards.
    EXPECT_FALSE(recordReplay(b_, c));
    EXPECT_EQ(a_.findSerial(c.serial)->buff, "");

    // Deleted: neither the live line of a late PC nor a replay brings it back.
    ASSERT_EQ(a_.deleteCall(first.row.recno, c.serial), DeleteResult::Deleted);
    const CallOutcome late = b_.recordCall(c);
    EXPECT_NE(late.result, CallOutcome::Result::Stored);
    EXPECT_NE(late.result, CallOutcome::Result::Updated);
    EXPECT_FALSE(late.show);
    EXPECT_FALSE(recordReplay(b_, c));
    EXPECT_EQ(logB_.recCount(), 1);
    EXPECT_FALSE(a_.findSerial(c.serial));
    EXPECT_EQ(logA_.order(), logA_.tagArea("CIDDATE"));
    EXPECT_FALSE(logA_.showDeleted());
}

// Two PCs take the same calls of one server at the same moment: each call is
// stored once. The lookup takes a moment, as a real one does, so the
// question "stored?" of one PC falls between the other's question and append.
TEST_F(CallLogTest, TwoProcessesTakingOneServersCallsStoreEachOnce) {
    logA_.close();
    constexpr int kCalls = 30;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (int k = 0; k < 2; ++k) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) rc = 2;  // waits for the parent's close
                Table::setLockTimeoutMs(20000);
                Table t;
                qd::openTable(t, qd::TableId::CallLog, data_, false);
                CallReception r;
                r.host.OnCallerLookup = [](const std::string&, bool) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                    return TCallerData{};
                };
                r.attach(t);
                for (int i = 0; i < kCalls; ++i) {
                    IncomingCall c;
                    c.lineName = "1";
                    c.number = "03112345" + std::to_string(10 + i);
                    c.dateTime = "2024.03.05 09:07";
                    c.serial = "n24030509071-" + c.number;
                    r.recordCall(c);
                }
            } catch (...) {
                rc = 1;
            }
            _exit(rc);
        }
        kids.push_back(pid);
    }
    close(go[0]);
    close(go[1]);  // both start now
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    qd::openTable(logA_, qd::TableId::CallLog, data_, false);
    EXPECT_EQ(logA_.recCount(), kCalls);
    std::map<std::string, int> serials;
    for (int r = 1; r <= logA_.recCount(); ++r) {
        logA_.go(r);
        ++serials[qd::trim(logA_.getString("CIDSNUM"))];
    }
    EXPECT_EQ(serials.size(), std::size_t(kCalls));
}

// Reloading the list (after a copy, a delete, a repair, a missed-call
// fetch) keeps what the poll has seen: a call another PC wrote meanwhile is
// not slipped into the reloaded list unseen but comes with the next poll,
// shown as the new call it is.
TEST_F(CallLogTest, ReloadKeepsAnotherPcsNewCallForThePoll) {
    a_.recordCall(call("0319999999", "2024.03.05 09:00"));
    openB();
    b_.recordCall(call("0311234567", "2024.03.05 09:01"));
    a_.recordCall(call("0310000001", "2024.03.05 09:02"));  // A's own, after B's

    const auto rows = a_.loadCallList();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].data, "0319999999");
    EXPECT_EQ(rows[1].data, "0310000001");
    const auto got = a_.poll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row.data, "0311234567");
    ASSERT_TRUE(got[0].show);
    EXPECT_TRUE(got[0].show->live);
    EXPECT_EQ(a_.loadCallList().size(), 3u);
    EXPECT_TRUE(a_.poll().empty());
}

}  // namespace
