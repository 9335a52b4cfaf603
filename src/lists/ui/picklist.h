// The small modal lists the order window chooses from: origins and
// destinations of the route table, customer categories, delivery items,
// extra fares, famous places, drivers and operator phrases (the customers of
// a duplicate check or a copy are the customer windows' own lists). Each is
// a read-only grid with whole-row selection; F12, Enter in the grid or a
// double-click choose, Esc cancels.
//
// A list whose table is missing says so and is not shown. The lists the
// operator keeps (extra fares, delivery items, customer categories, gifts,
// famous places) open even when empty and lead to their editor.
#pragma once

#include "lists/famous.h"
#include "lists/list_master.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

// Where a list finds its table and keeps its place and grid layout.
struct PickPlace {
    std::string dataFolder;
    std::string programLog;
};

// "<name>에 등록된 자료가 없습니다."
QString emptyListText(const QString& name);

struct PickColumn {
    QString field;  // the layout's name of the column
    QString title;
    int width = 100;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

class PickListModel : public QAbstractTableModel {
public:
    explicit PickListModel(std::vector<PickColumn> columns, QObject* parent = nullptr);
    void setRows(std::vector<QStringList> rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    std::vector<PickColumn> columns_;
    std::vector<QStringList> rows_;
};

// One list window. The caller fills the rows (and keeps what each row stands
// for); after exec() == Accepted, chosenRow() is the row chosen.
class PickListWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString caption;
        std::string placeName;  // position and grid layout
        int top = 110, left = 360;
        std::vector<PickColumn> columns;
        QString chooseCaption = QStringLiteral("선택[F12]");
        QString cancelCaption = QStringLiteral("취소[Esc]");
        bool searchBox = false;  // "찾을 자료는[F8]" with Enter searching
        QString hint;
        std::string programLog;
    };
    explicit PickListWindow(Setup setup, QWidget* parent = nullptr);
    ~PickListWindow() override;

    void setRows(std::vector<QStringList> rows);
    int rowCount() const;
    int chosenRow() const { return chosen_; }
    // A button beside "선택" that key (a function key) presses too.
    QPushButton* addCommand(const QString& caption, const char* name, int key,
                            std::function<void()> act);
    // Said under an empty list instead of the count.
    void setEmptyHint(const QString& hint) { emptyHint_ = hint; }
    // Enter in the search box: the rows for the text (trimmed).
    std::function<std::vector<QStringList>(const QString& text)> onSearch;
    void search(const QString& text);

    QTableView* GridList = nullptr;
    controls::TxEdit* EditSearch = nullptr;
    QLabel* LabelCount = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Room for controls of a derived window under the grid.
    QWidget* extraArea() const { return extra_; }

private:
    void choose();
    void moveRow(int step);

    Setup setup_;
    PickListModel* model_ = nullptr;
    QWidget* extra_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> commands_;
    QString emptyHint_;
    int chosen_ = -1;
    bool placed_ = false;
};

// ---- the lists ----

// The drivers' list " 배달자 선택" (TBD.DBF), searched by name: name, count,
// fare total, mobile, phone.
PickListWindow::Setup driverListSetup(const std::string& programLog);

// Origin pick list " 출발지선택": origins each once, holding the text.
class TFormDRDayAutoFrom : public PickListWindow {
    Q_OBJECT
public:
    TFormDRDayAutoFrom(const PickPlace& place, std::string_view text, QWidget* parent = nullptr);
    bool tableEmpty() const { return tableEmpty_; }
    std::string chosen() const;  // the origin, trimmed

private:
    std::vector<std::string> values_;
    bool tableEmpty_ = true;
};

// Destination pick list " 도착지선택": the routes leaving the origin (or
// every destination once), with their fares.
class TFormDRDayAutoTo : public PickListWindow {
    Q_OBJECT
public:
    TFormDRDayAutoTo(const PickPlace& place, std::string_view origin, std::string_view text,
                     QWidget* parent = nullptr);
    bool tableEmpty() const { return tableEmpty_; }
    std::string chosen() const;  // DRA22 as stored

private:
    std::vector<std::string> values_;
    bool tableEmpty_ = true;
};

// A list over one of the order module's small tables.
class TableListWindow : public PickListWindow {
    Q_OBJECT
public:
    using PickListWindow::PickListWindow;
    bool tableEmpty() const { return values_.empty(); }
    // The table could not be opened (it is missing or unreadable).
    bool tableMissing() const { return missing_; }
    // The chosen row's values (trimmed), one per result.
    const std::vector<std::string>& chosen() const;

protected:
    // "목록편집[F2]": the list's editor; afterwards refill() lists again.
    void offerEditing(ListKind kind, const PickPlace& place, std::function<void()> refill);

    std::vector<std::vector<std::string>> values_;
    bool missing_ = false;
};

