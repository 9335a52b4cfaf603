// Files as other programs see them, and files other programs wrote.
#include "store/table.h"

#include "store/codec.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace qd::store;
using qdtest::TempDir;

namespace {

std::string readAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
void writeAll(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

struct FieldSpec {
    const char* name;
    char type;
    int width, decimals;
};

// A dBASE file as another program writes it.
std::string foreignDbf(std::uint8_t version, std::uint8_t ldid, const std::vector<FieldSpec>& fields,
                       const std::vector<std::string>& records) {
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 99, h[2] = 12, h[3] = 31;
    std::uint32_t n = static_cast<std::uint32_t>(records.size());
    std::memcpy(h.data() + 4, &n, 4);
    std::uint16_t hl = static_cast<std::uint16_t>(32 + 32 * fields.size() + 1);
    std::uint16_t rl = 1;
    for (const auto& f : fields) rl = static_cast<std::uint16_t>(rl + f.width);
    std::memcpy(h.data() + 8, &hl, 2);
    std::memcpy(h.data() + 10, &rl, 2);
    h[29] = static_cast<char>(ldid);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = static_cast<char>(f.width);
        d[17] = static_cast<char>(f.decimals);
        h += d;
    }
    h += '\x0D';
    for (const auto& r : records) h += r;
    h += '\x1A';
    return h;
}

}  // namespace

TEST(TableFiles, HeaderIsStandardDbaseWithKoreanCodePage) {
    TempDir dir;
    std::string p = dir.file("STD.DBF");
    Table::create(p, {{"NAME", 'C', 10, 0}, {"AMT", 'N', 8, 0}, {"MEMO", 'M', 10, 0}});
    {
        Table t;
        t.open(p);
        t.appendBlank();
        t.replace("NAME", "김");
        t.replaceInteger("AMT", 42);
        t.replace("MEMO", "메모입니다");
        t.commit();
    }
    std::string b = readAll(p);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x83);  // dBASE III with memo
    EXPECT_EQ(static_cast<unsigned char>(b[29]), 0x79);  // code page 949
    std::uint32_t n;
    std::memcpy(&n, b.data() + 4, 4);
    EXPECT_EQ(n, 1u);
    std::uint16_t hl, rl;
    std::memcpy(&hl, b.data() + 8, 2);
    std::memcpy(&rl, b.data() + 10, 2);
    EXPECT_EQ(hl, 32 + 3 * 32 + 1);
    EXPECT_EQ(rl, 1 + 10 + 8 + 10);
    EXPECT_EQ(b[hl - 1], '\x0D');
    EXPECT_EQ(b.substr(hl, 1 + 10 + 8), std::string(" ") + qd::codec::toCp949("김") + std::string(8, ' ') + "      42");
    EXPECT_EQ(b.back(), '\x1A');  // end-of-file mark after the last record
    EXPECT_EQ(b.size(), static_cast<std::size_t>(hl + rl + 1));
    std::string m = readAll(dir.file("STD.DBT"));
    std::uint32_t next;
    std::memcpy(&next, m.data(), 4);
    EXPECT_EQ(next, 2u);  // one block used after the header block
    EXPECT_EQ(m.substr(512, 10 + 2), qd::codec::toCp949("메모입니다") + "\x1A\x1A");
    EXPECT_EQ(b.substr(hl + 19, 10), "         1");  // the memo's block number
}

