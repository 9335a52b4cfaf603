#include "print/attendance_report.h"

#include "calendar/lunar.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/text.h"

#include <cstdio>

namespace qd::print {

// Landscape at 17 characters an inch: the 31 days fit one line.
const char* const kAttendanceTemplate = R"TPL(
.HEAD
출력일자 : .DATE                                                                                                                                                          페이지 : .PG
=======================================================================================================================================================================================
순번 성 명      01   02   03   04   05   06   07   08   09   10   11   12   13   14   15   16   17   18   19   20   21   22   23   24   25   26   27   28   29   30   31    지각   결근
                .W01 .W02 .W03 .W04 .W05 .W06 .W07 .W08 .W09 .W10 .W11 .W12 .W13 .W14 .W15 .W16 .W17 .W18 .W19 .W20 .W21 .W22 .W23 .W24 .W25 .W26 .W27 .W28 .W29 .W30 .W31
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
.SEQ .M02       .D01 .D02 .D03 .D04 .D05 .D06 .D07 .D08 .D09 .D10 .D11 .D12 .D13 .D14 .D15 .D16 .D17 .D18 .D19 .D20 .D21 .D22 .D23 .D24 .D25 .D26 .D27 .D28 .D29 .D30 .D31  .M03   .M04
=======================================================================================================================================================================================
                합      계                                                                                                                                                 .SUM03 .SUM04
=======================================================================================================================================================================================
quickdesk                                                                                                                                          지각 합계 .SUM03  결근 합계 .SUM04)TPL";

namespace {

constexpr const char* kWeekdayNames[] = {"일", "월", "화", "수", "목", "금", "토"};
constexpr const char* kCount = "9,999";

std::string two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

std::string count(long long n) { return formatPicture(std::to_string(n), kCount); }

class TDRPrt05 : public ListReport {
public:
    TDRPrt05(std::vector<std::string> lines, AttendanceReportData data)
        : lines_(std::move(lines)), data_(std::move(data)),
          title_(attendanceTitle(data_.year, data_.month)),
          weekdays_(monthWeekdays(data_.year, data_.month)) {}

    int recordCount() const override { return int(data_.rows.size()); }

    void onInit(PrintOutput&) override {
        seq_ = 0;
        page_ = 1;
        sum03_ = sum04_ = 0;
    }

    void onPageHeader(PrintOutput& out) override {
        PrintItems items = {
            {".HEAD", centre(title_, codec::columns(line(4))), ""},
            {".DATE", todayText(), ""},
            {".PG", numberText(page_, 3), ""},
        };
        for (int d = 1; d <= 31; ++d) items.push_back({".W" + two(d), weekdays_[std::size_t(d - 1)], ""});
        for (int n = 1; n <= 7; ++n) out.printNext(fillItems(line(n), items));
        ++page_;
        firstOnPage_ = true;
    }

    void onRecord(PrintOutput& out, int index) override {
        if (!firstOnPage_) out.printNext(line(8));
        firstOnPage_ = false;
        const AttendanceRow& r = data_.rows[std::size_t(index)];
        ++seq_;
        char seq[32];
        std::snprintf(seq, sizeof seq, "%4d", seq_);
        PrintItems items = {
            {".SEQ", seq, "순번"},
            {".M01", r.key, "관리번호"},
            {".M02", r.name, "드라이버"},
            {".M03", count(r.late), "지각횟수"},
            {".M04", count(r.absent), "결근횟수"},
        };
        for (int d = 1; d <= 31; ++d) items.push_back({".D" + two(d), r.marks[std::size_t(d - 1)], two(d)});
        out.printNext(fillItems(line(9), items));
        out.writeSheetRow(items);
        sum03_ += r.late;
        sum04_ += r.absent;
    }

    void onPageFooter(PrintOutput& out, bool atEnd) override {
        const PrintItems sums = {{".SUM03", count(sum03_), ""}, {".SUM04", count(sum04_), ""}};
        if (atEnd)
            for (int n : {10, 11}) out.printNext(fillItems(line(n), sums));
        for (int n : {12, 13}) out.printNext(fillItems(line(n), sums));
    }

private:
    const std::string& line(int n) const { return lines_[std::size_t(n - 1)]; }

    std::vector<std::string> lines_;
    AttendanceReportData data_;
    std::string title_;
    std::array<std::string, 31> weekdays_;
    int seq_ = 0;
    int page_ = 1;
    bool firstOnPage_ = true;
    long long sum03_ = 0, sum04_ = 0;
};

}  // namespace

std::string attendanceTitle(int year, int month) {
    return "기사님 근태현황 ( " + std::to_string(year) + "년 " + two(month) + "월 )";
}

std::array<std::string, 31> monthWeekdays(int year, int month) {
    std::array<std::string, 31> names;
    const int days = daysInMonth(year, month);
    if (days == 0) return names;
    const int first = weekdayOf(Date{year, month, 1});  // 1 Sunday
    for (int d = 1; d <= days; ++d) names[std::size_t(d - 1)] = kWeekdayNames[(first - 1 + d - 1) % 7];
    return names;
}

std::unique_ptr<ListReport> makeAttendanceReport(std::vector<std::string> lines,
                                                 AttendanceReportData data) {
    lines.resize(kAttendanceLines);
    return std::make_unique<TDRPrt05>(std::move(lines), std::move(data));
}

}  // namespace qd::print
