#include "orders/ui/tsday_model.h"

#include "orders/dayfile.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <variant>

namespace qd::orders::ui {

namespace {

using TextField = std::string OrderRecord::*;
using NumberField = long long OrderRecord::*;

enum class Shown { Text, Amount, Allowance, Count, Date };

struct FieldDef {
    const char* name;
    std::variant<TextField, NumberField> member;
    Shown shown = Shown::Text;
};

const std::vector<FieldDef>& fieldDefs() {
    using O = OrderRecord;
    static const std::vector<FieldDef> v = {
        {"TSD00", &O::TSD00}, {"TSD01", &O::TSD01}, {"TSD02", &O::TSD02},
        {"TSD03", &O::TSD03}, {"TSD04", &O::TSD04}, {"TSD05", &O::TSD05},
        {"TSD06", &O::TSD06, Shown::Date}, {"TSD07", &O::TSD07}, {"TSD08", &O::TSD08, Shown::Allowance},
        {"TSD09", &O::TSD09, Shown::Date}, {"TSD10", &O::TSD10, Shown::Amount}, {"TSD11", &O::TSD11},
        {"TSD12", &O::TSD12}, {"TSD13", &O::TSD13}, {"TSD21", &O::TSD21},
        {"TSD22", &O::TSD22}, {"TSD23", &O::TSD23}, {"TSD30", &O::TSD30, Shown::Count},
        {"TSD31", &O::TSD31}, {"TSD32", &O::TSD32, Shown::Count}, {"TSD34", &O::TSD34},
        {"TSD35", &O::TSD35}, {"TSD36", &O::TSD36, Shown::Amount},
        {"TSD37", &O::TSD37, Shown::Amount}, {"TSD38", &O::TSD38},
        {"TSD39", &O::TSD39, Shown::Amount}, {"TSD40", &O::TSD40}, {"TSD41", &O::TSD41},
        {"TSD42", &O::TSD42}, {"TSD43", &O::TSD43}, {"TSD44", &O::TSD44},
        {"TSD45", &O::TSD45}, {"TSD46", &O::TSD46}, {"TSD47", &O::TSD47},
        {"TSD48", &O::TSD48}, {"TSD78", &O::TSD78}, {"TSD79", &O::TSD79},
        {"TSD88", &O::TSD88, Shown::Count},
    };
    return v;
}

const FieldDef* fieldDef(std::string_view name) {
    for (const FieldDef& f : fieldDefs())
        if (name == f.name) return &f;
    return nullptr;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Light blue of the delivery details column.
const QColor kDetailsColour(0xDA, 0xEB, 0xFA);

}  // namespace

const std::vector<DayColumn>& dayColumns() {
    static const std::vector<DayColumn> v = {
        {"TSD88", "SEQ", 4},          {"TSD02", "고객명(상호)", 14}, {"TSD03", "접 수", 5},
        {"TSD79", "접수구분", 8},     {"TSD07", "배 달", 5},         {"TSD05", "배달자명", 8},
        {"TSD10", "배달운임", 8},     {"TSD37", "추가요금", 8},      {"TSD11", "출 발 지", 18},
        {"TSD21", "도 착 지", 18},    {"TSD04", "배달내역", 20},     {"TSD44", "예 약", 5},
        {"TSD34", "픽 업", 5},        {"TSD06", "배달일자", 10},     {"TSD08", "배달수당", 8},
        {"TSD09", "지급일자", 10},    {"TSD36", "기본요금", 8},      {"TSD38", "추가요금내역", 16},
        {"TSD41", "배달내역2", 20},   {"TSD42", "배달품목", 10},     {"TSD12", "출 발 지(2)", 18},
        {"TSD13", "전화번호", 14},    {"TSD22", "도 착 지(2)", 18},  {"TSD23", "전화번호", 14},
        {"TSD43", "고객정보", 14},    {"TSD30", "공제", 5},          {"TSD31", "사은품", 14},
        {"TSD32", "수량", 4},         {"TSD39", "당일미수금", 9},    {"TSD45", "알 람", 5},
        {"TSD46", "배차메모", 18},    {"TSD47", "배차", 4},          {"TSD01", "고객번호", 10},
        {"TSD35", "배달자휴대폰", 14}, {"TSD40", "접수자", 10},      {"TSD78", "cid일련번호", 24},
        {"TSD00", "접수번호", 11},
    };
    return v;
}

std::string dayFieldText(const OrderRecord& o, std::string_view field) {
    const FieldDef* f = fieldDef(field);
    if (!f) return {};
    if (const auto* t = std::get_if<TextField>(&f->member)) {
        const std::string& v = o.**t;
        // A date without a digit is an empty date mask (".  ." of older
        // records): shown blank.
        if (f->shown == Shown::Date && v.find_first_of("0123456789") == std::string::npos) return {};
        if (isPhoneField(field)) return displayPhone(v);
        return field == "TSD01" ? trim(v) : v;
    }
    const long long n = o.*std::get<NumberField>(f->member);
    switch (f->shown) {
        case Shown::Amount: return trim(formatPicture(std::to_string(n), "9,999,999"));
        case Shown::Allowance: return trim(formatPicture(std::to_string(n), "999,999"));
        default: return std::to_string(n);
    }
}

bool showsReservation(const OrderRecord& o) {
    return codec::padRight(o.TSD44, 5) > "  :  " && trim(o.TSD05).empty();
}

bool sendPending(const OrderRecord& o) { return codec::padRight(o.TSD47, 1) > "1"; }

// ---- the model ----

TSDayModel::TSDayModel(QObject* parent) : QAbstractTableModel(parent) {}

TSDayModel::~TSDayModel() = default;

void TSDayModel::look(const std::string& dataFolder, const Date& day, bool fullCommit) {
    if (dayExists(dataFolder, day)) return open(dataFolder, day, fullCommit);
    close();
    day_ = day;
    awaitedFolder_ = dataFolder;
    awaitedFullCommit_ = fullCommit;
}

void TSDayModel::open(const std::string& dataFolder, const Date& day, bool fullCommit) {
    close();
    try {
        openDay(t_, dataFolder, fullCommit, day);
        t_.setOrder("TSD88");
        day_ = day;
        reload();
    } catch (...) {
        close();
        throw;
    }
}

void TSDayModel::close() {
    awaitedFolder_.clear();
    try {
        if (t_.isOpen()) t_.close();
    } catch (...) {
    }
    stamp_ = 0;
    count_ = 0;
    sum_ = 0;
    scans_ = 0;
    setRows({});
}

bool TSDayModel::isOpen() const { return t_.isOpen(); }

void TSDayModel::setMode(ListMode m) {
    mode_ = m;
    if (isOpen()) reload();
}

TSDayModel::Tick TSDayModel::tick() {
    if (!isOpen()) {
        if (awaitedFolder_.empty() || !dayExists(awaitedFolder_, day_)) return Tick::Idle;
        open(std::string(awaitedFolder_), day_, awaitedFullCommit_);
        return Tick::NewOrders;
    }
    if (t_.changeStamp() == stamp_) return Tick::Idle;
    const int before = count_;
    reload();
    return count_ != before ? Tick::NewOrders : Tick::Refreshed;
}

void TSDayModel::reload() {
    // The stamp first: whatever is written after it is seen by the next tick.
    stamp_ = t_.changeStamp();
    count_ = t_.recCount();
    ++scans_;
    // One sweep of the day file in record order, read in large runs, put in
    // the sequence order (the TSD88 tag's: the number, then the record)
    // here: walking the tag would read every order again, one read each.
    struct Listed {
        double seq;
        int recNo;
    };
    std::vector<Listed> live;
    long long sum = 0;
    t_.clearFilter();
    const auto state = t_.fieldSpan("TSD47"), fare = t_.fieldSpan("TSD10"), seq = t_.fieldSpan("TSD88");
    auto number = [](const char* p, int width) {
        // Blanks read as 0, like the tag's key. The plain shapes of an N
        // field ("  -12", " 3.50") are read here, every record on every tick;
        // anything else goes through strtod.
        int i = 0;
        while (i < width && p[i] == ' ') ++i;
        const bool negative = i < width && p[i] == '-';
        if (negative) ++i;
        long long whole = 0, fraction = 0, scale = 1;
        int digits = 0;
        for (; i < width && p[i] >= '0' && p[i] <= '9' && digits < 15; ++i, ++digits) whole = whole * 10 + (p[i] - '0');
        if (i < width && p[i] == '.')
            for (++i; i < width && p[i] >= '0' && p[i] <= '9' && digits < 15; ++i, ++digits) {
                fraction = fraction * 10 + (p[i] - '0');
                scale *= 10;
            }
        if (i == width || p[i] == ' ') {
            const double v = static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(scale);
            return negative ? -v : v;
        }
        char buf[32];
        const int n = std::min(width, static_cast<int>(sizeof buf) - 1);
        std::memcpy(buf, p, static_cast<std::size_t>(n));
        buf[n] = '\0';
        return std::strtod(buf, nullptr);
    };
    t_.sweepRecords([&](int recNo, const char* rec) {
        if (rec[state.offset] == 'D') return true;  // kLiveOrders: cancelled orders are not listed
        sum += static_cast<long long>(number(rec + fare.offset, fare.width));
        live.push_back({number(rec + seq.offset, seq.width), recNo});
        return true;
    });
    sum_ = sum;
    std::stable_sort(live.begin(), live.end(), [](const Listed& a, const Listed& b) { return a.seq < b.seq; });
    std::vector<char> shown;
    if (mode_ != ListMode::All) {
        shown.assign(static_cast<std::size_t>(t_.recCount()) + 1, 0);
        t_.setFilter(listModeFilter(mode_));
        t_.sweepRecords([&](int recNo, const char*) {
            if (recNo < static_cast<int>(shown.size())) shown[static_cast<std::size_t>(recNo)] = 1;
            return true;
        });
        t_.clearFilter();
    }
    std::vector<int> recNos;
    for (const auto& l : live)
        if (shown.empty() || (l.recNo < static_cast<int>(shown.size()) && shown[static_cast<std::size_t>(l.recNo)]))
            recNos.push_back(l.recNo);
    setRows(std::move(recNos));
}

void TSDayModel::setRows(std::vector<int> recNos) {
    bool sameRecords = recNos.size() == rows_.size();
    for (std::size_t i = 0; sameRecords && i < recNos.size(); ++i)
        sameRecords = recNos[i] == rows_[i].recNo;
    if (!sameRecords) {
        beginResetModel();
        rows_.assign(recNos.size(), DayRow{});
        for (std::size_t i = 0; i < recNos.size(); ++i) rows_[i].recNo = recNos[i];
        loaded_.assign(recNos.size(), 0);
        endResetModel();
        return;
    }
    // The same orders in the same places: read again when next shown.
    std::fill(loaded_.begin(), loaded_.end(), 0);
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

const DayRow* TSDayModel::row(int r) const {
    if (r < 0 || r >= static_cast<int>(rows_.size())) return nullptr;
    const auto i = static_cast<std::size_t>(r);
    if (!loaded_[i]) {
        t_.go(rows_[i].recNo);
        rows_[i].order = t_.eof() ? OrderRecord{} : loadOrder(t_);
        loaded_[i] = 1;
    }
    return &rows_[i];
}

int TSDayModel::rowOfRecord(int recNo) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].recNo == recNo) return static_cast<int>(i);
    return -1;
}

