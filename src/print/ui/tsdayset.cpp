/*
 * Edits the program's settings record and the office details printed on invoices and bills, in a
 * modal dialog of eight tabs. The constructor reads the TTSSet record from the program folder and
 * the office record from the data folder, then fills the widgets through showSettings. settings()
 * and office() turn the widgets back into those records, and save checks the logo and writes both.
 * Radio groups map button ids to stored codes, so showSettings, settings and the button lists must
 * keep the same order. The test print and template buttons run through the replaceable
 * sendTestPrint and openTemplate members.
 */
#include "print/ui/tsdayset.h"

#include "print/labels.h"
#include "print/ui/daybill.h"
#include "store/folders.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace qd::print::ui {

namespace {

// Key under which the window position is restored in the constructor and saved in done.
constexpr const char* kPosition = "TSDaySet";
// Sample driver-message templates that the two sample buttons put into the message box; the dotted
// words are the variables listed on the same tab.
constexpr const char* kSample1 = ".고객성명/.고객정보,.출발지1/.도착지1,.출발지전화/.배달내역1 [.배달운임]";
constexpr const char* kSample2 = ".고객성명/.주소1/.출발지전화/.위치설명1/.도착지1/.도착지2 [.배달운임]";

// Short conversions between std::string and QString, used all through the dialog.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Adds a named check box to the layout and returns it, so the caller can keep the pointer in its
// member.
QCheckBox* check(QWidget* parent, QVBoxLayout* l, const char* name, const char* text) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    l->addWidget(c);
    return c;
}

// The default indent of 24 matches the spacing placed before radio buttons, so follow-up notes sit
// indented under their item; notes that are themselves numbered items pass 0.
QLabel* note(QWidget* parent, QVBoxLayout* l, const char* text, int indent = 24) {
    auto* n = new QLabel(QString::fromUtf8(text), parent);
    n->setIndent(indent);
    n->setWordWrap(true);
    l->addWidget(n);
    return n;
}

// Radio buttons in a group, ids 0, 1, ...
QButtonGroup* radios(QWidget* parent, QVBoxLayout* l, const char* name,
                     std::initializer_list<const char*> texts) {
    // Button ids follow the order of the texts, so reordering the texts changes what is stored.
    // Each button's object name is the group name plus its id, e.g. GroupCost0.
    auto* g = new QButtonGroup(parent);
    g->setObjectName(QString::fromLatin1(name));
    int id = 0;
    for (const char* t : texts) {
        auto* r = new QRadioButton(QString::fromUtf8(t), parent);
        r->setObjectName(QString::fromLatin1(name) + QString::number(id));
        auto* row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(r);
        row->addStretch();
        l->addLayout(row);
        g->addButton(r, id++);
    }
    return g;
}

// Points l at the new tab's layout, so every widget added afterwards lands on that tab until the
// next call.
QWidget* page(QTabWidget* tabs, const char* title, QVBoxLayout*& l) {
    auto* w = new QWidget(tabs);
    l = new QVBoxLayout(w);
    tabs->addTab(w, QString::fromUtf8(title));
    return w;
}

QComboBox* combo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const auto& i : items) c->addItem(q(i));
    return c;
}

// A value missing from the list falls back to the first item; for the model lists that is
// kPrinterModels[0], which testPrint treats as not in use.
void select(QComboBox* c, const std::string& value) {
    const int i = c->findText(q(value));
    c->setCurrentIndex(i < 0 ? 0 : i);
}

// A template edit that never holds more than the template's columns, with
// its counter beside it, on its own row of the page.
void templateBox(QWidget* page, QVBoxLayout* l, const char* editName, const char* counterName,
                 QPlainTextEdit*& edit, QLabel*& counter) {
    edit = new QPlainTextEdit(page);
    edit->setObjectName(editName);
    edit->setFixedHeight(56);
    counter = new QLabel(page);
    counter->setObjectName(counterName);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(counter);
    l->addLayout(row);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit = edit, counter = counter] {
        const std::string typed = s(edit->toPlainText());
        // Text over the limit is cut by storing it at kMessageTemplateColumns and turning the
        // result back into typed form, and the cut text replaces what was typed.
        if (typedColumns(typed) > kMessageTemplateColumns) {
            // Blocks textChanged while the text is replaced, so this handler does not run again on
            // its own change.
            const QSignalBlocker b(edit);
            edit->setPlainText(q(typedSettingText(storedSettingText(typed, kMessageTemplateColumns))));
            // Replacing the text moves the cursor to the start, so it is moved to the end to let
            // typing go on where it stopped.
            edit->moveCursor(QTextCursor::End);
        }
        // The counter is computed after any cut, so it never shows more than the limit.
        counter->setText(QStringLiteral("%1 / %2")
                             .arg(typedColumns(s(edit->toPlainText())))
                             .arg(kMessageTemplateColumns));
    });
}

}  // namespace

