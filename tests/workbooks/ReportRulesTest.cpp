// The rules of each monthly report on variations of the hand-made town hall: which rows a
// selection takes, what the signatures show, which supplier gets which annex and in which folder,
// what happens to a report folder that exists, is in use or would take the data with it, a report
// that fails half-way, the treasury's roundings and summary, the single decision's refusals, the
// gas supplier's names and codes, the Bacau names and text cleaning, and the annex sums. Cells are
// read back with python3-xlrd.

#include "WorkbooksFixture.h"
#include "support/OutsideProgram.h"

#include "base/Progress.h"
#include "reports/AnnexSum.h"
#include "reports/BacauReport.h"
#include "reports/EonReport.h"
#include "reports/PaymentSituation.h"
#include "reports/SingleDecision.h"
#include "reports/StatisticalLists.h"
#include "reports/SupplierReport.h"
#include "reports/TreasuryReport.h"
#include "store/IniFile.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfTable.h"
#include "support/Oracles.h"
#include "support/ScriptedPrompts.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;
using fx::test::WorkbooksFixture;

namespace {

// The cells of a workbook as xlrd reads them: "sheet,row,col" (0-based) -> the value as Python
// writes it ('TEXT', 12.5).
QHash<QString, QString> cellsOf(const QString& path) {
    QString error;
    const QStringList lines = oracle::xlrdDump(path, &error);
    // A reading error is a warning here and the cells come back few or none, so the test fails at
    // its own comparison.
    if (!error.isEmpty()) qWarning("xlrd: %s", qPrintable(error));
    QHash<QString, QString> cells;
    for (const QString& line : lines) {
        const QStringList p = line.split(QLatin1Char('\t'));
        // Takes lines with at least five fields that start with a sheet number and passes over the
        // rest. Field 3 is not used. Python writes a tab inside a text as \t, so such a text does
        // not split into further fields.
        if (p.size() >= 5 && p[0].at(0).isDigit()) cells.insert(p[0] + ',' + p[1] + ',' + p[2], p[4]);
    }
    return cells;
}

// The texts of one column of a sheet from a row on, down to the first empty cell.
QStringList column(const QHash<QString, QString>& cells, int sheet, int col, int fromRow) {
    // A cell that is absent and one that holds an empty text both end the column, so rows after a
    // gap are not seen. Quotes are taken off texts, while numbers stay as Python writes them, such
    // as 12.5.
    QStringList values;
    for (int r = fromRow;; ++r) {
        const QString v = cells.value(QStringLiteral("%1,%2,%3").arg(sheet).arg(r).arg(col));
        if (v.isEmpty() || v == QLatin1String("''")) break;
        values << (v.startsWith(QLatin1Char('\'')) ? v.mid(1, v.size() - 2) : v);
    }
    return values;
}

// Hidden files count too, so a forgotten lock file would show. Folders without files do not
// appear, and a folder that is missing gives an empty list. The paths are sorted, so expected
// lists have to be in that order.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A file that ends with a line break gives one more, empty, element: two lines give three. A file
// that cannot be opened gives none.
QStringList linesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

} // namespace

class ReportRulesTest : public QObject {
    Q_OBJECT

    ScriptedPrompts prompts_;
    NullProgress progress_;

private Q_SLOTS:
    // The upper letter takes in names up to that letter followed by ZZ, so C-F still holds FZZ.
    // The three rows with ŞTEFAN place Ş after the whole of S and before T: S-T takes it, while
    // A-S and T-Z both leave it out.
    void nameRanges_data() {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("takes");
        QTest::newRow("C-F, from C") << "C-F"
                                     << "CIOBANU MARIA" << true;
        QTest::newRow("C-F, up to F followed by ZZ") << "C-F"
                                                     << "FZZ" << true;
        QTest::newRow("C-F leaves G out") << "C-F"
                                          << "GHEORGHE ANA" << false;
        QTest::newRow("C-F leaves B out") << "C-F"
                                          << "BRATU VASILE" << false;
        QTest::newRow("A-Z takes all") << "A-Z"
                                       << "ŢUŢUIANU" << true;
        QTest::newRow("S-T takes Ş") << "S-T"
                                     << "ŞTEFAN ELENA" << true;
        QTest::newRow("A-S does not") << "A-S"
                                      << "ŞTEFAN ELENA" << false;
        QTest::newRow("T-Z does not") << "T-Z"
                                      << "ŞTEFAN ELENA" << false;
        QTest::newRow("letters in lower case") << "c-f"
                                               << "dinu" << true;
    }
    void nameRanges() {
        QFETCH(QString, range);
        QFETCH(QString, name);
        QFETCH(bool, takes);
        NameRange r;
        QVERIFY(NameRange::parse(range, &r));
        QCOMPARE(r.takes(name), takes);
    }
    // Refused are a reversed range, a single letter, a missing end, two letters on one side, three
    // parts and an empty text. The message prints the text that was wrongly accepted.
    void nameRangeTexts() {
        NameRange r;
        for (const char* bad : {"Q-Z", "A", "A-", "AB-C", "A-Z-B", ""})
            QVERIFY2(!NameRange::parse(QLatin1String(bad), &r), bad);
    }

