// " <name> 고객님의 주거래처": the main partners of one customer. Only a
// customer registered in the customer table can be chosen (through the
// customer search " 자료검색"); saving and deleting go through
// lists/partners.h, which keeps both halves of every relation.
#pragma once

#include "lists/partners.h"
#include "lists/ui/master_window.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qd::orders::ui {

class TFormTSRecom : public MasterWindow {
    Q_OBJECT
public:
    TFormTSRecom(const PickPlace& place, const std::string& number, const std::string& name,
                 const std::string& department, QWidget* parent = nullptr);
    ~TFormTSRecom() override;

    // Turns the window to another customer: caption, hint and list.
    void setCustomer(const std::string& number, const std::string& name,
                     const std::string& department);
    const std::string& customerNumber() const { return own_; }
    const PickPlace& where() const { return place(); }

    const std::vector<Partner>& listed() const { return partners_; }
    void reload(int keepRecNo = 0) override;
    void selectRow(int row) override;
    void startNew() override;
    bool saveCurrent() override;
    bool deleteCurrent() override;
    // "*도착지 고객명": the customer search on the typed name; the chosen
    // customer fills the number, name and department.
    void pickPartner();
    // Fills the fields from the registered customer of this number; false
    // when there is none.
    bool takeCustomer(const std::string& number);

    // The customer search; returns the chosen customer's number ("" when
    // cancelled). Default: " 자료검색" over the customer table.
    std::function<std::string(QWidget* parent, const QString& typed)> chooseCustomer;
    // The customer window on a customer ("고객정보이동[F7]",
    // "주거래처 고객으로 이동[F8]"); without it both buttons are off.
    std::function<void(QWidget* parent, const std::string& number)> showCustomer;

    QLineEdit* EditNo = nullptr;
    QLineEdit* EditName = nullptr;
    QLineEdit* EditDept = nullptr;
    QPushButton* ButtonName = nullptr;
    QPushButton* ButtonOwn = nullptr;
    QPushButton* ButtonPartner = nullptr;
    QLabel* LabelCount = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closing closes its tables; the next showing opens them again.
    void done(int result) override;

private:
    bool openTables();
    void goCustomer(const std::string& number);
    // "고객정보이동[F7]" and "주거래처 고객으로 이동[F8]" as showCustomer allows.
    void customerButtons();
    std::string own_, name_, department_;
    store::Table recom_, tbm_;
    std::vector<Partner> partners_;
    int row_ = -1;  // the listed partner in the fields; -1 for a new one
};

// The program's one main partners window (the daily window's and the
// customer window's "고객거래처"): shown without waiting, on the customer
// given. The window already open is turned to that customer and raised,
// never a second copy; it lives until the program ends. showCustomer: the
// customer window (may be empty).
TFormTSRecom* showPartners(const PickPlace& place, const std::string& number,
                           const std::string& name, const std::string& department,
                           std::function<void(QWidget* parent, const std::string& number)>
                               showCustomer);

}  // namespace qd::orders::ui
