#include "cid/ui/callerset.h"

#include "cid/carrier_sources.h"
#include "cid/ui/serial_portset.h"
#include "controls/ui/txedit.h"
#include "platform/secret_stores.h"
#include "store/folders.h"
#include "store/rights.h"
#include "store/serial_ports.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace qd::cid::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
std::string twoDigits(int n) { return numberText(n, 2, '0'); }

// Shown in the password fields that hold a kept password.
const char* kKeptPassword = "저장되어 있음 (새로 입력하면 바뀜)";
const char* kNoPassword = "저장된 비밀번호 없음";

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    return b;
}

controls::TxEdit* edit(QWidget* parent, const QString& name, int width,
                       controls::TxEdit::ImeMode ime = controls::TxEdit::ImeMode::Alpha) {
    auto* e = new controls::TxEdit(parent);
    e->setObjectName(name);
    e->setImeMode(ime);
    if (width > 0) e->setFixedWidth(width);
    return e;
}

controls::TxEdit* passwordEdit(QWidget* parent, const QString& name, int width) {
    auto* e = edit(parent, name, width);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// A page: its items one under the other, pushed to the top.
QVBoxLayout* pageLayout(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(10, 8, 6, 6);
    v->setSpacing(8);
    return v;
}

QLabel* note(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 160));
    l->setPalette(p);
    return l;
}

// A command of the carriers' own component: greyed, saying why.
QPushButton* unavailableButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setEnabled(false);
    b->setToolTip(QString::fromUtf8(kServiceUnavailable));
    b->setAutoDefault(false);
    return b;
}

std::optional<std::string> typed(const controls::TxEdit* e) {
    const QString t = e->text();
    if (t.isEmpty()) return std::nullopt;
    return s(t);
}

}  // namespace

bool openCallerSettings(QWidget* parent, const CallerSetPlace& place) {
    TFormSLCallerSet w(place, parent);
    return w.exec() == QDialog::Accepted;
}

