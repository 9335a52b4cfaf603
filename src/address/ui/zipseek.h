// " 주소찾기": the address window over the lot-number and road-name postcode
// tables (pages " 지번주소 " and " 도로명 "), and the two lookups the order
// and customer windows are bound to.
#pragma once

#include "address/lookup.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QTabWidget;
class QTableView;
class QLabel;

namespace qd::address::ui {

struct ZipPlace {
    std::string programFolder;
    std::string dataFolder;
};

// The rows of one page: "순번", "우편번호", "지번주소"/"도로명주소", "자료위치", ...
class ZipRowsModel : public QAbstractTableModel {
public:
    ZipRowsModel(bool roadName, QObject* parent);
    void setRows(std::vector<ZipRow> rows);
    const std::vector<ZipRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    bool road_;
    std::vector<ZipRow> rows_;
};

class TFormZipSeek : public QDialog {
public:
    TFormZipSeek(ZipPlace place, bool roadName, const QString& searchText, std::string callerLine2,
                 QWidget* parent = nullptr);
    ~TFormZipSeek() override;

    // " ▷F5": searches the current page's table; false when nothing was
    // searched (blank text, missing table: the operator is told).
    bool search();
    // " 자료선택[F12]": the current row of the current page.
    void choose();
    const std::optional<TxZipCode>& chosen() const { return chosen_; }

    bool roadPage() const;
    void setRoadPage(bool road);
    QLineEdit* searchEdit() const { return EditSeek; }
    QTableView* grid(bool road) const { return road ? GridRoad : GridLot; }
    ZipRowsModel* model(bool road) const { return road ? road_ : lot_; }
    QString countText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    ZipPlace place_;
    std::string line2_;
    std::optional<TxZipCode> chosen_;
    QTabWidget* Pages;
    QLineEdit* EditSeek;
    QTableView* GridLot;
    QTableView* GridRoad;
    QLabel* LabelCount;
    ZipRowsModel* lot_;
    ZipRowsModel* road_;
};

// Lookup by address: a blank address opens the window empty, otherwise with
// the trimmed address searched at once. Nothing when the tables are missing
// (said first) or nothing was chosen.
std::optional<TxZipCode> lookupByAddress(QWidget* parent, const ZipPlace& place,
                                         const std::string& address, const std::string& line2,
                                         bool roadName);
// Lookup by postcode: a whole postcode (NNN-NNN, six or five digits) found in
// the table is taken without the window; a blank or "-" opens the window
// empty; any other text opens it searched.
std::optional<TxZipCode> lookupByPostcode(QWidget* parent, const ZipPlace& place,
                                          const std::string& postcode, bool roadName,
                                          const std::string& line2);

}  // namespace qd::address::ui
