// Delivery labels ("영수증라벨"): the 24 label types of the order settings,
// the items a label template is filled with, and the label job `TTSPrt3L`
// that prints one label per order (or one for a caller) as pages through the
// report engine or as receipt-printer bytes through a printer sink.
//
// What every caller may rely on:
//  - The label type is the template name of TSTYPE.INI [SET] TSS_SFormName,
//    compared exactly ("TSPRT#Li.TXT" has a lower-case letter); a name that
//    is none of the list prints the plain (generic) way.
//  - What a line does is decided on the template line alone: ".EOF" ends the
//    label, ".CUT" cuts the paper, ".MEMO" prints the customer's memo lines,
//    ".R2C2" and the other size words become printer commands, a ".TMEM-nn"
//    item whose label memo line does not exist ends the label. Text from the
//    data (a memo holding ".EOF", ".CUT" or ".R2C2") is printed as text, and
//    control bytes (ESC, GS, ...) in data never reach a raw printer.
//  - Widths are display columns: ".TSD04_1" is the first 30 columns of the
//    delivery details and never ends inside a Korean character.
//  - A label of a range prints each order with its own customer.
//  - A customer not found leaves the customer's items empty; the label still
//    prints.
#pragma once

#include "customers/customer.h"
#include "orders/order_record.h"
#include "print/direct.h"
#include "print/page.h"
#include "print/report_job.h"
#include "print/template.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::print {

enum class LabelWay {
    Generic,     // page: lines one after another, ".MEMO" prints the memo lines
    FormA,       // page: pre-printed form, lines 1-50 at their places
    FormB,       // page: pre-printed form, until ".EOF"
    FormC,
    CallerPage,  // page: the caller layout
    RawReceipt,  // receipt printer commands to "LPT1"
    RawCaller,   // the caller layout to "LPT1"
    Board,       // type 24: no template (the daily window's own print)
};

struct LabelType {
    int number;        // 1 ... 24 in the settings list
    const char* file;  // template in "sys"; "" for 24
    LabelWay way;
    const char* text;  // the list's text: medium and printer
};
// The 24 types in list order.
const std::vector<LabelType>& labelTypes();
// The type of a list number; nothing outside 1 ... 24.
const LabelType* labelTypeByNumber(int number);

inline constexpr const char* kDefaultLabelTemplate = "TSPRT#L1.TXT";
inline constexpr const char* kNoCallerLabelText = "발신자에서 라벨인쇄를 지원하지 않는 업체입니다";
inline constexpr const char* kPrinterNotConnectedText = "프린터가 연결되지 않습니다";
inline constexpr const char* kCallerLabelTitle = "CID 수신내역에서 인쇄";
inline constexpr const char* kOrderLabelTitle = "영수증라벨";
inline constexpr int kLabelLines = 99;

// How a template prints (exact name; Generic for any other name).
LabelWay labelWayOf(std::string_view templateName);

// What printing a label with a label type setting means.
struct LabelPlan {
    std::string templateName;
    LabelWay way = LabelWay::Generic;
    PageRequirements required;  // page labels: font, spacing, margins
    bool raw() const { return way == LabelWay::RawReceipt || way == LabelWay::RawCaller; }
};
// The plan for a TSS_SFormName value (blank: TSPRT#L1.TXT). From the
// caller-ID window the template is replaced by its caller partner; nothing
// when the type has none (kNoCallerLabelText).
std::optional<LabelPlan> planLabel(std::string_view settingName, bool fromCallerId);

// ---- receipt printer commands ----
namespace esc {
inline const std::string kStart("\x1bG\x01\x1bM0", 6);
inline const std::string kCut("\x1dVB\x00", 4);
inline const std::string kEnd("\r\n\r\n\r\n\r\n\r\n\x1dV\x01", 13);
inline const std::string kFormCut("\x1bm", 2);  // "#FCUT", "#WCUT"
inline const std::string kSizeR2C2("\x1d!\x12", 3);
inline const std::string kSizeR2C1("\x1d!\x02", 3);
inline const std::string kSizeR1C2("\x1d!\x10", 3);
inline const std::string kSizeR1C1("\x1d!\x00", 3);
}  // namespace esc

// ---- the items ----