TFormSLCallerSet::TFormSLCallerSet(CallerSetPlace place, QWidget* parent)
    : QDialog(parent),
      place_(std::move(place)),
      programLog_(programLog(place_.programFolder)),
      secrets_(place_.secrets ? *place_.secrets : platform::secretStore()) {
    setWindowTitle(QStringLiteral(" 환경설정"));
    mayChange_ = hasRight(Right::Sup, programLog_,
                          place_.dataFolder.empty() ? std::string{} : dataLog(place_.dataFolder));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(pageBasicA(), QStringLiteral(" 1.기본설정A "));
    PageControl1->addTab(pageBasicB(), QStringLiteral(" 2.기본설정B "));
    PageControl1->addTab(pageUnit(), QStringLiteral(" 3.단말기 모델 "));
    PageControl1->addTab(pagePorts(), QStringLiteral(" 4.통신포트 "));
    PageControl1->addTab(pageKt(), QStringLiteral(" 5. KT OPEN API "));
    PageControl1->addTab(pageLg(), QStringLiteral(" 6.인터넷전화(070) "));
    PageControl1->addTab(pageLimits(), QStringLiteral(" 7.수신제한 "));
    PageControl1->addTab(pageAway(), QStringLiteral(" 8.외출중 알림 "));
    PageControl1->addTab(pageDisplay(), QStringLiteral(" 9.화면표시 "));
    PageControl1->addTab(pageNetwork(), QStringLiteral("10.네트워크 "));

    BitBtnOK = new QPushButton(QStringLiteral("   저장[F12]"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnCancel = new QPushButton(QStringLiteral("  취소[Esc]"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    for (QPushButton* b : {BitBtnOK, BitBtnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    // Ten pages do not fit side by side as tabs: their captions are a list
    // on the left that turns the pages.
    PageControl1->tabBar()->hide();
    PageControl1->setDocumentMode(true);
    ListBoxPages = new QListWidget(this);
    ListBoxPages->setObjectName("ListBoxPages");
    for (int i = 0; i < PageControl1->count(); ++i) ListBoxPages->addItem(PageControl1->tabText(i).trimmed());
    ListBoxPages->setFixedWidth(132);
    ListBoxPages->setSpacing(3);
    ListBoxPages->setCurrentRow(0);
    connect(ListBoxPages, &QListWidget::currentRowChanged, PageControl1, &QTabWidget::setCurrentIndex);
    connect(PageControl1, &QTabWidget::currentChanged, ListBoxPages,
            [this](int i) { ListBoxPages->setCurrentRow(i); });
    auto* pages = new QHBoxLayout;
    pages->addWidget(ListBoxPages);
    pages->addWidget(PageControl1, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(pages);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormSLCallerSet::save);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Editing: "8." and "3." of the first page exclude each other, and the
    // away notification takes the place of the large pop-up.
    connect(CheckBoxTopOn, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CheckBoxScrOn->setChecked(false);
    });
    connect(CheckBoxScrOn, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CheckBoxTopOn->setChecked(false);
    });
    connect(CheckBoxMyCall, &QCheckBox::toggled, this, [this](bool on) {
        if (on) CheckBoxBigOn->setChecked(false);
    });

    CallerSetup setup;
    StoredSecrets kept;
    try {
        setup = readCallerSetup(place_.programFolder);
        kept = storedSecrets(secrets_, place_.programFolder);
    } catch (const std::exception& e) {
        unreadable_ = e.what();
    }
    fill(setup, kept);

    if (!unreadable_.empty()) {
        BitBtnOK->setEnabled(false);
        BitBtnOK->setToolTip(QStringLiteral("설정 파일을 읽을 수 없어 저장하지 않습니다: ") + q(unreadable_));
    } else if (!mayChange_) {
        BitBtnOK->setEnabled(false);
        BitBtnOK->setToolTip(QStringLiteral("환경설정을 바꿀 권한(관리자)이 없습니다."));
    }
    qd::ui::restoreWindowPosition(this, programLog_, kCallerSetPositionName, 120, 40);
}

QWidget* TFormSLCallerSet::pageBasicA() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    CheckBoxCIDNo = checkBox(page, "CheckBoxCIDNo", "1. 발신자정보표시(CID)를 사용하지 않습니다.");
    CheckBoxCIDSH = checkBox(page, "CheckBoxCIDSH", "2. 다른 PC에서 수신된 전화도 이 PC에 표시합니다.");
    CheckBoxScrOn = checkBox(page, "CheckBoxScrOn",
                             "3. 전화가 오면 프로그램과 수신내역 화면을 앞으로 복구합니다.");
    CheckBoxAutGo = checkBox(page, "CheckBoxAutGo",
                             "4. 등록된 고객의 전화가 오면 열려 있는 다른 화면을 닫을지 묻습니다.");
    CheckBoxBigOn = checkBox(page, "CheckBoxBigOn", "5. 전화가 오면 발신자정보를 크게 보여줍니다.");
    CheckBoxDDDNo = checkBox(page, "CheckBoxDDDNo",
                             "6. 고객을 찾지 못하면 지역번호를 빼고 다시 찾습니다.");
    CheckBoxCurGo = checkBox(page, "CheckBoxCurGo",
                             "7. 동일한 전화번호의 고객자료가 여러개인 경우 최근 등록일자 고객정보로 표시합니다.");
    CheckBoxTopOn = checkBox(page, "CheckBoxTopOn",
                             "8. 발신자표시 메인화면에 발신자정보를 표시합니다 ( 3. 화면복구와 동시에 선택할 수 없습니다 )");
    for (QCheckBox* b : {CheckBoxCIDNo, CheckBoxCIDSH, CheckBoxScrOn, CheckBoxAutGo, CheckBoxBigOn,
                         CheckBoxDDDNo, CheckBoxCurGo, CheckBoxTopOn})
        v->addWidget(b);
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageBasicB() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    CheckBoxPrtOn = checkBox(page, "CheckBoxPrtOn",
                             "1. 수신된 발신자정보를 인쇄합니다 ( 저장만 되며 아직 동작하지 않습니다 )");
    CheckBoxAddNo = checkBox(page, "CheckBoxAddNo",
                             "2. 수신내역에 고객 주소 대신 위치정보를 저장합니다.");
    CheckBoxClpOn = checkBox(page, "CheckBoxClpOn", "3. 수신된 전화번호를 클립보드에 복사합니다.");
    CheckBoxMosOn = checkBox(page, "CheckBoxMosOn",
                             "4. 단말기가 보내는 날짜와 시간 대신 PC의 시계를 사용합니다.");
    CheckBoxCopOn = checkBox(page, "CheckBoxCopOn",
                             "5. 등록되지 않은 고객의 전화는 신규B【 F3 】로 접수합니다.");
    CheckBoxMemOn = checkBox(page, "CheckBoxMemOn", "6. 왼쪽 화면을 고객 메모장으로 사용합니다.");
    CheckBoxMemGo = checkBox(page, "CheckBoxMemGo",
                             "7. 메모장은 첫 줄에 새 줄을 만들어 입력을 시작합니다.");
    CheckBoxColOn = checkBox(page, "CheckBoxColOn",
                             "8. 전화가 올 때마다 글자색을 파랑과 빨강으로 번갈아 바꿉니다.");
    CheckBoxEntOn = checkBox(page, "CheckBoxEntOn", "9. Enter 키로 고객정보를 엽니다.");
    CheckBoxTimOn = checkBox(page, "CheckBoxTimOn",
                             "10. 수신내역을 복사하면 현재 날짜와 시간으로 저장합니다.");
    CheckBoxDayOn = checkBox(page, "CheckBoxDayOn",
                             "11. 수신내역에서 접수하면 전화가 온 날짜를 접수일자로 합니다.");
    for (QCheckBox* b : {CheckBoxPrtOn, CheckBoxAddNo, CheckBoxClpOn, CheckBoxMosOn, CheckBoxCopOn,
                         CheckBoxMemOn, CheckBoxMemGo, CheckBoxColOn, CheckBoxEntOn, CheckBoxTimOn,
                         CheckBoxDayOn})
        v->addWidget(b);
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageUnit() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    auto radio = [page](const char* name, const char* caption) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), page);
        r->setObjectName(name);
        return r;
    };
    RadioButtonF7 = radio("RadioButtonF7", "1. 콜스타 버퍼기능 단말기 (4회선, 수신내역 기억)");
    RadioButtonF8 = radio("RadioButtonF8", "2. 콜스타 USB전용 단말기 (1~2회선)");
    RadioButtonF5 = radio("RadioButtonF5", "3. 콜키퍼 (Call Keeper) 단말기 (1회선)");
    RadioButtonF4 = radio("RadioButtonF4", "4. zev 고객관리 CID 단말기 (2·4회선)");
    RadioButtonF9 = radio("RadioButtonF9", "5. 디지탈키폰 LDK50/100 시스템 (단말기 없이)");
    auto* group = new QButtonGroup(page);
    for (QRadioButton* r : {RadioButtonF7, RadioButtonF8, RadioButtonF5, RadioButtonF4, RadioButtonF9}) {
        group->addButton(r);
        v->addWidget(r);
    }
    v->addSpacing(10);
    v->addWidget(note(page, QStringLiteral("모든 통신포트에 같은 종류의 단말기를 사용합니다. 아무 것도 "
                                           "선택되어 있지 않으면 지금의 설정이 그대로 유지됩니다.")));
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pagePorts() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    auto* ports = new QGroupBox(QStringLiteral(" 사용하는 통신포트와 그 장치 "), page);
    auto* pg = new QGridLayout(ports);
    pg->setVerticalSpacing(3);
    auto* names = new QGroupBox(QStringLiteral(" 회선 이름 (1번 ~ 5번 회선) "), page);
    auto* ng = new QGridLayout(names);
    ng->setVerticalSpacing(3);
    for (int p = 1; p <= kSetupPorts; ++p) {
        const auto i = std::size_t(p - 1);
        CheckBoxCIDP[i] = new QCheckBox(QStringLiteral("COM%1").arg(p), ports);
        CheckBoxCIDP[i]->setObjectName(QStringLiteral("CheckBoxCIDP%1").arg(p));
        pg->addWidget(CheckBoxCIDP[i], p - 1, 0);
        ComboBoxCIDDev[i] = new QComboBox(ports);
        ComboBoxCIDDev[i]->setObjectName(QStringLiteral("ComboBoxCIDDev%1").arg(p));
        ComboBoxCIDDev[i]->setEditable(true);
        ComboBoxCIDDev[i]->setInsertPolicy(QComboBox::NoInsert);
        ComboBoxCIDDev[i]->setMinimumWidth(420);
        ComboBoxCIDDev[i]->lineEdit()->setPlaceholderText(
            QStringLiteral("기본: ") + q(defaultSerialDevice(p)));
        pg->addWidget(ComboBoxCIDDev[i], p - 1, 1);
        ng->addWidget(new QLabel(QStringLiteral("COM%1").arg(p), names), p - 1, 0);
        for (int l = 1; l <= 5; ++l) {
            auto* e = edit(names, QStringLiteral("xEditCIDN%1%2").arg(p).arg(l), 84,
                           controls::TxEdit::ImeMode::Hangul);
            xEditCIDN[i][std::size_t(l - 1)] = e;
            ng->addWidget(e, p - 1, l);
        }
    }
    pg->setColumnStretch(2, 1);
    ng->setColumnStretch(6, 1);
    v->addWidget(ports);
    v->addWidget(names);
    v->addWidget(note(page, QStringLiteral(
        "장치 목록은 이 PC가 지금 찾은 시리얼 포트입니다. USB 단말기는 꽂는 순서에 따라 바뀌지 "
        "않는 /dev/serial/by-id/ 이름을 고르십시오. 비워 두면 COM1은 /dev/ttyS0, COM2는 "
        "/dev/ttyS1 … 입니다. 장치를 읽고 쓰려면 사용자가 dialout 그룹에 있어야 합니다.")));
    auto* row = new QHBoxLayout;
    BitBtnPortSet = new QPushButton(QStringLiteral("회선정보추가(20회선)"), page);
    BitBtnPortSet->setObjectName("BitBtnPortSet");
    BitBtnPortSet->setAutoDefault(false);
    BitBtnPortSet->setToolTip(QStringLiteral("6번부터 20번까지 회선의 이름 (바로 저장됩니다)"));
    row->addWidget(BitBtnPortSet);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
    connect(BitBtnPortSet, &QPushButton::clicked, this, [this] {
        qd::ui::TFormSLCallerPortSet w(programLog_, this);
        w.exec();
    });
    fillDeviceChoices();
    return page;
}

