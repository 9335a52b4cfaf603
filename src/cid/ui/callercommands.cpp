// The caller-ID window's button rows, keys and the memo editor of the left
// pane (the rules are in cid/call_commands.h).
#include "cid/ui/callermain.h"

#include "cid/ui/callermain_parts.h"
#include "platform/serial_units.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <iterator>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTextCursor>

namespace qd::cid::ui {

using parts::shown;

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8, so the customer names and
// texts from the reception pass through unchanged.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds every command button twice, once in the wide row PanelMenu1 and once in the narrow grid
// PanelMenu2, and stores each button in its member through the pointer-to-member pair in the
// table. This way one table decides the caption, name, hint and command of both rows.
void TFormSLCallerMain::buildCommandButtons() {
    // Each button in the wide row (PanelMenu1) and the narrow one (PanelMenu2).
    using M = TFormSLCallerMain;
    // One entry per button position: the two member pointers it fills, the object names, the
    // captions for each row, the shared tooltip and the command its click runs (None when the
    // button is wired separately below).
    struct Def {
        QPushButton* M::*wide;
        QPushButton* M::*narrow;
        const char* wideName;
        const char* narrowName;
        const char* wideCaption;
        const char* narrowCaption;
        const char* hint;
        CallCommand command;
    };
    // The order of these ten entries is the order of the buttons: left to right in the wide row,
    // and row-major in the narrow grid. Note that the narrow label button is the member
    // AdvSmoothButton1.
    const Def defs[] = {
        {&M::AdvSmoothButton1New, &M::AdvSmoothButton2New, "AdvSmoothButton1New", "AdvSmoothButton2New",
         " 신규A[F2]", " 신규A[F2]", kNewAHint, CallCommand::NewA},
        {&M::AdvSmoothButton1Cop, &M::AdvSmoothButton2Cop, "AdvSmoothButton1Cop", "AdvSmoothButton2Cop",
         " 신규B[F3]", " 신규B[F3]", kNewBHint, CallCommand::NewB},
        {&M::AdvSmoothButton1Fro, &M::AdvSmoothButton2Fro, "AdvSmoothButton1Fro", "AdvSmoothButton2Fro",
         kConsultCaption, kConsultCaption, kConsultHint, CallCommand::Consult},
        {&M::AdvSmoothButton1Inf, &M::AdvSmoothButton2Inf, "AdvSmoothButton1Inf", "AdvSmoothButton2Inf",
         kInfoCaption, kInfoCaption, kInfoHint, CallCommand::Info},
        {&M::AdvSmoothButton1Dup, &M::AdvSmoothButton2Dup, "AdvSmoothButton1Dup", "AdvSmoothButton2Dup",
         kCopyCaption, kCopyCaption, kCopyHint, CallCommand::Copy},
        {&M::AdvSmoothButton1Sms, &M::AdvSmoothButton2Sms, "AdvSmoothButton1Sms", "AdvSmoothButton2Sms",
         kSmsCaption, kSmsCaption, kSmsHint, CallCommand::Sms},
        {&M::AdvSmoothButton1Prt, &M::AdvSmoothButton1, "AdvSmoothButton1Prt", "AdvSmoothButton1",
         kLabelCaption, kLabelCaption, kLabelHint, CallCommand::Label},
        {&M::AdvSmoothButton1Set, &M::AdvSmoothButton2Set, "AdvSmoothButton1Set", "AdvSmoothButton2Set",
         kSetCaption1, kSetCaption2, kSetHint, CallCommand::None},
        {&M::AdvSmoothButton1Chk, &M::AdvSmoothButton2Chk, "AdvSmoothButton1Chk", "AdvSmoothButton2Chk",
         kCheckCaption1, kCheckCaption2, kCheckHint, CallCommand::None},
        {&M::AdvSmoothButton1Esc, &M::AdvSmoothButton2Esc, "AdvSmoothButton1Esc", "AdvSmoothButton2Esc",
         kCloseCaption1, kCloseCaption2, "", CallCommand::None},
    };
    // The wide row is one line; the narrow one two lines of five.
    auto* row = new QHBoxLayout(PanelMenu1);
    // The grid position comes from the table index: row i / 5 and column i % 5. For example, the
    // settings entry at i = 7 lands in row 1, column 2.
    auto* grid = new QGridLayout(PanelMenu2);
    // Both layouts get the same tight 2-pixel margins and spacing, so the two rows look alike.
    for (QLayout* l : std::initializer_list<QLayout*>{row, grid}) {
        l->setContentsMargins(2, 2, 2, 2);
        l->setSpacing(2);
    }
    // The wide panel is filled first, then the narrow one. Each pass walks the whole table.
    for (QWidget* panel : {PanelMenu1, PanelMenu2}) {
        const bool wide = panel == PanelMenu1;
        for (std::size_t i = 0; i < std::size(defs); ++i) {
            const Def& d = defs[i];
            auto* b = new QPushButton(QString::fromUtf8(wide ? d.wideCaption : d.narrowCaption), panel);
            b->setObjectName(QString::fromUtf8(wide ? d.wideName : d.narrowName));
            b->setToolTip(QString::fromUtf8(d.hint));
            b->setFocusPolicy(Qt::NoFocus);  // Enter stays with the list
            // Only the wide row sets a minimum width. Command buttons get 86 pixels; the settings,
            // check and close buttons get 60.
            if (wide) b->setMinimumWidth(d.command == CallCommand::None ? 60 : 86);
            // The command is copied into a local so the lambda captures a value, not a reference
            // into the table, which is gone once this function returns.
            const CallCommand c = d.command;
            if (c != CallCommand::None)
                connect(b, &QPushButton::clicked, this, [this, c] { runCommand(c); });
            // Picks the wide or the narrow member pointer and stores the new button in that member
            // of this window.
            this->*(wide ? d.wide : d.narrow) = b;
            if (!wide) {
                grid->addWidget(b, static_cast<int>(i) / 5, static_cast<int>(i) % 5);
                continue;
            }
            // The settings, check and close buttons stand apart at the end.
            if (d.wide == &M::AdvSmoothButton1Set) row->addStretch(1);
            // The stretch added just before the settings button pushes the last three wide buttons
            // to the right edge.
            row->addWidget(b);
        }
    }
    // The three entries without a command are connected here, each to its own slot, for both rows.
    for (QPushButton* b : {AdvSmoothButton1Set, AdvSmoothButton2Set})
        connect(b, &QPushButton::clicked, this, &TFormSLCallerMain::openSettings);
    for (QPushButton* b : {AdvSmoothButton1Chk, AdvSmoothButton2Chk})
        connect(b, &QPushButton::clicked, this, &TFormSLCallerMain::checkUnits);
    for (QPushButton* b : {AdvSmoothButton1Esc, AdvSmoothButton2Esc})
        connect(b, &QPushButton::clicked, this, [this] { close(); });
}

// Refreshes the enabled state and the tooltips from the current row and the host's operations. The
// new-A and info buttons are not touched here.
void TFormSLCallerMain::updateCommandButtons() {
    // True when a list row is selected. Consult, SMS, copy and label all depend on it.
    const bool row = currentRow() >= 0;
    const CallerHost& host = reception_.host;
    // The second new-customer entry exists only when the host has one.
    const bool newB = commandButtons(host).newB;
    AdvSmoothButton1Cop->setEnabled(newB);
    AdvSmoothButton2Cop->setEnabled(newB);
    // Consult needs both a host consult operation and a selected row.
    for (QPushButton* p : {AdvSmoothButton1Fro, AdvSmoothButton2Fro})
        p->setEnabled(host.OnConsult && row);
    const int at = currentRow();
    // copyButton is given the row only when the index is inside the model, else null. It gets the
    // attached state as well, and returns both the enabled flag and the hint to show.
    const LabelButton copy =
        copyButton(row && at < model_->size() ? &model_->row(at) : nullptr, reception_.attached());
    for (QPushButton* p : {AdvSmoothButton1Dup, AdvSmoothButton2Dup}) {
        p->setEnabled(copy.enabled);
        p->setToolTip(QString::fromStdString(copy.hint));
    }
    for (QPushButton* p : {AdvSmoothButton1Sms, AdvSmoothButton2Sms}) {
        // SMS needs a selected row and an SMS handler. The tooltip says which of the two hints
        // applies.
        p->setEnabled(row && OnSmsRequest);
        p->setToolTip(QString::fromUtf8(OnSmsRequest ? kSmsHint : kNoSmsHint));
    }
    const LabelButton b = labelButton(host, row);
    for (QPushButton* p : {AdvSmoothButton1Prt, AdvSmoothButton1}) {
        p->setEnabled(b.enabled);
        p->setToolTip(QString::fromStdString(b.hint));
    }
    // The settings buttons work only when an OpenSettings handler is set. Otherwise the tooltip
    // explains that no window is available.
    for (QPushButton* p : {AdvSmoothButton1Set, AdvSmoothButton2Set}) {
        p->setEnabled(static_cast<bool>(OpenSettings));
        p->setToolTip(QString::fromUtf8(OpenSettings ? kSetHint : kNoWindowHint));
    }
}

// Reads only the wide row's buttons. Keys and double-clicks therefore follow the wide buttons'
// state.
CommandButtons TFormSLCallerMain::commandButtonsEnabled() const {
    return {AdvSmoothButton1New->isEnabled(), AdvSmoothButton1Cop->isEnabled(),
            AdvSmoothButton1Inf->isEnabled()};
}

// Runs a command on the selected row. It does nothing for None or when no valid row is selected.
void TFormSLCallerMain::runCommand(CallCommand command) {
    const int row = currentRow();
    if (command == CallCommand::None || row < 0 || row >= model_->size()) return;
    // The row is copied by value. The copy path reloads the list, so a reference into the model
    // could change under it.
    const CallRow call = model_->row(row);
    // Network work is paused for the length of the command. A std::exception thrown by the command
    // is reported and caught, so the resume below still runs.
    pauseNetwork();
    try {
        switch (command) {
            case CallCommand::Copy: copyCall(call); break;
            case CallCommand::Sms: sendText(call); break;
            // All commands other than copy and SMS go to runCallCommand with the current settings
            // and host.
            default: runCallCommand(command, call, reception_.settings, reception_.host); break;
        }
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
    resumeNetwork();
}

// Ignored while busy_ is set. The clicked row is selected first, so runCommand acts on that row.
void TFormSLCallerMain::listDoubleClicked(const QModelIndex& index) {
    if (busy_ || !index.isValid() || index.row() >= model_->size()) return;
    if (index.row() != currentRow()) setCurrentRow(index.row());
    // doubleClickCommand chooses the command from the settings, the clicked row and the enabled
    // buttons. It may return None, which runCommand ignores.
    runCommand(doubleClickCommand(reception_.settings, model_->row(index.row()),
                                  commandButtonsEnabled()));
}

// ---------------------------------------------------------------- copy, text

void TFormSLCallerMain::copyCall(const CallRow& row) {
    // A blank customer number, or a reception that is not attached, makes the copy a no-op.
    const std::string custNo = paddedCustomerNumber(row);
    if (trim(custNo).empty() || !reception_.attached()) return;
    const CallerHost& host = reception_.host;
    // A host without OnCustomerExists is treated like a customer that does not exist. The operator
    // is told and nothing is copied.
    if (!host.OnCustomerExists || !host.OnCustomerExists(custNo, row.mode)) {
        qd::ui::inform(q(copyRefusedText(custNo)), this);
        return;
    }
    CallRow copy;
    {
        // busy_ stays set only for the copy itself. During that time the selection and
        // double-click handlers return early.
        parts::BusyScope scope(busy_);
        copy = reception_.copyCall(row);
    }
    // The list is reloaded so it shows the new copy.
    LoadCallList();
    // The copy's row, found by its record (another PC's call may have come
    // in between).
    const int at = model_->findRecord(copy.recno, model_->size());
    if (at >= 0) setCurrentRow(at);
    // The order window opens only when the host offers OnOrderOpen. Its arguments come from the
    // reloaded row when it was found, else from the copy returned by the reception.
    if (!host.OnOrderOpen) return;
    const OrderOpenArgs a = copyOrderArguments(at >= 0 ? model_->row(at) : copy, custNo,
                                               reception_.settings);
    host.OnOrderOpen(a.date, a.phone, a.custNo, a.mode, a.line, a.serial);
}

// Opens the host's SMS window prefilled with the caller's name and the mobile number taken from
// the row's phone text. Nothing happens without a handler.
void TFormSLCallerMain::sendText(const CallRow& row) {
    AwayNotice r;
    r.Mode = "P";
    r.Name = row.name;
    r.Phone = mobileNumberIn(row.tele);
    r.AutoSend = false;  // the window opens for composing
    if (OnSmsRequest) OnSmsRequest(r);
}

// ---------------------------------------------------------------- settings, check

void TFormSLCallerMain::openSettings() {
    // Settings count as changed only if OpenSettings returned true without throwing.
    if (!OpenSettings) return;
    pauseNetwork();
    bool ok = false;
    try {
        ok = OpenSettings(this);
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
    if (ok) {
        // The five ports and the other sources start again with the new
        // settings; the list stays as it is.
        ports_->closeAll();
        // The order matters: ports closed, settings reloaded, then sources restarted. This way the
        // sources start with the new values.
        LoadCallerSettings();
        RestartSources();
    }
    resumeNetwork();
}

// Reports the units' state in the left pane. A memo being edited is offered for saving first, then
// the pane switches to page 0.
void TFormSLCallerMain::checkUnits() {
    pauseNetwork();
    if (editingMemo_ && qd::ui::ask(QString::fromUtf8(kMemoSaveQuestion), this)) storeMemo(true);
    PageControlMemo->setCurrentIndex(0);
    // Adds a blank line that separates this check from the earlier pane text.
    addLeftPaneLines({""});
    const UnitCheckPlan plan = unitCheckPlan(reception_.settings.CIDIS);
    if (!plan.lines.empty()) addLeftPaneLines(plan.lines);
    // The unit's answer comes later (unitAnswered).
    if (plan.runCheck) ports_->runUnitCheck();
    resumeNetwork();
}

// ---------------------------------------------------------------- memo editor

bool TFormSLCallerMain::editingMemo() const { return editingMemo_; }

// On a new selection the row is shown again. Then a pending memo for another customer is saved
// without a prompt, and only after that may the new row's memo load.
void TFormSLCallerMain::currentRowChanged(int row) {
    if (busy_ || row < 0 || row >= model_->size()) return;
    const CallRow call = model_->row(row);
    ShowRequest q = showRequestOf(call, 'D');
    q.buffered = false;  // the record flag plays no part in a redisplay
    ShowCall(q);
    // A memo typed for the customer of the row left is kept first.
    if (editingMemo_ && !trim(call.custNo).empty() &&
        trim(call.custNo) != trim(memoCustNo) && reception_.settings.MEMON)
        storeMemo(false);
    if (loadsMemo(reception_.settings, call, reception_.host, editingMemo_)) loadMemoOf(call);
}

// Loads and shows the memo of a row's customer on memo page 1.
void TFormSLCallerMain::loadMemoOf(const CallRow& row) {
    const std::string custNo = paddedCustomerNumber(row);
    std::string text;
    try {
        text = reception_.host.OnMemoLoad(custNo, row.mode);
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
        // On failure the earlier memo customer, mode and loaded text are left as they were.
        return;
    }
    // Set only after a successful load, because storeMemo checks its save against memoLoaded_.
    memoCustNo = custNo;
    memoMode = row.mode;
    memoLoaded_ = text;
    LabelMemoName->setText(q(row.name));
    PageControlMemo->setCurrentIndex(1);
    const MemoView v = memoEditorText(text, reception_.settings.MEMGO);
    // fillingMemo_ is true only while the editor text is set from code rather than typed.
    fillingMemo_ = true;
    MemoEdit->setPlainText(shown(v.text));
    fillingMemo_ = false;
    QTextCursor c = MemoEdit->textCursor();
    // memoEditorText decides, from MEMGO, whether the caret starts at the top or the bottom.
    c.movePosition(v.caretAtStart ? QTextCursor::Start : QTextCursor::End);
    MemoEdit->setTextCursor(c);
    // Focus is taken only when this window is visible.
    if (isVisible()) MemoEdit->setFocus();
}

// A white background marks the memo as being edited, and the save and exit buttons turn on.
void TFormSLCallerMain::startMemoEdit() {
    editingMemo_ = true;
    QPalette p = MemoEdit->palette();
    p.setColor(QPalette::Base, Qt::white);
    MemoEdit->setPalette(p);
    SpeedButtonMemoSave->setEnabled(true);
    SpeedButtonMemoExit->setEnabled(true);
}

// The editor goes back to the window colour, and both memo buttons turn off.
void TFormSLCallerMain::endMemoEdit() {
    editingMemo_ = false;
    QPalette p = MemoEdit->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    MemoEdit->setPalette(p);
    SpeedButtonMemoSave->setEnabled(false);
    SpeedButtonMemoExit->setEnabled(false);
}

// Returns true only when the memo was written. The save passes memoLoaded_ as the memo the edit
// started from; if the host reports it unsaved because the stored memo differs, then with ask the
// operator sees the stored text and may save over it, using r.present as the new base.
bool TFormSLCallerMain::storeMemo(bool ask) {
    const CallerHost& host = reception_.host;
    // Nothing is saved when not editing, when the host has no save operation, or when the customer
    // number is blank.
    if (!editingMemo_ || !host.OnMemoSave || trim(memoCustNo).empty()) return false;
    const std::string text = MemoEdit->toPlainText().toStdString();
    MemoSave r;
    try {
        r = host.OnMemoSave(memoCustNo, memoMode, memoLoaded_, text);
        if (!r.saved && ask && qd::ui::ask(q(memoChangedQuestion(r.present)), this))
            r = host.OnMemoSave(memoCustNo, memoMode, r.present, text);
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
        return false;
    }
    if (!r.saved) {
        // Never written over unseen: the edit stays until the operator decides.
        if (!ask) reportError(QString::fromUtf8(kMemoChangedNotice));
        return false;
    }
    // The saved text becomes the new base for the next comparison.
    memoLoaded_ = text;
    endMemoEdit();
    return true;
}

// The button's save asks before writing over a memo that changed elsewhere.
void TFormSLCallerMain::saveMemo() {
    pauseNetwork();
    storeMemo(true);
    resumeNetwork();
}

// Drops the edit and shows memoLoaded_ again.
void TFormSLCallerMain::cancelMemo() {
    endMemoEdit();
    // The editor shows the memo as stored again, not the text given up.
    fillingMemo_ = true;
    MemoEdit->setPlainText(shown(memoLoaded_));
    fillingMemo_ = false;
}

// Takes a memo saved in the pop-up, but only for the customer whose memo is loaded here. The mode
// is not compared.
void TFormSLCallerMain::memoSavedElsewhere(const QString& custNo, const QString& /*mode*/,
                                           const QString& text) {
    if (memoCustNo.empty() || trim(memoCustNo) != trim(custNo.toStdString())) return;
    // A memo being typed here is not replaced; its save finds the newer memo.
    if (editingMemo_) return;
    // memoLoaded_ follows the newer memo, so a later save here compares against it.
    memoLoaded_ = text.toStdString();
    fillingMemo_ = true;
    MemoEdit->setPlainText(text);
    fillingMemo_ = false;
}

// ---------------------------------------------------------------- keys

bool TFormSLCallerMain::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled. Every other event goes to the base filter.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    // An open menu keeps its own keys: Enter there runs the chosen item.
    if (qobject_cast<QMenu*>(watched) || QApplication::activePopupWidget())
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped, so keypad Enter and keypad digits count as unmodified.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Up and Ctrl+Down move the window by 2 pixels. Ctrl+F4 runs the Cls menu command. Other
    // Ctrl keys pass on.
    if (mods == Qt::ControlModifier) {
        switch (key->key()) {
            case Qt::Key_Up:
                move(x(), y() - 2);
                return true;
            case Qt::Key_Down:
                move(x(), y() + 2);
                return true;
            case Qt::Key_F4:
                runMenu(MenuCommand::Cls);
                return true;
            default:
                return QWidget::eventFilter(watched, event);
        }
    }
    // Any other modifier combination is not handled here.
    if (mods) return QWidget::eventFilter(watched, event);
    // Function keys run a command only when its button is enabled. For example, F3 with new-B
    // disabled falls through to the base filter.
    const CommandButtons enabled = commandButtonsEnabled();
    CallCommand command = CallCommand::None;
    switch (key->key()) {
        case Qt::Key_F2:
            if (enabled.newA) command = CallCommand::NewA;
            break;
        case Qt::Key_F3:
            if (enabled.newB) command = CallCommand::NewB;
            break;
        case Qt::Key_F5:
            if (enabled.info) command = CallCommand::Info;
            break;
        // Plain F4 means consult, while Ctrl+F4 above means Cls.
        case Qt::Key_F4:
            if (AdvSmoothButton1Fro->isEnabled()) command = CallCommand::Consult;
            break;
        case Qt::Key_F6:
            if (AdvSmoothButton1Dup->isEnabled()) command = CallCommand::Copy;
            break;
        case Qt::Key_F10:
            if (AdvSmoothButton1Sms->isEnabled()) command = CallCommand::Sms;
            break;
        case Qt::Key_F11:
            if (AdvSmoothButton1Prt->isEnabled()) command = CallCommand::Label;
            break;
        // F7 and F1 always run their menu command and are consumed.
        case Qt::Key_F7:
            runMenu(MenuCommand::Call);
            return true;
        case Qt::Key_F1:
            runMenu(MenuCommand::Help);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // In the memo editor Enter is a line break.
            const bool memo = watched == MemoEdit || watched == MemoEdit->viewport() ||
                              MemoEdit->hasFocus();
            const int row = currentRow();
            const CallRow* call = row >= 0 && row < model_->size() ? &model_->row(row) : nullptr;
            // enterCommand chooses from the settings, whether the memo has focus, the selected row
            // (or null when none is valid) and the enabled buttons.
            command = enterCommand(reception_.settings, memo, call, enabled);
            break;
        }
        default:
            break;
    }
    // A key that yields no command reaches its target widget. A handled key is consumed so the
    // widget does not act on it a second time.
    if (command == CallCommand::None) return QWidget::eventFilter(watched, event);
    runCommand(command);
    return true;
}

}  // namespace qd::cid::ui
