// fornixa-cli check and sql, run as the real program; the tables it leaves are read back with
// python3-dbf, another program's dBase reader.

#include "datastore/DataStoreTestUtil.h"
#include "dbf/DbfTestUtil.h"
#include "store/CoreTables.h"
#include "store/IniFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// code stays -1 when the program did not end by itself within the time allowed, and both texts are
// then empty.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Removes an inherited FORNIXA_NOW first, so a value set in the shell of whoever runs the tests
// cannot change the result. Without now, the program runs with the variable unset.
Run cli(const QStringList& args, const QString& now = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FORNIXA_NOW"));
    if (!now.isEmpty()) env.insert(QStringLiteral("FORNIXA_NOW"), now);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"), args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// fornixa-cli with its program folder and its own machine settings folder under root
Run check(const QString& root, const QString& now = {}) {
    // Neither folder has to exist beforehand. With no --data given, the tables are expected in
    // prog/Data, which is where the tests place their fixtures and look for the results.
    return cli({QStringLiteral("--program"), root + QStringLiteral("/prog"), QStringLiteral("--machine-dir"),
                root + QStringLiteral("/machine"), QStringLiteral("check")},
               now);
}

// A failed script returns a text that no expected value equals, so the caller's comparison fails,
// and the warning printed before it carries the reason.
QString python(const QString& code, const QStringList& args) {
    QString out, error;
    if (!test::runPython(code, args, &out, &error)) {
        qWarning().noquote() << error;
        return QStringLiteral("python failed");
    }
    return out;
}

// The columns of a table as python3-dbf reads them: "NAME T w.d" joined by ", ".
QString oracleLayout(const QString& path) {
    // field_info gives the type as a character code, then the width and the decimals. A ten-digit
    // number column comes out as "NROM N 10.0", the same form that test::layoutOf produces, so the
    // two can be compared as strings.
    return python(QStringLiteral("import dbf, sys\n"
                                 "t = dbf.Table(sys.argv[1]); t.open()\n"
                                 "out = []\n"
                                 "for n in t.field_names:\n"
                                 "    i = t.field_info(n)\n"
                                 "    out.append('%s %s %d.%d' % (n.upper(), chr(i[0]), i[1], i[2]))\n"
                                 "print(', '.join(out))\n"),
                  {path})
        .trimmed();
}

// Empty parts are skipped, so the newline at the end of the output adds no extra entry to the
// expected lists.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each test, and each data row, starts from an empty temporary folder, runs the program as a
// separate process and then judges it by exit code, printed lines and the files left on disk. The
// clock is passed in wherever the weekly pack could change the output.
class CheckCommandTest : public QObject {
    Q_OBJECT

private slots:
    void emptyProgramFolder();
    void oldestLayoutUpgraded();
    void packOncePerWeek();
    void serverFolder_data();
    void serverFolder();
    void sql_data();
    void sql();
};

void CheckCommandTest::emptyProgramFolder() {
    QTemporaryDir dir;
    const QString prog = dir.filePath(QStringLiteral("prog"));
    const Run r = check(dir.path(), QStringLiteral("2021-10-01T10:00:00"));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // The whole output is compared in order, so a line added to the command has to be added here
    // too. With no settings file, the version counts as 0 and the pack is due; with empty tables,
    // the three counters start at 1.
    QCOMPARE(
        lines(r.out),
        (QStringList{
            QStringLiteral("private folder: ") + prog + QStringLiteral("/TMP0"),
            QStringLiteral("data folder: ") + prog + QStringLiteral("/Data"),
            QStringLiteral("created Log.dbf"),
            QStringLiteral("created Cereri.dbf"),
            QStringLiteral("created Oameni.dbf"),
            QStringLiteral("log: 0 rows, not trimmed"),
            QStringLiteral("schema: version 0 -> 1.0061"),
            QStringLiteral(
                "templates written: ico1.ico, ModelAncheta2.rtf, ModCerere.rtf, ModCerereS.rtf, Referat.rtf, "
                "Stat.xls, Respingere.rtf, Stabilire.rtf, StabilireU.xls, Modificare.rtf, Incetare.rtf, "
                "Anexa14.xls, Anexa15.xls, Anexa16.xls, Anexa17.xls"),
            QStringLiteral("packed Cereri.dbf: 0 rows removed"),
            QStringLiteral("packed Oameni.dbf: 0 rows removed"),
            QStringLiteral("packed Log.dbf: 0 rows removed"),
            QStringLiteral("counters: NRCRT=1 NROM=1 IDLOG=1"),
            QStringLiteral("templates: none missing"),
        }));
    for (const QString& table : {QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")})
        QCOMPARE(oracleLayout(prog + QStringLiteral("/Data/") + table + QStringLiteral(".dbf")),
                 test::layoutOf(coreTableFields(table)));
}

void CheckCommandTest::oldestLayoutUpgraded() {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("prog/Data"));
    // The fixture is copied before the first start, so check meets existing tables and has to
    // upgrade them. Its table is named CERERI.DBF, and the expected output keeps those capitals.
    test::copyFixture(QStringLiteral("oldest"), data);
    // Version 1.0003 is old enough for the SUMAE correction to run.
    IniFile(data + QStringLiteral("/Fornixa.set"))
        .writeText(QStringLiteral("SERVER"), QStringLiteral("Versiune"), QStringLiteral("1.0003"));

    const Run r = check(dir.path(), QStringLiteral("2021-10-01T10:00:00"));
    QCOMPARE(r.code, 0);
    const QStringList out = lines(r.out);
    // Looks for single lines and not the whole output. The counters follow the rows: the greatest
    // NRCRT is 5, which gives 6, and the new, empty log gives 1.
    for (const QString& expected :
         {QStringLiteral("created Log.dbf"), QStringLiteral("schema: version 1.0003 -> 1.0061"),
          QStringLiteral("SUMAE 70 -> 30 in 1 rows"), QStringLiteral("removed TITULAR"),
          QStringLiteral("packed CERERI.DBF: 1 rows removed"),
          QStringLiteral("counters: NRCRT=6 NROM=3 IDLOG=1")})
        QVERIFY2(out.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + r.out));

    const QString cereri = data + QStringLiteral("/CERERI.DBF");
    const QString layout = oracleLayout(cereri);
    // The space after the name ends it in the layout text, so a longer column name beginning the
    // same way is not taken for it.
    for (const char* gone : {"MODPLATA ", "TITULAR "})
        QVERIFY2(!layout.contains(QLatin1String(gone)), qPrintable(layout));
    for (const char* column : {"SUBSEMN C 32.0", "TITG C 32.0", "CNPG C 13.0", "TITE C 32.0", "CNPE C 13.0",
                               "TITT C 32.0", "CNPT C 13.0", "CODCLG C 40.0", "PODG C 40.0", "CODCLE C 40.0",
                               "PODE C 40.0", "CODCLT C 40.0", "STATUT C 10.0"})
        QVERIFY2(layout.contains(QLatin1String(column)), qPrintable(layout));

    // The code page is given so that the Romanian letters are decoded as cp1250, whatever the
    // table header says. The first line printed is the number of records.
    const QString rows =
        python(QStringLiteral("import dbf, sys\n"
                              "t = dbf.Table(sys.argv[1], codepage='cp1250'); t.open()\n"
                              "print(len(t))\n"
                              "for r in t:\n"
                              "    print('%d|%s|%s|%s|%s|%s' % (r.nrcrt, r.subsemn.strip(), r.titg.strip(),\n"
                              "          r.cnpg.strip(), r.sumae, r.codclg.strip()))\n"),
               {cereri});
    // Application 1 shows the corrected amount of 30, and number 4 is missing. The name appears
    // under both SUBSEMN and TITG, and the 15-character code in number 3 has come through the
    // widening unshortened.
    QCOMPARE(lines(rows), (QStringList{
                              QStringLiteral("4"), // the deleted row was packed away
                              QStringLiteral("1|Ştefănescu Ion|Ştefănescu Ion|1800101123456|30.0|G-100"),
                              QStringLiteral("2|Ionescu Maria|Ionescu Maria|2850202123457|70.0|"),
                              QStringLiteral("3|Ţurcanu Ana|Ţurcanu Ana|2900303123458|30.0|ABCDEFGHIJKLMNO"),
                              QStringLiteral("5|Vasile Petru|Vasile Petru|1700505123450|70.0|"),
                          }));

    // a second start finds nothing left to do
    const Run again = check(dir.path(), QStringLiteral("2021-10-01T11:00:00"));
    QCOMPARE(again.code, 0);
    QVERIFY2(lines(again.out).contains(QStringLiteral("schema: version 1.0061 -> 1.0061")),
             qPrintable(again.out));
    QVERIFY2(lines(again.out).contains(QStringLiteral("pack: not this week")), qPrintable(again.out));
    QCOMPARE(oracleLayout(cereri), layout);
}

void CheckCommandTest::packOncePerWeek() {
    QTemporaryDir dir;
    const struct {
        const char* now;
        bool packs;
    } starts[] = {
        {"2021-10-01T08:00:00", true},  // Friday
        {"2021-10-01T23:59:59", false}, // the same Friday
        {"2021-10-02T00:00:00", true},  // Saturday, a new week
        {"2021-10-08T12:00:00", false}, // the Friday after
    };
    // The starts share one folder and build on each other, so their order matters: the week stored
    // by one decides whether the next one packs. Both lines are checked, because each start must
    // print exactly one of them.
    for (const auto& s : starts) {
        const Run r = check(dir.path(), QLatin1String(s.now));
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).contains(QStringLiteral("pack: not this week")), !s.packs);
        QCOMPARE(lines(r.out).contains(QStringLiteral("packed Log.dbf: 0 rows removed")), s.packs);
    }
}

