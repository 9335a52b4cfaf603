#include "orders/ui/progress_dialogs.h"

#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "orders/dispatch.h"
#include "orders/progress.h"
#include "orders/settings.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/winsettings.h"
#include "orders/ui/daymenu.h"
#include "store/ui/buttons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qd::orders::ui {

using controls::TxEdit;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

const QColor kReadOnlyColour(235, 235, 235);

TxEdit* makeEdit(QWidget* parent, const char* name, const QString& format, int columns,
                 TxEdit::ImeMode ime = TxEdit::ImeMode::Alpha) {
    auto* e = new TxEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (!format.isEmpty()) e->setTextFormat(format);
    e->setImeMode(ime);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * columns + 14);
    return e;
}

void readOnly(TxEdit* e) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setColor(kReadOnlyColour);
}

QLabel* plainLabel(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

// The value of an edit with an input picture: "" when nothing was typed.
std::string pictureValue(const QString& text) {
    const std::string t = s(text);
    for (char c : t)
        if (std::isdigit(static_cast<unsigned char>(c))) return trim(t);
    return {};
}

// "HH:MM" with hours below 24 and minutes below 60.
bool validTime(const std::string& t) {
    if (t.size() != 5 || t[2] != ':') return false;
    for (int i : {0, 1, 3, 4})
        if (!std::isdigit(static_cast<unsigned char>(t[static_cast<std::size_t>(i)]))) return false;
    return std::stoi(t.substr(0, 2)) < 24 && std::stoi(t.substr(3, 2)) < 60;
}

// "YYYY.MM.DD" that names a day.
bool validDate(const std::string& t) {
    if (t.size() != 10 || t[4] != '.' || t[7] != '.') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(t[static_cast<std::size_t>(i)]))) return false;
    const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(5, 2)),
              d = std::stoi(t.substr(8, 2));
    return y > 1900 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

HotLabel* hotLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new HotLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setHot(true);
    return l;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> pickDriver(const DriverPicker& picker,
                                                              const PickPlace& place,
                                                              QWidget* parent,
                                                              const std::string& text) {
    if (picker) return picker(parent, text);
    DriverListWindow w(place, text, parent);
    if (w.tableEmpty()) {
        qd::ui::inform(emptyListText(QStringLiteral("배달자")), parent);
        return std::nullopt;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 2) return std::nullopt;
    return std::make_pair(w.chosen()[0], w.chosen()[1]);
}

long long lastDispatchAllowance(const std::string& programLog) {
    const std::string v = readOption(programLog, "TSDayBD", "VAL08", "0");
    return v == "_" ? 0 : numberFromText(v);
}

bool completionTextWanted(const std::string& programFolder) {
    return ini::readValue(ttsSetPath(programFolder), "TSDayBDEnd", "SMSOK", "N") == "Y";
}

// ---- dispatch dialog ----

