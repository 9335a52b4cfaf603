// The consultation window's tools: search, order, selection, period delete,
// settings, the reports, the sheets and the texts, each wired to its button,
// key or pop-up item and enabled by the mode and the operator's rights.
#include "consult/ui/slfront.h"

#include "consult/consult_tools.h"
#include "consult/ui/slfront_print.h"
#include "consult/ui/slfront_tools.h"
#include "export/ui/dbf2excel.h"
#include "export/ui/excel2dbf.h"
#include "sms/ui/smswindow.h"
#include "store/folders.h"
#include "store/keep_table.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace qd::consult::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
}  // namespace

QAction* TFormSLFront::menuItem(const char* name) const {
    return Grid->findChild<QAction*>(QString::fromLatin1(name));
}

void TFormSLFront::wireCommands() {
    const std::pair<const char*, void (TFormSLFront::*)()> buttons[] = {
        {"SpeedButtonFnd", &TFormSLFront::search},     {"SpeedButtonSrt", &TFormSLFront::chooseOrder},
        {"SpeedButtonPrt", &TFormSLFront::printList},  {"SpeedButtonSco", &TFormSLFront::selectScope},
        {"SpeedButtonSet", &TFormSLFront::settings},
    };
    for (const auto& [name, run] : buttons)
        connect(button(name), &QPushButton::clicked, this, [this, run = run] { (this->*run)(); });
    const std::pair<const char*, void (TFormSLFront::*)()> items[] = {
        {"PopUpSendOne", &TFormSLFront::sendOne},    {"PopUpSendAll", &TFormSLFront::sendAll},
        {"PopUpComp", &TFormSLFront::periodDelete},  {"PopUpSrp3", &TFormSLFront::printSlip},
        {"PopUpExpo", &TFormSLFront::exportSheet},   {"PopUpImpo", &TFormSLFront::importSheet},
    };
    for (const auto& [name, run] : items)
        connect(menuItem(name), &QAction::triggered, this, [this, run = run] { (this->*run)(); });
    // Moving to the customer's details has no place in this window.
    menuItem("PopUpGuest")->setEnabled(false);
    menuItem("PopUpGuest")->setToolTip(QString::fromUtf8(kNoGuestMoveHint));
}

void TFormSLFront::updateCommands() {
    const bool view = mode_ == Mode::View;
    const bool on = view && table_->isOpen();
    const std::string plog = programLog(place_.programFolder), dlog = dataLog(place_.dataFolder);
    const auto may = [&](Right r) { return on && hasRight(r, plog, dlog); };
    for (const char* n : {"SpeedButtonFnd", "SpeedButtonSrt", "SpeedButtonSco"}) button(n)->setEnabled(on);
    button("SpeedButtonSet")->setEnabled(view);
    button("SpeedButtonPrt")->setEnabled(may(Right::Prt));
    // The texts go in every mode: the entry being written has its mobile too.
    menuItem("PopUpSendOne")->setEnabled(true);
    menuItem("PopUpSendAll")->setEnabled(true);
    menuItem("PopUpComp")->setEnabled(may(Right::Del));
    menuItem("PopUpSrp3")->setEnabled(may(Right::Prt));
    menuItem("PopUpExpo")->setEnabled(may(Right::Prt));
    menuItem("PopUpImpo")->setEnabled(may(Right::Rep));
}

int TFormSLFront::runModal(QDialog& d) {
    timer_->stop();
    const int r = runDialog ? runDialog(d) : d.exec();
    return r;
}

