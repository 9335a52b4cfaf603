// The caller-ID window's list menu PopupMenuGrid and its commands (the
// rules are in cid/call_commands.h, the writes to the call log in
// cid/call_log.h).
#include "cid/ui/callermain.h"

#include "cid/carrier_sources.h"
#include "cid/ui/callerbig.h"
#include "cid/ui/calleryn.h"
#include "cid/ui/callermain_parts.h"
#include "export/export_job.h"
#include "export/ui/dbf2excel.h"
#include "store/folders.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/help.h"
#include "store/ui/messages.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>

namespace qd::cid::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The section of the help page about this window.
constexpr const char* kHelpSection = "caller";

}  // namespace

void TFormSLCallerMain::buildMenu() {
    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    PopupMenuGrid->setToolTipsVisible(true);
    for (const MenuItemDef& d : gridMenuItems()) {
        QAction* a = PopupMenuGrid->addAction(QString::fromUtf8(d.caption));
        a->setObjectName(QString::fromUtf8(d.name));
        a->setData(static_cast<int>(d.command));
        if (*d.shortcut) {
            a->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut)));
            // Shown in the menu; the window's own key handling runs them.
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        const MenuCommand c = d.command;
        connect(a, &QAction::triggered, this, [this, c] { runMenu(c); });
        if (d.separatorAfter) PopupMenuGrid->addSeparator();
    }
    GridCID->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridCID, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (busy_) return;
        const QModelIndex i = GridCID->indexAt(at);
        if (i.isValid() && i.row() != currentRow()) setCurrentRow(i.row());
        updateMenu();
        PopupMenuGrid->popup(GridCID->viewport()->mapToGlobal(at));
    });
}

QAction* TFormSLCallerMain::menuAction(MenuCommand command) const {
    for (QAction* a : PopupMenuGrid->actions())
        if (!a->isSeparator() && a->data().toInt() == static_cast<int>(command)) return a;
    return nullptr;
}

void TFormSLCallerMain::updateMenu() {
    MenuContext m;
    m.rowSelected = currentRow() >= 0;
    m.logOpen = reception_.attached();
    m.awayOn = reception_.settings.OKCALL;
    const std::string plog = programLog_, dlog = dataLog(dataFolder_);
    m.mayDelete = hasRight(Right::Del, plog, dlog);
    m.mayExport = hasRight(Right::Prt, plog, dlog);
    m.historyWindow = static_cast<bool>(OpenHistory);
    m.summaryWindow = static_cast<bool>(OpenSummary);
    m.periodDelete = static_cast<bool>(OpenPeriodDelete);
    for (const auto& src : sources_)
        if (src->capabilities().missedCalls && src->status().state == SourceState::Connected)
            m.missedCalls = true;
    for (const MenuItemDef& d : gridMenuItems()) {
        QAction* a = menuAction(d.command);
        const MenuItemState st = menuItemState(d.command, m);
        a->setEnabled(st.enabled);
        a->setToolTip(st.enabled ? QString() : q(st.hint));
    }
    menuAction(MenuCommand::MyCall)->setText(q(awayMenuCaption(reception_.settings)));
}

