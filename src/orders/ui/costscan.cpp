#include "orders/ui/costscan.h"

#include "controls/ui/txedit.h"
#include "lists/routes.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/routeedit.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd::orders::ui {

using controls::TxEdit;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kPlace = "DRCostScanAuto";

}  // namespace

TFormDRCostScanAuto::TFormDRCostScanAuto(std::string programFolder, std::string dataFolder,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      programFolder_(std::move(programFolder)),
      programLog_(programLog(programFolder_)),
      dataFolder_(std::move(dataFolder)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("DRCostScanAuto");
    setWindowTitle(QStringLiteral(" 구간요금 테이블검색"));

    const auto makeEdit = [this](const char* name, const char* format, int width, bool hangul) {
        auto* e = new TxEdit(this);
        e->setObjectName(name);
        if (*format) e->setTextFormat(QString::fromLatin1(format));
        e->setImeMode(hangul ? TxEdit::ImeMode::Hangul : TxEdit::ImeMode::Alpha);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * width + 12);
        e->installEventFilter(this);
        return e;
    };
    xEditOrigin = makeEdit("xEditOrigin", "", 32, true);
    xEditOrigin->setMaxLength(kPlaceWidth);
    xEditDestination = makeEdit("xEditDestination", "", 32, true);
    xEditDestination->setMaxLength(kPlaceWidth);
    xEditDRA03 = makeEdit("xEditDRA03", "9,999", 6, false);
    xEditDRA04 = makeEdit("xEditDRA04", "9,999", 6, false);
    xEditDRA05 = makeEdit("xEditDRA05", "9,999,999", 9, false);
    xEditNewFare = makeEdit("xEditNewFare", "9,999,999", 9, false);
    for (TxEdit* e : {xEditDRA03, xEditDRA04, xEditDRA05}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setColor(QColor(235, 235, 235));
    }

    const auto caption = [this](const char* text, bool hot) {
        auto* l = new HotLabel(QString::fromUtf8(text), this);
        l->setHot(hot);
        return l;
    };
    HotLabel* captionOrigin = caption("*출발지이름", true);
    HotLabel* captionDestination = caption("*도착지이름", true);
    HotLabel* captionKm = caption("거리(Km)", true);
    HotLabel* captionMinutes = caption("소요(분)", true);
    HotLabel* captionFare = caption("요금(원)", true);
    for (HotLabel* l : {captionOrigin, captionKm, captionMinutes, captionFare})
        connect(l, &HotLabel::clicked, this, [this] { pickOrigin(false); });
    connect(captionDestination, &HotLabel::clicked, this, [this] { pickDestination(false); });

    LabelResult = new QLabel(this);
    LabelResult->setObjectName("LabelResult");
    BitBtnClose = new QPushButton(QStringLiteral("작업완료[Esc]"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setAutoDefault(false);
    BitBtnClose->setFocusPolicy(Qt::NoFocus);
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* grid = new QGridLayout;
    grid->addWidget(captionOrigin, 0, 0);
    grid->addWidget(xEditOrigin, 0, 1, 1, 5);
    grid->addWidget(captionDestination, 1, 0);
    grid->addWidget(xEditDestination, 1, 1, 1, 5);
    grid->addWidget(LabelResult, 2, 0, 1, 6);
    grid->addWidget(captionKm, 3, 0);
    grid->addWidget(xEditDRA03, 3, 1);
    grid->addWidget(captionMinutes, 3, 2);
    grid->addWidget(xEditDRA04, 3, 3);
    grid->addWidget(captionFare, 3, 4);
    grid->addWidget(xEditDRA05, 3, 5);
    grid->addWidget(new QLabel(QStringLiteral("변 경 후"), this), 4, 4);
    grid->addWidget(xEditNewFare, 4, 5);
    BitBtnRoutes = new QPushButton(QStringLiteral("구간요금 관리"), this);
    BitBtnRoutes->setObjectName("BitBtnRoutes");
    BitBtnRoutes->setAutoDefault(false);
    BitBtnRoutes->setFocusPolicy(Qt::NoFocus);
    BitBtnRoutes->setToolTip(QStringLiteral("구간을 추가하거나 고치거나 삭제합니다."));
    connect(BitBtnRoutes, &QPushButton::clicked, this, [this] { openRouteFares(place(), this); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnRoutes);
    buttons->addStretch();
    buttons->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

TFormDRCostScanAuto::~TFormDRCostScanAuto() = default;

PickPlace TFormDRCostScanAuto::place() const { return {dataFolder_, programLog_}; }

bool TFormDRCostScanAuto::start() {
    try {
        set_ = readTTSSet(programFolder_);
        openTable(dra_, TableId::RouteFares, dataFolder_, false);
        dra_.setOrder("DRA12");
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    xEditDestination->clear();
    xEditNewFare->setText(QStringLiteral("0"));
    qd::ui::restoreWindowPosition(this, programLog_, kPlace, 280, 350, false);
    started_ = true;
    if (set_.TSS_FromOk) {
        xEditOrigin->setText(q(trim(set_.TSS_From)));
        xEditDestination->setFocus();
    } else {
        xEditOrigin->clear();
        xEditOrigin->setFocus();
    }
    return true;
}

void TFormDRCostScanAuto::searchRoute() {
    const std::string origin = trim(xEditOrigin->text().toStdString());
    const std::string destination = trim(xEditDestination->text().toStdString());
    Route r;
    try {
        r = findRoute(dra_, origin, destination);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    if (r.found) {
        LabelResult->setText(q(r.DRA12 + kRouteArrow + r.DRA22));
        xEditDRA03->setText(q(std::to_string(r.DRA03)));
        xEditDRA04->setText(q(std::to_string(r.DRA04)));
        xEditDRA05->setText(q(std::to_string(r.DRA05)));
    } else {
        LabelResult->setText(QString::fromUtf8(kRouteMissingScan));
        for (TxEdit* e : {xEditDRA03, xEditDRA04, xEditDRA05}) e->setText(QStringLiteral("0"));
    }
    xEditNewFare->setText(xEditDRA05->text());
    QApplication::beep();
}

void TFormDRCostScanAuto::changeFare() {
    const long long fare = numberFromText(xEditDRA05->text().toStdString());
    const long long fresh = numberFromText(xEditNewFare->text().toStdString());
    if (fresh == fare) return;
    int written = 0;
    try {
        written = writeRouteFare(dra_, trim(xEditOrigin->text().toStdString()),
                                 trim(xEditDestination->text().toStdString()), fresh);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    if (written == 0) {
        // No route holds the fare: the shown fare stays what the table has.
        LabelResult->setText(QString::fromUtf8(kRouteMissingScan));
        xEditNewFare->setText(xEditDRA05->text());
        return;
    }
    xEditDRA05->setText(q(std::to_string(fresh)));
    xEditOrigin->setFocus();
    xEditOrigin->selectAll();
}

void TFormDRCostScanAuto::pickOrigin(bool filtered) {
    TFormDRDayAutoFrom w(place(), filtered ? trim(xEditOrigin->text().toStdString()) : "", this);
    if (w.tableEmpty()) {
        qd::ui::inform(emptyListText(QStringLiteral("구간요금")), this);
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    xEditOrigin->setText(q(w.chosen()));
    xEditDestination->setFocus();
}

void TFormDRCostScanAuto::pickDestination(bool filtered) {
    TFormDRDayAutoTo w(place(), trim(xEditOrigin->text().toStdString()),
                       filtered ? trim(xEditDestination->text().toStdString()) : "", this);
    if (w.tableEmpty()) {
        qd::ui::inform(emptyListText(QStringLiteral("구간요금")), this);
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    xEditDestination->setText(q(trim(w.chosen())));
    searchRoute();
    xEditNewFare->setFocus();
    xEditNewFare->selectAll();
}

bool TFormDRCostScanAuto::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == xEditOrigin) {
                pickOrigin(true);
                return true;
            }
            if (watched == xEditDestination) {
                pickDestination(true);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && started_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool moved = reason != Qt::ActiveWindowFocusReason &&
                           reason != Qt::PopupFocusReason;
        if (moved && watched == xEditDestination) searchRoute();
        if (moved && watched == xEditNewFare) changeFare();
    }
    return QWidget::eventFilter(watched, event);
}

void TFormDRCostScanAuto::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormDRCostScanAuto::closeEvent(QCloseEvent* event) {
    if (started_) qd::ui::saveWindowPosition(this, programLog_, kPlace);
    try {
        if (dra_.isOpen()) dra_.close();
    } catch (const std::exception&) {
    }
    started_ = false;
    event->accept();
}

TFormDRCostScanAuto* showFareSearch(QWidget* parent) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* open = qobject_cast<TFormDRCostScanAuto*>(w); open && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    const OrderWindowContext ctx = orderWindowContext();
    auto* w = new TFormDRCostScanAuto(ctx.programFolder, ctx.dataFolder, parent);
    return showStarted(w, w->start()) ? w : nullptr;
}

}  // namespace qd::orders::ui