// After a tool: the timer runs again, the counts and the list are read again
// and the operator stays on keepRecord when it is still listed.
void TFormSLFront::afterTool(int keepRecord) {
    if (table_->isOpen()) {
        try {
            // A same-number view keeps its own filter; every other view is
            // its selection (a status view's or the multi-condition one).
            if (view_ != View::SameCustomer && view_ != View::SamePhone) applySelection(*table_, selection_);
            knownCount_ = liveCount(*table_);
            stamp_ = table_->changeStamp();
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    }
    reload(keepRecord);
    colourOrderColumn();
    if (opened_ && clockRunning_ && mode_ == Mode::View) timer_->start();
}

void TFormSLFront::search() {
    if (mode_ != Mode::View || !table_->isOpen()) return;
    if (view_ == View::SameCustomer || view_ == View::SamePhone) showView(View::All);
    TFormSLFrontSeek w({place_.programFolder, place_.dataFolder}, selection_, this);
    runModal(w);
    afterTool(w.chosen() > 0 ? w.chosen() : currentRecord());
}

void TFormSLFront::chooseOrder() {
    if (mode_ != Mode::View || !table_->isOpen()) return;
    const int here = currentRecord();
    TFormSLFrontSort w({place_.programFolder, place_.dataFolder}, *table_, this);
    runModal(w);
    afterTool(here);
}

void TFormSLFront::selectScope() {
    if (mode_ != Mode::View || !table_->isOpen()) return;
    TFormSLFrontScope w({place_.programFolder, place_.dataFolder}, this);
    runModal(w);
    if (!w.confirmed()) {
        afterTool(currentRecord());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showView(View::All);  // the button stays down; the selection is the conditions'
    selection_ = w.selection();
    afterTool(0);
    int all = 0;
    try {
        all = liveCount(*table_);
    } catch (const std::exception&) {
    }
    QApplication::restoreOverrideCursor();
    qd::ui::inform(q(scopeDoneText(all, selection_.empty() ? all : selection_.count)), this);
    Grid->setFocus();
}

void TFormSLFront::periodDelete() {
    if (mode_ != Mode::View || !menuItem("PopUpComp")->isEnabled()) return;
    TFormSLFrontComp w({place_.programFolder, place_.dataFolder}, *table_, this);
    runModal(w);
    afterTool(currentRecord());
}

void TFormSLFront::settings() {
    if (mode_ != Mode::View) return;
    TFormSLFrontSet w({place_.programFolder, place_.dataFolder}, this);
    if (runModal(w) == QDialog::Accepted) readIni();
    if (opened_ && clockRunning_) timer_->start();
}

void TFormSLFront::printList() {
    if (mode_ != Mode::View || !button("SpeedButtonPrt")->isEnabled()) return;
    timer_->stop();
    printFrontList(this, {place_.programFolder, place_.dataFolder, false}, *table_, rform_);
    afterTool(currentRecord());
}

void TFormSLFront::printSlip() {
    if (mode_ != Mode::View || !menuItem("PopUpSrp3")->isEnabled()) return;
    timer_->stop();
    const int here = currentRecord();
    printFrontSlip(this, {place_.programFolder, place_.dataFolder, false}, *table_, here);
    afterTool(here);
}

void TFormSLFront::exportSheet() {
    if (mode_ != Mode::View || !menuItem("PopUpExpo")->isEnabled()) return;
    sheet::ui::TFormDBF2Excel::Request r;
    r.kind = sheet::SourceKind::Dbf;
    r.key = "SLFront";
    r.table = table_.get();
    r.programFolder = place_.programFolder;
    r.columns = exportColumns();
    const int here = currentRecord();
    sheet::ui::TFormDBF2Excel w(std::move(r), this);
    runModal(w);
    afterTool(here);
}

void TFormSLFront::importSheet() {
    if (mode_ != Mode::View || !menuItem("PopUpImpo")->isEnabled()) return;
    const int here = currentRecord();
    ConsultImporter importer(*table_);
    sheet::ui::TFormExcel2DBF w({kImportNote, &importer, ""}, this);
    runModal(w);
    afterTool(here);
}

void TFormSLFront::sendOne() {
    sms::TxSMS r;
    r.mode = "P";
    r.dataSet = table_.get();
    // The entry as read, or as being written; without one the window opens
    // empty for a number typed there.
    const bool view = mode_ == Mode::View;
    r.name = trim(view ? shown_.fields[kCustomer] : s(edits_[kCustomer]->text()));
    // The placeholder "01" of a new entry is no number to text.
    const std::string mobile = trim(view ? shown_.fields[kMobile] : s(edits_[kMobile]->text()));
    r.phone = isMobileNumber(mobile) ? displayPhone(mobile) : std::string();
    // The list is not read again while the SMS window is filled.
    timer_->stop();
    sms::ui::OpenSmsWindow(r, this);
    if (view) afterTool(currentRecord());
}

void TFormSLFront::sendAll() {
    if (!table_->isOpen()) {
        qd::ui::inform(QString::fromUtf8(kNoTableForTexts), this);
        return;
    }
    sms::TxSMS r;
    r.mode = "A";
    r.dataSet = table_.get();
    r.name = "SLFRONT04";
    r.phone = "SLFRONT12";
    const int here = currentRecord();
    // The SMS window steps through this window's own table: no refresh may
    // read the list again (and move the table) while it builds the group.
    timer_->stop();
    {
        KeepTable keep(*table_);
        sms::ui::OpenSmsWindow(r, this);
    }
    if (mode_ == Mode::View) afterTool(here);
}

}  // namespace qd::consult::ui
