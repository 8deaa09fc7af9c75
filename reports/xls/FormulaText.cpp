// Formula tokens written back as text, for dumps and tests of the row insertion.

#include "reports/xls/Workbook.h"

#include "reports/xls/Formula.h"
#include "reports/xls/WorkbookInternal.h"
#include "reports/xls/XlsError.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace fx::xls {

namespace {

// Turns the stored tokens of a formula cell back into readable text, without a leading equals
// sign. Tokens stand in postfix order, so formulaText walks them once and keeps a stack of text
// fragments: operands push, while operators and functions pop their arguments and push the joined
// text. The function table supplies names and fixed argument counts, and fixedArgumentCount gives
// those counts to other code. Defined names and the sheet reference table are collected before the
// walk, because tokens hold only indexes into them. A token that cannot be rendered makes the
// whole result empty, not partial.
struct Function {
    const char* name;
    int args; // fixed number of arguments for tFunc; -1 when variable
};

// Keyed by the function number stored in the token and built once, on first use. The count matters
// as much as the name: a tFunc token carries no count of its own, so a wrong number here would pop
// too few or too many operands and spoil the rest of the formula.
const QHash<int, Function>& functions() {
    static const QHash<int, Function> table = {
        {0, {"COUNT", -1}},       {1, {"IF", -1}},
        {2, {"ISNA", 1}},         {3, {"ISERROR", 1}},
        {4, {"SUM", -1}},         {5, {"AVERAGE", -1}},
        {6, {"MIN", -1}},         {7, {"MAX", -1}},
        {8, {"ROW", -1}},         {9, {"COLUMN", -1}},
        {10, {"NA", 0}},          {11, {"NPV", -1}},
        {12, {"STDEV", -1}},      {13, {"DOLLAR", -1}},
        {14, {"FIXED", -1}},      {15, {"SIN", 1}},
        {16, {"COS", 1}},         {17, {"TAN", 1}},
        {18, {"ATAN", 1}},        {19, {"PI", 0}},
        {20, {"SQRT", 1}},        {21, {"EXP", 1}},
        {22, {"LN", 1}},          {23, {"LOG10", 1}},
        {24, {"ABS", 1}},         {25, {"INT", 1}},
        {26, {"SIGN", 1}},        {27, {"ROUND", 2}},
        {28, {"LOOKUP", -1}},     {29, {"INDEX", -1}},
        {30, {"REPT", 2}},        {31, {"MID", 3}},
        {32, {"LEN", 1}},         {33, {"VALUE", 1}},
        {34, {"TRUE", 0}},        {35, {"FALSE", 0}},
        {36, {"AND", -1}},        {37, {"OR", -1}},
        {38, {"NOT", 1}},         {39, {"MOD", 2}},
        {46, {"VAR", -1}},        {48, {"TEXT", 2}},
        {56, {"PV", -1}},         {57, {"FV", -1}},
        {58, {"NPER", -1}},       {59, {"PMT", -1}},
        {60, {"RATE", -1}},       {61, {"MIRR", 3}},
        {62, {"IRR", -1}},        {63, {"RAND", 0}},
        {64, {"MATCH", -1}},      {65, {"DATE", 3}},
        {66, {"TIME", 3}},        {67, {"DAY", 1}},
        {68, {"MONTH", 1}},       {69, {"YEAR", 1}},
        {70, {"WEEKDAY", -1}},    {71, {"HOUR", 1}},
        {72, {"MINUTE", 1}},      {73, {"SECOND", 1}},
        {74, {"NOW", 0}},         {75, {"AREAS", 1}},
        {76, {"ROWS", 1}},        {77, {"COLUMNS", 1}},
        {78, {"OFFSET", -1}},     {82, {"SEARCH", -1}},
        {83, {"TRANSPOSE", 1}},   {86, {"TYPE", 1}},
        {97, {"ATAN2", 2}},       {98, {"ASIN", 1}},
        {99, {"ACOS", 1}},        {100, {"CHOOSE", -1}},
        {101, {"HLOOKUP", -1}},   {102, {"VLOOKUP", -1}},
        {105, {"ISREF", 1}},      {109, {"LOG", -1}},
        {111, {"CHAR", 1}},       {112, {"LOWER", 1}},
        {113, {"UPPER", 1}},      {114, {"PROPER", 1}},
        {115, {"LEFT", -1}},      {116, {"RIGHT", -1}},
        {117, {"EXACT", 2}},      {118, {"TRIM", 1}},
        {119, {"REPLACE", 4}},    {120, {"SUBSTITUTE", -1}},
        {121, {"CODE", 1}},       {124, {"FIND", -1}},
        {125, {"CELL", -1}},      {126, {"ISERR", 1}},
        {127, {"ISTEXT", 1}},     {128, {"ISNUMBER", 1}},
        {129, {"ISBLANK", 1}},    {130, {"T", 1}},
        {131, {"N", 1}},          {140, {"DATEVALUE", 1}},
        {141, {"TIMEVALUE", 1}},  {148, {"INDIRECT", -1}},
        {162, {"CLEAN", 1}},      {165, {"MMULT", 2}},
        {169, {"COUNTA", -1}},    {183, {"PRODUCT", -1}},
        {184, {"FACT", 1}},       {190, {"ISNONTEXT", 1}},
        {193, {"STDEVP", -1}},    {194, {"VARP", -1}},
        {197, {"TRUNC", -1}},     {198, {"ISLOGICAL", 1}},
        {212, {"ROUNDUP", 2}},    {213, {"ROUNDDOWN", 2}},
        {216, {"RANK", -1}},      {219, {"ADDRESS", -1}},
        {220, {"DAYS360", -1}},   {221, {"TODAY", 0}},
        {227, {"MEDIAN", -1}},    {228, {"SUMPRODUCT", -1}},
        {279, {"EVEN", 1}},       {285, {"FLOOR", 2}},
        {288, {"CEILING", 2}},    {298, {"ODD", 1}},
        {325, {"LARGE", 2}},      {326, {"SMALL", 2}},
        {330, {"MODE", -1}},      {336, {"CONCATENATE", -1}},
        {337, {"POWER", 2}},      {342, {"RADIANS", 1}},
        {343, {"DEGREES", 1}},    {344, {"SUBTOTAL", -1}},
        {345, {"SUMIF", -1}},     {346, {"COUNTIF", 2}},
        {347, {"COUNTBLANK", 1}}, {351, {"DATEDIF", 3}},
        {359, {"HYPERLINK", -1}}, {361, {"AVERAGEA", -1}},
        {362, {"MAXA", -1}},      {363, {"MINA", -1}},
    };
    return table;
}

} // namespace