// Customer category " 고객분류" (TSTABLE6.DBF): NAME.
class TFormTSItem6 : public TableListWindow {
    Q_OBJECT
public:
    TFormTSItem6(const PickPlace& place, QWidget* parent = nullptr);
};
// Delivery item " 배달품목" (TSTABLE7.DBF): NAME.
class TFormTSItem7 : public TableListWindow {
    Q_OBJECT
public:
    TFormTSItem7(const PickPlace& place, QWidget* parent = nullptr);
};
// Extra fare " 추가요금내역" (TSACOST.DBF): description and amount.
class TFormTSACostSel : public TableListWindow {
    Q_OBJECT
public:
    TFormTSACostSel(const PickPlace& place, QWidget* parent = nullptr);

private:
    void fill(const PickPlace& place);
};
// Famous places " 유명한곳 " (TSFAMOUS.DBF), searched by name: the list
// (name, description) over the group box of the place under the cursor.
// Browsing ("자료조회") shows it read-only; "신규입력[F2]" and "자료수정[F3]"
// turn the box to editing (the list and the browse buttons off),
// "자료저장[F12]" saves through lists/famous.h and "저장취소[Esc]" shows the
// place again; "자료삭제[F4]" asks first. While editing, "*도 착 지" (or
// Enter in it) picks from the route table's destinations and "*추가내역"
// (or Enter while it is empty) from the extra fares. Rights ADD, REP, DEL;
// the window opens when there is no place yet, so the first can be entered.
class TFormTSFamous : public TableListWindow {
    Q_OBJECT
public:
    TFormTSFamous(const PickPlace& place, std::string_view text, QWidget* parent = nullptr);
    bool tableEmpty() const { return empty_; }
    FamousMode mode() const { return mode_; }
    const PickPlace& where() const { return place_; }

    // "신규입력[F2]", "자료수정[F3]" (the place under the cursor),
    // "자료저장[F12]" (false when refused: told, still editing),
    // "저장취소[Esc]", "자료삭제[F4]".
    void newPlace();
    void editPlace();
    bool savePlace();
    void cancelEdit();
    bool deletePlace();
    // "*도 착 지" and "*추가내역" while editing (typed: the text to start from).
    void pickDestination(const QString& typed);
    void pickExtraFare();
    // Pop-up menu "&1. 엑셀로 저장하기": the places as listed (search kept) to
    // a sheet through the export window; "&2. 엑셀을 붙여넣기": a sheet in
    // through the import window (right ADD), names looked up whole.
    void exportPlaces();
    void importPlaces();
    // Runs the export and import windows (default: modal); tests act on them.
    std::function<void(QDialog&)> runSheetWindow;
    QAction* ActionExport = nullptr;
    QAction* ActionImport = nullptr;

    QPushButton* BitBtnNew = nullptr;
    QPushButton* BitBtnEdit = nullptr;
    QPushButton* BitBtnDelete = nullptr;
    QGroupBox* GroupBoxPlace = nullptr;  // its title tells the mode
    QLineEdit* EditName = nullptr;
    QLineEdit* EditDestination = nullptr;
    QLineEdit* EditFareText = nullptr;
    QLineEdit* EditFare = nullptr;
    QPlainTextEdit* EditDescription = nullptr;
    QPushButton* ButtonDestination = nullptr;  // "*도 착 지"
    QPushButton* ButtonFareText = nullptr;     // "*추가내역"
    QLabel* LabelRecord = nullptr;             // "n / count"
    QPushButton* BitBtnSave = nullptr;
    QPushButton* BitBtnCancelEdit = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const QString& text);
    void refresh(int keepRecNo = 0);
    int currentRow() const;
    void setMode(FamousMode mode);
    void showCurrent();
    void showFields(const FamousFields& f);
    FamousFields typedFields() const;
    PickPlace place_;
    bool empty_ = true;
    FamousMode mode_ = FamousMode::Browse;
    FamousRights rights_;
    std::vector<ListEntry> entries_;  // beside values_, as read
    ListEntry editing_;               // the place as read when its change began
};
// The program's one famous places window (the daily window's "유명한곳"):
// shown without waiting; the window already open is raised, never a second
// copy, and lives until the program ends. nullptr (nothing shown) when the
// table cannot be opened.
TFormTSFamous* showFamous(const PickPlace& place);
// Drivers " 배달자 선택" (TBD.DBF), searched by name: name as stored, mobile.
class DriverListWindow : public TableListWindow {
    Q_OBJECT
public:
    DriverListWindow(const PickPlace& place, std::string_view text, QWidget* parent = nullptr);
    bool tableEmpty() const { return empty_; }

private:
    void fill(const QString& text);
    PickPlace place_;
    bool empty_ = true;
};

}  // namespace qd::orders::ui