    // The three sheets take the rows of the letters and the locality; the signatures follow the
    // names filled in.
    void paymentSituation_data() {
        // The second sheet is the narrower one: FLOREA DAN and ŞTEFAN ELENA pass the letters and
        // the locality but appear in the first sheet alone.
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("locality");
        QTest::addColumn<QString>("director");
        QTest::addColumn<QString>("accountant");
        QTest::addColumn<QStringList>("sheet1");
        QTest::addColumn<QStringList>("sheet2");
        QTest::addColumn<QStringList>("signatures"); // #P1, #PRIMAR, #C1, #C2, #I1, #I2
        // Without a director the mayor signs in that place. Without an accountant the cells hold
        // one blank, which differs from a missing cell, read here as an empty text.
        const QStringList mayor{"PRIMAR,", "ION PRIMARU", " ", " ", "Intocmit,", "IOANA INTOCMITU"};
        QTest::newRow("C to F, no director, no accountant")
            << "C-F"
            << ""
            << ""
            << "" << QStringList{"CIOBANU MARIA", "ENACHE GEORGE", "FLOREA DAN"}
            << QStringList{"CIOBANU MARIA", "ENACHE GEORGE"} << mayor;
        QTest::newRow("POIANA, director and accountant")
            << "A-Z"
            << "POIANA"
            << "VASILE DIRECTORU"
            << "DAN CONTABILU" << QStringList{"CIOBANU MARIA", "ŞTEFAN ELENA"} << QStringList{"CIOBANU MARIA"}
            << QStringList{"DIRECTOR,",     "VASILE DIRECTORU", "Contabil,",
                           "DAN CONTABILU", "Intocmit,",        "IOANA INTOCMITU"};
    }
    void paymentSituation() {
        QFETCH(QString, letters);
        QFETCH(QString, locality);
        QFETCH(QString, director);
        QFETCH(QString, accountant);
        QFETCH(QStringList, sheet1);
        QFETCH(QStringList, sheet2);
        QFETCH(QStringList, signatures);
        WorkbooksFixture f(prompts_);
        // The names are set after the fixture is built and before the report, which takes its
        // signatures from these settings.
        f.ctx.settings.director = director;
        f.ctx.settings.contabil = accountant;
        ApplicationSelection s;
        s.locality = locality;
        QVERIFY(NameRange::parse(letters, &s.names));
        const DocumentOutcome o =
            makePaymentSituation(f.ctx, s, QStringLiteral("noiembrie"), f.out("stat.xls"));
        QVERIFY2(o.ok(), qPrintable(o.message));
        const auto cells = cellsOf(o.path);
        // Names stand in the third column from the eighth row on; the indexes count from 0.
        QCOMPARE(column(cells, 0, 2, 7), sheet1);
        QCOMPARE(column(cells, 1, 2, 7), sheet2);
        // the signature block two rows below the totals of sheet 1
        const int block = 7 + int(sheet1.size()) + 2;
        // Takes off the quotes Python puts around a text. With three names the block starts at row
        // index 7 + 3 + 2 = 12, titles in that row and names in the one beneath.
        const auto at = [&](int row, int col) {
            QString v = cells.value(QStringLiteral("0,%1,%2").arg(row).arg(col));
            return v.mid(1, v.size() - 2);
        };
        QCOMPARE((QStringList{at(block, 1), at(block + 1, 1), at(block, 6), at(block + 1, 6), at(block, 12),
                              at(block + 1, 12)}),
                 signatures);
    }

    // Nothing is remembered at first, and that reads as an empty text rather than an error. The
    // reopen stands between writing and reading, so the period has to survive it.
    void periodRemembered() {
        WorkbooksFixture f(prompts_);
        QCOMPARE(rememberedPeriod(f.ctx.files), QString());
        rememberPeriod(f.ctx.files, QStringLiteral("noiembrie 2023"));
        f.t.reopen();
        QCOMPARE(rememberedPeriod(f.ctx.files), QStringLiteral("noiembrie 2023"));
    }

    // The rows cover the steps from a supplier's name to a folder name: signs become "_", blanks
    // at both ends and dots at the end go, reserved names get a "_" and an empty result gets a
    // fixed name.
    void supplierFolderNames_data() {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a plain name") << "E.ON ENERGIE ROMANIA SA"
                                      << "E.ON ENERGIE ROMANIA SA";
        QTest::newRow("every sign a name cannot hold") << "A/B\\C:D*E?F\"G<H>I|J"
                                                       << "A_B_C_D_E_F_G_H_I_J";
        QTest::newRow("control characters") << QString("X\tY\nZ") << "X_Y_Z";
        QTest::newRow("trailing dots and blanks") << "  FURNIZOR SRL. . "
                                                  << "FURNIZOR SRL";
        // Windows reserves device names in lower case as well, so "con" cannot stay as it is.
        QTest::newRow("a device name of Windows") << "con"
                                                  << "con_";
        QTest::newRow("a device name with an extension") << "LPT1.TXT"
                                                         << "LPT1.TXT_";
        // What is left empty after trimming gets the same folder name as a supplier who has none.
        QTest::newRow("nothing left") << " . "
                                      << "FARA FURNIZOR";
        QTest::newRow("no supplier") << ""
                                     << "FARA FURNIZOR";
    }
    void supplierFolderNames() {
        QFETCH(QString, supplier);
        QFETCH(QString, folder);
        QCOMPARE(supplierFolderName(supplier), folder);
    }