// Everything one label is made of.
struct LabelData {
    std::optional<Customer> customer;  // nothing: not found
    std::optional<OrderRecord> order;  // nothing: a caller's label
    std::string orderNo;               // the caller layout's .TSD00
    std::string dateText;              // "YYYY.MM.DD"
    std::string timeText;              // "HH:MM"
    std::string phoneText;             // the caller's number
    std::vector<std::string> billMemo; // the label memo's lines (.TMEM-01 ...)
    std::vector<std::string> memo;     // the customer's memo file, up to 10 lines
};

// The first part of a text at a width in columns and the rest (without a
// leading CR or LF); CR and LF in the first part take no column.
std::pair<std::string, std::string> splitAtColumns(std::string_view text, int cols);

// The full list (generic, form and receipt layouts) and the caller list.
PrintItems fullLabelItems(const LabelData& d);
PrintItems callerLabelItems(const LabelData& d);

// Whether a template line ends the label: it holds ".EOF", or a ".TMEM-nn"
// item whose memo line nn is not there.
bool endsLabel(std::string_view templateLine, int billMemoLines);
// The lines of a label memo as the memo control has them.
std::vector<std::string> memoLinesOf(std::string_view text);
// The first up to ten lines of a customer's memo file (none for a number
// that makes no file name, or an unreadable file).
std::vector<std::string> customerMemoLines(const std::string& dataFolder, std::string_view number);

// ---- printing one label ----

// A page label on a report output (way: Generic, FormA, FormB, FormC,
// CallerPage).
void printLabelPage(PrintOutput& out, LabelWay way, const std::vector<std::string>& lines,
                    const LabelData& d);
// Receipt printer bytes. The receipt: start, the lines (".CUT" cuts,
// ".MEMO" the memo lines, size words as commands), end. The caller layout:
// start, the filled lines, end.
void writeReceipt(RawWriter& w, const std::vector<std::string>& lines, const LabelData& d);
void writeCallerReceipt(RawWriter& w, const std::vector<std::string>& lines, const LabelData& d);
// The serial printers' test print.
void writeTestPrint(RawWriter& w);
// A filled template line as receipt-printer bytes (CP949, size words and
// cut marks as commands, control bytes of the values removed), without CR LF.
std::string receiptLine(std::string_view templateLine, const PrintItems& items);

// ---- the label job ----

// The fields the caller sets.
struct LabelFields {
    bool fromCallerId = false;
    bool keepRange = false;
    bool autoStart = false;
    std::string orderNo;     // TSD00 (empty from the caller-ID window)
    std::string dateText;    // "YYYY.MM.DD"
    std::string timeText;    // "HH:MM"
    std::string phoneText;   // the caller's number (caller-ID window only)
    std::string customerNo;  // TSD01, or the caller's customer number
    std::optional<std::vector<std::string>> billMemo;  // the label memo's lines
    std::string title;
};

// The range a job prints: with AutoStart only the current record, whatever
// range was saved for the report (a saved "처음부터" would print every
// label of the day unseen).
std::string labelRange(const LabelFields& f, const std::string& chosenRange);

// One label per record: the orders of a day file in the given record
// numbers (order mode), or the one caller (fromCallerId). Tables stay the
// caller's and open for the job. A raw plan writes to the sink.
class TTSPrt3L : public PageReport, public DirectReport {
public:
    struct Source {
        store::Table* customers = nullptr;  // TBM.DBF
        store::Table* day = nullptr;        // null from the caller-ID window
        std::vector<int> recNos;            // the orders, in list order
        std::string dataFolder;             // memo files
    };
    TTSPrt3L(LabelPlan plan, std::vector<std::string> lines, LabelFields fields, Source source,
             PrinterSink* sink = nullptr);

    int recordCount() const override;
    void onRecord(PrintOutput& out, int index) override;  // page labels
    void onRecord(int index) override;                    // raw labels
    // The data of label index (customer looked up, memo read).
    LabelData dataFor(int index) const;
    const LabelPlan& plan() const { return plan_; }
    void setSink(PrinterSink* sink) { sink_ = sink; }

private:
    LabelPlan plan_;
    std::vector<std::string> lines_;
    LabelFields fields_;
    Source src_;
    PrinterSink* sink_;
};

}  // namespace qd::print
