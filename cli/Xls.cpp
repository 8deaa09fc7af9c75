// fornixa-cli xls dump | xls fill: the workbook engine and the template filler without windows.

#include "cli/CliCommand.h"

#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"

#include "store/OutputFile.h"

#include <QFile>
#include <QFileInfo>

namespace fx::cli {
// Defined in cli/XlsQuery.cpp and declared here by hand, so both signatures must stay the same or
// the program does not link. It returns 0 with rows filled, or the exit code of a refusal it has
// already printed.
int fillRowsFromQuery(Env& env, const QString& sql, xls::TableRows& rows);
}

namespace {

using namespace fx;

// Quotes a field only when a comma, quote or line break in it would split or blur the CSV line.
QString csv(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too: 5" pipe becomes "5"" pipe".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString typeName(const xls::Cell& c) {
    switch (c.type) {
    case xls::CellType::Blank:
        return QStringLiteral("blank");
    case xls::CellType::Number:
        return QStringLiteral("number");
    case xls::CellType::Text:
        return QStringLiteral("text");
    case xls::CellType::Bool:
        return QStringLiteral("bool");
    case xls::CellType::Error:
        return QStringLiteral("error");
    case xls::CellType::Formula:
        return QStringLiteral("formula");
    }
    // Reached only by a value outside the listed cell types, which leaves the type column empty.
    return {};
}

// Prints one CSV line for each cell the workbook's rows hold, so positions without a cell do not
// appear.
int dump(cli::Env& env, QStringList args) {
    if (args.isEmpty()) return cli::usage(env, QStringLiteral("xls"));
    const QString file = args.takeFirst();
    // 0 stands for all sheets; a number from 1 up picks one.
    int only = 0;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // A --sheet with no value after it fails this test and ends in the usage text, as an
        // unknown option does.
        if (opt == QLatin1String("--sheet") && !args.isEmpty())
            only = args.takeFirst().toInt();
        else
            return cli::usage(env, QStringLiteral("xls"));
    }
    try {
        const xls::Workbook book = xls::Workbook::load(file);
        if (only < 0 || only > book.sheetCount())
            return cli::refuse(env, QStringLiteral("Registrul nu are foaia %1.").arg(only));
        // Written only after the file has loaded and the sheet number has passed, so those
        // refusals leave stdout empty.
        env.out << "sheet,row,column,type,value,formula\n";
        for (int s = 0; s < book.sheetCount(); ++s) {
            // The option counts sheets from 1 and the workbook from 0: --sheet 2 lets only s = 1
            // through.
            if (only && s != only - 1) continue;
            const xls::Sheet& sh = book.sheet(s);
            for (const auto& [row, rw] : sh.rows())
                for (const auto& [col, c] : rw.cells) {
                    // Only formula cells fill the last column; their value column still carries
                    // the sheet's text for the cell.
                    const QString formula = c.type == xls::CellType::Formula
                                                ? QLatin1Char('=') + book.formulaText(s, row, col)
                                                : QString();
                    // Indexes are printed counted from 1, so the first cell of the first sheet
                    // starts with 1,1,1.
                    env.out << (s + 1) << ',' << (row + 1) << ',' << (col + 1) << ',' << typeName(c) << ','
                            << csv(sh.text(row, col)) << ',' << csv(formula) << '\n';
                }
        }
        env.out.flush();
        return 0;
    } catch (const xls::XlsError& e) {
        return cli::refuse(env, e.message());
    }
}