TFormTSDayBD::TFormTSDayBD(const OrderRecord& order, const std::string& programFolder,
                           const PickPlace& place, DriverPicker picker, QWidget* parent)
    : QDialog(parent),
      order_(order),
      programFolder_(programFolder),
      programLog_(programLog(programFolder)),
      place_(place),
      picker_(std::move(picker)) {
    setObjectName("TFormTSDayBD");
    setWindowTitle(QString::fromUtf8(kDispatchDialogCaption));
    try {
        settings_ = readDispatchDialogSettings(programFolder_);
    } catch (const std::exception&) {
        settings_ = {};
    }

    StaticTextTSD05 = hotLabel(this, "StaticTextTSD05", QStringLiteral(" *배달자명"));
    StaticTextTSD35 = hotLabel(this, "StaticTextTSD35", QStringLiteral("  휴 대 폰"));
    StaticTextTSD09 = hotLabel(this, "StaticTextTSD09", QStringLiteral(" *지급일자"));
    xEditTSD05 = makeEdit(this, "xEditTSD05", {}, 12, TxEdit::ImeMode::Hangul);
    xEditTSD05->setMaxLength(10);
    xEditTSD35 = makeEdit(this, "xEditTSD35", {}, 15);
    xEditTSD35->setMaxLength(14);
    xEditTSD08 = makeEdit(this, "xEditTSD08", QStringLiteral("9,999,999"), 10);
    xEditTSD09 = makeEdit(this, "xEditTSD09", QStringLiteral("9999.99.99"), 11);
    xEditTSD10 = makeEdit(this, "xEditTSD10", QStringLiteral("9,999,999"), 10);
    readOnly(xEditTSD10);
    for (TxEdit* e : {xEditTSD05, xEditTSD35, xEditTSD09}) e->installEventFilter(this);

    xEditTSD05->setText(q(trim(order.TSD05)));
    showMobile(order.TSD35);
    long long last = 0;
    try {
        last = lastDispatchAllowance(programLog_);
    } catch (const std::exception&) {
    }
    xEditTSD08->setText(q(std::to_string(dialogAllowance(order.TSD08, order.TSD10, settings_, last))));
    xEditTSD09->setText(q(order.TSD09));
    xEditTSD10->setText(q(std::to_string(order.TSD10)));

    BitBtnSet = qd::ui::namedButton(this, "BitBtnSet", QStringLiteral("환경설정"));
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    connect(StaticTextTSD05, &HotLabel::clicked, this, [this] { pick({}); });
    connect(StaticTextTSD35, &HotLabel::clicked, this, [this] { pick({}); });
    connect(StaticTextTSD09, &HotLabel::clicked, this, [this] { pickDate(); });
    connect(BitBtnSet, &QPushButton::clicked, this, [this] {
        TFormTSDayBDSet w(programFolder_, this);
        if (w.exec() != QDialog::Accepted) return;
        try {
            settings_ = readDispatchDialogSettings(programFolder_);
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    });
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* order_box = new QGroupBox(q(" " + order.TSD00 + "  " + trim(order.TSD02) + " "), this);
    auto* g = new QGridLayout(order_box);
    g->addWidget(plainLabel(order_box, QStringLiteral("출 발 지")), 0, 0);
    g->addWidget(plainLabel(order_box, q(trim(order.TSD11))), 0, 1);
    g->addWidget(plainLabel(order_box, QStringLiteral("도 착 지")), 1, 0);
    g->addWidget(plainLabel(order_box, q(trim(order.TSD21))), 1, 1);
    auto* form = new QGridLayout;
    form->addWidget(StaticTextTSD05, 0, 0);
    form->addWidget(xEditTSD05, 0, 1);
    form->addWidget(StaticTextTSD35, 1, 0);
    form->addWidget(xEditTSD35, 1, 1);
    form->addWidget(plainLabel(this, QStringLiteral("  배달수당")), 2, 0);
    form->addWidget(xEditTSD08, 2, 1);
    form->addWidget(StaticTextTSD09, 3, 0);
    form->addWidget(xEditTSD09, 3, 1);
    form->addWidget(plainLabel(this, QStringLiteral("  배달운임")), 4, 0);
    form->addWidget(xEditTSD10, 4, 1);
    form->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnSet);
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(order_box);
    main->addLayout(form);
    main->addLayout(buttons);
}

std::string TFormTSDayBD::driver() const { return trim(s(xEditTSD05->text())); }
std::string TFormTSDayBD::mobile() const {
    return trim(phoneToStore(s(xEditTSD35->text()), shownMobile_));
}

void TFormTSDayBD::showMobile(const std::string& stored) {
    shownMobile_ = stored;
    xEditTSD35->setText(q(displayPhone(stored)));
}
long long TFormTSDayBD::allowance() const { return numberFromText(s(xEditTSD08->text())); }
std::string TFormTSDayBD::payDate() const { return pictureValue(xEditTSD09->text()); }

void TFormTSDayBD::pick(const std::string& text) {
    const auto chosen = pickDriver(picker_, place_, this, text);
    if (!chosen) return;
    xEditTSD05->setText(q(trim(chosen->first)));
    showMobile(chosen->second);
    xEditTSD08->setFocus();
}

void TFormTSDayBD::pickDate() {
    if (auto d = qd::ui::PickDate(this, payDate())) xEditTSD09->setText(q(*d));
}

void TFormTSDayBD::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    xEditTSD05->setFocus();
    const bool hasDriver = !trim(order_.TSD05).empty();
    if (hasDriver ? settings_.pickWhenDriver : settings_.pickWhenNoDriver)
        QTimer::singleShot(0, this, [this] { pick({}); });
}

