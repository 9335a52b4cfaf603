#include "calendar/ui/calendar_window.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vector>

#include "calendar/lunar.h"
#include "store/folders.h"
#include "store/winsettings.h"

namespace qd::ui {

namespace {

constexpr int kMinYear = 1000;
constexpr int kMaxYear = 9999;
const char* const kWeekHeads[7] = {"月", "火", "水", "木", "金", "土", "日"};

Date clampToRange(const Date& d) {
    if (d.year < kMinYear) return {kMinYear, 1, 1};
    if (d.year > kMaxYear) return {kMaxYear, 12, 31};
    return d;
}

// Day of a month, the month's last day when the month is shorter.
Date withDay(int year, int month, int day) {
    int last = daysInMonth(year, month);
    return {year, month, day > last ? last : day};
}

QString lunarLabelOf(const Date& day) {
    auto lunar = solarToLunar(day);
    if (!lunar) return QString::fromStdString(LunarResult{LunarStatus::OutOfRange, {}, false}.message());
    return QString::fromStdString(lunarLabel(*lunar));
}

QString cycleLabelOf(const Date& day) {
    auto lunar = solarToLunar(day);
    return lunar ? QString::fromStdString(cycleLabel(lunar->year)) : QString();
}

std::string positionLog() {
    std::string folder = programFolder();
    return folder.empty() ? std::string() : programLog(folder);
}

}  // namespace

TFormSLCalendar::TFormSLCalendar(const Date& start, QWidget* parent) : QDialog(parent) {
    setObjectName("TFormSLCalendar");
    setWindowTitle(QString::fromUtf8(kCalendarCaption));

    SpinEditYear = new QSpinBox(this);
    SpinEditYear->setObjectName("SpinEditYear");
    SpinEditYear->setRange(kMinYear, kMaxYear);
    SpinEditYear->setSuffix(QStringLiteral(" 년"));
    SpinEditYear->setKeyboardTracking(false);
    SpinEditMonth = new QSpinBox(this);
    SpinEditMonth->setObjectName("SpinEditMonth");
    SpinEditMonth->setRange(0, 13);  // 13 and 0 step into the next / previous year
    SpinEditMonth->setSuffix(QStringLiteral(" 월"));
    SpinEditMonth->setKeyboardTracking(false);

    LabelSolar = new QLabel(this);
    LabelSolar->setObjectName("LabelSolar");
    LabelSolar->setAlignment(Qt::AlignCenter);
    QFont big = LabelSolar->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    LabelSolar->setFont(big);

    auto* top = new QHBoxLayout;
    top->addWidget(SpinEditYear);
    top->addWidget(SpinEditMonth);
    top->addStretch(1);
    top->addWidget(LabelSolar);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int c = 0; c < 7; ++c) {
        auto* head = new QLabel(QString::fromUtf8(kWeekHeads[c]), this);
        head->setAlignment(Qt::AlignCenter);
        if (c == 6) head->setStyleSheet("color: #c00000;");
        grid->addWidget(head, 0, c);
    }
    for (int i = 0; i < 42; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("ButtonDay%1").arg(i + 1));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(38, 28);
        grid->addWidget(b, 1 + i / 7, i % 7);
        connect(b, &QPushButton::clicked, this, [this, i] { setCurrentDay(cellDay(i)); });
        ButtonDays[static_cast<std::size_t>(i)] = b;
    }

    LabelLunar = new QLabel(this);
    LabelLunar->setObjectName("LabelLunar");
    LabelLunar->setAlignment(Qt::AlignCenter);
    LabelCycle = new QLabel(this);
    LabelCycle->setObjectName("LabelCycle");
    LabelCycle->setAlignment(Qt::AlignCenter);

    BitBtnOK = new QPushButton(QStringLiteral("선택[F12]"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setAutoDefault(false);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(grid);
    main->addWidget(LabelLunar);
    main->addWidget(LabelCycle);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpinEditYear, &QSpinBox::valueChanged, this, &TFormSLCalendar::yearChosen);
    connect(SpinEditMonth, &QSpinBox::valueChanged, this, &TFormSLCalendar::monthChosen);

    // The keys of the window work wherever the focus is.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    setCurrentDay(isValidDate(start) ? start : today());

    if (std::string log = positionLog(); !log.empty()) {
        if (auto p = readPosition(log, kCalendarPositionName, 100, 100)) {
            std::vector<ScreenArea> screens;
            for (const QScreen* s : QGuiApplication::screens()) {
                QRect g = s->availableGeometry();
                screens.push_back({g.x(), g.y(), g.width(), g.height()});
            }
            keepOnScreen(*p, screens);
            move(p->left, p->top);
        }
    }
}

