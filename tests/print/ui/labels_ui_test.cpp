// Labels with windows offscreen and real channels: a network printer that is
// a local listener, serial receipt printers that are pseudo-terminals (the
// bill window, its test print, a port a caller-ID unit uses, a printer that
// is not there), a CUPS queue of a print service started for the test, a
// label printed at once to this PC's "LPT1" and the headless label to bytes
// and to PDF.
#include "print/labels.h"
#include "print/printer_sinks.h"
#include "print/report_office.h"
#include "print/templates.h"
#include "print/ui/daybill.h"
#include "print/ui/label_run.h"
#include "print/ui/pagesetup.h"
#include "print/ui/prtboard.h"
#include "print/ui/serial_printer.h"
#include "store/codec.h"
#include "store/ini.h"
#include "store/job.h"
#include "support/cups_server.h"
#include "support/modal.h"
#include "support/pty_unit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qd::print::ui {
namespace {

using qdtest::kReportDay;

std::string cp(const char* utf8) { return codec::toCp949(utf8); }

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string command(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// What a printer on the pseudo-terminal received, up to the end command.
std::string receiveLabel(qdtest::PtyUnit& unit) {
    std::string got;
    for (int i = 0; i < 20 && !(got.size() >= esc::kEnd.size() &&
                                got.compare(got.size() - esc::kEnd.size(), esc::kEnd.size(), esc::kEnd) == 0);
         ++i)
        got += unit.receiveUntil('\x01');
    return got;
}

class LabelOffice : public ::testing::Test {
protected:
    LabelOffice() {
        std::filesystem::create_directories(office.office.data() + "sys");
        writeTemplate("TSPRT#L7.TXT", ".R2C2.TSD00\n.SLM01 .TSD11\n.CUT\n.MEMO\n.EOF\n");
        setSetting("SET", "TSS_SFormName", "TSPRT#L7.TXT");
    }
    void writeTemplate(const std::string& name, const char* utf8) {
        std::ofstream(office.office.data() + "sys/" + name, std::ios::binary) << cp(utf8);
    }
    void setSetting(const char* section, const char* key, const std::string& value) {
        std::filesystem::create_directories(office.office.prog() + "LOG");
        ini::writeValue(office.office.prog() + "LOG/TSTYPE.INI", section, key, value);
    }
    void mapCom(const char* com, const std::string& device) {
        std::filesystem::create_directories(office.office.prog() + "LOG");
        ini::writeValue(office.office.prog() + "LOG/SLCALLER.INI", "PORTS", com, device);
    }
    ReportPlace place() const { return {office.office.prog(), office.office.data(), false}; }
    // The label of order 1 as the receipt template above makes it.
    std::string orderOneBytes() const {
        return esc::kStart + esc::kSizeR2C2 + office.number(1) + "\r\n" + cp("가나상사 강남역") +
               "\r\n" + esc::kCut + esc::kEnd;
    }
    // A hostile memo for the customer of order 1: a template word and an ESC
    // byte stay text. The receipt label of order 1 with it.
    void saveHostileMemo() {
        std::ofstream(office.office.prog() + "LOG/SLUSER.INI")
            << "[SERVER]\r\nServerName=" << office.office.data() << "\r\n";
        saveMemo(office.office.data(), office.kim, "메모 .EOF\x1b@\r\n.CUT 둘째");
    }
    std::string hostileReceipt() const {
        return esc::kStart + esc::kSizeR2C2 + office.number(1) + "\r\n" + cp("가나상사 강남역") + "\r\n" +
               esc::kCut + cp("메모 .EOF@") + "\r\n" + cp(".CUT 둘째") + "\r\n" + esc::kEnd;
    }

    qdtest::ReportOffice office;
};

TEST(NetworkPrinter, TcpSinkDeliversEveryByteToTheListener) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const int port = server.serverPort();
    std::string bytes = esc::kStart + cp("가나상사") + "\r\n" + esc::kEnd;
    bytes += std::string(100000, 'x');  // more than one write of the socket
    TcpPrinterSink sink("127.0.0.1", port);
    ASSERT_TRUE(sink.open()) << sink.error();
    ASSERT_TRUE(sink.write(bytes)) << sink.error();
    ASSERT_TRUE(sink.close()) << sink.error();

    QByteArray got;
    QTcpSocket* peer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!peer && server.hasPendingConnections()) peer = server.nextPendingConnection();
        if (peer) {
            got += peer->readAll();
            if (peer->state() != QAbstractSocket::ConnectedState) got += peer->readAll();
        }
        return got.size() >= qsizetype(bytes.size());
    }, 10000));
    EXPECT_EQ(std::string(got.constData(), std::size_t(got.size())), bytes);

    // The parsed setting reaches the same listener.
    const auto p = parsePrinterPort("tcp:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(p);
    EXPECT_NE(makePlainSink(*p, "x"), nullptr);
}

