#include "drivers/ui/drivertable.h"

#include "drivers/driver_day.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/table.h"
#include "store/text.h"

#include <QPushButton>

namespace qd::drivers::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TFormTSDriverTable::TFormTSDriverTable(const orders::ui::PickPlace& place,
                                       std::string_view startText, QWidget* parent)
    : PickListWindow(orders::ui::driverListSetup(place.programLog), parent),
      place_(place) {
    setObjectName("TFormTSDriverTable");
    onSearch = [this](const QString& text) { return fill(text); };
    const std::string start = codec::upperAscii(trim(startText));
    search(q(start));
}

std::vector<QStringList> TFormTSDriverTable::fill(const QString& text) {
    drivers_.clear();
    std::vector<QStringList> rows;
    store::Table t;
    try {
        openTable(t, TableId::Drivers, place_.dataFolder, false);
        t.setOrder("TBD01");
        const BoundFilter f = driverSearchFilter(text.toStdString());
        if (!f.expression.empty()) t.setFilter(f.expression, f.params);
        for (t.goTop(); !t.eof(); t.skip(1)) {
            drivers_.push_back({t.getString("TBD01"), trim(t.getTrimmed("TBD03"))});
            rows.push_back({q(trim(t.getTrimmed("TBD01"))),
                            QString::number(t.getInteger("TBD13")),
                            q(trim(formatPicture(std::to_string(t.getInteger("TBD14")),
                                                 "99,999,999"))),
                            q(displayPhone(t.getString("TBD03"))),
                            q(displayPhone(t.getString("TBD02")))});
        }
    } catch (const std::exception&) {
        // No drivers' table: the list stays empty.
        drivers_.clear();
        rows.clear();
    }
    return rows;
}

std::optional<PickedDriver> TFormTSDriverTable::chosen() const {
    const int r = chosenRow();
    if (r < 0 || r >= static_cast<int>(drivers_.size())) return std::nullopt;
    return drivers_[static_cast<std::size_t>(r)];
}

std::optional<PickedDriver> pickDriver(QWidget* parent, const std::string& startText,
                                       const BoardContext& context) {
    const BoardContext c = resolvedContext(context);
    TFormTSDriverTable w({c.dataFolder, programLog(c.programFolder)}, startText, parent);
    if (w.exec() != QDialog::Accepted) return std::nullopt;
    return w.chosen();
}

DriverPick driverPicker(BoardContext context) {
    return [context = std::move(context)](QWidget* parent, const std::string& text)
               -> std::optional<std::pair<std::string, std::string>> {
        const std::optional<PickedDriver> d = pickDriver(parent, text, context);
        if (!d) return std::nullopt;
        return std::make_pair(d->name, d->mobile);
    };
}

}  // namespace qd::drivers::ui
