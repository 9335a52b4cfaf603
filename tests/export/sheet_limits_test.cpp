// Sheets made to hurt the reader: each is made here (nothing big is kept
// in the repository) and read in a child process with bounded memory and
// time. Each must be refused with a message naming the file and the limit
// it passes, or read as it should be; none may take the memory it asks for.
#include "export/sheet.h"
#include "support/limited_run.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace qd::sheet;

namespace {

constexpr std::size_t kMemory = 512u << 20;  // above what the child has at its start
constexpr int kSeconds = 20;

void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Makes a sheet file with the system Python (zipfile streams the parts, so
// even the largest is never held whole); its complaints, if any.
std::string make(const std::string& kind, const std::string& path) {
    qdtest::TempDir dir;
    spit(dir.file("make.py"), R"PY(import sys, zipfile
kind, path = sys.argv[1], sys.argv[2]
CT = '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
WB = ('<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
      '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
HEAD = '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
TAIL = '</sheetData></worksheet>'

def write(parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for name, pieces in parts:
            with z.open(name, 'w', force_zip64=True) as f:
                for p in pieces:
                    f.write(p.encode() if isinstance(p, str) else p)

def book(sheet, shared=None, extra=()):
    parts = [('[Content_Types].xml', [CT]), ('xl/workbook.xml', [WB]), ('xl/_rels/workbook.xml.rels', [RELS])]
    if shared is not None: parts.append(('xl/sharedStrings.xml', shared))
    parts.append(('xl/worksheets/sheet1.xml', sheet))
    write(parts + list(extra))

def repeat(piece, times, chunk=100000):
    while times > 0:
        n = min(times, chunk)
        yield piece * n
        times -= n

if kind == 'bomb':      # 600 KB that unpacks to 300 MB
    book([HEAD, '<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row>'] + list(repeat(' ' * 1000, 300 * 1024, 1000)) + [TAIL])
elif kind == 'shared':  # one text more than the limit
    book([HEAD, TAIL], ['<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'] + list(repeat('<si><t>a</t></si>', 3000001)) + ['</sst>'])
elif kind == 'farrow':
    book([HEAD, '<row r="100000000"><c r="A100000000"><v>1</v></c></row>', TAIL])
elif kind == 'farcolumn':
    book([HEAD, '<row r="1"><c r="ZZZZZ1"><v>1</v></c></row>', TAIL])
elif kind == 'xfd':     # the last column in 10,000 rows: 164 M places
    book([HEAD] + list(repeat('<row><c r="XFD1"><v>1</v></c></row>', 10000)) + [TAIL])
elif kind == 'unclosed':
    book([HEAD] + list(repeat('<row>', 5000000)))
elif kind == 'bigcell':
    book([HEAD, '<row r="1"><c r="A1" t="inlineStr"><is><t>', 'x' * 200000, '</t></is></c></row>', TAIL])
elif kind == 'entities':  # the billion laughs
    dtd = '<!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">' + ''.join('<!ENTITY %s "%s">' % (chr(98 + i), ('&%s;' % chr(97 + i)) * 10) for i in range(8)) + ']>'
    book([dtd, '<worksheet><sheetData><row><c t="inlineStr"><is><t>&i;</t></is></c></row></sheetData></worksheet>'])
elif kind == 'texts':   # one 100 KB text in 3,000 cells: 300 MB of cell text
    book([HEAD] + list(repeat('<row><c t="s"><v>0</v></c></row>', 3000)) + [TAIL],
         ['<sst><si><t>', 'y' * 100000, '</t></si></sst>'])
elif kind == 'entries':
    book([HEAD, TAIL], extra=[('x/%d' % i, ['']) for i in range(10001)])
elif kind in ('xls', 'xlscells'):  # a workbook whose sheet claims 268 M rows, or 65,536 x 256 cells
    import xlwt
    wb = xlwt.Workbook(); ws = wb.add_sheet('S'); ws.write(0, 0, 'a'); ws.write(1, 1, 2)
    wb.save(path)
    data = bytearray(open(path, 'rb').read())
    at = data.find(b'\x00\x02\x0e\x00')  # DIMENSIONS: first row, last row + 1, first column, last column + 1
    data[at + 8:at + 12] = (268435456 if kind == 'xls' else 65536).to_bytes(4, 'little')
    if kind == 'xlscells': data[at + 14:at + 16] = (256).to_bytes(2, 'little')
    open(path, 'wb').write(bytes(data))
)PY");
    std::string cmd = "/usr/bin/python3 " + dir.file("make.py") + " " + kind + " '" + path + "' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// What reading the file came to, in the bounded child.
qdtest::LimitedRun readBounded(const std::string& path) {
    return qdtest::runLimited(kMemory, kSeconds, [&] {
        try {
            const SheetData s = readSheet(path);
            return "read " + std::to_string(s.rows.size()) + " rows";
        } catch (const SheetError& e) {
            return std::string("refused: ") + e.what();
        }
    });
}

}  // namespace

TEST(SheetLimits, CraftedWorkbooksAreRefusedWithinBoundedMemoryAndTime) {
    struct Case {
        const char* kind;
        const char* file;
        const char* limit;  // the limit the message names
    };
    const Case cases[] = {
        {"bomb", "bomb.xlsx", "압축을 푼 크기가 256MB"},
        {"shared", "shared.xlsx", "공유 문자열이 3,000,000개"},
        {"farrow", "farrow.xlsx", "행이 1,048,576개"},
        {"farcolumn", "farcolumn.xlsx", "열이 16,384개"},
        {"xfd", "xfd.xlsx", "칸이 3,000,000개"},
        {"unclosed", "unclosed.xlsx", "64단계"},
        {"bigcell", "bigcell.xlsx", "한 칸의 글자가 128KB"},
        {"entities", "entities.xlsx", "DTD"},
        {"texts", "texts.xlsx", "글자가 모두 256MB"},
        {"entries", "entries.xlsx", "압축 안의 파일이 10,000개"},
        {"xls", "claims.xls", "행이 1,048,576개"},
        {"xlscells", "cells.xls", "시트가 밝힌 칸(행 x 열)이 모두 8,388,608개"},
    };
    qdtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.file);
        const std::string made = make(c.kind, path);
        ASSERT_TRUE(made.empty()) << c.kind << ": " << made;
        const qdtest::LimitedRun r = readBounded(path);
        EXPECT_TRUE(r.finished) << c.kind << ": " << r.outcome;
        EXPECT_NE(r.outcome.find("refused: " + path), std::string::npos) << c.kind << ": " << r.outcome;
        EXPECT_NE(r.outcome.find(c.limit), std::string::npos) << c.kind << ": " << r.outcome;
        std::remove(path.c_str());
    }
}

TEST(SheetLimits, CraftedCsvIsReadOrRefusedWithinBoundedMemoryAndTime) {
    const std::string bad(100, '\xFF');
    std::string rowsOfBadBytes;
    for (int i = 0; i < 10000; ++i) rowsOfBadBytes += bad + "\n";  // 1 MB that is neither UTF-8 nor CP949
    std::string replaced;
    for (int i = 0; i < 100; ++i) replaced += "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bytes;
        std::string expect;  // "refused: ..." with the limit, or what the read gives
    };
    const Case cases[] = {
        {"a megabyte of bad bytes", rowsOfBadBytes, "read 10000 rows, first " + replaced},
        {"a megabyte of bad bytes in one cell", std::string(1 << 20, '\xFF'), "한 칸의 글자가 128KB"},
        {"an unclosed quote", "\"" + std::string(1 << 20, 'a'), "한 칸의 글자가 128KB"},
        {"commas", [] {
             std::string s;
             for (int i = 0; i < 40000; ++i) s += std::string(100, ',') + "\n";
             return s;
         }(), "칸이 3,000,000개"},
        {"a row too many", std::string(1048577, '\n'), "행이 1,048,576개"},
        {"a column too many", std::string(16384, ',') + "x\n", "열이 16,384개"},
    };
    qdtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("in.csv");
        spit(path, c.bytes);
        const qdtest::LimitedRun r = qdtest::runLimited(kMemory, kSeconds, [&] {
            try {
                const SheetData s = readSheet(path);
                return "read " + std::to_string(s.rows.size()) + " rows, first " + s.text(0, 0);
            } catch (const SheetError& e) {
                return std::string("refused: ") + e.what();
            }
        });
        EXPECT_TRUE(r.finished) << c.what << ": " << r.outcome;
        EXPECT_NE(r.outcome.find(c.expect), std::string::npos) << c.what << ": " << r.outcome;
        if (c.expect.rfind("read", 0) != 0) {
            EXPECT_EQ(r.outcome.rfind("refused: " + path, 0), 0u) << c.what << ": " << r.outcome;
        }
    }
}

TEST(SheetLimits, AFileLargerThanTheLimitIsNotRead) {
    qdtest::TempDir dir;
    const std::string path = dir.file("big.csv");
    {
        std::ofstream f(path, std::ios::binary);
        f.seekp(static_cast<std::streamoff>(kMaxSheetFileBytes));
        f.put('\n');  // a sparse file: no disk taken
    }
    const qdtest::LimitedRun r = qdtest::runLimited(64u << 20, kSeconds, [&] {
        try {
            return "read " + std::to_string(readSheet(path).rows.size()) + " rows";
        } catch (const SheetError& e) {
            return std::string("refused: ") + e.what();
        }
    });
    EXPECT_EQ(r.outcome, "refused: " + path + " 을(를) 읽을 수 없습니다: 파일 크기가 128MB를 넘습니다") << r.outcome;
}
