// The AJPIS package on a hand-made data set of a heating season, every workbook recalculated by
// LibreOffice and its cells compared with counts and sums worked out by hand: the bracket edges
// (200 / 200.01, 1,300 for a single person and a family, 1,400 in no bracket), a household that
// moves bracket, the sheets of the months left, the month of payment, a period longer than a
// year, a kind without beneficiaries, the suppliers' sums and an empty supplier; then the
// refusals, the folder of an earlier package and a package that fails half-way.

#include "ExportsFixture.h"
#include "support/Oracles.h"

#include "base/Progress.h"
#include "reports/AjpisReport.h"
#include "reports/AnnexSum.h"

#include <QRegularExpression>
#include <QTest>

using namespace fx;

namespace {

constexpr int kNov = 2026 * 12 + 10, kDec = kNov + 1, kJan = kNov + 2, kFeb = kNov + 3, kMar = kNov + 4;

// The town hall's templates of the data folder, as the start-up puts them there.
void copyDataFolderTemplates(test::ExportsFixture& f) {
    for (const char* name : {"Anexa14.xls", "Anexa15.xls", "Anexa16.xls", "Anexa17.xls"})
        QFile::copy(QStringLiteral(FORNIXA_SOURCE_DIR "/resources/templates/") + QLatin1String(name),
                    f.ctx.folders.data + QLatin1Char('/') + QLatin1String(name));
}

// One row per household and month; `months` from November on, NR_LUNI counting down from `left`.
void household(test::ExportsFixture& f, const QString& name, int members, const QList<double>& incomes,
               int left, double aid, QVariantMap more = {}, int first = kNov) {
    for (int i = 0; i < incomes.size(); ++i) {
        QVariantMap row = more;
        row.insert(QStringLiteral("SUBSEMN"), name);
        row.insert(QStringLiteral("CNP"), QStringLiteral("1851231400018"));
        row.insert(QStringLiteral("NR_MEMBRI"), members);
        row.insert(QStringLiteral("VENITM"), incomes[i]);
        row.insert(QStringLiteral("NR_LUNI"), left - i);
        row.insert(QStringLiteral("CUANTUM"), aid);
        if (!row.contains(QStringLiteral("TOTAL"))) row.insert(QStringLiteral("TOTAL"), aid);
        row.insert(QStringLiteral("LOCALIT"), QStringLiteral("LIVADA"));
        row.insert(QStringLiteral("ADRESA"), QStringLiteral("Str. Mare"));
        f.addApplication(row, first + i);
    }
}

// The season: see the file's comment; the expected cells below are worked out from these rows.
void season(test::ExportsFixture& f) {
    f.ctx.setWorkingMonth(QStringLiteral("03.2027"));
    const QVariantMap gas{{"CUAJUT", "X"}, {"FURNG", "E.ON"}, {"SUMAG", 10}};
    household(f, QStringLiteral("ANTON ANA"), 2, {200, 200, 200, 200, 200}, 5, 250, gas); // bracket 1
    household(f, QStringLiteral("BARBU ION"), 1, {200.01, 200.01}, 5, 225);               // bracket 2
    household(f, QStringLiteral("CAZAN VASILE"), 1, {1300}, 5, 25,
              {{"SUMAE", 30}, {"FURNE", "ENEL"}});                 // bracket 11
    household(f, QStringLiteral("DOBRE MIHAI"), 3, {1300}, 5, 25); // bracket 10
    household(f, QStringLiteral("ENACHE RODICA"), 6, {1400}, 5, 0,
              {{"SUMAL", 20}, {"TOTAL", 20}});                                         // no bracket
    household(f, QStringLiteral("FLOREA DAN"), 4, {300, 500}, 5, 0, {{"CUANTUM", 0}}); // brackets 2, then 4
    household(f, QStringLiteral("GHITA ANA"), 5, {100}, 5, 250, {{"STATUT", "MODIFICAT"}});
    household(f, QStringLiteral("HAGI ION"), 2, {100}, 5, 250, {{"STATUT", "RESPINS"}});
    household(f, QStringLiteral("IONESCU ION"), 1, {150}, 1, 250, {{"CUAJUT", "X"}, {"FURNG", ""}}, kMar);
    // FLOREA DAN's aid by its month's bracket (the helper gives every row the same)
    f.ctx.db->exec(
        QStringLiteral("UPDATE Cereri SET CUANTUM = CASE WHEN LUNACRT = ? THEN 225 ELSE 175 END, "
                       "TOTAL = CASE WHEN LUNACRT = ? THEN 225 ELSE 175 END WHERE SUBSEMN = 'FLOREA DAN'"),
        {kNov, kNov});
}

struct Package {
    AjpisReport report;
    QMap<QString, QMap<QString, QString>> csv; // file name -> sheet -> CSV
};

Package make(test::ExportsFixture& f, const QDate& from, const QDate& to) {
    AjpisRequest r;
    r.from = from;
    r.to = to;
    r.chosenFolder = f.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(r.chosenFolder);
    NullProgress progress;
    Package p;
    p.report = writeAjpisReport(f.ctx, r, progress);
    const auto csv = oracle::libreOfficeCsv(p.report.files);
    for (auto it = csv.begin(); it != csv.end(); ++it)
        p.csv.insert(QFileInfo(it.key()).fileName(), it.value());
    return p;
}

// The CSV's cells by address ("E7"), as LibreOffice computed them.
QString cell(const QString& csv, const QString& address) {
    static const QRegularExpression a(QStringLiteral("^([A-Z])([0-9]+)$"));
    const auto m = a.match(address);
    const int col = m.captured(1).at(0).unicode() - 'A';
    const int row = m.captured(2).toInt() - 1;
    const QStringList lines = csv.split(QLatin1Char('\n'));
    if (row >= lines.size()) return {};
    // fields with quotes hold no commas in these workbooks' numeric part; names may: split by quotes
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : lines[row]) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted) {
            fields << field;
            field.clear();
        } else
            field += c;
    }
    fields << field;
    return fields.value(col);
}

} // namespace

