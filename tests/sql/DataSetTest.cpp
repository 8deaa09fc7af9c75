// The made-up data sets: the program's exact table layouts and data that hang together, so that
// benchmarks and demonstrations exercise what the program will find in a real data folder.

#include "store/ApplicationRecord.h"
#include "store/DataSetGenerator.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// Renders a table's columns in file order as name, type letter and width, with the decimals added
// only when they are not zero: a ten-wide amount with two decimals gives "TVENIT N10,2", a whole
// number "NRCRT N12". One string comparison therefore catches a column that is missing, moved,
// renamed or resized.
QString layout(const QString& path) {
    dbf::DbfTable t = dbf::DbfTable::open(path);
    QStringList parts;
    for (const dbf::FieldDef& f : t.fields()) {
        QString p = f.name + QLatin1Char(' ') + QLatin1Char(f.type) + QString::number(f.width);
        if (f.decimals) p += QLatin1Char(',') + QString::number(f.decimals);
        parts << p;
    }
    return parts.join(QLatin1Char(' '));
}

// Recomputes the check digit independently of the generator. Each of the first twelve digits is
// multiplied by the weight in the same place; the sum modulo 11 is the check digit, with 10
// written as 1. For the first sample code below the sum is 181, and 181 % 11 = 5, its last digit.
bool validCnp(const QString& cnp) {
    if (cnp.size() != 13) return false;
    static const char w[] = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!cnp.at(i).isDigit()) return false;
        sum += (cnp.at(i).unicode() - '0') * (w[i] - '0');
    }
    // The result lies between 0 and 9, so the thirteenth character needs no digit test of its own:
    // nothing but the right digit can equal it.
    const int check = sum % 11 == 10 ? 1 : sum % 11;
    // A first digit of 5 or more puts the two-digit year in the 2000s, a lower one in the 1900s.
    // QDate turns an impossible month or day into an invalid date, which the return below rejects.
    const QDate born(((cnp.at(0).unicode() - '0') >= 5 ? 2000 : 1900) + cnp.mid(1, 2).toInt(),
                     cnp.mid(3, 2).toInt(), cnp.mid(5, 2).toInt());
    const int county = cnp.mid(7, 2).toInt();
    return check == cnp.at(12).unicode() - '0' && born.isValid() &&
           ((county >= 1 && county <= 46) || county == 51 || county == 52);
}

} // namespace

class DataSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void personalCodesHaveTheirCheckDigit_data() {
        QTest::addColumn<QString>("expected");
        // The samples start with 1, 2, 5 and 6, so both century branches and both values of the
        // odd-digit flag are used. The third has a sum of 308, which 11 divides evenly, and so
        // ends in 0.
        for (const char* c : {"1070504429315", "2700116065277", "1920822296090", "1790917411179",
                              "2850315120013", "6010224700019", "5010101701235", "1851231400018"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    // Takes the expected code apart and has the generator put it together again. The check digit
    // is not passed in, so a match proves it was computed. The part 001 arrives as the number 1,
    // so the generator must also restore the leading zeros.
    void personalCodesHaveTheirCheckDigit() {
        QFETCH(QString, expected);
        const int s = expected.left(1).toInt();
        const int year = (s >= 5 ? 2000 : 1900) + expected.mid(1, 2).toInt();
        QCOMPARE(DataSetGenerator::cnp(year, expected.mid(3, 2).toInt(), expected.mid(5, 2).toInt(),
                                       s % 2 == 1, expected.mid(7, 2).toInt(), expected.mid(9, 3).toInt()),
                 expected);
    }

    // Writes the whole set to a temporary folder, checks the raw column layouts first, then asks
    // for contradictions in SQL: most queries count the rows that break a rule and expect 0. The
    // settings and the month list are compared with the tables at the end.
    void demoSetHangsTogether() {
        QTemporaryDir dir;
        const auto counts = DataSetGenerator::writeDemo(dir.path());
        QCOMPARE(
            layout(dir.filePath(QStringLiteral("Cereri.dbf"))),
            QStringLiteral(
                "NRCRT N12 LUNADEC N10 LUNACRT N10 SUBSEMN C32 CNP C13 LOCALIT C60 ADRESA C60 NR_MEMBRI N5 "
                "TVENIT N10,2 VENITM N10,2 L416 C1 ASF C1 CUAJUT C1 SUMAL N10,2 TITG C32 CNPG C13 FURNG C60 "
                "CODCLG C40 PODG C40 SUMAG N10,2 TITE C32 CNPE C13 FURNE C60 CODCLE C40 PODE C40 SUMAE N10,2 "
                "TITT C32 CNPT C13 FURNT C60 CODCLT C40 SUMAT N10,2 CUANTUM N10,2 NR_LUNI N5 TOTAL N10,2 "
                "NR_DISP C16 NR_CERE N10 DATACERE D8 DATADISP D8 STATUT C10 CUMODIF C1 MOTIVR C80 STCIV C2 "
                "SITSCOL C2 NRCAM N6 ASIG C1 COPII14 N6 COPII18 N6 SITPROF C24"));
        QCOMPARE(layout(dir.filePath(QStringLiteral("Oameni.dbf"))),
                 QStringLiteral("NROM N10 NRCRT N12 TITULAR C32 CNP C13 VENIT N10,2 CALITATE C12"));
        QCOMPARE(layout(dir.filePath(QStringLiteral("Log.dbf"))),
                 QStringLiteral("IDLOG N10 DATAL D8 ORA C12 ACTIUNE C120 UTILIZATOR C16"));

        sql::Database db;
        db.attachFolder(dir.path());
        auto count = [&](const char* sql) { return db.scalar(QString::fromUtf8(sql)).toLongLong(); };
        QCOMPARE(count("SELECT COUNT(*) FROM Cereri"), counts.cereri);
        QCOMPARE(count("SELECT COUNT(*) FROM Oameni"), counts.oameni);
        // A month is stored as year * 12 + month - 1, so November 2026 is 24312 + 10 = 24322 and
        // December is 24323. Exactly these two months may occur, each with more than 100 rows.
        QCOMPARE(db.query(QStringLiteral("SELECT LUNACRT, COUNT(*) > 100 FROM Cereri GROUP BY 1")).rows,
                 (QList<QVariantList>{{qlonglong(2026 * 12 + 10), qlonglong(1)},
                                      {qlonglong(2026 * 12 + 11), qlonglong(1)}}));
        // most households of December continue November's (the roll-over), with their members
        QVERIFY(count("SELECT COUNT(*) FROM Cereri d JOIN Cereri n ON n.CNP = d.CNP AND n.LUNACRT = 24322 "
                      "WHERE d.LUNACRT = 24323") > 200);
        QCOMPARE(count("SELECT COUNT(*) FROM Oameni o WHERE NOT EXISTS (SELECT 1 FROM Cereri c WHERE c.NRCRT "
                       "= o.NRCRT)"),
                 0);
        QCOMPARE(count("SELECT COUNT(*) FROM Cereri c WHERE NR_MEMBRI <> (SELECT COUNT(*) FROM Oameni o "
                       "WHERE o.NRCRT = c.NRCRT)"),
                 0);
        // IS NOT is needed here instead of <>: without a matching member the subquery gives NULL,
        // a <> comparison with it would be NULL too, and the row would escape the count.
        QCOMPARE(count("SELECT COUNT(*) FROM Cereri c WHERE SUBSEMN IS NOT (SELECT TITULAR FROM Oameni o "
                       "WHERE o.NRCRT = c.NRCRT AND CALITATE = 'beneficiar')"),
                 0);
        // The tolerances leave room for amounts kept with two decimals: 1000 shared by 3 is stored
        // as 333.33, which is 0.0033 away from the exact quotient and still under 0.006.
        QCOMPARE(
            count("SELECT COUNT(*) FROM Cereri c WHERE abs(TVENIT - (SELECT SUM(VENIT) FROM Oameni o WHERE "
                  "o.NRCRT = c.NRCRT)) > 0.011 "
                  "OR abs(VENITM - TVENIT / NR_MEMBRI) > 0.006 OR abs(TOTAL - NR_LUNI * CUANTUM) > 0.001"),
            0);
        // the aid follows the bracket table, for approved households with gas heating only
        QCOMPARE(count("SELECT COUNT(*) FROM Cereri WHERE CUAJUT = 'X' AND STATUT IN ('APROBAT', "
                       "'MODIFICAT') AND NOT ("
                       "(NR_MEMBRI = 1 AND VENITM > 1386 AND VENITM <= 2053 AND CUANTUM = 25) OR "
                       "CUANTUM = (CASE WHEN TVENIT / NR_MEMBRI <= 200 THEN 250 WHEN TVENIT / NR_MEMBRI <= "
                       "320 THEN 225 "
                       "WHEN TVENIT / NR_MEMBRI <= 440 THEN 200 WHEN TVENIT / NR_MEMBRI <= 560 THEN 175 WHEN "
                       "TVENIT / NR_MEMBRI <= 680 THEN 150 "
                       "WHEN TVENIT / NR_MEMBRI <= 920 THEN 125 WHEN TVENIT / NR_MEMBRI <= 1040 THEN 100 "
                       "WHEN TVENIT / NR_MEMBRI <= 1160 THEN 75 "
                       "WHEN TVENIT / NR_MEMBRI <= 1280 THEN 50 WHEN TVENIT / NR_MEMBRI <= 1386 THEN 25 ELSE "
                       "0 END))"),
                 0);
        QCOMPARE(count("SELECT COUNT(*) FROM Cereri WHERE STATUT IN ('INCETAT', 'RESPINS') AND (CUANTUM + "
                       "SUMAL + SUMAG + SUMAE + SUMAT > 0 OR MOTIVR = '')"),
                 0);
        // Each status has to occur at least once, otherwise the checks above that select by status
        // could pass over no rows.
        for (const char* status : {"APROBAT", "MODIFICAT", "INCETAT", "RESPINS"})
            QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE STATUT = '%1'")
                               .arg(QLatin1String(status))
                               .toUtf8()) > 0,
                     status);
        QVERIFY(
            count("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN GLOB '*[ŞŢĂÎÂ]*' OR LOCALIT GLOB '*[ŞŢĂÎÂ]*'") >
            0);
        // the coded columns hold the codes of the window's lists, so the window shows them
        for (const auto& [column, codes] :
             {std::pair{"STCIV", &civilStatusCodes()}, {"SITSCOL", &schoolingCodes()}}) {
            QStringList listed;
            for (const CodeText& c : *codes)
                listed << c.code;
            const auto used =
                db.query(QStringLiteral("SELECT DISTINCT %1 FROM Cereri").arg(QLatin1String(column)));
            // At least two different codes must be in use, so that a column filled with one
            // constant does not pass.
            QVERIFY(used.rows.size() > 1);
            for (const QVariantList& v : used.rows)
                QVERIFY2(listed.contains(v[0].toString()),
                         qPrintable(QLatin1String(column) + u' ' + v[0].toString()));
        }
        // UNION drops duplicates, so a code found in both tables is checked once. The callback
        // returns bool, and QVERIFY's bare return would not compile in it, hence qFatal, which
        // ends the run.
        db.forEach(QStringLiteral("SELECT CNP FROM Cereri UNION SELECT CNP FROM Oameni"), {},
                   [&](const sql::Row& row) {
                       if (!validCnp(row.value(0).toString()))
                           qFatal("invalid personal code %s", qPrintable(row.value(0).toString()));
                       return true;
                   });

        IniFile ini(dir.filePath(QStringLiteral("Fornixa.set")));
        QCOMPARE(ini.readText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")),
                 QStringLiteral("12.2026"));
        QCOMPARE(ini.readText(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA")),
                 QStringLiteral("PĂDURENI"));
        // readNumber gives numbers in ten-thousandths, so 320 is read as 3200000. The value is
        // also the second income limit of the bracket query above.
        QCOMPARE(ini.readNumber(QStringLiteral("SETARI"), QStringLiteral("Lim2")), 320 * 10000);
        // The INDEX section holds the next number to hand out, one above the highest in use. The
        // division by 10000 undoes the scaling of readNumber. The same rule is checked for the
        // other two counters.
        QCOMPARE(ini.readNumber(QStringLiteral("INDEX"), QStringLiteral("NRCRT")) / 10000,
                 count("SELECT MAX(NRCRT) FROM Cereri") + 1);
        QCOMPARE(ini.readNumber(QStringLiteral("INDEX"), QStringLiteral("NROM")) / 10000,
                 count("SELECT MAX(NROM) FROM Oameni") + 1);
        QCOMPARE(ini.readNumber(QStringLiteral("INDEX"), QStringLiteral("IDLOG")) / 10000,
                 count("SELECT MAX(IDLOG) FROM Log") + 1);
        QFile months(dir.filePath(QStringLiteral("Luni.lst")));
        QVERIFY(months.open(QIODevice::ReadOnly));
        QCOMPARE(months.readAll(), QByteArray("12.2026\r\n11.2026\r\n"));
    }
};

QTEST_GUILESS_MAIN(DataSetTest)
#include "DataSetTest.moc"