    // Which supplier gets which annex, in which folder.
    void supplierAnnexes_data() {
        QTest::addColumn<QString>("change"); // what is changed in the town hall
        QTest::addColumn<QStringList>("files");
        // Sorted as filesUnder() gives it, by characters and not by number, so Anexa15 comes
        // before Anexa2.
        const QStringList base{"E.ON ENERGIE ROMANIA SA/Anexa15.xls", "E.ON ENERGIE ROMANIA SA/Anexa16.xls",
                               "E.ON ENERGIE ROMANIA SA/Anexa2.xls", "ENEL ENERGIE SA/Anexa16.xls",
                               "ENGIE ROMANIA SA/Anexa2.xls"};
        QTest::newRow("as made") << "" << base;
        // Marking ENACHE GEORGE brings in the supplier "FURNIZOR/TEST: SRL.". The slash and the
        // colon become "_" and the last dot goes, which gives "FURNIZOR_TEST_ SRL".
        QTest::newRow("the unmarked supplier marked")
            << "mark" << (QStringList(base) << "FURNIZOR_TEST_ SRL/Anexa2.xls");
        // A/B and A:B both turn into A_B, so one of them gets " (2)"; without it one annex would
        // overwrite the other. The blank sorts before the slash, which puts that folder first.
        // ENGIE is gone because both its applicants were moved.
        QTest::newRow("two names, one folder name") << "clash"
                                                    << QStringList{"A_B (2)/Anexa2.xls",
                                                                   "A_B/Anexa2.xls",
                                                                   "E.ON ENERGIE ROMANIA SA/Anexa15.xls",
                                                                   "E.ON ENERGIE ROMANIA SA/Anexa16.xls",
                                                                   "E.ON ENERGIE ROMANIA SA/Anexa2.xls",
                                                                   "ENEL ENERGIE SA/Anexa16.xls"};
        QTest::newRow("aid without a supplier")
            << "blank" << (QStringList(base) << "FARA FURNIZOR/Anexa2.xls");
        // A month with nothing in it is still a success: the folder is made and stays empty.
        QTest::newRow("a month without applications") << "empty" << QStringList{};
    }
    void supplierAnnexes() {
        QFETCH(QString, change);
        QFETCH(QStringList, files);
        WorkbooksFixture f(prompts_);
        // Each word of the data table stands for one change to the town hall; the empty word
        // changes nothing.
        if (change == QLatin1String("mark"))
            f.set(QStringLiteral("ENACHE GEORGE"), QStringLiteral("CUAJUT"), "X");
        if (change == QLatin1String("clash")) {
            f.set(QStringLiteral("CIOBANU MARIA"), QStringLiteral("FURNG"), "A/B");
            f.set(QStringLiteral("GHEORGHE ANA"), QStringLiteral("FURNG"), "A:B");
        }
        if (change == QLatin1String("blank")) {
            f.set(QStringLiteral("ENACHE GEORGE"), QStringLiteral("CUAJUT"), "X");
            f.set(QStringLiteral("ENACHE GEORGE"), QStringLiteral("FURNG"), "");
        }
        // Moves the working month one further, where the fixture has no applications, instead of
        // deleting rows.
        if (change == QLatin1String("empty")) f.ctx.setWorkingMonth(monthText(test::kMonth + 1));
        const DocumentOutcome o = makeSupplierReport(f.ctx, f.out(), false, progress_);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QVERIFY(QFileInfo(o.path).isDir());
        QCOMPARE(filesUnder(o.path), files);
        // The record count of this report is the number of annex files, not of applications.
        QCOMPARE(o.records, files.size());
        // the scratch folder keeps nothing of the report: neither the decision table nor a template
        QCOMPARE(filesUnder(f.ctx.folders.scratchRoot), QStringList());
    }

    // A folder that exists is replaced only when asked; one in use or holding the data never.
    void reportFolders() {
        // One folder goes through several states in turn, so the order of the blocks matters. The
        // fourth argument says whether an existing folder may be replaced.
        WorkbooksFixture f(prompts_);
        const QString report = f.out(QStringLiteral("GAZ_FURNIZORI"));
        QDir().mkpath(report + QStringLiteral("/OLD"));
        // Opening for writing is enough to create an empty file, which is closed again at the end
        // of the statement.
        QFile(report + QStringLiteral("/OLD/Anexa2.xls")).open(QIODevice::WriteOnly);

        // Without leave to replace, the report sets existed and returns a question as its message,
        // so the caller can ask and then call again with true.
        DocumentOutcome o = makeSupplierReport(f.ctx, f.out(), false, progress_);
        QVERIFY(o.existed && !o.ok());
        QCOMPARE(o.title, QStringLiteral("Raport Furnizori"));
        QCOMPARE(o.message, QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(report) +
                                QStringLiteral(" exista deja!\rIl inlocuim?"));

        // an office program holds a file of it open
        QFile(report + QStringLiteral("/OLD/.~lock.Anexa2.xls#")).open(QIODevice::WriteOnly);
        // Permission to replace is given this time, yet the lock file is enough for a refusal.
        // Nothing really holds the folder open here.
        o = makeSupplierReport(f.ctx, f.out(), true, progress_);
        QCOMPARE(o.message,
                 QStringLiteral("Directorul ") + QDir::toNativeSeparators(report) +
                     QStringLiteral(" nu poate fi inlocuit!\rInchideti toate fisierele deschise din el "
                                    "si reincercati!"));
        // The refusal has to come before any deletion, or the user would lose part of the old
        // report.
        QVERIFY(QFile::exists(report + QStringLiteral("/OLD/Anexa2.xls")));

        QVERIFY(QFile::remove(report + QStringLiteral("/OLD/.~lock.Anexa2.xls#")));
        o = makeSupplierReport(f.ctx, f.out(), true, progress_);
        QVERIFY(o.ok());
        // The old subfolder is gone, so the folder is replaced as a whole and not filled up with
        // new files beside the old.
        QVERIFY(!QFile::exists(report + QStringLiteral("/OLD")));

        // the report folder is a link to the program folder, data set and all: it is not deleted
        const QString chosen = f.dir.filePath(QStringLiteral("linked"));
        QDir().mkpath(chosen);
        QVERIFY(QFile::link(f.ctx.folders.program, chosen + QStringLiteral("/GAZ_FURNIZORI")));
        o = makeSupplierReport(f.ctx, chosen, true, progress_);
        QVERIFY(o.message.contains(QLatin1String("nu poate fi inlocuit!")));
        // The table has to be there still: deleting through the link would have emptied the
        // program folder.
        QVERIFY(QFile::exists(f.ctx.folders.data + QStringLiteral("/Cereri.dbf")));

        // a place that takes no folder (here: under a file): told so, not to close open files
        const QString file = f.dir.filePath(QStringLiteral("a-file"));
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        o = makeSupplierReport(f.ctx, file, true, progress_);
        QCOMPARE(o.message, QStringLiteral("Directorul ") +
                                QDir::toNativeSeparators(file + QStringLiteral("/GAZ_FURNIZORI")) +
                                QStringLiteral(" nu poate fi creat!"));
    }