class AjpisTest : public QObject {
    Q_OBJECT

    // the season's package, made once for the rows of season()
    std::unique_ptr<test::ExportsFixture> m_season;
    Package m_package;

private Q_SLOTS:
    void initTestCase() {
        m_season = std::make_unique<test::ExportsFixture>();
        copyDataFolderTemplates(*m_season);
        ::season(*m_season);
        m_package = make(*m_season, QDate(2026, 11, 1), QDate(2027, 3, 31));
        QCOMPARE(m_package.report.outcome, AjpisReport::Outcome::Written);
    }

    void season_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("cells"); // "E7=1" ...
        // annex 21: row 5n - r + 7, column E..I families of 2..>5, J single persons
        QTest::newRow("21: 200 in bracket 1, every month left")
            << "Anexa2_21.xls"
            << "RapStat" << QStringList{"E7=1", "E8=1", "E9=1", "E10=1", "E11=1"};
        QTest::newRow("21: 200.01 in bracket 2") << "Anexa2_21.xls"
                                                 << "RapStat" << QStringList{"J12=1", "J13=1"};
        QTest::newRow("21: 1300 single in 11, family in 10")
            << "Anexa2_21.xls"
            << "RapStat" << QStringList{"J57=1", "F52=1", "J52=-"};
        QTest::newRow("21: a household that moves bracket")
            << "Anexa2_21.xls"
            << "RapStat" << QStringList{"G12=1", "G23=1", "G13=0", "G22=0"};
        QTest::newRow("21: modified counts, rejected does not, March single")
            << "Anexa2_21.xls"
            << "RapStat" << QStringList{"H7=1", "J11=1", "K7=2"};
        // 1400 is in no bracket: ten households counted in all (ANTON five times, BARBU twice,
        // CAZAN, DOBRE, FLOREA twice, GHITA, IONESCU)
        QTest::newRow("21: the totals") << "Anexa2_21.xls"
                                        << "RapStat" << QStringList{"K62=13", "E62=5", "J62=4"};
        // annex 2: the sheets of the months left, in the order of the names
        QTest::newRow("2: five months left")
            << "Anexa2_21.xls"
            << "5luni" << QStringList{"B10=ANTON ANA", "B11=BARBU ION", "B16=GHITA ANA",
                                      "A16=7",         "C17=7",         "D10=LIVADA Str. Mare"};
        QTest::newRow("2: four months left")
            << "Anexa2_21.xls"
            << "4luni" << QStringList{"B10=ANTON ANA", "B12=FLOREA DAN", "J12=175", "C13=3"};
        QTest::newRow("2: one month left")
            << "Anexa2_21.xls"
            << "1luna" << QStringList{"B10=ANTON ANA", "B11=IONESCU ION", "J12=500"};
        // annex 22: row 5p - r + 8, the months of payment December .. April in pairs; approved only:
        // 5 x 250 + 2 x 225 + 25 + 25 + 225 + 175 + 250
        QTest::newRow("22: November 250, family and single")
            << "Anexa22.xls"
            << "Anexa22" << QStringList{"E8=250", "F8=0", "G9=250", "M12=250", "N12=250"};
        QTest::newRow("22: 225 and 175 of the moving household")
            << "Anexa22.xls"
            << "Anexa22" << QStringList{"E13=225", "F13=225", "H14=225", "G24=175"};
        QTest::newRow("22: 25 of bracket 10 and 11") << "Anexa22.xls"
                                                     << "Anexa22" << QStringList{"E53=25", "F58=25"};
        QTest::newRow("22: only approved") << "Anexa22.xls"
                                           << "Anexa22" << QStringList{"O8=250", "O63=2400"};
        // annex 23: row 2q + 7 families, 2q + 8 single persons, column n + 3; months outside the
        // period stay as the template has them
        QTest::newRow("23 gas: every month of the season")
            << "Anexa23_Gaz.xls"
            << "Anexa23" << QStringList{"D29=1", "D31=1", "D9=1", "D11=1", "D13=1", "D15="};
        QTest::newRow("23 electricity: a single person of bracket 11")
            << "Anexa23_Electrica.xls"
            << "Anexa23" << QStringList{"N30=1", "O30=1", "O33=1"};
        QTest::newRow("23 solid fuel: in no bracket") << "Anexa23_Lemne.xls"
                                                      << "Anexa23" << QStringList{"O33=0"};
        // annex 24: by the month of payment, one after the month of the aid
        QTest::newRow("24 gas: December to April")
            << "Anexa24_Gaz.xls"
            << "Anexa24" << QStringList{"D31=10", "D9=10", "D11=10", "D13=10", "D15=10", "D29="};
        QTest::newRow("24 electricity: November's paid in December")
            << "Anexa24_Electrica.xls"
            << "Anexa24" << QStringList{"N32=30", "N30="};
        // annex 25: heating aid and gas supplement of one supplier in one row
        QTest::newRow("25: the supplier's sum")
            << "Anexa25_E.ON.xls"
            << "Anexa25" << QStringList{"B10=ANTON ANA", "D10=260", "D11=260", "A11="};
        QTest::newRow("25: an empty supplier") << "Anexa25_.xls"
                                               << "Anexa25" << QStringList{"B10=IONESCU ION", "D10=250"};
        // the supplement lists of the working month
        QTest::newRow("15: gas in March") << "Anexa15.xls"
                                          << "" << QStringList{"B11=ANTON ANA"};
    }
    void season() {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(QStringList, cells);
        const Package& p = m_package;
        QVERIFY2(p.csv.contains(file), qPrintable(p.csv.keys().join(' ')));
        const QMap<QString, QString>& sheets = p.csv[file];
        const QString csv = sheet.isEmpty() ? sheets.first() : sheets.value(sheet);
        QVERIFY2(!csv.isEmpty(), qPrintable(sheets.keys().join(' ')));
        for (const QString& c : cells) {
            const QString address = c.section(QLatin1Char('='), 0, 0);
            QCOMPARE(address + QLatin1Char('=') + cell(csv, address), c);
        }
    }

    // The whole package: its files in order, nothing for a kind without beneficiaries (thermal),
    // the annexes of the data folder without their notes, the scratch files gone.
    void files() {
        const test::ExportsFixture& f = *m_season;
        const Package& p = m_package;
        QStringList names;
        for (const QString& path : p.report.files)
            names << QFileInfo(path).fileName();
        QCOMPARE(names, QStringList({"Anexa2_21.xls", "Anexa22.xls", "Anexa14.xls", "Anexa17.xls",
                                     "Anexa16.xls", "Anexa15.xls", "Anexa23_Lemne.xls", "Anexa23_Gaz.xls",
                                     "Anexa23_Electrica.xls", "Anexa24_Lemne.xls", "Anexa24_Gaz.xls",
                                     "Anexa24_Electrica.xls", "Anexa25_.xls", "Anexa25_E.ON.xls"}));
        QCOMPARE(QDir(f.dir.filePath(QStringLiteral("out/GAZ_AJPIS"))).entryList(QDir::Files).size(),
                 names.size());
        QCOMPARE(p.csv.value(QStringLiteral("Anexa2_21.xls")).keys(),
                 QStringList({"1luna", "2luni", "3luni", "4luni", "5luni", "RapStat"}));
        QCOMPARE(p.csv.value(QStringLiteral("Anexa15.xls")).size(), 1);
        // nothing left of the placeholders
        for (auto file = p.csv.begin(); file != p.csv.end(); ++file)
            for (const QString& csv : file.value())
                QVERIFY2(!csv.contains(QStringLiteral("[")) && !csv.contains(QStringLiteral("#DBF")),
                         qPrintable(file.key()));
        QVERIFY(QDir(f.ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa"))
                    .entryList(QDir::Files | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(!f.ctx.db->isAttached(QStringLiteral("NrData")));
    }

    // The package's own annexes 23 and 24 are the files the adding-up window takes: it knows them
    // by the number ending their cell O1, and refuses one of the other kind.
    void ownAnnexesAddUp() {
        const test::ExportsFixture& f = *m_season;
        const QString dir = f.dir.filePath(QStringLiteral("out/GAZ_AJPIS/"));
        const QString root = f.ctx.folders.scratchRoot;
        for (const int n : {23, 24}) {
            const QString prefix = dir + QStringLiteral("Anexa%1_").arg(n);
            QCOMPARE(AnnexList::annexNumberOf(root, prefix + QStringLiteral("Gaz.xls")), n);
            AnnexList list(n);
            QCOMPARE(list.add(root, prefix + QStringLiteral("Gaz.xls")), QString());
            QCOMPARE(list.add(root, prefix + QStringLiteral("Electrica.xls")), QString());
            QCOMPARE(list.add(root, dir + QStringLiteral("Anexa%1_Lemne.xls").arg(47 - n)),
                     QStringLiteral("Anexa aleasa NU este o Anexa %1!").arg(n));
            QVERIFY(list.canSum());
        }
    }

    // Two Januaries in a period of 17 months: the later replaces the earlier in annexes 23 and 24.
    void longerThanAYear() {
        test::ExportsFixture f;
        copyDataFolderTemplates(f);
        ::season(f);
        const QVariantMap gas{{"SUMAG", 10}, {"FURNG", "E.ON"}};
        household(f, QStringLiteral("JIANU ION"), 2, {100}, 3, 250, gas, 2026 * 12);
        household(f, QStringLiteral("LUCA ION"), 3, {100}, 3, 250, gas, 2026 * 12);
        const Package p = make(f, QDate(2025, 11, 1), QDate(2027, 3, 31));
        // January 2026 had two families, January 2027 one
        QCOMPARE(
            cell(p.csv[QStringLiteral("Anexa23_Gaz.xls")][QStringLiteral("Anexa23")], QStringLiteral("D9")),
            QStringLiteral("1"));
        // paid in February: 20 for January 2026, then 10 for January 2027
        QCOMPARE(
            cell(p.csv[QStringLiteral("Anexa24_Gaz.xls")][QStringLiteral("Anexa24")], QStringLiteral("D11")),
            QStringLiteral("10"));
    }

    // A folder there before is replaced only when asked; a refused replacement changes nothing.
    void earlierFolder() {
        test::ExportsFixture f;
        copyDataFolderTemplates(f);
        ::season(f);
        const QString folder = f.dir.filePath(QStringLiteral("out/GAZ_AJPIS"));
        QDir().mkpath(folder);
        QFile old(folder + QStringLiteral("/vechi.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        AjpisRequest r{QDate(2026, 11, 1), QDate(2027, 3, 31), f.dir.filePath(QStringLiteral("out")), false};
        NullProgress progress;
        const AjpisReport first = writeAjpisReport(f.ctx, r, progress);
        QCOMPARE(first.outcome, AjpisReport::Outcome::FolderExists);
        QCOMPARE(first.folder, QDir::toNativeSeparators(folder));
        QVERIFY(old.exists());
        r.replace = true;
        QCOMPARE(writeAjpisReport(f.ctx, r, progress).outcome, AjpisReport::Outcome::Written);
        QVERIFY(!old.exists());
    }

    // The data set's folder is never taken for the report's.
    void dataFolderNotReplaced() {
        test::ExportsFixture f;
        ::season(f);
        const QString data = f.ctx.folders.data;
        AjpisRequest r{QDate(2026, 11, 1), QDate(2027, 3, 31), QFileInfo(data).absolutePath(), true};
        f.ctx.folders.data = QFileInfo(data).absolutePath() + QStringLiteral("/GAZ_AJPIS");
        QVERIFY(QDir().rename(data, f.ctx.folders.data));
        f.ctx.db->detachAll();
        f.ctx.db->attachFolder(f.ctx.folders.data);
        NullProgress progress;
        QCOMPARE(writeAjpisReport(f.ctx, r, progress).outcome, AjpisReport::Outcome::FolderNotReplaced);
        QVERIFY(QFileInfo::exists(f.ctx.tablePath(QStringLiteral("Cereri"))));
    }

    // A missing template of the data folder: its annex is not made, the rest is, and it is told.
    void missingTemplate() {
        test::ExportsFixture f;
        copyDataFolderTemplates(f);
        QFile::remove(f.ctx.folders.data + QStringLiteral("/Anexa16.xls"));
        ::season(f);
        const Package p = make(f, QDate(2026, 11, 1), QDate(2027, 3, 31));
        QCOMPARE(p.report.missing.size(), 1);
        QVERIFY(p.report.missing[0].endsWith(QStringLiteral("Anexa16.xls")));
        QVERIFY(!p.csv.contains(QStringLiteral("Anexa16.xls")));
        QVERIFY(p.csv.contains(QStringLiteral("Anexa15.xls")));
        QCOMPARE(AjpisReport::missingText(p.report.missing),
                 QStringLiteral("\rNu exista modelul ") + p.report.missing[0] + QStringLiteral("!"));
    }

    // A package that fails half-way (the town hall's annex 15 is no workbook) takes its folder
    // away again, with the decision table and the scratch files: nothing looks like a package.
    void failsHalfWay() {
        test::ExportsFixture f;
        copyDataFolderTemplates(f);
        QFile broken(f.ctx.folders.data + QStringLiteral("/Anexa15.xls"));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a workbook");
        broken.close();
        ::season(f);
        AjpisRequest r{QDate(2026, 11, 1), QDate(2027, 3, 31), f.dir.filePath(QStringLiteral("out")), false};
        QDir().mkpath(r.chosenFolder);
        NullProgress progress;
        QVERIFY_THROWS_EXCEPTION(std::exception, writeAjpisReport(f.ctx, r, progress));
        QVERIFY(!QFileInfo::exists(r.chosenFolder + QStringLiteral("/GAZ_AJPIS")));
        QVERIFY(!f.ctx.db->isAttached(QStringLiteral("NrData")));
        QVERIFY(QDir(f.ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa"))
                    .entryList(QDir::Files | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    void supplierFileNames_data() {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "ENGIE ROMANIA SA"
                               << "Anexa25_ENGIE ROMANIA SA.xls";
        QTest::newRow("empty") << ""
                               << "Anexa25_.xls";
        QTest::newRow("separators") << "A/B\\C"
                                    << "Anexa25_A_B_C.xls";
        QTest::newRow("signs Windows refuses") << "X:Y*?\"<>|"
                                               << "Anexa25_X_Y______.xls";
        QTest::newRow("dots stay") << "E.ON"
                                   << "Anexa25_E.ON.xls";
    }
    void supplierFileNames() {
        QFETCH(QString, supplier);
        QFETCH(QString, file);
        QCOMPARE(annex25FileName(supplier), file);
    }
};

QTEST_GUILESS_MAIN(AjpisTest)
#include "AjpisTest.moc"
