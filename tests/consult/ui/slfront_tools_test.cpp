// The consultation window's tools offscreen: the quick search within the
// window's selection, the order choice, the selection with its kept
// conditions, the period delete's question, the report setting, the list
// report to PDF with the shipped template, the sheet import with refused rows
// and the texts handed to the SMS window.
#include "consult/ui/slfront.h"
#include "consult/ui/slfront_print.h"
#include "consult/ui/slfront_tools.h"

#include "export/ui/excel2dbf.h"
#include "print/templates.h"
#include "print/ui/pagesetup.h"
#include "sms/ui/smswindow.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/grabs.h"
#include "support/modal.h"
#include "support/office.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace qd::consult;
using namespace qd::consult::ui;
using qd::store::Table;

namespace {

// The texts of the message windows f shows, each answered yes or no.
QStringList answering(const std::function<void()>& f, bool yes = true) {
    // The list is shared so the timer's lambda and the return value see the same texts. The 10 ms
    // timer also fires inside the event loop of a dialog opened by f, answers each modal that is
    // not a progress window, and stops when it is destroyed on return.
    auto texts = std::make_shared<QStringList>();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [texts, yes] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->inherits("qd::ui::ProgressWindow")) return;
        texts->append(qdtest::labelsOf(w));
        auto* d = static_cast<QDialog*>(w);
        yes ? d->accept() : d->reject();
    });
    timer.start(10);
    f();
    return *texts;
}

class Tools : public ::testing::Test {
protected:
    void SetUp() override { qd::openTable(other, qd::TableId::Consultations, office.data(), false); }
    ToolPlace place() const { return {office.prog(), office.data()}; }
    FrontPlace front() const { return {office.prog(), office.data()}; }
    int add(const std::string& date, const std::string& counsellor, const std::string& customer,
            const std::string& mobile = "01", const std::string& notes = "") {
        // Each entry gets the same time, 10:00, and subject, "배송 문의"; the mobile defaults to the
        // placeholder "01".
        Consultation c;
        c.fields[kDate] = date;
        c.fields[kTime] = "10:00";
        c.fields[kCounsellor] = counsellor;
        c.fields[kCustomer] = customer;
        c.fields[kMobile] = mobile;
        c.fields[kSubject] = "배송 문의";
        c.notes = notes;
        EXPECT_TRUE(addConsultation(other, c).done());
        return c.recNo;
    }
    void grab(QWidget& w, const char* name) {
        const std::string path = office.root() + "/" + name + ".png";
        EXPECT_TRUE(w.grab().save(QString::fromStdString(path)));
        // QD_KEEP_GRABS=DIR keeps them for a look.
        if (const char* keep = std::getenv("QD_KEEP_GRABS"))
            w.grab().save(QString::fromStdString(std::string(keep) + "/" + name + ".png"));
    }
    qd::ScopedClock clock{qd::DateTime{2026, 12, 13, 10, 5, 0}};
    qdtest::Office office;
    Table other;
};

TEST_F(Tools, QuickSearchWithinTheSelectionChoosesASingleHitAtOnce) {
    add("2026.12.01", "김상담", "홍길동");
    const int second = add("2026.12.02", "이상담", "홍길순");
    add("2026.12.03", "김상담", "박철수");

    // The selection is a filter with one parameter and a count of 2: only 김상담's two entries.
    Selection kim = {"SLFRONT03 == ?", {"김상담"}, 2};
    TFormSLFrontSeek w(place(), kim, nullptr);
    w.show();
    qdtest::keepGrab(w, QStringLiteral("slfront_seek.png"));
    EXPECT_EQ(w.windowTitle(), " 빠른검색");
    EXPECT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.EditSeek->text(), " ");
    w.search();
    // The search edit starts as " ", and searching it gives the blank text.
    EXPECT_EQ(w.LabelResult->text().toStdString(), kSeekBlankText);

    w.EditSeek->setText("홍길");
    // 홍길순 is outside the selection, so "홍길" has a single hit; the window accepts at once and
    // chooses record 1.
    w.search();  // 홍길순 is not 김상담's: one hit, chosen at once
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.chosen(), 1);

    // With an empty selection, field 0 finds both 홍길 names; Down then Return in the grid chooses
    // the second, 홍길순.
    TFormSLFrontSeek all(place(), Selection{}, nullptr);
    all.show();
    all.ComboField->setCurrentIndex(0);
    all.EditSeek->setText("홍길");
    all.search();
    EXPECT_EQ(all.LabelResult->text().toStdString(), seekCountText(2));
    QTest::keyClick(&all, Qt::Key_Down);
    grab(all, "slfront-seek");
    QTest::keyClick(all.Grid, Qt::Key_Return);
    EXPECT_EQ(all.chosen(), second);
    // The field chosen last comes back.
    // Alt+digit in the search edit picks the field and types nothing.
    TFormSLFrontSeek again(place(), Selection{}, nullptr);
    // Alt+3 selects field index 2 without typing; the choice is saved, so the window named third
    // opens with index 2.
    QTest::keyClick(again.EditSeek, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(again.ComboField->currentIndex(), 2);
    EXPECT_EQ(again.EditSeek->text(), " ");
    again.EditSeek->setText("없는 사람");
    again.search();
    EXPECT_EQ(again.LabelResult->text().toStdString(), kSeekNoneText);
    again.reject();
    TFormSLFrontSeek third(place(), Selection{}, nullptr);
    EXPECT_EQ(third.ComboField->currentIndex(), 2);
    third.reject();
}

