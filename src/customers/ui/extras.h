// The customer's extras, each a window on one customer: anniversaries
// (TFormSLDays), documents (TFormSLDoc), business registration (TFormSLSaup)
// and the picture (TFormSLImage). The customer window and the order windows
// open them through these functions.
#pragma once

#include <functional>
#include <string>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace qd::customers::ui {

class TFormSLImage;

// Where the windows find their files; empty: the program's own folders.
struct ExtrasPlace {
    std::string programFolder;
    std::string dataFolder;
};
// The same with both folders filled in.
ExtrasPlace resolvedPlace(const ExtrasPlace& place);

// The customer a window works on, as the customer window shows it.
struct CustomerBrief {
    std::string number;  // SLM05
    std::string name;    // SLM01
    std::string address1, address2;
    std::string contact, mobile, email;  // for a new business registration
};

// False, after telling the operator, for a customer without a number (a new
// customer not saved yet): the extras windows open only for saved customers.
bool customerReady(QWidget* parent, const CustomerBrief& customer);

// For the windows: the row "자료저장[F12]" / "저장취소[Esc]" at the right of
// the layout; cancel rejects the dialog.
void addSaveCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& save,
                      QPushButton*& cancel);

// The pick window of a stored phrase list (a column of SLWITH.DBF) with its
// search and upkeep, which lives above the customers (phrases/ui): the shell
// sets it at start. True with the chosen phrase. Unset: nothing is picked.
using PhrasePick = std::function<bool(QWidget* parent, const ExtrasPlace& place, const std::string& column,
                                      std::string& chosen)>;
void setPhrasePick(PhrasePick pick);
const PhrasePick& phrasePick();

// " 기념일관리", modal.
void openAnniversaries(QWidget* parent, const ExtrasPlace& place, const CustomerBrief& customer);
// " 문서관리", modal; the number of documents the customer has afterwards.
int openDocuments(QWidget* parent, const ExtrasPlace& place, const CustomerBrief& customer);
// " 사업자등록증", modal.
void openBusinessRegistration(QWidget* parent, const ExtrasPlace& place,
                              const CustomerBrief& customer);
// " 그림참조" of the order windows: a modal window of its own.
void openPicture(QWidget* parent, const ExtrasPlace& place, const CustomerBrief& customer);
// The customer window's picture window: one shared, non-modal window that
// stays on top and is shown for each customer in turn.
TFormSLImage* showSharedPicture(const ExtrasPlace& place, const CustomerBrief& customer);

}  // namespace qd::customers::ui