void TFormSLCallerSet::fillDeviceChoices() {
    std::vector<SeenPort> seen;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString about = info.description();
        if (!info.manufacturer().isEmpty() && !about.contains(info.manufacturer()))
            about = info.manufacturer() + QStringLiteral(" ") + about;
        seen.push_back({s(info.systemLocation()), s(about.trimmed())});
    }
    std::vector<std::pair<std::string, std::string>> links;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& f : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (f.isSymLink()) links.emplace_back(s(f.absoluteFilePath()), s(f.canonicalFilePath()));
    const std::vector<PortChoice> choices = portChoices(seen, links);
    for (QComboBox* box : ComboBoxCIDDev) {
        box->addItem(QString(), QString());
        for (const PortChoice& c : choices) box->addItem(q(c.label), q(c.device));
        box->setToolTip(choices.empty() ? QStringLiteral("이 PC에서 찾은 시리얼 포트가 없습니다.")
                                        : QStringLiteral("이 PC에서 찾은 시리얼 포트: %1개")
                                              .arg(seen.size()));
    }
}

QWidget* TFormSLCallerSet::pageKt() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    CheckBoxKTOK = checkBox(page, "CheckBoxKTOK", "단말기 없이 번호뜨는 KT OPEN API 서비스를 사용합니다. ");
    v->addWidget(CheckBoxKTOK);
    auto* grid = new QGridLayout;
    xEditKTID = edit(page, "xEditKTID", 200);
    xEditKTPW = passwordEdit(page, "xEditKTPW", 260);
    xEditKTKey = edit(page, "xEditKTKey", 330);
    xEditKTKey->setMaxLength(40);
    grid->addWidget(new QLabel(QStringLiteral("아이디"), page), 0, 0);
    grid->addWidget(xEditKTID, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("비밀번호"), page), 1, 0);
    grid->addWidget(xEditKTPW, 1, 1);
    CheckBoxKTPWDel = checkBox(page, "CheckBoxKTPWDel", "비밀번호 지우기");
    grid->addWidget(CheckBoxKTPWDel, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("인증키"), page), 2, 0);
    grid->addWidget(xEditKTKey, 2, 1);
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);
    auto* row = new QHBoxLayout;
    for (const auto& [name, caption] :
         {std::pair{"BitBtnKTLogin", "로그인"}, std::pair{"BitBtnKTLogout", "로그아웃"},
          std::pair{"BitBtnKTSet", "환경설정"}, std::pair{"BitBtnKTJoin", "신규회원가입"},
          std::pair{"BitBtnKTOut", "강제아웃"}})
        row->addWidget(unavailableButton(page, name, caption));
    row->addStretch();
    v->addLayout(row);
    LabelKTStatus = note(page, QString::fromUtf8(kServiceUnavailable) +
                                   QStringLiteral(". KT의 프로그램 부품은 Windows용만 있어 이 PC에서는 "
                                                  "로그인할 수 없습니다. 계정과 인증키는 저장해 둡니다."));
    LabelKTStatus->setObjectName("LabelKTStatus");
    v->addWidget(LabelKTStatus);
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageLg() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    v->setSpacing(4);
    CheckBoxLGCenOK = checkBox(page, "CheckBoxLGCenOK",
                               "단말기 없이 번호뜨는 LG U+ 고급형 인터넷전화를 사용합니다. ");
    v->addWidget(CheckBoxLGCenOK);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const char* heads[] = {"", "전화번호", "비밀번호", "착신전환 번호", "전환 시작", "전환 종류", "지움"};
    for (int c = 0; c < 7; ++c) grid->addWidget(new QLabel(QString::fromUtf8(heads[c]), page), 0, c);
    for (int k = 1; k <= kSetupLgLines; ++k) {
        const auto i = std::size_t(k - 1);
        const QString nn = q(twoDigits(k));
        CheckBoxLGCenU[i] = new QCheckBox(QStringLiteral("회선") + nn, page);
        CheckBoxLGCenU[i]->setObjectName(QStringLiteral("CheckBoxLGCenU") + nn);
        xEditLGCenID[i] = edit(page, QStringLiteral("xEditLGCenID") + nn, 108);
        xEditLGCenPW[i] = passwordEdit(page, QStringLiteral("xEditLGCenPW") + nn, 76);
        xEditLGCenFT[i] = edit(page, QStringLiteral("xEditLGCenFT") + nn, 108);
        xEditLGCenFD[i] = edit(page, QStringLiteral("xEditLGCenFD") + nn, 92);
        xEditLGCenFD[i]->setMaxLength(10);
        xEditLGCenFD[i]->setPlaceholderText(QStringLiteral("YYYYMMDDHH"));
        ComboBoxLGCenFW[i] = new QComboBox(page);
        ComboBoxLGCenFW[i]->setObjectName(QStringLiteral("ComboBoxLGCenFW") + nn);
        for (const char* t : kLgForwardTypes) ComboBoxLGCenFW[i]->addItem(QString::fromUtf8(t));
        CheckBoxLGCenPWDel[i] = new QCheckBox(page);
        CheckBoxLGCenPWDel[i]->setObjectName(QStringLiteral("CheckBoxLGCenPWDel") + nn);
        CheckBoxLGCenPWDel[i]->setToolTip(QStringLiteral("비밀번호 지우기"));
        QWidget* row[] = {CheckBoxLGCenU[i], xEditLGCenID[i],    xEditLGCenPW[i],       xEditLGCenFT[i],
                          xEditLGCenFD[i],   ComboBoxLGCenFW[i], CheckBoxLGCenPWDel[i]};
        for (int c = 0; c < 7; ++c) grid->addWidget(row[c], k, c, c == 6 ? Qt::AlignHCenter : Qt::Alignment());
    }
    grid->setColumnStretch(7, 1);
    v->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("전화 걸 회선"), page));
    ComboBoxLGCenLine = new QComboBox(page);
    ComboBoxLGCenLine->setObjectName("ComboBoxLGCenLine");
    for (int k = 1; k <= kSetupLgLines; ++k) ComboBoxLGCenLine->addItem(QStringLiteral("회선") + q(twoDigits(k)));
    row->addWidget(ComboBoxLGCenLine);
    row->addSpacing(12);
    for (const auto& [name, caption] :
         {std::pair{"BitBtnLGCenLogin", "로그인"}, std::pair{"BitBtnLGCenLogout", "로그아웃"},
          std::pair{"BitBtnLGCenCall", "걸기"}, std::pair{"BitBtnLGCenPickUp", "당겨받기"},
          std::pair{"BitBtnLGCenForward", "진행"}})
        row->addWidget(unavailableButton(page, name, caption));
    row->addStretch();
    v->addLayout(row);
    LabelLGCenStatus = note(page, QString::fromUtf8(kServiceUnavailable) +
                                      QStringLiteral(". LG U+의 프로그램 부품은 Windows용만 있어 이 PC에서는 "
                                                     "로그인, 전화 걸기와 착신전환을 할 수 없습니다. "
                                                     "회선과 착신전환 설정은 저장해 둡니다."));
    LabelLGCenStatus->setObjectName("LabelLGCenStatus");
    v->addWidget(LabelLGCenStatus);
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageLimits() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    CheckBoxNoBal = checkBox(page, "CheckBoxNoBal", "1. 발신표시제한인 경우 수신내역에 저장하지 않습니다");
    // The limits of the number rules: fewer than 3 characters are dropped,
    // 1 to 7 characters are spam.
    CheckBoxNoLen = checkBox(page, "CheckBoxNoLen", "2. 전화번호가 3자리 미만이면 수신내역에 저장하지 않습니다");
    CheckBoxSpmOn = checkBox(page, "CheckBoxSpmOn", "3. 전화번호가 8자리 미만이면 스팸전화로 처리합니다");
    for (QCheckBox* b : {CheckBoxNoBal, CheckBoxNoLen, CheckBoxSpmOn}) v->addWidget(b);
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageAway() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    auto* row = new QHBoxLayout;
    CheckBoxMyCall = checkBox(page, "CheckBoxMyCall", " 1. 지금부터 외출하므로 전화가 걸려오면 ");
    xEditMyCall = edit(page, "xEditMyCall", 140);
    xEditMyCall->setMaxLength(13);
    row->addWidget(CheckBoxMyCall);
    row->addWidget(xEditMyCall);
    row->addWidget(new QLabel(QStringLiteral(" 휴대폰으로 문자로 알려 줍니다."), page));
    row->addStretch();
    v->addLayout(row);
    v->addWidget(note(page, QStringLiteral("외출중 알림을 켜면 \"5. 크게 보기\"는 꺼집니다. 알림 문자는 "
                                           "이 PC의 문자 서비스로 보냅니다.")));
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageDisplay() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);
    auto* grid = new QGridLayout;
    CheckBoxChkNA = checkBox(page, "CheckBoxChkNA", " 신규A【 F2 】");
    CheckBoxChkNB = checkBox(page, "CheckBoxChkNB", " 신규B【 F3 】");
    xEditFldNA = edit(page, "xEditFldNA", 90, controls::TxEdit::ImeMode::Hangul);
    xEditFldNB = edit(page, "xEditFldNB", 90, controls::TxEdit::ImeMode::Hangul);
    for (controls::TxEdit* e : {xEditFldNA, xEditFldNB}) e->setMaxLength(5);
    grid->addWidget(CheckBoxChkNA, 0, 0);
    grid->addWidget(xEditFldNA, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("버튼 이름 (5칸)"), page), 0, 2);
    grid->addWidget(CheckBoxChkNB, 1, 0);
    grid->addWidget(xEditFldNB, 1, 1);
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);
    CheckBoxMemOff = checkBox(page, "CheckBoxMemOff",
                              "4. 메모장을 표시하지 않습니다 ( 발신자 상세정보가 안보이게 됩니다 )");
    v->addWidget(CheckBoxMemOff);

    auto* lines = new QGroupBox(QStringLiteral(" 수신내역 목록 "), page);
    auto* lh = new QHBoxLayout(lines);
    RadioButtonL11 = new QRadioButton(QStringLiteral("10개"), lines);
    RadioButtonL11->setObjectName("RadioButtonL11");
    RadioButtonL06 = new QRadioButton(QStringLiteral(" 6개"), lines);
    RadioButtonL06->setObjectName("RadioButtonL06");
    lh->addWidget(RadioButtonL11);
    lh->addWidget(RadioButtonL06);
    lh->addStretch();
    v->addWidget(lines);

    auto* screen = new QGroupBox(QStringLiteral(" 화면 "), page);
    auto* sv = new QVBoxLayout(screen);
    RadioButtonS1 = new QRadioButton(QStringLiteral("표준화면을 사용합니다. "), screen);
    RadioButtonS1->setObjectName("RadioButtonS1");
    RadioButtonS2 = new QRadioButton(QStringLiteral("가로방향(좌우)으로 좁은 화면을 사용합니다. "), screen);
    RadioButtonS2->setObjectName("RadioButtonS2");
    sv->addWidget(RadioButtonS1);
    sv->addWidget(RadioButtonS2);
    v->addWidget(screen);
    v->addStretch();
    return page;
}