// Gives -1 both for a number missing from the table and for a function with a variable count, so a
// caller cannot tell the two apart. For example 27 (ROUND) gives 2, while 4 (SUM) gives -1.
int fixedArgumentCount(int function) {
    const auto f = functions().constFind(function);
    return f == functions().constEnd() ? -1 : f->args;
}

namespace {

// Column letters count without a zero digit, hence the -1 after each division. Column 27: 27 % 26
// = 1 gives B, 27 / 26 - 1 = 0 gives A, so AB. The mask keeps the number within the 256 columns of
// a BIFF8 sheet, the last being IV.
QString columnName(int col) {
    QString s;
    col &= 0xFF;
    do {
        s.prepend(QChar('A' + col % 26));
        col = col / 26 - 1;
    } while (col >= 0);
    return s;
}

// The column word also carries the relative flags: 0x4000 for the column, 0x8000 for the row. A
// clear flag means absolute and gets a dollar sign. With row 4, the word 0xC001 gives B5, 0x4001
// gives B$5 and 0x0001 gives $B$5.
QString cellName(int row, quint16 colWord) {
    QString s;
    if (!(colWord & 0x4000)) s += QLatin1Char('$');
    s += columnName(colWord & 0x3FFF);
    if (!(colWord & 0x8000)) s += QLatin1Char('$');
    s += QString::number(row + 1);
    return s;
}

// Leaves a name bare only when it is not empty, does not begin with a digit and holds just
// letters, digits and underscores. Otherwise it is put in apostrophes with inner ones doubled, so
// A'B becomes 'A''B'. A sheet range such as Jan:Mar is quoted as a whole because of its colon.
QString quoteSheet(const QString& name) {
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) plain = false;
    if (plain) return name;
    QString q = name;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Thrown inside the token visitor to abandon the walk, since the visitor returns nothing that
// could stop forEachToken. It must not leave formulaText, which catches it.
struct Unsupported {};

} // namespace