TEST_F(Tools, QuickSearchTellsATableItCannotOpen) {
    other.close();
    // The table file is overwritten with text after `other` closes it. The window then shows a
    // reason that a search does not replace, and that differs from the no-hit text.
    std::ofstream(office.data() + "SLFRONT.DBF", std::ios::binary | std::ios::trunc) << "not a table";
    TFormSLFrontSeek w(place(), Selection{}, nullptr);
    w.show();
    const QString why = w.LabelResult->text();
    EXPECT_FALSE(why.isEmpty());
    w.EditSeek->setText("홍길동");
    w.search();
    EXPECT_EQ(w.LabelResult->text(), why);
    EXPECT_NE(w.LabelResult->text().toStdString(), kSeekNoneText);
    w.reject();
}

TEST_F(Tools, OrderSelectionPeriodAndSettingWindows) {
    add("2026.11.30", "김상담", "가");
    add("2026.12.01", "이상담", "나");
    add("2026.12.31", "김상담", "다");
    Table t;
    qd::openTable(t, qd::TableId::Consultations, office.data(), false);
    // Order 1 is row 0 of the list; selecting row 1 sets order 2, while the digit 4 sets order 4
    // and closes the window.
    t.setOrder(1);

    // The order: a choice sets the tag at once; a digit chooses and closes.
    TFormSLFrontSort sort(place(), t, nullptr);
    sort.show();
    qdtest::keepGrab(sort, QStringLiteral("slfront_sort.png"));
    EXPECT_EQ(sort.ListSort->currentRow(), 0);
    sort.ListSort->setCurrentRow(1);
    EXPECT_EQ(t.order(), 2);
    // The digit reaches the list, which has the focus.
    QTest::keyClick(sort.ListSort, Qt::Key_4);
    EXPECT_EQ(t.order(), 4);
    EXPECT_FALSE(sort.isVisible());

    // The selection: a ticked date condition needs real dates (told, the
    // window stays); the conditions are kept whether confirmed or not.
    {
        TFormSLFrontScope scope(place(), nullptr);
        scope.show();
        qdtest::keepGrab(scope, QStringLiteral("slfront_scope.png"));
        scope.checks[kScopeDate]->setChecked(true);
        scope.values[kScopeDate]->setText("2026.12.01");
        // Month 13 is no date: one message quoting YYYY.MM.DD, and the window stays unconfirmed.
        scope.tos[kScopeDate]->setText("2026.13.01");
        const QStringList said = answering([&] { scope.confirm(); });
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains("YYYY.MM.DD")) << said[0].toStdString();
        EXPECT_FALSE(scope.confirmed());
        scope.tos[kScopeDate]->setText("2026.12.31");
        scope.checks[kScopeCounsellor]->setChecked(true);
        scope.values[kScopeCounsellor]->setText(" 김 ");
        grab(scope, "slfront-scope");
        QTest::keyClick(&scope, Qt::Key_F12);
        ASSERT_TRUE(scope.confirmed());
        Selection s = scope.selection();
        // Dates 2026.12.01 to 2026.12.31 with counsellor "김" leave one entry: the 12.31 one, as
        // 12.01 is 이상담's and 11.30 is before the period.
        EXPECT_EQ(applySelection(t, s), 1);
        t.clearFilter();
    }
    {
        TFormSLFrontScope kept(place(), nullptr);
        EXPECT_TRUE(kept.checks[kScopeCounsellor]->isChecked());
        // The counsellor text is kept trimmed, " 김 " becoming "김".
        EXPECT_EQ(kept.values[kScopeCounsellor]->text(), "김");
        EXPECT_EQ(kept.tos[kScopeDate]->text(), "2026.12.31");
        kept.checks[kScopeCounsellor]->setChecked(false);
        kept.reject();
        // Even rejected, the window saves the unticked counsellor condition: CF03 reads "N".
        EXPECT_EQ(qd::ini::readValue(frontIni(office.prog()), "SLFront", "CF03"), "N");
    }

    // The period delete: the to-date follows the from-date; one question with the count.
    TFormSLFrontComp comp(place(), t, nullptr);
    comp.show();
    qdtest::keepGrab(comp, QStringLiteral("slfront_comp.png"));
    comp.EditFrom->setFocus();
    QTest::keyClicks(comp.EditFrom, "20261201");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(comp.EditFrom, &out);
    // The typed 20261201 appears in the to-date as 2026.12.01 once the from-date is left.
    EXPECT_EQ(comp.EditTo->text(), "2026.12.01");
    comp.EditTo->setText("2026.12.31");
    grab(comp, "slfront-comp");
    // 12.01 to 12.31 covers two of the three entries. Rejecting the single question deletes
    // nothing; accepting adds a second message with the count and leaves one live entry.
    QStringList said = answering([&] { comp.confirm(); }, false);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("2개를 삭제합니다")) << said[0].toStdString();
    EXPECT_EQ(liveCount(other), 3);
    said = answering([&] { comp.confirm(); }, true);
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].contains("2개의 상담자료를 삭제하였습니다")) << said[1].toStdString();
    EXPECT_EQ(liveCount(other), 1);

    // The report setting.
    TFormSLFrontSet set(place(), nullptr);
    set.show();
    qdtest::keepGrab(set, QStringLiteral("slfront_set.png"));
    // Form 1 starts ticked; F12 accepts and saves the choice as "2".
    EXPECT_TRUE(set.RadioForm1->isChecked());
    set.RadioForm2->setChecked(true);
    grab(set, "slfront-set");
    QTest::keyClick(&set, Qt::Key_F12);
    EXPECT_EQ(set.result(), QDialog::Accepted);
    EXPECT_EQ(readReportForm(frontIni(office.prog())), "2");
}