TEST(TableFiles, ReadsTablesOtherProgramsWrote) {
    TempDir dir;
    std::vector<FieldSpec> fields = {{"NAME", 'C', 8, 0}, {"PRICE", 'N', 7, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    std::string kor = qd::codec::toCp949("서울");
    std::vector<std::string> recs = {" " + kor + "    " + "  12.50" + "20241231" + "T",
                                     "*DELETED   -1.00" + std::string("19990101") + "F",
                                     " plain     0.00" + std::string(8, ' ') + "?"};
    writeAll(dir.file("OTHER.DBF"), foreignDbf(0x03, 0x00, fields, recs));
    Table t;
    t.open(dir.file("OTHER.DBF"));
    EXPECT_EQ(t.codePage(), 0);
    EXPECT_EQ(t.recCount(), 3);
    EXPECT_EQ(t.count(), 2);  // the deleted one is hidden
    t.goTop();
    EXPECT_EQ(t.getTrimmed("NAME"), "서울");
    EXPECT_DOUBLE_EQ(t.getNumber("PRICE"), 12.5);
    EXPECT_EQ(t.getString("DAY"), "20241231");
    t.skip();
    EXPECT_EQ(t.getTrimmed("NAME"), "plain");
    EXPECT_TRUE(t.tags().empty());
    EXPECT_TRUE(t.verify().empty());

    // dBASE IV with its own memo format.
    std::string dbt(512, '\0');
    std::uint32_t next = 2;
    std::memcpy(dbt.data(), &next, 4);
    std::uint16_t bs = 512;
    std::memcpy(dbt.data() + 20, &bs, 2);
    std::string text = qd::codec::toCp949("사대 메모");
    std::string block(8, '\0');
    block[0] = '\xFF', block[1] = '\xFF', block[2] = 0x08, block[3] = 0;
    std::uint32_t len = static_cast<std::uint32_t>(text.size() + 8);
    std::memcpy(block.data() + 4, &len, 4);
    dbt += block + text;
    dbt.resize(1024, '\0');
    writeAll(dir.file("FOUR.DBT"), dbt);
    writeAll(dir.file("FOUR.DBF"), foreignDbf(0x8B, 0x79, {{"ID", 'C', 2, 0}, {"TXT", 'M', 10, 0}},
                                              {" 01         1", " 02          "}));
    Table f;
    f.open(dir.file("FOUR.DBF"));
    f.goTop();
    EXPECT_EQ(f.getMemo("TXT"), "사대 메모");
    f.skip();
    EXPECT_EQ(f.getMemo("TXT"), "");
}

TEST(TableFiles, TornIndexIsRebuiltAndForeignIndexNeedsTheTableAlone) {
    TempDir dir;
    std::string p = dir.file("IDX.DBF");
    Table::create(p, {{"K", 'C', 6, 0}});
    {
        Table t;
        t.open(p, Access::Exclusive);
        t.createTag({"K", "K", false, false});
        t.close();
        t.open(p);
        for (int i = 0; i < 500; ++i) {
            t.appendBlank();
            t.replace("K", std::to_string(100000 + i * 7 % 500));
            t.commit();
        }
    }
    // A writer died half-way: odd generation, pages of the trees garbage
    // (page 1, the tag directory, is written only when the index is made).
    std::string nsx = readAll(dir.file("IDX.NSX"));
    nsx[16] = static_cast<char>(nsx[16] | 1);
    for (std::size_t i = 8192; i < nsx.size(); ++i) nsx[i] = static_cast<char>(i * 13);
    writeAll(dir.file("IDX.NSX"), nsx);
    {
        Table t;
        t.open(p);
        t.setOrder("K");
        EXPECT_TRUE(t.seek("100499"));
        EXPECT_TRUE(t.verify().empty());
    }
    // Damaged pages with an even generation are found on the way and rebuilt.
    nsx = readAll(dir.file("IDX.NSX"));
    for (std::size_t i = 8192; i < nsx.size(); ++i) nsx[i] = static_cast<char>(0x5A);
    writeAll(dir.file("IDX.NSX"), nsx);
    {
        Table t;
        t.open(p);
        t.setOrder("K");
        EXPECT_TRUE(t.seek("100003"));
        EXPECT_TRUE(t.verify().empty());
    }
    // Another program's index: shared users are told, the lone opener starts afresh.
    writeAll(dir.file("IDX.NSX"), std::string(8192, 'x'));
    EXPECT_EQ(Table::indexState(p), IndexState::Foreign);
    Table t;
    try {
        t.open(p);
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("IDX.NSX is damaged or was written by another program"), std::string::npos);
    }
    t.open(p, Access::Exclusive);
    EXPECT_TRUE(t.tags().empty());
    t.createTag({"K", "K", false, false});
    EXPECT_EQ(Table::indexState(p), IndexState::Valid);
    t.setOrder(1);
    EXPECT_TRUE(t.seek("100250"));
}
