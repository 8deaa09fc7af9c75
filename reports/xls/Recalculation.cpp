// Cached results of formulas, recomputed after edits for readers that show them as stored
// (xlrd, Excel's protected view, Gnumeric). The arithmetic, comparison and text operators, the
// functions templates use and those a town hall adds to its own lists are computed, as Excel
// computes them; a formula with anything else, and every formula that depends on it, gets the
// error #N/A as its stored result (never an old number), and is computed by the spreadsheet
// program when the workbook is opened.

#include "reports/xls/Workbook.h"

#include "reports/xls/Formula.h"
#include "reports/xls/WorkbookInternal.h"
#include "reports/xls/XlsError.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace fx::xls {

namespace {

// A missing or blank cell, or an argument left out. It is kept apart from an empty QString because
// arithmetic reads it as 0, text() as "", ISBLANK accepts it and COUNTA skips it, while a formula
// that returns "" fails ISBLANK and is counted by COUNTA.
struct Empty {};
// An error value travels as an ordinary Value through operators and functions, so ISERROR can look
// at it. This is different from Unknown, which is thrown and abandons the whole formula.
struct Err {
    quint8 code;
};
using Value = std::variant<Empty, double, QString, bool, Err>;
// Rows and columns are zero-based and both ends are included; a single cell has r1 == r2 and c1 ==
// c2. The order, both rows before both columns, is the order in which the area tokens store them,
// and the braced initialisers in formula() depend on it.
struct Area {
    int sheet, r1, r2, c1, c2;
};
using Operand = std::variant<Value, Area>;
// Thrown when a result cannot be worked out here. It unwinds to cellValue(), which marks the cell
// Failed and throws again, so the dependent formulas fail too until recalculate() turns each one
// into #N/A.
struct Unknown {};

// The error codes as the xls format stores them: #VALUE!, #DIV/0!, #REF!, #NUM! and #N/A in this
// order. store() writes them unchanged into the cached result.
constexpr quint8 kValueError = 0x0F, kDiv0 = 0x07, kRef = 0x17, kNum = 0x24, kNa = 0x2A;

// Computes cells on demand. cell() finds a cell, cellValue() answers from the memo or calls
// formula(), which runs the token string over an operand stack, and function() and more() work out
// the calls. References stay Areas on the stack and are resolved by value(), each() or dense(),
// which lead back to cellValue(), so the recursion follows the dependencies and no calculation
// order has to be prepared. The workbook is only read here; results are written later by store().
class Evaluator {
public:
    // xtiSheets is indexed by the sheet reference number in a 3-D token and gives the sheet's
    // index, or -1 for one that cannot be followed. The book is held by reference and must outlive
    // the evaluator. One fixed time serves the whole run, so every TODAY() and NOW() agrees.
    Evaluator(Workbook& book, const QList<int>& xtiSheets, const QDateTime& now)
        : book_(book), xtiSheets_(xtiSheets), now_(now) {}

    // Just a size hint for the memo: a low estimate costs rehashing, not correctness.
    void reserve(qsizetype formulas) { memo_.reserve(formulas); }

    // The value of a cell; throws Unknown when it cannot be computed.
    Value cell(int sheet, int row, int col) {
        return cellValue(sheet, row, col, book_.sheet(sheet).cell(row, col));
    }

    // Takes a cell already found, so that walks over an area need no second search; c may be null
    // for a missing cell. Constants are returned directly, and only formulas go through the memo,
    // which has each one computed at most once however many others refer to it.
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
        // Column in the low 8 bits, row above it, sheet from bit 32. The parts stay apart because
        // an xls sheet has at most 256 columns and 65536 rows: sheet 1, row 2, column 3 gives
        // 0x100000203.
        const quint64 key = quint64(sheet) << 32 | quint64(row) << 8 | quint64(col);
        const auto done = memo_.constFind(key);
        if (done != memo_.constEnd()) {
            // not known, or being computed: a circular reference keeps its stored result
            if (done->state != Memo::Done) throw Unknown{};
            return done->value;
        }
        // The Busy mark has to be set before formula() runs, because the recursion may come back
        // to this cell. With A1 = B1 and B1 = A1, computing A1 reaches B1, which finds A1 Busy and
        // throws; both end as Failed instead of recursing without end.
        memo_.insert(key, Memo{Memo::Busy, {}});
        std::optional<Value> v;
        try {
            v = formula(sheet, row, col, *c);
        } catch (const Unknown&) {
        }
        Memo& m = memo_[key]; // found again: the formulas it depends on were added since
        // Failure is remembered as well, so a second formula that refers to this cell throws at
        // once and does not repeat the work.
        if (!v) {
            m.state = Memo::Failed;
            throw Unknown{};
        }
        m = Memo{Memo::Done, *v};
        return m.value;
    }

private:
    // Reduces an operand to one value. A one-cell reference is looked up now, at the moment of
    // use, which is why an argument that a function never asks for is never computed. A larger
    // area has no single value and gives #VALUE!.
    Value value(const Operand& o) {
        if (const Value* v = std::get_if<Value>(&o)) return *v;
        const Area& a = std::get<Area>(o);
        if (a.r1 == a.r2 && a.c1 == a.c2) return cell(a.sheet, a.r1, a.c1);
        return Err{kValueError};
    }

    // Converts for arithmetic: empty is 0, TRUE is 1, and a text must read as a number in full,
    // with a decimal point (" 12.5 " gives 12.5, "" and "12 pcs" give #VALUE!). *error is written
    // only when nullopt comes back, so callers may preset it.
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

    // Whole numbers below 1e15 are written without exponent, others with 15 significant digits,
    // which hides binary noise: 0.1 + 0.2 becomes "0.3". Empty and error values both give "", so a
    // caller that has to pass an error on must test for it first.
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
    template <typename F> void each(const Operand& o, F&& f, bool skipSubtotals = false) {
        // The walk visits stored cells only, so an area of 60000 rows with ten filled ones costs
        // ten steps, and f never hears of missing cells. Areas of more than a million cells are
        // refused by their nominal size, filled or not.
        if (const Area* a = std::get_if<Area>(&o)) {
            if (qint64(a->r2 - a->r1 + 1) * (a->c2 - a->c1 + 1) > 1000000) throw Unknown{};
            const Sheet& sh = book_.sheet(a->sheet);
            for (auto it = sh.rows().lower_bound(a->r1); it != sh.rows().end() && it->first <= a->r2; ++it)
                for (auto c = it->second.cells.lower_bound(a->c1);
                     c != it->second.cells.end() && c->first <= a->c2; ++c) {
                    // The test comes before cellValue(), so a skipped subtotal is not even
                    // computed. A grand total whose range covers other subtotals therefore does
                    // not depend on them.
                    if (skipSubtotals && isSubtotal(c->second)) continue;
                    // The second argument tells f that the value came from a reference. Callers
                    // use it to ignore texts and truth values in cells while accepting them when
                    // written directly: SUM("5") is 5, but SUM(A1) with the text "5" in A1 is 0.
                    f(cellValue(a->sheet, it->first, c->first, &c->second), true);
                }
            return;
        }
        f(std::get<Value>(o), false);
    }

