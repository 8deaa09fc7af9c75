// A command refused leaves every file of the data set as it was, to the byte: statements refused
// part-way, reports and decisions that cannot be made, and every command on a table whose header
// is damaged. What a stopped append leaves (a count behind the records, half a record at the
// end) is put right; nothing else of a damaged header is. Run as the real fornixa-cli.

#include "datastore/CliDataSet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using fx::test::fileBytes;
using fx::test::Tree;

namespace {

constexpr int kApplications = test::CliDataSet::kApplications;
using DataSet = test::CliDataSet;

void putU16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void putU32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// Cereri.dbf with one thing of its header changed.
QByteArray damaged(const QByteArray& good, const QString& damage) {
    QByteArray b = good;
    const int hl = quint8(b[8]) | quint8(b[9]) << 8;
    const int rl = quint8(b[10]) | quint8(b[11]) << 8;
    const int n = kApplications;
    const int lastColumn = hl - 1 - 32; // the descriptor of the last column
    if (damage == QLatin1String("header length 0xFFFF")) putU16(b, 8, 0xFFFF);
    if (damage == QLatin1String("header length a column more")) putU16(b, 8, hl + 32);
    if (damage == QLatin1String("header length a byte less")) putU16(b, 8, hl - 1);
    if (damage == QLatin1String("record length 0xFFFF")) putU16(b, 10, 0xFFFF);
    if (damage == QLatin1String("record length a byte more")) putU16(b, 10, rl + 1);
    if (damage == QLatin1String("record length a byte less")) putU16(b, 10, rl - 1);
    if (damage == QLatin1String("a column a byte wider"))
        b[lastColumn + 16] = char(quint8(b[lastColumn + 16]) + 1);
    if (damage == QLatin1String("a column a byte narrower"))
        b[lastColumn + 16] = char(quint8(b[lastColumn + 16]) - 1);
    if (damage == QLatin1String("the column list's end mark lost")) b[hl - 1] = ' ';
    if (damage == QLatin1String("count ahead of the records")) putU32(b, 4, n + 5);
    if (damage == QLatin1String("count 0xFFFFFFFF")) putU32(b, 4, 0xFFFFFFFFu);
    if (damage == QLatin1String("count behind the records (a stopped append)")) putU32(b, 4, n - 3);
    if (damage == QLatin1String("half a record after the last (a stopped append)"))
        b = b.left(hl + n * rl) + QByteArray(rl / 2, '7');
    return b;
}

// The table as a finished append leaves it: the records and the count, with its date of today.
QByteArray withDateOf(const QByteArray& table, const QByteArray& dated) {
    return dated.left(4) + table.mid(4);
}

} // namespace

class RefusalsCliTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedCommandsChangeNoFile_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a statement read only") << QStringList{"sql", "SELECT count(*) FROM Cereri"} << "";
        QTest::newRow("a change without --write")
            << QStringList{"sql", "UPDATE Cereri SET NR_LUNI = 1"} << "run it with --write";
        QTest::newRow("an update refused at its third row")
            << QStringList{"sql", "--write",
                           "UPDATE Cereri SET NR_LUNI = CASE WHEN rowid = 3 THEN 1234567 ELSE 1 END"}
            << "nu poate fi memorata";
        QTest::newRow("an insert refused at its second row")
            << QStringList{"sql", "--write",
                           "INSERT INTO Cereri (NRCRT, NR_LUNI) VALUES (9999, 1), (10000, 1234567)"}
            << "nu poate fi memorata";
        QTest::newRow("an update of the members refused part-way")
            << QStringList{"sql", "--write",
                           "UPDATE Oameni SET VENIT = CASE WHEN rowid < 9 THEN 1 ELSE 123456789012 END"}
            << "nu poate fi memorata";
        QTest::newRow("a report into a folder that is not there")
            << QStringList{"report", "stat", "--period", "DECEMBRIE", "--out", "MISSING/stat.xls"}
            << "Nu pot scrie pe harddisk!";
        QTest::newRow("a single decision of a number no application has")
            << QStringList{"single-decision", "--number", "999",   "--period",     "ALTA",
                           "--court",         "ALTUL",    "--out", "OUT/unica.xls"}
            << "Nu exista Dipozitia Aprobata cu nr.999";
    }
    void refusedCommandsChangeNoFile() {
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        const DataSet d;
        QDir().mkpath(d.root.filePath(QStringLiteral("OUT")));
        args.replaceInStrings(QStringLiteral("MISSING/"), d.root.filePath(QStringLiteral("missing/")));
        args.replaceInStrings(QStringLiteral("OUT/"), d.root.filePath(QStringLiteral("OUT/")));
        const Tree before = d.files();
        const test::CliRun r = d.cli(args);
        QCOMPARE(r.code, refusal.isEmpty() ? 0 : 1);
        QVERIFY2(r.err.contains(refusal), qPrintable(r.err));
        const Tree after = d.files();
        QCOMPARE(after.keys(), before.keys());
        for (const QString& name : before.keys())
            QVERIFY2(after[name] == before[name], qPrintable(name + QStringLiteral(" changed")));
    }

    // Every command on a table whose header disagrees with its own column list is refused with
    // the message that names the file and says what to do, and no file changes; a count ahead of
    // the records is read as the records are; what a stopped append leaves is put right.
    void damagedHeaderChangesNothing_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected"); // refused, read, settled
        for (const char* d :
             {"header length 0xFFFF", "header length a column more", "header length a byte less",
              "record length 0xFFFF", "record length a byte more", "record length a byte less",
              "a column a byte wider", "a column a byte narrower", "the column list's end mark lost"})
            QTest::newRow(d) << d << "refused";
        for (const char* d : {"count ahead of the records", "count 0xFFFFFFFF"})
            QTest::newRow(d) << d << "read";
        for (const char* d : {"count behind the records (a stopped append)",
                              "half a record after the last (a stopped append)"})
            QTest::newRow(d) << d << "settled";
    }
    void damagedHeaderChangesNothing() {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        const DataSet d;
        const QByteArray good = fileBytes(d.table(QStringLiteral("Cereri")));
        QVERIFY(test::writeBytes(d.table(QStringLiteral("Cereri")), damaged(good, damage)));
        const Tree before = d.files();
        const QString count = QStringLiteral("count(*)\n%1\n").arg(kApplications);

        if (expected == QLatin1String("settled")) {
            const test::CliRun r =
                d.cli({QStringLiteral("sql"), QStringLiteral("SELECT count(*) FROM Cereri")});
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, count);
            Tree after = d.files();
            const QString name = QFileInfo(d.table(QStringLiteral("Cereri"))).fileName();
            QCOMPARE(after.take(name), withDateOf(good, after.value(name)));
            Tree others = before;
            others.remove(name);
            QCOMPARE(after, others);
            return;
        }
        const QList<QStringList> commands{
            {QStringLiteral("sql"), QStringLiteral("SELECT count(*) FROM Cereri")},
            {QStringLiteral("check")},
            {QStringLiteral("rollover"), QStringLiteral("--from"), QStringLiteral("12.2026")},
            {QStringLiteral("report"), QStringLiteral("stat"), QStringLiteral("--out"),
             d.root.filePath(QStringLiteral("stat.xls"))},
        };
        for (const QStringList& command : commands) {
            if (expected == QLatin1String("read") && command.first() != QLatin1String("sql") &&
                command.first() != QLatin1String("check"))
                continue; // a write puts such a count right, as every append does
            const test::CliRun r = d.cli(command);
            const QString what = command.join(QLatin1Char(' '));
            if (expected == QLatin1String("refused")) {
                QVERIFY2(r.code == 1, qPrintable(what));
                QVERIFY2(r.err.contains(QStringLiteral("Cereri.dbf este deteriorat")) &&
                             r.err.contains(QStringLiteral("salvare")),
                         qPrintable(what + QStringLiteral(": ") + r.err));
            } else {
                QVERIFY2(r.code == 0, qPrintable(what + QStringLiteral(": ") + r.err));
                if (command.first() == QLatin1String("sql")) QCOMPARE(r.out, count);
            }
            QVERIFY2(d.files() == before, qPrintable(what + QStringLiteral(" changed a file")));
        }
    }
};

QTEST_GUILESS_MAIN(RefusalsCliTest)
#include "RefusalsCliTest.moc"
