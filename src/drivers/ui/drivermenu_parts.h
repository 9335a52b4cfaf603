// What the files of the board window share: the columns of its lists, the
// grids, and the pause of its clock while a message or another window is up.
// Only the board's own files include this.
#pragma once

#include "drivers/ui/drivermenu.h"

#include <QString>
#include <QTimer>

#include <string>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace qd::drivers::ui {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<BoardColumn> driverColumns(bool left);
std::vector<BoardColumn> orderColumns();
QTableView* makeGrid(QWidget* parent, QAbstractItemModel* model, const char* name,
                     const std::vector<BoardColumn>& columns);

// Holds the clock while a message or another window is up.
class TFormTSDriverMenu::Pause {
public:
    explicit Pause(TFormTSDriverMenu& w) : w_(w), was_(w.timer_->isActive()) { w_.timer_->stop(); }
    ~Pause() {
        if (was_ && w_.open_) w_.timer_->start();
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

private:
    TFormTSDriverMenu& w_;
    bool was_;
};

}  // namespace qd::drivers::ui
