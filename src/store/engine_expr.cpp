#include "store/engine_expr.h"

#include "store/codec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>

namespace qd::store::engine {
namespace {

std::string upperAsciiBytes(std::string s) { return codec::upperAsciiCp949(s); }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Compares with the shorter side padded with blanks.
int comparePadded(const std::string& a, const std::string& b) {
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

// Non-exact equality: compares over the length of the right side.
bool equalsLoose(const std::string& left, const std::string& right) {
    if (right.empty()) return true;
    std::string l = left.substr(0, std::min(left.size(), right.size()));
    if (l.size() < right.size()) l.append(right.size() - l.size(), ' ');
    return l == right;
}

enum class Tok { End, Ident, Str, Num, Param, LParen, RParen, Comma, Plus, Minus, Op, And, Or, Not, True, False };

struct Token {
    Tok kind;
    std::string text;
};

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}
    std::vector<Token> run() {
        std::vector<Token> out;
        while (true) {
            while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            if (pos_ >= s_.size()) break;
            char c = s_[pos_];
            if (c == '"' || c == '\'') {
                std::size_t end = s_.find(c, pos_ + 1);
                if (end == std::string_view::npos) throw std::runtime_error("unterminated string");
                out.push_back({Tok::Str, std::string(s_.substr(pos_ + 1, end - pos_ - 1))});
                pos_ = end + 1;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                std::size_t b = pos_;
                while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
                out.push_back({Tok::Ident, std::string(s_.substr(b, pos_ - b))});
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                std::size_t b = pos_;
                while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
                out.push_back({Tok::Num, std::string(s_.substr(b, pos_ - b))});
            } else if (c == '.') {
                std::size_t end = s_.find('.', pos_ + 1);
                if (end == std::string_view::npos) throw std::runtime_error("stray '.'");
                std::string w(s_.substr(pos_ + 1, end - pos_ - 1));
                pos_ = end + 1;
                if (iequals(w, "and")) out.push_back({Tok::And, w});
                else if (iequals(w, "or")) out.push_back({Tok::Or, w});
                else if (iequals(w, "not")) out.push_back({Tok::Not, w});
                else if (iequals(w, "t") || iequals(w, "y")) out.push_back({Tok::True, w});
                else if (iequals(w, "f") || iequals(w, "n")) out.push_back({Tok::False, w});
                else throw std::runtime_error("unknown operator ." + w + ".");
            } else {
                ++pos_;
                switch (c) {
                case '(': out.push_back({Tok::LParen, "("}); break;
                case ')': out.push_back({Tok::RParen, ")"}); break;
                case ',': out.push_back({Tok::Comma, ","}); break;
                case '+': out.push_back({Tok::Plus, "+"}); break;
                case '-': out.push_back({Tok::Minus, "-"}); break;
                case '?': out.push_back({Tok::Param, "?"}); break;
                case '$': out.push_back({Tok::Op, "$"}); break;
                case '#': out.push_back({Tok::Op, "<>"}); break;
                case '=':
                    if (pos_ < s_.size() && s_[pos_] == '=') { ++pos_; out.push_back({Tok::Op, "=="}); }
                    else out.push_back({Tok::Op, "="});
                    break;
                case '!':
                    if (pos_ < s_.size() && s_[pos_] == '=') { ++pos_; out.push_back({Tok::Op, "<>"}); }
                    else out.push_back({Tok::Not, "!"});
                    break;
                case '<':
                    if (pos_ < s_.size() && s_[pos_] == '=') { ++pos_; out.push_back({Tok::Op, "<="}); }
                    else if (pos_ < s_.size() && s_[pos_] == '>') { ++pos_; out.push_back({Tok::Op, "<>"}); }
                    else out.push_back({Tok::Op, "<"});
                    break;
                case '>':
                    if (pos_ < s_.size() && s_[pos_] == '=') { ++pos_; out.push_back({Tok::Op, ">="}); }
                    else out.push_back({Tok::Op, ">"});
                    break;
                default: throw std::runtime_error(std::string("unexpected character '") + c + "'");
                }
            }
        }
        out.push_back({Tok::End, ""});
        return out;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

std::string asString(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    throw std::runtime_error("text expected");
}

double asNumber(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto s = std::get_if<std::string>(&v)) return parseNumber(*s);
    throw std::runtime_error("number expected");
}

bool asBool(const Value& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    throw std::runtime_error("logical value expected");
}

struct Literal : Expr {
    Value v;
    explicit Literal(Value x) : v(std::move(x)) {}
    Value eval(const RecordView&) const override { return v; }
    void collectFields(std::vector<int>&) const override {}
};

struct FieldRef : Expr {
    FieldLayout f;
    int index;
    FieldRef(FieldLayout fl, int i) : f(std::move(fl)), index(i) {}
    Value eval(const RecordView& r) const override {
        std::string bytes(r.data + f.offset, static_cast<std::size_t>(f.width));
        if (f.type == 'M') return r.memo ? (*r.memo)(bytes) : std::string();
        if (f.type == 'N' || f.type == 'F') return parseNumber(bytes);
        if (f.type == 'L') return bytes == "T" || bytes == "t" || bytes == "Y" || bytes == "y";
        return bytes;
    }
    void collectFields(std::vector<int>& out) const override { out.push_back(index); }
};

struct DeletedFn : Expr {
    Value eval(const RecordView& r) const override { return r.data[0] == '*'; }
    void collectFields(std::vector<int>&) const override {}
    bool readsDeleted() const override { return true; }
};

struct Unary : Expr {
    std::unique_ptr<Expr> a;
    char op;  // '!' or '-'
    Unary(std::unique_ptr<Expr> x, char o) : a(std::move(x)), op(o) {}
    bool isNotDeleted() const override { return op == '!' && dynamic_cast<const DeletedFn*>(a.get()) != nullptr; }
    Value eval(const RecordView& r) const override {
        Value v = a->eval(r);
        if (op == '!') return !asBool(v);
        return -asNumber(v);
    }
    void collectFields(std::vector<int>& out) const override { a->collectFields(out); }
    bool readsDeleted() const override { return a->readsDeleted(); }
};

struct Binary : Expr {
    std::unique_ptr<Expr> a, b;
    std::string op;
    Binary(std::unique_ptr<Expr> x, std::string o, std::unique_ptr<Expr> y)
        : a(std::move(x)), b(std::move(y)), op(std::move(o)) {}
    Value eval(const RecordView& r) const override {
        if (op == ".and.") return asBool(a->eval(r)) && asBool(b->eval(r));
        if (op == ".or.") return asBool(a->eval(r)) || asBool(b->eval(r));
        Value x = a->eval(r), y = b->eval(r);
        bool numeric = std::holds_alternative<double>(x) || std::holds_alternative<double>(y);
        if (op == "+" || op == "-") {
            if (numeric) return op == "+" ? asNumber(x) + asNumber(y) : asNumber(x) - asNumber(y);
            if (op == "+") return asString(x) + asString(y);
            return rtrim(asString(x)) + asString(y);
        }
        if (op == "$") {
            return codec::findCp949(asString(y), asString(x)) != std::string_view::npos;
        }
        if (std::holds_alternative<bool>(x) || std::holds_alternative<bool>(y)) {
            bool bx = asBool(x), by = asBool(y);
            if (op == "=" || op == "==") return bx == by;
            if (op == "<>") return bx != by;
            throw std::runtime_error("cannot order logical values");
        }
        int c;
        if (numeric) {
            double dx = asNumber(x), dy = asNumber(y);
            c = dx < dy ? -1 : (dx > dy ? 1 : 0);
            if (op == "=" || op == "==") return c == 0;
            if (op == "<>") return c != 0;
        } else {
            const std::string sx = asString(x), sy = asString(y);
            if (op == "=") return equalsLoose(sx, sy);
            if (op == "<>") return !equalsLoose(sx, sy);
            c = comparePadded(sx, sy);
            if (op == "==") return c == 0;
        }
        if (op == "<") return c < 0;
        if (op == ">") return c > 0;
        if (op == "<=") return c <= 0;
        if (op == ">=") return c >= 0;
        throw std::runtime_error("unknown operator " + op);
    }
    void collectFields(std::vector<int>& out) const override {
        a->collectFields(out);
        b->collectFields(out);
    }
    bool readsDeleted() const override { return a->readsDeleted() || b->readsDeleted(); }
    bool isContains(std::string& needle, int& field) const override {
        if (op == ".and.") {
            if (b->isNotDeleted()) return a->isContains(needle, field);
            if (a->isNotDeleted()) return b->isContains(needle, field);
            return false;
        }
        if (op != "$") return false;
        auto lit = dynamic_cast<const Literal*>(a.get());
        auto ref = dynamic_cast<const FieldRef*>(b.get());
        if (!lit || !ref || !std::holds_alternative<std::string>(lit->v)) return false;
        needle = std::get<std::string>(lit->v);
        field = ref->index;
        return true;
    }
};

// A position or length from an expression, held in a range where the
// conversion to an integer is defined (a huge or non-number value must not
// be undefined behaviour; no field is near that long anyway).
long boundedCount(double v) {
    if (!(v == v)) return 0;  // not a number
    if (v > 1e9) return 1000000000L;
    if (v < -1e9) return -1000000000L;
    return static_cast<long>(v);
}

struct Call : Expr {
    std::string fn;
    std::vector<std::unique_ptr<Expr>> args;
    Value eval(const RecordView& r) const override {
        if (fn == "SUBSTR") {
            std::string s = asString(args[0]->eval(r));
            long start = boundedCount(asNumber(args[1]->eval(r)));
            long len = args.size() > 2 ? boundedCount(asNumber(args[2]->eval(r))) : static_cast<long>(s.size());
            if (start < 1) start = 1;
            if (start > static_cast<long>(s.size()) || len <= 0) return std::string();
            return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(len));
        }
        if (fn == "LEFT") {
            std::string s = asString(args[0]->eval(r));
            long len = boundedCount(asNumber(args[1]->eval(r)));
            return s.substr(0, static_cast<std::size_t>(std::max(0L, std::min<long>(len, static_cast<long>(s.size())))));
        }
        if (fn == "UPPER") return upperAsciiBytes(asString(args[0]->eval(r)));
        if (fn == "TRIM" || fn == "RTRIM") return rtrim(asString(args[0]->eval(r)));
        if (fn == "ALLTRIM") {
            std::string s = rtrim(asString(args[0]->eval(r)));
            s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
            return s;
        }
        if (fn == "VAL") return parseNumber(asString(args[0]->eval(r)));
        throw std::runtime_error("unknown function " + fn);
    }
    void collectFields(std::vector<int>& out) const override {
        for (const auto& a : args) a->collectFields(out);
    }
    bool readsDeleted() const override {
        return std::any_of(args.begin(), args.end(), [](const auto& a) { return a->readsDeleted(); });
    }
};

class Parser {
public:
    Parser(std::vector<Token> toks, const std::vector<FieldLayout>& fields, const std::vector<std::string>& params)
        : t_(std::move(toks)), fields_(fields), params_(params) {}