TEST_F(LabelOffice, BillWindowPrintsOnTheSerialPrinters) {
    qdtest::PtyUnit one, two;
    ASSERT_FALSE(one.device().empty());
    mapCom("COM4", one.device());
    mapCom("COM5", two.device());
    saveMemo(office.office.data(), office.kim, "메모 첫줄\x1b@\r\n\r\n둘째");
    store::Table day, tbm;
    openDay(day, office.office.data(), false, kReportDay);
    day.setOrder("TSD00");
    ASSERT_TRUE(day.seek(codec::padRight(office.number(1), 11)) && day.found());
    const OrderRecord o = loadOrder(day);
    openTable(tbm, TableId::Customers, office.office.data(), false);
    ASSERT_TRUE(findCustomer(tbm, office.kim));
    const Customer c = loadCustomer(tbm);

    TFormTSDayBill w({office.office.prog(), office.office.data(), std::array<bool, 5>{true}}, o, c, true,
                     true);
    EXPECT_TRUE(w.printAll()) << w.lines().join('\n').toStdString();
    const std::string expected = esc::kStart + esc::kSizeR2C2 + office.number(1) + "\r\n" +
                                 cp("가나상사 강남역") + "\r\n" + esc::kCut + cp("메모 첫줄@") +
                                 "\r\n" + cp("둘째") + "\r\n" + esc::kEnd;
    EXPECT_EQ(receiveLabel(one), expected);
    EXPECT_EQ(receiveLabel(two), expected);

    // The test print of printer 2.
    EXPECT_EQ(w.testPrint(2), "");
    std::string test = receiveLabel(two);
    EXPECT_EQ(test.substr(0, esc::kStart.size() + 3), esc::kStart + esc::kSizeR2C2);
    EXPECT_EQ(test.substr(test.size() - 3), std::string("\x1dV\x01", 3));

    const QString shot = QStringLiteral("/tmp/labels_daybill.png");
    w.show();
    EXPECT_TRUE(w.grab().save(shot));
}

