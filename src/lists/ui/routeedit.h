// The route fares window " 구간요금 관리": the routes of DRA.DBF, searched by
// origin and destination text, with the fields of the route under the
// cursor. Adds, changes and deletions (the other direction too when
// "반대방향도 함께" is ticked) go through lists/route_master.h; "엑셀자료
// 가져오기[F9]" opens the sheet import window on the table.
#pragma once

#include "lists/route_master.h"
#include "lists/ui/master_window.h"

#include <functional>

class QCheckBox;
class QLineEdit;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

class TFormDRRouteEdit : public MasterWindow {
    Q_OBJECT
public:
    explicit TFormDRRouteEdit(const PickPlace& place, QWidget* parent = nullptr);
    ~TFormDRRouteEdit() override;

    const std::vector<RouteEntry>& listed() const { return routes_; }
    void reload(int keepRecNo = 0) override;
    void selectRow(int row) override;
    void startNew() override;
    bool saveCurrent() override;
    bool deleteCurrent() override;
    // "엑셀자료 가져오기[F9]".
    void importSheet();
    // The import window is opened through this (tests answer it); by default
    // it runs modally.
    std::function<void(QDialog&)> runImport;

    QLineEdit* EditFindFrom = nullptr;  // origin text searched
    QLineEdit* EditFindTo = nullptr;    // destination text searched
    QLineEdit* EditDRA12 = nullptr;
    QLineEdit* EditDRA22 = nullptr;
    QLineEdit* EditDRA03 = nullptr;
    QLineEdit* EditDRA04 = nullptr;
    QLineEdit* EditDRA05 = nullptr;
    QLineEdit* EditDRA06 = nullptr;
    QLineEdit* EditDRA07 = nullptr;
    QCheckBox* CheckBothWays = nullptr;
    QPushButton* BitBtnImport = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fromFields(RouteEntry& r);
    bool openTables();

    store::Table dra_, log_;
    std::vector<RouteEntry> routes_;
    RouteEntry current_;  // as read; recNo 0 while a new route is typed
};

// Opens the route fares window modally.
void openRouteFares(const PickPlace& place, QWidget* parent);

}  // namespace qd::orders::ui
