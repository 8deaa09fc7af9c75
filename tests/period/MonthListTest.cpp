// The month list file, the rules for new months and payment years, and the deletion of a month
// with its applications and their members.

#include "register/MonthList.h"
#include "base/Months.h"
#include "store/CoreTables.h"
#include "store/DataStore.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using dbf::DbfTable;

namespace {

// Opened without the Text flag, so CR LF reaches the comparison unchanged. A file that can't be
// opened reads as empty and so fails against expected content.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY marks the test as failed but returns only from this helper, not from its
// caller. The file is closed on return, so the bytes are on disk for the next read.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// The tests that touch the disk each make their own temporary folder, so no list or table carries
// over from one test or data row to the next.
class MonthListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A missing file and an empty list are one state: reading without a file gives no value, and
    // writing an empty list removes the file rather than leaving one of zero bytes.
    void fileFormat() {
        QTemporaryDir dir;
        QVERIFY(!readMonthList(dir.path()));
        QVERIFY(writeMonthList(dir.path(), {QStringLiteral("12.2026"), QStringLiteral("11.2026")}));
        QCOMPARE(bytesOf(dir.filePath(QStringLiteral("Luni.lst"))), QByteArray("12.2026\r\n11.2026\r\n"));
        QCOMPARE(readMonthList(dir.path()),
                 (QStringList{QStringLiteral("12.2026"), QStringLiteral("11.2026")}));
        QVERIFY(writeMonthList(dir.path(), {}));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Luni.lst"))));
        QVERIFY(writeMonthList(dir.path(), {})); // nothing to delete is fine too
    }

    // A list written by hand or on another system: bare LF, blanks around, empty lines; and a
    // file name in other letters, kept when the list is written again.
    void foreignListFile() {
        QTemporaryDir dir;
        // The last month has no line end and must still be read; the two empty lines must not turn
        // into months.
        writeBytes(dir.filePath(QStringLiteral("LUNI.LST")), "01.2027\n\n 12.2026 \r\n\r\n11.2026");
        QCOMPARE(readMonthList(dir.path()), (QStringList{QStringLiteral("01.2027"), QStringLiteral("12.2026"),
                                                         QStringLiteral("11.2026")}));
        QVERIFY(writeMonthList(dir.path(), {QStringLiteral("01.2027")}));
        // Comparing the whole folder listing shows that no second file named Luni.lst appears
        // beside the first where file names are case-sensitive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("LUNI.LST")});
        QCOMPARE(bytesOf(dir.filePath(QStringLiteral("LUNI.LST"))), QByteArray("01.2027\r\n"));
    }

