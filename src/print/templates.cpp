/*
 * Holds the program's built-in report templates as UTF-8 text and installs any that the data
 * folder lacks. shippedTemplates() pairs each file name with its template text; installTemplates()
 * converts each text to CP949 with CRLF line ends. It writes each one to a temporary file, flushes
 * it to disk and hard-links it to its final name, so an existing file is never replaced. The list
 * is built once on first use and shared, read-only, by every later call.
 */
#include "print/templates.h"

#include "print/attendance_report.h"
#include "print/call_summary_report.h"

#include "store/codec.h"
#include "store/folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace qd::print {

// The entries pair file names, in mixed letter case, with their texts. List forms put header lines
// first, then a separator line, then the record lines built from items, then total lines built
// from .SUM items. Label forms end with .EOF. Two entries come from constants of the attendance
// and call summary reports. installTemplates writes them in this order.
const std::vector<ShippedTemplate>& shippedTemplates() {
    // Each text starts right after "R"TPL(": a text opening with a line
    // break has an empty first line.
    static const std::vector<ShippedTemplate> list = {
    {"TSPRT#M1.txt",
     R"TPL(
.TITLE

발행일자 : .DATE                                                           페이지 : .PG
고    객 : .CODE                                 연 락 처 : .TELE
부서정보 : .INFO
공 급 자 : .ONAME                                전화번호 : .OTEL
주    소 : .OADDR
========================================================================================
순번 접수일자   시간  출발지 / 도착지                배달일자   배달자명      배달운임    미수금
----------------------------------------------------------------------------------------
. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 
.SEQ .TSH01     .TSH02 .TSH16_28                     .TSH04     .TSH05       .TSH07    .TSH09
                       .TSH17_28
========================================================================================
     합  계                                                                .SUM07    .SUM09
========================================================================================
                                                                                 .ONAME)TPL"},
    {"TSPRT#M2.txt",
     R"TPL(
.TITLE

발행일자 : .DATE                                                           페이지 : .PG
고    객 : .CODE                                 연 락 처 : .TELE
부서정보 : .INFO
공 급 자 : .ONAME                                전화번호 : .OTEL
주    소 : .OADDR
========================================================================================
순번 접수일자   출발지 / 도착지                      배달일자   배달자명      배달운임    미수금
----------------------------------------------------------------------------------------
. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 
.SEQ .TSH01     .TSH16_28                            .TSH04     .TSH05       .TSH07    .TSH09
                .TSH17_28
========================================================================================
     합  계                                                                .SUM07    .SUM09
========================================================================================
                                                                                 .ONAME)TPL"},
    {"TSPRT#M3.txt",
     R"TPL(
                                  미 수 금  청 구 서

                                ( 도담퀵서비스 )

발행일자 : .DATE                                                           페이지 : .PG
고    객 : .CODE
연 락 처 : .TELE
부서정보 : .INFO

공 급 자 : .ONAME
전화번호 : .OTEL
주    소 : .OADDR

========================================================================================
순번 접수일자   출발지                       도착지                       배달자명    배달운임    미수금
----------------------------------------------------------------------------------------
. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 
.SEQ .TSH01     .TSH16_28                    .TSH17_28                    .TSH05     .TSH07    .TSH09
========================================================================================
     합  계                                                                         .SUM07    .SUM09
========================================================================================
                                                                                 .ONAME)TPL"},
    {"TSPRT#34.txt",
     R"TPL(
.TITLE

출력일자 : .DATE                                                           페이지 : .PG
고    객 : .NAME                                 연 락 처 : .TELE
부서정보 : .INFO                                 주    소 : .SLM32
공 급 자 : .ONAME                                전화번호 : .OTEL
========================================================================================
순번 접수일자   시간  출발지                 도착지                 배달일자   배달자명    배달운임    미수금
     배달내역                    출발지2              도착지2                               입금일자
----------------------------------------------------------------------------------------
. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . 
.SEQ .TSH01     .TSH02 .TSH16_22              .TSH17_22              .TSH04     .TSH05     .TSH07    .TSH09
     .TSH10_22                 .TSD12               .TSD22                                .TSH11
========================================================================================
     합  계                                                                         .SUM07    .SUM09
========================================================================================

                                                                                 .ONAME)TPL"},
    {"TsPrt#07.txt",
     R"TPL(
.TITLE
출력일자 : .DATE                                                            페이지 : .PG
========================================================================================
순번 일련번호    접수   고객성명         출발지           도착지              운임
     배달자      완료   부서/정보        출발지2          도착지2             수당
----------------------------------------------------------------------------------------

.SEQ .TSD00      .TSD03 .TSD02           .TSD11           .TSD21           .TSD10
     .TSD05      .TSD07 .SLM24           .TSD12           .TSD22           .TSD08
----------------------------------------------------------------------------------------
                                                          운임 합계 :  .SUM10
----------------------------------------------------------------------------------------
quickdesk
)TPL"},
    {"TsPrt#03.txt",
     R"TPL(
.TITLE
출력일자 : .DATE                                                            페이지 : .PG
========================================================================================
순번 일련번호    접수   고객성명         출발지           도착지                  운임
     배달자      픽업   완료   부서/정보      연락처                수당      미수금
----------------------------------------------------------------------------------------

.SEQ .TSD00      .TSD03 .TSD02           .TSD11           .TSD21           .TSD10
     .TSD05      .TSD34 .TSD07 .SLM24         .SLM34         .TSD08      .TSH09
----------------------------------------------------------------------------------------
     합  계                                                  .SUM08      .SUM09
     운임합계    .SUM10
----------------------------------------------------------------------------------------
quickdesk)TPL"},
    {"TsPrt#04.txt",
     R"TPL(
.TITLE
출력일자 : .DATE                                                            페이지 : .PG
========================================================================================
순번 일련번호    접수   고객성명         출발지           도착지                  운임
     배달자      픽업   완료   부서/정보      연락처                수당      미수금
----------------------------------------------------------------------------------------

.SEQ .TSD00      .TSD03 .TSD02           .TSD11           .TSD21           .TSD10
     .TSD05      .TSD34 .TSD07 .SLM24         .SLM34         .TSD08      .TSH09
배달자별 합계  .BDNAME      .COUNT
               수당 .PRI08        미수 .PRI09        운임 .PRI10

               .BDNAME      .COUNT
               수당 .PRI08        미수 .PRI09        운임 .PRI10

----------------------------------------------------------------------------------------
     합  계                                                  .SUM08      .SUM09
     운임합계    .SUM10
----------------------------------------------------------------------------------------
quickdesk)TPL"},
    {"TSPRT#11.txt",
     R"TPL(
.HEAD
출력일자 : .DATE                                                            페이지 : .PG
========================================================================================
순번 일련번호    접수   고객성명         출발지           도착지              운임
----------------------------------------------------------------------------------------

.SEQ .D00        .D03   .D02             .D11             .D21             .D10
----------------------------------------------------------------------------------------
quickdesk






)TPL"},
    {"TSPRT#01.txt",
     R"TPL(
                              고 객 카 드
==============================================================================
고객번호     .SLM05                       등록일자     .SLM07
고객성명     .SLM01                       부서/정보    .SLM24
전화번호1    .SLM34                       전화번호2    .SLM35
기타전화1    .SLM27                       기타전화2    .SLM28
휴대전화     .SLM12                       우편번호     .SLM31
주    소     .SLM32
             .SLM33
위치설명     .TBM21
             .TBM22
------------------------------------------------------------------------------
최근이용     .TBM03                       이용횟수     .TBM04
누적금액     .TBM05                       미 수 금     .TBM10
포 인 트     .TBM11                       아이디       .TBM13
분    류     .TBM12                       비밀번호     .TBM14
기    타     .TBM15









[메모]
  .MEMO
==============================================================================
)TPL"},
    // Labels: the plain A4 label, the receipt printer's label and its caller
    // layout (label types 01, 07 and 08).
    {"TSPRT#L1.TXT",
     R"TPL(==================== 영 수 증 ( 배 달 라 벨 ) ====================
 접수번호 : .TSD00        접수일자 : .DATE      접수시간 : .TSD03
-----------------------------------------------------------------
 고 객 명 : .SLM01                    부서 : .SLM24
 연 락 처 : .TELE
 출 발 지 : .TSD11
            .TSD12
 출발전화 : .TSD13
 도 착 지 : .TSD21
            .TSD22
 도착전화 : .TSD23
 배달내용 : .TSD04_1
            .TSD04_2
 배 달 자 : .TSD05          휴대폰 : .TSD35
 운    임 : .TSD10 원
-----------------------------------------------------------------
.MEMO
.TMEM-01
.TMEM-02
.TMEM-03
.EOF)TPL"},
    {"TSPRT#L7.TXT",
     R"TPL(.R2C2  배달라벨.R1C1
접수 .TSD00  .TSD03
------------------------------------------
고객 .SLM01
전화 .TELE
출발 .TSD11
     .TSD12
도착 .TSD21
     .TSD22
내용 .TSD04_1
     .TSD04_2
.R2C1운임 .TSD10 원.R1C1
------------------------------------------
.MEMO
.TMEM-01
.TMEM-02
.EOF)TPL"},
    {"TSPRT#L8.TXT",
     R"TPL(.R2C2  전화 수신.R1C1
일시 .YYYYMMDD .TSD03
전화 .SLM34
고객 .SLM01  .SLM24
주소 .SLM32
     .SLM33
위치 .TBM21
.EOF)TPL"},
    {kAttendanceFile, kAttendanceTemplate},
    {kCallSummaryFile, kCallSummaryTemplate},
    {"SLPRT#F1.txt",
     R"TPL(.TITLE

출력일자 : .DATE                                                                                      페이지 : .PG
==================================================================================================================
순번 상담일자   시간  상 담 자       상담내용
     고객정보
     전화번호       휴 대 폰
     상담제목
     처리일자   시간  처 리 자
==================================================================================================================
- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - 
.SEQ .F01       .F02  .F03                     .MEMO1
     .F04                                      .MEMO2
     .F05           .F12                       .MEMO3
     .F06                                      .MEMO4
     .F07       .F08  .F09                     .MEMO5
                                               .MEMO6
==================================================================================================================)TPL"},
    {"SLPRT#F2.txt",
     R"TPL(.TITLE

출력일자 : .DATE                                                                         페이지 : .PG
====================================================================================================
순번 고객명 / 상담제목                        기타사항1 / 기타사항2                      접수일 / 처리일  전화번호 / 휴대폰
====================================================================================================
- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - 
.SEQ .F04                                     .F11                                       .F01       .F05
     .F06                                     .F13                                       .F07       .F12
====================================================================================================






     .MEMO6)TPL"},
    {"SLPRT#L1.TXT",
     R"TPL(.R2C2  상 담 내 역.R1C1
------------------------------------------
상담일시 .F01 .F02
상 담 자 .F03
고객정보 .F04
전화번호 .F05
휴 대 폰 .F12
상담제목 .F06
------------------------------------------
.MEMO1
.MEMO2
.MEMO3
.MEMO4)TPL"},
    };
    // Returns the same static list on every call, built the first time through; callers must not
    // expect a copy.
    return list;
}