    // A report that fails half-way takes its folder away and throws.
    void failureHalfWay_data() {
        QTest::addColumn<QString>("report");
        QTest::newRow("supplier report, a damaged annex template") << "suppliers";
        QTest::newRow("treasury, no scratch folder for the annexes") << "treasury";
        QTest::newRow("Bacau, a damaged annex template") << "bacau";
    }
    void failureHalfWay() {
        QFETCH(QString, report);
        WorkbooksFixture f(prompts_);
        QFile damaged(f.ctx.folders.data + QStringLiteral("/Anexa16.xls"));
        if (report != QLatin1String("treasury")) {
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("not a workbook");
            damaged.close();
        } else {
            // the payment file is written, then the annexes' templates find no scratch folder
            QDir().mkpath(f.ctx.folders.scratchRoot);
            QVERIFY(QDir(f.ctx.folders.scratchRoot).removeRecursively());
            QFile plain(f.ctx.folders.scratchRoot);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        bool threw = false;
        try {
            if (report == QLatin1String("suppliers")) makeSupplierReport(f.ctx, f.out(), false, progress_);
            if (report == QLatin1String("bacau"))
                makeBacauReport(f.ctx, QStringLiteral("Noiembrie"), 2023, f.out(), false, progress_);
            if (report == QLatin1String("treasury")) {
                TreasuryInput in;
                in.transferDate = QDate(2023, 11, 24);
                makeTreasuryReport(f.ctx, in, f.out(), false, progress_);
            }
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(filesUnder(f.out()), QStringList());
        QVERIFY(!f.ctx.db->isAttached(QStringLiteral("NrData")));
    }

    // A value the payment file's columns cannot hold: refused in Romanian, naming the application
    // (number and applicant) or the town hall's code and the column, before anything is made.
    void treasuryValuesThatDoNotFit_data() {
        QTest::addColumn<QString>("county");
        QTest::addColumn<QString>("fiscal");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("message");
        QTest::newRow("a household of 123")
            << "4"
            << "4353711" << 123
            << "\rCererea nr. 4 (GHEORGHE ANA) nu incape in fisierul de plati: numarul de membri 123 are mai "
               "mult "
               "de 2 cifre (coloana NRPERS)!\rCorectati cererea si refaceti raportul.";
        QTest::newRow("a county code of three characters")
            << "104"
            << "4353711" << 1
            << "\rCodul judetului \"104\" nu incape in fisierul de plati: coloana CODJUD are 2 caractere!\r"
               "Corectati-l la Administrare.";
        QTest::newRow("a fiscal code of eleven digits")
            << "4"
            << "12345678901" << 1
            << "\rCodul fiscal \"12345678901\" nu incape in fisierul de plati: coloana CODFISC are 10 "
               "caractere!\rCorectati-l la Administrare.";
    }
    void treasuryValuesThatDoNotFit() {
        QFETCH(QString, county);
        QFETCH(QString, fiscal);
        QFETCH(int, members);
        QFETCH(QString, message);
        WorkbooksFixture f(prompts_);
        f.ctx.settings.codJud = county;
        f.ctx.settings.codFiscal = fiscal;
        f.set(QStringLiteral("GHEORGHE ANA"), QStringLiteral("NR_MEMBRI"), members);
        TreasuryInput in;
        in.transferDate = QDate(2023, 11, 24);
        const DocumentOutcome o = makeTreasuryReport(f.ctx, in, f.out(), false, progress_);
        QCOMPARE(o.message, message);
        QCOMPARE(o.title, QStringLiteral("Raport Trezorerie"));
        QCOMPARE(filesUnder(f.out()), QStringList());
        QVERIFY(!QFileInfo::exists(f.out(QStringLiteral("Gaz_Trezorerie"))));
    }
    void treasuryAmountThatDoesNotFit() {
        SettingsRecord s;
        s.codJud = QStringLiteral("4");
        s.codFiscal = QStringLiteral("4353711");
        QCOMPARE(
            treasury::paymentFileRefusal(
                s, {{12, QStringLiteral("POP ANA"), QStringLiteral("2850315120013"), 2, 12345678.5}}),
            QStringLiteral("\rCererea nr. 12 (POP ANA) nu incape in fisierul de plati: suplimentul de "
                           "12345678.50 lei trece de 9999999.99 lei (coloana SUMA)!\rCorectati cererea si "
                           "refaceti raportul."));
        QCOMPARE(treasury::paymentFileRefusal(
                     s, {{12, QStringLiteral("POP ANA"), QStringLiteral("2850315120013"), 99, 9999999.99}}),
                 QString());
    }

    // A data-folder template that is no workbook (saved by the town hall in another format): the
    // error names it and says how to get it back.
    void brokenTemplateNamed() {
        WorkbooksFixture f(prompts_);
        const QString stat = f.ctx.folders.data + QStringLiteral("/Stat.xls");
        QFile damaged(stat);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{\\rtf1 not a workbook}");
        damaged.close();
        try {
            makePaymentSituation(f.ctx, {}, QStringLiteral("noiembrie 2023"), f.out(QStringLiteral("s.xls")));
            QFAIL("a broken template was used");
        } catch (const Error& e) {
            QCOMPARE(errorText(e),
                     QStringLiteral("\rRegistrul ") + QDir::toNativeSeparators(stat) +
                         QStringLiteral(" nu poate fi deschis:\rFisierul nu este un registru Excel "
                                        "97-2003.\rDaca este un model, refaceti-l de la Administrare."));
        }
        QCOMPARE(filesUnder(f.out()), QStringList());
    }

    // An exact half goes to the even neighbour: 10.5 gives 10 and 11.5 gives 12, together 22 like
    // the amounts themselves. Rounding halves upwards would give 11 and 12, one leu too many.
    void treasuryRounding_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("lei");
        QTest::newRow("10.40") << 10.40 << qint64(10);
        QTest::newRow("20.55") << 20.55 << qint64(21);
        QTest::newRow("a half to the even 10") << 10.5 << qint64(10);
        QTest::newRow("a half to the even 12") << 11.5 << qint64(12);
        QTest::newRow("0.50") << 0.5 << qint64(0);
        QTest::newRow("2.675, stored just below") << 2.675 << qint64(3);
        QTest::newRow("whole") << 20.0 << qint64(20);
    }
    void treasuryRounding() {
        QFETCH(double, amount);
        QFETCH(qint64, lei);
        QCOMPARE(treasury::roundToEven(amount), lei);
    }

    // The county code is filled up to two characters with a zero, then come the fiscal code and
    // the date: "01", "13548146" and "_05-01-2024.dbf". A two-character county is used as it is.
    void paymentFileNames_data() {
        QTest::addColumn<QString>("county");
        QTest::addColumn<QString>("name");
        QTest::newRow("one character") << "1"
                                       << "0113548146_05-01-2024.dbf";
        QTest::newRow("two") << "12"
                             << "1213548146_05-01-2024.dbf";
    }
    void paymentFileNames() {
        QFETCH(QString, county);
        QFETCH(QString, name);
        SettingsRecord s;
        s.codJud = county;
        s.codFiscal = QStringLiteral("13548146");
        QCOMPARE(treasury::paymentFileName(s, QDate(2024, 1, 5)), name);
    }

    // Nobody to pay: an empty table, a blank row in annex 2, zeros in annex 3 and the summary.
    void treasuryWithoutPayments() {
        WorkbooksFixture f(prompts_);
        TreasuryInput in;
        in.transferDate = QDate(2023, 11, 24);
        // No application has this locality, so the selection is empty while the month itself is
        // not.
        in.selection.locality = QStringLiteral("NICAIERI");
        const DocumentOutcome o = makeTreasuryReport(f.ctx, in, f.out(), false, progress_);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.records, 0);
        // The table is written even without rows, so the folder holds the same files as in a month
        // with payments.
        QCOMPARE(dbf::DbfTable::open(o.path + QStringLiteral("/044353711_24-11-2023.dbf")).recordCount(), 0);
        const QStringList summary = linesOf(o.path + QStringLiteral("/StatTo_044353711_24-11-2023.txt"));
        // The first 31 characters hold the code, the count and the amount; what follows them in
        // the line is left out of the comparison.
        QCOMPARE(summary.value(7).left(31), QStringLiteral(" 074           0           0.00"));
        QCOMPARE(summary.value(9), QStringLiteral(" Total:        0           0.00"));
        const auto cells = cellsOf(o.path + QStringLiteral("/Anexa2_Supliment_Lemne.xls"));
        // Reading starts at row index 8 and stops at once on the blank row, hence the empty list.
        QCOMPARE(column(cells, 0, 0, 8), QStringList());                        // the data row blank
        QCOMPARE(cells.value(QStringLiteral("0,11,0")), QStringLiteral("0.0")); // "[NrPers]" as a number
        QFile rtf(o.path + QStringLiteral("/Anexa3_Supliment_Lemne.rtf"));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        QCOMPARE(rtf.readAll().count("\\lang1048 0\\cell"), 4); // NR1, SUMA1, NR2, SUMA2
        // The transfer date is stored for the next time although nobody was paid.
        QCOMPARE(f.ctx.files.readDataText(QStringLiteral("CONST"), QStringLiteral("DATAV")),
                 QStringLiteral("24.11.2023"));
    }

