// The monthly report workbooks and files made from a small town hall worked out by hand
// (WorkbooksFixture.h): every cell LibreOffice reads back after recalculating, against the expected
// tables of tests/fixtures/workbooks/month-11-2023; every workbook through python3-xlrd without a
// warning and without a mark or placeholder left; the treasury's payment table byte by byte and
// through two dBase readers; then the rules of each report on variations of the same town hall.

#include "WorkbooksFixture.h"
#include "support/OutsideProgram.h"

#include "base/Progress.h"
#include "register/DecisionNumberTable.h"
#include "reports/AnnexSum.h"
#include "reports/BacauReport.h"
#include "reports/EonReport.h"
#include "reports/PaymentSituation.h"
#include "reports/SingleDecision.h"
#include "reports/StatisticalLists.h"
#include "reports/SupplierReport.h"
#include "reports/TreasuryReport.h"
#include "reports/xls/TExpXLSOLE.h"
#include "store/dbf/DbfTable.h"
#include "support/GoldenFolder.h"
#include "support/Oracles.h"
#include "support/ScriptedPrompts.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;
using fx::test::WorkbooksFixture;

namespace {

// Directory iteration has no fixed order, hence the sort. It compares character by character and
// is case-sensitive: capitals come before small letters, and ANEXA_17 comes before ANEXA_2. Hidden
// files are not listed.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A file that cannot be opened gives an empty array instead of an error, so it is the caller's
// size check or comparison that fails.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Python program of Debian's interpreter; its standard output (errors fail the test).
QString python(const QString& program, const QStringList& args) {
    // FORNIXA_PYTHON can name another interpreter. With -c the first of args is sys.argv[1] in the
    // program. A non-zero exit gives an empty string, which cannot equal the records a caller
    // expects; whatever was written to standard error goes to the test log.
    QProcess p;
    fx::test::startOutside(p, qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
                           QStringList{QStringLiteral("-c"), program} + args);
    p.waitForFinished(120000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0 || !err.isEmpty()) qWarning("python: %s", qPrintable(err));
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Every report of the fixture's month, into one folder: the name of each file below it.
struct Made {
    QString root;
    QStringList workbooks; // .xls and .xlsx, relative to root
};

} // namespace

// QtTest runs initTestCase before everything else, and it makes all the reports once; the slots
// after it only read the results. The _data functions run later too, so they can build their rows
// from made_ and csv_. If a check in initTestCase fails, QtTest runs none of the slots.
class ReportsTest : public QObject {
    Q_OBJECT

    ScriptedPrompts prompts_;
    // Declared after prompts_, which its constructor receives. Members are destroyed in reverse
    // order, so the fixture goes before the prompts do.
    std::unique_ptr<WorkbooksFixture> f_;
    Made made_;
    QMap<QString, QMap<QString, QString>> csv_; // workbook -> sheet -> LibreOffice's CSV

private Q_SLOTS:
    void initTestCase() {
        f_ = std::make_unique<WorkbooksFixture>(prompts_);
        AppContext& ctx = f_->ctx;
        const QString root = f_->out();
        NullProgress progress;
        ApplicationSelection all;
        QVERIFY(makePaymentSituation(ctx, all, QStringLiteral("noiembrie 2023"),
                                     root + QStringLiteral("/stat.xls"))
                    .ok());
        SingleDecisionInput decision;
        decision.number = 101;
        decision.start = QDate(2023, 11, 1);
        decision.period = QStringLiteral("noiembrie 2023 - martie 2024");
        decision.paymentDate = QStringLiteral("25 ale lunii");
        decision.court = QStringLiteral("BACAU");
        QVERIFY(makeSingleDecision(ctx, decision, root + QStringLiteral("/decizie.xls")).ok());
        // The supplier, treasury, E.ON and Bacau reports are given the root and create their own
        // folder below it, while the other reports are given the full name of the file they write.
        QVERIFY(makeSupplierReport(ctx, root, false, progress).ok());
        TreasuryInput treasury;
        // This date comes back in the names of the treasury files and in both date columns of the
        // payment table.
        treasury.transferDate = QDate(2023, 11, 24);
        QVERIFY(makeTreasuryReport(ctx, treasury, root, false, progress).ok());
        const QList<PostalCode> codes{{QStringLiteral("POIANA"), QStringLiteral("605101")},
                                      {QStringLiteral("TARGU OCNA"), QStringLiteral("605600")}};
        QVERIFY(
            makeEonReport(ctx, QStringLiteral("E.ON ENERGIE ROMANIA SA"), codes, root, false, progress).ok());
        QVERIFY(makePersonsList(ctx, root + QStringLiteral("/persoane.xls")).ok());
        QVERIFY(makeMembersSituation(ctx, root + QStringLiteral("/membri.xls")).ok());
        QVERIFY(makeControlList(ctx, QStringLiteral("11"), 2023, root + QStringLiteral("/control.xls")).ok());
        QVERIFY(makeBacauReport(ctx, QStringLiteral("Noiembrie"), 2023, root, false, progress).ok());
        made_.root = root;
        QStringList absolute;
        for (const QString& file : filesUnder(root))
            if (file.endsWith(QLatin1String(".xls")) || file.endsWith(QLatin1String(".xlsx"))) {
                // Both lists grow together, so one index stands for the same workbook in its
                // relative and its absolute form. The loop that fills csv_ depends on this.
                made_.workbooks << file;
                absolute << root + QLatin1Char('/') + file;
            }
        const auto converted = oracle::libreOfficeCsv(absolute);
        for (int i = 0; i < absolute.size(); ++i)
            csv_[made_.workbooks[i]] = converted.value(absolute[i]);
    }

