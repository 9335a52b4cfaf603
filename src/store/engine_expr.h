// The engine's expression subset: field names, quoted literals, bound values
// ('?'), numbers, + and -, substr/upper/trim/alltrim/left/val/deleted(),
// comparisons (= non-exact, == exact, <>, !=, #, <, >, <=, >=, $),
// .and., .or., .not./!, parentheses. Strings compare byte by byte as CP949.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/table.h"

namespace qd::store::engine {

struct FieldLayout {
    std::string name;  // upper case
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0;  // from the start of the record (the deleted flag is byte 0)
};

using Value = std::variant<std::string, double, bool>;

// The text of a memo field (CP949) from its pointer bytes in the record.
using MemoReader = std::function<std::string(std::string_view pointer)>;

// What an expression reads: the raw record bytes (flag byte first) and, for
// M fields, the memo file: a filter compares the memo's text, never its
// pointer. Without a reader an M field reads as empty text.
struct RecordView {
    const char* data = nullptr;
    const MemoReader* memo = nullptr;
};

class Expr {
public:
    // Throws EngineError("Invalid expression [...]") on a bad expression or a
    // missing bound value. params are UTF-8 and become CP949 data.
    static std::unique_ptr<Expr> compile(std::string_view text, const std::vector<FieldLayout>& fields,
                                         const std::vector<std::string>& params);
    virtual ~Expr() = default;
    virtual Value eval(const RecordView& r) const = 0;
    bool test(const RecordView& r) const;
    // Fields the expression reads (indexes into the layout).
    std::vector<int> fieldsUsed() const;
    virtual void collectFields(std::vector<int>& out) const = 0;
    // True when the whole expression is `text $ FIELD` (optionally with
    // `.and. !deleted()`): the form of every phone, address and place search.
    virtual bool isContains(std::string& needle, int& field) const;
    virtual bool isNotDeleted() const { return false; }
    // True when deleted() is called anywhere in the expression.
    virtual bool readsDeleted() const { return false; }
};

double parseNumber(std::string_view text);  // blanks -> 0

// A compiled index key: C fields (or parts of them) joined, or one N field.
struct KeyExpr {
    struct Part {
        int field;
        int from;  // byte offset inside the field
        int len;
        bool upper;
    };
    std::vector<Part> parts;
    bool numeric = false;
    int length = 0;  // key bytes (8 for numeric keys)

    // Throws EngineError("Invalid index expression [key]").
    static KeyExpr compile(std::string_view key, const std::vector<FieldLayout>& fields);
    // Key bytes of a record, in ascending form.
    std::string build(const char* record, const std::vector<FieldLayout>& fields) const;
    // Only whole C fields, in order: a record can be rebuilt from the key.
    bool coversWholeFields(const std::vector<FieldLayout>& fields) const;
};

// Ascending, sortable 8 bytes for a number.
std::string numericKey(double v);

}  // namespace qd::store::engine