QWidget* TFormSLCallerSet::pageNetwork() {
    auto* page = new QWidget;
    auto* v = pageLayout(page);

    auto* ncid = new QGroupBox(QStringLiteral(" NCID 서버 "), page);
    auto* ng = new QGridLayout(ncid);
    CheckBoxNcidUse = checkBox(ncid, "CheckBoxNcidUse", "NCID 서버에서 발신번호를 받습니다.");
    xEditNcidHost = edit(ncid, "xEditNcidHost", 200);
    xEditNcidPort = edit(ncid, "xEditNcidPort", 70);
    xEditNcidPort->setMaxLength(5);
    ng->addWidget(CheckBoxNcidUse, 0, 0, 1, 4);
    ng->addWidget(new QLabel(QStringLiteral("주소"), ncid), 1, 0);
    ng->addWidget(xEditNcidHost, 1, 1);
    ng->addWidget(new QLabel(QStringLiteral("포트"), ncid), 1, 2);
    ng->addWidget(xEditNcidPort, 1, 3);
    ng->setColumnStretch(4, 1);
    v->addWidget(ncid);

    auto* ami = new QGroupBox(QStringLiteral(" Asterisk 교환기 (AMI) "), page);
    auto* ag = new QGridLayout(ami);
    CheckBoxAmiUse = checkBox(ami, "CheckBoxAmiUse", "Asterisk 교환기의 관리 포트에서 발신번호를 받고 전화를 겁니다.");
    xEditAmiHost = edit(ami, "xEditAmiHost", 200);
    xEditAmiPort = edit(ami, "xEditAmiPort", 70);
    xEditAmiPort->setMaxLength(5);
    xEditAmiUser = edit(ami, "xEditAmiUser", 200);
    xEditAmiSecret = passwordEdit(ami, "xEditAmiSecret", 260);
    xEditAmiContext = edit(ami, "xEditAmiContext", 200);
    xEditAmiDialContext = edit(ami, "xEditAmiDialContext", 200);
    xEditAmiDialContext->setPlaceholderText(QStringLiteral("예: from-internal"));
    xEditAmiChannel = edit(ami, "xEditAmiChannel", 200);
    xEditAmiChannel->setPlaceholderText(QStringLiteral("예: PJSIP/101"));
    ag->addWidget(CheckBoxAmiUse, 0, 0, 1, 4);
    ag->addWidget(new QLabel(QStringLiteral("주소"), ami), 1, 0);
    ag->addWidget(xEditAmiHost, 1, 1);
    ag->addWidget(new QLabel(QStringLiteral("포트"), ami), 1, 2);
    ag->addWidget(xEditAmiPort, 1, 3);
    ag->addWidget(new QLabel(QStringLiteral("사용자"), ami), 2, 0);
    ag->addWidget(xEditAmiUser, 2, 1);
    ag->addWidget(new QLabel(QStringLiteral("비밀번호"), ami), 3, 0);
    ag->addWidget(xEditAmiSecret, 3, 1, 1, 3);
    CheckBoxAmiSecretDel = checkBox(ami, "CheckBoxAmiSecretDel", "비밀번호 지우기");
    ag->addWidget(CheckBoxAmiSecretDel, 3, 4);
    ag->addWidget(new QLabel(QStringLiteral("수신 컨텍스트"), ami), 4, 0);
    ag->addWidget(xEditAmiContext, 4, 1);
    ag->addWidget(new QLabel(QStringLiteral("발신 컨텍스트"), ami), 5, 0);
    ag->addWidget(xEditAmiDialContext, 5, 1);
    ag->addWidget(new QLabel(QStringLiteral("이 PC의 내선"), ami), 6, 0);
    ag->addWidget(xEditAmiChannel, 6, 1);
    ag->setColumnStretch(5, 1);
    v->addWidget(ami);
    v->addWidget(note(page, QStringLiteral("NCID 서버와 Asterisk 교환기는 여러 PC에서 함께 받아도 됩니다. "
                                           "같은 전화는 한 번만 저장되고 모든 PC에 뜹니다. "
                                           "수신 컨텍스트를 비우면 모든 컨텍스트의 전화를 받습니다. "
                                           "발신 컨텍스트를 비우면 교환기로 전화를 걸지 않습니다. "
                                           "비밀번호는 설정 파일이 아니라 비밀번호 보관함에 저장됩니다.")));
    v->addStretch();
    return page;
}

