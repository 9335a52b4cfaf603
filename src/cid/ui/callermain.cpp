#include "cid/ui/callermain.h"

#include "cid/call_rules.h"
#include "cid/carrier_sources.h"
#include "cid/network_protocols.h"
#include "cid/ui/callerbig.h"
#include "cid/ui/callerall.h"
#include "cid/ui/callercomp.h"
#include "cid/ui/callerset.h"
#include "cid/ui/callersum.h"
#include "cid/ui/calleryn.h"
#include "cid/ui/callermain_parts.h"
#include "platform/network_sources.h"
#include "platform/secret_stores.h"
#include "platform/serial_units.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTextDocument>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace qd::cid::ui {
namespace {

using parts::BusyScope;
using parts::shown;

QColor paneColourOf(PaneColour c) {
    switch (c) {
        case PaneColour::Blue: return QColor(Qt::blue);
        case PaneColour::Red: return QColor(Qt::red);
        case PaneColour::Black: break;
    }
    return QColor(Qt::black);
}

void setTextColour(QPlainTextEdit* pane, const QColor& c) {
    QPalette p = pane->palette();
    p.setColor(QPalette::Text, c);
    pane->setPalette(p);
}

constexpr int kMemoColumn = parts::kMemoColumn;

}  // namespace

// ---------------------------------------------------------------- window

