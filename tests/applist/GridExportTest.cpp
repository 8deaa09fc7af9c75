// The grid export read back by other programs: xlrd for the workbook, Python's csv and HTML
// parsers, LibreOffice for DIF, SYLK, RTF and the Word document. Each must show the header line,
// the titles and the cells as the grid shows them (dates dd.MM.yyyy, amounts with "." and two
// decimals, numbers as numbers where the format has them), Romanian letters and the awkward
// characters (comma, quote, semicolon) intact.

#include "reports/GridExport.h"
#include "base/Cp1250.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// The data behind the format and alignment checks, with kCells as its expected text, so the two
// must change together. Row one carries a comma, double quotes and a semicolon to test quoting.
// Row two has a null date, a zero amount and an empty note: the date and note must come out blank,
// but the zero must still show as 0.00.
GridExportData sample() {
    GridExportData d;
    d.title = QStringLiteral("Lista Cereri");
    d.date = QDate(2026, 12, 20);
    d.titles = QStringList{"Nr.", "Nume si prenume", "Data", "Cuantum lunar", "Nota"};
    // The value types matter as much as the values: 225.5 is a double so that text formats must
    // show 225.50 while the workbook keeps a number, and the number 7 is an integer so that it
    // shows no decimals.
    d.rows = {{qlonglong(7), QStringLiteral("ŞERBAN, ANA"), QDate(2026, 11, 5), 225.5,
               QStringLiteral("zice \"da\"; nu")},
              {qlonglong(12), QStringLiteral("ŢĂRANU ÎON"), QVariant(), 0.0, QString()}};
    return d;
}

// The cells as text, as every format must show them.
const QList<QStringList> kCells{{"7", "ŞERBAN, ANA", "05.11.2026", "225.50", "zice \"da\"; nu"},
                                {"12", "ŢĂRANU ÎON", "", "0.00", ""}};

// True only when the whole array was accepted. The file object closes on return, which flushes it,
// so a program started afterwards finds the complete file.
bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// FORNIXA_PYTHON picks another interpreter, for example one that has the xlrd module the reading
// script imports.
QString python() {
    return qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3"));
}

// Waits up to 180000 ms, three minutes, and returns standard output. A nonzero exit code only
// prints the program's error text as a warning; the caller notices the failure through the missing
// output or file.
QByteArray run(const QString& program, const QStringList& args, const QString& dir = {}) {
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    fx::test::startOutside(p, program, args);
    p.waitForFinished(180000);
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// LibreOffice headless converting files of one folder to the format, into out.
void convert(const QStringList& files, const QString& to, const QString& out) {
    // A fresh user profile keeps the conversion apart from a LibreOffice already running under the
    // user's own profile. The folder is removed when this function returns, which works because
    // run() waits for the program.
    QTemporaryDir profile;
    // The file list comes last on the command line, so a caller may put an option such as
    // --infilter in front of its files. LibreOffice names the result after the source file's base
    // name, with the new extension.
    run(QStringLiteral("soffice"),
        QStringList{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), to,
                    QStringLiteral("--outdir"), out} +
            files);
}

// Takes the folder as its argument and prints one JSON object: format name to rows of cells. Tab
// text is read without quote handling, so quotes must be there as written. In HTML the paragraph
// text becomes row 0 and an empty row is added, which puts the titles at row 2 as in the workbook.
// Workbook number cells get the prefix "n:", so 7 stored as a number reads "n:7" and 7 stored as
// text reads "7".
const char* kReaders = R"PY(
import csv, json, sys, xlrd
from html.parser import HTMLParser
folder = sys.argv[1]
out = {}
def table(rows):
    return [[c.strip() for c in r] for r in rows]
with open(folder + '/g.csv', encoding='utf-8-sig', newline='') as f:
    out['csv'] = table(csv.reader(f))
