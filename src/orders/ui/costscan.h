// The fare search window " 구간요금 테이블검색": look a route's fare up in
// either direction and correct it. Opened from the daily window while the
// route table is in use; non-modal, on top, one at a time.
#pragma once

#include "orders/settings.h"
#include "lists/ui/picklist.h"
#include "store/table.h"

#include <QWidget>

#include <map>
#include <string>

class QLabel;
class QPushButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

class HotLabel;

class TFormDRCostScanAuto : public QWidget {
    Q_OBJECT
public:
    // programFolder: this PC's settings (TSTYPE.INI, positions).
    TFormDRCostScanAuto(std::string programFolder, std::string dataFolder,
                        QWidget* parent = nullptr);
    ~TFormDRCostScanAuto() override;

    // Reads the settings and opens the route table; false when it could not
    // be opened (the operator has been told).
    bool start();

    // Leaving the destination: the route's figures, either way round.
    void searchRoute();
    // Leaving the new fare: a fare other than the one shown goes into the
    // route both ways.
    void changeFare();

    controls::TxEdit* xEditOrigin = nullptr;       // "*출발지이름"
    controls::TxEdit* xEditDestination = nullptr;  // "*도착지이름"
    controls::TxEdit* xEditDRA03 = nullptr;        // "거리(Km)"
    controls::TxEdit* xEditDRA04 = nullptr;        // "소요(분)"
    controls::TxEdit* xEditDRA05 = nullptr;        // "요금(원)"
    controls::TxEdit* xEditNewFare = nullptr;      // "변 경 후"
    QLabel* LabelResult = nullptr;
    QPushButton* BitBtnRoutes = nullptr;  // " 구간요금 관리": add, change, delete routes
    QPushButton* BitBtnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void pickOrigin(bool filtered);
    void pickDestination(bool filtered);
    PickPlace place() const;

    std::string programFolder_, programLog_, dataFolder_;
    TTSSet set_;
    store::Table dra_;
    bool started_ = false;
};

// The fare search window, brought forward when open, else opened. nullptr
// when the route table could not be opened.
TFormDRCostScanAuto* showFareSearch(QWidget* parent = nullptr);

}  // namespace qd::orders::ui