void TFormTSDayBD::accept() {
    // Checked where it is typed: a date no correction of the order would take.
    if (!isAllowancePayDate(payDate())) {
        qd::ui::inform(QString::fromUtf8(kBadPayDateMessage), this);
        xEditTSD09->setFocus();
        xEditTSD09->selectAll();
        return;
    }
    QDialog::accept();
}

void TFormTSDayBD::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(event);
}

bool TFormTSDayBD::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == xEditTSD05) {
            pick(driver());
            return true;
        }
        if (enter && watched == xEditTSD09 && payDate().empty()) {
            pickDate();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == xEditTSD35) {
        const std::string m = mobile();
        if (q(displayPhone(m)) != xEditTSD35->text()) showMobile(m);
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSDayBD::done(int result) {
    try {
        writeOption(programLog_, "TSDayBD", "VAL08", std::to_string(allowance()));
    } catch (const std::exception&) {
        // The allowance entered last is a convenience; the dispatch goes on.
    }
    QDialog::done(result);
}

// ---- dispatch dialog settings ----

TFormTSDayBDSet::TFormTSDayBDSet(const std::string& programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(programFolder) {
    setObjectName("TFormTSDayBDSet");
    setWindowTitle(QString::fromUtf8(kDispatchSettingsCaption));
    DispatchDialogSettings st;
    try {
        st = readDispatchDialogSettings(programFolder_);
    } catch (const std::exception&) {
    }
    auto box = [this](const char* name, const QString& text, bool on) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        return c;
    };
    CheckBoxTSD05 = box("CheckBoxTSD05",
                        QStringLiteral("1. 배달자 지정시에 배달자명을 클릭하지 않아도 배달자선택 "
                                       "화면이 바로 나타나게 합니다. "),
                        st.pickWhenNoDriver);
    CheckBoxRSD05 = box("CheckBoxRSD05",
                        QStringLiteral("2. 배달자 변경시에 배달자명을 클릭하지 않아도 배달자선택 "
                                       "화면이 바로 나타나게 합니다. "),
                        st.pickWhenDriver);
    CheckBoxTSD08 = box("CheckBoxTSD08",
                        QStringLiteral("3. 마지막에 입력한 배달수당이 다음 처리화면에서도 "
                                       "나타나게 합니다."),
                        st.lastAllowance);
    xEditVAL10 = makeEdit(this, "xEditVAL10", QStringLiteral("999"), 4);
    xEditVAL10->setText(q(std::to_string(st.percent)));
    CheckBoxTSD10 = box("CheckBoxTSD10", QStringLiteral("4. 배달수당을 배달운임의"), st.percentOfFare);
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* percent = new QHBoxLayout;
    percent->addWidget(CheckBoxTSD10);
    percent->addWidget(xEditVAL10);
    percent->addWidget(plainLabel(this, QStringLiteral("%로 지정합니다.  이 옵션을 선택하면 3번은 무시됩니다")));
    percent->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(CheckBoxTSD05);
    main->addWidget(CheckBoxRSD05);
    main->addWidget(CheckBoxTSD08);
    main->addLayout(percent);
    main->addLayout(buttons);
}

void TFormTSDayBDSet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(event);
}

void TFormTSDayBDSet::done(int result) {
    if (result == QDialog::Accepted) {
        const auto yn = [](QCheckBox* c) { return std::string(c->isChecked() ? "Y" : "N"); };
        const std::string percent = std::to_string(numberFromText(s(xEditVAL10->text())));
        try {
            ini::update(ttsSetPath(programFolder_), [&](ini::IniFile& f) {
                f.setValue("TSDayBD", "TSD05", yn(CheckBoxTSD05));
                f.setValue("TSDayBD", "RSD05", yn(CheckBoxRSD05));
                f.setValue("TSDayBD", "TSD08", yn(CheckBoxTSD08));
                f.setValue("TSDayBD", "TSD10", yn(CheckBoxTSD10));
                f.setValue("TSDayBD", "VAL10", percent);
            });
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
            return;
        }
    }
    QDialog::done(result);
}

// ---- pickup ----