// Row and column are zero-based. An empty result means that there is no such cell, that it holds
// no formula, or that its tokens could not be rendered.
QString Workbook::formulaText(int sheetIndex, int row, int col) const {
    const Cell* c = sheet(sheetIndex).cell(row, col);
    if (!c || c->type != CellType::Formula) return {};
    QByteArray f = c->rgce;
    QString wrapOpen, wrapClose;
    // A lone five-byte tExp token holds only the row and column of another cell, so the real
    // tokens must be fetched from there before the walk.
    if (f.size() == 5 && tokenBase(quint8(f[0])) == 0x01) {
        // a cell of an array formula: the formula is the one stored with its first cell
        const Cell* anchor = sheet(sheetIndex).cell(rd16(f, 1), rd16(f, 3));
        if (!anchor) return {};
        const auto a = std::find_if(anchor->attached().begin(), anchor->attached().end(),
                                    [](const Record& r) { return r.sid == rid::Array; });
        // The size is tested against 14 first, because the token length itself is read from bytes
        // 12 and 13. Only then can the second test check that the tokens lie inside the record.
        if (a == anchor->attached().end() || a->data.size() < 14 || a->data.size() < 14 + rd16(a->data, 12))
            return {};
        f = a->data.mid(14, rd16(a->data, 12));
        // Braces mark an array formula, as Excel shows it; for other formulas both strings stay
        // empty.
        wrapOpen = QStringLiteral("{");
        wrapClose = QStringLiteral("}");
    }
    const QList<Xti> xti = xtis();
    const int internal = internalSupBook();
    QStringList names;
    // Name tokens refer to names by position, so the list keeps the order of the records.
    for (const Record& r : globals_) {
        if (r.sid != rid::Name || r.data.size() < 15) continue;
        // The character count is at byte 3, the flag byte telling 8-bit from 16-bit characters at
        // 14, and the characters start at 15.
        const int cch = quint8(r.data[3]);
        const bool high = quint8(r.data[14]) & 1;
        PieceReader pr({r.data.mid(15)});
        try {
            QString n = pr.chars(cch, high);
            // A built-in name is stored as a single character whose code is its number: code 6
            // stands for Print_Area. A code past the table leaves the character as it is.
            if ((rd16(r.data, 0) & 0x20) && n.size() == 1) {
                static const char* builtins[] = {
                    "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",        "Database",
                    "Criteria",         "Print_Area",      "Print_Titles", "Recorder",       "Data_Form",
                    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};
                const int b = n[0].unicode();
                n = b < 14 ? QString::fromLatin1(builtins[b]) : n;
            }
            names.append(n);
        } catch (const XlsError&) {
            // An unreadable name still takes a place in the list; leaving it out would shift the
            // indexes of the names after it.
            names.append(QStringLiteral("?"));
        }
    }
    // Resolves an XTI index to the sheet name with its exclamation mark. References outside this
    // workbook all get the same marker, and a sheet index out of range reads #REF.
    auto sheetPrefix = [&](quint16 ixti) -> QString {
        if (ixti >= xti.size() || int(xti[ixti].supBook) != internal) return QStringLiteral("[external]!");
        const Xti& x = xti[ixti];
        auto nameOf = [&](int i) {
            return i >= 0 && i < sheetCount() ? sheets_[size_t(i)]->name_ : QStringLiteral("#REF");
        };
        QString s = nameOf(x.first);
        // Both ends are joined before quoting, so that one pair of apostrophes encloses the whole
        // range.
        if (x.last != x.first) s += QLatin1Char(':') + nameOf(x.last);
        return quoteSheet(s) + QLatin1Char('!');
    };
    QStringList stack;
    // An empty stack means that the tokens do not form a proper expression, so the rendering is
    // given up.
    auto pop = [&]() {
        if (stack.isEmpty()) throw Unsupported{};
        return stack.takeLast();
    };
    // The last argument is on top of the stack, so each popped one goes in front to restore the
    // written order.
    auto popArgs = [&](int n) {
        QStringList args;
        for (int i = 0; i < n; ++i)
            args.prepend(pop());
        return args.join(QLatin1Char(','));
    };
    // Ordered by token id from 0x03 to 0x11, since the id minus 3 is the index. The last three are
    // the reference operators: intersection, union and range.
    static const char* binary[] = {
        "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
    try {
        forEachToken(f, [&](quint8 base, int at) {
            const quint8 ptg = quint8(f[at]);
            if (ptg >= 0x03 && ptg <= 0x11) {
                // The right operand was pushed last and must be popped first: 7, 2 and the minus
                // token give 7-2, not 2-7.
                const QString b = pop(), a = pop();
                stack.append(a + QLatin1String(binary[ptg - 3]) + b);
                return;
            }
            switch (ptg) {
            case 0x12:
                stack.append(QLatin1Char('+') + pop());
                return;
            case 0x13:
                stack.append(QLatin1Char('-') + pop());
                return;
            case 0x14:
                stack.append(pop() + QLatin1Char('%'));
                return;
            // Parentheses have a token of their own, which is why the operators above can join
            // their operands without any precedence rule.
            case 0x15:
                stack.append(QLatin1Char('(') + pop() + QLatin1Char(')'));
                return;
            // An omitted argument still needs a fragment, or the argument count would not match:
            // IF(A1,,2) has an empty one in the middle.
            case 0x16:
                stack.append(QString());
                return;
            default:
                break;
            }
            switch (base) {
            case 0x17: {
                PieceReader pr({f.mid(at + 3)});
                QString s = pr.chars(quint8(f[at + 1]), quint8(f[at + 2]) & 1);
                // Quotes inside a text constant are doubled, as formula syntax requires.
                s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                stack.append(QLatin1Char('"') + s + QLatin1Char('"'));
                return;
            }
            case 0x19:
                // Bit 0x10 marks the short form of SUM with one argument. The other attributes,
                // such as jumps and spacing, add no text and leave the stack alone.
                if (quint8(f[at + 1]) & 0x10) stack.append(QStringLiteral("SUM(") + pop() + QLatin1Char(')'));
                return;
            case 0x1C: {
                Cell e;
                e.type = CellType::Error;
                e.code = quint8(f[at + 1]);
                static const QHash<int, const char*> errors = {{0, "#NULL!"}, {7, "#DIV/0!"}, {15, "#VALUE!"},
                                                               {23, "#REF!"}, {29, "#NAME?"}, {36, "#NUM!"},
                                                               {42, "#N/A"}};
                stack.append(QLatin1String(errors.value(e.code, "#N/A")));
                return;
            }
            case 0x1D:
                stack.append(f[at + 1] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                return;
            case 0x1E:
                stack.append(QString::number(rd16(f, at + 1)));
                return;
            case 0x1F:
                stack.append(QString::number(rdDouble(f, at + 1), 'g', 15));
                return;
            case 0x21:
            case 0x22: {
                // tFunc has the function number right after its id byte; tFuncVar puts an argument
                // count first, so its number is one byte further. The masks drop the top bit of
                // each, which is a flag.
                const int id = base == 0x21 ? rd16(f, at + 1) : rd16(f, at + 2) & 0x7FFF;
                const auto fn = functions().constFind(id);
                int argc = base == 0x22 ? quint8(f[at + 1]) & 0x7F : -1;
                // Number 255 is a call by name: the name was pushed before the arguments and is
                // included in the count. With a count of 3, two arguments are popped, then the
                // name.
                if (id == 255 && base == 0x22) {
                    const QString args = popArgs(argc - 1);
                    stack.append(pop() + QLatin1Char('(') + args + QLatin1Char(')'));
                    return;
                }
                if (fn == functions().constEnd()) throw Unsupported{};
                if (argc < 0) argc = fn->args;
                // A function with a variable count that comes as tFunc gives no way to know how
                // many operands belong to it.
                if (argc < 0) throw Unsupported{};
                stack.append(QLatin1String(fn->name) + QLatin1Char('(') + popArgs(argc) + QLatin1Char(')'));
                return;
            }
            case 0x23: {
                // Name indexes in tokens start at 1, so 0 becomes -1 here and falls to #NAME?.
                const int i = rd16(f, at + 1) - 1;
                stack.append(i >= 0 && i < names.size() ? names[i] : QStringLiteral("#NAME?"));
                return;
            }
            case 0x24:
                stack.append(cellName(rd16(f, at + 1), rd16(f, at + 3)));
                return;
            case 0x25:
                // An area stores both rows first, then both columns, so each corner takes its two
                // parts from words four bytes apart.
                stack.append(cellName(rd16(f, at + 1), rd16(f, at + 5)) + QLatin1Char(':') +
                             cellName(rd16(f, at + 3), rd16(f, at + 7)));
                return;
            case 0x2A:
            case 0x2B:
                stack.append(QStringLiteral("#REF!"));
                return;
            case 0x39: {
                const int i = rd16(f, at + 3) - 1;
                const quint16 ixti = rd16(f, at + 1);
                // Only names of this workbook are in the list; an external name, or an index
                // outside the list, empties the whole result.
                if (ixti < xti.size() && int(xti[ixti].supBook) == internal && i >= 0 && i < names.size())
                    stack.append(names[i]);
                else
                    throw Unsupported{};
                return;
            }
            case 0x3A:
                // The 3-D forms have the XTI index right after the id byte, which moves the row
                // and column fields two bytes further than in the 2-D cases.
                stack.append(sheetPrefix(rd16(f, at + 1)) + cellName(rd16(f, at + 3), rd16(f, at + 5)));
                return;
            case 0x3B:
                stack.append(sheetPrefix(rd16(f, at + 1)) + cellName(rd16(f, at + 3), rd16(f, at + 7)) +
                             QLatin1Char(':') + cellName(rd16(f, at + 5), rd16(f, at + 9)));
                return;
            case 0x3C:
            case 0x3D:
                stack.append(sheetPrefix(rd16(f, at + 1)) + QStringLiteral("#REF!"));
                return;
            // The memory tokens only accompany a reference expression whose own tokens produce the
            // text, so pushing something here would leave an extra fragment.
            case 0x26:
            case 0x27:
            case 0x28:
            case 0x29:
                return;
            default:
                throw Unsupported{};
            }
        });
    } catch (const Unsupported&) {
        return {};
    } catch (const XlsError&) {
        return {};
    }
    // A complete expression leaves exactly one fragment; none or several mean that the tokens did
    // not add up, and the text is empty.
    return stack.size() == 1 ? wrapOpen + stack.first() + wrapClose : QString();
}

} // namespace fx::xls
