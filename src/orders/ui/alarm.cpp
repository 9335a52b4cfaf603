#include "orders/ui/alarm.h"

#include "orders/progress.h"
#include "orders/progress_apply.h"
#include "orders/progress_texts.h"
#include "lists/ui/picklist.h"
#include "store/folders.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<PickColumn> alarmColumns() {
    return {{QStringLiteral("TSD45"), QStringLiteral("알 람"), 50},
            {QStringLiteral("TSD44"), QStringLiteral("예 약"), 50},
            {QStringLiteral("TSD00"), QStringLiteral("접수번호"), 90},
            {QStringLiteral("TSD02"), QStringLiteral("고객명(상호)"), 120},
            {QStringLiteral("TSD11"), QStringLiteral("출 발 지"), 130},
            {QStringLiteral("TSD21"), QStringLiteral("도 착 지"), 130},
            {QStringLiteral("TSD05"), QStringLiteral("배달자명"), 70}};
}

}  // namespace

TFormTSDayAlarm::TFormTSDayAlarm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("TFormTSDayAlarm");
    setWindowTitle(QString::fromUtf8(kAlarmCaption));
    ButtonClock = new QPushButton(this);
    ButtonClock->setObjectName("ButtonClock");
    ButtonClock->setAutoDefault(false);
    GridAlarm = new QTableView(this);
    GridAlarm->setObjectName("GridAlarm");
    model_ = new PickListModel(alarmColumns(), this);
    GridAlarm->setModel(model_);
    GridAlarm->setItemDelegate(new qd::ui::GridAlignDelegate(GridAlarm));
    GridAlarm->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAlarm->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAlarm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAlarm->verticalHeader()->setVisible(false);
    GridAlarm->verticalHeader()->setDefaultSectionSize(20);
    const auto cols = alarmColumns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        GridAlarm->setColumnWidth(static_cast<int>(i), cols[i].width);
    BitBtnClose = new QPushButton(QStringLiteral("닫기[Esc]"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setAutoDefault(false);
    connect(ButtonClock, &QPushButton::clicked, this, [this] { setRunning(!running()); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(ButtonClock);
    top->addStretch();
    top->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(GridAlarm);
    resize(640, 260);

    timer_ = new QTimer(this);
    timer_->setInterval(kAlarmCheckMs);
    connect(timer_, &QTimer::timeout, this, &TFormTSDayAlarm::check);
    showClock();
}

TFormTSDayAlarm::~TFormTSDayAlarm() = default;

void TFormTSDayAlarm::attach(store::Table* alarmHandle, const std::string& programFolder,
                             const std::string& dataFolder, const Date& day, bool fullCommit) {
    alarm_ = alarmHandle;
    programFolder_ = programFolder;
    dataFolder_ = dataFolder;
    day_ = day;
    fullCommit_ = fullCommit;
    stampValid_ = false;
    if (!alarm_) return detach();
    try {
        readList();
    } catch (const std::exception&) {
        orders_.clear();
    }
    if (!stopped_ && isVisible()) timer_->start();
}

void TFormTSDayAlarm::detach() {
    alarm_ = nullptr;
    timer_->stop();
    orders_.clear();
    recNos_.clear();
    model_->setRows({});
    if (isVisible()) close();
}

bool TFormTSDayAlarm::running() const { return !stopped_; }

void TFormTSDayAlarm::setRunning(bool on) {
    stopped_ = !on;
    if (on && alarm_ && isVisible())
        timer_->start();
    else
        timer_->stop();
    showClock();
}

void TFormTSDayAlarm::showClock() {
    ButtonClock->setText(q(dateText(today()) + " " + nowTimeText(true)));
    ButtonClock->setStyleSheet(stopped_ ? QStringLiteral("color: red;") : QString());
}

void TFormTSDayAlarm::readList() {
    const std::uint64_t stamp = alarm_->changeStamp();
    if (stampValid_ && stamp == stamp_) return;
    stamp_ = stamp;
    stampValid_ = true;
    orders_.clear();
    recNos_.clear();
    alarm_->setFilter(kAlarmFilter);
    for (alarm_->goTop(); !alarm_->eof(); alarm_->skip(1)) {
        orders_.push_back(loadOrder(*alarm_));
        recNos_.push_back(alarm_->recNo());
    }
    alarm_->goTop();
    std::vector<QStringList> rows;
    for (const OrderRecord& o : orders_)
        rows.push_back({q(o.TSD45), q(o.TSD44), q(o.TSD00), q(trim(o.TSD02)), q(trim(o.TSD11)),
                        q(trim(o.TSD21)), q(trim(o.TSD05))});
    model_->setRows(std::move(rows));
}

void TFormTSDayAlarm::check() {
    showClock();
    if (!alarm_ || !alarm_->isOpen()) {
        detach();
        return;
    }
    // One question at a time, and none over another window's dialog: the
    // alarm asks again at the next check.
    if (asking_ || QApplication::activeModalWidget()) return;
    asking_ = true;
    try {
        readList();
        if (const auto ring = alarmToRing(orders_, nowTimeText())) {
            const OrderRecord o = orders_[*ring];
            const int recNo = recNos_[*ring];
            GridAlarm->selectRow(static_cast<int>(*ring));
            timer_->stop();
            const bool yes = qd::ui::ask(q(alarmQuestion(o)), this);
            if (yes && alarm_) {
                ProgressTables t(dataFolder_, day_, fullCommit_);
                t.dayOrders = alarm_;
                const ProgressResult r = clearAlarm(t, {{o.TSD00, recNo}, o.TSD45});
                if (!r.done() && r.outcome != Outcome::Changed && !r.message.empty())
                    qd::ui::inform(q(r.message), this);
                if (alarm_) readList();
            }
            if (alarm_ && !stopped_ && isVisible()) timer_->start();
        }
    } catch (const std::exception& e) {
        asking_ = false;
        qd::ui::inform(q(e.what()), this);
        return;
    }
    asking_ = false;
}

void TFormTSDayAlarm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const std::string log = programLog(programFolder_.empty() ? programFolder() : programFolder_);
    qd::ui::restoreWindowPosition(this, log, kAlarmPlace, 120, 200, false);
    qd::ui::applyGridLayout(GridAlarm, log, kAlarmPlace);
    showClock();
    if (alarm_ && !stopped_) timer_->start();
}

void TFormTSDayAlarm::keyPressEvent(QKeyEvent* event) {
    // As the button says: Esc closes the window (the list passes it on).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormTSDayAlarm::closeEvent(QCloseEvent* event) {
    const std::string log = programLog(programFolder_.empty() ? programFolder() : programFolder_);
    qd::ui::saveGridLayout(GridAlarm, log, kAlarmPlace);
    qd::ui::saveWindowPosition(this, log, kAlarmPlace);
    timer_->stop();
    QWidget::closeEvent(event);
}

}  // namespace qd::orders::ui
