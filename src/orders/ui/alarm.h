// The alarm window " 알람": the day's live orders with an alarm time. Every
// 10 seconds while it is open (unless stopped with its clock) it reads the
// list again and
// asks about the first order whose alarm time has come; yes clears the
// alarm, no asks again at the next check. The daily window lends it the
// alarm handle of its day file; the window closes itself when that handle
// is closed.
#pragma once

#include "orders/order_record.h"
#include "store/dates.h"
#include "store/table.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTableView;
class QTimer;

namespace qd::orders::ui {

class PickListModel;

inline constexpr const char* kAlarmCaption = " 알람";
inline constexpr const char* kAlarmPlace = "TSDayAlarm2";
inline constexpr int kAlarmCheckMs = 10000;

class TFormTSDayAlarm : public QWidget {
    Q_OBJECT
public:
    explicit TFormTSDayAlarm(QWidget* parent = nullptr);
    ~TFormTSDayAlarm() override;

    // The day file's alarm handle (filtered to the orders with an alarm) and
    // where its orders are written. nullptr: the day file is closed, and the
    // window closes.
    void attach(store::Table* alarmHandle, const std::string& programFolder,
                const std::string& dataFolder, const Date& day, bool fullCommit);
    void detach();

    // Reads the list again (when the day file changed) and asks about the
    // order whose alarm rang, if any. What the timer does.
    void check();
    // The list as last read.
    const std::vector<OrderRecord>& orders() const { return orders_; }
    bool running() const;
    void setRunning(bool on);  // the clock button

    QPushButton* ButtonClock = nullptr;
    QTableView* GridAlarm = nullptr;
    QPushButton* BitBtnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void readList();
    void showClock();

    store::Table* alarm_ = nullptr;
    std::string programFolder_, dataFolder_;
    Date day_;
    bool fullCommit_ = false;
    std::uint64_t stamp_ = 0;
    bool stampValid_ = false;
    bool asking_ = false;
    bool stopped_ = false;
    std::vector<OrderRecord> orders_;
    std::vector<int> recNos_;
    PickListModel* model_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace qd::orders::ui
