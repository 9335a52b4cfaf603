// " 고객자료처리" (TFormTSGuestMain): the window in which the operator
// browses, enters, edits and deletes customers. One customer at a time in
// edit fields, its order history below, its memo beside it, and the buttons
// of the customer's other windows. The rules live in customers/guest_book.h;
// this file lays out and wires.
//
// The program has one such window (openCustomers); it opens its tables when
// shown and closes them when it closes.
#pragma once

#include "customers/customer.h"
#include "customers/guest_book.h"
#include "customers/ui/guest_windows.h"
#include "store/rights.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qd::controls {
class TxEdit;
}

namespace qd::customers::ui {

// An address as a lookup hands it back.
struct GuestAddress {
    std::string postcode, line1, line2;
    bool road = false;
};

// The windows of other parts the customer window opens. A slot left empty
// keeps its button disabled, with a tooltip saying so.
struct GuestHooks {
    // "*고객분류": the class list " 고객분류"; the class chosen.
    std::function<std::optional<std::string>(QWidget* parent)> pickClass;
    // The address lookup: from the postcode (line1 empty) or the address text;
    // true when the operator chose an address (written into the argument).
    std::function<bool(QWidget* parent, GuestAddress& address)> lookupAddress;
    // The road-name form of a lot-number address ("line1 line2").
    std::function<std::optional<GuestAddress>(const std::string& address)> roadNameOf;
    std::function<void(QWidget* parent, const Customer& c)> showHistory;      // "거래내역"
    std::function<void(QWidget* parent, const Customer& c)> showReceivables;  // "미수내역"
    std::function<void(QWidget* parent, const Customer& c)> sendText;         // "고객문자"
    std::function<void(QWidget* parent, const Customer& c)> showPartners;     // "고객거래처"
    std::function<bool(QWidget* parent)> editSettings;                       // settings, OK
    std::function<void(QWidget* parent, const Customer& c)> printCard;        // "신상카드"
    // "신상카드[F9]" of the all-customers list: the cards of the whole list.
    std::function<void(QWidget* parent, store::Table& tbm)> printCards;
};

struct GuestContext {
    std::string programFolder;  // empty: the program's own
    std::string dataFolder;     // empty: the program folder's data folder
    GuestHooks hooks;
};

class TFormTSGuestMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormTSGuestMain(GuestContext context, QWidget* parent = nullptr);
    ~TFormTSGuestMain() override;

    // Opens the tables and shows the last customer in the saved order; false
    // (the operator was told) when the tables cannot be opened.
    bool start();
    bool started() const { return book_ != nullptr; }
    GuestBook* book() { return book_.get(); }
    GuestMode mode() const;
    bool busy() const { return mode() != GuestMode::View; }

    // Show customer: while an entry is being made the operator is asked to
    // save, discard or stay; false when he stays or the save is refused (the
    // window keeps the entry). A number not found leaves the shown customer.
    bool showCustomer(const std::string& number, QWidget* caller);

    // The commands of the buttons and keys.
    void newCustomer();   // F2
    void editCustomer();  // F3
    void deleteCustomer();  // F4
    void seek();          // F5
    void sort();          // F6
    void allCustomers();  // F7
    bool save();          // F12; false when nothing was saved
    void cancelEntry(bool ask = true);  // Esc in an entry mode
    void next();
    void prior();
    void correctCounters();  // the supervisor's "보정"
    void showPassword();     // "보기": the web password, supervisor only

    // The edits as a customer (the counters as shown).
    Customer edited() const;
    controls::TxEdit* edit(const std::string& field) const;

    QGroupBox* GroupMode = nullptr;
    QLabel* LabelCount = nullptr;
    QLabel* LabelSort = nullptr;
    QCheckBox *CheckBoxSLM39 = nullptr, *CheckBoxSLM49 = nullptr, *CheckBoxSLM80 = nullptr;
    QComboBox* ComboTBM12 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QTableWidget* GridTSH = nullptr;
    QPushButton *BitBtnMemo = nullptr, *BitBtnImage = nullptr, *BitBtnDays = nullptr,
                *BitBtnHistory = nullptr, *BitBtnMisu = nullptr, *BitBtnSms = nullptr,
                *BitBtnPartners = nullptr, *BitBtnSaup = nullptr, *BitBtnDoc = nullptr,
                *BitBtnTel = nullptr, *BitBtnSet = nullptr, *BitBtnCard = nullptr;
    QPushButton *BitBtnNew = nullptr, *BitBtnEdit = nullptr, *BitBtnDelete = nullptr,
                *BitBtnSeek = nullptr, *BitBtnSort = nullptr, *BitBtnAll = nullptr,
                *BitBtnSaveOK = nullptr, *BitBtnCancel = nullptr, *BitBtnClose = nullptr;
    QPushButton *BitBtnFirst = nullptr, *BitBtnPrior = nullptr, *BitBtnNext = nullptr,
                *BitBtnLast = nullptr, *BitBtnCorrect = nullptr, *BitBtnShowPass = nullptr;

    // Asked when an entry is left for another customer (tests answer it):
    // 0 save, 1 discard, 2 stay.
    std::function<int(QWidget* parent)> askLeaveEntry;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void display();
    void setMode(GuestMode mode);
    void fill(const Customer& c);
    void fillHistory();
    void enableButtons();
    bool right(Right r) const;
    void runExtra(const std::function<void()>& open);
    void duplicateCheck(const std::string& field);
    void copyFrom(bool withName);
    void pickDate();
    void pickClass();
    void lookupAddress();
    void roadToggled(bool on);
    bool leaveEntry();  // true when the entry may be left
    void stopped();     // tables closed, settings kept
    GuestPlace place() const;
    std::string number() const;

    GuestContext ctx_;
    std::unique_ptr<GuestBook> book_;
    GuestSettings settings_;
    std::map<std::string, controls::TxEdit*> edits_;
    Customer shown_;  // the record as displayed (counters as seen)
    bool passwordShown_ = false;
    bool passwordMasked_ = false;  // the TBM14 box holds the mask, not the password
    QPointer<QWidget> caller_;
};

// Where the program's customer window finds its folders and the other
// windows; set once by the host at start.
void setCustomerWindowContext(GuestContext context);

// The main menu's "고객관리", the daily window's "고객정보[F11]" and the
// other windows: shows the program's customer window (created on first use),
// on the customer with this number when one is given. With refuseWhenBusy a
// window in the middle of an entry is left alone and false comes back (the
// caller says why); otherwise the operator decides (save, discard, stay).
bool openCustomers(QWidget* caller = nullptr, const std::string& number = {},
                   bool refuseWhenBusy = false);

// The program's customer window, when it was made.
TFormTSGuestMain* customerWindow();

}  // namespace qd::customers::ui