void CheckCommandTest::serverFolder_data() {
    QTest::addColumn<QStringList>("serverTables");
    QTest::addColumn<bool>("used");
    // The letter case is mixed on purpose: a server folder is complete when the three tables are
    // there, however their names are written.
    QTest::newRow("complete") << QStringList{QStringLiteral("CERERI.DBF"), QStringLiteral("oameni.dbf"),
                                             QStringLiteral("Log.dbf")}
                              << true;
    QTest::newRow("without Log.dbf") << QStringList{QStringLiteral("Cereri.dbf"),
                                                    QStringLiteral("Oameni.dbf")}
                                     << false;
}

void CheckCommandTest::serverFolder() {
    QFETCH(QStringList, serverTables);
    QFETCH(bool, used);
    QTemporaryDir dir;
    const QString server = dir.filePath(QStringLiteral("server"));
    QDir().mkpath(server);
    // The part before the dot selects the columns, so Log.dbf is created with the fields of Log.
    for (const QString& t : serverTables)
        dbf::DbfTable::create(server + QLatin1Char('/') + t,
                              coreTableFields(t.section(QLatin1Char('.'), 0, 0)));
    QDir().mkpath(dir.filePath(QStringLiteral("machine")));
    // The server folder is a setting of the machine and not of the data set, so it goes into the
    // machine folder passed to check. That folder is made first, as the program has not run yet.
    IniFile(dir.filePath(QStringLiteral("machine/GMT.dII")))
        .writeText(QStringLiteral("93"), QStringLiteral("SERVER"), server);

    const Run r = check(dir.path(), QStringLiteral("2021-10-01T10:00:00"));
    QCOMPARE(r.code, 0);
    const QStringList out = lines(r.out);
    const QString local = dir.filePath(QStringLiteral("prog/Data"));
    if (used) {
        QCOMPARE(out.value(1), QStringLiteral("data folder (network): ") + server);
        QVERIFY(!QFileInfo::exists(local + QStringLiteral("/Cereri.dbf")));
    } else {
        QCOMPARE(out.value(1),
                 QStringLiteral("warning: Conectare server: Baza de date ") + server +
                     QStringLiteral(" NU este accesibila sau este incompleta! Verificati conexiunea si "
                                    "baza si reporniti programul!"));
        QCOMPARE(out.value(2), QStringLiteral("data folder: ") + local);
        QVERIFY(QFileInfo::exists(local + QStringLiteral("/Cereri.dbf")));
        // the incomplete server folder is left as it was
        QCOMPARE(QDir(server).entryList(QDir::Files),
                 (QStringList{QStringLiteral("Cereri.dbf"), QStringLiteral("Oameni.dbf")}));
    }
}