TEST_F(LabelOffice, BillWindowNeverUsesAUnitsPortAndTriesTheOtherPrinter) {
    qdtest::PtyUnit one;
    mapCom("COM4", one.device());
    mapCom("COM5", office.office.root() + "/no-such-tty");
    OrderRecord o;
    o.TSD00 = office.number(1);
    o.TSD11 = "강남역";
    {
        // Printer 1 on COM1, where the caller-ID unit is: refused, nothing sent.
        setSetting("SET", "TSS_P1Port", "COM1");
        TFormTSDayBill w({office.office.prog(), office.office.data(), std::array<bool, 5>{true}}, o,
                         std::nullopt, true, true);
        EXPECT_FALSE(w.printAll());
        const QString said = w.lines().join('\n');
        EXPECT_TRUE(said.contains(QStringLiteral("발신자표시 단말기"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(kPrinterNotConnectedText))) << said.toStdString();
        EXPECT_FALSE(w.testPrint(1).empty());
    }
    {
        // Printer 1 back on COM4 prints though printer 2 is not there.
        setSetting("SET", "TSS_P1Port", "COM4");
        TFormTSDayBill w({office.office.prog(), office.office.data(), std::array<bool, 5>{true}}, o,
                         std::nullopt, true, true);
        EXPECT_FALSE(w.printAll());
        EXPECT_EQ(receiveLabel(one), esc::kStart + esc::kSizeR2C2 + office.number(1) + "\r\n" +
                                         std::string(7, ' ') + cp("강남역") + "\r\n" + esc::kCut + esc::kEnd);
        EXPECT_EQ(w.printOn(1), "");
        receiveLabel(one);
    }
    // Defaults: COM4 and COM5, 9600, SRP350.
    const auto p = receiptPrinters(TTSSet{});
    EXPECT_EQ(p[0].port, "COM4");
    EXPECT_EQ(p[1].port, "COM5");
    EXPECT_EQ(p[0].baud, 9600);
    EXPECT_EQ(p[1].name, "SRP350");
}

TEST_F(LabelOffice, LabelAtOnceGoesToThisPcsPortOrIsToldNotPrinted) {
    const std::string device = office.office.root() + "/lp0";
    setSetting("PORTS", "LPT1", device);
    LabelFields f;
    f.orderNo = office.number(1);
    f.dateText = dateText(kReportDay);
    f.autoStart = true;
    f.keepRange = true;
    // A saved "처음부터" must not print every label of the day.
    std::filesystem::create_directories(office.office.prog() + "LOG");
    ini::writeValue(office.office.prog() + "LOG/SLPRINT.INI", "TSPRT#L7.TXT", "TARGETMODE", "처음부터");

    // The device is not there: told, not printed, and no file made.
    QString told;
    qdtest::onModalMessage([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    EXPECT_FALSE(printLabel(nullptr, place(), f, kReportDay));
    EXPECT_TRUE(told.contains(QStringLiteral("프린터 장치가 없습니다"))) << told.toStdString();
    EXPECT_FALSE(std::filesystem::exists(device));

    { std::ofstream(device, std::ios::binary); }
    EXPECT_TRUE(printLabel(nullptr, place(), f, kReportDay));
    EXPECT_EQ(readFile(device), orderOneBytes());

    // From the caller-ID window type 07 prints its partner 08; type 05 is refused.
    writeTemplate("TSPRT#L8.TXT", ".SLM34 .SLM01\n.EOF\n");
    std::filesystem::remove(device);
    { std::ofstream(device, std::ios::binary); }
    LabelFields c;
    c.fromCallerId = true;
    c.autoStart = true;
    c.dateText = "2026.12.13";
    c.timeText = "10:30";
    c.phoneText = "021234567";
    c.customerNo = office.kim;
    EXPECT_TRUE(printLabel(nullptr, place(), c, kReportDay));
    EXPECT_EQ(readFile(device), esc::kStart + "02-123-4567 " + cp("가나상사") + "\r\n" + esc::kEnd);
    setSetting("SET", "TSS_SFormName", "TSPRT#L5.TXT");
    told.clear();
    qdtest::onModalMessage([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    EXPECT_FALSE(printLabel(nullptr, place(), c, kReportDay));
    EXPECT_TRUE(told.contains(QString::fromUtf8(kNoCallerLabelText))) << told.toStdString();
}

TEST_F(LabelOffice, ReceiptLabelThroughTheDialogNeedsNoSystemPrinter) {
    TFormPrtPageSetUp::setPrinterNames([] { return QStringList(); });
    const std::string device = office.office.root() + "/lp0";
    { std::ofstream(device, std::ios::binary); }
    setSetting("PORTS", "LPT1", device);
    LabelFields f;
    f.orderNo = office.number(1);
    f.dateText = dateText(kReportDay);
    QString range;
    qdtest::onModal([&](QWidget* m) {
        auto* d = qobject_cast<TFormPrtPageSetUp*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->BitBtnPreview->isEnabled());
        range = d->ComboRange->currentText();
        d->BitBtnPrint->click();
    });
    EXPECT_TRUE(printLabel(nullptr, place(), f, kReportDay));
    TFormPrtPageSetUp::setPrinterNames({});
    EXPECT_EQ(range, QString::fromUtf8(kRangeCurrent));
    EXPECT_EQ(readFile(device), orderOneBytes());
}

// The print dialog's turns for a receipt label, driven move by move: 'P'
// prints, 'L' ticks "loop" and prints, 'B' breaks LPT1 and prints, 'F' asks
// for a PDF, 'C' cancels the dialog, 'M' reads and closes a message. Every
// move must be taken: a dialog that does not come back leaves moves over.
TEST_F(LabelOffice, ReceiptLabelDialogTurns) {
    TFormPrtPageSetUp::setPrinterNames([] { return QStringList(); });
    const std::string device = office.office.root() + "/lp0";
    const std::string absent = office.office.root() + "/gone/lp0";
    const std::string pdf = office.office.root() + "/label.pdf";
    struct Case {
        const char* name;
        std::string port;
        std::string moves;
        bool printed;
        const char* says;
    };
    const Case cases[] = {
        {"absent device", absent, "PM", false, "프린터 장치가 없습니다"},
        {"PDF is refused, the dialog comes back", device, "FMC", false,
         "영수증 프린터 라벨은 프린터나 문서파일로만"},
        {"printed, then LPT1 breaks", device, "LBMC", true, "프린터 장치가 없습니다"},
    };
    LabelFields f;
    f.orderNo = office.number(1);
    f.dateText = dateText(kReportDay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(device);
        { std::ofstream(device, std::ios::binary); }
        setSetting("PORTS", "LPT1", c.port);
        std::size_t done = 0;
        QString told;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m->property("moved").toBool() || m->inherits("qd::ui::ProgressWindow") ||
                done >= c.moves.size())
                return;
            const char move = c.moves[done];
            auto* d = qobject_cast<TFormPrtPageSetUp*>(m);
            if ((move == 'M') == (d != nullptr)) return;  // not the window this move is for (yet)
            m->setProperty("moved", true);
            ++done;
            switch (move) {
                case 'M': told += qdtest::labelsOf(m); m->close(); break;
                case 'F':
                    d->chooseFile = [&](const QString&, const QString&) { return QString::fromStdString(pdf); };
                    d->BitBtnPdf->click();
                    break;
                case 'C': d->BitBtnCancel->click(); break;
                case 'L': d->CheckLoop->setChecked(true); d->BitBtnPrint->click(); break;
                case 'B': setSetting("PORTS", "LPT1", absent); d->BitBtnPrint->click(); break;
                default: d->CheckLoop->setChecked(false); d->BitBtnPrint->click(); break;
            }
        });
        driver.start(10);
        const bool printed = printLabel(nullptr, place(), f, kReportDay);
        driver.stop();
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(done, c.moves.size());
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.says))) << told.toStdString();
        if (c.printed) EXPECT_EQ(readFile(device), orderOneBytes());
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    TFormPrtPageSetUp::setPrinterNames({});
}