    // The clerk's list written over a file another computer changed since she read it: its
    // additions come first, its deletions stay deleted, hers are kept, none twice.
    void clerksListMergedWithTheFileAsItIsNow_data() {
        // "shown" is the list the clerk saves, "loaded" the file as she read it, "current" the
        // file as it is now, "written" the expected result. Shown against loaded gives her
        // changes; loaded against current gives those made elsewhere.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("written");
        QTest::newRow("nothing changed elsewhere") << "02 01"
                                                   << "01"
                                                   << "01"
                                                   << "02 01";
        // 03 is in current but not in loaded, so it was added elsewhere and goes first; 02 is in
        // shown but not in loaded, so it is her own addition and stays above 01.
        QTest::newRow("a month added elsewhere") << "02 01"
                                                 << "01"
                                                 << "03 01"
                                                 << "03 02 01";
        QTest::newRow("the same month added on both") << "02 01"
                                                      << "01"
                                                      << "02 01"
                                                      << "02 01";
        // 12 was loaded but is gone from current, so it counts as deleted elsewhere and is
        // dropped, although the clerk's list still shows it.
        QTest::newRow("a month deleted elsewhere") << "02 01 12"
                                                   << "01 12"
                                                   << "01"
                                                   << "02 01";
        // With nothing loaded, 01 counts as added elsewhere and 12 as hers, which gives 01 before
        // 12.
        QTest::newRow("no list file when read") << "12"
                                                << ""
                                                << "01"
                                                << "01 12";
    }
    void clerksListMergedWithTheFileAsItIsNow() {
        QFETCH(QString, shown);
        QFETCH(QString, loaded);
        QFETCH(QString, current);
        QFETCH(QString, written);
        // Turns "02 01" into 02.2027 and 01.2027. Skipping empty parts makes an empty text an
        // empty list; otherwise it would become the single entry ".2027".
        const auto months = [](const QString& s) {
            QStringList out;
            for (const QString& m : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                out << m + QStringLiteral(".2027");
            return out;
        };
        QCOMPARE(mergedMonthList(months(shown), months(loaded), months(current)), months(written));
        QTemporaryDir dir;
        // storeMonthList is not handed the current list, so the file must hold it before the call.
        // The merge is then checked twice: in the returned list and in the file read back.
        QVERIFY(writeMonthList(dir.path(), months(current)));
        QCOMPARE(storeMonthList(dir.path(), months(shown), months(loaded)), months(written));
        QCOMPARE(readMonthList(dir.path()).value_or(QStringList()), months(written));
        // No Fornixa.jnl may remain in the folder once the list is stored.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Fornixa.jnl"))));
    }

    // New months go in at the front whatever their date, so 10.2026 ends up above 12.2026. A month
    // already listed is refused and leaves the list as it was.
    void addOnTopOnce() {
        QStringList months{QStringLiteral("11.2026")};
        QCOMPARE(addMonth(months, QStringLiteral("12.2026")), AddMonthResult::Added);
        QCOMPARE(addMonth(months, QStringLiteral("10.2026")), AddMonthResult::Added); // never sorted
        QCOMPARE(addMonth(months, QStringLiteral("11.2026")), AddMonthResult::AlreadyListed);
        QCOMPARE(months, (QStringList{QStringLiteral("10.2026"), QStringLiteral("12.2026"),
                                      QStringLiteral("11.2026")}));
    }

    // A month text is two digits from 01 to 12, a dot and four digits. The refused rows each break
    // one part of that.
    void monthTextsAndYears_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isMonth");
        QTest::newRow("11.2026") << "11.2026" << true;
        QTest::newRow("01.2006") << "01.2006" << true;
        QTest::newRow("1.2026") << "1.2026" << false;
        QTest::newRow("13.2026") << "13.2026" << false;
        QTest::newRow("00.2026") << "00.2026" << false;
        QTest::newRow("11/2026") << "11/2026" << false;
        QTest::newRow("11.26") << "11.26" << false;
        // This has the right length and its dot in the right place, and a plain number conversion
        // would take "+1" as 1, so the characters themselves have to be checked.
        QTest::newRow("+1.2026") << "+1.2026" << false;
        QTest::newRow("11.20266") << "11.20266" << false;
        QTest::newRow("empty") << "" << false;
    }
    void monthTextsAndYears() {
        QFETCH(QString, text);
        QFETCH(bool, isMonth);
        QCOMPARE(Month::parse(text).isValid(), isMonth);
        // A valid month gives back exactly the text it was parsed from; an invalid one gives an
        // empty text.
        QCOMPARE(Month::parse(text).text(), isMonth ? text : QString());
    }

