// The list of the daily order window: the live orders of one day file in
// sequence order, narrowed to one of the four list modes, with the fare
// total of all live orders of the day.
//
// The list keeps itself current by polling (tick): a tick asks the day file
// for its change stamp, a single small read, and walks the file only when
// another handle (this PC or another) wrote to it since the last read. The
// walk reads which orders are listed and the fares; an order's fields are
// read when the row is first asked for (the rows on screen), so a change on
// a busy day does not read every field of every order.
// The class needs no running application: the benchmark drives it alone.
#pragma once

#include "orders/daily.h"
#include "orders/order_record.h"
#include "store/dates.h"
#include "store/table.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qd::orders::ui {

// One row: the record of the order in its day file and the order.
struct DayRow {
    int recNo = 0;
    OrderRecord order;
};

// The columns of the list, in their designed order, and their titles.
struct DayColumn {
    const char* field;
    const char* title;
    int width;  // designed width in characters
};
const std::vector<DayColumn>& dayColumns();
// The text of a field of an order as the list shows it (amounts with
// thousands separators, counts without).
std::string dayFieldText(const OrderRecord& o, std::string_view field);

// An order with a reservation time and no driver shows the reservation time
// in the reception time column.
bool showsReservation(const OrderRecord& o);
// An order with a pending send mark ("2" text, "3" label).
bool sendPending(const OrderRecord& o);

class TSDayModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Cells drawn underlined in a colour of their own (yellow on the selected
    // row): the reception time of a reserved order, the driver of an order
    // with a pending send mark.
    static constexpr int MarkRole = Qt::UserRole + 1;

    enum class Tick {
        Idle,       // nothing written since the last read
        Refreshed,  // orders changed: the list was read again in place
        NewOrders,  // the file has more (or fewer) records: read again
    };

    explicit TSDayModel(QObject* parent = nullptr);
    ~TSDayModel() override;

    // Opens the day file of a date as the list handle (order TSD88) and reads
    // it. Failures throw store::EngineError; the list is then closed.
    void open(const std::string& dataFolder, const Date& day, bool fullCommit);
    // The same for a day only looked at: a day file nobody has made yet is
    // not made; the list stays empty until another PC saves an order of that
    // day (the next tick opens it then).
    void look(const std::string& dataFolder, const Date& day, bool fullCommit);
    void close();
    bool isOpen() const;
    // look() found no day file and watches for it.
    bool awaiting() const { return !awaitedFolder_.empty(); }
    const Date& day() const { return day_; }
    store::Table& table() { return t_; }

    ListMode mode() const { return mode_; }
    // Another list mode: the list is read again.
    void setMode(ListMode m);

    // The live refresh: Idle costs one read of the change stamp.
    Tick tick();
    // Reads the day file through (the list mode applied, the sum computed).
    void reload();

    // The fare total TSD10 of every live order of the day, whatever the mode.
    long long sum() const { return sum_; }
    // Physical records of the day file when it was last read.
    int physicalCount() const { return count_; }
    // How often the day file was read through since it was opened.
    int scans() const { return scans_; }

    // The row's order as read from the file (read now when it was not yet);
    // nullptr outside the list. Throws store::EngineError when it cannot be
    // read.
    const DayRow* row(int r) const;
    int rowOfRecord(int recNo) const;  // -1 when not listed
    // Reads every row's order when needed.
    int rowOfNumber(std::string_view orderNumber) const;

    // The first row from `from` on whose name, driver, origin and destination
    // (both lines, trimmed, joined) hold the text; -1 when none does.
    int find(std::string_view text, int from) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    void setRows(std::vector<int> recNos);

    mutable store::Table t_;
    Date day_;
    // look() on a day without its file: where to look for it on each tick.
    std::string awaitedFolder_;
    bool awaitedFullCommit_ = false;
    ListMode mode_ = ListMode::All;
    std::uint64_t stamp_ = 0;
    int count_ = 0;
    int scans_ = 0;
    long long sum_ = 0;
    mutable std::vector<DayRow> rows_;
    mutable std::vector<char> loaded_;  // rows_[i].order has been read
};

}  // namespace qd::orders::ui