    // The three numbers stand for decisions that are no approvals of the working month, so they
    // are refused like a number that does not exist.
    void singleDecisionRefusals_data() {
        QTest::addColumn<qint64>("number");
        QTest::newRow("a number of the month before") << qint64(55);
        QTest::newRow("a modification only") << qint64(7);
        QTest::newRow("ceased") << qint64(90);
    }
    void singleDecisionRefusals() {
        QFETCH(qint64, number);
        WorkbooksFixture f(prompts_);
        SingleDecisionInput in;
        in.number = number;
        const DocumentOutcome o = makeSingleDecision(f.ctx, in, f.out("d.xls"));
        QCOMPARE(o.title, QStringLiteral("Listare Dispozitie Unica"));
        QCOMPARE(o.message, QStringLiteral("\rNu exista Dipozitia Aprobata cu nr.%1 !").arg(number));
        // A refused decision must not leave a workbook behind, not even an empty one.
        QVERIFY(!QFile::exists(f.out("d.xls")));
    }

    // Approvals that all lack the heating aid still give the decision: no heating-aid rows, zero
    // counts, the supplements listed; a locality narrows both annexes.
    void singleDecisionRows_data() {
        // In the POIANA row the annexes list one and two people, yet the paragraph says 3: the
        // locality narrows the annexes and not the counts. Numbers 1 to 4 with 3 decisions also
        // show that the count is not worked out from the first and last number.
        QTest::addColumn<bool>("noAid");
        QTest::addColumn<QString>("locality");
        QTest::addColumn<QStringList>("aid");
        QTest::addColumn<QStringList>("supplements");
        QTest::addColumn<QString>("counts"); // the second paragraph's numbers
        QTest::newRow("no heating aid")
            << true << "" << QStringList()
            << QStringList{"CIOBANU MARIA", "GHEORGHE ANA", "POPESCU ION VASILE", "ŞTEFAN ELENA"}
            << "de la 0 la 0, in numar de 0 ";
        QTest::newRow("POIANA") << false << "POIANA" << QStringList{"CIOBANU MARIA"}
                                << QStringList{"CIOBANU MARIA", "ŞTEFAN ELENA"}
                                << "de la 1 la 4, in numar de 3 ";
    }
    void singleDecisionRows() {
        QFETCH(bool, noAid);
        QFETCH(QString, locality);
        QFETCH(QStringList, aid);
        QFETCH(QStringList, supplements);
        QFETCH(QString, counts);
        WorkbooksFixture f(prompts_);
        // Clears the mark on every application, so the supplements have to be chosen by something
        // other than the heating aid.
        if (noAid) f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET CUAJUT = ''"));
        SingleDecisionInput in;
        in.number = 101;
        in.locality = locality;
        const DocumentOutcome o = makeSingleDecision(f.ctx, in, f.out("d.xls"));
        QVERIFY2(o.ok(), qPrintable(o.message));
        const auto cells = cellsOf(o.path);
        // Sheet 0 holds the text of the decision, sheets 1 and 2 the annexes, whose names start at
        // row index 5 of the second column.
        QCOMPARE(column(cells, 1, 1, 5), aid);
        QCOMPARE(column(cells, 2, 1, 5), supplements);
        QVERIFY2(cells.value(QStringLiteral("0,9,0")).contains(counts), qPrintable(cells.value("0,9,0")));
        QVERIFY(cells.value(QStringLiteral("0,5,0")).contains(QLatin1String("nr. 101 din 15.11.2023")));
    }

