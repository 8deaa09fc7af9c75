// The template filler on a template saved by LibreOffice, checked by xlrd and by LibreOffice's
// own recalculation.

#include "support/Oracles.h"
#include "support/OutsideProgram.h"
#include "support/ScriptedPrompts.h"

#include "reports/ReportPeriod.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// Runs the template filler end to end on saved workbooks: it opens a fixture, writes cells,
// placeholders or query rows, finishes, and checks the outcome in the engine's model and then
// through xlrd, Gnumeric and LibreOffice. The filler counts sheets, rows and columns from 1, while
// the engine's model and the xlrd dump count from 0, so the checks shift by one. The order
// matters: a template must be open before a write, the output name is known from the opening on,
// and finishing closes the book. Later tests drive the same work through the command line program,
// then cover date columns and the proposed heating season.
const QString kTemplate = QStringLiteral("filler_template.xls");

// The second row is the awkward one, with an amount of 0 and no date, so one fill covers ordinary
// values and empty ones. The amounts add up to 10.5 + 0 + 20 = 30.5, the figure the totals are
// checked against. ALT is a column no check asks about.
xls::TableRows threeRows() {
    return xls::TableRows(
        {"SUBSEMN", "CNP", "SUMA", "DATAD", "ALT"},
        {{QStringLiteral("Ana Pop"), QStringLiteral("1800101123456"), 10.5, QDate(2023, 11, 15), 1},
         {QStringLiteral("Ion"), QStringLiteral("2900202123456"), 0, QVariant(), 2},
         {QStringLiteral("Ștefan Țăran"), QStringLiteral("1700303123456"), 20, QDate(2024, 1, 2), 3}});
}

// CSV line `row` (1-based) of a sheet, split at commas (the test texts hold none).
QStringList csvRow(const QString& csv, int row) {
    // Both value() calls tolerate a row or field that is not there and give an empty text, so a
    // short sheet fails a comparison instead of ending the run.
    return csv.split(QLatin1Char('\n')).value(row - 1).split(QLatin1Char(','));
}

// A closed source that still claims one column and one row. A filler that looked at rowCount()
// alone would write "x", so this shows that isOpen() is asked first.
class NotOpen : public xls::RowSource {
public:
    bool isOpen() const override { return false; }
    QStringList columns() const override { return {QStringLiteral("SUBSEMN")}; }
    int rowCount() const override { return 1; }
    QVariantList row(int) const override { return {QStringLiteral("x")}; }
};

} // namespace