Date TFormSLCalendar::cellDay(int cell) const { return addDays(firstCell_, cell); }

void TFormSLCalendar::setCurrentDay(const Date& day) {
    current_ = clampToRange(isValidDate(day) ? day : today());
    showMonth();
}

void TFormSLCalendar::showMonth() {
    showing_ = true;
    {
        QSignalBlocker by(SpinEditYear), bm(SpinEditMonth);
        SpinEditYear->setValue(current_.year);
        SpinEditMonth->setValue(current_.month);
    }
    // The 1st of the month sits in the first row under its weekday.
    Date first{current_.year, current_.month, 1};
    int mondayOffset = (weekdayOf(first) + 5) % 7;  // Monday 0 .. Sunday 6
    firstCell_ = addDays(first, -mondayOffset);
    for (int i = 0; i < 42; ++i) {
        Date d = cellDay(i);
        auto* b = ButtonDays[static_cast<std::size_t>(i)];
        b->setText(QString::number(d.day));
        bool inMonth = d.month == current_.month && d.year == current_.year;
        b->setEnabled(inMonth);
        QString colour = (inMonth && d == current_) ? "yellow" : "white";
        QString text = !inMonth ? "#a0a0a0" : (i % 7 == 6 ? "#c00000" : "black");
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                        "border: 1px solid #b0b0b0; }")
                             .arg(colour, text));
    }
    LabelSolar->setText(QString::fromStdString(dateText(current_)));
    LabelLunar->setText(lunarLabelOf(current_));
    LabelCycle->setText(cycleLabelOf(current_));
    showing_ = false;
}

void TFormSLCalendar::moveDays(long days) { setCurrentDay(addDays(current_, days)); }

void TFormSLCalendar::yearChosen(int year) {
    if (showing_) return;
    setCurrentDay(withDay(year, current_.month, current_.day));
}

void TFormSLCalendar::monthChosen(int month) {
    if (showing_) return;
    int year = current_.year;
    if (month > 12) {
        month = 1;
        ++year;
    } else if (month < 1) {
        month = 12;
        --year;
    }
    setCurrentDay(clampToRange(withDay(year, month, current_.day)));
}

bool TFormSLCalendar::handleKey(int key) {
    switch (key) {
    case Qt::Key_Left: moveDays(-1); return true;
    case Qt::Key_Right: moveDays(1); return true;
    case Qt::Key_Up: moveDays(-7); return true;
    case Qt::Key_Down: moveDays(7); return true;
    case Qt::Key_F12: accept(); return true;
    default: return false;
    }
}

bool TFormSLCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier)
            if (handleKey(k->key())) return true;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 42; ++i) {
            if (watched == ButtonDays[static_cast<std::size_t>(i)] &&
                ButtonDays[static_cast<std::size_t>(i)]->isEnabled()) {
                setCurrentDay(cellDay(i));
                accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSLCalendar::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event->key())) return;
    QDialog::keyPressEvent(event);  // Enter chooses, Esc cancels
}

void TFormSLCalendar::done(int result) {
    if (std::string log = positionLog(); !log.empty()) {
        try {
            savePosition(log, kCalendarPositionName, y(), x(), height(), width());
        } catch (const std::exception&) {
            // the place is only a convenience; closing goes on
        }
    }
    QDialog::done(result);
}

std::optional<std::string> PickDate(QWidget* parent, std::string_view text) {
    TFormSLCalendar window(dateFromText(text), parent);
    if (window.exec() != QDialog::Accepted) return std::nullopt;
    return dateText(window.currentDay());
}

}  // namespace qd::ui