void TFormSLCallerMain::runMenu(MenuCommand command) {
    if (busy_) return;
    updateMenu();
    if (!menuAction(command)->isEnabled()) return;
    const int row = currentRow();
    const bool hasRow = row >= 0 && row < model_->size();
    const CallRow call = hasRow ? model_->row(row) : CallRow{};
    pauseNetwork();
    try {
        switch (command) {
            case MenuCommand::Call:
                if (hasRow && !DialNumber(dialDigits(call.tele)))
                    qd::ui::inform(QStringLiteral("전화를 걸 수 없습니다: ") + q(call.tele), this);
                break;
            case MenuCommand::MyCall: {
                const AwayNotice n = awayTestNotice(reception_.settings);
                if (OnAwayNotice)
                    OnAwayNotice(n);
                else
                    addLeftPaneLines({awayNotSentLine(n)});
                break;
            }
            case MenuCommand::All:
                OpenHistory(this);
                break;
            case MenuCommand::Scan:
                rescanCallers();
                break;
            case MenuCommand::Sum:
                OpenSummary(this);
                break;
            case MenuCommand::Cls:
                if (hasRow) deleteCall(call);
                break;
            case MenuCommand::Cmp:
                OpenPeriodDelete(this);
                LoadCallList();
                break;
            case MenuCommand::Big:
                if (hasRow) big_->showCall(rowPopUp(call, reception_.settings), reception_.host);
                break;
            case MenuCommand::YN:
                if (!hasRow) break;
                if (autoCloseCount() < 1) qd::ui::inform(QString::fromUtf8(kNoWorkWindowText), this);
                yn_->setCall(rowAutoClose(call), reception_.host.OnOrderOpen);
                yn_->show();
                yn_->raise();
                break;
            case MenuCommand::Excel:
                exportList();
                break;
            case MenuCommand::Check:
                repairSerials();
                break;
            case MenuCommand::Qook:
                fetchMissedCalls();
                break;
            case MenuCommand::Help:
                if (OnHelp)
                    OnHelp();
                else
                    qd::ui::showHelp(this, QString::fromUtf8(kHelpSection));
                break;
        }
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
    resumeNetwork();
}

void TFormSLCallerMain::rescanCallers() {
    if (!qd::ui::ask(q(recheckQuestion()), this)) return;
    int count = 0;
    {
        parts::BusyScope scope(busy_);
        try {
            for (int i = std::max(currentRow(), 0); i < model_->size(); ++i) {
                if (auto now = reception_.relinkCaller(model_->row(i))) {
                    model_->refreshRow(i, *now);
                    ++count;
                }
            }
        } catch (const std::exception& e) {
            reportError(QString::fromStdString(e.what()));
        }
    }
    qd::ui::inform(q(recheckReport(count)), this);
}

void TFormSLCallerMain::deleteCall(const CallRow& row) {
    store::Table& log = *reception_.logTable();
    log.go(row.recno);
    const bool there = !log.eof() && !log.deleted() && trim(log.getString("CIDSNUM")) == trim(row.serial);
    if (there && qd::ui::ask(q(deleteQuestion(log)), this)) {
        parts::BusyScope scope(busy_);
        switch (reception_.deleteCall(row.recno, row.serial)) {
            case DeleteResult::Deleted:
                break;
            case DeleteResult::Gone:
            case DeleteResult::Changed:
                reportError(QStringLiteral("다른 PC에서 이미 지우거나 바꾼 자료입니다."));
                break;
        }
    }
    // Also after no, and for a call another PC deleted before the question.
    LoadCallList();
}

void TFormSLCallerMain::repairSerials() {
    if (!qd::ui::ask(QString::fromUtf8(kRepairQuestion), this)) return;
    int count = 0;
    {
        parts::BusyScope scope(busy_);
        count = repairDuplicateSerials(*reception_.logTable());
    }
    LoadCallList();
    qd::ui::inform(q(repairDoneText(count)), this);
}

void TFormSLCallerMain::fetchMissedCalls() {
    int stored = 0;
    std::vector<std::string> errors;
    {
        parts::BusyScope scope(busy_);
        for (const auto& src : sources_) {
            if (!src->capabilities().missedCalls || src->status().state != SourceState::Connected)
                continue;
            const MissedFetch f = fetchMissed(*src, reception_);
            stored += f.stored;
            errors.insert(errors.end(), f.errors.begin(), f.errors.end());
        }
    }
    if (stored > 0) LoadCallList();
    if (!errors.empty()) addLeftPaneLines(errors);
}

void TFormSLCallerMain::exportList() {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> titles(callListHeaders().begin(), callListHeaders().end());
    rows.push_back(std::move(titles));
    for (int r = 0; r < model_->size(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < kCallListColumns; ++c)
            cells.push_back(model_->cellText(r, c).toStdString());
        rows.push_back(std::move(cells));
    }
    const sheet::RowsSource named(sheet::SourceKind::Adv, {rows.front()}, "발신자");
    const std::string file = sheet::proposedFile(programFolder_, named);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    sheet::ui::exportRows(this, sheet::SourceKind::Adv, "SLCID", std::move(rows), file);
}

}  // namespace qd::cid::ui
