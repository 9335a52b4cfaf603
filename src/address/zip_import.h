// Making the postcode tables of the ZIPCODE folder from sheet files (.xlsx,
// .xls) or comma-separated text (.csv, .txt; CP949 or UTF-8), behind
// `quickdesk-zip import FILE... --to DIR`.
//
// Each file's first row names its columns (English field names or the Korean
// titles, any order, any letter case):
//   ZIPCODE 우편번호, SIDO 시도, GUGUN 시군구/구군, DONG 읍면동/동,
//   DDD 지역번호, ETC 검색어, BUNJI 번지, DNAME 도로명, DR 대량배달처,
//   BNAME 법정동, KBON 건물본번, KBU 건물부번, KNAME 건물명,
//   RI 리, LOTMAIN 지번본번, LOTSUB 지번부번.
// The columns decide the table a file fills:
//   - KBON present: the road-name conversion tables ZIP<region>.DBF, the
//     region read from SIDO of each row; the key ETC is the given one or
//     "GUGUN DONG [RI] LOTMAIN LOTSUB" (LOTSUB "0" when blank);
//   - else DNAME present: the road-name postcodes ZIPCODE.DBF;
//   - else: the lot-number postcodes POSTCODE.DBF.
// A missing ETC of the postcode tables is made from the address columns.
// Postcodes are five digits, six digits or "NNN-NNN"; the postcode tables
// keep six digits as "NNN-NNN", the conversion tables as six bare digits.
//
// Every row is checked before anything is written; a row that cannot be
// stored (a required column blank, a bad postcode, an unknown region, a text
// wider than its field or not writable in CP949) is refused with its file,
// row and reason, and the others are stored. Each table that receives rows
// is made anew in a work folder inside DIR, with its index, and then put in
// place of the old one; tables that receive no rows stay as they were.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qd::address {

struct RefusedRow {
    std::string file;
    int row = 0;  // sheet row, counted from 1 (the title row is row 1)
    std::string reason;
};

struct ZipImportReport {
    std::map<std::string, int> stored;  // table file name → rows
    std::vector<RefusedRow> refused;
    int blank = 0;
};

class ZipImport {
public:
    explicit ZipImport(std::string folder);
    ~ZipImport();
    ZipImport(const ZipImport&) = delete;
    ZipImport& operator=(const ZipImport&) = delete;

    // Reads and checks one file. Throws std::runtime_error (with the file's
    // name) when the file cannot be read or its title row names none of the
    // required columns.
    void addFile(const std::string& path);
    // Writes the tables. Throws std::runtime_error when a table cannot be
    // made; the tables already in place stay as they were.
    ZipImportReport write();

    struct Rows;

private:
    std::string folder_;
    Rows* rows_;
    ZipImportReport report_;
};

}  // namespace qd::address
