// The full history " CID 수신내역" (TFormSLCallerAll): every stored call of
// the older call log SLCID.DBF and of SLCIDT.DBF in one list (no row cap:
// the list is drawn on demand from rows kept as the tables' bytes), searched
// by number, name and date range, with the order command, the delete of one
// call or a period, the callers looked up again and the sheet export. The
// rules are cid/call_history.h.
#pragma once

#include "cid/call_history.h"
#include "cid/call_host.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableView;

namespace qd::controls {
class TxEdit;
}

namespace qd::cid::ui {

inline constexpr const char* kCallerAllCaption = " CID 수신내역";
inline constexpr const char* kCallerAllPlace = "SLCallerAll";
inline constexpr const char* kHistoryExportFailedText = "문제가 발생하여 자료를 저장할 수 없습니다.";

// The rows of the history the list shows (all, or those a search found).
class CallHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CallHistoryModel(const CallHistory& history, QObject* parent = nullptr)
        : QAbstractTableModel(parent), history_(history) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Every row of the history (after a load), or the rows found.
    void showAll();
    void showRows(std::vector<int> rows);
    bool filtered() const { return filtered_; }
    // The history row of a list row; -1.
    int historyRow(int listRow) const;
    // The list row of a history row; -1 when it is not shown.
    int listRow(int historyRow) const;
    // The text of a cell as the list shows it.
    std::string cellText(int listRow, int column) const;
    void rowChanged(int listRow);

private:
    const CallHistory& history_;
    std::vector<int> rows_;
    bool filtered_ = false;
};

// What the caller-ID window hands the history.
struct CallHistoryContext {
    std::string programFolder;
    std::string dataFolder;
    bool locationLines = false;  // the ADDNO value, for the lookup
    CallerHost host;             // OnOrderOpen and OnCallerLookup are used
};

class TFormSLCallerAll : public QDialog {
    Q_OBJECT
public:
    explicit TFormSLCallerAll(CallHistoryContext context, QWidget* parent = nullptr);

    // Reads both call logs again (on showing and after a period delete); the
    // search typed stays applied; the row last worked on becomes current.
    void reload();
    // "검색": the rows matching the search fields; a search that cannot be
    // made is told. "전체": every row.
    void search();
    void showAll();

    void openCustomer();   // "고객정보[F3]"
    void deleteCurrent();  // "자료삭제[F4]"
    void periodDelete();   // "일괄삭제[F5]"
    void recheck();        // "고객정보재확인[F6]"
    void exportSheet();    // "엑셀로 저장[F7]"

    const CallHistory& history() const { return history_; }
    CallHistoryModel* model() const { return model_; }
    // The history row of the current list row; -1.
    int currentHistoryRow() const;
    void setCurrentListRow(int row);

    // The export's file (default: a save dialog); empty cancels.
    std::function<QString(const QString& proposed)> chooseFile;
    // Opens a written file (default: the desktop's program for it).
    std::function<void(const QString& path)> openFile;
    // The questions (default: the question window).
    std::function<bool(const QString&)> askOperator;
    // The period delete (default: the window, modal); the calls deleted.
    std::function<int()> runPeriodDelete;

    QLineEdit* xEditNumber = nullptr;
    QLineEdit* xEditName = nullptr;
    controls::TxEdit* xEditFrom = nullptr;
    controls::TxEdit* xEditTo = nullptr;
    QPushButton* SpeedButtonSearch = nullptr;
    QPushButton* SpeedButtonAll = nullptr;
    QTableView* GridCID = nullptr;
    QPushButton* SpeedButtonInf = nullptr;
    QPushButton* SpeedButtonDel = nullptr;
    QPushButton* SpeedButtonCls = nullptr;
    QPushButton* SpeedButtonSca = nullptr;
    QPushButton* SpeedButtonExc = nullptr;
    QPushButton* SpeedButtonEsc = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    HistorySearch typedSearch() const;
    void applySearch(const HistorySearch& s);
    void remember();
    std::string programLog_, dataLog_;
    CallHistoryContext ctx_;
    CallHistory history_;
    CallHistoryModel* model_ = nullptr;
    HistorySearch applied_;
    int remembered_ = -1;  // history row last worked on
    bool loaded_ = false;
};

// Opens the history modally.
void openCallerAll(QWidget* parent, CallHistoryContext context);

}  // namespace qd::cid::ui