void TFormSLCallerSet::fill(const CallerSetup& c, const StoredSecrets& kept) {
    const std::pair<QCheckBox*, bool> flags[] = {
        {CheckBoxCIDNo, c.CIDNO}, {CheckBoxCIDSH, c.CIDSH}, {CheckBoxAutGo, c.AUTGO},
        {CheckBoxBigOn, c.BIGON}, {CheckBoxDDDNo, c.DDDNO}, {CheckBoxCurGo, c.CurGo},
        {CheckBoxPrtOn, c.PRTON}, {CheckBoxAddNo, c.ADDNO}, {CheckBoxClpOn, c.CLPON},
        {CheckBoxMosOn, c.MOSON}, {CheckBoxCopOn, c.COPON}, {CheckBoxMemOn, c.MEMON},
        {CheckBoxMemGo, c.MEMGO}, {CheckBoxColOn, c.COLON}, {CheckBoxEntOn, c.ENTON},
        {CheckBoxTimOn, c.TIMON}, {CheckBoxDayOn, c.DAYON}, {CheckBoxNoBal, c.NOBAL},
        {CheckBoxNoLen, c.NOLEN}, {CheckBoxSpmOn, c.SPMON}, {CheckBoxChkNA, c.ChkNA},
        {CheckBoxChkNB, c.ChkNB}, {CheckBoxMemOff, c.MEMOFF}, {CheckBoxKTOK, c.ktUsed},
        {CheckBoxLGCenOK, c.lgUsed}, {CheckBoxNcidUse, c.ncidUsed}, {CheckBoxAmiUse, c.amiUsed}};
    // The pairs that exclude each other while editing are set as read,
    // without the exclusion.
    for (QCheckBox* b : {CheckBoxScrOn, CheckBoxTopOn, CheckBoxMyCall}) b->blockSignals(true);
    CheckBoxScrOn->setChecked(c.SCRON);
    CheckBoxTopOn->setChecked(c.TOPON);
    CheckBoxMyCall->setChecked(c.OKCALL);
    for (QCheckBox* b : {CheckBoxScrOn, CheckBoxTopOn, CheckBoxMyCall}) b->blockSignals(false);
    for (const auto& [box, on] : flags) box->setChecked(on);

    const std::pair<QRadioButton*, const char*> units[] = {
        {RadioButtonF7, "7"}, {RadioButtonF8, "8"}, {RadioButtonF5, "5"}, {RadioButtonF4, "4"},
        {RadioButtonF9, "9"}};
    for (const auto& [r, v] : units) r->setChecked(c.CIDIS == v);

    for (int p = 1; p <= kSetupPorts; ++p) {
        const auto i = std::size_t(p - 1);
        CheckBoxCIDP[i]->setChecked(c.CIDP[i]);
        ComboBoxCIDDev[i]->setEditText(q(c.device[i]));
        for (std::size_t l = 0; l < 5; ++l) xEditCIDN[i][l]->setText(q(c.CIDN[i][l]));
    }

    xEditKTID->setText(q(c.ktUserId));
    xEditKTKey->setText(q(c.ktAppKey));
    xEditKTPW->clear();
    xEditKTPW->setPlaceholderText(QString::fromUtf8(kept.kt ? kKeptPassword : kNoPassword));
    CheckBoxKTPWDel->setChecked(false);
    CheckBoxKTPWDel->setEnabled(kept.kt);
    ComboBoxLGCenLine->setCurrentIndex(c.lgDialLine);
    for (int k = 1; k <= kSetupLgLines; ++k) {
        const auto i = std::size_t(k - 1);
        const LgLineSetup& l = c.lg[i];
        CheckBoxLGCenU[i]->setChecked(l.used);
        xEditLGCenID[i]->setText(q(l.number));
        xEditLGCenPW[i]->clear();
        xEditLGCenPW[i]->setPlaceholderText(kept.lg[i] ? QStringLiteral("저장되어 있음") : QString());
        CheckBoxLGCenPWDel[i]->setChecked(false);
        CheckBoxLGCenPWDel[i]->setEnabled(kept.lg[i]);
        xEditLGCenFT[i]->setText(q(l.forwardTo));
        xEditLGCenFD[i]->setText(q(l.forwardStart));
        ComboBoxLGCenFW[i]->setCurrentIndex(l.forwardType);
    }

    xEditMyCall->setText(q(c.MYCALL));
    xEditFldNA->setText(q(c.FLDNA));
    xEditFldNB->setText(q(c.FLDNB));
    (c.LINIS == "06" ? RadioButtonL06 : RadioButtonL11)->setChecked(true);
    (c.SCRIS == "2" ? RadioButtonS2 : RadioButtonS1)->setChecked(true);

    xEditNcidHost->setText(q(c.ncidHost));
    xEditNcidPort->setText(q(c.ncidPort));
    xEditAmiHost->setText(q(c.amiHost));
    xEditAmiPort->setText(q(c.amiPort));
    xEditAmiUser->setText(q(c.amiUser));
    xEditAmiContext->setText(q(c.amiContext));
    xEditAmiDialContext->setText(q(c.amiDialContext));
    xEditAmiChannel->setText(q(c.amiChannel));
    xEditAmiSecret->clear();
    xEditAmiSecret->setPlaceholderText(QString::fromUtf8(kept.ami ? kKeptPassword : kNoPassword));
    CheckBoxAmiSecretDel->setChecked(false);
    CheckBoxAmiSecretDel->setEnabled(kept.ami);
}