void CheckCommandTest::sql_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("nrcrt2After"); // SUBSEMN of application 2 afterwards

    const QString maria = QStringLiteral("Ionescu Maria");
    // The text 70 has to match a numeric column. Application 1 also held 70 before check corrected
    // it to 30, so just 2 and 5 are left.
    QTest::newRow("bound value")
        << QStringList{QStringLiteral("SELECT NRCRT, SUBSEMN FROM Cereri WHERE SUMAE = ? ORDER BY NRCRT"),
                       QStringLiteral("70")}
        << 0 << QStringLiteral("NRCRT,SUBSEMN\n2,Ionescu Maria\n5,Vasile Petru\n") << maria;
    // The argument is bound as a value, so its quote and its OR never become part of the
    // statement. Pasted into the query, it would have listed the rows.
    QTest::newRow("no rows, header only")
        << QStringList{QStringLiteral("SELECT NRCRT FROM Cereri WHERE CNP = ?"),
                       QStringLiteral("x' OR 1=1 --")}
        << 0 << QStringLiteral("NRCRT\n") << maria;
    // A field with a quote, a comma or a newline is put in quotes and its own quotes are doubled.
    // NULL becomes an empty field, a number has no needless decimals and a date is written year
    // first.
    QTest::newRow("quoting and values")
        << QStringList{QStringLiteral(
                           "SELECT ? AS t, NULL AS n, SUMAL, DATACERE FROM Cereri WHERE NRCRT = 3"),
                       QStringLiteral("a \"b\", c\nd")}
        << 0 << QStringLiteral("t,n,SUMAL,DATACERE\n\"a \"\"b\"\", c\nd\",,20,2021-10-03\n") << maria;
    QTest::newRow("change refused") << QStringList{QStringLiteral(
                                           "UPDATE Cereri SET SUBSEMN = 'X' WHERE NRCRT = 2")}
                                    << 1 << QString() << maria;
    // @DIR@ stands for the temporary folder, which is not known until the test runs. The file must
    // not appear even as a side effect.
    QTest::newRow("attach refused") << QStringList{QStringLiteral("ATTACH ? AS other"),
                                                   QStringLiteral("@DIR@/other.db")}
                                    << 1 << QString() << maria;
    // With --write the output is a count of rows in place of a table. Both values are bound in the
    // order of the question marks.
    QTest::newRow("change with --write")
        << QStringList{QStringLiteral("--write"),
                       QStringLiteral("UPDATE Cereri SET SUBSEMN = ? WHERE NRCRT = ?"),
                       QStringLiteral("Ionescu-Pop Maria"), QStringLiteral("2")}
        << 0 << QStringLiteral("1 rows changed\n") << QStringLiteral("Ionescu-Pop Maria");
    QTest::newRow("SQL error") << QStringList{QStringLiteral("SELECT nosuch FROM Cereri")} << 1 << QString()
                               << maria;
    QTest::newRow("no query") << QStringList{} << 2 << QString() << maria;
}