    std::unique_ptr<Expr> parseAll() {
        auto e = parseOr();
        if (peek().kind != Tok::End) throw std::runtime_error("unexpected '" + peek().text + "'");
        if (nextParam_ != params_.size()) throw std::runtime_error("more bound values than '?' marks");
        return e;
    }

private:
    const Token& peek() const { return t_[pos_]; }
    Token take() { return t_[pos_++]; }
    void expect(Tok k, const char* what) {
        if (peek().kind != k) throw std::runtime_error(std::string("expected ") + what);
        ++pos_;
    }

    std::unique_ptr<Expr> parseOr() {
        auto e = parseAnd();
        while (peek().kind == Tok::Or) {
            take();
            e = std::make_unique<Binary>(std::move(e), ".or.", parseAnd());
        }
        return e;
    }
    std::unique_ptr<Expr> parseAnd() {
        auto e = parseNot();
        while (peek().kind == Tok::And) {
            take();
            e = std::make_unique<Binary>(std::move(e), ".and.", parseNot());
        }
        return e;
    }
    std::unique_ptr<Expr> parseNot() {
        if (peek().kind == Tok::Not) {
            take();
            return std::make_unique<Unary>(parseNot(), '!');
        }
        return parseCmp();
    }
    std::unique_ptr<Expr> parseCmp() {
        auto e = parseSum();
        if (peek().kind == Tok::Op) {
            std::string op = take().text;
            e = std::make_unique<Binary>(std::move(e), op, parseSum());
        }
        return e;
    }
    std::unique_ptr<Expr> parseSum() {
        auto e = parseUnary();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            std::string op = take().text;
            e = std::make_unique<Binary>(std::move(e), op, parseUnary());
        }
        return e;
    }
    std::unique_ptr<Expr> parseUnary() {
        if (peek().kind == Tok::Minus) {
            take();
            return std::make_unique<Unary>(parseUnary(), '-');
        }
        return parsePrimary();
    }
    std::unique_ptr<Expr> parsePrimary() {
        Token tk = take();
        switch (tk.kind) {
        case Tok::Str: return std::make_unique<Literal>(codec::toCp949(tk.text));
        case Tok::Num: return std::make_unique<Literal>(parseNumber(tk.text));
        case Tok::True: return std::make_unique<Literal>(true);
        case Tok::False: return std::make_unique<Literal>(false);
        case Tok::Param: {
            if (nextParam_ >= params_.size()) throw std::runtime_error("a '?' has no bound value");
            return std::make_unique<Literal>(codec::toCp949(params_[nextParam_++]));
        }
        case Tok::LParen: {
            auto e = parseOr();
            expect(Tok::RParen, "')'");
            return e;
        }
        case Tok::Ident: {
            if (peek().kind == Tok::LParen) return parseCall(tk.text);
            for (std::size_t i = 0; i < fields_.size(); ++i)
                if (iequals(fields_[i].name, tk.text)) return std::make_unique<FieldRef>(fields_[i], static_cast<int>(i));
            throw std::runtime_error("unknown field " + tk.text);
        }
        default: throw std::runtime_error(tk.kind == Tok::End ? "unexpected end" : "unexpected '" + tk.text + "'");
        }
    }
    std::unique_ptr<Expr> parseCall(const std::string& name) {
        expect(Tok::LParen, "'('");
        auto call = std::make_unique<Call>();
        call->fn = codec::upperAscii(name);
        if (call->fn == "DELETED") {
            expect(Tok::RParen, "')'");
            return std::make_unique<DeletedFn>();
        }
        if (peek().kind != Tok::RParen) {
            call->args.push_back(parseOr());
            while (peek().kind == Tok::Comma) {
                take();
                call->args.push_back(parseOr());
            }
        }
        expect(Tok::RParen, "')'");
        struct Arity { const char* fn; std::size_t lo, hi; };
        static const Arity arities[] = {{"SUBSTR", 2, 3}, {"LEFT", 2, 2}, {"UPPER", 1, 1}, {"TRIM", 1, 1},
                                        {"RTRIM", 1, 1}, {"ALLTRIM", 1, 1}, {"VAL", 1, 1}};
        for (const auto& a : arities)
            if (call->fn == a.fn) {
                if (call->args.size() < a.lo || call->args.size() > a.hi)
                    throw std::runtime_error("wrong number of arguments to " + name);
                return call;
            }
        throw std::runtime_error("unknown function " + name);
    }

