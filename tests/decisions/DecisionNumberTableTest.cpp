// The decision-number table the reports print their decision column from: its text per
// application over every month, the layout peers read, and the scratch file's lifetime.

#include "DecisionsFixture.h"

#include "register/DecisionNumberTable.h"
#include "store/dbf/DbfTable.h"

#include <QDir>
#include <QTest>

using namespace fx;
using fx::test::DecisionsFixture;
using fx::test::kMonth;
using fx::test::kOtherMonth;

namespace {

// Gives the names of the .dbf files left in the scratch subfolder, so a leak shows up as a
// non-empty list without knowing the file's name. A subfolder that does not exist also gives an
// empty list.
QStringList scratchTables(const DecisionsFixture& f) {
    return QDir(f.ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa"))
        .entryList({QStringLiteral("*.dbf")}, QDir::Files);
}

} // namespace

class DecisionNumberTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows cover both parts present, both missing and each one missing alone. A null QDate
    // stands for a blank DATADISP.
    void texts_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("number and date") << "123" << QDate(2023, 11, 15) << "123/15.11.2023";
        QTest::newRow("one-digit day and month") << "7" << QDate(2024, 1, 3) << "7/03.01.2024";
        // The longest case: 16 digits, the slash and the 10 characters of the date make 27, the
        // full width of the NR_DISP column checked in everyMonthAndTheLayout().
        QTest::newRow("sixteen digits")
            << "1234567890123456" << QDate(2023, 12, 31) << "1234567890123456/31.12.2023";
        QTest::newRow("not numbered, not dated") << "" << QDate() << "";
        QTest::newRow("numbered, not dated") << "45" << QDate() << "45";
        // The slash belongs to the date: it stays when only the number is missing, and goes when
        // the date is missing, as in "45" above.
        QTest::newRow("dated, not numbered") << "" << QDate(2023, 11, 15) << "/15.11.2023";
    }
    void texts() {
        QFETCH(QString, number);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        DecisionsFixture f;
        const qint64 nrcrt =
            f.addApplication({{QStringLiteral("NR_DISP"), number},
                              {QStringLiteral("DATADISP"), date.isValid() ? QVariant(date) : QVariant()}});
        // Has to outlive the query below, because its destructor detaches NrData and deletes the
        // file.
        DecisionNumberTable t(*f.ctx.db, f.ctx.folders.scratchRoot);
        const sql::Result r = f.ctx.db->query(QStringLiteral(
            "SELECT c.NRCRT, d.NRD, d.DATAD, d.NR_DISP FROM Cereri c JOIN NrData d ON d.NRCRT = c.NRCRT"));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][0].toLongLong(), nrcrt);
        QCOMPARE(r.rows[0][1].toString(), number);
        // DATAD comes back from SQL as ISO text, 2023-11-15 for the first row, and a blank date as
        // an empty string. Only NR_DISP has the day.month.year form.
        QCOMPARE(r.rows[0][2].toString(), date.isValid() ? date.toString(Qt::ISODate) : QString());
        QCOMPARE(r.rows[0][3].toString(), text);
    }

    // Every row of every month gets its own row, so that a report of any month joins on NRCRT; the
    // columns are those the reports and the exports name.
    void everyMonthAndTheLayout() {
        DecisionsFixture f;
        // Odd numbers go to the working month and even ones to the month before, so 102 and 104
        // are what the join on kOtherMonth must find, while the table itself holds all five.
        for (int i = 1; i <= 5; ++i)
            f.addApplication({{QStringLiteral("NR_DISP"), QString::number(100 + i)},
                              {QStringLiteral("DATADISP"), QDate(2026, 12, i)}},
                             i % 2 ? kMonth : kOtherMonth);
        DecisionNumberTable t(*f.ctx.db, f.ctx.folders.scratchRoot);
        QCOMPARE(t.name(), QStringLiteral("NrData"));
        QCOMPARE(f.ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM NrData")).toInt(), 5);
        QCOMPARE(f.ctx.db
                     ->query(QStringLiteral("SELECT group_concat(d.NR_DISP, ' ') FROM Cereri c JOIN NrData d "
                                            "ON d.NRCRT = c.NRCRT WHERE c.LUNACRT = ? ORDER BY c.NRCRT"),
                             {kOtherMonth})
                     .rows[0][0]
                     .toString(),
                 QStringLiteral("102/02.12.2026 104/04.12.2026"));

        // Read straight from disk rather than through SQL, while t is still alive and the file
        // still there.
        const dbf::DbfTable file = dbf::DbfTable::open(t.path());
        QStringList layout;
        for (const dbf::FieldDef& d : file.fields())
            layout << QStringLiteral("%1 %2 %3.%4")
                          .arg(d.name)
                          .arg(QChar::fromLatin1(d.type))
                          .arg(d.width)
                          .arg(d.decimals);
        QCOMPARE(layout.join(QLatin1String(", ")),
                 QStringLiteral("NRCRT N 12.0, NRD C 16.0, DATAD D 8.0, NR_DISP C 27.0"));
    }

    void lifetime() {
        DecisionsFixture f;
        f.addApplication({{QStringLiteral("NR_DISP"), QStringLiteral("1")}});
        QString path;
        {
            // The inner block ends t's life before the checks that follow; the path is copied out
            // because t cannot be asked for it afterwards.
            DecisionNumberTable t(*f.ctx.db, f.ctx.folders.scratchRoot);
            path = t.path();
            QVERIFY(QFile::exists(path));
            QVERIFY(f.ctx.db->isAttached(QStringLiteral("NrData")));
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(!f.ctx.db->isAttached(QStringLiteral("NrData")));

        // the bare file is the caller's
        const QString bare = makeDecisionNumberTable(*f.ctx.db, f.ctx.folders.scratchRoot);
        QCOMPARE(dbf::DbfTable::open(bare).recordCount(), 1);
        QVERIFY(!f.ctx.db->isAttached(QStringLiteral("NrData")));
        // The file must go here, or the last check of this test would find it in the scratch
        // folder.
        QVERIFY(QFile::remove(bare));

        // a failure half-way leaves no file behind
        f.ctx.db->detach(QStringLiteral("Cereri"));
        // With Cereri detached the source of the rows is gone. C++ runs no destructor for an
        // object whose constructor throws, so the file has to be removed while the construction
        // itself unwinds.
        QVERIFY_THROWS_EXCEPTION(sql::Error, DecisionNumberTable(*f.ctx.db, f.ctx.folders.scratchRoot));
        QCOMPARE(scratchTables(f), QStringList());
    }
};

// A core application without a GUI is enough, since nothing here creates a widget.
QTEST_GUILESS_MAIN(DecisionNumberTableTest)
#include "DecisionNumberTableTest.moc"
