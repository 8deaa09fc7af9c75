// Cached results of formulas, recomputed after edits for readers that show them as stored
// (xlrd, Excel's protected view, Gnumeric). The arithmetic, comparison and text operators and the
// functions templates use are computed; a formula with anything else keeps its stored result, and
// so does every formula that depends on it.

#include "reports/xls/Workbook.h"

#include "reports/xls/Formula.h"
#include "reports/xls/WorkbookInternal.h"
#include "reports/xls/XlsError.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <cmath>
#include <variant>

namespace fx::xls {

namespace {

struct Empty {};
struct Err {
    quint8 code;
};
using Value = std::variant<Empty, double, QString, bool, Err>;
struct Area {
    int sheet, r1, r2, c1, c2;
};
using Operand = std::variant<Value, Area>;
struct Unknown {};

constexpr quint8 kValueError = 0x0F, kDiv0 = 0x07, kRef = 0x17, kNum = 0x24, kNa = 0x2A;

class Evaluator {
public:
    explicit Evaluator(Workbook& book, const QList<int>& xtiSheets) : book_(book), xtiSheets_(xtiSheets) {}

    void reserve(qsizetype formulas) { memo_.reserve(formulas); }

    // The value of a cell; throws Unknown when it cannot be computed.
    Value cell(int sheet, int row, int col) {
        return cellValue(sheet, row, col, book_.sheet(sheet).cell(row, col));
    }

    Value cellValue(int sheet, int row, int col, const Cell* c) {
        if (!c) return Empty{};
        switch (c->type) {
        case CellType::Blank:
            return Empty{};
        case CellType::Number:
            return c->number;
        case CellType::Text:
            return c->text;
        case CellType::Bool:
            return c->code != 0;
        case CellType::Error:
            return Err{c->code};
        case CellType::Formula:
            break;
        }
        const quint64 key = quint64(sheet) << 32 | quint64(row) << 8 | quint64(col);
        const auto done = memo_.constFind(key);
        if (done != memo_.constEnd()) {
            if (!done->has_value()) throw Unknown{};
            return **done;
        }
        if (busy_.contains(key)) throw Unknown{}; // a circular reference keeps its stored result
        busy_.insert(key);
        std::optional<Value> v;
        try {
            v = formula(sheet, row, col, *c);
        } catch (const Unknown&) {
        }
        busy_.remove(key);
        memo_.insert(key, v);
        if (!v) throw Unknown{};
        return *v;
    }

private:
    Value value(const Operand& o) {
        if (const Value* v = std::get_if<Value>(&o)) return *v;
        const Area& a = std::get<Area>(o);
        if (a.r1 == a.r2 && a.c1 == a.c2) return cell(a.sheet, a.r1, a.c1);
        return Err{kValueError};
    }

