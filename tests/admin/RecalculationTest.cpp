// The recalculation of the working month over a real Cereri table: the amounts row by row, the
// walk (other months untouched, progress, the action log) and a failure part-way, which changes nothing.

#include "register/Recalculation.h"
#include "base/Months.h"
#include "base/Progress.h"
#include "store/CoreTables.h"
#include "store/DataStore.h"
#include "store/SettingsRecord.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"
#include "store/sql/SqlError.h"

#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using dbf::DbfTable;

namespace {

// The walk test puts its foreign rows in the months just before and after this one.
const QString kMonth = QStringLiteral("11.2026");

// Amounts that differ from every default, so that a supplement left at its stored value shows.
SettingsRecord currentSettings() {
    // The rows below store 20, 10, 10 and 30 or 70 as supplements, and none of these equals a
    // setting. The cu amounts keep their defaults unless a test sets them.
    SettingsRecord s;
    s.indL = 21;
    s.indG = 11;
    s.indT = 12;
    s.indE = 33;
    s.indE2 = 77;
    return s;
}

// The test rows fill this by position, so the field order matters: the last four are l, g, e, t,
// with e before t. Row{"APROBAT", 4, 1200, 5, "X", 0, 10, 70, 0} has gas 10 and electricity 70.
// Values left out at the end are 0.
struct Row {
    QString statut;
    int members = 0;
    double income = 0;
    int months = 0;
    QString cuajut;
    double l = 0, g = 0, e = 0, t = 0; // SUMAL, SUMAG, SUMAE, SUMAT
};

// The store receives the address of db, so db is declared before it and outlives it; dir comes
// first because both work on its files.
struct Folder {
    QTemporaryDir dir;
    sql::Database db;
    DataStore store;

    Folder() : store(dir.path(), dir.path(), &db) {
        // The table files must exist before attachFolder looks for them in the folder.
        ensureCoreTables(dir.path());
        db.attachFolder(dir.path());
        store.setOperatorText(QStringLiteral("TEST - clerk"));
    }
    QString cereri() const { return dir.filePath(QStringLiteral("Cereri.dbf")); }