    // What each report wrote, file by file.
    void theFilesOfEachReport() {
        // The whole list is compared, so a file too many fails just as a missing one does. The
        // entries stand in the order that filesUnder sorts them; a new file has to be entered at
        // its sorted place, not at the end of its report.
        QCOMPARE(
            filesUnder(made_.root),
            QStringList({
                "EON_GAZ_RAPORT/Ajutoare_Gaz.xlsx",
                "EON_GAZ_RAPORT/Suplimente_Electrica.xlsx",
                "EON_GAZ_RAPORT/Suplimente_Gaz.xlsx",
                "GAZ_AJPIS/ANEXA_14_TARGUOCNA_NOIEMBRIE_2023.xls",
                "GAZ_AJPIS/ANEXA_15_TARGUOCNA_NOIEMBRIE_2023.xls",
                "GAZ_AJPIS/ANEXA_16_TARGUOCNA_NOIEMBRIE_2023.xls",
                "GAZ_AJPIS/ANEXA_17_TARGUOCNA_NOIEMBRIE_2023.xls",
                "GAZ_AJPIS/ANEXA_2_TARGUOCNA_NOIEMBRIE_2023.xls",
                "GAZ_AJPIS/TARGU OCNA AJUTOARE INCALZIRE NOIEMBRIE "
                "2023/ANEXA_14_TARGUOCNA_NOIEMBRIE_2023.csv",
                "GAZ_AJPIS/TARGU OCNA AJUTOARE INCALZIRE NOIEMBRIE "
                "2023/ANEXA_15_TARGUOCNA_NOIEMBRIE_2023.csv",
                "GAZ_AJPIS/TARGU OCNA AJUTOARE INCALZIRE NOIEMBRIE "
                "2023/ANEXA_16_TARGUOCNA_NOIEMBRIE_2023.csv",
                "GAZ_AJPIS/TARGU OCNA AJUTOARE INCALZIRE NOIEMBRIE "
                "2023/ANEXA_17_TARGUOCNA_NOIEMBRIE_2023.csv",
                "GAZ_AJPIS/TARGU OCNA AJUTOARE INCALZIRE NOIEMBRIE 2023/ANEXA_2_TARGUOCNA_NOIEMBRIE_2023.csv",
                // a gas supplier with aid and supplement; one whose only aid is unmarked gets no annex 2;
                // an electricity supplier on its own
                "GAZ_FURNIZORI/E.ON ENERGIE ROMANIA SA/Anexa15.xls",
                "GAZ_FURNIZORI/E.ON ENERGIE ROMANIA SA/Anexa16.xls",
                "GAZ_FURNIZORI/E.ON ENERGIE ROMANIA SA/Anexa2.xls",
                "GAZ_FURNIZORI/ENEL ENERGIE SA/Anexa16.xls",
                "GAZ_FURNIZORI/ENGIE ROMANIA SA/Anexa2.xls",
                "Gaz_Trezorerie/044353711_24-11-2023.dbf",
                "Gaz_Trezorerie/Anexa2_Supliment_Lemne.xls",
                "Gaz_Trezorerie/Anexa3_Supliment_Lemne.rtf",
                "Gaz_Trezorerie/StatTo_044353711_24-11-2023.txt",
                "control.xls",
                "decizie.xls",
                "membri.xls",
                "persoane.xls",
                "stat.xls",
            }));
    }