TFormTSDayPic::TFormTSDayPic(const OrderRecord& order, const std::string& now, QWidget* parent)
    : QDialog(parent) {
    setObjectName("TFormTSDayPic");
    setWindowTitle(QString::fromUtf8(kPickupCaption));
    xEditTSD34 = makeEdit(this, "xEditTSD34", QStringLiteral("99:99"), 6);
    xEditTSD34->setText(q(pickupStartTime(order, now)));
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* g = new QGridLayout;
    g->addWidget(plainLabel(this, QStringLiteral("접수번호")), 0, 0);
    g->addWidget(plainLabel(this, q(order.TSD00 + "  " + trim(order.TSD02))), 0, 1);
    g->addWidget(plainLabel(this, QStringLiteral("출 발 지")), 1, 0);
    g->addWidget(plainLabel(this, q(trim(order.TSD11))), 1, 1);
    g->addWidget(plainLabel(this, QStringLiteral("배달자명")), 2, 0);
    g->addWidget(plainLabel(this, q(trim(order.TSD05))), 2, 1);
    g->addWidget(plainLabel(this, QStringLiteral("픽업시간")), 3, 0);
    g->addWidget(xEditTSD34, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);
}

std::string TFormTSDayPic::time() const { return pictureValue(xEditTSD34->text()); }

void TFormTSDayPic::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(event);
}

// ---- completion ----

TFormTSDayBDEnd::TFormTSDayBDEnd(const OrderRecord& order, const std::string& today,
                                 const std::string& now, const std::string& programFolder,
                                 QWidget* parent)
    : QDialog(parent), programFolder_(programFolder) {
    setObjectName("TFormTSDayBDEnd");
    setWindowTitle(QString::fromUtf8(kCompletionCaption));
    const QString fare = q(trim(formatPicture(std::to_string(order.TSD10), "9,999,999")));
    LabelFare = new QLabel(fare, this);
    LabelFare->setObjectName("LabelFare");
    LabelDriver = new QLabel(q(trim(order.TSD05)), this);
    LabelDriver->setObjectName("LabelDriver");
    StaticTextTSD06 = hotLabel(this, "StaticTextTSD06", QStringLiteral("*배달일자"));
    xEditTSD06 = makeEdit(this, "xEditTSD06", QStringLiteral("9999.99.99"), 11);
    xEditTSD07 = makeEdit(this, "xEditTSD07", QStringLiteral("99:99"), 6);
    xEditTSD39 = makeEdit(this, "xEditTSD39", QStringLiteral("9,999,999"), 10);
    xEditTSD06->setText(q(today));
    xEditTSD07->setText(q(now));
    xEditTSD39->setText(QStringLiteral("0"));
    xEditTSD06->installEventFilter(this);
    BitBtnFare = qd::ui::namedButton(this, "BitBtnFare", fare);
    BitBtnZero = qd::ui::namedButton(this, "BitBtnZero", QStringLiteral("0"));
    CheckBoxSMS = new QCheckBox(QString::fromUtf8(kCompletionTextCaption), this);
    CheckBoxSMS->setObjectName("CheckBoxSMS");
    CheckBoxSMS->setChecked(completionTextWanted(programFolder_));
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    const long long fareValue = order.TSD10;
    connect(BitBtnFare, &QPushButton::clicked, this,
            [this, fareValue] { xEditTSD39->setText(q(std::to_string(fareValue))); });
    connect(BitBtnZero, &QPushButton::clicked, this,
            [this] { xEditTSD39->setText(QStringLiteral("0")); });
    connect(StaticTextTSD06, &HotLabel::clicked, this, [this] { pickDate(); });
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* g = new QGridLayout;
    g->addWidget(plainLabel(this, QStringLiteral("접수번호")), 0, 0);
    g->addWidget(plainLabel(this, q(order.TSD00 + "  " + trim(order.TSD02))), 0, 1, 1, 3);
    g->addWidget(plainLabel(this, QStringLiteral("배달운임")), 1, 0);
    g->addWidget(LabelFare, 1, 1);
    g->addWidget(plainLabel(this, QStringLiteral("배달자명")), 1, 2);
    g->addWidget(LabelDriver, 1, 3);
    g->addWidget(StaticTextTSD06, 2, 0);
    g->addWidget(xEditTSD06, 2, 1);
    g->addWidget(plainLabel(this, QStringLiteral("배달시간")), 2, 2);
    g->addWidget(xEditTSD07, 2, 3);
    g->addWidget(plainLabel(this, QStringLiteral("미 수 금")), 3, 0);
    g->addWidget(xEditTSD39, 3, 1);
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(BitBtnFare);
    amounts->addWidget(BitBtnZero);
    g->addLayout(amounts, 3, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addWidget(CheckBoxSMS);
    main->addLayout(buttons);
    xEditTSD39->setFocus();
}

std::string TFormTSDayBDEnd::date() const { return pictureValue(xEditTSD06->text()); }
std::string TFormTSDayBDEnd::time() const { return pictureValue(xEditTSD07->text()); }
long long TFormTSDayBDEnd::receivable() const { return numberFromText(s(xEditTSD39->text())); }
bool TFormTSDayBDEnd::textWanted() const { return CheckBoxSMS->isChecked(); }

void TFormTSDayBDEnd::pickDate() {
    if (auto d = qd::ui::PickDate(this, date())) xEditTSD06->setText(q(*d));
}

void TFormTSDayBDEnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(event);
}