CallerSetup TFormSLCallerSet::collect() const {
    CallerSetup c;
    c.CIDNO = CheckBoxCIDNo->isChecked();
    c.CIDSH = CheckBoxCIDSH->isChecked();
    c.SCRON = CheckBoxScrOn->isChecked();
    c.AUTGO = CheckBoxAutGo->isChecked();
    c.BIGON = CheckBoxBigOn->isChecked();
    c.DDDNO = CheckBoxDDDNo->isChecked();
    c.CurGo = CheckBoxCurGo->isChecked();
    c.TOPON = CheckBoxTopOn->isChecked();
    c.PRTON = CheckBoxPrtOn->isChecked();
    c.ADDNO = CheckBoxAddNo->isChecked();
    c.CLPON = CheckBoxClpOn->isChecked();
    c.MOSON = CheckBoxMosOn->isChecked();
    c.COPON = CheckBoxCopOn->isChecked();
    c.MEMON = CheckBoxMemOn->isChecked();
    c.MEMGO = CheckBoxMemGo->isChecked();
    c.COLON = CheckBoxColOn->isChecked();
    c.ENTON = CheckBoxEntOn->isChecked();
    c.TIMON = CheckBoxTimOn->isChecked();
    c.DAYON = CheckBoxDayOn->isChecked();
    const std::pair<QRadioButton*, const char*> units[] = {
        {RadioButtonF7, "7"}, {RadioButtonF8, "8"}, {RadioButtonF5, "5"}, {RadioButtonF4, "4"},
        {RadioButtonF9, "9"}};
    c.CIDIS.clear();
    for (const auto& [r, v] : units)
        if (r->isChecked()) c.CIDIS = v;
    for (int p = 1; p <= kSetupPorts; ++p) {
        const auto i = std::size_t(p - 1);
        c.CIDP[i] = CheckBoxCIDP[i]->isChecked();
        // A device picked from the list is its item's device, not its label.
        const QComboBox* box = ComboBoxCIDDev[i];
        const int at = box->findText(box->currentText());
        c.device[i] = trim(s(at > 0 ? box->itemData(at).toString() : box->currentText()));
        for (std::size_t l = 0; l < 5; ++l) c.CIDN[i][l] = s(xEditCIDN[i][l]->text());
    }
    c.ktUsed = CheckBoxKTOK->isChecked();
    c.ktUserId = trim(s(xEditKTID->text()));
    c.ktAppKey = trim(s(xEditKTKey->text()));
    c.lgUsed = CheckBoxLGCenOK->isChecked();
    c.lgDialLine = ComboBoxLGCenLine->currentIndex();
    for (int k = 1; k <= kSetupLgLines; ++k) {
        const auto i = std::size_t(k - 1);
        LgLineSetup& l = c.lg[i];
        l.used = CheckBoxLGCenU[i]->isChecked();
        l.number = trim(s(xEditLGCenID[i]->text()));
        l.forwardTo = trim(s(xEditLGCenFT[i]->text()));
        l.forwardStart = trim(s(xEditLGCenFD[i]->text()));
        l.forwardType = ComboBoxLGCenFW[i]->currentIndex();
    }
    c.NOBAL = CheckBoxNoBal->isChecked();
    c.NOLEN = CheckBoxNoLen->isChecked();
    c.SPMON = CheckBoxSpmOn->isChecked();
    c.OKCALL = CheckBoxMyCall->isChecked();
    c.MYCALL = trim(s(xEditMyCall->text()));
    c.ChkNA = CheckBoxChkNA->isChecked();
    c.FLDNA = s(xEditFldNA->text());
    c.ChkNB = CheckBoxChkNB->isChecked();
    c.FLDNB = s(xEditFldNB->text());
    c.MEMOFF = CheckBoxMemOff->isChecked();
    c.LINIS = RadioButtonL06->isChecked() ? "06" : "11";
    c.SCRIS = RadioButtonS2->isChecked() ? "2" : "1";
    c.ncidUsed = CheckBoxNcidUse->isChecked();
    c.ncidHost = trim(s(xEditNcidHost->text()));
    c.ncidPort = trim(s(xEditNcidPort->text()));
    c.amiUsed = CheckBoxAmiUse->isChecked();
    c.amiHost = trim(s(xEditAmiHost->text()));
    c.amiPort = trim(s(xEditAmiPort->text()));
    c.amiUser = trim(s(xEditAmiUser->text()));
    c.amiContext = trim(s(xEditAmiContext->text()));
    c.amiDialContext = trim(s(xEditAmiDialContext->text()));
    c.amiChannel = trim(s(xEditAmiChannel->text()));
    return c;
}