TEST_F(LabelOffice, PageLabelInThePreview) {
    installTemplates(office.office.data());
    setSetting("SET", "TSS_SFormName", "TSPRT#L1.TXT");
    saveMemo(office.office.data(), office.kim, "엘리베이터 없음\r\n\r\n경비실 #B20x#L");
    LabelFields f;
    f.orderNo = office.number(3);
    f.dateText = dateText(kReportDay);
    f.timeText = "10:30";
    f.keepRange = true;
    f.billMemo = std::vector<std::string>{"문 앞에 두세요", ".EOF .CUT 는 글자"};
    auto r = LabelReport::open(place(), f, kReportDay);
    EXPECT_EQ(r->plan().way, LabelWay::Generic);
    PageSetup setup = applyRequirements(PageSetup{}, r->plan().required);
    setup.range = kRangeCurrent;
    OutputRun run(*r, setup, OutputKind::Preview);
    ASSERT_EQ(run.prepare(), "");
    ASSERT_EQ(runJob(run.job()).end, JobEnd::Finished);
    ASSERT_EQ(run.finish(), "");
    ASSERT_EQ(run.preview().pageCount(), 1);
    std::string text;
    for (const std::string& l : run.preview().pageText(1)) text += l + "\n";
    for (const std::string& want : {office.number(3), std::string("가나상사"), std::string("강남역"),
                                    std::string("엘리베이터 없음"), std::string("경비실 #B20x#L"),
                                    std::string("문 앞에 두세요"), std::string(".EOF .CUT 는 글자")})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // The third memo line is not there: the label ends on that template line.
    EXPECT_EQ(text.find(".TMEM"), std::string::npos) << text;

    TFormPrtBoard board(run.preview().pages(), run.layout(), run.setup());
    board.resize(900, 700);
    board.show();
    EXPECT_TRUE(board.grab().save(QStringLiteral("/tmp/labels_preview.png")));
}