    // One application of the month, with stale amounts that the recalculation has to replace.
    void add(const Row& r, const QString& month = kMonth) {
        // The counter is static and runs on through all tests of the process, so NRCRT does not
        // restart at 1 in a new Folder. The tests therefore find rows by record number.
        static qint64 nrcrt = 0;
        DbfTable t = DbfTable::open(cereri(), DbfTable::Mode::ReadWrite);
        // CUANTUM 999 and TOTAL 9999 match no expected result, so a row that was left alone can be
        // told from one that was recalculated.
        t.append(QVariantMap{{QStringLiteral("NRCRT"), ++nrcrt},
                             {QStringLiteral("LUNACRT"), monthCode(month)},
                             {QStringLiteral("STATUT"), r.statut},
                             {QStringLiteral("NR_MEMBRI"), r.members},
                             {QStringLiteral("TVENIT"), r.income},
                             {QStringLiteral("NR_LUNI"), r.months},
                             {QStringLiteral("CUAJUT"), r.cuajut},
                             {QStringLiteral("SUMAL"), r.l},
                             {QStringLiteral("SUMAG"), r.g},
                             {QStringLiteral("SUMAE"), r.e},
                             {QStringLiteral("SUMAT"), r.t},
                             {QStringLiteral("CUANTUM"), 999},
                             {QStringLiteral("TOTAL"), 9999}});
    }
    QVariantList values(qint64 recNo, const QStringList& columns) const {
        // Reads the file through a handle of its own instead of the SQL connection, so the checks
        // see what was really written to the table. Record numbers start at 1.
        DbfTable t = DbfTable::open(cereri());
        QVariantList v;
        for (const QString& c : columns)
            v << t.value(recNo, c);
        return v;
    }
    QStringList actions() {
        QStringList list;
        for (const QVariantList& r : db.query(QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG")).rows)
            list << r[0].toString();
        return list;
    }
};

// Counts what the walk does with the progress.
class CountingProgress final : public Progress {
public:
    // max stays -1 until begin() is called, and a later setMaximum() is ignored, so the tests see
    // the maximum given at the start.
    void begin(const QString& t, int maximum) override { text = t, max = maximum, ++begun; }
    void setText(const QString&) override {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void step() override { ++steps; }
    void end() override { ++ended; }
    QString text;
    int max = -1, begun = 0, steps = 0, ended = 0;
};

// The order is fixed: rowAmounts reads the values by index, 0 to 2 for the aid and 3 to 6 for the
// supplements.
const QStringList kResultColumns{QStringLiteral("CUAJUT"), QStringLiteral("CUANTUM"), QStringLiteral("TOTAL"),
                                 QStringLiteral("SUMAL"),  QStringLiteral("SUMAG"),   QStringLiteral("SUMAE"),
                                 QStringLiteral("SUMAT")};

} // namespace

// QTest needs this to carry a Row in a data column. It stands at global scope, outside the unnamed
// namespace, as the macro requires.
Q_DECLARE_METATYPE(Row)

class RecalculationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowAmounts_data() {
        QTest::addColumn<Row>("row");
        QTest::addColumn<int>("bracketTwoAmount"); // Cu2 of the table (default 225)
        QTest::addColumn<QString>("cuajut");
        QTest::addColumn<int>("cuantum");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("supplements"); // SUMAL, SUMAG, SUMAE, SUMAT
        const QList<int> none{0, 0, 0, 0};
        // 1200 for 4 members is 300 each, which earns the amount of cu[1], 225; over 5 months the
        // total is 225 x 5 = 1125.
        QTest::newRow("4 members, 1200, APROBAT, 5 months")
            << Row{"APROBAT", 4, 1200, 5, "X"} << 225 << "X" << 225 << 1125 << none;
        QTest::newRow("MODIFICAT as APROBAT")
            << Row{"MODIFICAT", 4, 1200, 5, "X"} << 225 << "X" << 225 << 1125 << none;
        QTest::newRow("RESPINS") << Row{"RESPINS", 4, 1200, 5, "X"} << 225 << "" << 0 << 0 << none;
        QTest::newRow("INCETAT") << Row{"INCETAT", 4, 1200, 5, "X"} << 225 << "" << 0 << 0 << none;
        QTest::newRow("alone with 1500")
            << Row{"APROBAT", 1, 1500, 5, "X"} << 225 << "X" << 25 << 125 << none;
        // The income per member is 1500, as in the row above, but here it earns nothing: the limit
        // for a person alone is higher than for a household.
        QTest::newRow("two members with 1500 each")
            << Row{"APROBAT", 2, 3000, 5, "X"} << 225 << "" << 0 << 0 << none;
        QTest::newRow("NR_LUNI 0 within the limits")
            << Row{"APROBAT", 4, 1200, 0, "X"} << 225 << "" << 0 << 0 << none;
        // With 0 members there is no income per member to work out; the row must come out as not
        // granted.
        QTest::newRow("no members") << Row{"APROBAT", 0, 1200, 5, "X"} << 225 << "" << 0 << 0 << none;
        // a household saved with supplements only keeps the heating aid off
        QTest::newRow("heating aid not granted stays off")
            << Row{"APROBAT", 4, 1200, 5, "", 20} << 225 << "" << 0 << 0 << QList<int>{21, 0, 0, 0};
        // a table amount of one leu is aid like any other
        QTest::newRow("bracket amount of 1 leu")
            << Row{"APROBAT", 4, 1200, 5, "X"} << 1 << "X" << 1 << 5 << none;
        // Without a gas supplement a stored electricity amount becomes indE2, 77. The next row
        // also stores 70 but has gas, and gets indE, 33: the gas decides, not the old amount.
        QTest::newRow("electricity alone") << Row{"APROBAT", 4, 1200, 5, "X", 0, 0, 70, 0} << 225 << "X"
                                           << 225 << 1125 << QList<int>{0, 0, 77, 0};
        QTest::newRow("electricity with gas") << Row{"APROBAT", 4, 1200, 5, "X", 0, 10, 70, 0} << 225 << "X"
                                              << 225 << 1125 << QList<int>{0, 11, 33, 0};
        // A supplement that was above 0 takes its new amount from the settings, while one stored
        // as 0 stays 0, as the rows above show.
        QTest::newRow("all four supplements") << Row{"APROBAT", 4, 1200, 5, "X", 20, 10, 30, 10} << 225 << "X"
                                              << 225 << 1125 << QList<int>{21, 11, 33, 12};
        QTest::newRow("supplements of a rejected row stay 0")
            << Row{"RESPINS", 4, 1200, 5, ""} << 225 << "" << 0 << 0 << none;
    }
    void rowAmounts() {
        QFETCH(Row, row);
        QFETCH(int, bracketTwoAmount);
        QFETCH(QString, cuajut);
        QFETCH(int, cuantum);
        QFETCH(int, total);
        QFETCH(QList<int>, supplements);
        Folder f;
        f.add(row);
        SettingsRecord s = currentSettings();
        // Index 1 is the second bracket, the one that 300 per member falls into.
        s.cu[1] = bracketTwoAmount;
        NullProgress progress;
        const auto r = recalculateApplications(s, Month::parse(kMonth), f.db, progress,
                                               [&](const QString& t) { f.store.writeAction(t); });
        QCOMPARE(r.status, RecalculationOutcome::Status::Done);
        // The row counts as handled even when its status or income leaves it without aid.
        QCOMPARE(r.rows, 1);
        const QVariantList v = f.values(1, kResultColumns);
        QCOMPARE(v[0].toString(), cuajut);
        QCOMPARE(v[1].toInt(), cuantum);
        QCOMPARE(v[2].toInt(), total);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((QList<int>{v[3].toInt(), v[4].toInt(), v[5].toInt(), v[6].toInt()}), supplements);
    }

    // 250 rows of the month between rows of other months: only the month's rows change, the
    // progress steps at every hundredth row, and the walk is logged once.
    void walkOverTheMonth() {
        Folder f;
        // This becomes record 1, the month's rows are records 2 to 251, and the December row is
        // record 252. The checks below look at both edges of the month.
        f.add(Row{"APROBAT", 4, 1200, 5, "X", 20}, QStringLiteral("10.2026"));
        for (int i = 0; i < 250; ++i)
            f.add(Row{"APROBAT", 4, 1200, 5, "X", 20});
        f.add(Row{"APROBAT", 4, 1200, 5, "X", 20}, QStringLiteral("12.2026"));
        CountingProgress progress;
        const auto r = recalculateApplications(currentSettings(), Month::parse(kMonth), f.db, progress,
                                               [&](const QString& t) { f.store.writeAction(t); });
        QCOMPARE(r.rows, 250);
        QCOMPARE(progress.text, QStringLiteral("Recalculez cererile..."));
        // 250 rows make two full hundreds, so the steps fall at rows 100 and 200 and the last 50
        // rows add none.
        QCOMPARE(progress.max, 2);
        QCOMPARE(progress.steps, 2);
        QCOMPARE(progress.ended, 1);
        const QStringList cols{QStringLiteral("CUANTUM"), QStringLiteral("SUMAL")};
        QCOMPARE(f.values(1, cols), (QVariantList{999.0, 20.0}));
        QCOMPARE(f.values(2, cols), (QVariantList{225.0, 21.0}));
        QCOMPARE(f.values(251, cols), (QVariantList{225.0, 21.0}));
        QCOMPARE(f.values(252, cols), (QVariantList{999.0, 20.0}));
        QCOMPARE(f.actions(), QStringList{QStringLiteral("Recalculare cereri.")});
    }

    void noWorkingMonthChangesNothing_data() {
        QTest::addColumn<QString>("month");
        // Three ways to have no month: no text, text one character short, and text of the right
        // length whose month number is above 12.
        QTest::newRow("empty") << QString();
        QTest::newRow("shorter than 7") << QStringLiteral("11.202");
        QTest::newRow("no such month") << QStringLiteral("13.2026");
    }
    void noWorkingMonthChangesNothing() {
        QFETCH(QString, month);
        Folder f;
        f.add(Row{"APROBAT", 4, 1200, 5, "X"});
        CountingProgress progress;
        const auto r = recalculateApplications(currentSettings(), Month::parse(month), f.db, progress,
                                               [&](const QString& t) { f.store.writeAction(t); });
        QCOMPARE(r.status, RecalculationOutcome::Status::NoWorkingMonth);
        // The outcome is decided before the progress begins, so there is nothing to end either.
        QCOMPARE(progress.begun, 0);
        QCOMPARE(f.values(1, {QStringLiteral("CUANTUM")}), QVariantList{999.0});
        QVERIFY(f.actions().isEmpty());
    }

    // A total that does not fit its column stops the walk at that row: every row keeps its old
    // values (the rows before it too), the progress is ended and nothing is logged as done.
    void failurePartWayChangesNothing() {
        Folder f;
        f.add(Row{"APROBAT", 4, 1200, 5, "X"});
        // The product is 22499775. A column of width 10 with 2 decimals holds at most 9999999.99,
        // since the point and the decimals take three places.
        f.add(Row{"APROBAT", 4, 1200, 99999, "X"}); // 99999 x 225 lei does not fit TOTAL (10,2)
        f.add(Row{"APROBAT", 4, 1200, 5, "X"});
        CountingProgress progress;
        QVERIFY_THROWS_EXCEPTION(
            sql::Error, recalculateApplications(currentSettings(), Month::parse(kMonth), f.db, progress,
                                                [&](const QString& t) { f.store.writeAction(t); }));
        // The progress must be ended on the way out of the exception too.
        QCOMPARE(progress.ended, 1);
        // Record 1 comes before the failing row, so its 999 shows that an amount already written
        // was taken back; record 3 shows that the rows after it were not changed.
        QCOMPARE(f.values(1, {QStringLiteral("CUANTUM")}), QVariantList{999.0});
        QCOMPARE(f.values(3, {QStringLiteral("CUANTUM")}), QVariantList{999.0});
        QVERIFY(f.actions().isEmpty());
    }
};

// No widgets are used here, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(RecalculationTest)
#include "RecalculationTest.moc"