TFormSLCallerMain::TFormSLCallerMain(std::string programFolder, std::string dataFolder,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      programFolder_(std::move(programFolder)),
      programLog_(qd::programLog(programFolder_)),
      dataFolder_(std::move(dataFolder)) {
    setObjectName(QStringLiteral("FormSLCallerMain"));
    setWindowTitle(QString::fromUtf8(kCallerCaption));
    // Closing only hides the window; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    PanelMenu1 = new QWidget(this);
    PanelMenu1->setObjectName(QStringLiteral("PanelMenu1"));
    PanelMenu2 = new QWidget(this);
    PanelMenu2->setObjectName(QStringLiteral("PanelMenu2"));
    buildCommandButtons();

    QFont paneFont = font();
    paneFont.setPointSize(11);
    PanelMemo = new QWidget(this);
    PanelMemo->setObjectName(QStringLiteral("PanelMemo"));
    PageControlMemo = new QStackedWidget(PanelMemo);
    PageControlMemo->setObjectName(QStringLiteral("PageControlMemo"));
    MemoCID_L = new QPlainTextEdit;
    MemoCID_L->setObjectName(QStringLiteral("MemoCID_L"));
    MemoCID_R = new QPlainTextEdit(PanelMemo);
    MemoCID_R->setObjectName(QStringLiteral("MemoCID_R"));
    for (QPlainTextEdit* pane : {MemoCID_L, MemoCID_R}) {
        pane->setReadOnly(true);
        pane->setFont(paneFont);
    }
    auto* memoPage = new QWidget;
    LabelMemoName = new QLabel(memoPage);
    LabelMemoName->setObjectName(QStringLiteral("LabelMemoName"));
    MemoEdit = new QPlainTextEdit(memoPage);
    MemoEdit->setObjectName(QStringLiteral("MemoEdit"));
    MemoEdit->setFont(paneFont);
    SpeedButtonMemoSave = new QPushButton(QStringLiteral("저장"), memoPage);
    SpeedButtonMemoSave->setObjectName(QStringLiteral("SpeedButtonMemoSave"));
    SpeedButtonMemoExit = new QPushButton(QStringLiteral("취소"), memoPage);
    SpeedButtonMemoExit->setObjectName(QStringLiteral("SpeedButtonMemoExit"));
    connect(SpeedButtonMemoSave, &QPushButton::clicked, this, &TFormSLCallerMain::saveMemo);
    connect(SpeedButtonMemoExit, &QPushButton::clicked, this, &TFormSLCallerMain::cancelMemo);
    // Typing in the memo of a customer starts an edit.
    connect(MemoEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!fillingMemo_ && !editingMemo_ && !memoCustNo.empty()) startMemoEdit();
    });
    auto* memoTop = new QHBoxLayout;
    memoTop->addWidget(LabelMemoName, 1);
    memoTop->addWidget(SpeedButtonMemoSave);
    memoTop->addWidget(SpeedButtonMemoExit);
    auto* memoBox = new QVBoxLayout(memoPage);
    memoBox->setContentsMargins(0, 0, 0, 0);
    memoBox->addLayout(memoTop);
    memoBox->addWidget(MemoEdit, 1);
    PageControlMemo->addWidget(MemoCID_L);
    PageControlMemo->addWidget(memoPage);
    auto* panes = new QHBoxLayout(PanelMemo);
    panes->setContentsMargins(2, 2, 2, 2);
    panes->setSpacing(4);
    PageControlMemo->setFixedWidth(455);
    panes->addWidget(PageControlMemo);
    panes->addWidget(MemoCID_R, 1);

    PanelGrid = new QWidget(this);
    PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    GridCID = new QTableView(PanelGrid);
    GridCID->setObjectName(QStringLiteral("GridCID"));
    model_ = new CallListModel(this);
    GridCID->setModel(model_);
    GridCID->setAlternatingRowColors(true);
    GridCID->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCID->setSelectionMode(QAbstractItemView::SingleSelection);
    GridCID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCID->setWordWrap(false);
    GridCID->verticalHeader()->hide();
    GridCID->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridCID->verticalHeader()->setDefaultSectionSize(GridCID->fontMetrics().height() + 6);
    GridCID->horizontalHeader()->setHighlightSections(false);
    GridCID->horizontalHeader()->setStretchLastSection(false);
    fitColumns();
    connect(GridCID, &QTableView::doubleClicked, this, &TFormSLCallerMain::listDoubleClicked);
    connect(GridCID->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                updateCommandButtons();
                if (now.isValid() && now.row() != before.row()) currentRowChanged(now.row());
            });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateCommandButtons(); });
    buildMenu();
    updateCommandButtons();
    auto* gridBox = new QVBoxLayout(PanelGrid);
    gridBox->setContentsMargins(2, 0, 2, 2);
    gridBox->addWidget(GridCID);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(PanelMenu1);
    root->addWidget(PanelMenu2);
    root->addWidget(PanelMemo);
    root->addWidget(PanelGrid, 1);
    // The state of each call source, one short line under the list.
    LabelSources = new QLabel(this);
    LabelSources->setObjectName(QStringLiteral("LabelSources"));
    LabelSources->setContentsMargins(4, 0, 4, 2);
    LabelSources->hide();
    root->addWidget(LabelSources);

    big_ = std::make_unique<TFormSLCallerBig>(dataFolder_, programLog_);
    big_->setAttribute(Qt::WA_QuitOnClose, false);
    yn_ = std::make_unique<TFormSLCallerYN>();
    yn_->setAttribute(Qt::WA_QuitOnClose, false);
    connect(big_.get(), &TFormSLCallerBig::memoSaved, this,
            &TFormSLCallerMain::memoSavedElsewhere);

    ports_ = new platform::SerialUnitPorts(programLog_, this);
    connect(ports_, &platform::SerialUnitPorts::callReceived, this, &TFormSLCallerMain::unitCall);
    connect(ports_, &platform::SerialUnitPorts::unitAnswered, this,
            &TFormSLCallerMain::unitAnswered);
    // Line noise is no call: told once per port, counted in the sources' line.
    connect(ports_, &platform::SerialUnitPorts::lineNoise, this, [this](int port, int count) {
        if (count != 1) return;
        PageControlMemo->setCurrentIndex(0);
        addLeftPaneLines(lineNoiseLines(ports_->unitType(), port));
    });
    // A unit pulled out is told in the left pane; the ports try it again
    // until it is back, and say so there.
    connect(ports_, &platform::SerialUnitPorts::portLost, this,
            [this](int port, const QString& reason) {
                PageControlMemo->setCurrentIndex(0);
                addLeftPaneLines(portLostLines(ports_->unitType(), port, reason.toStdString()));
            });
    connect(ports_, &platform::SerialUnitPorts::portReopened, this, [this](int port) {
        PageControlMemo->setCurrentIndex(0);
        addLeftPaneLines(portStartLines(ports_->unitType(), port, true));
    });

    timerNetwork_ = new QTimer(this);
    timerNetwork_->setInterval(kNetworkPollMs);
    connect(timerNetwork_, &QTimer::timeout, this, &TFormSLCallerMain::networkTick);

    // Creation: the saved place, empty panes, the display page, the settings.
    if (folderExists(programLog_))
        qd::ui::restoreWindowPosition(this, programLog_, kCallerPositionName, 170, 130, false);
    else
        move(130, 170);
    MemoCID_L->clear();
    MemoCID_R->clear();
    PageControlMemo->setCurrentIndex(0);
    LoadCallerSettings();
    if (folderExists(programLog_)) {
        QPalette mp = MemoEdit->palette();
        mp.setColor(QPalette::Base, qd::ui::windowColourOf(programLog_));
        MemoEdit->setPalette(mp);
    }
    // "  설정": the settings window of this PC.
    OpenSettings = [this](QWidget* parent) {
        return openCallerSettings(parent, {programFolder_, dataFolder_, nullptr});
    };
    // The call history, the yearly summary and the period delete of the
    // current call log, each on handles of its own.
    OpenHistory = [this](QWidget* parent) {
        openCallerAll(parent, {programFolder_, dataFolder_, reception_.settings.ADDNO, reception_.host});
    };
    OpenSummary = [this](QWidget* parent) { openCallerSum(parent, programFolder_, dataFolder_); };
    OpenPeriodDelete = [this](QWidget* parent) {
        openCallerComp(parent, programFolder_, dataFolder_, CallLogKind::Current);
    };
    updateCommandButtons();
    // Keys reach the window before whichever of its controls has the focus.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        if (!qobject_cast<QMenu*>(w)) w->installEventFilter(this);
}