TEST_F(LabelOffice, HeadlessLabelToBytesAndToPdf) {
    std::ofstream(office.office.prog() + "LOG/SLUSER.INI")
        << "[SERVER]\r\nServerName=" << office.office.data() << "\r\n";
    installTemplates(office.office.data());
    std::string message;
    const std::string bytes = office.office.root() + "/label.bin";
    EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 0, bytes, message), 0) << message;
    EXPECT_EQ(readFile(bytes), orderOneBytes());

    const std::string pdf = office.office.root() + "/label.pdf";
    EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(3), 1, pdf, message), 0) << message;
    const std::string text = command("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find(office.number(3)), std::string::npos) << text;
    EXPECT_NE(text.find("가나상사"), std::string::npos) << text;
    EXPECT_NE(text.find("강남역"), std::string::npos) << text;

    struct Case {
        std::string order;
        int type;
        const char* says;
    };
    const Case refused[] = {
        {"261213-0099", 0, "접수번호를 찾을 수 없습니다"},
        {"261299-0001", 0, "not an order number"},
        {"261212-0001", 0, "접수번호를 찾을 수 없습니다"},  // no day file: none is made
        {office.number(1), 25, "--type"},
        {"261213-0099", 24, "접수번호를 찾을 수 없습니다"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(labelWithoutWindows(office.office.prog(), c.order, c.type, bytes, message), 1) << c.order;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // Type 24 is the three-part waybill, written as PDF.
    const std::string waybill = office.office.root() + "/waybill.pdf";
    EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 24, waybill, message), 0) << message;
    EXPECT_EQ(readFile(waybill).substr(0, 5), "%PDF-");
    EXPECT_FALSE(dayExists(office.office.data(), Date{2026, 12, 12}));

    // A template name that would leave the "sys" folder is not read.
    setSetting("SET", "TSS_SFormName", "../TSPRT#L7.TXT");
    EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 0, bytes, message), 1);
    EXPECT_NE(message.find("출력양식이 존재하지않습니다"), std::string::npos) << message;
    setSetting("SET", "TSS_SFormName", "TSPRT#L7.TXT");
    // "LPT1" on the caller-ID unit's port is refused.
    setSetting("PORTS", "LPT1", "COM1");
    EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 0, "", message), 1);
    EXPECT_NE(message.find("발신자표시 단말기"), std::string::npos) << message;

    // Without --to a raw label goes to "LPT1"; a printer that is not there fails.
    setSetting("PORTS", "LPT1", office.office.root() + "/absent-lp0");
    EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 0, "", message), 1);
    EXPECT_NE(message.find("프린터 장치가 없습니다"), std::string::npos) << message;
}

TEST_F(LabelOffice, EveryRawTypeWritesItsExactBytesToAFile) {
    saveHostileMemo();
    const std::string receipt = hostileReceipt();
    const std::string caller =
        esc::kStart + esc::kSizeR1C2 + office.number(1) + " " + cp("가나상사") + "\r\n" + esc::kEnd;
    int raw = 0;
    for (const LabelType& t : labelTypes()) {
        if (t.way != LabelWay::RawReceipt && t.way != LabelWay::RawCaller) continue;
        ++raw;
        const bool isCaller = t.way == LabelWay::RawCaller;
        writeTemplate(t.file, isCaller ? ".R1C2.TSD00 .SLM01\n.EOF\n"
                                       : ".R2C2.TSD00\n.SLM01 .TSD11\n.CUT\n.MEMO\n.EOF\n");
        const std::string bytes = office.office.root() + "/label-" + std::to_string(t.number) + ".bin";
        std::string message;
        ASSERT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), t.number, bytes, message), 0)
            << t.text << ": " << message;
        EXPECT_EQ(readFile(bytes), isCaller ? caller : receipt) << t.text;
    }
    EXPECT_EQ(raw, 11) << "07, 09, 11, 16, 17, 19, 21 and the caller layouts 08, 10, 12, 22";
}