TFormTSDaySet::TFormTSDaySet(SettingsPlace place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
    setObjectName("FormTSDaySet");
    setWindowTitle(QStringLiteral(" 환경설정"));
    setModal(true);
    // Ports the caller-ID unit uses, either given by the caller or looked up; they shape the
    // printer port choices and go into every test print.
    unitPorts_ = place_.unitPorts ? *place_.unitPorts : unitPortsInUse(place_.programFolder);
    // Default hooks that can be replaced after construction: a test print goes through
    // receiptTestPrint, and a label template opens in the desktop's handler for the file.
    sendTestPrint = [this](const ReceiptPrinter& p) {
        return receiptTestPrint(place_.programFolder, p, unitPorts_);
    };
    openTemplate = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
    };

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    // Set by each page call to the layout of the current tab.
    QVBoxLayout* l = nullptr;

    // Tab order matters because save jumps to index 7 to show the logo box on the eighth tab.
    QWidget* p = page(Pages, " 1.접수화면", l);
    CheckSumOk = check(p, l, "CheckSumOk", "1. 화면상단의 현재시간 옆에 운임총액을 보이게 합니다.");
    CheckHisOn = check(p, l, "CheckHisOn", "2. 접수입력시에 속도개선을 위하여 최근거래내역만을 보여줍니다.");
    CheckPrtOn = check(p, l, "CheckPrtOn", "3. 접수입력 마감과 동시에 자동으로 라벨을 출력합니다.");
    CheckNoAlarm = check(p, l, "CheckNoAlarm", "4. 알람시간이 되어도 창에 메시지을 띄우지 않습니다.");
    CheckAssOff = check(p, l, "CheckAssOff",
                        "5. 접수입력[sBar] 작업에서 검색항목을 위치설명이나 전화번호에 자동부여하지 않습니다.");
    CheckBDTime = check(p, l, "CheckBDTime", "6. 접수변경[F3] 작업에서 접수시간도 변경합니다.");
    CheckSeqNo = check(p, l, "CheckSeqNo",
                       "7. 접수취소[F4] 작업에서 중간번호 삭제시 일련번호(SEQ)를 다시 부여합니다. ");
    CheckBaeDal = check(p, l, "CheckBaeDal", "8. 배달완료[F6] 작업에서 미수금을 입력합니다.");
    note(p, l, "발신자표시(CID)창에서 신규고객 입력으로 이동하는 경우에도 동일하게 적용됩니다.", 0);
    l->addStretch();

    p = page(Pages, " 2.기본설정", l);
    CheckDupeOn = check(p, l, "CheckDupeOn",
                        "1. 신규고객등록시에 고객명(상호),부서명,전화번호,휴대폰번호로 중복검사를 합니다.");
    CheckSLM31OK = check(p, l, "CheckSLM31OK", "2. 고객주소의 우편번호 항목을 사용하지 않습니다.");
    CheckGoMemo = check(p, l, "CheckGoMemo", "3. 고객정보를 입력하다가 ALT+M을 누르면 메모장으로 이동합니다.");
    note(p, l, "이때 자료의 마지막이 아니라 첫 번째 줄로 이동하게 합니다.");
    CheckAddPic = check(p, l, "CheckAddPic", "4. 그림참조 화면을 같이 보여줍니다.");
    l->addStretch();

    p = page(Pages, " 3.출발지→도착지", l);
    CheckAutoAddr = check(p, l, "CheckAutoAddr", "1. 접수입력시에 고객주소를 출발지로 자동 할당합니다.");
    {
        auto* row = new QHBoxLayout;
        CheckFromOk = new QCheckBox(QStringLiteral("2. 출발지를"), p);
        CheckFromOk->setObjectName("CheckFromOk");
        EditFrom = new QLineEdit(p);
        EditFrom->setObjectName("EditFrom");
        EditFrom->setMaximumWidth(160);
        row->addWidget(CheckFromOk);
        row->addWidget(EditFrom);
        row->addWidget(new QLabel(QStringLiteral("로 지정합니다. 출발지가 일정한 경우에 사용하면 편리합니다."), p));
        row->addStretch();
        l->addLayout(row);
    }
    Check2ndUse = check(p, l, "Check2ndUse", "3. 출발지 도착지의 두 번째 내용을 입력합니다");
    Check3ndUse = check(p, l, "Check3ndUse", "4. 출발지 도착지의 세 번째 내용(전화번호)을 입력합니다");
    Check2ndSave = check(p, l, "Check2ndSave", "5. 출발지 도착지의 두 번째 내용을 첫 번째에 함께 저장합니다");
    Check3ndSave = check(p, l, "Check3ndSave", "6. 도착지의 두 번째 내용을 유명한곳 검색 기능으로 사용합니다");
    Check2ndAddr = check(p, l, "Check2ndAddr", "7. 도착지의 제목을 클릭하면 도착지에 고객주소로 할당합니다");
    note(p, l, "3번 옵션은 선택되고 6번옵션은 비선택되어야 동작합니다. 구간요금테이블은 동작하지 않습니다.");
    l->addStretch();

    p = page(Pages, " 4.요금관련", l);
    note(p, l, "1. 출발지→도착지의 요금계산방식을 선택하세요.", 0);
    // Id 0 is stored as TSS_ISCOST NONE and id 1 as MANU.
    GroupCost = radios(p, l, "GroupCost",
                       {"사용안함 ( 접수시에 출발지, 도착지, 배달운임을 직접 입력 )",
                        "구간요금 테이블기준 ( 자료관리-구간요금 테이블관리에서 등록하여 선택, 3출발지의 7번옵션 선택시 동작안함 )"});
    note(p, l, "2. 출발지→도착지의 요금계산방식이 구간요금 자료기준인 경우 구간요금에 대한", 0);
    note(p, l, "경험치 데이타베이스를 구축하는 기능입니다.");
    // Ids 0, 1 and 2 are stored as TSS_ISKnow 1, 2 and 3.
    GroupKnow = radios(p, l, "GroupKnow",
                       {"구간요금에 경험치를 반영하지 않습니다.", "기존자료의 구간요금이 0인 경우에만 반영합니다.",
                        "기존자료를 무시하고 최근값을 반영합니다."});
    {
        auto* row = new QHBoxLayout;
        CheckBaseOk = new QCheckBox(QStringLiteral("3. 기본요금을"), p);
        CheckBaseOk->setObjectName("CheckBaseOk");
        EditBase = new QLineEdit(p);
        EditBase->setObjectName("EditBase");
        EditBase->setMaximumWidth(100);
        EditBase->setAlignment(Qt::AlignRight);
        row->addWidget(CheckBaseOk);
        row->addWidget(EditBase);
        row->addWidget(new QLabel(QStringLiteral("원으로 지정합니다. 기본요금이 지정되면 출발지→도착지의"), p));
        row->addStretch();
        l->addLayout(row);
    }
    note(p, l, "구간요금이 무시됩니다. 2번 옵션 구간요금 경험치 구축기능도 무시됩니다. ");
    note(p, l, "구간에 상관없이 요금을 부과하는 경우에 사용하십시오.");
    CheckTSD38OK = check(p, l, "CheckTSD38OK", "4. 추가요금내역을 테이블로 관리합니다.");
    l->addStretch();

    p = page(Pages, " 5.배차업무", l);
    note(p, l, "1. 배차업무[F5] 클릭시 다음과 같이 처리합니다 ", 0);
    // Ids 0, 1 and 2 are stored as TSS_BChaMode 0, 1 and 2; the third text runs on in the note
    // below, which is indented further to sit under it.
    GroupBCha = radios(p, l, "GroupBCha",
                       {"1. 기사만을 선택하는 화면을 사용합니다.", "2. 기사와 배달수당을 입력하는 화면을 사용합니다.",
                        "3. 좌측/우측으로 기사를 표시하며 기사별로 현재의 운행상태를 보여주는 배차판을"});
    note(p, l, "사용합니다. .", 48);
    CheckSMS2Gisa = check(p, l, "CheckSMS2Gisa",
                          "2. 배차업무에서 기사지정 작업이 끝나면 기사님에게 오더내용을 문자로 보내줍니다. ");
    note(p, l, "기사님 휴대폰번호가 공백이면 무시됩니다 ");
    l->addStretch();

    p = page(Pages, " 6.기사문자전송", l);
    CheckBMessageOK = check(p, l, "CheckBMessageOK",
                            "1. 기사에게 문자 보낼 때 다음의 내용으로 보냅니다  ( 한글 40자, 영문 80자로 제한 )");
    // The box holds the driver message to kMessageTemplateColumns and shows its count in
    // LabelBCount.
    templateBox(p, l, "MemoBMessage", "LabelBCount", MemoBMessage, LabelBCount);
    note(p, l, "변수) .고객성명 .고객정보 .출발지n .도착지n .연락처 .출발지전화 .도착지전화");
    note(p, l, ".배달내역n .위치설명n .주소n .배달운임 .추가요금내역  ( n = 1,2 )");
    ButtonSample1 = qd::ui::namedButton(
        p, "ButtonSample1", QStringLiteral("견본1) 고객성명/고객정보,출발지/도착지,출발지전화/배달내역1 [배달운임]"));
    ButtonSample2 = qd::ui::namedButton(
        p, "ButtonSample2", QStringLiteral("견본2) 고객성명/주소1/출발지전화/위치설명1/도착지1/도착지2 [배달운임]"));
    l->addWidget(ButtonSample1);
    l->addWidget(ButtonSample2);
    // Replacing the text fires textChanged, so a sample passes through the same column limit and
    // counter as typed text.
    connect(ButtonSample1, &QPushButton::clicked, this,
            [this] { MemoBMessage->setPlainText(QString::fromUtf8(kSample1)); });
    connect(ButtonSample2, &QPushButton::clicked, this,
            [this] { MemoBMessage->setPlainText(QString::fromUtf8(kSample2)); });
    CheckAllOK = check(p, l, "CheckAllOK",
                       "2. 기사문자[F7] 기능에서 지정된 기사가 아닌 전체 기사에게 메시지를 보내도록 합니다.");
    note(p, l, "3. 기사에게 문자 보낼 때 보낼사람 전화번호를 다음과 같이 설정합니다.", 0);
    // Id 0 is stored as TSS_BFTelMode 1 and id 1 as 2; EditBFTelNo holds the number entered for
    // the second choice.
    GroupTelMode = radios(p, l, "GroupTelMode",
                          {"고객의 전화번호를 사용합니다. ( 일반전화가 없는 경우 휴대폰번호 사용 )", "지정번호"});
    EditBFTelNo = new QLineEdit(p);
    EditBFTelNo->setObjectName("EditBFTelNo");
    EditBFTelNo->setMaximumWidth(160);
    {
        auto* row = new QHBoxLayout;
        row->addSpacing(48);
        row->addWidget(EditBFTelNo);
        row->addStretch();
        l->addLayout(row);
    }
    CheckTabOK = check(p, l, "CheckTabOK", "4. 기사님 문자전송시 메모장이 화면상단에 동시에 열리게 합니다.");
    l->addStretch();

    p = page(Pages, " 7.고객문자전송", l);
    CheckGMessageOK = check(p, l, "CheckGMessageOK",
                            "1. 고객에게 문자 보낼 때 다음의 내용으로 보냅니다  ( 한글 40자, 영문 80자로 제한 )");
    // Same limit and counter as the driver message, shown in LabelGCount.
    templateBox(p, l, "MemoGMessage", "LabelGCount", MemoGMessage, LabelGCount);
    note(p, l, "변수) .고객성명");
    note(p, l, "예) .고객성명 고객님이 의뢰하신 물품이 안전하게 배달되었습니다");
    CheckGAutoGO = check(p, l, "CheckGAutoGO", "2. 고객문자 전송시에 전송버튼을 안눌러도 전송되게 합니다.");
    l->addStretch();

    p = page(Pages, " 8.라벨출력 ", l);
    note(p, l, "1. 라벨출력에 사용할 양식을 선택하세요.", 0);
    {
        // Combo positions follow the order of labelTypes; position + 1 is the label type number
        // given to chooseLabelType and labelTemplateToEdit, and labelTypeChoice returns that
        // number.
        std::vector<std::string> types;
        for (const auto& t : labelTypes()) types.push_back(t.text);
        ComboLabelType = combo(p, "ComboLabelType", types);
        ButtonForm = qd::ui::namedButton(p, "ButtonForm", QStringLiteral("양식변경"));
        auto* row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(ComboLabelType, 1);
        row->addWidget(ButtonForm);
        l->addLayout(row);
    }
    CheckBilOK = check(p, l, "CheckBilOK", "2. 라벨출력시에 메모장이 화면상단에 동시에 열리게 합니다.");
    const std::vector<std::string> models(std::begin(kPrinterModels), std::end(kPrinterModels));
    const std::vector<std::string> bauds(std::begin(kPrinterBauds), std::end(kPrinterBauds));
    // Port choices are built from unitPorts_; a note further down tells the operator when
    // caller-ID ports are left out.
    const std::vector<std::string> ports = printerPortChoices(unitPorts_);
    // Captures p and l by reference, so both printer rows land on this tab. Object names become
    // ComboP1Name, ComboP1Port and ComboP1Baud, and the same with 2 for the second printer.
    auto printerRow = [&](QCheckBox*& on, const char* onName, const char* text, QComboBox*& name,
                          QComboBox*& port, QComboBox*& baud, QPushButton*& test, int n) {
        on = check(p, l, onName, text);
        const std::string k = "ComboP" + std::to_string(n);
        name = combo(p, (k + "Name").c_str(), models);
        port = combo(p, (k + "Port").c_str(), ports);
        baud = combo(p, (k + "Baud").c_str(), bauds);
        test = qd::ui::namedButton(p, n == 1 ? "ButtonTest1" : "ButtonTest2", QStringLiteral("시험인쇄"));
        auto* row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(new QLabel(QStringLiteral("모 델 명"), p));
        row->addWidget(name);
        row->addWidget(new QLabel(QStringLiteral("포트번호"), p));
        row->addWidget(port);
        row->addWidget(new QLabel(QStringLiteral("통신속도"), p));
        row->addWidget(baud);
        row->addWidget(test);
        row->addStretch();
        l->addLayout(row);
    };
    printerRow(CheckPR1ON, "CheckPR1ON", "3. 첫번째 프린터를 직접 설정합니다", ComboP1Name, ComboP1Port,
               ComboP1Baud, ButtonTest1, 1);
    printerRow(CheckPR2ON, "CheckPR2ON", "4. 두번째 프린터를 직접 설정합니다", ComboP2Name, ComboP2Port,
               ComboP2Baud, ButtonTest2, 2);
    // Compared with an all-false array, so the note appears when any unit port is marked as in
    // use.
    if (unitPorts_ != std::array<bool, 5>{})
        note(p, l, "발신자표시 단말기가 쓰는 포트는 목록에 없습니다.");
    {
        auto* box = new QGroupBox(QStringLiteral("5. 송장과 청구서에 인쇄할 사무실 정보"), p);
        auto* f = new QFormLayout(box);
        auto edit = [box](const char* name) {
            auto* e = new QLineEdit(box);
            e->setObjectName(QString::fromLatin1(name));
            return e;
        };
        EditOfficeName = edit("EditOfficeName");
        EditOfficeAddr = edit("EditOfficeAddr");
        EditOfficeTel = edit("EditOfficeTel");
        EditOfficeLogo = edit("EditOfficeLogo");
        EditOfficeLogo->setPlaceholderText(QStringLiteral("sys 폴더의 PNG 파일 이름 (예: LOGO.PNG)"));
        f->addRow(QStringLiteral("상 호"), EditOfficeName);
        f->addRow(QStringLiteral("주 소"), EditOfficeAddr);
        f->addRow(QStringLiteral("전 화"), EditOfficeTel);
        f->addRow(QStringLiteral("로 고"), EditOfficeLogo);
        l->addWidget(box);
    }
    l->addStretch();
    // Opens the template of the chosen label type; an empty path from labelTemplateToEdit, or an
    // empty openTemplate, does nothing.
    connect(ButtonForm, &QPushButton::clicked, this, [this] {
        const std::string path =
            labelTemplateToEdit(place_.dataFolder, ComboLabelType->currentIndex() + 1);
        if (!path.empty() && openTemplate) openTemplate(path);
    });
    // Each test button saves first (see testPrint) and then tries printer 1 or printer 2.
    connect(ButtonTest1, &QPushButton::clicked, this, [this] { testPrint(1); });
    connect(ButtonTest2, &QPushButton::clicked, this, [this] { testPrint(2); });

    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName("LabelStatus");
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("저장[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    // Accepts only when save succeeded; otherwise the dialog stays open, and save has already
    // shown the reason.
    connect(BitBtnSave, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelStatus, 1);
    bottom->addWidget(BitBtnSave);
    bottom->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Pages, 1);
    main->addLayout(bottom);

    // A read failure only shows in the status line; the dialog then opens on default-constructed
    // records, and saving writes whatever the widgets show.
    TTSSet set;
    OfficeInfo office;
    try {
        set = readTTSSet(place_.programFolder);
    } catch (const std::exception& e) {
        say(q(e.what()));
    }
    try {
        office = readOffice(place_.dataFolder);
    } catch (const std::exception& e) {
        say(q(e.what()));
    }
    // read_ keeps the values as read, while the widgets show settingsAsShown of them; settings()
    // starts from read_, so fields with no widget keep their stored value.
    read_ = set;
    showSettings(settingsAsShown(set, unitPorts_), office);
    Pages->setCurrentIndex(0);
    resize(760, 560);
    qd::ui::restoreWindowPosition(this, programLog(place_.programFolder), kPosition, 100, 100, false);
}

