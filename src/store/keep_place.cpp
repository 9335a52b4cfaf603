#include "store/keep_place.h"

namespace qd {

using store::Table;

KeepPlace::KeepPlace(Table& t)
    : t_(t),
      order_(t.order()),
      recno_(t.eof() ? 0 : t.recNo()),
      deleted_(t.showDeleted()),
      suspended_(t.filterSuspended()) {
    t_.suspendFilter(true);
    t_.setShowDeleted(false);
}

KeepPlace::~KeepPlace() {
    try {
        t_.setShowDeleted(deleted_);
        t_.setOrder(order_);
        t_.suspendFilter(suspended_);
        if (recno_ > 0) t_.go(recno_);
    } catch (...) {
    }
}

}  // namespace qd
