// The small windows around the customer window: the sort order " 정렬순서",
// the search " 자료검색", all customers " 전체보기", the duplicate check
// " 자료중복확인", the copy " 고객정보복사", the memo " 메 모 장" and the
// calls received from a customer " 수신내역". Each only lays out and wires;
// the lists come from customers/guest_lists.h and guest_book.h.
#pragma once

#include "customers/customer.h"
#include "customers/guest_lists.h"
#include "store/table.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;

namespace qd {
class GuestBook;
}
namespace qd::controls {
class TxEdit;
}

namespace qd::customers::ui {

class CustomerGridModel;

// Where the windows find the data and this PC's settings.
struct GuestPlace {
    std::string programFolder;  // with its trailing separator
    std::string dataFolder;
    std::string programLog() const;
};

// " 정렬순서": the eleven orders of the caller's table. A click sets the
// order at once; a key 1-9, A, B sets it and closes.
class TFormTSGuestSort : public QDialog {
public:
    TFormTSGuestSort(store::Table& tbm, const std::string& programLog, QWidget* parent = nullptr);
    int order() const { return order_; }
    std::vector<QRadioButton*> items;
    QPushButton* BitBtnOK = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void choose(int order);
    store::Table& tbm_;
    std::string programLog_;
    int order_ = 1;
};

// " 자료검색" on the caller's table: the chosen customer's record number
// after OK.
class TFormTSGuestSeek : public QDialog {
public:
    TFormTSGuestSeek(store::Table& tbm, const std::string& programLog, QWidget* parent = nullptr);
    ~TFormTSGuestSeek() override;
    int chosenRecNo() const { return chosen_; }
    // Enter in the search field.
    void search();

    std::vector<QRadioButton*> fields;
    controls::TxEdit* EditSeek = nullptr;
    QCheckBox* CheckBoxNext = nullptr;
    QTableView* GridList = nullptr;
    QLabel* LabelCount = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    GuestSeekField field() const;
    void choose();
    store::Table& tbm_;
    std::string programLog_;
    CustomerGridModel* model_ = nullptr;
    int startRecNo_ = 0;
    int chosen_ = 0;
};

// What the lists open from their buttons.
struct GuestAllHooks {
    std::function<void(QWidget*, const Customer&)> showHistory;  // "거내내역[F8]"
    std::function<void(QWidget*, store::Table& tbm)> printCards;  // "신상카드[F9]"
};

// " 전체보기": the caller's customers in its order; the record the list
// ends on after it closes (recNo()).
class TFormTSGuestAll : public QDialog {
public:
    TFormTSGuestAll(GuestBook& book, const GuestPlace& place, GuestAllHooks hooks,
                    QWidget* parent = nullptr);
    int recNo() const;
    void reload();
    void deleteCurrent();  // "자료삭제[F4]"
    void seek();           // "자료검색[F5]"
    void sort();           // "정렬순서[F6]"

    QTableView* GridList = nullptr;
    QLabel* LabelCount = nullptr;
    QPushButton *BitBtnDelete = nullptr, *BitBtnSeek = nullptr, *BitBtnSort = nullptr,
                *BitBtnHistory = nullptr, *BitBtnCard = nullptr, *BitBtnClose = nullptr;
    CustomerGridModel* model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void showCount();
    void goRecNo(int recno);
    GuestBook& book_;
    GuestPlace place_;
    GuestAllHooks hooks_;
    CustomerGridModel* model_ = nullptr;
};

// " 자료중복확인": the customers sharing a name or phone with a new entry.
// OK (and Enter, F12, a double click) is possible only on a listed row.
class TFormTSGuestDupe : public QDialog {
public:
    TFormTSGuestDupe(const GuestPlace& place, const std::string& text, QWidget* parent = nullptr);
    int count() const;
    int chosenRecNo() const { return chosen_; }
    // The chosen customer's number as stored (empty before OK).
    std::string chosenNumber() const { return chosenNumber_; }
    bool addCallerNumber() const;

    QTableView* GridList = nullptr;
    QCheckBox* CheckBoxCID = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void choose();
    GuestPlace place_;
    store::Table tbm_;
    CustomerGridModel* model_ = nullptr;
    int chosen_ = 0;
    std::string chosenNumber_;
};

// " 고객정보복사": another customer's name, address and location for a new
// entry; chosen() after OK.
class TFormTSGuestCopy : public QDialog {
public:
    TFormTSGuestCopy(const GuestPlace& place, const std::string& name, QWidget* parent = nullptr);
    int count() const;
    Customer chosen() const { return chosen_; }
    void search(const QString& text);

    controls::TxEdit* EditSeek = nullptr;
    QTableView* GridList = nullptr;
    QLabel* LabelCount = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void choose();
    void moveRow(int step);
    GuestPlace place_;
    store::Table tbm_;
    CustomerGridModel* model_ = nullptr;
    Customer chosen_;
};

// " 메 모 장": edits a memo text; "  자료저장[F12]" accepts (the caller
// saves text()), " 저장취소[Esc]" cancels.
class TFormSLMemo : public QDialog {
public:
    TFormSLMemo(const QString& text, bool memoAtTop, const std::string& programLog,
                QWidget* parent = nullptr);
    QString text() const;
    QPlainTextEdit* Memo = nullptr;
    QCheckBox* CheckBoxSync = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void applySync();
    std::string programLog_;
};

// " 수신내역": the calls of one customer, with the export to a sheet.
class TFormSLTel : public QDialog {
public:
    TFormSLTel(const GuestPlace& place, const std::string& number, const std::string& kind = "P",
               QWidget* parent = nullptr);
    int rows() const;
    void exportRows();  // " 엑셀로 저장[F5]"
    // The export (default: the export window on the rows).
    std::function<void(QWidget*, std::vector<std::vector<std::string>> rows,
                       const std::string& file)>
        exportTo;

    QTableWidget* GridTel = nullptr;
    QLabel* LabelOlder = nullptr;  // shown when older calls are left out

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    GuestPlace place_;
    std::string number_;
};

}  // namespace qd::customers::ui