with open(folder + '/g.tab', encoding='utf-8-sig', newline='') as f:
    out['tab'] = table(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
for name in ('dif', 'slk'):
    with open(folder + '/conv/' + name + '.csv', encoding='utf-8', newline='') as f:
        out[name] = table(csv.reader(f))
class Cells(HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.cell = None; self.lead = ''; self.inp = False
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
        if tag == 'p': self.inp = True
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None
        if tag == 'p': self.inp = False
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
        elif self.inp: self.lead += data
h = Cells()
h.feed(open(folder + '/g.htm', encoding='utf-8').read())
out['html'] = [[h.lead]] + [[]] + h.rows
wb = xlrd.open_workbook(folder + '/g.xls')
s = wb.sheet_by_index(0)
rows = []
for r in range(s.nrows):
    row = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            row.append('n:%g' % cell.value)
        else:
            row.append(str(cell.value))
    rows.append(row)
out['xls'] = rows
print(json.dumps(out))
)PY";

} // namespace

// The format and formula checks start LibreOffice, and the first also starts Python with xlrd. The
// alignment and clipboard checks need neither, since they look at the exporter's result directly.
class GridExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order is fixed: write the files, convert those Python cannot read, then run the script
    // once over the folder. The script opens its files one after another, so a single missing one
    // ends it before it prints and leaves no rows for any format.
    void otherProgramsReadEveryFormat() {
        QTemporaryDir dir;
        const QString d = dir.path();
        const GridExportData data = sample();
        QVERIFY(write(d + "/g.csv", exportGrid(data, GridFormat::Csv)));
        QVERIFY(write(d + "/g.tab", exportGrid(data, GridFormat::Tab)));
        QVERIFY(write(d + "/g.htm", exportGrid(data, GridFormat::Html)));
        QVERIFY(write(d + "/g.xls", exportGrid(data, GridFormat::Excel)));
        // Sources and results have separate folders, and both must exist before the writes and
        // conversions below. The base names differ because dif.dif and slk.slk both become .csv
        // files in conv.
        QDir().mkpath(d + "/in");
        QDir().mkpath(d + "/conv");
        QVERIFY(write(d + "/in/dif.dif", exportGrid(data, GridFormat::Dif)));
        // SYLK carries no code page: Excel reads it in the Windows code page, 1250 on the town
        // hall's computers, while LibreOffice reads it as UTF-8; LibreOffice gets it in UTF-8 here
        // and so checks its records and quoting
        QVERIFY(write(d + "/in/slk.slk", cp1250::decode(exportGrid(data, GridFormat::Sylk)).toUtf8()));
        QVERIFY(write(d + "/in/rtf.rtf", exportGrid(data, GridFormat::Rtf)));
        QVERIFY(write(d + "/in/doc.doc", exportGrid(data, GridFormat::Word)));
        // comma-separated UTF-8 (76), text cells as shown
        // DIF is read in the code page the reader is told (33: Windows-1250), written as UTF-8 (76)
        const QString csv = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1");
        // DIF gets a run of its own because the input filter applies to the whole command line and
        // would be wrong for the SYLK file.
        convert({QStringLiteral("--infilter=DIF:33"), d + "/in/dif.dif"}, csv, d + "/conv");
        convert({d + "/in/slk.slk"}, csv, d + "/conv");
        convert({d + "/in/rtf.rtf", d + "/in/doc.doc"}, QStringLiteral("txt:Text (encoded):UTF8"),
                d + "/conv");

        // With -c the script is the program text and the folder becomes sys.argv[1]. Output that
        // is no JSON gives an empty object, which the row count check below turns into a failure.
        const QJsonObject read =
            QJsonDocument::fromJson(run(python(), {QStringLiteral("-c"), QString::fromLatin1(kReaders), d}))
                .object();
        const QString header = QStringLiteral("Lista Cereri - exportat la 20.12.2026");
        for (const char* format : {"csv", "tab", "dif", "slk", "html", "xls"}) {
            const QJsonArray rows = read.value(QLatin1String(format)).toArray();
            // Four rows are the least a format can have: header, titles and two data rows. The
            // check also stops on a format absent from the JSON before a row is taken by index.
            QVERIFY2(rows.size() >= 4, format);
            auto cells = [&](int r) {
                QStringList out;
                for (const QJsonValue& v : rows.at(r).toArray())
                    out << v.toString();
                // Readers of sheet-like formats can pad short rows to the full width, so empty
                // cells at the end are dropped. Empty cells inside a row stay: the second row
                // keeps the blank date between the name and the amount.
                while (!out.isEmpty() && out.last().isEmpty())
                    out.removeLast();
                return out;
            };
            QCOMPARE(cells(0).value(0), header);
            // Comma and tab files put the titles right under the header line; the others have an
            // empty row between. The data rows therefore start at row 2 or at row 3.
            const int titleRow =
                QLatin1String(format) == QLatin1String("csv") || QLatin1String(format) == QLatin1String("tab")
                    ? 1
                    : 2;
            QCOMPARE(cells(titleRow), data.titles);
            for (int r = 0; r < 2; ++r) {
                // A copy, because the number cells are adjusted per format while kCells stays as
                // the grid shows it.
                QStringList expected = kCells[r];
                if (QLatin1String(format) == QLatin1String("xls")) {
                    // numbers stay numbers in the workbook
                    expected[0] = QStringLiteral("n:") + expected[0];
                    // The script prints numbers with %g, so the stored 225.5 loses the second
                    // decimal that the grid shows and 0.00 becomes 0.
                    expected[3] = r == 0 ? QStringLiteral("n:225.5") : QStringLiteral("n:0");
                }
                if (QLatin1String(format) == QLatin1String("dif") ||
                    QLatin1String(format) == QLatin1String("slk"))
                    expected[3] =
                        r == 0 ? QStringLiteral("225.5") : QStringLiteral("0"); // numbers, shown plainly
                // Trimmed the same way as the cells read, otherwise the empty note of the second
                // row would count as a fifth cell against four.
                while (!expected.isEmpty() && expected.last().isEmpty())
                    expected.removeLast();
                QCOMPARE(cells(titleRow + 1 + r), expected);
            }
        }
        // Only the presence of the texts is checked here, since the plain text conversion decides
        // how table cells are laid out. Amounts are text in these documents, so 225.50 keeps both
        // decimals.
        for (const char* doc : {"rtf", "doc"}) {
            QFile f(d + "/conv/" + doc + ".txt");
            QVERIFY2(f.open(QIODevice::ReadOnly), doc);
            const QString text = QString::fromUtf8(f.readAll());
            for (const QString& part :
                 {header, QStringLiteral("Cuantum lunar"), QStringLiteral("ŞERBAN, ANA"),
                  QStringLiteral("zice \"da\"; nu"), QStringLiteral("ŢĂRANU ÎON"),
                  QStringLiteral("05.11.2026"), QStringLiteral("225.50")})
                QVERIFY2(text.contains(part), qPrintable(QString::fromLatin1(doc) + ": " + part));
        }
    }

    // Positions are compared on the decoded string, where Ş or Ţ counts as one character; counted
    // in UTF-8 bytes the columns would seem shifted. The three bytes cut off are the byte order
    // mark.
    void textKeepsColumnsAligned() {
        const QByteArray bytes = exportGrid(sample(), GridFormat::Text);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("Lista Cereri - exportat la 20.12.2026"));
        const int name = int(lines.value(2).indexOf(QStringLiteral("Nume si prenume")));
        const int amount = int(lines.value(2).indexOf(QStringLiteral("Cuantum lunar")));
        QCOMPARE(lines.value(4).indexOf(QStringLiteral("ŞERBAN, ANA")), name);
        QCOMPARE(lines.value(5).indexOf(QStringLiteral("ŢĂRANU ÎON")), name);
        // numbers to the right of their column
        QCOMPARE(lines.value(4).indexOf(QStringLiteral("225.50")) + 6,
                 amount + QStringLiteral("Cuantum lunar").size());
        // The first column is three wide, the width of its title "Nr.", so 12 gets one blank in
        // front and 7 gets two.
        QCOMPARE(lines.value(5).left(3), QStringLiteral(" 12"));
        QCOMPARE(lines.value(4).left(3), QStringLiteral("  7"));
    }

    // Texts a spreadsheet would take for formulas stay texts in the separated formats (a
    // spreadsheet opening the file, or a paste of the clipboard, shows them as written); numbers,
    // negative ones too, stay numbers.
    void textsThatLookLikeFormulasStayTexts_data() {
        // The format travels as an int, so the enum needs no registration as a meta type.
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(GridFormat::Csv);
        QTest::newRow("tab") << int(GridFormat::Tab);
        QTest::newRow("clipboard") << int(GridFormat::Clipboard);
    }
    void textsThatLookLikeFormulasStayTexts() {
        QFETCH(int, format);
        GridExportData d;
        d.title = QStringLiteral("Lista");
        d.date = QDate(2026, 12, 20);
        d.titles = QStringList{"Nume", "Suma"};
        // The first five begin with =, +, - or @ and must be marked. "a=b" has its equals sign
        // further in and must stay unmarked. The -12.5 beside each text shows that a real negative
        // number is not taken for one.
        const QStringList texts{"=HYPERLINK(\"http://x\";\"y\")", "+40722", "-", "@SUM(A1)", "=1+1", "a=b"};
        for (const QString& t : texts)
            d.rows.append({t, -12.5});
        QTemporaryDir dir;
        const QString file = dir.filePath("g.csv");
        QVERIFY(write(file, exportGrid(d, GridFormat(format))));
        const QChar sep = GridFormat(format) == GridFormat::Csv ? QLatin1Char(',') : QLatin1Char('\t');
        // LibreOffice reading the file with formulas evaluated
        QDir().mkpath(dir.filePath("conv"));
        // The separator is passed by its character code, 44 for the comma and 9 for the tab, so
        // one filter string serves all three formats. The result is comma separated whatever went
        // in.
        convert({QStringLiteral("--infilter=CSV:%1,34,76,1,,0,false,true,false,false,false,-1,true")
                     .arg(sep.unicode()),
                 file},
                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), dir.filePath("conv"));
        QFile f(dir.filePath("conv/g.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Header and titles make two lines and the six texts six more, eight in all. A text broken
        // over two lines or a lost row would change the count.
        QCOMPARE(lines.size(), 2 + texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const QString line = lines.at(2 + i).trimmed();
            // Splits at the last comma: everything before it is the quoted text, the rest is the
            // number. The line "'=1+1",-12.5 gives "'=1+1" and -12.5.
            const QString shown = line.section(QLatin1Char(','), 0, -2);
            QString expected = texts.at(i);
            // The exporter marks such a text with a leading apostrophe, so @SUM(A1) is expected as
            // '@SUM(A1). Quotes inside are then doubled, as the CSV that LibreOffice writes has
            // them.
            if (!texts.at(i).startsWith(QLatin1String("a="))) expected.prepend(QLatin1Char('\''));
            expected.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            QCOMPARE(shown, QLatin1Char('"') + expected + QLatin1Char('"'));
            QCOMPARE(line.section(QLatin1Char(','), -1), QStringLiteral("-12.5"));
        }
    }

    void theClipboardTakesTabSeparatedText() {
        const QStringList lines = gridClipboardText(sample()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(2), QStringLiteral("7\tŞERBAN, ANA\t05.11.2026\t225.50\tzice \"da\"; nu"));
    }
};

// Runs without a graphical application object, so the tests need no display.
QTEST_GUILESS_MAIN(GridExportTest)
#include "GridExportTest.moc"