    // The texts are loaded into a fresh input, so they can come from nowhere but the stored
    // settings. The three are compared as one list, which shows them together when one differs.
    void decisionTextsRemembered() {
        WorkbooksFixture f(prompts_);
        SingleDecisionInput in;
        in.period = QStringLiteral("noiembrie 2023 - martie 2024");
        in.paymentDate = QStringLiteral("25");
        in.court = QStringLiteral("BACAU");
        saveDecisionTexts(f.ctx.files, in);
        f.t.reopen();
        SingleDecisionInput back;
        loadDecisionTexts(f.ctx.files, back);
        QCOMPARE((QStringList{back.period, back.paymentDate, back.court}),
                 (QStringList{in.period, in.paymentDate, in.court}));
    }

    // The split is at the first blank. A single word goes to the first part here, while
    // lists::splitSurname puts it into the second; the two must not be exchanged.
    void eonNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("rest");
        QTest::newRow("three words") << "POPESCU ION VASILE"
                                     << "POPESCU"
                                     << "ION VASILE";
        QTest::newRow("one word") << "POPESCU"
                                  << "POPESCU"
                                  << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void eonNames() {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, rest);
        const auto [a, b] = eon::splitName(name);
        QCOMPARE(a, first);
        QCOMPARE(b, rest);
    }

    // The postal-code grid lists the localities in the order of the Romanian alphabet, the
    // applications without a locality under a name of their own, whose code is remembered like
    // the others.
    void eonGridOrderAndBlankLocality() {
        WorkbooksFixture f(prompts_);
        for (const char* locality : {"ŢIGĂNEŞTI", "PĂDURENI", "POIANA MĂRULUI", "ŞTEFĂNEŞTI", ""})
            f.add({{QStringLiteral("SUBSEMN"), QStringLiteral("X")},
                   {QStringLiteral("LOCALIT"), QString::fromUtf8(locality)}});
        QList<PostalCode> codes = eon::postalCodes(f.ctx);
        QStringList shown;
        for (const PostalCode& c : codes)
            shown << eon::shownLocality(c.locality);
        QCOMPARE(shown, (QStringList{"(fara localitate)", "PĂDURENI", "POIANA", "POIANA MĂRULUI",
                                     "ŞTEFĂNEŞTI", "TARGU OCNA", "ŢIGĂNEŞTI"}));
        for (qsizetype i = 0; i < codes.size(); ++i)
            codes[i].code = QStringLiteral("60") + QString::number(i);
        eon::storePostalCodes(f.ctx.files, codes);
        eon::storePostalCodes(f.ctx.files, codes); // a second time changes nothing
        const QStringList keys =
            IniFile(f.ctx.folders.data + QStringLiteral("/Fornixa.set")).keys(QStringLiteral("CODURIP"));
        QCOMPARE(keys.size(), codes.size());
        QCOMPARE(eon::postalCodes(f.ctx).first().code, QStringLiteral("600"));
    }

    // The codes typed once are offered again; a supplier without supplements gets the files with
    // their header row only.
    void eonCodesAndEmptyFiles() {
        WorkbooksFixture f(prompts_);
        QList<PostalCode> codes = eon::postalCodes(f.ctx);
        QCOMPARE(codes.size(), 2);
        // Returns the index of the first locality without a code, or -1 when all have one. Filling
        // in the first moves the answer from 0 to 1, filling in the second to -1.
        QCOMPARE(eon::firstMissingCode(codes), 0);
        codes[0].code = QStringLiteral("605101");
        QCOMPARE(eon::firstMissingCode(codes), 1);
        // Blanks around a typed code are allowed; it comes back below as "605600".
        codes[1].code = QStringLiteral(" 605600 ");
        QCOMPARE(eon::firstMissingCode(codes), -1);
        eon::storePostalCodes(f.ctx.files, codes);
        // A second settings object on the same folders has to find the code in what was stored,
        // not in the memory of the first.
        const SettingsFiles fresh(f.ctx.folders.machine, f.ctx.folders.data, f.ctx.folders.program);
        QCOMPARE(fresh.readDataText(QStringLiteral("CODURIP"), QStringLiteral("POIANA")),
                 QStringLiteral("605101"));
        QCOMPARE(eon::postalCodes(f.ctx).value(1).code, QStringLiteral("605600"));
        // Names are given as they stand in the data, with the signs a folder name cannot hold. A
        // supplier with no marked application is offered as well.
        QCOMPARE(eon::supplierNames(f.ctx),
                 (QStringList{"E.ON ENERGIE ROMANIA SA", "ENGIE ROMANIA SA", "FURNIZOR/TEST: SRL."}));

        const DocumentOutcome o =
            makeEonReport(f.ctx, QStringLiteral("ENGIE ROMANIA SA"), codes, f.out(), false, progress_);
        QVERIFY2(o.ok(), qPrintable(o.message));
        const auto aid = cellsOf(o.path + QStringLiteral("/Ajutoare_Gaz.xlsx"));
        // The column holds the first part of each name, as eon::splitName cuts it; row 0 is the
        // header, so reading starts at 1.
        QCOMPARE(column(aid, 0, 10, 1), (QStringList{"CIOBANU", "GHEORGHE"}));
        for (const char* file : {"/Suplimente_Gaz.xlsx", "/Suplimente_Electrica.xlsx"}) {
            const auto cells = cellsOf(o.path + QLatin1String(file));
            // The header alone proves that the file was made and can be read; the empty column
            // beneath proves that it has no rows.
            QCOMPARE(cells.value(QStringLiteral("0,0,0")), QStringLiteral("'CRC'"));
            QCOMPARE(column(cells, 0, 1, 1), QStringList());
        }
    }

    // The first column chooses the function under test. In a field the comma, the quotes, the
    // slash and the semicolon give way to blanks or nothing, runs of blanks shrink to one and
    // diacritics become plain letters. In a file name blanks, dashes and brackets vanish
    // altogether.
    void bacauTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("file name of Targu Ocna") << "name"
                                                 << "Targu Ocna"
                                                 << "TARGUOCNA";
        QTest::newRow("file name with diacritics and signs") << "name"
                                                             << "Bălăneşti-Vale (sat)"
                                                             << "BALANESTIVALESAT";
        QTest::newRow("a comma and quotes") << "field"
                                            << "Pop, \"Ion\""
                                            << "POP ION";
        QTest::newRow("Romanian letters, a slash") << "field"
                                                   << "Str. Ştefan cel Mare nr. 7/A"
                                                   << "STR. STEFAN CEL MARE NR. 7 A";
        QTest::newRow("blanks at the ends and inside") << "field"
                                                       << "  a   b ; c  "
                                                       << "A B C";
        // The level is the amount as a percentage of 250, so 125 gives 50.00.
        QTest::newRow("level of 125") << "level"
                                      << "125"
                                      << "50.00";
        QTest::newRow("level of 250") << "level"
                                      << "250"
                                      << "100.00";
        // Rounded to whole lei first: 124.5 becomes 125 and gives 50.00, where the unrounded
        // amount would give 49.80. The half goes up here, unlike in the treasury's rounding, which
        // would make it 124.
        QTest::newRow("level of 124.50, rounded first") << "level"
                                                        << "124.5"
                                                        << "50.00";
        QTest::newRow("level of 0") << "level"
                                    << "0"
                                    << "0.00";
        QTest::newRow("number 850.50") << "number"
                                       << "850.5"
                                       << "850.5";
        QTest::newRow("number 125.00") << "number"
                                       << "125"
                                       << "125";
    }
    void bacauTexts() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, output);
        // Just the line that matches the kind compares anything, so a new row with a misspelt kind
        // would pass unchecked.
        if (kind == QLatin1String("name")) QCOMPARE(bacau::namePart(input), output);
        if (kind == QLatin1String("field")) QCOMPARE(bacau::cleanField(input), output);
        if (kind == QLatin1String("level")) QCOMPARE(bacau::compensationLevel(input.toDouble()), output);
        if (kind == QLatin1String("number")) QCOMPARE(bacau::numberText(input.toDouble()), output);
    }

    // A month without thermal-energy supplements makes no annex 14; annex 2 is made even empty.
    void bacauAnnexesMade() {
        WorkbooksFixture f(prompts_);
        // Clearing TOTAL as well as SUMAT leaves annex 2 without rows, which separates the annex
        // that is left out from the one that is made empty.
        f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET SUMAT = 0, TOTAL = 0"));
        const DocumentOutcome o =
            makeBacauReport(f.ctx, QStringLiteral("Noiembrie"), 2023, f.out(), false, progress_);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QStringList names;
        for (const QString& file : filesUnder(o.path))
            names << QFileInfo(file).fileName();
        // The list follows the sorted paths, not the bare names, which is why the workbooks come
        // before the CSV files: those lie in a subfolder starting with T.
        QCOMPARE(
            names,
            (QStringList{"ANEXA_15_TARGUOCNA_NOIEMBRIE_2023.xls", "ANEXA_16_TARGUOCNA_NOIEMBRIE_2023.xls",
                         "ANEXA_17_TARGUOCNA_NOIEMBRIE_2023.xls", "ANEXA_2_TARGUOCNA_NOIEMBRIE_2023.xls",
                         "ANEXA_15_TARGUOCNA_NOIEMBRIE_2023.csv", "ANEXA_16_TARGUOCNA_NOIEMBRIE_2023.csv",
                         "ANEXA_17_TARGUOCNA_NOIEMBRIE_2023.csv", "ANEXA_2_TARGUOCNA_NOIEMBRIE_2023.csv"}));
        QCOMPARE(linesOf(o.path + QStringLiteral("/TARGU OCNA AJUTOARE INCALZIRE NOIEMBRIE 2023/"
                                                 "ANEXA_2_TARGUOCNA_NOIEMBRIE_2023.csv"))
                     .size(),
                 3); // the two header lines and the end of the last
    }

    // The first digit gives the century, the next six the year, month and day: 1 85 12 31 is
    // 31.12.1985. On 20.11.2023 that birthday is still to come, so the age is 2023 - 1985 - 1 =
    // 37. An age of -1 marks the rows without a date.
    void birthDates_data() {
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("age"); // on 20.11.2023
        QTest::newRow("1: from 1900") << "1851231400018" << QDate(1985, 12, 31) << 37;
        QTest::newRow("2: from 1900") << "2700116065277" << QDate(1970, 1, 16) << 53;
        QTest::newRow("5: from 2000") << "5010101701235" << QDate(2001, 1, 1) << 22;
        QTest::newRow("6: from 2000") << "6231120400019" << QDate(2023, 11, 20) << 0;
        // A month of 13 is not refused but runs on into the next year: 85, 13, 01 becomes
        // 01.01.1986.
        QTest::newRow("month 13 carried over") << "1851301400018" << QDate(1986, 1, 1) << 37;
        QTest::newRow("too short") << "185" << QDate() << -1;
        QTest::newRow("not digits") << "18A1231400018" << QDate() << -1;
    }
    void birthDates() {
        QFETCH(QString, cnp);
        QFETCH(QDate, birth);
        QFETCH(int, age);
        QCOMPARE(lists::birthDate(cnp), birth);
        // Skipped for numbers that give no date, since an age needs a valid one.
        if (age >= 0) QCOMPARE(lists::age(birth, QDate(2023, 11, 20)), age);
    }

    // A lone word is taken as the given name with an empty surname, the reverse of eon::splitName.
    void surnames() {
        QCOMPARE(lists::splitSurname(QStringLiteral("POPESCU ION VASILE")),
                 std::pair(QStringLiteral("POPESCU"), QStringLiteral("ION VASILE")));
        QCOMPARE(lists::splitSurname(QStringLiteral("POPESCU")),
                 std::pair(QString(), QStringLiteral("POPESCU")));
    }

    void controlWithoutCounty() {
        WorkbooksFixture f(prompts_);
        // The constant marks a county that was never chosen; the list is refused with a hint where
        // to choose it.
        f.ctx.settings.judet = SettingsRecord::kNoCounty;
        const DocumentOutcome o = makeControlList(f.ctx, QStringLiteral("11"), 2023, f.out("c.xls"));
        QCOMPARE(o.title, QStringLiteral("Verificare date"));
        QCOMPARE(o.message, QStringLiteral("\rNu ati ales la Administrare Judetul!"));
    }

    // Annexes 23 added up: whole numbers of D9:N32 cell by cell into the first file's layout.
    void annexSums() {
        WorkbooksFixture f(prompts_);
        // Writes four small workbooks. The cells are keyed by row and column counted from 1, and
        // the script takes 1 off for xlwt, so (9, 4) is D9. Cell O1 holds the title that tells
        // which annex it is. Files a and b differ in how they write it, c has another number and d
        // has none.
        const QString script = QStringLiteral(R"PY(
import sys, xlwt
def annex(path, o1, cells):
    b = xlwt.Workbook(); s = b.add_sheet('Anexa')
    s.write(0, 14, o1)
    for (r, c), v in cells.items(): s.write(r - 1, c - 1, v)
    b.save(path)
d = sys.argv[1]
annex(d + '/a.xls', 'ANEXA 23', {(9, 4): 1, (10, 5): 2.5, (11, 6): '7', (32, 14): 5, (8, 4): 100})
annex(d + '/b.xls', 'Anexa nr. 23', {(9, 4): 10, (10, 5): 3, (11, 6): 4, (12, 7): 5, (32, 14): 'x', (33, 4): 9})
annex(d + '/c.xls', 'ANEXA 24', {(9, 4): 1})
annex(d + '/d.xls', 'ANEXA', {(9, 4): 1})
)PY");
        QProcess p;
        fx::test::startOutside(p, QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral("-c"), script, f.out()});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);

        AnnexList list(23);
        const QString root = f.ctx.folders.scratchRoot;
        QCOMPARE(list.add(root, f.out("a.xls")), QString());
        QVERIFY(!list.canSum());
        QCOMPARE(list.add(root, f.out("a.xls")), QStringLiteral("Ati mai adaugat odata aceasta Anexa!"));
        QCOMPARE(list.add(root, f.out("c.xls")), QStringLiteral("Anexa aleasa NU este o Anexa 23!"));
        QCOMPARE(list.add(root, f.out("d.xls")), QStringLiteral("Anexa aleasa NU este o Anexa 23!"));
        QCOMPARE(list.add(root, f.out("missing.xls")), QStringLiteral("Anexa aleasa NU este o Anexa 23!"));
        QCOMPARE(list.add(root, f.out("b.xls")), QString());
        QVERIFY(list.canSum());
        QCOMPARE(list.title(), QStringLiteral("Adaugare ANEXA 23"));

        const DocumentOutcome o = list.sum(root, f.out("sum.xls"));
        QVERIFY2(o.ok(), qPrintable(o.message));
        const auto cells = cellsOf(o.path);
        const auto at = [&](int row, int col) {
            return cells.value(QStringLiteral("0,%1,%2").arg(row - 1).arg(col - 1));
        };
        QCOMPARE(at(9, 4), QStringLiteral("11.0"));  // 1 + 10
        QCOMPARE(at(10, 5), QStringLiteral("3.0"));  // 2.5 counts 0
        QCOMPARE(at(11, 6), QStringLiteral("11.0")); // the text 7 + 4
        QCOMPARE(at(12, 7), QString());              // empty in the first file: stays empty
        QCOMPARE(at(32, 14), QStringLiteral("5.0")); // 5 + a text that is no number
        QCOMPARE(at(8, 4), QStringLiteral("100.0")); // outside D9:N32: the first file's own
        QCOMPARE(at(1, 15), QStringLiteral("'ANEXA 23'"));
    }
};

QTEST_GUILESS_MAIN(ReportRulesTest)
#include "ReportRulesTest.moc"