// Slots ending in _data feed the slot of the same name, once per row. Every test that needs files
// makes its own temporary folder and filler, so the tests share no state and can run singly or in
// any order.
class FillerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholders_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // The enum is passed as a plain int, a type the QFETCH columns take without registering a
        // metatype.
        const int text = int(xls::CellType::Text), number = int(xls::CellType::Number);
        QTest::newRow("inside a text") << 1 << 1 << text << "Judetul ALBA";
        QTest::newRow("whole cell") << 1 << 2 << text << "ALBA";
        QTest::newRow("whole cell, other case, blanks around") << 1 << 3 << text << "ALBA";
        QTest::newRow("number alone stays a number") << 1 << 4 << number << "12.5";
        QTest::newRow("number inside a text, twice, any case") << 1 << 5 << text << "Total: 12.5 lei, 12.5!";
        // This cell is not in the template; placeholders() writes it before the replacements, so
        // the text here has to match what is set there.
        QTest::newRow("search goes on after the value") << 20 << 1 << text << "a [X][X] b [X][X]";
    }
    void placeholders() {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(int, type);
        QFETCH(QString, text);
        QTemporaryDir dir;
        TExpXLSOLE f(dir.path());
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        // Written before the format is read on the next line, because the row for cell (20, 1)
        // looks up exactly this cell and dereferences the result.
        f.SetCell(20, 1, QStringLiteral("a [x] b [X]"));
        const quint16 xf = f.workbook()->sheet(0).cell(row - 1, col - 1)->xf;
        f.ReplacePlaceholder(QStringLiteral("[JUDET]"), QStringLiteral("ALBA"));
        // The number is passed as a double: a cell holding nothing but the mark becomes a number
        // cell, while inside a longer text it is written out as "12.5".
        f.ReplacePlaceholder(QStringLiteral("[SUMA]"), 12.5);
        // The value contains its own mark, so a search that started again at the inserted text
        // would go on for ever. Expected are two matches, each doubled once: "a [x] b [X]" becomes
        // "a [X][X] b [X][X]".
        f.ReplacePlaceholder(QStringLiteral("[X]"), QStringLiteral("[X][X]"));
        const xls::Sheet& s = f.workbook()->sheet(0);
        QCOMPARE(int(s.cell(row - 1, col - 1)->type), type);
        QCOMPARE(s.text(row - 1, col - 1), text);
        // The format index was taken before the replacements; a change of type from text to number
        // must not cost the cell its format.
        QCOMPARE(s.cell(row - 1, col - 1)->xf, xf);
        // only the active sheet
        QCOMPARE(f.workbook()->sheet(1).text(0, 2), QStringLiteral("[JUDET]"));
    }

    // Three rows into the template: numbered 1..3, fields written, the count and totals of the
    // template cover the three rows when LibreOffice recalculates, the mark is gone from every row,
    // the second "#DBF" row below keeps its marks.
    void fillThreeRows() {
        QTemporaryDir dir;
        TExpXLSOLE f(dir.path());
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        // Index 4 is sheet row 5, the data row. Its height is read before the fill, since the rows
        // put in for the second and third record have to take it over.
        const int dataHeight = f.workbook()->sheet(0).rowHeight(4);
        f.FillRows(threeRows());
        const xls::Sheet& s = f.workbook()->sheet(0);
        for (int r = 4; r <= 6; ++r)
            QCOMPARE(s.rowHeight(r), dataHeight);
        // A range is first row, last row, first column, last column, counted from 0: J6:K6 is the
        // merge on the second filled row, one of those that the fill adds.
        QVERIFY(s.merges().contains(xls::Range{5, 5, 9, 10}));
        QVERIFY(f.Finish());
        const QString out = f.outputFileName();
        // The scratch folder given to the constructor gets a subfolder of its own, and numbering
        // starts at 0 as no earlier result lies there.
        QVERIFY(out.endsWith(QLatin1String("/TmpFornixa/XLSTmp0.xls")));

        QString error;
        // Dump lines are separated by tabs: sheet, row, column, xlrd's type code, the value as
        // Python prints it, format. The codes met here are 1 for text, 2 for a number and 6 for a
        // blank cell that has a format.
        const QStringList cells = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // "type<TAB>value" of a cell of the first sheet, empty when xlrd has no cell there
        auto at = [&](int row, int col) {
            // The closing tab belongs to the prefix: without it column 1 would also match columns
            // 10 to 19. section() then keeps type and value and drops the format field behind
            // them.
            const QString prefix = QStringLiteral("0\t%1\t%2\t").arg(row - 1).arg(col - 1);
            for (const QString& l : cells)
                if (l.startsWith(prefix)) return l.mid(prefix.size()).section(QLatin1Char('\t'), 0, 1);
            return QString();
        };
        auto has = [&](int row, int col, const QString& typeAndValue) {
            return at(row, col) == typeAndValue;
        };
        // An emptied cell may have no record at all or a blank record that carries its format, and
        // both count as empty.
        auto empty = [&](int row, int col) {
            return at(row, col).isEmpty() || at(row, col) == QLatin1String("6\t''");
        };
        // Record k stands on sheet row 4 + k, so the three records fill rows 5 to 7. The row
        // number is a float to xlrd, hence "1.0" rather than "1".
        for (int k = 1; k <= 3; ++k) {
            QVERIFY2(has(4 + k, 1, QStringLiteral("2\t%1.0").arg(k)), qPrintable(QString::number(k)));
            QVERIFY(has(4 + k, 6, QStringLiteral("1\t'#LIPSA'"))); // a field the rows do not have
            QVERIFY(has(4 + k, 8, QStringLiteral("1\t'fix'")));
            QVERIFY(empty(4 + k, 9)); // the mark is gone
        }
        QVERIFY(has(5, 2, QStringLiteral("1\t'Ana Pop'")));
        QVERIFY(has(7, 2, QStringLiteral("1\t'Ștefan Țăran'")));
        // The thirteen digits must arrive as type 1, a text, although they would parse as a
        // number.
        QVERIFY(has(5, 3, QStringLiteral("1\t'1800101123456'")));
        QVERIFY(has(5, 4, QStringLiteral("2\t10.5")));
        QVERIFY(has(6, 4, QStringLiteral("6\t''")));      // 0 becomes the (empty) zero value
        QVERIFY(has(5, 5, QStringLiteral("2\t45245.0"))); // a date as its day number
        QVERIFY(empty(6, 5));                             // no date
        // Three records need two rows more than the template has, so what stood on row 8 is now on
        // row 10. Its marks are still there because a fill serves one "#DBF" row.
        QVERIFY(has(10, 1, QStringLiteral("1\t'%NRCRT'")));
        QVERIFY(has(10, 2, QStringLiteral("1\t'#SUBSEMN'")));
        QVERIFY(has(10, 9, QStringLiteral("1\t'#DBF'")));
        QVERIFY(cells.contains(QStringLiteral("merged\t0\t8,9,0,3"))); // "Primar," moved down by two
        // stored results, for readers that do not recalculate
        QVERIFY(has(2, 2, QStringLiteral("2\t3.0")));
        QVERIFY(has(2, 4, QStringLiteral("2\t30.5")));
        QVERIFY(has(2, 5, QStringLiteral("2\t61.0")));
        QVERIFY(has(8, 4, QStringLiteral("2\t30.5")));
        QVERIFY(has(8, 5, QStringLiteral("2\t60.0")));
        // Column G of the second record, whose amount cell is blank: the stored result must be the
        // number 0, not an empty text or an error.
        QVERIFY(has(6, 7, QStringLiteral("2\t0.0")));

        // The helper gives an optional; when it holds no value this check is skipped, and the
        // other readers still decide the test.
        if (const auto warnings = oracle::gnumericWarnings({out})) QCOMPARE(warnings->value(0), QString());
        const auto csv = oracle::libreOfficeCsv({out}).value(out);
        const QString anexa = csv.value(QStringLiteral("Anexa"));
        // These are LibreOffice's own results after recalculating, and they have to agree with the
        // stored ones checked above: 3 records, 30.5 and 61.
        QCOMPARE(csvRow(anexa, 2).mid(0, 5),
                 QStringList({"NUMAR BENEFICIARI", "3", "TOTALURI", "30.5", "61"}));
        QCOMPARE(csvRow(anexa, 8).mid(0, 5), QStringList({"TOTAL", "", "", "30.5", "60"}));
        QCOMPARE(csvRow(anexa, 6).value(6), QStringLiteral("0"));
        // The second sheet was not filled, yet its figures must be right after the rows on the
        // first one moved; 30.5 is again the sum of the three amounts.
        QCOMPARE(csvRow(csv.value(QStringLiteral("Foaie2")), 1).mid(0, 2), QStringList({"20", "30.5"}));
    }

    void zeroValue_data() {
        QTest::addColumn<QVariant>("zero");
        QTest::addColumn<QVariant>("field");
        QTest::addColumn<QString>("expected"); // type and text in the engine
        // An invalid QVariant stands for the default zero value, under which a 0 leaves the cell
        // blank.
        QTest::newRow("0, empty by default") << QVariant() << QVariant(0) << "blank:";
        QTest::newRow("0, zero value 0") << QVariant(0.0) << QVariant(0) << "number:0";
        QTest::newRow("0.0 as text zero value") << QVariant(QStringLiteral("-")) << QVariant(0.0) << "text:-";
        QTest::newRow("NULL number") << QVariant(0.0) << QVariant() << "number:0";
        // A list cannot be turned into a number or a text, so it is treated like NULL and gets the
        // zero value.
        QTest::newRow("not a number") << QVariant(0.0) << QVariant(QVariantList{1}) << "number:0";
        QTest::newRow("other numbers stay") << QVariant(0.0) << QVariant(-3.25) << "number:-3.25";
        QTest::newRow("empty text empties the cell") << QVariant(0.0) << QVariant(QString()) << "blank:";
        // The zero value replaces numbers and NULLs but not texts, so a code such as "0" held in a
        // text field is written as it is.
        QTest::newRow("a text that looks like 0 stays a text")
            << QVariant(0.0) << QVariant(QStringLiteral("0")) << "text:0";
    }
    void zeroValue() {
        QFETCH(QVariant, zero);
        QFETCH(QVariant, field);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        TExpXLSOLE f(dir.path());
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        // Has to follow the opening, because OpenTemplate clears the zero value, as the end of
        // this test shows.
        f.setZeroValue(zero);
        f.FillRows(xls::TableRows({"SUMA"}, {{field}}));
        // Cell D5, where the data row holds the SUMA field. The row has this one column, so the
        // other marks of the template play no part in the check.
        const xls::Cell* c = f.workbook()->sheet(0).cell(4, 3);
        QVERIFY(c);
        // Indexed by the numeric value of CellType, so the names have to stay in the order of the
        // enumerators.
        static const char* names[] = {"blank", "number", "text", "bool", "error", "formula"};
        QCOMPARE(QString::fromLatin1(names[int(c->type)]) + QLatin1Char(':') +
                     f.workbook()->sheet(0).text(4, 3),
                 expected);
        // every open resets the zero value
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        QVERIFY(!f.zeroValue().isValid());
    }

    void emptyQueryBlanksTheDataRowOnly() {
        QTemporaryDir dir;
        TExpXLSOLE f(dir.path());
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        // A second, untouched load of the same file serves as the reference for every cell the
        // loop below visits.
        const xls::Workbook before = xls::Workbook::load(oracle::fixture(kTemplate));
        f.FillRows(xls::TableRows({"SUBSEMN"}, {}));
        const xls::Sheet& s = f.workbook()->sheet(0);
        const xls::Sheet& t = before.sheet(0);
        for (const auto& [row, r] : t.rows())
            for (const auto& [col, c] : r.cells) {
                // The whole data row is blanked, fixed texts and formulas included, but each cell
                // keeps its format. Other rows must keep text and formula, so an empty result
                // neither inserts nor removes rows.
                if (row == 4) {
                    QCOMPARE(int(s.cell(row, col)->type), int(xls::CellType::Blank));
                    QCOMPARE(s.cell(row, col)->xf, c.xf);
                } else {
                    QCOMPARE(s.text(row, col), t.text(row, col));
                    QCOMPARE(f.workbook()->formulaText(0, row, col), before.formulaText(0, row, col));
                }
            }
        // a query that is not open writes nothing, the mark stays
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        // The template is opened afresh, since the previous fill has already blanked the row and
        // its mark.
        f.FillRows(NotOpen());
        QCOMPARE(f.workbook()->sheet(0).text(4, 8), QStringLiteral("#DBF"));
        QCOMPARE(f.workbook()->sheet(0).text(4, 1), QStringLiteral("#SUBSEMN"));
    }

    void openSelectFinish() {
        QTemporaryDir dir;
        test::ScriptedPrompts prompts;
        TExpXLSOLE f(dir.path());
        // A template that is not there is reported by the return value. With no book open, Finish
        // also returns false, but the calls that write throw, so a forgotten check of OpenTemplate
        // cannot pass unnoticed.
        QVERIFY(!f.OpenTemplate(dir.filePath(QStringLiteral("missing.xls"))));
        QVERIFY(!f.Finish());
        QVERIFY_THROWS_EXCEPTION(xls::XlsError, f.SetCell(1, 1, 1));
        QVERIFY_THROWS_EXCEPTION(xls::XlsError, f.ReplacePlaceholder(QStringLiteral("[A]"), 1));
        QVERIFY_THROWS_EXCEPTION(xls::XlsError, f.FillRows(threeRows()));

        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        QCOMPARE(f.SheetCount(), 2);
        // An index past the last sheet is ignored without an error. The next SetCell proves it, as
        // its text is later found on the first sheet.
        f.SelectSheet(3); // not there: stays on sheet 1
        f.SetCell(3, 3, QStringLiteral("pe 1"));
        f.SelectSheet(2);
        f.SetCell(3, 3, 42);
        // The expectation is set up before Finish, which is the call that asks for the file to be
        // opened. The output name can already be read here, and the file must exist by the time of
        // the request.
        prompts.expectOpenInDesktop(f.outputFileName()).ofExistingFile();
        QVERIFY(f.Finish(true, prompts));
        prompts.verify();
        const xls::Workbook out = xls::Workbook::load(f.outputFileName());
        QCOMPARE(out.sheet(0).text(2, 2), QStringLiteral("pe 1"));
        QCOMPARE(out.sheet(1).number(2, 2), std::optional<double>(42));
        // Index 1 is the second sheet, the one selected last: the selection is saved, so the book
        // opens on the sheet written to last.
        QCOMPARE(out.activeSheet(), 1);
        QVERIFY(!f.isOpen());

        // a result still open in a spreadsheet program is not overwritten: the next name is used
        const QString first = f.outputFileName();
        // This is the name LibreOffice gives its lock file, ".~lock." before the document's name
        // and "#" after it. An empty file is enough to make XLSTmp0.xls count as in use.
        QFile lock(QFileInfo(first).path() + QStringLiteral("/.~lock.XLSTmp0.xls#"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QVERIFY(f.OpenTemplate(oracle::fixture(kTemplate)));
        // The free name is chosen when the template is opened, before a cell is written, so the
        // lock has to exist before OpenTemplate.
        QVERIFY(f.outputFileName().endsWith(QLatin1String("XLSTmp1.xls")));
        QVERIFY(f.Finish(false, prompts)); // nothing opened this time
        // No new expectation was added after the first verify, so a request to open the file would
        // have shown up here.
        prompts.verify();

        // the automation flag falls back to the library, which also takes an .xlsx template
        QVERIFY(f.OpenTemplate(oracle::fixture(QStringLiteral("xlsx_template.xlsx")), true));
        QVERIFY(f.isXlsx());
        f.SetCell(2, 1, QStringLiteral("Client nou"));
        f.SetCell(2, 2, 7.5);
        QVERIFY(f.Finish());
        QString error;
        const QStringList cells = oracle::xlrdDump(f.outputFileName(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // For an .xlsx file the format field of the dump reads None; the rest of the line has the
        // same layout as for .xls.
        QVERIFY(cells.contains(QStringLiteral("0\t1\t0\t1\t'Client nou'\tNone")));
        QVERIFY(cells.contains(QStringLiteral("0\t1\t1\t2\t7.5\tNone")));
    }

    void commandLine() {
        QTemporaryDir dir;
        // Starts the real program with the temporary folder as its program folder, so its scratch
        // files land there and can be looked at afterwards. Either output can be left out by
        // passing nullptr.
        auto run = [&](const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
            QProcess p;
            p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
                    QStringList{QStringLiteral("--program"), dir.path()} + args);
            p.waitForFinished(60000);
            if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
            if (err) *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        QString out, err;
        // Sheets are counted from 1 on the command line, as in the filler. The value column stays
        // empty for these formulas, and their text gets a leading "=".
        QCOMPARE(
            run({"xls", "dump", oracle::fixture(QStringLiteral("xlwt_insert.xls")), "--sheet", "2"}, &out),
            0);
        QCOMPARE(out, QStringLiteral("sheet,row,column,type,value,formula\n"
                                     "2,1,1,formula,,=Date!B2+SUM(Date!B1:B2)\n"
                                     "2,2,1,formula,,=B2\n"));
        QCOMPARE(run({"xls", "dump", oracle::fixture(QStringLiteral("password.xls"))}, nullptr, &err), 1);
        QCOMPARE(err, QStringLiteral("Registrul este protejat cu parola si nu poate fi deschis.\n"));
        // Exit codes differ by cause: 2 for a call that is wrong in itself, here no file and below
        // an unusable zero value, and 1 for a file that cannot be processed.
        QCOMPARE(run({"xls", "dump"}), 2);
        QCOMPARE(run({"xls", "fill", oracle::fixture(kTemplate), "--zero", "maybe", "--out", "x.xls"}), 2);

        QFile csv(dir.filePath(QStringLiteral("rows.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The quoted name holds a comma, so the reader has to follow CSV quoting. SUMA is named
        // under --numeric, which makes its 0 a number that the zero value applies to.
        csv.write("SUBSEMN,SUMA\n\"Pop, Ana\",0\nIon,2.5\n");
        csv.close();
        const QString result = dir.filePath(QStringLiteral("out.xls"));
        QCOMPARE(
            run({"xls", "fill", oracle::fixture(kTemplate), "--out", result, "--set", "[JUDET]=ALBA",
                 "--set-number", "[SUMA]=3", "--rows", csv.fileName(), "--numeric", "SUMA", "--zero", "0"},
                nullptr, &err),
            0);
        QCOMPARE(err, QString());
        const xls::Workbook book = xls::Workbook::load(result);
        QCOMPARE(book.sheet(0).text(0, 1), QStringLiteral("ALBA"));
        QCOMPARE(book.sheet(0).number(0, 3), std::optional<double>(3));
        QCOMPARE(book.sheet(1).text(0, 2), QStringLiteral("ALBA")); // placeholders on every sheet
        QCOMPARE(book.sheet(0).text(4, 1), QStringLiteral("Pop, Ana"));
        QCOMPARE(book.sheet(0).number(4, 3), std::optional<double>(0));
        QCOMPARE(book.sheet(0).number(5, 3), std::optional<double>(2.5));
        // The count cell B2 points at the number of the last record. Two records add one row, so
        // the reference moves from the data row 5 to row 6.
        QCOMPARE(book.formulaText(0, 1, 1), QStringLiteral("A6"));

        // an .xlsx template takes its --set placeholders as well, read back by LibreOffice
        const QString xlsx = dir.filePath(QStringLiteral("out.xlsx"));
        // The first mark has no brackets, so any text can serve as a mark. The second occurs
        // nowhere in the template, which is no error: the run still ends with 0.
        QCOMPARE(run({"xls", "fill", oracle::fixture(QStringLiteral("xlsx_template.xlsx")), "--out", xlsx,
                      "--set", "client=Judetul ALBA", "--set", "[none]=x"},
                     nullptr, &err),
                 0);
        const auto csvs = oracle::libreOfficeCsv({xlsx});
        QVERIFY2(csvs.value(xlsx).value(QStringLiteral("Gaz")).startsWith(QStringLiteral("Judetul ALBA,")),
                 qPrintable(csvs.value(xlsx).value(QStringLiteral("Gaz"))));
        // a destination that cannot be written: refused, and nothing stays in the scratch folder
        QCOMPARE(run({"xls", "fill", oracle::fixture(kTemplate), "--out", dir.filePath("missing/out.xls")},
                     nullptr, &err),
                 1);
        QCOMPARE(QDir(dir.filePath(QStringLiteral("Temp/TmpFornixa"))).entryList(QDir::Files), QStringList());
    }

    // Annexes saved by Calc, Gnumeric and xlwt, filled: the results they store are the ones LibreOffice
    // computes on opening (what Excel's protected view and xlrd show), a text result longer than a
    // record reads whole, Gnumeric reads the file without a word, and the chart covers the rows.
    void savedAnnexesStoreTrueResults_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("LibreOffice Calc") << "lo_functions.xls";
        QTest::newRow("Gnumeric") << "gnumeric_functions.xls";
        QTest::newRow("xlwt") << "xlwt_functions.xls";
    }
    void savedAnnexesStoreTrueResults() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        TExpXLSOLE f(dir.filePath(QStringLiteral("scratch")));
        QVERIFY(f.OpenTemplate(QStringLiteral(FORNIXA_FIXTURES "/templates/") + file));
        f.ReplacePlaceholder(QStringLiteral("[JUDET]"), QString::fromUtf8("ALBA IULIA"));
        // Fields are found by name, so the column order here is free. The records put strain on
        // the formulas: letters outside Latin-1, an empty CNP and one of three digits.
        f.FillRows(
            xls::TableRows({"NUME", "SUMA", "CNP"},
                           {{QString::fromUtf8("ŞTEFĂNESCU ANA"), 225.0, QStringLiteral("2850315120013")},
                            {QStringLiteral("POP ANA"), 150.0, QStringLiteral("1790917411179")},
                            {QStringLiteral("ION VASILE"), 80.5, QString()},
                            {QString::fromUtf8("ŞTIRBU DAN"), 99.0, QStringLiteral("123")}}));
        QVERIFY(f.Finish());
        const QString out = dir.filePath(QStringLiteral("filled.xls"));
        // The result is moved out of the scratch folder under a fixed name, and the readers below
        // work on that copy.
        QVERIFY(QFile::rename(f.outputFileName(), out));

        // the stored results against LibreOffice's own, cell by cell
        const QString recalculated = oracle::libreOfficeCsv({out}).value(out).value(QStringLiteral("Anexa"));
        // Without this check a failed conversion would hand an empty CSV to the script.
        QVERIFY(!recalculated.isEmpty());
        QFile csv(dir.filePath(QStringLiteral("lo.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(recalculated.toUtf8());
        csv.close();
        QProcess py;
        // The script walks the larger of both extents and takes a cell outside either as empty.
        // Numbers, printed with 15 digits, may differ by less than 1e-9, anything else must be
        // equal. Each difference gives a line, and the last line is the length of the text in A12.
        fx::test::startOutside(py, qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
                               {QStringLiteral("-c"), QStringLiteral(R"PY(
import csv, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_name('Anexa')
shown = list(csv.reader(open(sys.argv[2], encoding='utf-8', newline='')))
def same(a, b):
    try:
        return abs(float(a) - float(b)) < 1e-9
    except ValueError:
        return a == b
for r in range(max(sheet.nrows, len(shown))):
    for c in range(max(sheet.ncols, max((len(x) for x in shown), default=0))):
        v = sheet.cell_value(r, c) if r < sheet.nrows and c < sheet.ncols else ''
        stored = ('%.15g' % v) if isinstance(v, float) else str(v)
        lo = shown[r][c] if r < len(shown) and c < len(shown[r]) else ''
        if not same(stored, lo):
            print('R%dC%d stored %r, LibreOffice %r' % (r + 1, c + 1, stored[:60], lo[:60]))
print('long text', len(sheet.cell_value(11, 0)))
)PY"),
                                out, csv.fileName()});
        QVERIFY(py.waitForFinished(120000));
        // Standard error is joined in, so a Python exception breaks the comparison just as a
        // differing cell does. The exact report means no difference and a text of 4010 characters.
        const QString report = QString::fromUtf8(py.readAllStandardOutput() + py.readAllStandardError());
        QCOMPARE(report, QStringLiteral("long text 4010\n"));

        const std::optional<QStringList> gnumeric = oracle::gnumericWarnings({out});
        if (gnumeric) QCOMPARE(gnumeric->value(0), QString());

        // The chart is looked for in the LibreOffice fixture alone. It is read from a flat XML
        // export, where the chart's cell range is an attribute that can be searched as text.
        if (file.startsWith(QLatin1String("lo_"))) {
            // the chart's values and categories end at the last filled row, as they ended at the data row
            const QStringList flat =
                oracle::libreOfficeConvert({out}, QStringLiteral("fods"), dir.filePath("flat"));
            QFile fods(flat.value(0));
            QVERIFY(fods.open(QIODevice::ReadOnly));
            const QString xml = QString::fromUtf8(fods.readAll());
            const auto values =
                QRegularExpression(QStringLiteral("chart:values-cell-range-address=\"([^\"]*)\"")).match(xml);
            QVERIFY2(values.hasMatch(), "no chart");
            // Four records starting at row 5 end at row 8. The dollar signs are optional in the
            // pattern, and the end anchor rejects a range such as C4:C80.
            QVERIFY2(values.captured(1).contains(QRegularExpression(QStringLiteral("C\\$?4:.*C\\$?8$"))),
                     qPrintable(values.captured(1)));
        }
    }

    void queryDatesBecomeDates() {
        // Whether texts become dates is decided by column. D holds a date and a NULL and is
        // converted; MIXED also holds "abc" and stays text throughout; in C neither "x" nor 30
        // February is a date.
        const xls::TableRows rows =
            xls::datedRows({"D", "MIXED", "C"},
                           {{QStringLiteral("2023-11-15"), QStringLiteral("2023-11-15"), QStringLiteral("x")},
                            {QVariant(), QStringLiteral("abc"), QStringLiteral("2023-02-30")}});
        QCOMPARE(rows.row(0).value(0), QVariant(QDate(2023, 11, 15)));
        QVERIFY(rows.row(1).value(0).isNull());
        QCOMPARE(rows.row(0).value(1), QVariant(QStringLiteral("2023-11-15")));
        QCOMPARE(rows.row(1).value(2), QVariant(QStringLiteral("2023-02-30")));
    }

    // "xls fill --sql" runs one query over the data folder's tables.
    void commandLineQuery() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        QProcess py;
        fx::test::startOutside(
            py, qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import dbf, datetime, sys\n"
                 "t = dbf.Table(sys.argv[1], 'SUBSEMN C(40); SUMA N(10,2); DATAD D', codepage='cp1250')\n"
                 "t.open(dbf.READ_WRITE)\n"
                 "t.append(('Ion', 0, None)); t.append(('Ana', 10.5, datetime.date(2023, 11, 15)))\n"
                 "t.close()\n"),
             dir.filePath(QStringLiteral("Data/Cereri.dbf"))});
        QVERIFY(py.waitForFinished(60000) && py.exitCode() == 0);
        const QString out = dir.filePath(QStringLiteral("q.xls"));
        QProcess p;
        p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
                {QStringLiteral("--program"), dir.path(), QStringLiteral("xls"), QStringLiteral("fill"),
                 oracle::fixture(kTemplate), QStringLiteral("--out"), out, QStringLiteral("--sql"),
                 QStringLiteral("SELECT SUBSEMN, SUMA, DATAD FROM Cereri ORDER BY SUBSEMN"),
                 QStringLiteral("--zero"), QStringLiteral("0")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const xls::Workbook book = xls::Workbook::load(out);
        const xls::Sheet& s = book.sheet(0);
        QCOMPARE(s.text(4, 1), QStringLiteral("Ana"));
        QCOMPARE(s.number(4, 3), std::optional<double>(10.5));
        // 45245 is the day number of 15 November 2023, so the date came through the query as a
        // date and not as a text.
        QCOMPARE(s.number(4, 4), std::optional<double>(45245));
        QCOMPARE(s.text(5, 1), QStringLiteral("Ion"));
        QCOMPARE(s.number(5, 3), std::optional<double>(0));
        QCOMPARE(s.number(5, 4), std::optional<double>(0)); // no date: the zero value
        QProcess bad;
        bad.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
                  {QStringLiteral("--program"), dir.path(), QStringLiteral("xls"), QStringLiteral("fill"),
                   oracle::fixture(kTemplate), QStringLiteral("--out"), out, QStringLiteral("--sql"),
                   QStringLiteral("SELECT x FROM Nowhere")});
        QVERIFY(bad.waitForFinished(60000));
        // An unknown table fails with 1, the code for work that could not be done, not the 2 of a
        // wrong call.
        QCOMPARE(bad.exitCode(), 1);
    }

    void heatingSeasonProposal_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("January") << QDate(2024, 1, 15) << QDate(2023, 11, 1) << QDate(2024, 3, 31);
        // The change falls between 30 September and 1 October: up to then the season already over
        // is proposed, from then on the one about to begin.
        QTest::newRow("end of September") << QDate(2024, 9, 30) << QDate(2023, 11, 1) << QDate(2024, 3, 31);
        QTest::newRow("first of October") << QDate(2024, 10, 1) << QDate(2024, 11, 1) << QDate(2025, 3, 31);
        QTest::newRow("December") << QDate(2024, 12, 31) << QDate(2024, 11, 1) << QDate(2025, 3, 31);
    }
    void heatingSeasonProposal() {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The day is handed in, so the result does not depend on the clock of the machine running
        // the test.
        const ReportPeriod p = fx::heatingSeasonProposal(today);
        QCOMPARE(p.from, from);
        QCOMPARE(p.to, to);
        // Both ends belong to the period: one that begins and ends on the same day is valid, and
        // one whose end comes before its start is not.
        QVERIFY(isValidPeriod(from, from));
        QVERIFY(!isValidPeriod(to, from));
    }
};

// The main function sets up an application without a GUI, so no display is needed. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(FillerTest)
#include "FillerTest.moc"