// "LPT1" a CUPS queue of a print service started for the test (a raw queue
// whose printer keeps what it gets): the label goes as one raw job and
// arrives byte for byte (CP949, printer commands, the memo's template word
// and ESC byte as text). A queue that is not there or that refuses jobs is
// told and nothing counts as printed; a service that is not running is told
// by the sink's own test.
TEST_F(LabelOffice, RawLabelReachesACupsQueueByteForByte) {
    qdtest::CupsServer cups({{"RECEIPT"},
                             {"CLOSED", false},
                             {"STOPPED", true, true},
                             {"BROKEN", true, false, true}});
    ASSERT_EQ(cups.error(), "");
    ::setenv("CUPS_SERVER", cups.socket().c_str(), 1);
    cupsSetServer(nullptr);  // the server this thread's earlier calls kept is forgotten
    struct Restore {
        ~Restore() {
            ::unsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
    } restore;

    saveHostileMemo();
    setSetting("PORTS", "LPT1", "cups:RECEIPT");
    std::string message;
    ASSERT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 0, "", message), 0)
        << message << "\n" << cups.log();
    EXPECT_EQ(message, "cups:RECEIPT");
    const std::optional<std::string> got = cups.received("RECEIPT");
    ASSERT_TRUE(got) << "no job reached the printer\n" << cups.log();
    EXPECT_EQ(*got, hostileReceipt());

    struct Case {
        const char* port;
        const char* says;
    };
    const Case refused[] = {
        {"cups:NOSUCH", "CUPS 프린터 대기열 'NOSUCH'을(를) 찾을 수 없습니다"},
        {"cups:CLOSED", "CUPS 인쇄 작업을 만들 수 없습니다 (CLOSED)"},
        // Stopped after its printer failed: it would take the job and print nothing.
        {"cups:STOPPED", "CUPS 프린터 대기열 'STOPPED'이(가) 멈춰 있습니다"},
        // Queued is not printed: the printer failed the job.
        {"cups:BROKEN", "CUPS 대기열에서 인쇄되지 않았습니다 (BROKEN): 프린터가 작업을 끝내지 못했습니다"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.port);
        setSetting("PORTS", "LPT1", c.port);
        EXPECT_EQ(labelWithoutWindows(office.office.prog(), office.number(1), 0, "", message), 1);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST_F(LabelOffice, SerialLpt1ThroughTheComMapReachesThePrinterButNeverAUnitsDevice) {
    qdtest::PtyUnit printer;
    ASSERT_FALSE(printer.device().empty());
    setSetting("PORTS", "LPT1", "COM9");
    setSetting("SET", "TSS_P1Baud", "19200");
    mapCom("COM9", printer.device());
    LabelFields f;
    f.orderNo = office.number(1);
    f.dateText = dateText(kReportDay);
    f.autoStart = true;
    EXPECT_TRUE(printLabel(nullptr, place(), f, kReportDay));
    EXPECT_EQ(receiveLabel(printer), orderOneBytes());

    // The caller-ID unit (COM1, the default) on the same device: refused, told.
    mapCom("COM1", printer.device());
    QString told;
    qdtest::onModalMessage([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    EXPECT_FALSE(printLabel(nullptr, place(), f, kReportDay));
    EXPECT_TRUE(told.contains(QStringLiteral("발신자표시 단말기(COM1)"))) << told.toStdString();
}

}  // namespace
}  // namespace qd::print::ui