void CheckCommandTest::sql() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, nrcrt2After);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("prog/Data"));
    test::copyFixture(QStringLiteral("oldest"), data);
    // Brings the old layout up to date first, because the queries use SUBSEMN, a column the
    // upgrade adds.
    QCOMPARE(check(dir.path(), QStringLiteral("2021-10-01T10:00:00")).code, 0);

    const QStringList base{QStringLiteral("--program"), dir.filePath(QStringLiteral("prog")),
                           QStringLiteral("--data"), data, QStringLiteral("sql")};
    args.replaceInStrings(QStringLiteral("@DIR@"), dir.path());
    const Run r = cli(base + args);
    QCOMPARE(r.code, code);
    // For a failure the wording is left open, and some message on the error stream is enough.
    if (code == 0)
        QCOMPARE(r.out, out);
    else
        QVERIFY(!r.err.isEmpty());
    // A second process reads the row again, so this shows what is stored on disk and not what the
    // first one had in memory.
    QCOMPARE(cli(base + QStringList{QStringLiteral("SELECT SUBSEMN FROM Cereri WHERE NRCRT = 2")}).out,
             QStringLiteral("SUBSEMN\n") + nrcrt2After + QLatin1Char('\n'));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("other.db"))));
}

QTEST_GUILESS_MAIN(CheckCommandTest)
#include "CheckCommandTest.moc"