namespace {

// Keeps writing until every byte is out, since write may take only part of the buffer. The error
// message names the path it is given.
void writeAll(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        // A negative result for any other reason, or a zero-byte write, ends the install with the
        // system error text.
        if (n <= 0) throw std::runtime_error("Cannot write " + path + ": " + std::strerror(errno));
        done += std::size_t(n);
    }
}

}  // namespace

// Returns only the files this call created. A throw partway through leaves the templates already
// linked in place.
std::vector<std::string> installTemplates(const std::string& dataFolder) {
    std::vector<std::string> written;
    // Makes sure sys exists first, so the temporary files and final files below have a folder to
    // go in.
    const std::string sys = withSlash(ensureFolder(withSlash(dataFolder), "sys"));
    for (const ShippedTemplate& t : shippedTemplates()) {
        // findPath may return an existing file whose name differs only in letter case. That file
        // then counts as present below and is skipped.
        const std::string path = findPath(sys, t.file);
        // Existing templates, shipped or edited by the office, are left untouched without being
        // read.
        if (fileExists(path)) continue;
        std::string text = t.text;
        std::string bytes;
        // Converts one line at a time, so the converter never sees a line break, and ends every
        // piece with CRLF. For example, "A\nB" becomes "A\r\nB\r\n", while text ending in "\n"
        // gains a final empty CRLF line. The loop stops because pos moves past the end after the
        // last piece.
        for (std::size_t pos = 0; pos <= text.size();) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            bytes += codec::toCp949(text.substr(pos, end - pos)) + "\r\n";
            pos = end + 1;
        }
        // Written aside, then linked into place: link() never replaces a
        // file another PC put there meanwhile.
        const std::string temp = sys + ".tpl-" + std::to_string(::getpid()) + "-" + t.file;
        // O_TRUNC empties a leftover file of the same name before writing.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("Cannot write " + temp + ": " + std::strerror(errno));
        // On any failure the temporary file is closed and removed before the error goes on, so no
        // half-written file is left behind.
        try {
            writeAll(fd, bytes, temp);
            // The data reaches the disk before the name is linked, so the final name never points
            // at unflushed content.
            if (::fsync(fd) != 0)
                throw std::runtime_error("Cannot write " + temp + ": " + std::strerror(errno));
        } catch (...) {
            ::close(fd);
            ::unlink(temp.c_str());
            throw;
        }
        ::close(fd);
        // link fails with EEXIST when the target name already exists, which is what stops an
        // overwrite when two PCs install at once.
        const int linked = ::link(temp.c_str(), path.c_str());
        // errno is saved here because the unlink below can change it.
        const int err = errno;
        ::unlink(temp.c_str());
        // EEXIST means another process placed the file first. That is not an error, and the file
        // is neither counted nor replaced.
        if (linked != 0 && err != EEXIST)
            throw std::runtime_error("Cannot write " + path + ": " + std::strerror(err));
        if (linked == 0) written.push_back(path);
    }
    return written;
}

}  // namespace qd::print
