#include "drivers/driver_master.h"

#include "drivers/driver_day.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/phone.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>

namespace qd {

namespace {

constexpr std::string_view kTableCode = "TBD";

DriverMaster readMaster(const store::Table& t) {
    const DriverRecord r = loadDriver(t);
    DriverMaster d;
    d.recNo = r.recNo;
    d.deleted = t.deleted();
    d.TBD01 = r.TBD01;
    d.TBD02 = r.TBD02;
    d.TBD03 = r.TBD03;
    d.TBD04 = r.TBD04;
    d.TBD16 = r.TBD16;
    d.TBD17 = r.TBD17;
    d.TBD77 = r.TBD77;
    d.SLM88 = t.getMemo("SLM88");
    d.TBD12 = r.TBD12;
    d.TBD13 = r.TBD13;
    d.TBD14 = r.TBD14;
    return d;
}

// Checks of the texts before anything is written.
DriverWrite checkMaster(const store::Table& tbd, const DriverMaster& d) {
    const std::string name = trim(d.TBD01);
    if (name.empty()) return DriverWrite::BlankName;
    for (const std::string* s : {&d.TBD01, &d.TBD02, &d.TBD03, &d.TBD04, &d.TBD16, &d.SLM88})
        if (!codec::firstUnencodable(*s).empty()) return DriverWrite::BadText;
    if (codec::columns(name) > tbd.fieldWidth("TBD01")) return DriverWrite::NameTooLong;
    return DriverWrite::Done;
}

// The master fields but the name into the current (locked) record.
void writeMaster(store::Table& t, const DriverMaster& d) {
    replaceCut(t, "TBD02", trim(d.TBD02));
    replaceCut(t, "TBD03", trim(d.TBD03));
    replaceCut(t, "TBD04", trim(d.TBD04));
    replaceCut(t, "TBD16", trim(d.TBD16));
    replaceCut(t, "TBD17", trim(d.TBD17));
    replaceCut(t, "TBD77", trim(d.TBD77));
    t.replace("SLM88", d.SLM88);
}

void logChange(store::Table* log, std::string_view action, std::string_view before,
               std::string_view after) {
    if (log) appendChangeLog(*log, kTableCode, action, before, after);
}

}  // namespace

std::string driverWriteText(DriverWrite outcome) {
    switch (outcome) {
    case DriverWrite::Done: return "";
    case DriverWrite::BlankName: return "배달자 이름을 입력하십시오.";
    case DriverWrite::NameTooLong: return "배달자 이름은 한글 5자(10칸)까지 입력할 수 있습니다.";
    case DriverWrite::NameTaken: return "같은 이름의 배달자가 이미 있습니다.\r(삭제된 배달자의 이름도 다시 쓸 수 없습니다.)";
    case DriverWrite::BadText: return "저장할 수 없는 글자가 들어 있습니다.";
    case DriverWrite::Gone: return "다른 곳에서 삭제된 배달자입니다.";
    case DriverWrite::NameFixed:
        return "입력된 배달자의 이름은 바꿀 수 없습니다. (접수와 출근 기록이 이름으로 이어집니다.)";
    }
    return "";
}

std::vector<DriverMaster> listDrivers(store::Table& tbd, bool withDeleted) {
    KeepTable keep(tbd);
    tbd.suspendFilter(true);
    tbd.setShowDeleted(withDeleted);
    tbd.setOrder("TBD01");
    std::vector<DriverMaster> out;
    for (tbd.goTop(); !tbd.eof(); tbd.skip()) out.push_back(readMaster(tbd));
    return out;
}

int findDriverByName(store::Table& tbd, const std::string& name) {
    KeepTable keep(tbd);
    tbd.suspendFilter(true);
    tbd.setShowDeleted(true);
    tbd.setOrder("TBD01");
    // Whole key: "김철" never finds "김철수".
    return tbd.seekExact(trim(name)) ? tbd.recNo() : 0;
}

DriverWrite addDriver(store::Table& tbd, store::Table* log, DriverMaster& d) {
    if (DriverWrite c = checkMaster(tbd, d); c != DriverWrite::Done) return c;
    const std::string name = trim(d.TBD01);
    if (findDriverByName(tbd, name) != 0) return DriverWrite::NameTaken;
    // The append lock keeps two PCs from adding the same name at once: the
    // check and the new record happen while it is held.
    tbd.appendBlank();
    const int rec = tbd.recNo();
    try {
        // Asked again under the append lock: another PC may have added the
        // name since; a blank record left then is marked deleted.
        const int other = findDriverByName(tbd, name);
        tbd.go(rec);
        if (other != 0 && other != rec) {
            tbd.deleteRecord();
            unlockQuietly(tbd, rec);
            tbd.commit();
            return DriverWrite::NameTaken;
        }
        replaceCut(tbd, "TBD01", name);
        writeMaster(tbd, d);
        replaceCut(tbd, "TBD12", kDriverWaiting);
    } catch (...) {
        abandonLocked(tbd, rec);
        throw;
    }
    tbd.unlock(rec);
    tbd.commit();
    d.recNo = rec;
    logChange(log, kLogEntered, "", name);
    return DriverWrite::Done;
}
DriverWrite changeDriver(store::Table& tbd, store::Table* log, const DriverMaster& d) {
    if (DriverWrite c = checkMaster(tbd, d); c != DriverWrite::Done) return c;
    const std::string name = trim(d.TBD01);
    if (d.recNo <= 0 || d.recNo > tbd.recCount()) return DriverWrite::Gone;
    KeepTable keep(tbd);
    tbd.setShowDeleted(true);
    tbd.go(d.recNo);
    tbd.lock(d.recNo);  // reads the record again
    if (tbd.deleted()) {
        unlockQuietly(tbd, d.recNo);
        return DriverWrite::Gone;
    }
    // The name is compared with the record as it is now, under its lock, and
    // left as it is stored.
    if (trim(tbd.getTrimmed("TBD01")) != name) {
        unlockQuietly(tbd, d.recNo);
        return DriverWrite::NameFixed;
    }
    writeLocked(tbd, d.recNo, [&] { writeMaster(tbd, d); });
    logChange(log, kLogEdited, name, name);
    return DriverWrite::Done;
}

DriverMaster editedDriver(const DriverMaster& stored, DriverMaster typed) {
    typed.recNo = stored.recNo;
    typed.TBD01 = stored.TBD01;
    const auto phone = [](const std::string& now, const std::string& was) {
        const std::string t = trim(now);
        return t == displayPhone(was) ? was : t;
    };
    typed.TBD02 = phone(typed.TBD02, stored.TBD02);
    typed.TBD03 = phone(typed.TBD03, stored.TBD03);
    return typed;
}

DriverWrite deleteDriver(store::Table& tbd, store::Table* log, int recNo) {
    if (recNo <= 0 || recNo > tbd.recCount()) return DriverWrite::Gone;
    KeepTable keep(tbd);
    tbd.setShowDeleted(true);
    tbd.go(recNo);
    tbd.lock(recNo);
    if (tbd.deleted()) {
        unlockQuietly(tbd, recNo);
        return DriverWrite::Gone;
    }
    const std::string name = tbd.getTrimmed("TBD01");
    writeLocked(tbd, recNo, [&] { tbd.deleteRecord(); });
    logChange(log, kLogDeleted, name, "");
    return DriverWrite::Done;
}

}  // namespace qd