    static std::optional<double> number(const Value& v, quint8* error) {
        if (std::holds_alternative<Empty>(v)) return 0.0;
        if (const double* d = std::get_if<double>(&v)) return *d;
        if (const bool* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
        if (const Err* e = std::get_if<Err>(&v)) {
            *error = e->code;
            return std::nullopt;
        }
        bool ok = false;
        const double d = std::get<QString>(v).trimmed().toDouble(&ok);
        if (ok) return d;
        *error = kValueError;
        return std::nullopt;
    }

    static QString text(const Value& v) {
        if (const double* d = std::get_if<double>(&v)) {
            if (*d == std::floor(*d) && std::fabs(*d) < 1e15) return QString::number(qint64(*d));
            return QString::number(*d, 'g', 15);
        }
        if (const bool* b = std::get_if<bool>(&v))
            return *b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (const QString* s = std::get_if<QString>(&v)) return *s;
        return {};
    }

    // Every value an argument stands for (an area gives its cells).
    template <typename F> void each(const Operand& o, F&& f) {
        if (const Area* a = std::get_if<Area>(&o)) {
            if (qint64(a->r2 - a->r1 + 1) * (a->c2 - a->c1 + 1) > 1000000) throw Unknown{};
            const Sheet& sh = book_.sheet(a->sheet);
            for (auto it = sh.rows().lower_bound(a->r1); it != sh.rows().end() && it->first <= a->r2; ++it)
                for (auto c = it->second.cells.lower_bound(a->c1);
                     c != it->second.cells.end() && c->first <= a->c2; ++c)
                    f(cellValue(a->sheet, it->first, c->first, &c->second), true);
            return;
        }
        f(std::get<Value>(o), false);
    }

    Value function(int id, QList<Operand> args) {
        auto aggregate =
            [&](int kind) -> Value { // 0 sum, 1 count, 2 average, 3 min, 4 max, 5 counta, 6 product
            double acc = kind == 6 ? 1 : 0;
            int n = 0;
            std::optional<quint8> error;
            for (const Operand& a : args)
                each(a, [&](const Value& v, bool fromArea) {
                    if (kind == 5) {
                        if (!std::holds_alternative<Empty>(v)) ++n;
                        return;
                    }
                    if (const Err* e = std::get_if<Err>(&v)) {
                        if (kind != 1 && !error) error = e->code;
                        return;
                    }
                    std::optional<double> d;
                    if (const double* x = std::get_if<double>(&v))
                        d = *x;
                    else if (!fromArea) {
                        quint8 code = 0;
                        d = std::holds_alternative<Empty>(v) ? std::optional<double>() : number(v, &code);
                        if (!d && code && kind != 1 && !error) error = code;
                    }
                    if (!d) return;
                    ++n;
                    if (kind == 0 || kind == 2)
                        acc += *d;
                    else if (kind == 3)
                        acc = n == 1 ? *d : std::min(acc, *d);
                    else if (kind == 4)
                        acc = n == 1 ? *d : std::max(acc, *d);
                    else if (kind == 6)
                        acc *= *d;
                });
            if (error) return Err{*error};
            if (kind == 1 || kind == 5) return double(n);
            if (kind == 2) return n ? Value(acc / n) : Value(Err{kDiv0});
            return acc;
        };
        auto num = [&](int i, double* out) -> std::optional<Value> {
            quint8 code = kValueError;
            const auto d = number(value(args.value(i, Value(Empty{}))), &code);
            if (!d) return Value(Err{code});
            *out = *d;
            return std::nullopt;
        };
        switch (id) {
        case 4:
            return aggregate(0);
        case 0:
            return aggregate(1);
        case 5:
            return aggregate(2);
        case 6:
            return aggregate(3);
        case 7:
            return aggregate(4);
        case 169:
            return aggregate(5);
        case 183:
            return aggregate(6);
        case 34:
            return true;
        case 35:
            return false;
        case 1: { // IF
            const Value c = value(args.value(0, Value(Empty{})));
            quint8 code = 0;
            const auto d = number(c, &code);
            if (!d) return Err{code};
            if (*d != 0) return args.size() > 1 ? value(args[1]) : Value(true);
            return args.size() > 2 ? value(args[2]) : Value(false);
        }
        case 36:
        case 37: { // AND, OR
            bool acc = id == 36;
            for (const Operand& a : args) {
                quint8 code = 0;
                const auto d = number(value(a), &code);
                if (!d) return Err{code};
                acc = id == 36 ? acc && *d != 0 : acc || *d != 0;
            }
            return acc;
        }
        case 38: {
            double d;
            if (auto e = num(0, &d)) return *e;
            return d == 0;
        }
        case 24:
        case 25: {
            double d;
            if (auto e = num(0, &d)) return *e;
            return id == 24 ? std::fabs(d) : std::floor(d);
        }
        case 27:
        case 212:
        case 213: { // ROUND, ROUNDUP, ROUNDDOWN
            double d, digits;
            if (auto e = num(0, &d)) return *e;
            if (auto e = num(1, &digits)) return *e;
            const double f = std::pow(10.0, std::trunc(digits));
            // to 15 significant digits first, as a spreadsheet shows the product (2.675 * 100)
            const double x = QString::number(d * f, 'g', 15).toDouble();
            const double r = id == 27    ? std::round(x)
                             : id == 212 ? (x < 0 ? std::floor(x) : std::ceil(x))
                                         : std::trunc(x);
            return r / f;
        }
        case 39: {
            double a, b;
            if (auto e = num(0, &a)) return *e;
            if (auto e = num(1, &b)) return *e;
            if (b == 0) return Err{kDiv0};
            return a - b * std::floor(a / b);
        }
        case 336: {
            QString s;
            for (const Operand& a : args) {
                const Value v = value(a);
                if (const Err* e = std::get_if<Err>(&v)) return *e;
                s += text(v);
            }
            return s;
        }
        default:
            throw Unknown{};
        }
    }

    Value formula(int sheet, int row, int col, const Cell& c) {
        (void)row;
        (void)col;
        QVarLengthArray<Operand, 8> stack; // a formula's operands, on the machine's stack
        auto pop = [&]() {
            if (stack.isEmpty()) throw Unknown{};
            Operand o = std::move(stack.last());
            stack.removeLast();
            return o;
        };
        const QByteArray& f = c.rgce;
        auto sheetOf = [&](quint16 ixti) {
            const int s = ixti < xtiSheets_.size() ? xtiSheets_[ixti] : -1;
            if (s < 0 || s >= book_.sheetCount() || !book_.sheet(s).isWorksheet()) throw Unknown{};
            return s;
        };
        try {
            forEachToken(f, [&](quint8 base, int at) {
                const quint8 ptg = quint8(f[at]);
                if (ptg >= 0x03 && ptg <= 0x0E) {
                    const Value b = value(pop()), a = value(pop());
                    if (ptg == 0x08) {
                        if (const Err* e = std::get_if<Err>(&a))
                            stack.append(Value(*e));
                        else if (const Err* e2 = std::get_if<Err>(&b))
                            stack.append(Value(*e2));
                        else
                            stack.append(Value(text(a) + text(b)));
                        return;
                    }
                    if (ptg >= 0x09) {
                        stack.append(Value(compare(a, b, ptg)));
                        return;
                    }
                    quint8 code = 0;
                    const auto x = number(a, &code);
                    if (!x) {
                        stack.append(Value(Err{code}));
                        return;
                    }
                    const auto y = number(b, &code);
                    if (!y) {
                        stack.append(Value(Err{code}));
                        return;
                    }
                    double r = 0;
                    switch (ptg) {
                    case 0x03:
                        r = *x + *y;
                        break;
                    case 0x04:
                        r = *x - *y;
                        break;
                    case 0x05:
                        r = *x * *y;
                        break;
                    case 0x06:
                        if (*y == 0) {
                            stack.append(Value(Err{kDiv0}));
                            return;
                        }
                        r = *x / *y;
                        break;
                    default:
                        r = std::pow(*x, *y);
                        break;
                    }
                    stack.append(std::isfinite(r) ? Value(r) : Value(Err{kNum}));
                    return;
                }
                switch (ptg) {
                case 0x12:
                    stack.append(value(pop()));
                    return;
                case 0x13:
                case 0x14: {
                    const Value v = value(pop());
                    quint8 code = 0;
                    const auto d = number(v, &code);
                    stack.append(d ? Value(ptg == 0x13 ? -*d : *d / 100) : Value(Err{code}));
                    return;
                }
                case 0x15:
                    return;
                case 0x16:
                    stack.append(Value(Empty{}));
                    return;
                default:
                    break;
                }
                switch (base) {
                case 0x17: {
                    PieceReader pr({f.mid(at + 3)});
                    stack.append(Value(pr.chars(quint8(f[at + 1]), quint8(f[at + 2]) & 1)));
                    return;
                }
                case 0x19: {
                    const quint8 flags = quint8(f[at + 1]);
                    if (flags & 0x10)
                        stack.append(function(4, {pop()}));
                    else if (flags & ~(0x01 | 0x02 | 0x08 | 0x40 | 0x41))
                        throw Unknown{};
                    return;
                }
                case 0x1C:
                    stack.append(Value(Err{quint8(f[at + 1])}));
                    return;
                case 0x1D:
                    stack.append(Value(f[at + 1] != 0));
                    return;
                case 0x1E:
                    stack.append(Value(double(rd16(f, at + 1))));
                    return;
                case 0x1F:
                    stack.append(Value(rdDouble(f, at + 1)));
                    return;
                case 0x21:
                case 0x22: {
                    const int id = base == 0x21 ? rd16(f, at + 1) : rd16(f, at + 2) & 0x7FFF;
                    static const QHash<int, int> fixed = {{34, 0}, {35, 0},  {38, 1},  {24, 1}, {25, 1},
                                                          {27, 2}, {212, 2}, {213, 2}, {39, 2}};
                    int argc = base == 0x22 ? quint8(f[at + 1]) & 0x7F : fixed.value(id, -1);
                    if (argc < 0 || argc > stack.size()) throw Unknown{};
                    QList<Operand> args;
                    args.reserve(argc);
                    for (qsizetype i = stack.size() - argc; i < stack.size(); ++i)
                        args.append(std::move(stack[i]));
                    stack.resize(stack.size() - argc);
                    stack.append(function(id, args));
                    return;
                }
                case 0x24: {
                    const int r = rd16(f, at + 1), cc = rd16(f, at + 3) & 0xFF;
                    stack.append(Area{sheet, r, r, cc, cc});
                    return;
                }
                case 0x25:
                    stack.append(Area{sheet, rd16(f, at + 1), rd16(f, at + 3), rd16(f, at + 5) & 0xFF,
                                      rd16(f, at + 7) & 0xFF});
                    return;
                case 0x3A: {
                    const int s = sheetOf(rd16(f, at + 1));
                    const int r = rd16(f, at + 3), cc = rd16(f, at + 5) & 0xFF;
                    stack.append(Area{s, r, r, cc, cc});
                    return;
                }
                case 0x3B:
                    stack.append(Area{sheetOf(rd16(f, at + 1)), rd16(f, at + 3), rd16(f, at + 5),
                                      rd16(f, at + 7) & 0xFF, rd16(f, at + 9) & 0xFF});
                    return;
                case 0x2A:
                case 0x2B:
                case 0x3C:
                case 0x3D:
                    stack.append(Value(Err{kRef}));
                    return;
                default:
                    throw Unknown{};
                }
            });
        } catch (const XlsError&) {
            throw Unknown{};
        }
        if (stack.size() != 1) throw Unknown{};
        return value(stack.first());
    }

    static bool compare(const Value& a, const Value& b, quint8 op) {
        int r;
        const bool an = std::holds_alternative<double>(a) || std::holds_alternative<Empty>(a);
        const bool bn = std::holds_alternative<double>(b) || std::holds_alternative<Empty>(b);
        if (an && bn) {
            quint8 code;
            const double x = *number(a, &code), y = *number(b, &code);
            r = x < y ? -1 : x > y ? 1 : 0;
        } else if (an != bn) {
            r = an ? -1 : 1; // numbers sort before texts
        } else {
            r = text(a).compare(text(b), Qt::CaseInsensitive);
            r = r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        switch (op) {
        case 0x09:
            return r < 0;
        case 0x0A:
            return r <= 0;
        case 0x0B:
            return r == 0;
        case 0x0C:
            return r >= 0;
        case 0x0D:
            return r > 0;
        default:
            return r != 0;
        }
    }

    Workbook& book_;
    QList<int> xtiSheets_;
    QHash<quint64, std::optional<Value>> memo_;
    QSet<quint64> busy_;
};

void store(Cell& c, const Value& v) {
    QByteArray b(8, '\0');
    c.text.clear();
    if (const double* d = std::get_if<double>(&v)) {
        b.clear();
        addDouble(b, *d);
        c.number = *d;
    } else if (std::holds_alternative<Empty>(v)) {
        c.number = 0;
    } else if (const QString* s = std::get_if<QString>(&v)) {
        b[0] = char(s->isEmpty() ? 3 : 0);
        c.text = *s;
        wr16(b, 6, 0xFFFF);
    } else if (const bool* x = std::get_if<bool>(&v)) {
        b[0] = 1;
        b[2] = char(*x ? 1 : 0);
        c.code = *x;
        wr16(b, 6, 0xFFFF);
    } else {
        b[0] = 2;
        b[2] = char(std::get<Err>(v).code);
        c.code = std::get<Err>(v).code;
        wr16(b, 6, 0xFFFF);
    }
    c.value = b;
}

} // namespace

void Workbook::recalculate() {
    QList<int> xtiSheets;
    const int internal = internalSupBook();
    for (const Xti& x : xtis())
        xtiSheets.append(int(x.supBook) == internal && x.first == x.last ? int(x.first) : -1);
    Evaluator e(*this, xtiSheets);
    qsizetype formulas = 0;
    for (const auto& sh : sheets_)
        for (const auto& [row, r] : sh->rows_)
            for (const auto& [col, c] : r.cells)
                formulas += c.type == CellType::Formula;
    e.reserve(formulas);
    std::vector<std::pair<Cell*, Value>> results;
    for (int s = 0; s < sheetCount(); ++s) {
        Sheet& sh = *sheets_[size_t(s)];
        if (!sh.worksheet_) continue;
        for (auto& [row, r] : sh.rows_)
            for (auto& [col, c] : r.cells) {
                if (c.type != CellType::Formula) continue;
                try {
                    results.emplace_back(&c, e.cell(s, row, col));
                } catch (const Unknown&) {
                }
            }
    }
    for (auto& [c, v] : results)
        store(*c, v);
}

} // namespace fx::xls