    // 0 sum, 1 count, 2 average, 3 min, 4 max, 5 counta, 6 product
    Value aggregateOf(const QList<Operand>& args, int kind, bool skipSubtotals = false) {
        // The start value is the neutral element for sums and products. Minimum and maximum ignore
        // it and take the first number met (n == 1), since starting from 0 would make the minimum
        // of 3 and 5 come out as 0.
        double acc = kind == 6 ? 1 : 0;
        int n = 0;
        std::optional<quint8> error;
        for (const Operand& a : args)
            each(
                a,
                [&](const Value& v, bool fromArea) {
                    // COUNTA counts whatever is not empty, including errors and the "" of a
                    // formula, so it is settled before the error and number handling below.
                    if (kind == 5) {
                        if (!std::holds_alternative<Empty>(v)) ++n;
                        return;
                    }
                    if (const Err* e = std::get_if<Err>(&v)) {
                        // The first error met is the one reported. COUNT passes over errors, and
                        // also over direct texts that are not numbers, because it asks how many
                        // numbers there are.
                        if (kind != 1 && !error) error = e->code;
                        return;
                    }
                    std::optional<double> d;
                    if (const double* x = std::get_if<double>(&v))
                        d = *x;
                    else if (!fromArea) {
                        quint8 code = 0;
                        // An argument left out, as in SUM(1,,2), contributes nothing and is not
                        // counted; number() would turn it into a 0 that pulls an average or a
                        // minimum down.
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
                },
                skipSubtotals);
        if (error) return Err{*error};
        if (kind == 1 || kind == 5) return double(n);
        // An average over no numbers has no divisor and gives #DIV/0!, whereas a sum, minimum or
        // maximum of nothing returns the start value 0.
        if (kind == 2) return n ? Value(acc / n) : Value(Err{kDiv0});
        return acc;
    }

    // The number of argument i (none given: 0); the error instead when it is none.
    std::optional<Value> numberArg(const QList<Operand>& args, int i, double* out) {
        quint8 code = kValueError;
        const auto d = number(value(args.value(i, Value(Empty{}))), &code);
        if (!d) return Value(Err{code});
        *out = *d;
        return std::nullopt;
    }

    // Function ids are the numbers the xls format stores in function tokens. Arguments arrive
    // unresolved: errors among them are not filtered beforehand, so each case decides whether to
    // pass an error on or, like ISERROR, to examine it. A case that needs a range tests for Area
    // and throws Unknown or returns #VALUE! otherwise.
    Value function(int id, QList<Operand> args) {
        auto aggregate = [&](int kind) { return aggregateOf(args, kind); };
        auto num = [&](int i, double* out) { return numberArg(args, i, out); };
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
            // Only the chosen branch is passed to value(), so a cell reference in the other one is
            // not followed and cannot fail the formula. Without a second or third argument the
            // result is the truth value itself, as in IF(A1>3).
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
            // There is no early exit: every argument is converted even when the outcome is
            // settled, so an error in a later one is still returned, as in AND(FALSE,#N/A).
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
        // The first id is the absolute value, the second rounds down towards minus infinity: -2.5
        // becomes -3, where TRUNC gives -2.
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
            // Digits may be negative to round left of the point: with -2 the factor is 0.01, 1234
            // becomes 12.34, then 12, and dividing gives 1200. Fractional digits are cut, not
            // rounded.
            const double f = std::pow(10.0, std::trunc(digits));
            // to 15 significant digits first, as a spreadsheet shows the product (2.675 * 100)
            const double x = QString::number(d * f, 'g', 15).toDouble();
            // Halves go away from zero for ROUND. With 1.005 and two digits the raw product is
            // 100.49999999999999; the 15-digit step makes it 100.5, which rounds to 101 and gives
            // 1.01 instead of 1.00. ROUNDUP moves away from zero on both sides, so -1.21 with one
            // digit becomes -1.3.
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
            // Flooring the quotient gives the result the sign of the divisor: -3 and 2 give -3 - 2
            // * (-2) = 1, where std::fmod would return -1.
            return a - b * std::floor(a / b);
        }
        case 2:
        case 3:
        case 126: { // ISNA, ISERROR, ISERR
            // Errors are the subject of the question here, so the value is inspected directly;
            // numberArg() or textArg() would return the error as the result. ISERR is ISERROR
            // without #N/A.
            const Value v = value(args.value(0, Value(Empty{})));
            const Err* e = std::get_if<Err>(&v);
            if (id == 2) return e && e->code == kNa;
            return e && (id == 3 || e->code != kNa);
        }
        case 127:
        case 128:
        case 129:
        case 190:
        case 198: { // ISTEXT, ISNUMBER, ISBLANK, ISNONTEXT, ISLOGICAL
            const Value v = value(args.value(0, Value(Empty{})));
            if (id == 127) return std::holds_alternative<QString>(v);
            if (id == 128) return std::holds_alternative<double>(v);
            if (id == 129) return std::holds_alternative<Empty>(v);
            if (id == 190) return !std::holds_alternative<QString>(v);
            return std::holds_alternative<bool>(v);
        }
        case 10:
            return Err{kNa};
        case 20:
        case 26: { // SQRT, SIGN
            double d;
            if (auto e = num(0, &d)) return *e;
            if (id == 26) return double(d > 0 ? 1 : d < 0 ? -1 : 0);
            if (d < 0) return Err{kNum};
            return std::sqrt(d);
        }
        case 197: { // TRUNC
            double d, digits = 0;
            if (auto e = num(0, &d)) return *e;
            if (args.size() > 1)
                if (auto e = num(1, &digits)) return *e;
            const double f = std::pow(10.0, std::trunc(digits));
            // Same scaling as in ROUNDDOWN, with the digits optional and 0 by default. Without the
            // 15-digit step a product just under a whole number would lose one in its last place.
            return std::trunc(QString::number(d * f, 'g', 15).toDouble()) / f;
        }
        case 337: { // POWER
            double a, b;
            if (auto e = num(0, &a)) return *e;
            if (auto e = num(1, &b)) return *e;
            const double r = std::pow(a, b);
            // std::pow signals trouble through its result: 0 to the power -1 is infinite and a
            // negative base with a fractional exponent is not a number. Both become #NUM!, so no
            // such double reaches the memo.
            return std::isfinite(r) ? Value(r) : Value(Err{kNum});
        }
        case 32:
        case 112:
        case 113:
        case 118: { // LEN, LOWER, UPPER, TRIM
            QString s;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (id == 32) return double(s.size());
            if (id == 112) return s.toLower();
            if (id == 113) return s.toUpper();
            // blanks at both ends gone, runs of blanks inside one blank
            QString out;
            for (const QChar ch : s.trimmed())
                if (ch != QLatin1Char(' ') || !out.endsWith(QLatin1Char(' '))) out += ch;
            return out;
        }
        case 115:
        case 116: { // LEFT, RIGHT
            QString s;
            double n = 1;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (args.size() > 1)
                if (auto e = num(1, &n)) return *e;
            if (n < 0) return Err{kValueError};
            // The count is limited to the length while still a double, because converting a huge
            // double to an integer is undefined. A fraction is cut: 2.9 takes two characters.
            const qsizetype k = qsizetype(std::min<double>(n, double(s.size())));
            return id == 115 ? s.left(k) : s.right(k);
        }
        case 31: { // MID
            QString s;
            double from, n;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (auto e = num(1, &from)) return *e;
            if (auto e = num(2, &n)) return *e;
            if (from < 1 || n < 0) return Err{kValueError};
            // A start past the end is an empty text, not an error. Otherwise the one-based start
            // is shifted by one: MID("abcdef",2,3) takes from index 1 and gives "bcd".
            if (from > double(s.size())) return QString();
            return s.mid(qsizetype(from) - 1, qsizetype(std::min<double>(n, double(s.size()))));
        }
        case 117: { // EXACT
            QString a, b;
            if (auto e = textArg(args, 0, &a)) return *e;
            if (auto e = textArg(args, 1, &b)) return *e;
            return a == b;
        }
        case 30: { // REPT
            QString s;
            double n;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (auto e = num(1, &n)) return *e;
            // 32767 characters is the most an Excel cell can hold. The product is tested as a
            // double before anything is allocated, so a large count cannot overflow or use up
            // memory.
            if (n < 0 || double(s.size()) * n > 32767) return Err{kValueError};
            return s.repeated(qsizetype(n));
        }
        case 33: { // VALUE
            const Value v = value(args.value(0, Value(Empty{})));
            if (const Err* e = std::get_if<Err>(&v)) return *e;
            if (const double* d = std::get_if<double>(&v)) return *d;
            bool ok = false;
            // Stricter than number(): an empty value and TRUE reach this line as "" and "TRUE",
            // neither of which reads as a number, so both give #VALUE! where plain arithmetic
            // would take 0 and 1.
            const double d = text(v).trimmed().toDouble(&ok);
            return ok ? Value(d) : Value(Err{kValueError});
        }
        case 130: { // T
            const Value v = value(args.value(0, Value(Empty{})));
            if (const Err* e = std::get_if<Err>(&v)) return *e;
            return std::holds_alternative<QString>(v) ? v : Value(QString());
        }
        case 131: { // N
            const Value v = value(args.value(0, Value(Empty{})));
            if (const Err* e = std::get_if<Err>(&v)) return *e;
            if (const double* d = std::get_if<double>(&v)) return *d;
            if (const bool* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
            // Texts and empty values count as 0, so N() never produces the #VALUE! that arithmetic
            // on the same text would.
            return 0.0;
        }
        case 65: { // DATE
            double y, m, d;
            if (auto e = num(0, &y)) return *e;
            if (auto e = num(1, &m)) return *e;
            if (auto e = num(2, &d)) return *e;
            int year = int(std::trunc(y));
            // Years below 1900 are offsets: 24 means 1924, and 2024 is taken as it stands.
            if (year < 1900) year += 1900;
            if (year < 1900 || year > 9999) return Err{kNum};
            // Month and day may lie outside their usual range because they are added as distances
            // from 1 January. DATE(2024,13,1) moves 12 months to 1 January 2025; DATE(2024,3,0)
            // goes to 1 March, then back one day to 29 February.
            const QDate date =
                QDate(year, 1, 1).addMonths(int(std::trunc(m)) - 1).addDays(qint64(std::trunc(d)) - 1);
            // Counting from 30 December 1899 makes the serials agree with the 1900 date system
            // from 1 March 1900 (serial 61) onwards; 1 January 2024 is 45292. The date functions
            // in this class share this origin.
            const qint64 serial = QDate(1899, 12, 30).daysTo(date);
            if (serial < 1) return Err{kNum};
            return double(serial);
        }
        case 67:
        case 68:
        case 69: { // DAY, MONTH, YEAR
            double d;
            if (auto e = num(0, &d)) return *e;
            if (d < 0) return Err{kNum};
            if (d < 61) throw Unknown{}; // the 1900 system's leap day that never was
            const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(d)));
            return double(id == 67 ? date.day() : id == 68 ? date.month() : date.year());
        }
        case 48: { // TEXT
            const Value v = value(args.value(0, Value(Empty{})));
            QString format;
            if (auto e = textArg(args, 1, &format)) return *e;
            if (const Err* e = std::get_if<Err>(&v)) return *e;
            return formatted(v, format);
        }
        case 8:
        case 9: { // ROW, COLUMN
            // Without an argument the answer is the position of the formula itself, which
            // formula() keeps in here_. Indices are zero-based inside and one-based in the result.
            if (args.isEmpty()) return double((id == 8 ? here_.first : here_.second) + 1);
            const Area* a = std::get_if<Area>(&args[0]);
            if (!a) return Err{kValueError};
            return double((id == 8 ? a->r1 : a->c1) + 1);
        }
        case 76:
        case 77: { // ROWS, COLUMNS
            const Area* a = args.isEmpty() ? nullptr : std::get_if<Area>(&args[0]);
            if (!a) return args.isEmpty() ? Value(Err{kValueError}) : Value(1.0);
            return double(id == 76 ? a->r2 - a->r1 + 1 : a->c2 - a->c1 + 1);
        }
        case 100: { // CHOOSE
            double i;
            if (auto e = num(0, &i)) return *e;
            const int k = int(std::trunc(i));
            // args[0] is the index itself, so the choices start at args[1] and k needs no shift.
            // With three choices args.size() is 4 and k may be 1 to 3.
            if (k < 1 || k >= args.size()) return Err{kValueError};
            return value(args[k]);
        }
        case 29: { // INDEX
            const Area* a = args.isEmpty() ? nullptr : std::get_if<Area>(&args[0]);
            if (!a) throw Unknown{};
            double r = 0, c = 0;
            if (args.size() > 1)
                if (auto e = num(1, &r)) return *e;
            if (args.size() > 2)
                if (auto e = num(2, &c)) return *e;
            // INDEX(B2:D2,3) arrives as r = 3, c = 0. The swap makes it r = 0, c = 3, the next
            // line sets r to 1, and the result is D2. The order matters: filling in the missing 1
            // before the swap would put it on the wrong axis.
            if (args.size() == 2 && a->r1 == a->r2) std::swap(r, c); // one row: the number is a column
            if (r == 0 && a->r1 == a->r2) r = 1;
            if (c == 0 && a->c1 == a->c2) c = 1;
            if (r < 1 || c < 1) throw Unknown{}; // a whole row or column of the area: an array
            const int row = a->r1 + int(r) - 1, col = a->c1 + int(c) - 1;
            if (row > a->r2 || col > a->c2) return Err{kRef};
            return cell(a->sheet, row, col);
        }
        case 64: { // MATCH
            const Area* a = args.size() < 2 ? nullptr : std::get_if<Area>(&args[1]);
            // The searched area must be a single row or a single column; otherwise a position
            // would not be one number.
            if (!a || (a->r1 != a->r2 && a->c1 != a->c2)) throw Unknown{};
            const Value wanted = value(args[0]);
            if (const Err* e = std::get_if<Err>(&wanted)) return *e;
            double type = 1;
            if (args.size() > 2)
                if (auto e = num(2, &type)) return *e;
            const int n = std::max(a->r2 - a->r1, a->c2 - a->c1) + 1;
            // Hands the values to lookup() by position, whichever way the area runs. They are
            // fetched one at a time, so cells after the point where the search stops are not
            // computed.
            const auto at = [&](int i) {
                return a->r1 == a->r2 ? cell(a->sheet, a->r1, a->c1 + i) : cell(a->sheet, a->r1 + i, a->c1);
            };
            // Any positive type means ascending order, any negative one descending and 0 an exact
            // match. lookup() counts from 0 and MATCH from 1, so the third cell is found as 2 and
            // returned as 3.
            const int found = lookup(wanted, n, at, type > 0 ? 1 : type < 0 ? -1 : 0);
            return found < 0 ? Value(Err{kNa}) : Value(double(found + 1));
        }
        case 101:
        case 102: { // HLOOKUP, VLOOKUP
            const Area* a = args.size() < 3 ? nullptr : std::get_if<Area>(&args[1]);
            if (!a) throw Unknown{};
            const Value wanted = value(args[0]);
            if (const Err* e = std::get_if<Err>(&wanted)) return *e;
            double index;
            if (auto e = num(2, &index)) return *e;
            // When the fourth argument is absent the search is approximate, which relies on an
            // ascending key column or row.
            bool approximate = true;
            if (args.size() > 3) {
                quint8 code = 0;
                const auto d = number(value(args[3]), &code);
                if (!d) return Err{code};
                approximate = *d != 0;
            }
            const bool vertical = id == 102;
            // n is the number of keys to search, width the number of columns (rows for HLOOKUP) a
            // result may come from. In A1:C10 VLOOKUP has n = 10 and width = 3, so an index of 4
            // is #REF! and one below 1 is #VALUE!.
            const int n = vertical ? a->r2 - a->r1 + 1 : a->c2 - a->c1 + 1;
            const int width = vertical ? a->c2 - a->c1 + 1 : a->r2 - a->r1 + 1;
            if (index < 1) return Err{kValueError};
            if (index > width) return Err{kRef};
            const auto key = [&](int i) {
                return vertical ? cell(a->sheet, a->r1 + i, a->c1) : cell(a->sheet, a->r1, a->c1 + i);
            };
            const int found = lookup(wanted, n, key, approximate ? 1 : 0);
            if (found < 0) return Err{kNa};
            const int k = int(index) - 1;
            return vertical ? cell(a->sheet, a->r1 + found, a->c1 + k)
                            : cell(a->sheet, a->r1 + k, a->c1 + found);
        }
        case 228: { // SUMPRODUCT
            std::vector<std::vector<Value>> arrays;
            int rows = -1, cols = -1;
            for (const Operand& o : args) {
                const Area* a = std::get_if<Area>(&o);
                if (!a) throw Unknown{};
                // The first area sets the shape and the rest must match it in rows and columns,
                // not just in cell count: a 2 by 3 area next to a 3 by 2 one is #VALUE!. The equal
                // shape is what allows arr[i] below to use one index for all arrays.
                if (rows < 0) {
                    rows = a->r2 - a->r1 + 1;
                    cols = a->c2 - a->c1 + 1;
                } else if (rows != a->r2 - a->r1 + 1 || cols != a->c2 - a->c1 + 1) {
                    return Err{kValueError};
                }
                arrays.push_back(dense(*a));
            }
            if (arrays.empty()) return Err{kValueError};
            double sum = 0;
            for (size_t i = 0; i < arrays.front().size(); ++i) {
                double p = 1;
                for (const auto& arr : arrays) {
                    if (const Err* e = std::get_if<Err>(&arr[i])) return *e;
                    const double* d = std::get_if<double>(&arr[i]);
                    // A cell that holds no number counts as 0 and so cancels its whole product;
                    // leaving it out would act like a factor of 1. An error in any array is
                    // returned as the result.
                    p *= d ? *d : 0;
                }
                sum += p;
            }
            return sum;
        }
        case 344: { // SUBTOTAL: the other subtotals inside its ranges are left out
            double which;
            if (auto e = num(0, &which)) return *e;
            // Maps the function number in the formula to the kind aggregateOf() expects, for
            // example 9 to sum and 1 to average. The remainder by 100 makes 109 act like 9;
            // numbers not in the table end in Unknown.
            static const QHash<int, int> kinds = {{9, 0}, {2, 1}, {1, 2}, {5, 3}, {4, 4}, {3, 5}, {6, 6}};
            const int k = kinds.value(int(which) % 100, -1);
            if (k < 0) throw Unknown{};
            return aggregateOf(args.mid(1), k, true);
        }
        case 345:
        case 346: { // SUMIF, COUNTIF
            const Area* range = args.size() < 2 ? nullptr : std::get_if<Area>(&args[0]);
            if (!range) throw Unknown{};
            const Value wanted = value(args[1]);
            if (const Err* e = std::get_if<Err>(&wanted)) return *e;
            const Criterion crit(wanted);
            const Area* sums = range;
            if (id == 345 && args.size() > 2) {
                sums = std::get_if<Area>(&args[2]);
                if (!sums) throw Unknown{};
            }
            // dense() is needed instead of each() because empty cells can match too, for a
            // criterion such as "" or "<>x", and because the index i has to give the position
            // within the range.
            const std::vector<Value> keys = dense(*range);
            double total = 0;
            const int width = range->c2 - range->c1 + 1;
            for (size_t i = 0; i < keys.size(); ++i) {
                if (!crit.matches(keys[i])) continue;
                if (id == 346) {
                    ++total;
                    continue;
                }
                // Only the top left corner of the sum area is used; its extent follows the tested
                // range. With A1:B3 tested and sums starting at D1, i = 3 is row 1, column 1 of
                // the range and reads E2.
                const int r = sums->r1 + int(i) / width, c = sums->c1 + int(i) % width;
                const Value v = cell(sums->sheet, r, c);
                if (const double* d = std::get_if<double>(&v)) total += *d;
            }
            return total;
        }
        case 347: { // COUNTBLANK
            const Area* a = args.isEmpty() ? nullptr : std::get_if<Area>(&args[0]);
            if (!a) throw Unknown{};
            double n = 0;
            // Formulas that return "" count as blank here, although ISBLANK says no for them.
            // Cells that were never stored appear as Empty through dense().
            for (const Value& v : dense(*a)) {
                const QString* s = std::get_if<QString>(&v);
                if (std::holds_alternative<Empty>(v) || (s && s->isEmpty())) ++n;
            }
            return n;
        }
        case 325:
        case 326: { // LARGE, SMALL
            const Area* a = args.isEmpty() ? nullptr : std::get_if<Area>(&args[0]);
            if (!a) throw Unknown{};
            double k;
            if (auto e = num(1, &k)) return *e;
            std::vector<double> xs;
            for (const Value& v : dense(*a)) {
                if (const Err* e = std::get_if<Err>(&v)) return *e;
                if (const double* d = std::get_if<double>(&v)) xs.push_back(*d);
            }
            // A fractional k is rounded up, so 1.5 asks for the second value. After the ascending
            // sort SMALL counts from the front and LARGE from the back; of 4, 7, 9 the second
            // largest is xs[3 - 1 - 1] = 7. Duplicates keep their places.
            const int i = int(std::ceil(k)) - 1;
            if (i < 0 || i >= int(xs.size())) return Err{kNum};
            std::sort(xs.begin(), xs.end());
            return id == 326 ? xs[size_t(i)] : xs[xs.size() - 1 - size_t(i)];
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
            return more(id, args);
        }
    }

    // The numbers the arguments stand for, as the statistical functions take them: the numbers of
    // an area (its texts, truth values and empty cells left out), and a number, a truth value or a
    // text that reads as a number given directly. An error of any of them comes back instead.
    std::optional<Value> numbersOf(const QList<Operand>& args, std::vector<double>& xs) {
        std::optional<Value> failed;
        for (const Operand& a : args)
            each(a, [&](const Value& v, bool fromArea) {
                if (failed) return;
                if (const Err* e = std::get_if<Err>(&v)) {
                    failed = Value(*e);
                } else if (const double* d = std::get_if<double>(&v)) {
                    xs.push_back(*d);
                } else if (!fromArea && !std::holds_alternative<Empty>(v)) {
                    quint8 code = kValueError;
                    const auto d = number(v, &code);
                    if (d)
                        xs.push_back(*d);
                    else
                        failed = Value(Err{code});
                }
            });
        return failed;
    }

    // The date of a serial day number; nullopt before 1 March 1900, where the 1900 system counts a
    // leap day that never was.
    static std::optional<QDate> dateOf(double serial) {
        if (serial < 61) return std::nullopt;
        return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
    }

    // Windows-1252, the code page of CHAR and CODE; -1 for a character it does not have.
    static int cp1252(QChar c) {
        const ushort u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
        static const ushort high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        for (int i = 0; i < 32; ++i)
            if (high[i] && high[i] == u) return 0x80 + i;
        return -1;
    }
    static QChar fromCp1252(int code) {
        static const ushort high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                        0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        return code >= 0x80 && code < 0xA0 ? QChar(high[code - 0x80]) : QChar(ushort(code));
    }

    // The functions a town hall adds to its own copy of a list: today's date, statistics, texts,
    // rounding. Unknown for any other.
    Value more(int id, const QList<Operand>& args) {
        auto num = [&](int i, double* out) { return numberArg(args, i, out); };
        switch (id) {
        case 221: // TODAY
            return double(QDate(1899, 12, 30).daysTo(now_.date()));
        case 74: // NOW
            // The day is the whole part and the time its fraction: noon adds 43200000 / 86400000 =
            // 0.5.
            return double(QDate(1899, 12, 30).daysTo(now_.date())) +
                   now_.time().msecsSinceStartOfDay() / 86400000.0;
        case 70: { // WEEKDAY
            double d, type = 1;
            if (auto e = num(0, &d)) return *e;
            if (args.size() > 1)
                if (auto e = num(1, &type)) return *e;
            if (d < 0) return Err{kNum};
            // Serial 45292, Monday 1 January 2024, gives 45298 % 7 = 1. Type 1 then returns 2,
            // type 2 returns (1 + 6) % 7 + 1 = 1 and type 3 returns 0. For type 12, a week from
            // Tuesday, (1 + 7 - 2) % 7 + 1 = 7.
            const int sunday0 = int(qint64(std::floor(d) + 6) % 7); // serial 1 is a Sunday
            const int t = int(std::trunc(type));
            if (t == 1 || t == 17) return double(sunday0 + 1);
            if (t == 2 || t == 11) return double((sunday0 + 6) % 7 + 1);
            if (t == 3) return double((sunday0 + 6) % 7);
            if (t >= 12 && t <= 16)
                return double((sunday0 + 7 - (t - 10)) % 7 + 1); // from Tuesday ... Saturday
            return Err{kNum};
        }
        case 220: { // DAYS360
            double a, b;
            if (auto e = num(0, &a)) return *e;
            if (auto e = num(1, &b)) return *e;
            bool european = false;
            if (args.size() > 2) {
                quint8 code = 0;
                const auto m = number(value(args[2]), &code);
                if (!m) return Err{code};
                european = *m != 0;
            }
            const auto from = dateOf(a), to = dateOf(b);
            if (!from || !to) throw Unknown{};
            int d1 = from->day(), d2 = to->day();
            if (european) {
                d1 = std::min(d1, 30);
                d2 = std::min(d2, 30);
            } else {
                // The order of the adjustments below counts. From 29 February to 31 March 2024, d1
                // first becomes 30, which then lets d2 drop from 31 to 30, so the result is 30 +
                // 30 - 30 = 30. Testing d2 before d1 is raised would give 31.
                const auto lastOfFebruary = [](const QDate& x) {
                    return x.month() == 2 && x.day() == x.daysInMonth();
                };
                if (lastOfFebruary(*from) && lastOfFebruary(*to)) d2 = 30;
                if (lastOfFebruary(*from)) d1 = 30;
                if (d2 == 31 && d1 >= 30) d2 = 30;
                if (d1 == 31) d1 = 30;
            }
            return double((to->year() - from->year()) * 360 + (to->month() - from->month()) * 30 + d2 - d1);
        }
        case 227:   // MEDIAN
        case 12:    // STDEV
        case 330: { // MODE
            std::vector<double> xs;
            if (auto e = numbersOf(args, xs)) return *e;
            if (id == 227) {
                if (xs.empty()) return Err{kNum};
                // Sorted so the middle can be read by position. For an even count the two middle
                // values are averaged: 1, 3, 5, 9 gives (3 + 5) / 2 = 4.
                std::sort(xs.begin(), xs.end());
                const size_t n = xs.size();
                return n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
            }
            if (id == 12) {
                // This is the sample deviation, dividing by n - 1, so fewer than two numbers would
                // divide by zero. For 2, 4, 6 the mean is 4, the squares add up to 8 and the
                // result is the root of 8 / 2 = 2.
                if (xs.size() < 2) return Err{kDiv0};
                double mean = 0;
                for (const double x : xs)
                    mean += x;
                mean /= double(xs.size());
                double squares = 0;
                for (const double x : xs)
                    squares += (x - mean) * (x - mean);
                return std::sqrt(squares / double(xs.size() - 1));
            }
            // the value met most often; of several such, the one met first
            int best = 0;
            double mode = 0;
            for (size_t i = 0; i < xs.size(); ++i) {
                const int n = int(std::count(xs.begin(), xs.end(), xs[i]));
                // The strict comparison keeps the earlier value on a tie. A best count of 1 means
                // nothing repeats, and the result is #N/A. The counting is quadratic in the number
                // of values.
                if (n > best) {
                    best = n;
                    mode = xs[i];
                }
            }
            return best > 1 ? Value(mode) : Value(Err{kNa});
        }
        case 216: { // RANK
            double x, order = 0;
            if (auto e = num(0, &x)) return *e;
            const Area* a = args.size() < 2 ? nullptr : std::get_if<Area>(&args[1]);
            if (!a) throw Unknown{};
            if (args.size() > 2)
                if (auto e = num(2, &order)) return *e;
            int before = 0;
            bool found = false;
            for (const Value& v : dense(*a)) {
                if (const Err* e = std::get_if<Err>(&v)) return *e;
                const double* d = std::get_if<double>(&v);
                if (!d) continue;
                found = found || *d == x;
                // The rank is one more than the count of values ahead, so equal values share a
                // rank and the next one is skipped: in 9, 7, 7, 4 both sevens are 2 and the four
                // is 4. Order 0 ranks from the largest down.
                if (order == 0 ? *d > x : *d < x) ++before;
            }
            return found ? Value(double(before + 1)) : Value(Err{kNa});
        }
        case 114: { // PROPER: a letter after anything but a letter in capitals, the others small
            QString s;
            if (auto e = textArg(args, 0, &s)) return *e;
            bool afterLetter = false;
            for (QChar& c : s) {
                c = afterLetter ? c.toLower() : c.toUpper();
                afterLetter = c.isLetter();
            }
            return s;
        }
        case 120: { // SUBSTITUTE
            QString s, from, to;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (auto e = textArg(args, 1, &from)) return *e;
            if (auto e = textArg(args, 2, &to)) return *e;
            // An empty search text leaves the text as it is; QString would otherwise find it at
            // every position.
            if (from.isEmpty()) return s;
            if (args.size() < 4) return QString(s).replace(from, to);
            double which;
            if (auto e = num(3, &which)) return *e;
            if (which < 1) return Err{kValueError};
            qsizetype at = -1;
            // Steps to the wanted occurrence without overlaps: the first search starts at -1 + 1 =
            // 0, each later one behind the previous hit. For the second "-" in "a-b-c" the hits
            // are 1 and then 3. Fewer occurrences than asked for return the text unchanged.
            for (int k = 0; k < int(which); ++k)
                if ((at = s.indexOf(from, at + (k ? from.size() : 1))) < 0) return s;
            return s.replace(at, from.size(), to);
        }
        case 124: { // FIND: letter case counts, no wildcards
            QString wanted, within;
            double start = 1;
            if (auto e = textArg(args, 0, &wanted)) return *e;
            if (auto e = textArg(args, 1, &within)) return *e;
            if (args.size() > 2)
                if (auto e = num(2, &start)) return *e;
            // A start one past the last character is still allowed, where an empty search text can
            // be found; anything beyond is #VALUE!, the same answer as for a text that is not
            // found.
            if (start < 1 || start > double(within.size()) + 1) return Err{kValueError};
            const qsizetype at = within.indexOf(wanted, qsizetype(start) - 1);
            return at < 0 ? Value(Err{kValueError}) : Value(double(at + 1));
        }
        case 119: { // REPLACE
            QString s, with;
            double start, count;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (auto e = num(1, &start)) return *e;
            if (auto e = num(2, &count)) return *e;
            if (auto e = textArg(args, 3, &with)) return *e;
            if (start < 1 || count < 0) return Err{kValueError};
            // A start past the end is pulled back to the end, so the new text is appended.
            // REPLACE("abcdef",2,3,"X") keeps "a", adds "X" and continues at index 1 + 3 with
            // "ef".
            const qsizetype from = std::min<qsizetype>(qsizetype(start) - 1, s.size());
            return s.left(from) + with + s.mid(from + qsizetype(std::min<double>(count, double(s.size()))));
        }
        case 111: { // CHAR
            double c;
            if (auto e = num(0, &c)) return *e;
            const int code = int(std::trunc(c));
            if (code < 1 || code > 255) return Err{kValueError};
            return QString(fromCp1252(code));
        }
        case 121: { // CODE
            QString s;
            if (auto e = textArg(args, 0, &s)) return *e;
            if (s.isEmpty()) return Err{kValueError};
            const int code = cp1252(s.at(0));
            // A character outside the code page is answered with the code of the question mark,
            // 63.
            return code < 0 ? Value(double('?')) : Value(double(code));
        }
        case 162: { // CLEAN: the characters that do not print, 0 to 31, left out
            QString s;
            if (auto e = textArg(args, 0, &s)) return *e;
            s.removeIf([](QChar c) { return c.unicode() < 32; });
            return s;
        }
        case 288:   // CEILING
        case 285: { // FLOOR
            double x, step;
            if (auto e = num(0, &x)) return *e;
            if (auto e = num(1, &step)) return *e;
            // Tested before the step, so 0 with a step of 0 is 0 for both functions; for other
            // numbers a step of 0 gives 0 from CEILING and #DIV/0! from FLOOR.
            if (x == 0) return 0.0;
            if (step == 0) return id == 288 ? Value(0.0) : Value(Err{kDiv0});
            if (x > 0 && step < 0) return Err{kNum};
            // to 15 significant digits first, as a spreadsheet shows the quotient (1.25 / 0.05)
            const double q = QString::number(x / step, 'g', 15).toDouble();
            // CEILING(1.21,0.05) has the quotient 24.2, goes up to 25 and returns 1.25. The
            // product is also cut to 15 digits, so that steps such as 0.05 leave no binary
            // remainder in the stored number.
            const double whole = id == 288 ? std::ceil(q) : std::floor(q);
            return QString::number(whole * step, 'g', 15).toDouble();
        }
        case 298:   // ODD
        case 279: { // EVEN: away from zero
            double x;
            if (auto e = num(0, &x)) return *e;
            // Works on the magnitude and restores the sign last, which is what makes it go away
            // from zero: EVEN(-3) takes 3, goes to 4 and returns -4. For ODD the 0 counts as even,
            // so ODD(0) is 1.
            double v = std::ceil(std::fabs(x));
            const bool odd = std::fmod(v, 2) == 1;
            if (id == 298 ? !odd : odd) v += 1;
            return x < 0 ? -v : v;
        }
        case 21: { // EXP
            double x;
            if (auto e = num(0, &x)) return *e;
            // Large exponents overflow a double to infinity, which is reported as #NUM!, as in
            // POWER.
            const double r = std::exp(x);
            return std::isfinite(r) ? Value(r) : Value(Err{kNum});
        }
        case 22:
        case 23: { // LN, LOG10
            double x;
            if (auto e = num(0, &x)) return *e;
            if (x <= 0) return Err{kNum};
            return id == 22 ? std::log(x) : std::log10(x);
        }
        default:
            throw Unknown{};
        }
    }

    // A text argument (numbers and truth values as their text); an error comes back instead.
    std::optional<Value> textArg(const QList<Operand>& args, int i, QString* out) {
        const Value v = value(args.value(i, Value(Empty{})));
        if (const Err* e = std::get_if<Err>(&v)) return Value(*e);
        *out = text(v);
        return std::nullopt;
    }

    // The cells of an area in row order, missing ones empty.
    std::vector<Value> dense(const Area& a) {
        const qint64 n = qint64(a.r2 - a.r1 + 1) * (a.c2 - a.c1 + 1);
        if (n > 1000000 || n <= 0) throw Unknown{};
        std::vector<Value> out(size_t(n), Value(Empty{}));
        const int width = a.c2 - a.c1 + 1;
        const Sheet& sh = book_.sheet(a.sheet);
        for (auto it = sh.rows().lower_bound(a.r1); it != sh.rows().end() && it->first <= a.r2; ++it)
            for (auto c = it->second.cells.lower_bound(a.c1); c != it->second.cells.end() && c->first <= a.c2;
                 ++c)
                out[size_t(it->first - a.r1) * size_t(width) + size_t(c->first - a.c1)] =
                    cellValue(a.sheet, it->first, c->first, &c->second);
        return out;
    }

    // The position of wanted among n values: exact (mode 0, texts without regard to case, "*" and
    // "?" as wildcards), or the last one not above it in an ascending list (1), or not below it in
    // a descending one (-1); -1 when there is none.
    template <typename At> int lookup(const Value& wanted, int n, At&& at, int mode) {
        const auto isNum = [](const Value& v) { return std::holds_alternative<double>(v); };
        const auto isText = [](const Value& v) { return std::holds_alternative<QString>(v); };
        if (mode == 0) {
            const Criterion exact(wanted, true);
            for (int i = 0; i < n; ++i)
                if (exact.matches(at(i))) return i;
            return -1;
        }
        int found = -1;
        for (int i = 0; i < n; ++i) {
            const Value v = at(i);
            // Values of another type than the wanted one are passed over, so a heading above a
            // column of numbers does not end the search.
            if (isNum(wanted) != isNum(v) || isText(wanted) != isText(v)) continue;
            // 0x0A and 0x0C are the token numbers of "<=" and ">=", as compare() expects them.
            const bool notAbove = compare(v, wanted, 0x0A);
            const bool notBelow = compare(v, wanted, 0x0C);
            if (mode > 0) {
                // The first value above the wanted one ends the search and the last candidate
                // stands: 25 in 10, 20, 30 stops at 30 with found = 1. With equal values the last
                // of them wins. In an unsorted list nothing behind the stop is considered.
                if (!notAbove) break;
                found = i;
            } else {
                if (!notBelow) break;
                found = i;
            }
        }
        return found;
    }

    // A criterion of COUNTIF and SUMIF (">5", "<>x", "a*", 3, ""), and an exact match of MATCH.
    struct Criterion {
        enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
        std::optional<double> number;
        std::optional<bool> truth;
        QString text;
        QRegularExpression pattern;
        // At most one of number and truth is set, and matches() asks for them in that order before
        // turning to text. With exact set, a text is taken as it is, so a lookup for ">5" or "5"
        // searches for those characters and not for a number.
        explicit Criterion(const Value& v, bool exact = false) {
            if (const double* d = std::get_if<double>(&v)) {
                number = *d;
                return;
            }
            if (const bool* b = std::get_if<bool>(&v)) {
                truth = *b;
                return;
            }
            QString s = std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
            if (!exact) {
                // The two-character signs must come first, as "<=5" also starts with "<" and would
                // otherwise leave "=5" as the text.
                static const std::pair<const char*, Op> ops[] = {{"<=", Le}, {">=", Ge}, {"<>", Ne},
                                                                 {"<", Lt},  {">", Gt},  {"=", Eq}};
                for (const auto& [sign, o] : ops)
                    if (s.startsWith(QLatin1String(sign))) {
                        op = o;
                        s = s.mid(qsizetype(std::strlen(sign)));
                        break;
                    }
                bool ok = false;
                const double d = s.trimmed().toDouble(&ok);
                if (ok && !s.trimmed().isEmpty()) {
                    number = d;
                    return;
                }
            }
            text = s;
            if (op == Eq || op == Ne) {
                QString re;
                for (qsizetype i = 0; i < s.size(); ++i) {
                    // A tilde takes the next character literally, so "~*" matches an asterisk; a
                    // tilde at the very end stands for itself. Everything except the two wildcards
                    // is escaped, so a point or bracket in a name has no special meaning in the
                    // expression.
                    if (s[i] == QLatin1Char('~') && i + 1 < s.size()) {
                        re += QRegularExpression::escape(s.mid(++i, 1));
                    } else if (s[i] == QLatin1Char('*')) {
                        re += QStringLiteral(".*");
                    } else if (s[i] == QLatin1Char('?')) {
                        re += QLatin1Char('.');
                    } else {
                        re += QRegularExpression::escape(s.mid(i, 1));
                    }
                }
                // Anchored at both ends, because a criterion has to cover the whole cell: "a*"
                // matches "Abc" but "a" does not.
                pattern = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
            }
        }
        bool matches(const Value& v) const {
            const auto order = [this](int r) {
                switch (op) {
                case Eq:
                    return r == 0;
                case Ne:
                    return r != 0;
                case Lt:
                    return r < 0;
                case Le:
                    return r <= 0;
                case Gt:
                    return r > 0;
                default:
                    return r >= 0;
                }
            };
            if (number) {
                const double* d = std::get_if<double>(&v);
                // A cell without a number can satisfy a numeric criterion only by being different:
                // "<>5" counts texts and empty cells, ">5" does not.
                if (!d) return op == Ne;
                return order(*d < *number ? -1 : *d > *number ? 1 : 0);
            }
            if (truth) {
                const bool* b = std::get_if<bool>(&v);
                return b && *b == *truth;
            }
            const QString* s = std::get_if<QString>(&v);
            if (op == Eq || op == Ne) {
                const bool blank = std::holds_alternative<Empty>(v) || (s && s->isEmpty());
                // An empty text is compared with blankness and not through the pattern, so "" and
                // "=" match empty cells as well as cells holding "", and "<>" matches all the
                // others.
                const bool same = text.isEmpty() ? blank : (s && pattern.match(*s).hasMatch());
                return op == Eq ? same : !same;
            }
            if (!s) return false;
            // For the ordering signs the text is compared without regard to case and wildcards
            // have no meaning; cells that are not text never match.
            const int r = s->compare(text, Qt::CaseInsensitive);
            return order(r < 0 ? -1 : r > 0 ? 1 : 0);
        }
    };

    // A value as TEXT writes it with the number formats templates use: "0", "0.00", "#,##0.00",
    // "0%", "@", and dates "dd.mm.yyyy" (or with "/" or "-"), "mm.yyyy", "yyyy".
    static Value formatted(const Value& v, const QString& format) {
        const QString f = format.trimmed();
        if (f == QLatin1String("@")) return text(v);
        quint8 code = 0;
        const auto d = number(v, &code);
        // A text that is not a number is returned unchanged whatever the format, while one that
        // reads as a number is formatted like it.
        if (!d) return std::holds_alternative<QString>(v) ? v : Value(Err{code});
        // The groups drive the code below: 1 asks for thousands separators, the length of 3 is the
        // number of decimals and 4 means percent. "0.00%" has length 2, so 0.125 becomes "12.50%".
        static const QRegularExpression numeric(QStringLiteral("^(#,##)?0(\\.(0+))?(%)?$"));
        const auto m = numeric.match(f);
        if (m.hasMatch()) {
            const double x = m.captured(4).isEmpty() ? *d : *d * 100;
            QString s = QLocale::c().toString(x, 'f', int(m.captured(3).size()));
            if (!m.captured(1).isEmpty()) {
                const qsizetype point = s.indexOf(QLatin1Char('.'));
                qsizetype i = point < 0 ? s.size() : point;
                const qsizetype stop = s.startsWith(QLatin1Char('-')) ? 1 : 0;
                // Moves left from the decimal point in threes: in "1234567.89" i goes from 7 to 4
                // and 1, giving "1,234,567.89". Stopping at 1 for a negative number prevents
                // "-,123".
                while ((i -= 3) > stop)
                    s.insert(i, QLatin1Char(','));
            }
            return m.captured(4).isEmpty() ? s : s + QLatin1Char('%');
        }
        static const QRegularExpression date(QStringLiteral("^(dd([./-]))?(mm([./-]))?yyyy$|^yyyy$"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (date.match(f).hasMatch() && *d >= 61) {
            const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(*d)));
            QString out = f.toLower();
            out.replace(QLatin1String("dd"), day.toString(QStringLiteral("dd")));
            out.replace(QLatin1String("mm"), day.toString(QStringLiteral("MM")));
            out.replace(QLatin1String("yyyy"), day.toString(QStringLiteral("yyyy")));
            return out;
        }
        // Any other format fails the formula, since a guess at the layout would be stored as if it
        // were the result.
        throw Unknown{};
    }

    // Runs the postfix tokens of c.rgce: operands are pushed, operators and functions take theirs
    // off and push one result. sheet is the home of references that name no sheet. Ends with the
    // one remaining operand reduced to a value, or throws Unknown.
    Value formula(int sheet, int row, int col, const Cell& c) {
        // the cell being computed, for ROW() and COLUMN() without a reference
        const std::pair<int, int> outer = here_;
        // Computing a reference calls this method again for another cell and overwrites here_. The
        // Restore guard puts the outer position back on every way out, exceptions included, so a
        // ROW() later in the outer formula still sees its own cell.
        here_ = {row, col};
        struct Restore {
            std::pair<int, int>& at;
            std::pair<int, int> was;
            ~Restore() { at = was; }
        } restore{here_, outer};
        QVarLengthArray<Operand, 8> stack; // a formula's operands, on the machine's stack
        auto pop = [&]() {
            // Too few operands mean a token string that does not fit this machine; the formula is
            // given up before the empty stack is touched.
            if (stack.isEmpty()) throw Unknown{};
            Operand o = std::move(stack.last());
            stack.removeLast();
            return o;
        };
        const QByteArray& f = c.rgce;
        // Turns the reference number of a 3-D token into a sheet index, and refuses numbers beyond
        // the list, entries marked -1 and sheets that hold no cells.
        auto sheetOf = [&](quint16 ixti) {
            const int s = ixti < xtiSheets_.size() ? xtiSheets_[ixti] : -1;
            if (s < 0 || s >= book_.sheetCount() || !book_.sheet(s).isWorksheet()) throw Unknown{};
            return s;
        };
        try {
            // A return inside this callback ends the handling of one token, not the formula. The
            // tokens up to 0x16 are told apart by the raw byte, those after by base.
            forEachToken(f, [&](quint8 base, int at) {
                const quint8 ptg = quint8(f[at]);
                if (ptg >= 0x03 && ptg <= 0x0E) {
                    // The right operand was pushed last and comes off first; swapping the two
                    // would turn 5 - 3 into 3 - 5.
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
                    // The left operand is converted first and returns at once on failure, so when
                    // both are errors the left one is the result.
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
                // Parentheses only matter for showing the formula; the postfix order already
                // contains their effect.
                case 0x15:
                    return;
                // An argument left out still takes its place on the stack, otherwise IF(A1,,3)
                // would hand its 3 over as the second argument.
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
                    // Bit 0x10 is the short form of SUM with one argument. The jump marks around
                    // the branches of IF are passed over and not followed, so operators and calls
                    // in both branches are worked out; a plain reference stays unresolved until IF
                    // picks it.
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
                    // The form with a variable number of arguments carries the count in its first
                    // byte, so its id starts one byte later. The masks take off the top bit of
                    // each, which is not part of the count or the id.
                    const int id = base == 0x21 ? rd16(f, at + 1) : rd16(f, at + 2) & 0x7FFF;
                    int argc = base == 0x22 ? quint8(f[at + 1]) & 0x7F : fixedArgumentCount(id);
                    // A negative count stands for a function whose number of arguments is not
                    // known; without it there is no telling how many operands belong to the call.
                    if (argc < 0 || argc > stack.size()) throw Unknown{};
                    QList<Operand> args;
                    args.reserve(argc);
                    // Read from below upwards so that args[0] is the first argument of the
                    // formula; popping would reverse them.
                    for (qsizetype i = stack.size() - argc; i < stack.size(); ++i)
                        args.append(std::move(stack[i]));
                    stack.resize(stack.size() - argc);
                    stack.append(function(id, args));
                    return;
                }
                case 0x24: {
                    // The low byte holds the column; the high bits of that word say whether row
                    // and column are relative, which does not change the cell meant here.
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
                // References to deleted cells, on this sheet or another, evaluate to #REF! as an
                // ordinary value, so IF(ISERROR(...)) around them still works.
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
        // A well-formed formula leaves exactly one operand. It may still be a reference, as in
        // =A1, and value() then fetches the cell.
        if (stack.size() != 1) throw Unknown{};
        return value(stack.first());
    }

    // Brings both sides to an order r of -1, 0 or 1 and reads op as the token number of the
    // comparison, 0x09 "<" to 0x0E "<>". An empty value counts as the number 0, and texts are
    // compared without regard to case.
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
    QDateTime now_; // TODAY() and NOW()
    // Looks for function 344 in the token string without evaluating anything, so it can be asked
    // about a cell that is itself being computed. The size test keeps the two-byte read inside the
    // string.
    static bool isSubtotal(const Cell& c) {
        if (c.type != CellType::Formula) return false;
        bool found = false;
        try {
            forEachToken(c.rgce, [&](quint8 base, int at) {
                if (base == 0x22 && at + 3 < c.rgce.size() && (rd16(c.rgce, at + 2) & 0x7FFF) == 344)
                    found = true;
            });
        } catch (const XlsError&) {
        }
        return found;
    }

    std::pair<int, int> here_{0, 0};
    // each formula met: its value, or that it cannot be computed, or that it is being computed
    struct Memo {
        enum State : quint8 { Busy, Done, Failed } state = Busy;
        Value value;
    };
    QHash<quint64, Memo> memo_;
};

// Writes the result twice: as the 8 bytes a formula record stores, and into number, text or code.
// The two must agree. The type stays Formula.
void store(Cell& c, const Value& v) {
    std::array<quint8, 8> b{};
    // Cleared first, so that a formula that used to give a text and now gives a number keeps
    // nothing of the old text.
    c.text.clear();
    if (const double* d = std::get_if<double>(&v)) {
        quint64 bits;
        std::memcpy(&bits, d, 8);
        // The lowest byte goes first, as the file format wants it; shifting the bits makes this
        // independent of the byte order of the machine.
        for (int i = 0; i < 8; ++i)
            b[size_t(i)] = quint8(bits >> (8 * i));
        c.number = *d;
    } else if (std::holds_alternative<Empty>(v)) {
        c.number = 0;
    } else if (const QString* s = std::get_if<QString>(&v)) {
        // In results that are not numbers the last two bytes are 0xFF, a pattern no finite double
        // has, and the first byte tells the kind: 0 text, 1 truth value, 2 error, 3 empty text.
        // The characters do not fit into the 8 bytes and stay in c.text.
        b[0] = quint8(s->isEmpty() ? 3 : 0);
        c.text = *s;
        b[6] = b[7] = 0xFF;
    } else if (const bool* x = std::get_if<bool>(&v)) {
        b[0] = 1;
        b[2] = quint8(*x ? 1 : 0);
        c.code = *x;
        b[6] = b[7] = 0xFF;
    } else {
        b[0] = 2;
        b[2] = std::get<Err>(v).code;
        c.code = std::get<Err>(v).code;
        b[6] = b[7] = 0xFF;
    }
    c.value = b;
}

} // namespace

// Computes every formula of every worksheet first and stores the results afterwards. now is the
// moment that TODAY() and NOW() report.
void Workbook::recalculate(const QDateTime& now) {
    QList<int> xtiSheets;
    const int internal = internalSupBook();
    // One entry for each reference, in the same order, because tokens use the position as their
    // key; an unusable one must become -1 and not be left out. Links to other workbooks and ranges
    // across several sheets are such cases.
    for (const Xti& x : xtis())
        xtiSheets.append(int(x.supBook) == internal && x.first == x.last ? int(x.first) : -1);
    Evaluator e(*this, xtiSheets, now);
    qsizetype rows = 0;
    for (const auto& sh : sheets_)
        rows += qsizetype(sh->rows_.size());
    e.reserve(rows * 2);
    // The pointers stay valid until the second loop because no cell is added or removed in
    // between.
    std::vector<std::pair<Cell*, Value>> results;
    for (int s = 0; s < sheetCount(); ++s) {
        Sheet& sh = *sheets_[size_t(s)];
        if (!sh.worksheet_) continue;
        for (auto& [row, r] : sh.rows_)
            for (auto& [col, c] : r.cells) {
                if (c.type != CellType::Formula) continue;
                try {
                    // Many of these calls find their value in the memo already, as an earlier
                    // formula needed it.
                    results.emplace_back(&c, e.cell(s, row, col));
                } catch (const Unknown&) {
                    // not computed here: no old result that a reader could take for its own, and
                    // a spreadsheet program computes it on opening (the workbook is saved marked so)
                    results.emplace_back(&c, Err{kNa});
                }
            }
    }
    for (auto& [c, v] : results)
        store(*c, v);
}

} // namespace fx::xls