    // The working month of the data-set file is read once: a text that is not a month text is no
    // month for the label and for every operation alike.
    void workingMonthReadOnce_data() { monthTextsAndYears_data(); }
    void workingMonthReadOnce() {
        QFETCH(QString, text);
        QFETCH(bool, isMonth);
        QTemporaryDir dir;
        test::ScriptedPrompts prompts;
        test::TestContext t(dir.path(), prompts);
        t.ctx.files.writeDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), text);
        // The load comes after the write so that the three getters below answer from the new text.
        // For a text that is no month they must agree: invalid, empty and code 0.
        t.ctx.loadWorkingMonth();
        QCOMPARE(t.ctx.month().isValid(), isMonth);
        QCOMPARE(t.ctx.workingMonth(), isMonth ? text : QString());
        QCOMPARE(t.ctx.workingMonthCode(), isMonth ? monthCode(text) : 0);
    }

    // The edges on both sides, with 2026 as the second argument: new months run from 2006 to one
    // year past it, payment years from 2010 to that year itself.
    void yearBounds() {
        QVERIFY(!isNewMonthYear(2005, 2026));
        QVERIFY(isNewMonthYear(2006, 2026));
        QVERIFY(isNewMonthYear(2027, 2026));
        QVERIFY(!isNewMonthYear(2028, 2026));
        QVERIFY(!isPaymentYear(2009, 2026));
        QVERIFY(isPaymentYear(2010, 2026));
        QVERIFY(isPaymentYear(2026, 2026));
        QVERIFY(!isPaymentYear(2027, 2026));
    }

    void heatingSeason() {
        QCOMPARE(heatingSeasonMonthNames(),
                 (QStringList{"Noiembrie", "Decembrie", "Ianuarie", "Februarie", "Martie"}));
        QStringList numbers;
        // The index follows the season across the turn of the year, in the order of the names
        // above: 0 is "11" and 2 is "01". The leading zero is kept, as month texts need it; index
        // 5 is past the end and gives an empty text.
        for (int i = 0; i < 5; ++i)
            numbers << heatingSeasonMonthNumber(i);
        QCOMPARE(numbers, (QStringList{"11", "12", "01", "02", "03"}));
        QVERIFY(heatingSeasonMonthNumber(5).isEmpty());
        QCOMPARE(yearMonthNames().size(), 12);
        QCOMPARE(yearMonthNames().first(), QStringLiteral("Ianuarie"));
        QCOMPARE(yearMonthNames().last(), QStringLiteral("Decembrie"));
    }

    // Three months of applications with their members, and a member whose application is gone:
    // deleting the middle month removes exactly its applications and their members.
    void deleteMonthWithItsRows() {
        QTemporaryDir dir;
        ensureCoreTables(dir.path());
        {
            // The inner block closes both tables, opened for writing, before the database attaches
            // the folder.
            DbfTable c =
                DbfTable::open(dir.filePath(QStringLiteral("Cereri.dbf")), DbfTable::Mode::ReadWrite);
            DbfTable o =
                DbfTable::open(dir.filePath(QStringLiteral("Oameni.dbf")), DbfTable::Mode::ReadWrite);
            qint64 nrom = 0;
            const QStringList months{QStringLiteral("10.2026"), QStringLiteral("11.2026"),
                                     QStringLiteral("12.2026")};
            // i % 3 deals the months out in turn: applications 1, 4 and 7 get 10.2026; 2, 5 and 8
            // get 11.2026; 3, 6 and 9 get 12.2026. A month's records therefore lie apart in the
            // file, and each application has two members.
            for (int i = 0; i < 9; ++i) {
                c.append(QVariantMap{{QStringLiteral("NRCRT"), i + 1},
                                     {QStringLiteral("LUNACRT"), monthCode(months[i % 3])}});
                for (int m = 0; m < 2; ++m)
                    o.append(QVariantMap{{QStringLiteral("NROM"), ++nrom}, {QStringLiteral("NRCRT"), i + 1}});
            }
            o.append(
                QVariantMap{{QStringLiteral("NROM"), ++nrom}, {QStringLiteral("NRCRT"), 500}}); // an orphan
        }
        // The store keeps to the same database object, which is declared first and so is destroyed
        // after it.
        sql::Database db;
        db.attachFolder(dir.path());
        DataStore store(dir.path(), dir.path(), &db);
        store.setOperatorText(QStringLiteral("TEST - clerk"));
        QVERIFY(writeMonthList(
            dir.path(), {QStringLiteral("12.2026"), QStringLiteral("11.2026"), QStringLiteral("10.2026")}));

        const MonthDeletion d = deleteMonth(*readMonthList(dir.path()), QStringLiteral("11.2026"), dir.path(),
                                            db, [&](const QString& t) { store.writeAction(t); });
        // Applications 2, 5 and 8 go, with two members each, which makes 3 and 6. The working
        // month handed back is 12.2026, the first of the months left.
        QCOMPARE(d.applications, 3);
        QCOMPARE(d.members, 6);
        QVERIFY(d.listWritten);
        QCOMPARE(d.months, (QStringList{QStringLiteral("12.2026"), QStringLiteral("10.2026")}));
        QCOMPARE(d.workingMonth, QStringLiteral("12.2026"));
        QCOMPARE(readMonthList(dir.path()), d.months);
        const auto column = [&](const QString& sql) {
            QList<qint64> v;
            for (const QVariantList& r : db.query(sql).rows)
                v << r[0].toLongLong();
            return v;
        };
        QCOMPARE(column(QStringLiteral("SELECT NRCRT FROM Cereri ORDER BY NRCRT")),
                 (QList<qint64>{1, 3, 4, 6, 7, 9}));
        // DISTINCT folds the two members of each application into one number. 500 has to stay: its
        // application is missing, but it was not one of those deleted here.
        QCOMPARE(column(QStringLiteral("SELECT DISTINCT NRCRT FROM Oameni ORDER BY NRCRT")),
                 (QList<qint64>{1, 3, 4, 6, 7, 9, 500}));
        // The text reaches Log through the callback given to deleteMonth, which passes it to the
        // store.
        QCOMPARE(db.scalar(QStringLiteral("SELECT ACTIUNE FROM Log")).toString(),
                 QStringLiteral("Stergere luna 11.2026."));

        // the last months go too; with the list empty its file goes and no month is left
        deleteMonth(d.months, QStringLiteral("12.2026"), dir.path(), db, [](const QString&) {});
        const MonthDeletion last = deleteMonth({QStringLiteral("10.2026")}, QStringLiteral("10.2026"),
                                               dir.path(), db, [](const QString&) {});
        QVERIFY(last.months.isEmpty());
        QVERIFY(last.workingMonth.isEmpty());
        QVERIFY(!readMonthList(dir.path()));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toInt(), 0);
        // The one member left is the orphan: even with no applications remaining, only members of
        // the deleted applications are removed.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(MonthListTest)
#include "MonthListTest.moc"