bool TFormTSDayBDEnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == xEditTSD06 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && date().empty()) {
            pickDate();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSDayBDEnd::done(int result) {
    if (result == QDialog::Accepted) {
        // A delivery is written only with a day, a time and a receivable that
        // can be owed: a blank time would leave the order undelivered with
        // its receivable already on the customer's balance.
        if (!validDate(date())) {
            qd::ui::inform(QStringLiteral("배달일자를 다시 입력하세요."), this);
            xEditTSD06->setFocus();
            return;
        }
        if (!validTime(time())) {
            qd::ui::inform(QStringLiteral("배달시간을 다시 입력하세요."), this);
            xEditTSD07->setFocus();
            return;
        }
        if (receivable() < 0) {
            qd::ui::inform(QString::fromUtf8(kNegativeReceivableMessage), this);
            xEditTSD39->setFocus();
            return;
        }
    }
    try {
        ini::writeValue(ttsSetPath(programFolder_), "TSDayBDEnd", "SMSOK",
                        CheckBoxSMS->isChecked() ? "Y" : "N");
    } catch (const std::exception&) {
        // Only the check box's memory is lost.
    }
    QDialog::done(result);
}

// ---- pending send work ----

TFormTSDaySend::TFormTSDaySend(const OrderRecord& o, QWidget* parent) : QDialog(parent) {
    setObjectName("TFormTSDaySend");
    setWindowTitle(QString::fromUtf8(kSendWorkCaption));
    RadioConfirm = new QRadioButton(QStringLiteral("확인배차"), this);
    RadioText = new QRadioButton(QStringLiteral("문자전송"), this);
    RadioLabel = new QRadioButton(QStringLiteral("라벨출력"), this);
    RadioConfirm->setObjectName("RadioConfirm");
    RadioText->setObjectName("RadioText");
    RadioLabel->setObjectName("RadioLabel");
    const std::string c = sendWorkChoice(o);
    (c == "2" ? RadioText : c == "3" ? RadioLabel : RadioConfirm)->setChecked(true);
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("작업[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* g = new QGridLayout;
    int r = 0;
    const auto line = [&](const QString& caption, const std::string& value) {
        g->addWidget(plainLabel(this, caption), r, 0);
        g->addWidget(plainLabel(this, q(trim(value))), r++, 1);
    };
    line(QStringLiteral("고 객 명"), o.TSD02);
    line(QStringLiteral("부 서 명"), o.TSD43);
    line(QStringLiteral("출 발 지"), trim(o.TSD11) + " " + trim(o.TSD12));
    line(QStringLiteral("도 착 지"), trim(o.TSD21) + " " + trim(o.TSD22));
    line(QStringLiteral("배달자명"), o.TSD05);
    line(QStringLiteral("휴 대 폰"), o.TSD35);
    line(QStringLiteral("배달운임"), trim(formatPicture(std::to_string(o.TSD10), "9,999,999")));
    line(QStringLiteral("배차메모"), o.TSD46);
    auto* choices = new QHBoxLayout;
    choices->addWidget(RadioConfirm);
    choices->addWidget(RadioText);
    choices->addWidget(RadioLabel);
    choices->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(choices);
    main->addLayout(buttons);
}

std::string TFormTSDaySend::choice() const {
    if (RadioText->isChecked()) return "2";
    if (RadioLabel->isChecked()) return "3";
    return "1";
}

void TFormTSDaySend::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(event);
}

}  // namespace qd::orders::ui