    // Every sheet as LibreOffice reads it after recalculating, against the expected cells.
    void cellsAsLibreOfficeReadsThem_data() {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("sheet");
        // One row for each sheet, named workbook:sheet, so a failure tells at once which sheet
        // differs and the others are still compared.
        for (auto w = csv_.begin(); w != csv_.end(); ++w)
            for (auto s = w->begin(); s != w->end(); ++s)
                QTest::newRow(qPrintable(w.key() + QLatin1Char(':') + s.key())) << w.key() << s.key();
    }
    void cellsAsLibreOfficeReadsThem() {
        QFETCH(QString, workbook);
        QFETCH(QString, sheet);
        const test::GoldenFolder golden(QStringLiteral("workbooks"), QStringLiteral("month-11-2023"));
        // The whole relative path goes into the name of the expected file, because suppliers have
        // workbooks of the same name: "GAZ_FURNIZORI/ENEL ENERGIE SA/Anexa16.xls" becomes
        // "GAZ_FURNIZORI_ENEL ENERGIE SA_Anexa16.xls", followed by the sheet and .csv.
        QString name = workbook;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        FX_COMPARE_GOLDEN(golden, name + QLatin1Char('-') + sheet + QStringLiteral(".csv"),
                          csv_.value(workbook).value(sheet).toUtf8());
    }

    // The text files as written: the Bacau annexes, the treasury summary, the annex 3 document.
    void textFiles_data() {
        QTest::addColumn<QString>("file");
        for (const QString& file : filesUnder(made_.root))
            if (file.endsWith(QLatin1String(".csv")) || file.endsWith(QLatin1String(".txt")) ||
                file.endsWith(QLatin1String(".rtf")))
                QTest::newRow(qPrintable(file)) << file;
    }
    void textFiles() {
        QFETCH(QString, file);
        const test::GoldenFolder golden(QStringLiteral("workbooks"), QStringLiteral("month-11-2023"));
        // Only the file name is used here, without its folder. That works as long as no two text
        // files share a name; otherwise they would be compared with the same expected file. The
        // bytes are compared as written, so encoding and line ends count.
        FX_COMPARE_GOLDEN(golden, QFileInfo(file).fileName(), bytesOf(made_.root + QLatin1Char('/') + file));
    }

    // xlrd, the strict reader, opens each workbook without a note, and no cell keeps a mark of the
    // template ("#FIELD", "%NRCRT", "#DBF") or a placeholder ("[JUDET]").
    void readersFindNothingLeft_data() {
        QTest::addColumn<QString>("workbook");
        for (const QString& w : made_.workbooks)
            QTest::newRow(qPrintable(w)) << w;
    }
    void readersFindNothingLeft() {
        QFETCH(QString, workbook);
        QString error;
        const QStringList cells = oracle::xlrdDump(made_.root + QLatin1Char('/') + workbook, &error);
        // Any note from xlrd fails the workbook, even when its cells could be read.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!cells.isEmpty());
        for (const QString& line : cells) {
            const QStringList part = line.split(QLatin1Char('\t'));
            // The fourth column of the dump is the xlrd cell type, where 1 means text, and the
            // fifth is the value. Numbers and dates cannot hold a mark, so they are skipped.
            if (part.size() < 5 || part[3] != QLatin1String("1")) continue; // text cells
            const QString value = part[4];
            // A "[" fails anywhere in the text, so no finished report may print one. A "#" counts
            // only right after an apostrophe.
            QVERIFY2(!value.contains(QLatin1Char('[')) && !value.contains(QLatin1String("'#")) &&
                         !value.contains(QLatin1String("%NRCRT")),
                     qPrintable(line));
        }
        // xlrd reads stored values and calculates nothing, so formula errors are looked for in the
        // CSV that LibreOffice wrote after recalculating.
        for (const QString& sheet : csv_.value(workbook))
            QVERIFY2(!sheet.contains(QLatin1String("#DIV")) && !sheet.contains(QLatin1String("#N/A")) &&
                         !sheet.contains(QLatin1String("#VALUE")) && !sheet.contains(QLatin1String("Err:")),
                     qPrintable(workbook));
    }