int TSDayModel::rowOfNumber(std::string_view orderNumber) const {
    const std::string n = trim(orderNumber);
    for (int r = 0; r < rowCount(); ++r)
        if (trim(row(r)->order.TSD00) == n) return r;
    return -1;
}

int TSDayModel::find(std::string_view text, int from) const {
    if (text.empty()) return -1;
    for (int r = std::max(from, 0); r < rowCount(); ++r) {
        const OrderRecord& o = row(r)->order;
        const std::string all = trim(o.TSD02) + trim(o.TSD05) + trim(o.TSD11) + trim(o.TSD12) +
                                trim(o.TSD21) + trim(o.TSD22);
        if (all.find(text) != std::string::npos) return r;
    }
    return -1;
}

int TSDayModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TSDayModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(dayColumns().size());
}

QVariant TSDayModel::data(const QModelIndex& index, int role) const {
    if (index.column() < 0 || index.column() >= columnCount()) return {};
    const DayRow* r = nullptr;
    try {
        r = row(index.row());
    } catch (const std::exception&) {
        return {};  // the next tick reads the list again
    }
    if (!r) return {};
    const std::string_view field = dayColumns()[static_cast<std::size_t>(index.column())].field;
    const OrderRecord& o = r->order;
    const bool reserved = field == "TSD03" && showsReservation(o);
    const bool pending = field == "TSD05" && sendPending(o);
    switch (role) {
        case Qt::DisplayRole:
            if (reserved) return q(o.TSD44);
            return q(dayFieldText(o, field));
        case Qt::TextAlignmentRole: {
            const FieldDef* f = fieldDef(field);
            const bool number = f && std::holds_alternative<NumberField>(f->member);
            return QVariant::fromValue(Qt::Alignment(
                (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        }
        case Qt::BackgroundRole:
            if (index.column() == 0) return QColor(Qt::yellow);
            if (field == "TSD04") return kDetailsColour;
            return {};
        case Qt::ForegroundRole:
            if (reserved) return QColor(Qt::red);
            if (pending) return QColor(Qt::blue);
            return {};
        case MarkRole: return reserved || pending;
        default: return {};
    }
}

QVariant TSDayModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const DayColumn& c = dayColumns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromUtf8(c.title);
    if (role == qd::ui::FieldNameRole) return QString::fromLatin1(c.field);
    return {};
}

}  // namespace qd::orders::ui
