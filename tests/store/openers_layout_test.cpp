// The openers check a table's fields against the catalogue before using it.
#include "store/catalog.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using qd::TableId;
using qd::store::EngineError;
using qd::store::Field;
using qd::store::Table;

namespace {

// Returned by value, so each case edits its own copy without touching the catalogue.
std::vector<Field> catalogueFields(TableId id) { return qd::tableDef(id).fields; }

Field& fieldOf(std::vector<Field>& fields, const std::string& name) {
    // Callers pass only names present in the list; the found iterator is dereferenced as is.
    return *std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
}

// Sets the width byte of one field in a table's header, as another program
// writing a damaged header would.
void patchWidth(const std::string& path, const std::vector<Field>& fields, const std::string& name, unsigned char width) {
    // The index comes from the layout the table was created with, which differs from the
    // catalogue's once a case removed or added a field.
    const auto i = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; }) - fields.begin();
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // A 32-byte table header is followed by one 32-byte descriptor per field, with its width at
    // offset 16, as in the dBase layout. For the first field this is byte 48.
    f.seekp(32 + 32 * i + 16);
    f.put(static_cast<char>(width));
}

}  // namespace

TEST(OpenerLayout, RefusesATableThatDiffersFromTheCatalogueNamingTheDifference) {
    struct Case {
        const char* what;
        TableId id;
        const char* file;
        std::function<void(std::vector<Field>&)> change;
        const char* patchZero;  // a field whose width byte is made 0 after creation
        const char* problem;    // expected in the message; nullptr when the table opens
    };
    // Text widths must match exactly, narrower or wider. TSH07, TBM05 and CIDTELE may be wider,
    // but TSH07 under 7 is refused. A missing field or a different type is refused, and an extra
    // field is accepted.
    const Case cases[] = {
        {"first field 0 wide", TableId::Customers, "TBM.DBF", nullptr, "SLM01", "SLM01 필드의 폭이 0입니다 (필요한 폭: 24)"},
        {"narrower text", TableId::Customers, "TBM.DBF", [](auto& f) { fieldOf(f, "SLM65").width = 100; }, nullptr,
         "SLM65 필드의 폭이 100입니다 (필요한 폭: 150)"},
        {"wider text where the width is fixed", TableId::Customers, "TBM.DBF",
         [](auto& f) { fieldOf(f, "SLM01").width = 30; }, nullptr, "SLM01 필드의 폭이 30입니다 (필요한 폭: 24)"},
        {"missing field", TableId::Customers, "TBM.DBF",
         [](auto& f) { f.erase(std::find_if(f.begin(), f.end(), [](const Field& x) { return x.name == "TBM10"; })); },
         nullptr, "TBM10 필드가 없습니다"},
        {"other type", TableId::Customers, "TBM.DBF", [](auto& f) { fieldOf(f, "TBM04").type = 'C'; }, nullptr,
         "TBM04 필드의 형식이 C입니다 (필요한 형식: N)"},
        {"narrower number where wider is allowed", TableId::OrderHistory, "TSH.DBF",
         [](auto& f) { fieldOf(f, "TSH07").width = 6; }, nullptr, "TSH07 필드의 폭이 6입니다 (필요한 폭: 7 이상)"},
        {"wider amount", TableId::Customers, "TBM.DBF", [](auto& f) { fieldOf(f, "TBM05").width = 15; }, nullptr,
         nullptr},
        {"wider history fare", TableId::OrderHistory, "TSH.DBF", [](auto& f) { fieldOf(f, "TSH07").width = 10; },
         nullptr, nullptr},
        {"wider call-log number", TableId::CallLog, "SLCIDT.DBF", [](auto& f) { fieldOf(f, "CIDTELE").width = 30; },
         nullptr, nullptr},
        {"a field the program does not use", TableId::Drivers, "TBD.DBF",
         [](auto& f) { f.push_back({"EXTRA", 'C', 5, 0}); }, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so an index built by a passing case is never found by the next.
        qdtest::TempDir dir;
        const std::string path = dir.file(c.file);
        std::vector<Field> fields = catalogueFields(c.id);
        if (c.change) c.change(fields);
        Table::create(path, fields);
        // The zero goes into the written header, so the field list used for creation stays intact.
        if (c.patchZero) patchWidth(path, fields, c.patchZero, 0);
        Table t;
        if (!c.problem) {
            EXPECT_NO_THROW(qd::openTable(t, c.id, dir.path(), false));
            EXPECT_TRUE(t.isOpen());
            continue;
        }
        try {
            qd::openTable(t, c.id, dir.path(), false);
            ADD_FAILURE() << "opened";
        } catch (const EngineError& e) {
            const std::string m = e.what();
            // The message starts with a common phrase naming the table path, then names the field
            // with its found and required width or type.
            EXPECT_NE(m.find("테이블의 구조가 맞지 않아 열 수 없습니다: " + path), std::string::npos) << m;
            EXPECT_NE(m.find(c.problem), std::string::npos) << m;
        }
        EXPECT_FALSE(t.isOpen());
        // Nothing was built on the refused table.
        EXPECT_FALSE(std::filesystem::exists(qd::indexPathOf(path)));
    }
}

TEST(OpenerLayout, OlderDayFilesWithAThreeDigitSequenceOpen) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.file("DATA"));
    std::vector<Field> fields = catalogueFields(TableId::DayOrders);
    // A day table whose TSD88 is 3 wide is still accepted; at 2 it is refused below.
    fieldOf(fields, "TSD88").width = 3;
    Table::create(dir.file("DATA/T260101.DBF"), fields);
    Table t;
    ASSERT_NO_THROW(qd::openDayOrders(t, dir.path(), false, "T260101"));
    // The opened table keeps the file's own width for TSD88.
    EXPECT_EQ(t.fieldWidth("TSD88"), 3);
    // Closed so the same handle can take the next day file.
    t.close();

    fieldOf(fields, "TSD88").width = 2;
    Table::create(dir.file("DATA/T260102.DBF"), fields);
    EXPECT_THROW(qd::openDayOrders(t, dir.path(), false, "T260102"), EngineError);
}

TEST(OpenerLayout, ATableRefusedWithItsIndexPresentIsNotLeftOpen) {
    qdtest::TempDir dir;
    std::vector<Field> fields = catalogueFields(TableId::Drivers);
    const std::string path = dir.file("TBD.DBF");
    Table::create(path, fields);
    Table t;
    // This first open succeeds and leaves an index file, so the later refusal is tested with the
    // index present.
    qd::openTable(t, TableId::Drivers, dir.path(), false);  // builds the index
    t.close();
    // TBD01's width is zeroed only after the index exists.
    patchWidth(path, fields, "TBD01", 0);
    EXPECT_THROW(qd::openTable(t, TableId::Drivers, dir.path(), false), EngineError);
    // The handle, closed before the attempt, must still be closed after the refusal.
    EXPECT_FALSE(t.isOpen());
}