    // The treasury's table: the header of its layout byte by byte, read from the file itself.
    void paymentTableHeader() {
        const QByteArray b = bytesOf(made_.root + QStringLiteral("/Gaz_Trezorerie/044353711_24-11-2023.dbf"));
        // Guards the reads below, which index straight into the header. The 584 bytes are 32 for
        // the file header, 9 times 32 for the fields, 1 for the end mark and 263 zero bytes.
        QVERIFY(b.size() >= 584);
        const auto u8 = [&](int at) { return quint8(b[at]); };
        // Numbers in the header are stored low byte first: 584 is 0x48 followed by 0x02, and 0x48
        // | 0x02 << 8 gives 584 again. The quint8 cast in u8 matters, as a plain char may be
        // negative from 0x80 up.
        const auto u16 = [&](int at) { return u8(at) | u8(at + 1) << 8; };
        const auto u32 = [&](int at) { return quint32(u16(at) | u16(at + 2) << 16); };
        QCOMPARE(u8(0), quint8(0x30));
        QCOMPARE(u32(4), quint32(3)); // FLOREA 10.40, CIOBANU 20, GHEORGHE 20.55
        QCOMPARE(u16(8), 584);
        // The record length is the 116 bytes of the nine fields plus one byte in front for the
        // deletion mark.
        QCOMPARE(u16(10), 117);
        QCOMPARE(u8(29), quint8(0x03));
        const struct {
            const char* name;
            char type;
            int offset, length, decimals;
        } fields[] = {
            {"CODJUD", 'C', 1, 2, 0},   {"CODFISC", 'C', 3, 10, 0},    {"CNP", 'C', 13, 13, 0},
            {"CODAJUT", 'C', 26, 3, 0}, {"NUMEPREN", 'C', 29, 60, 0},  {"NRPERS", 'N', 89, 2, 0},
            {"SUMA", 'N', 91, 10, 2},   {"DTPLATCRT", 'D', 101, 8, 0}, {"DATA_PREL", 'D', 109, 8, 0}};
        // Each descriptor takes 32 bytes, with the name at 0, the type at 11, the offset at 12,
        // the length at 16 and the decimals at 17. Offsets begin at 1, after the deletion mark,
        // and each is the previous offset plus its length: NUMEPREN at 29 with 60 characters puts
        // NRPERS at 89. A change to one length moves all the offsets after it.
        for (int i = 0; i < 9; ++i) {
            const int at = 32 + 32 * i;
            // The name is compared with its zero padding over all 11 bytes, so stray bytes after a
            // short name fail too.
            QCOMPARE(QByteArray(b.constData() + at, 11), QByteArray(fields[i].name).leftJustified(11, '\0'));
            QCOMPARE(b[at + 11], fields[i].type);
            QCOMPARE(int(u32(at + 12)), fields[i].offset);
            QCOMPARE(int(u8(at + 16)), fields[i].length);
            QCOMPARE(int(u8(at + 17)), fields[i].decimals);
        }
        QCOMPARE(u8(32 + 9 * 32), quint8(0x0D));
        QCOMPARE(b.mid(32 + 9 * 32 + 1, 263), QByteArray(263, '\0'));
        // the first record right after the header: county code as typed, the aid code, the amount
        const QByteArray first = b.mid(584, 117);
        // A space marks a record that is not deleted.
        QCOMPARE(first.left(1), QByteArray(" "));
        QCOMPARE(first.mid(1, 2), QByteArray("4 "));
        QCOMPARE(first.mid(26, 3), QByteArray("074"));
        // Amounts are right-aligned in ten characters with two decimals. This is the 20.00 of
        // CIOBANU MARIA, since the records stand in order of name.
        QCOMPARE(first.mid(91, 10), QByteArray("     20.00"));
        // The two date fields lie next to each other, so one slice of 16 characters checks both.
        QCOMPARE(first.mid(101, 16), QByteArray("2023112420231124"));
    }

    // python3-dbf and dbfread read the same records.
    void paymentTableThroughDbaseReaders() {
        const QString path = made_.root + QStringLiteral("/Gaz_Trezorerie/044353711_24-11-2023.dbf");
        const QString viaDbfread = python(QStringLiteral(R"PY(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):
    print('|'.join(str(v) for v in r.values()))
)PY"),
                                          {path});
        // The strip() takes off the blanks that fill up fixed-width text, so that both readers can
        // be held to the same expected lines.
        const QString viaDbf = python(QStringLiteral(R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp1250'); t.open()
for r in t:
    print('|'.join(str(v).strip() for v in r))
)PY"),
                                      {path});
        // Amounts print as Python numbers without closing zeros: 10.40 in the table reads 10.4
        // here, and 20.00 reads 20.0. The county code "4 " loses its blank.
        const QString expected =
            QStringLiteral("4|4353711|2700116065277|074|CIOBANU MARIA|1|20.0|2023-11-24|2023-11-24\n"
                           "4|4353711|1920822296090|074|FLOREA DAN|2|10.4|2023-11-24|2023-11-24\n"
                           "4|4353711|2850315120013|074|GHEORGHE ANA|2|20.55|2023-11-24|2023-11-24\n");
        QCOMPARE(viaDbfread, expected);
        QCOMPARE(viaDbf, expected);
    }
};

// Only a QCoreApplication is created, so nothing used in this test may need a widget or a screen.
QTEST_GUILESS_MAIN(ReportsTest)
#include "ReportsTest.moc"