SetupSecrets TFormSLCallerSet::typedSecrets() const {
    SetupSecrets t;
    t.kt = typed(xEditKTPW);
    t.ami = typed(xEditAmiSecret);
    for (std::size_t i = 0; i < t.lg.size(); ++i) t.lg[i] = typed(xEditLGCenPW[i]);
    t.removeKt = CheckBoxKTPWDel->isEnabled() && CheckBoxKTPWDel->isChecked();
    t.removeAmi = CheckBoxAmiSecretDel->isEnabled() && CheckBoxAmiSecretDel->isChecked();
    for (std::size_t i = 0; i < t.removeLg.size(); ++i)
        t.removeLg[i] = CheckBoxLGCenPWDel[i]->isEnabled() && CheckBoxLGCenPWDel[i]->isChecked();
    return t;
}

void TFormSLCallerSet::save() {
    if (!BitBtnOK->isEnabled()) return;
    const CallerSetup c = collect();
    const SetupSecrets t = typedSecrets();
    if (const auto problem = checkCallerSetup(c, t)) {
        PageControl1->setCurrentIndex(static_cast<int>(problem->page));
        if (auto* w = findChild<QWidget*>(q(problem->control))) w->setFocus();
        qd::ui::inform(q(problem->message), this);
        return;
    }
    try {
        saveCallerSetup(place_.programFolder, c, t, secrets_);
    } catch (const std::exception& e) {
        qd::ui::inform(QStringLiteral("설정을 저장하지 못했습니다.\n") + QString::fromUtf8(e.what()), this);
        return;
    }
    accept();
}

void TFormSLCallerSet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc cancels
}

void TFormSLCallerSet::done(int result) {
    qd::ui::saveWindowPosition(this, programLog_, kCallerSetPositionName);
    QDialog::done(result);
}

}  // namespace qd::cid::ui