TEST_F(Tools, ListReportToPdfWithTheShippedTemplate) {
    qd::print::installTemplates(office.data());
    // The seven notes lines check that a long note prints whole.
    add("2026.12.01", "김상담", "홍길동", "010-1234-5678", "첫째 줄\r\n둘째 줄\r\n3\r\n4\r\n5\r\n6\r\n일곱째 줄");
    add("2026.12.02", "이상담", "박철수");
    Table t;
    qd::openTable(t, qd::TableId::Consultations, office.data(), false);
    Selection only = {"SLFRONT03 == ?", {"김상담"}, 0};
    applySelection(t, only);
    // Form "1" with the list title; `t` carries only 김상담's filter, so 박철수 must not print.
    FrontListPrint report({office.prog(), office.data(), false}, t, "1", kListTitle);
    const std::string pdf = office.root() + "/list.pdf";
    qd::print::PageSetup setup;
    setup.landscape = true;
    qd::print::ui::OutputRun run(report, setup, qd::print::ui::OutputKind::Pdf, pdf);
    // runToEnd is expected to return an empty string when the PDF is written.
    ASSERT_EQ(run.runToEnd(), "");
    std::string text;
    // Text is read back with the pdftotext tool; if it is missing the text stays empty and the
    // next check fails.
    if (FILE* p = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
    }
    ASSERT_FALSE(text.empty()) << "pdftotext gave nothing";
    EXPECT_NE(text.find("상담관리대장"), std::string::npos);
    EXPECT_NE(text.find("홍길동"), std::string::npos);
    EXPECT_EQ(text.find("박철수"), std::string::npos);  // the filter of the window's view
    EXPECT_NE(text.find("일곱째 줄"), std::string::npos);
    // Each notes line once.
    std::size_t seventh = 0;
    // Counts each occurrence of "일곱째"; exactly one means the notes were not printed twice.
    for (std::size_t at = text.find("일곱째"); at != std::string::npos; at = text.find("일곱째", at + 1)) ++seventh;
    EXPECT_EQ(seventh, 1u);

    // Without the template: the template message, nothing printed.
    std::filesystem::remove(office.data() + "sys/SLPRT#F2.txt");
    // Once the form 2 template file is removed, the report fails already at construction with
    // ReportError.
    EXPECT_THROW(FrontListPrint({office.prog(), office.data(), false}, t, "2", kListTitle),
                 qd::print::ui::ReportError);
}