// Rows from a CSV file (header line, comma-separated, double quotes): every value a text, or a
// number where the column's name is given with --numeric.
QList<QStringList> readCsv(const QString& path, bool* ok) {
    // One pass over the characters with two flags: quoted while inside double quotes, any once the
    // current line has shown a field. For example a,"b ""x"", c" gives the two fields a and b "x",
    // c.
    QList<QStringList> out;
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok) return out;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character. It must be tested
            // before the single quote below, which would end the quoted part too early.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                // Commas and line breaks are kept as text here, so a quoted field may run over
                // several lines.
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // Set even if nothing stands between the quotes, so a line holding only "" counts as a
            // row with one empty field.
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF is taken as one line end.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            // Blank lines give no row. A line ending in a comma still gets its last, empty field.
            if (any || !field.isEmpty()) {
                row.append(field);
                out.append(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last line may lack a line end, so what was collected for it is added here.
    if (any || !field.isEmpty()) {
        row.append(field);
        out.append(row);
    }
    return out;
}

// Checks the options and the destination first, then collects the rows, and only then opens the
// template, so a wrong command line or unreadable rows stop before any workbook work.
int fill(cli::Env& env, QStringList args) {
    if (args.isEmpty()) return cli::usage(env, QStringLiteral("xls"));
    const QString templ = args.takeFirst();
    QString out, sql, rowsFile, zero = QStringLiteral("empty");
    QStringList numeric;
    QList<QPair<QString, QVariant>> sets;
    int sheet = 1;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // Every option of fill takes a value, so a lone last word is a usage error whatever it is.
        if (args.isEmpty()) return cli::usage(env, QStringLiteral("xls"));
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--out"))
            out = value;
        else if (opt == QLatin1String("--sheet"))
            sheet = value.toInt();
        else if (opt == QLatin1String("--sql"))
            sql = value;
        else if (opt == QLatin1String("--rows"))
            rowsFile = value;
        else if (opt == QLatin1String("--numeric"))
            numeric = value.split(QLatin1Char(','));
        else if (opt == QLatin1String("--zero"))
            zero = value;
        else if (opt == QLatin1String("--set") || opt == QLatin1String("--set-number")) {
            const int eq = int(value.indexOf(QLatin1Char('=')));
            // The key must not be empty. The first equals sign divides, so A=b=c sets A to b=c.
            if (eq <= 0) return cli::usage(env, QStringLiteral("xls"));
            const QString v = value.mid(eq + 1);
            if (opt == QLatin1String("--set")) {
                sets.append({value.left(eq), v});
            } else {
                bool ok = false;
                const double d = v.toDouble(&ok);
                // An empty or non-numeric value is a usage error, while --set accepts an empty
                // text.
                if (!ok) return cli::usage(env, QStringLiteral("xls"));
                sets.append({value.left(eq), d});
            }
        } else {
            return cli::usage(env, QStringLiteral("xls"));
        }
    }
    if (out.isEmpty() || (zero != QLatin1String("empty") && zero != QLatin1String("0")))
        return cli::usage(env, QStringLiteral("xls"));
    // Both sources fill the same rows, so only one may be named.
    if (!sql.isEmpty() && !rowsFile.isEmpty()) return cli::usage(env, QStringLiteral("xls"));

    // the result is never written over a table, the settings or a template of the data set
    if (const QString no =
            destinationRefusal({env.dataDir, env.programDir + QStringLiteral("/Data")}, out, {templ});
        !no.isEmpty())
        return cli::refuse(env, no);

    xls::TableRows rows;
    // Kept apart from the row count: a CSV with only a header line has no rows but still reaches
    // FillRows.
    bool haveRows = false;
    if (!rowsFile.isEmpty()) {
        bool ok = false;
        const QList<QStringList> table = readCsv(rowsFile, &ok);
        if (!ok || table.isEmpty())
            return cli::refuse(env, QStringLiteral("Fisierul %1 nu poate fi citit.").arg(rowsFile));
        QList<QVariantList> values;
        // Row 0 is the header, which names the columns and sets their number.
        for (int i = 1; i < table.size(); ++i) {
            QVariantList row;
            for (int c = 0; c < table[0].size(); ++c) {
                // value() gives an empty text past the end, so a short line is padded to the
                // header's width; fields beyond it are dropped.
                const QString v = table[i].value(c);
                // An empty numeric field becomes a null value, which stays distinct from the
                // number 0.
                if (numeric.contains(table[0][c], Qt::CaseInsensitive))
                    row.append(v.isEmpty() ? QVariant() : QVariant(v.toDouble()));
                else
                    row.append(v);
            }
            values.append(row);
        }
        rows = xls::TableRows(table[0], values);
        haveRows = true;
    }
    if (!sql.isEmpty()) {
        const int rc = cli::fillRowsFromQuery(env, sql, rows);
        // The refusal is already on stderr, so the code is passed on without a second message.
        if (rc) return rc;
        haveRows = true;
    }

    try {
        TExpXLSOLE filler(env.programDir + QStringLiteral("/Temp"));
        if (!filler.OpenTemplate(templ, false))
            return cli::refuse(env, QStringLiteral("\rNu exista modelul ") + templ + QLatin1Char('!'));
        if (zero == QLatin1String("0")) filler.setZeroValue(0.0);
        // The filler works on the sheet selected last, so each sheet is selected in turn to put
        // the --set values everywhere. This comes before FillRows, so a key that appears in the
        // row data is not replaced.
        for (int s = 1; s <= filler.SheetCount(); ++s) {
            filler.SelectSheet(s);
            for (const auto& [key, value] : sets)
                filler.ReplacePlaceholder(key, value);
        }
        filler.SelectSheet(1);
        if (sheet < 1 || sheet > filler.SheetCount())
            return cli::refuse(env, QStringLiteral("Registrul nu are foaia %1.").arg(sheet));
        // Unlike the --set values, the rows go into one sheet only, the first unless --sheet names
        // another.
        filler.SelectSheet(sheet);
        if (haveRows) filler.FillRows(rows);
        filler.SelectSheet(1);
        filler.Finish();
        // the scratch file goes whatever becomes of the copy; the destination is replaced only whole
        const QString scratch = filler.outputFileName();
        // The outcome is kept so that the scratch file can be removed before a failure is
        // reported.
        const bool copied = replaceWithCopy(scratch, out);
        QFile::remove(scratch);
        if (!copied) return cli::refuse(env, QStringLiteral("Fisierul %1 nu poate fi scris.").arg(out));
        return 0;
    } catch (const xls::XlsError& e) {
        return cli::refuse(env, e.message());
    }
}

// Passes the words after dump or fill to that function; anything else prints the usage text.
int run(cli::Env& env, const QStringList& args) {
    if (args.isEmpty()) return cli::usage(env, QStringLiteral("xls"));
    QStringList rest = args.mid(1);
    if (args.first() == QLatin1String("dump")) return dump(env, rest);
    if (args.first() == QLatin1String("fill")) return fill(env, rest);
    return cli::usage(env, QStringLiteral("xls"));
}

} // namespace

// The name must stay the one given to usage() throughout, which finds this text by it and would
// otherwise report an unknown command.
FX_CLI_COMMAND(
    "xls",
    "dump FILE [--sheet N] | fill TEMPLATE --out FILE [--set KEY=VALUE]... [--set-number KEY=NUMBER]... "
    "[--sheet N] [--sql QUERY | --rows FILE.csv [--numeric COL,COL]] [--zero empty|0]",
    run);