TFormTSDaySet::~TFormTSDaySet() = default;

// Fills every widget from the two records. Each radio group always gets one button checked, so the
// checkedId values read in settings stay within each group's ids.
void TFormTSDaySet::showSettings(const TTSSet& t, const OfficeInfo& office) {
    CheckSumOk->setChecked(t.TSS_SUMOK);
    CheckHisOn->setChecked(t.TSS_HisOn);
    CheckPrtOn->setChecked(t.TSS_PRTON);
    CheckNoAlarm->setChecked(t.TSS_NoAlarm);
    CheckAssOff->setChecked(t.TSS_AssOff);
    CheckBDTime->setChecked(t.TSS_BDTime);
    CheckSeqNo->setChecked(t.TSS_SEQNO);
    CheckBaeDal->setChecked(t.TSS_BAEDAL);
    CheckDupeOn->setChecked(t.TSS_DupeOn);
    CheckSLM31OK->setChecked(t.TSS_SLM31OK);
    CheckGoMemo->setChecked(t.TSS_GoMemo);
    CheckAddPic->setChecked(t.TSS_AddPic);
    CheckAutoAddr->setChecked(t.TSS_AutoAddr);
    CheckFromOk->setChecked(t.TSS_FromOk);
    // The one-line edit cannot hold line breaks, so newlines in the stored text show as spaces.
    EditFrom->setText(q(typedSettingText(t.TSS_From)).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    Check2ndUse->setChecked(t.TSS_2ndUse);
    Check3ndUse->setChecked(t.TSS_3ndUse);
    Check2ndSave->setChecked(t.TSS_2ndSave);
    Check3ndSave->setChecked(t.TSS_3ndSave);
    Check2ndAddr->setChecked(t.TSS_2ndAddr);
    // Codes not listed pick the last button: any TSS_ISCOST but NONE checks id 1, and any
    // TSS_ISKnow other than 1 or 2 checks id 2.
    GroupCost->button(t.TSS_ISCOST == "NONE" ? 0 : 1)->setChecked(true);
    GroupKnow->button(t.TSS_ISKnow == "1" ? 0 : t.TSS_ISKnow == "2" ? 1 : 2)->setChecked(true);
    CheckBaseOk->setChecked(t.TSS_BaseOk);
    EditBase->setText(q(t.TSS_Base));
    CheckTSD38OK->setChecked(t.TSS_TSD38OK);
    // The same fallback applies here and to TSS_BFTelMode: a mode other than 0 or 1 shows as id 2,
    // and a tel mode other than 1 shows as id 1.
    GroupBCha->button(t.TSS_BChaMode == "0" ? 0 : t.TSS_BChaMode == "1" ? 1 : 2)->setChecked(true);
    CheckSMS2Gisa->setChecked(t.TSS_SMS2Gisa);
    CheckBMessageOK->setChecked(t.TSS_BMessageOK);
    MemoBMessage->setPlainText(q(typedSettingText(t.TSS_BMessage)));
    CheckAllOK->setChecked(t.TSS_AllOK);
    GroupTelMode->button(t.TSS_BFTelMode == "1" ? 0 : 1)->setChecked(true);
    EditBFTelNo->setText(q(t.TSS_BFTelNo));
    CheckTabOK->setChecked(t.TSS_TabOK);
    CheckGMessageOK->setChecked(t.TSS_GMessageOK);
    MemoGMessage->setPlainText(q(typedSettingText(t.TSS_GMessage)));
    CheckGAutoGO->setChecked(t.TSS_GAutoGo);
    // labelTypeChoice counts from 1, while the combo counts from 0.
    ComboLabelType->setCurrentIndex(labelTypeChoice(t) - 1);
    CheckBilOK->setChecked(t.TSS_BilOK);
    CheckPR1ON->setChecked(t.TSS_PR1ON);
    // Saved values that are not in the lists show as the first item (see select).
    select(ComboP1Name, t.TSS_P1Name);
    select(ComboP1Port, t.TSS_P1Port);
    select(ComboP1Baud, t.TSS_P1Baud);
    CheckPR2ON->setChecked(t.TSS_PR2ON);
    select(ComboP2Name, t.TSS_P2Name);
    select(ComboP2Port, t.TSS_P2Port);
    select(ComboP2Baud, t.TSS_P2Baud);
    EditOfficeName->setText(q(office.name));
    EditOfficeAddr->setText(q(office.address));
    EditOfficeTel->setText(q(office.phone));
    EditOfficeLogo->setText(q(office.logo));
}

TTSSet TFormTSDaySet::settings() const {
    // Starts from the record as read, so fields that no tab shows are written back unchanged.
    TTSSet t = read_;
    t.TSS_SUMOK = CheckSumOk->isChecked();
    t.TSS_HisOn = CheckHisOn->isChecked();
    t.TSS_PRTON = CheckPrtOn->isChecked();
    t.TSS_NoAlarm = CheckNoAlarm->isChecked();
    t.TSS_AssOff = CheckAssOff->isChecked();
    t.TSS_BDTime = CheckBDTime->isChecked();
    t.TSS_SEQNO = CheckSeqNo->isChecked();
    t.TSS_BAEDAL = CheckBaeDal->isChecked();
    t.TSS_DupeOn = CheckDupeOn->isChecked();
    t.TSS_SLM31OK = CheckSLM31OK->isChecked();
    t.TSS_GoMemo = CheckGoMemo->isChecked();
    t.TSS_AddPic = CheckAddPic->isChecked();
    t.TSS_AutoAddr = CheckAutoAddr->isChecked();
    t.TSS_FromOk = CheckFromOk->isChecked();
    // TSS_From is converted by storedSettingText with no column limit, unlike the two message
    // templates.
    t.TSS_From = storedSettingText(s(EditFrom->text()));
    t.TSS_2ndUse = Check2ndUse->isChecked();
    t.TSS_3ndUse = Check3ndUse->isChecked();
    t.TSS_2ndSave = Check2ndSave->isChecked();
    t.TSS_3ndSave = Check3ndSave->isChecked();
    t.TSS_2ndAddr = Check2ndAddr->isChecked();
    t.TSS_ISCOST = GroupCost->checkedId() == 0 ? "NONE" : "MANU";
    // The reverse of showSettings: for example, checked id 1 is stored as 2.
    t.TSS_ISKnow = std::to_string(GroupKnow->checkedId() + 1);
    t.TSS_BaseOk = CheckBaseOk->isChecked();
    t.TSS_Base = trim(s(EditBase->text()));
    t.TSS_TSD38OK = CheckTSD38OK->isChecked();
    t.TSS_BChaMode = std::to_string(GroupBCha->checkedId());
    t.TSS_SMS2Gisa = CheckSMS2Gisa->isChecked();
    t.TSS_BMessageOK = CheckBMessageOK->isChecked();
    // Cut again to kMessageTemplateColumns when stored, whatever the box holds.
    t.TSS_BMessage = storedSettingText(s(MemoBMessage->toPlainText()), kMessageTemplateColumns);
    t.TSS_AllOK = CheckAllOK->isChecked();
    t.TSS_BFTelMode = GroupTelMode->checkedId() == 0 ? "1" : "2";
    t.TSS_BFTelNo = trim(s(EditBFTelNo->text()));
    t.TSS_TabOK = CheckTabOK->isChecked();
    t.TSS_GMessageOK = CheckGMessageOK->isChecked();
    t.TSS_GMessage = storedSettingText(s(MemoGMessage->toPlainText()), kMessageTemplateColumns);
    t.TSS_GAutoGo = CheckGAutoGO->isChecked();
    // Position 0 is label type 1; chooseLabelType records that choice in t.
    chooseLabelType(t, ComboLabelType->currentIndex() + 1);
    t.TSS_BilOK = CheckBilOK->isChecked();
    t.TSS_PR1ON = CheckPR1ON->isChecked();
    // Combo texts are stored exactly as shown, so each stored model, port and speed is a list
    // entry.
    t.TSS_P1Name = s(ComboP1Name->currentText());
    t.TSS_P1Port = s(ComboP1Port->currentText());
    t.TSS_P1Baud = s(ComboP1Baud->currentText());
    t.TSS_PR2ON = CheckPR2ON->isChecked();
    t.TSS_P2Name = s(ComboP2Name->currentText());
    t.TSS_P2Port = s(ComboP2Port->currentText());
    t.TSS_P2Baud = s(ComboP2Baud->currentText());
    return t;
}

OfficeInfo TFormTSDaySet::office() const {
    // Fields follow OfficeInfo's order, which is name, address, phone and logo, each trimmed.
    return {trim(s(EditOfficeName->text())), trim(s(EditOfficeAddr->text())),
            trim(s(EditOfficeTel->text())), trim(s(EditOfficeLogo->text()))};
}

bool TFormTSDaySet::save() {
    const OfficeInfo o = office();
    // The logo is checked before anything is written; a refusal shows the eighth tab, puts focus
    // on the logo box and writes nothing.
    if (std::string why = logoRefusal(o.logo); !why.empty()) {
        Pages->setCurrentIndex(7);
        EditOfficeLogo->setFocus();
        qd::ui::inform(q(why), this);
        return false;
    }
    try {
        // The settings go to the program folder before the office record goes to the data folder;
        // if the second write throws, the first has already happened, and the dialog stays open
        // with the message.
        writeTTSSet(place_.programFolder, settings());
        writeOffice(place_.dataFolder, o);
    } catch (const std::exception& e) {
        qd::ui::inform(QStringLiteral("환경설정을 저장하지 못했습니다: ") + q(e.what()), this);
        return false;
    }
    // read_ now follows the saved record, so a test print or a later save builds on what was
    // written.
    read_ = settings();
    return true;
}

void TFormTSDaySet::testPrint(int printer) {
    // A test print saves first and stops if saving fails, so the printer it tries is the one now
    // stored.
    if (!save()) return;
    const TTSSet t = settings();
    // printer is 1 or 2, as passed by the buttons, and picks entry 0 or 1 of receiptPrinters.
    const ReceiptPrinter p = receiptPrinters(t)[std::size_t(printer - 1)];
    const QString who = QStringLiteral("프린터 %1 (%2): ").arg(printer).arg(q(p.port));
    // The first model entry marks the printer as not in use, so nothing is sent.
    if (p.name == kPrinterModels[0])
        return say(who + QStringLiteral("모델이 사용안함으로 되어 있습니다."));
    // An empty reply means the test was sent; any other text goes both to the status line and to a
    // message box.
    const std::string why = sendTestPrint ? sendTestPrint(p) : std::string("시험인쇄를 할 수 없습니다");
    say(who + (why.empty() ? QStringLiteral("시험인쇄를 보냈습니다") : q(why)));
    if (!why.empty()) qd::ui::inform(who + q(why), this);
}

void TFormTSDaySet::say(const QString& text) {
    if (LabelStatus) LabelStatus->setText(text);
}

QString TFormTSDaySet::status() const { return LabelStatus->text(); }

// F12 clicks Save rather than calling save directly, so it takes the same save-then-accept path as
// the button.
void TFormTSDaySet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) {
        BitBtnSave->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Every close, saved or cancelled, stores the window position under kPosition.
void TFormTSDaySet::done(int r) {
    qd::ui::saveWindowPosition(this, programLog(place_.programFolder), kPosition);
    QDialog::done(r);
}

// True when the dialog was accepted, which the Save button does only after a successful save.
bool editOrderSettings(QWidget* parent, const SettingsPlace& place) {
    TFormTSDaySet w(place, parent);
    return w.exec() == QDialog::Accepted;
}

}  // namespace qd::print::ui