TEST_F(Tools, ReceiptSlipOffersOnlyItsOwnOutputs) {
    qd::print::installTemplates(office.data());
    const int rec = add("2026.12.01", "김상담", "홍길동");
    Table t;
    qd::openTable(t, qd::TableId::Consultations, office.data(), false);
    // Each flag starts at the opposite of its expected value, so only reading the dialog can make
    // the checks pass.
    bool seen = false, preview = true, pdf = true, sheet = true, text = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<qd::print::ui::TFormPrtPageSetUp*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        preview = d->BitBtnPreview->isEnabled();
        pdf = d->BitBtnPdf->isEnabled();
        sheet = d->BitBtnSheet->isEnabled();
        text = d->BitBtnText->isEnabled();
        // Cancelling the page setup makes printFrontSlip return false.
        d->BitBtnCancel->click();
    });
    timer.start(10);
    EXPECT_FALSE(printFrontSlip(nullptr, {office.prog(), office.data(), false}, t, rec));
    ASSERT_TRUE(seen);
    EXPECT_FALSE(preview);
    EXPECT_FALSE(pdf);
    EXPECT_FALSE(sheet);
    EXPECT_TRUE(text);
}

// A service whose window shows what it was handed; nothing is sent.
class QuietService : public qd::sms::SmsService {
public:
    // Each call does nothing and reports nothing, so no text can leave.
    qd::sms::ServiceId id() const override { return qd::sms::ServiceId::Munjane; }
    std::string name() const override { return "문자네"; }
    bool supported() const override { return true; }
    void login(std::function<void(qd::sms::LoginResult)>) override {}
    void balance(std::function<void(qd::sms::Balance)>) override {}
    void send(const qd::sms::Message&, std::function<void(qd::sms::SendReport)>,
              std::function<void(int, int, int)>) override {}
    void cancel() override {}
    std::string accountPageUrl(qd::sms::AccountPage) const override { return {}; }
};
class QuietPort : public qd::sms::ui::SendPort {
public:
    qd::sms::SmsService& service() override { return svc; }
    std::string defaultSender() const override {
        // The hook lets a test see the window's state while the SMS window is being filled.
        if (asked) asked();  // the window is being filled
        return "02-111-2222";
    }
    std::function<void()> asked;
    std::string account() const override { return "office1"; }
    void send(const qd::sms::Message&, std::function<void(qd::sms::SendReport)>, bool) override {}
    void sendAutomatic(const qd::sms::TxSMS&, std::function<void(qd::sms::SendReport)>) override {}
    void cancelSend() override {}
    QuietService svc;
};