    std::vector<Token> t_;
    std::size_t pos_ = 0;
    const std::vector<FieldLayout>& fields_;
    const std::vector<std::string>& params_;
    std::size_t nextParam_ = 0;
};

}  // namespace

double parseNumber(std::string_view text) {
    std::string s(text);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return std::isfinite(v) ? v : 0;
}

std::unique_ptr<Expr> Expr::compile(std::string_view text, const std::vector<FieldLayout>& fields,
                                    const std::vector<std::string>& params) {
    try {
        Parser p(Lexer(text).run(), fields, params);
        return p.parseAll();
    } catch (const codec::CodecError& e) {
        throw EngineError("Invalid expression [" + std::string(text) + "]: " + e.what());
    } catch (const std::runtime_error& e) {
        throw EngineError("Invalid expression [" + std::string(text) + "]: " + e.what());
    }
}

bool Expr::isContains(std::string&, int&) const { return false; }

bool Expr::test(const RecordView& r) const {
    Value v = eval(r);
    if (auto b = std::get_if<bool>(&v)) return *b;
    throw EngineError("A filter must be a condition (true or false)");
}

std::vector<int> Expr::fieldsUsed() const {
    std::vector<int> out;
    collectFields(out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string numericKey(double v) {
    if (v == 0) v = 0;  // one key for -0 and 0
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if (bits & (1ULL << 63)) bits = ~bits;
    else bits |= (1ULL << 63);
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return out;
}

KeyExpr KeyExpr::compile(std::string_view key, const std::vector<FieldLayout>& fields) {
    auto fail = [&]() { return EngineError("Invalid index expression [" + std::string(key) + "]"); };
    std::vector<Token> toks;
    try {
        toks = Lexer(key).run();
    } catch (const std::runtime_error&) {
        throw fail();
    }
    KeyExpr k;
    std::size_t i = 0;
    auto findField = [&](const std::string& name) {
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (iequals(fields[f].name, name)) return static_cast<int>(f);
        throw fail();
    };
    while (true) {
        if (toks[i].kind != Tok::Ident) throw fail();
        std::string name = toks[i++].text;
        Part part{};
        if (toks[i].kind == Tok::LParen) {
            std::string fn = codec::upperAscii(name);
            ++i;
            if (toks[i].kind != Tok::Ident) throw fail();
            part.field = findField(toks[i++].text);
            const auto& f = fields[static_cast<std::size_t>(part.field)];
            part.from = 0;
            part.len = f.width;
            if (fn == "UPPER") {
                part.upper = true;
            } else if (fn == "SUBSTR") {
                if (toks[i].kind != Tok::Comma || toks[i + 1].kind != Tok::Num) throw fail();
                // Positions are checked as written, without overflow: a start or
                // length beyond the field is refused, never wrapped around.
                auto position = [&](const std::string& text) {
                    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
                        throw fail();
                    return std::stol(text);
                };
                long start = position(toks[i + 1].text);
                i += 2;
                long len = f.width - start + 1;
                if (toks[i].kind == Tok::Comma) {
                    if (toks[i + 1].kind != Tok::Num) throw fail();
                    len = position(toks[i + 1].text);
                    i += 2;
                }
                if (start < 1 || start > f.width || len < 1 || len > f.width - start + 1) throw fail();
                part.from = static_cast<int>(start - 1);
                part.len = static_cast<int>(len);
            } else {
                throw fail();
            }
            if (toks[i].kind != Tok::RParen) throw fail();
            ++i;
        } else {
            part.field = findField(name);
            const auto& f = fields[static_cast<std::size_t>(part.field)];
            part.from = 0;
            part.len = f.width;
        }
        const auto& f = fields[static_cast<std::size_t>(part.field)];
        if (f.type == 'M') throw fail();
        if (f.type == 'N' || f.type == 'F') {
            if (!k.parts.empty() || part.len != f.width) throw fail();
            k.numeric = true;
        } else if (k.numeric) {
            throw fail();
        }
        k.parts.push_back(part);
        k.length += part.len;
        if (toks[i].kind == Tok::End) break;
        if (toks[i].kind != Tok::Plus || k.numeric) throw fail();
        ++i;
    }
    if (k.numeric) k.length = 8;
    if (k.length > 240) throw fail();
    return k;
}

std::string KeyExpr::build(const char* record, const std::vector<FieldLayout>& fields) const {
    if (numeric) {
        const auto& f = fields[static_cast<std::size_t>(parts[0].field)];
        return numericKey(parseNumber(std::string_view(record + f.offset, static_cast<std::size_t>(f.width))));
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    for (const auto& p : parts) {
        const auto& f = fields[static_cast<std::size_t>(p.field)];
        std::string_view bytes(record + f.offset + p.from, static_cast<std::size_t>(p.len));
        if (p.upper) out += codec::upperAsciiCp949(bytes);
        else out.append(bytes);
    }
    return out;
}

bool KeyExpr::coversWholeFields(const std::vector<FieldLayout>& fields) const {
    if (numeric) return false;
    for (const auto& p : parts)
        if (p.upper || p.from != 0 || p.len != fields[static_cast<std::size_t>(p.field)].width) return false;
    return true;
}

}  // namespace qd::store::engine
