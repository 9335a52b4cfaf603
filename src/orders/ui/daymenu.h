// The order reception window " 접수내역 ": the calling customer, the
// customer's earlier orders and memo, and the order being taken. It holds
// an OrderForm; every action reads the edits into it, calls the order form
// routines and shows the result. F12 saves through SaveOrder; the window
// closes only after a save went through and keeps the typed order otherwise.
#pragma once

#include "orders/order_draft.h"
#include "orders/order_form.h"
#include "orders/save_order.h"
#include "orders/settings.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/picklist.h"
#include "store/table.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace qd::controls {
class TxEdit;
}

namespace qd::orders::ui {

// The rows of the history list.
class HistoryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<HistoryRow> rows);
    const HistoryRow* row(int r) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<HistoryRow> rows_;
};

// A caption; a hot one ("*...") has the hand cursor and opens a pick list
// when clicked.
class HotLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setHot(bool hot);
    bool hot() const { return hot_; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hot_ = false;
};

class TFormTSDayMenu : public QWidget {
    Q_OBJECT
public:
    // inputs: the opener's part of the form (order date, new order, new
    // customer, customer number, caller number, search text, line, call
    // serial, order number).
    TFormTSDayMenu(OrderForm inputs, OrderWindowContext context, QWidget* parent = nullptr);
    ~TFormTSDayMenu() override;

    // Reads the settings, opens the tables and loads the window. False when a
    // table could not be opened (the operator has been told).
    bool start();

    // The form as the edits stand now.
    const OrderForm& form();
    bool started() const { return started_; }
    // The form as the edits stand now, with (for a change) the order as its
    // record stood when the window opened.
    OrderDraft draft();
    // After start(): the edits of a kept draft (a new customer keeps the
    // number proposed now; a change compares with the record the draft kept).
    void fillFromDraft(const OrderDraft& draft);
    // Closes without asking (the program is being stopped).
    void closeWithoutQuestion();
    const TTSSet& settings() const { return set_; }
    const SaveProgress& progress() const { return progress_; }

    controls::TxEdit* edit(const std::string& field) const;
    HotLabel* caption(const std::string& field) const;

    // Actions (also reached by keys, captions and buttons).
    void save();             // F12
    void askCancel();        // F4, Esc, the close box
    void pickOrigin(bool filtered);
    void pickDestination(bool filtered);
    void takeHistoryRow(int row);
    void duplicateCheck(const std::string& text);

    QGroupBox* GroupBoxCustomer = nullptr;
    QGroupBox* GroupBoxOrder = nullptr;
    QCheckBox* CheckBoxSLM80 = nullptr;
    QLabel* LabelResult = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTableView* ListBoxTSH = nullptr;
    QPushButton* SpeedButtonImag = nullptr;
    QPushButton* SpeedButtonMisu = nullptr;
    QPushButton* SpeedButtonHist = nullptr;
    QPushButton* SpeedButtonMemo = nullptr;
    QPushButton* SpeedButtonFamo = nullptr;
    QPushButton* BitBtnSaveOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

signals:
    // A save went through; the window closes next.
    void orderSaved(const QString& orderNumber, bool newOrder, bool printLabel);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct FieldDef;
    void build();
    controls::TxEdit* makeEdit(const FieldDef& def, QWidget* parent);
    HotLabel* makeCaption(const std::string& field, const QString& text, QWidget* parent);

    void openTables();
    void load(bool addCaller = false);
    void showForm();
    void showLook();
    void showHistory();
    void readForm();
    std::string text(const std::string& field) const;
    long long number(const std::string& field) const;
    void setText(const std::string& field, const std::string& value);
    void focusField(const std::string& field, bool selectAll = true);

    bool enterIn(const std::string& field);
    // Tells that a pick list has nothing to choose from; the next Enter in
    // that field moves on.
    void noticeEmptyList(const QString& list, const std::string& field);
    void entered(const std::string& field);
    void left(const std::string& field);
    void captionClicked(const std::string& field);

    void lookupFare();
    void pickCategory();
    void pickItem();
    void pickExtraFare();
    void pickDriver(const std::string& text);
    void pickOperator();
    void pickGift();
    void pickReservation();
    void pickFamous(const std::string& text);
    void copyCustomer(const std::string& text);
    void pickDate();
    void roadNameToggled();
    void goToMemo();
    void editMemo();
    void lookupPostcode();
    void lookupAddress();
    void refocusOtherWindow();
    PickPlace place() const;

    OrderWindowContext ctx_;
    std::string programLog_;
    OrderForm form_;
    TTSSet set_;
    std::string operatorName_;
    QColor windowColour_;
    bool started_ = false;
    bool saved_ = false;
    bool closing_ = false;
    std::optional<OrderRecord> opened_;  // a change: the record at opening

    store::Table tbm_, tsh_, dra_, tbd_, gifts_, day_;

    // A save that wrote part of the order: the same plan finishes it.
    SaveProgress progress_;
    std::optional<SavePlan> plan_;

    std::map<std::string, controls::TxEdit*> edits_;
    std::map<std::string, HotLabel*> captions_;
    std::map<QObject*, std::string> fieldOf_;
    HistoryModel* history_ = nullptr;
    std::string noticedField_;  // field whose pick list was just found empty
    std::string markedCaller_;  // field coloured for the caller's number
    std::string addedCaller_;   // field that received the caller's number
    // Phone edits: the stored form of the phone each one shows.
    std::map<std::string, std::string> storedPhones_;
};

}  // namespace qd::orders::ui