TFormSLCallerMain::~TFormSLCallerMain() {
    // A source stopping now must not reach a window being taken apart.
    for (auto& src : sources_) src->setEvents({});
    sources_.clear();
}

void TFormSLCallerMain::setCallTable(store::Table* log) {
    if (log)
        reception_.attach(*log);
    else
        reception_.detach();
}

QPlainTextEdit* TFormSLCallerMain::currentPane() const {
    return reception_.settings.narrow() ? MemoCID_L : MemoCID_R;
}

QPlainTextEdit* TFormSLCallerMain::previousPane() const {
    return reception_.settings.narrow() ? MemoCID_R : MemoCID_L;
}

void TFormSLCallerMain::LoadCallerSettings() {
    try {
        reception_.settings = readCallerSettings(programFolder_);
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
    const CallerSettings& s = reception_.settings;
    // The memo page when the left pane is the memo editor; its buttons wait
    // for an edit.
    PageControlMemo->setCurrentIndex(s.MEMON ? 1 : 0);
    endMemoEdit();

    const CallerLayout l = callerLayout(s);
    PanelMemo->setFixedHeight(l.panesHeight);
    PanelMemo->setVisible(!s.MEMOFF);
    PanelGrid->setMinimumHeight(l.listHeight);
    if (l.narrow) {
        PanelMenu1->setFixedHeight(1);
        PanelMenu1->hide();
        PanelMenu2->setFixedHeight(60);
        PanelMenu2->show();
        // The right pane lies outside the narrow window.
        MemoCID_R->hide();
    } else {
        PanelMenu1->setFixedHeight(34);
        PanelMenu1->show();
        PanelMenu2->setFixedHeight(1);
        PanelMenu2->hide();
        MemoCID_R->show();
    }
    PageControlMemo->setFixedWidth(l.narrow ? l.width - 8 : 455);
    for (QPushButton* b : {AdvSmoothButton1New, AdvSmoothButton2New})
        b->setText(QString::fromStdString(newCustomerCaptionA(s)));
    for (QPushButton* b : {AdvSmoothButton1Cop, AdvSmoothButton2Cop})
        b->setText(QString::fromStdString(newCustomerCaptionB(s)));
    // The sizes count the title bar; the window's own area is the rest.
    resize(l.width, l.height - 30);
}

void TFormSLCallerMain::StartSources(bool firstStart) {
    const CallerSettings& s = reception_.settings;
    const UnitType type = unitTypeOf(s.CIDIS);

    MemoCID_L->clear();
    leftPaneFresh_ = true;
    std::array<bool, kLastUnitPort> inUse{};
    for (int p = 0; p < kLastUnitPort; ++p) inUse[static_cast<std::size_t>(p)] = s.CIDP[static_cast<std::size_t>(p)];
    std::vector<std::pair<int, bool>> opened;
    try {
        if (StartUnitPorts) {
            opened = StartUnitPorts(type, s.MOSON, inUse);
        } else {
            ports_->setUnitType(type, s.MOSON);
            for (const auto& r : ports_->startPorts(inUse)) opened.emplace_back(r.port, r.opened);
        }
    } catch (const std::exception&) {
        opened.clear();  // reported below as ports that did not open
    }
    for (int p = kFirstUnitPort; p <= kLastUnitPort; ++p) {
        if (!inUse[static_cast<std::size_t>(p - 1)]) continue;
        bool ok = false;
        for (const auto& [port, isOpen] : opened)
            if (port == p) ok = isOpen;
        addLeftPaneLines(portStartLines(type, p, ok));
    }
    PageControlMemo->setCurrentIndex(0);
    startCallSources();

    // The start-up report goes only to a server the office named.
    if (OnFormPost) {
        if (auto post = startupReport(s, installationId, false, "", today())) {
            try {
                OnFormPost(*post);
            } catch (...) {
                // A failing report changes nothing.
            }
        }
    }

    if (firstStart && reception_.attached()) {
        LoadCallList();
        if (model_->size() > 0) ShowCall(showRequestOf(model_->row(model_->size() - 1), 'D'));
    }
}

void TFormSLCallerMain::StopSources() {
    stopCallSources();
    ports_->closeAll();
}

void TFormSLCallerMain::stopCallSources() {
    for (auto& src : sources_) {
        src->setEvents({});
        src->stop();
    }
    sources_.clear();
    updateSourcesLabel();
}

void TFormSLCallerMain::startCallSources() {
    stopCallSources();
    const CallerSettings& s = reception_.settings;
    bool anyPort = false;
    for (bool b : s.CIDP) anyPort = anyPort || b;
    // The units' calls keep their own way in (unitCall); the source shows their state.
    if (anyPort && !StartUnitPorts) sources_.push_back(std::make_unique<platform::SerialSource>(ports_));

    auto secret = [this](const std::string& key, const char* section, const char* iniKey) {
        const auto r = store::moveIniSecret(platform::secretStore(), key,
                                            userSettingsPath(programFolder_), section, iniKey, true);
        if (!r.ok() && r.status != store::SecretResult::Status::NotFound)
            addLeftPaneLines({r.error});
        return r.ok() ? r.value : std::string{};
    };
    try {
        const NetworkSourceSettings n = readNetworkSourceSettings(programFolder_);
        if (n.ncidUsed) sources_.push_back(std::make_unique<platform::NcidSource>(n.ncidHost, n.ncidPort));
        if (n.amiUsed)
            sources_.push_back(std::make_unique<platform::AmiSource>(
                n.amiHost, n.amiPort, n.amiUser, secret(kAmiSecretKey, "AMI", "Secret"),
                n.amiContext, n.amiDialContext, n.amiChannel));
        const KtSettings kt = readKtSettings(programFolder_);
        if (kt.used)
            sources_.push_back(std::make_unique<KtSource>(
                kt, secret(kKtPasswordKey, "KT", "UserPW"), makeKtControl()));
        const LgSettings lg = readLgSettings(programFolder_);
        if (lg.used) {
            std::array<std::string, kLgLines> pw;
            std::array<std::unique_ptr<LgControl>, kLgLines> controls;
            for (int k = 1; k <= kLgLines; ++k) {
                if (!lg.lines[static_cast<std::size_t>(k - 1)].used) continue;
                const std::string two = (k < 10 ? "0" : "") + std::to_string(k);
                pw[static_cast<std::size_t>(k - 1)] = secret(lgPasswordKey(k), "LGCEN", ("PW" + two).c_str());
                controls[static_cast<std::size_t>(k - 1)] = makeLgControl(k);
            }
            sources_.push_back(std::make_unique<LgSource>(lg, pw, std::move(controls)));
        }
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }

    for (auto& src : sources_) attachSource(*src);
    updateSourcesLabel();
}

void TFormSLCallerMain::attachSource(CallSource& src) {
    SourceEvents e;
    const bool serial = dynamic_cast<platform::SerialSource*>(&src) != nullptr;
    if (!serial) e.call = [this](const IncomingCall& c) { RecordCall(c); };
    e.sms = [this](const IncomingSms& m) { RecordSms(m); };
    e.replay = [this](const IncomingCall& c) { RecordReplay(c); };
    e.state = [this](const SourceStatus&) { updateSourcesLabel(); };
    src.setEvents(std::move(e));
    src.start();
    if (auto* lg = dynamic_cast<LgSource*>(&src)) addLeftPaneLines(lg->takeMessages());
}

void TFormSLCallerMain::addCallSource(std::unique_ptr<CallSource> source) {
    sources_.push_back(std::move(source));
    attachSource(*sources_.back());
    updateSourcesLabel();
}

void TFormSLCallerMain::RestartSources() {
    if (!restart_)
        restart_ = std::make_unique<SourceRestart>([this] {
            // Never from inside a source's own logout answer: the sources go.
            startPending_ = true;
            QTimer::singleShot(0, this, [this] {
                startPending_ = false;
                StartSources(false);
            });
        });
    if (restarting()) return;
    std::vector<CallSource*> list;
    for (auto& src : sources_) list.push_back(src.get());
    const auto nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    restart_->request(list, nowMs());
    if (restart_->busy())
        QTimer::singleShot(static_cast<int>(SourceRestart::kLogoutTimeoutMs) + 50, this,
                           [this, nowMs] { restart_->tick(nowMs()); });
}

QString TFormSLCallerMain::sourcesText() const {
    QStringList parts;
    for (const auto& src : sources_)
        parts << QString::fromStdString(sourceStatusLabel(src->name(), src->status()));
    return parts.join(QStringLiteral("   "));
}

void TFormSLCallerMain::updateSourcesLabel() {
    if (!LabelSources) return;
    LabelSources->setText(sourcesText());
    LabelSources->setVisible(!sources_.empty());
}

void TFormSLCallerMain::RecordReplay(const IncomingCall& call) {
    if (!reception_.attached()) return;
    BusyScope scope(busy_);
    try {
        if (auto o = recordReplay(reception_, call)) {
            if (o->result == CallOutcome::Result::Stored) model_->appendRow(o->row);
            if (!o->lookupError.empty()) reportError(QString::fromStdString(o->lookupError));
        }
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
}

bool TFormSLCallerMain::DialNumber(const std::string& number) {
    for (auto& src : sources_)
        if (src->capabilities().dial && src->status().state == SourceState::Connected &&
            src->dial(number))
            return true;
    const std::string link = telLink(number);
    return !link.empty() && QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
}

void TFormSLCallerMain::LoadCallList() {
    if (!reception_.attached()) return;
    BusyScope scope(busy_);
    try {
        model_->setRows(reception_.loadCallList());
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
        return;
    }
    fitColumns();
    if (model_->size() > 0) {
        setCurrentRow(model_->size() - 1);
        GridCID->setFocus();
    }
}

void TFormSLCallerMain::fitColumns() {
    // Fitted to the contents, never narrower than designed (a list that
    // starts empty still shows whole calls); the summary is kept short.
    static constexpr std::array<int, kCallListColumns> designed{
        40, 124, 110, 70, 130, 190, 70, 180, 100, 24, 24, 24, 200, 50};
    GridCID->resizeColumnsToContents();
    for (int c = 0; c < kCallListColumns; ++c)
        GridCID->setColumnWidth(c, std::max(GridCID->columnWidth(c), designed[static_cast<std::size_t>(c)]));
    if (GridCID->columnWidth(kMemoColumn) > 300) GridCID->setColumnWidth(kMemoColumn, 300);
}

int TFormSLCallerMain::currentRow() const {
    const QModelIndex i = GridCID->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFormSLCallerMain::setCurrentRow(int row) {
    GridCID->setCurrentIndex(model_->index(row, 1));
    // Down to the row, keeping the row numbers in sight.
    GridCID->scrollTo(model_->index(row, 0));
}

CallOutcome TFormSLCallerMain::RecordCall(const IncomingCall& call) {
    lastRecordError_.clear();
    if (!reception_.attached()) {
        lastRecordError_ = "the call log is not open";
        return {};
    }
    BusyScope scope(busy_);
    CallOutcome o;
    try {
        o = reception_.recordCall(call);
    } catch (const std::exception& e) {
        lastRecordError_ = e.what();
        reportError(QString::fromStdString(e.what()));
        return {};
    }
    switch (o.result) {
        case CallOutcome::Result::Stored:
            setCurrentRow(model_->appendRow(o.row));
            if (o.show) applyShow(*o.show);
            break;
        case CallOutcome::Result::Updated: {
            const int i = model_->findRecord(o.row.recno, 100);
            if (i >= 0) model_->setBuffered(i, o.row.buff);
            break;
        }
        case CallOutcome::Result::Known:
        case CallOutcome::Result::Discarded:
            break;
    }
    if (!o.lookupError.empty()) reportError(QString::fromStdString(o.lookupError));
    return o;
}

CallOutcome TFormSLCallerMain::RecordSms(const IncomingSms& sms) {
    lastRecordError_.clear();
    if (!reception_.attached()) {
        lastRecordError_ = "the call log is not open";
        return {};
    }
    BusyScope scope(busy_);
    CallOutcome o;
    try {
        o = reception_.recordSms(sms);
    } catch (const std::exception& e) {
        lastRecordError_ = e.what();
        reportError(QString::fromStdString(e.what()));
        return {};
    }
    if (o.result == CallOutcome::Result::Stored) {
        setCurrentRow(model_->appendRow(o.row));
        if (o.show) applyShow(*o.show);
    }
    if (!o.lookupError.empty()) reportError(QString::fromStdString(o.lookupError));
    return o;
}

void TFormSLCallerMain::ShowCall(const ShowRequest& request) {
    applyShow(showCall(request, reception_.settings));
}

void TFormSLCallerMain::applyShow(const ShowOutcome& o) {
    if (o.clipboard) QGuiApplication::clipboard()->setText(QString::fromStdString(*o.clipboard));

    // The panes: the previous one takes the current text, the current one the call.
    CallPanes panes;
    panes.current = currentPane()->toPlainText().toStdString();
    panes.previous = previousPane()->toPlainText().toStdString();
    panes.colour = paneColour_;
    panes.apply(o);
    paneColour_ = panes.colour;
    previousPane()->setPlainText(QString::fromStdString(panes.previous));
    currentPane()->setPlainText(shown(panes.current));
    setTextColour(currentPane(), paneColourOf(paneColour_));
    setTextColour(previousPane(), QColor(Qt::black));
    leftPaneFresh_ = false;  // lines added later go below the call
    if (!o.live) return;

    const CallerHost& host = reception_.host;
    if (o.bringUp) {
        emit applicationRestoreRequested();
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
    }
    if (o.autoClose && autoCloseCount() >= 1) {
        yn_->setCall(*o.autoClose, host.OnOrderOpen);
        yn_->show();
        yn_->raise();
    }
    if (o.popUp) big_->showCall(*o.popUp, host);
    if (o.away) {
        if (OnAwayNotice) {
            try {
                OnAwayNotice(*o.away);
            } catch (const std::exception& e) {
                reportError(QString::fromStdString(e.what()));
            }
        } else {
            addLeftPaneLines({awayNotSentLine(*o.away)});
        }
    }
    if (o.latest) {
        latest_ = *o.latest;
        if (host.SetHostButton) host.SetHostButton(o.buttonCaption);
        emit latestCallerChanged(QString::fromStdString(o.buttonCaption));
    }
}

CallOutcome TFormSLCallerMain::ringNumber(const QString& number, const QString& line) {
    IncomingCall c;
    c.port = 0;
    c.line = 0;
    c.lineName = line.trimmed().isEmpty() ? std::string(kTestLineName) : line.toStdString();
    c.number = number.toStdString();
    return RecordCall(c);
}

void TFormSLCallerMain::unitCall(int port, int line, const QString& number,
                                 const QString& dateTime, const QString& recordFlag) {
    IncomingCall c;
    c.port = port;
    c.line = line;
    c.buffered = recordFlag == QStringLiteral("B");
    c.number = number.toStdString();
    c.dateTime = dateTime.toStdString();
    RecordCall(c);
}

void TFormSLCallerMain::unitAnswered(int /*port*/, const QString& workingName) {
    PageControlMemo->setCurrentIndex(0);
    addLeftPaneLines(unitWorkingLines(workingName.toStdString(), now()));
}

void TFormSLCallerMain::addLeftPaneLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& l : lines) text << QString::fromStdString(l);
    if (leftPaneFresh_ || MemoCID_L->document()->isEmpty()) {
        // A cleared pane: the first line, empty or not, is line one.
        MemoCID_L->setPlainText(text.join(QLatin1Char('\n')));
        leftPaneFresh_ = false;
    } else {
        for (const QString& l : text) MemoCID_L->appendPlainText(l);
    }
}

void TFormSLCallerMain::pollNetwork() {
    if (!reception_.attached()) return;
    const bool was = busy_;
    busy_ = true;
    try {
        // What another PC changed in the current call (a customer found later).
        const int cur = currentRow();
        if (cur >= 0)
            if (auto rec = reception_.readRecord(model_->row(cur).recno)) model_->refreshRow(cur, *rec);
        for (const SharedCall& c : reception_.poll()) {
            if (c.show) applyShow(*c.show);
            setCurrentRow(model_->appendRow(c.row));
        }
    } catch (const std::exception&) {
        // A tick that cannot read the call log tries again on the next one.
    }
    busy_ = was;
}

void TFormSLCallerMain::networkTick() {
    // Only this window's own commands hold the poll back: a message box left
    // open elsewhere must not keep other PCs' calls from being listed.
    if (pauses_ > 0) return;
    pollNetwork();
}

void TFormSLCallerMain::pauseNetwork() {
    ++pauses_;
    timerNetwork_->stop();
}

void TFormSLCallerMain::resumeNetwork() {
    if (pauses_ > 0) --pauses_;
    if (pauses_ == 0 && shownOnce_) timerNetwork_->start();
}

bool TFormSLCallerMain::networkRunning() const { return timerNetwork_->isActive(); }

// ---------------------------------------------------------------- rows

void TFormSLCallerMain::refreshCall(const QString& serial) {
    if (!reception_.attached() || serial.trimmed().isEmpty()) return;
    const std::string wanted = trim(serial.toStdString());
    for (int i = model_->size() - 1; i >= 0; --i) {
        if (trim(model_->row(i).serial) != wanted) continue;
        const CallRow before = model_->row(i);
        try {
            if (auto rec = reception_.readRecord(model_->row(i).recno)) model_->refreshRow(i, *rec);
        } catch (const std::exception&) {
            // The next look at the shared call log reads it again.
        }
        refreshPaneOf(before, model_->row(i));
        return;
    }
}

void TFormSLCallerMain::refreshPaneOf(const CallRow& before, const CallRow& now) {
    // The pane still telling this call came from an unregistered number
    // shows the customer the call has been linked to since.
    const CallerHost& host = reception_.host;
    if (!before.memo.empty() || trim(now.custNo).empty() || !host.OnCallerLookup) return;
    const QString was = shown(paneText(before.stat, before.data, before.dateTime, before.memo));
    if (currentPane()->toPlainText() != was) return;
    const std::string digits = callerDigits(before.data);
    if (digits.empty()) return;
    try {
        const TCallerData c = host.OnCallerLookup(digits, reception_.settings.ADDNO);
        if (c.Info.empty()) return;
        currentPane()->setPlainText(shown(paneText(now.stat, now.data, now.dateTime, c.Info)));
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
}

void TFormSLCallerMain::reportError(const QString& text) {
    // Not modal: a call arriving from a port must not wait for the operator.
    auto* w = new qd::ui::MessageWindow(qd::ui::MessageWindow::Kind::Information, text, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(false);
    w->show();
}

void TFormSLCallerMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (folderExists(programLog_)) qd::ui::applyWindowColour(this, programLog_);
    updateCommandButtons();
    shownOnce_ = true;
    if (pauses_ == 0 && !timerNetwork_->isActive()) timerNetwork_->start();
}

void TFormSLCallerMain::closeEvent(QCloseEvent* event) {
    // Only hidden: the sources and the poll go on.
    if (folderExists(programLog_))
        qd::ui::saveWindowPosition(this, programLog_, kCallerPositionName);
    event->accept();
}

}  // namespace qd::cid::ui