TEST_F(Tools, TheWindowsCommandsImportAndTexts) {
    add("2026.12.01", "김상담", "홍길동", "010-1234-5678");
    const int placeholder = add("2026.12.02", "이상담", "박철수", "01");
    add("2026.12.03", "김상담", "최영희", "010-9999-8888");
    TFormSLFront w(front());
    w.show();
    for (const char* b : {"SpeedButtonFnd", "SpeedButtonSrt", "SpeedButtonPrt", "SpeedButtonSco", "SpeedButtonSet"})
        EXPECT_TRUE(w.button(b)->isEnabled()) << b;
    for (const char* a : {"PopUpSendOne", "PopUpSendAll", "PopUpComp", "PopUpSrp3", "PopUpExpo", "PopUpImpo"})
        EXPECT_TRUE(w.menuItem(a)->isEnabled()) << a;

    // The selection from the window: applied, counted and told.
    w.runDialog = [](QDialog& d) {
        auto* s = static_cast<TFormSLFrontScope*>(&d);
        s->checks[kScopeCounsellor]->setChecked(true);
        s->values[kScopeCounsellor]->setText("김");
        s->confirm();
        return d.result();
    };
    const QStringList said = answering([&] { w.selectScope(); });
    ASSERT_EQ(said.size(), 1);
    // Counsellor "김" keeps 2 of the 3 entries; the message counts them against the 3, and the ALL
    // view stays checked.
    EXPECT_TRUE(said[0].contains("전체 3개중에")) << said[0].toStdString();
    EXPECT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.selection().count, 2);
    EXPECT_TRUE(w.button("SpeedButton77ALL")->isChecked());

    // The search hands the selection over: 박철수 is not found within it.
    w.runDialog = [](QDialog& d) {
        auto* s = static_cast<TFormSLFrontSeek*>(&d);
        s->EditSeek->setText("박철수");
        s->search();
        EXPECT_EQ(s->LabelResult->text().toStdString(), kSeekNoneText);
        d.reject();
        return d.result();
    };
    w.search();
    w.showView(View::All);
    EXPECT_EQ(w.model()->rowCount(), 3);

    // The import: the sheet's rows judged, a caption row and a bad date refused.
    const std::string csv = office.root() + "/front.csv";
    // The CSV has a caption row, one good row and one with month 31; the plan counts one row as
    // Refused.
    std::ofstream(csv) << "상담일자,시간,상담자\n2026.12.05,11:00,김상담,,새 고객\n2026.31.12,11:00,김,,틀린 날짜\n";
    w.runDialog = [&](QDialog& d) {
        auto* x = static_cast<qd::sheet::ui::TFormExcel2DBF*>(&d);
        EXPECT_TRUE(x->loadFile(QString::fromStdString(csv)));
        EXPECT_EQ(x->plan().count(qd::sheet::RowKind::Refused), 1);
        x->chooseMode = [] { return qd::sheet::ImportMode::Skip; };
        answering([&] { x->storeRows(); });
        return 0;
    };
    w.importSheet();
    // Only the good row is stored: 3 live entries become 4.
    EXPECT_EQ(liveCount(other), 4);
    EXPECT_EQ(w.model()->rowCount(), 4);

    // Texts: one person with the current mobile; the placeholder "01" is no number.
    QuietPort port;
    qd::sms::ui::installSendPort(&port);
    // Record 1 is 홍길동, whose mobile becomes the recipient.
    w.setCurrentRecord(1);
    w.sendOne();
    qd::sms::ui::TFormSLSms* sms = qd::sms::ui::smsWindow();
    ASSERT_NE(sms, nullptr);
    EXPECT_EQ(sms->EditRecipient->text(), "010-1234-5678");
    w.setCurrentRecord(placeholder);
    // On the "01" placeholder the window says so and clears the recipient.
    answering([&] { w.sendOne(); });
    EXPECT_EQ(sms->EditRecipient->text(), "");
    // The group is built from the window's own table: no refresh while it is.
    bool refreshing = true;
    port.asked = [&] { refreshing = w.timer()->isActive(); };
    w.setCurrentRecord(placeholder);
    answering([&] { w.sendAll(); });
    // The timer is off while the group is built and back on afterwards, and the current record
    // does not move.
    EXPECT_FALSE(refreshing);
    EXPECT_TRUE(w.timer()->isActive());
    EXPECT_EQ(w.currentRecord(), placeholder);
    port.asked = nullptr;
    // Two recipients: 010-1234-5678 and 010-9999-8888.
    EXPECT_EQ(sms->recipients().size(), 2u);  // the two mobiles; "01" and the blank are none

    // While an entry is written the texts stay at hand, with the mobile typed.
    w.newEntry();
    ASSERT_EQ(w.mode(), TFormSLFront::Mode::New);
    EXPECT_TRUE(w.menuItem("PopUpSendOne")->isEnabled());
    EXPECT_TRUE(w.menuItem("PopUpSendAll")->isEnabled());
    w.edit(kMobile)->setText("010-5555-6666");
    answering([&] { w.sendOne(); });
    EXPECT_EQ(sms->EditRecipient->text(), "010-5555-6666");
    // Cancelling may ask first, so it runs inside answering.
    answering([&] { w.cancelOrClose(); });
    ASSERT_EQ(w.mode(), TFormSLFront::Mode::View);
    grab(w, "slfront-tools");
    sms->close();
    // Unset before `port` goes out of scope.
    qd::sms::ui::installSendPort(nullptr);
    w.close();
}

}  // namespace
