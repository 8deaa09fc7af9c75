// The data store of a data folder: core tables, data folder choice, private folder, log trim,
// schema upgrade, weekly pack, action log, counters and the missing templates.

#include "store/DataStore.h"
#include "base/Progress.h"
#include "datastore/DataStoreTestUtil.h"
#include "dbf/DbfTestUtil.h"
#include "store/ActionLog.h"
#include "store/CoreTables.h"
#include "store/Counters.h"
#include "store/DataFolders.h"
#include "store/GreatestNumber.h"
#include "store/IniFile.h"
#include "store/ProgramFolders.h"
#include "store/Schema.h"
#include "store/Templates.h"
#include "store/WeeklyPack.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using dbf::DbfTable;
using dbf::FieldDef;

namespace {

// Keeps the numbers and the order of the calls but drops the titles and texts, so the expected
// lists do not change with the wording shown to the clerk.
class RecordingProgress final : public Progress {
public:
    QStringList calls;
    void begin(const QString&, int maximum) override { calls << QStringLiteral("begin %1").arg(maximum); }
    void setText(const QString&) override {}
    void setMaximum(int maximum) override { calls << QStringLiteral("max %1").arg(maximum); }
    void setPosition(int position) override { calls << QStringLiteral("pos %1").arg(position); }
    void step() override { calls << QStringLiteral("step"); }
    void end() override { calls << QStringLiteral("end"); }
};

// One byte is enough where a test cares about a file being there and not about what it holds.
void touch(const QString& path, const QByteArray& bytes = "x") {
    test::writeBytes(path, bytes);
}

// A log of the given IDLOGs, in stored order.
void writeLog(const QString& folder, const QList<qint64>& ids) {
    // The numbers are stored as given, so a test can repeat one or put a smaller one last. The
    // other columns hold the same values in each row, since trimming goes by the number.
    DbfTable t = DbfTable::create(folder + QStringLiteral("/Log.dbf"), logFields());
    QList<QVariantList> rows;
    for (qint64 id : ids)
        rows.append(
            {id, QDate(2021, 10, 1), QStringLiteral("10:00:00"), QStringLiteral("x"), QStringLiteral("op")});
    t.appendRows(rows);
}

// Reads in stored order and leaves deleted rows out, so the result shows both what was removed and
// whether the order was kept.
QList<qint64> liveIds(const QString& path, const QString& column) {
    DbfTable t = DbfTable::open(path);
    QList<qint64> out;
    dbf::RecordScanner s(t);
    while (s.nextLive())
        out << s.value(column).toLongLong();
    return out;
}

// Both ends are included: range(4000, 5000) has 1001 numbers.
QList<qint64> range(qint64 from, qint64 to) {
    QList<qint64> r;
    for (qint64 i = from; i <= to; ++i)
        r << i;
    return r;
}

} // namespace

// The tests call the store's functions directly, some through a DataStore and some as free
// functions on a folder, and then read the tables and settings back from disk. Those that need
// files make their own temporary folder. Where time matters, the store is given a clock by the
// test. Extra scopes around a DbfTable decide when it is closed, which matters because packing and
// widening need the table to themselves.
class DataStoreTest : public QObject {
    Q_OBJECT

private slots:
    void ensureCreatesOnlyMissingTables();
    void createMembersTableLeavesExistingFile();
    void dataFolderChoice_data();
    void dataFolderChoice();
    void privateFolderSkipsHeldFolders();
    void trimLog_data();
    void trimLog();
    void upgradeByVersion_data();
    void upgradeByVersion();
    void upgradeOfFreshTablesOnlyStoresVersion();
    void laterVersionLeftAlone_data();
    void laterVersionLeftAlone();
    void failedWideningIsRetriedAtNextStart();
    void failedUpgradeIsRedoneWithItsVersion();
    void weekNumber_data();
    void weekNumber();
    void weeklyPackOncePerWeek();
    void weekMarkStoredOnlyAfterPacksThatRan();
    void packDetachesAttachedTable();
    void writeAction_data();
    void writeAction();
    void counters_data();
    void counters();
    void rebaseCounters();
    void countersAboveTheirTables_data();
    void greatestNumberFollowsTheTable_data();
    void greatestNumberFollowsTheTable();
    void countersAboveTheirTables();
    void missingTemplates();
};

void DataStoreTest::ensureCreatesOnlyMissingTables() {
    QTemporaryDir dir;
    const QString d = dir.path();
    // an existing table in another letter case counts: it is neither replaced nor doubled
    DbfTable::create(d + QStringLiteral("/CERERI.DBF"), {FieldDef::text(QStringLiteral("X"), 3)})
        .append({QStringLiteral("abc")});
    // The existing table does not have the layout of Cereri and is still accepted: only the name
    // is looked at. The returned list holds just what was created, and three files in all show
    // that no second Cereri.dbf appeared.
    QCOMPARE(ensureCoreTables(d), (QStringList{QStringLiteral("Log.dbf"), QStringLiteral("Oameni.dbf")}));
    QCOMPARE(test::layoutOf(d + QStringLiteral("/CERERI.DBF")), QStringLiteral("X C 3.0"));
    QCOMPARE(QDir(d).entryList(QDir::Files).size(), 3);
    QCOMPARE(ensureCoreTables(d), QStringList());
    QCOMPARE(test::layoutOf(d + QStringLiteral("/Log.dbf")),
             QStringLiteral("IDLOG N 10.0, DATAL D 8.0, ORA C 12.0, ACTIUNE C 120.0, UTILIZATOR C 16.0"));
}

void DataStoreTest::createMembersTableLeavesExistingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tmpOm.dbf"));
    QVERIFY(createMembersTable(path));
    QCOMPARE(test::layoutOf(path),
             QStringLiteral(
                 "NROM N 10.0, NRCRT N 12.0, TITULAR C 32.0, CNP C 13.0, VENIT N 10.2, CALITATE C 12.0"));
    // A row is added so that a table wrongly created anew would show by its being empty.
    DbfTable::open(path, DbfTable::Mode::ReadWrite).append({1, 7, QStringLiteral("Ana")});
    // The return value tells whether a table was created. The name in capitals refers to the same
    // file, so this is false and the row survives.
    QVERIFY(!createMembersTable(dir.filePath(QStringLiteral("TMPOM.DBF"))));
    QCOMPARE(liveIds(path, QStringLiteral("NROM")), QList<qint64>{1});
}

void DataStoreTest::dataFolderChoice_data() {
    QTest::addColumn<QStringList>("serverFiles"); // empty list with noServer: no SERVER key
    QTest::addColumn<bool>("noServer");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no server") << QStringList() << true << false << false;
    QTest::newRow("all three, any case")
        << QStringList{QStringLiteral("cereri.dbf"), QStringLiteral("OAMENI.DBF"), QStringLiteral("Log.Dbf")}
        << false << true << false;
    QTest::newRow("Log.dbf missing") << QStringList{QStringLiteral("Cereri.dbf"),
                                                    QStringLiteral("Oameni.dbf")}
                                     << false << false << true;
    // The list is empty in this row and in the first one. noServer tells them apart: here a server
    // folder is configured but does not exist, which counts as refused.
    QTest::newRow("folder missing") << QStringList() << false << false << true;
}

void DataStoreTest::dataFolderChoice() {
    QFETCH(QStringList, serverFiles);
    QFETCH(bool, noServer);
    QFETCH(bool, network);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("Data"));
    const QString server = noServer ? QString() : dir.filePath(QStringLiteral("srv"));
    if (!serverFiles.isEmpty()) QDir().mkpath(server);
    // The files hold a single byte and are no real tables, so the choice rests on their names
    // being present and not on their contents.
    for (const QString& f : serverFiles)
        touch(server + QLatin1Char('/') + f);

    const DataFolderChoice c = chooseDataFolder(local, server);
    QCOMPARE(c.network, network);
    QCOMPARE(c.serverRefused, refused);
    QCOMPARE(c.folder, network ? server : local);
    // The message is kept with carriage returns between its parts. The check command prints the
    // same text on one line.
    if (refused)
        QCOMPARE(serverRefusedText(c.server),
                 QStringLiteral("Baza de date ") + server +
                     QStringLiteral("\rNU este accesibila sau este incompleta!\rVerificati conexiunea si "
                                    "baza si reporniti programul!"));
}

void DataStoreTest::privateFolderSkipsHeldFolders() {
    QTemporaryDir dir;
    // a folder left behind by an earlier run is emptied and taken again
    QDir().mkpath(dir.filePath(QStringLiteral("TMP0")));
    touch(dir.filePath(QStringLiteral("TMP0/left.tmp")));
    const QString first = takePrivateFolder(dir.path());
    QCOMPARE(first, dir.filePath(QStringLiteral("TMP0")));
    QVERIFY(!QFileInfo::exists(first + QStringLiteral("/left.tmp")));
    // held now: the next copy of the program passes it by and leaves its contents alone
    touch(first + QStringLiteral("/work.tmp"));
    // The hold works within one process too: the first folder was taken by this same test, and the
    // second call still moves on to TMP1.
    QCOMPARE(takePrivateFolder(dir.path()), dir.filePath(QStringLiteral("TMP1")));
    QVERIFY(QFileInfo::exists(first + QStringLiteral("/work.tmp")));
}

void DataStoreTest::trimLog_data() {
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QList<qint64>>("kept");
    QTest::newRow("999 rows stay") << range(1, 999) << range(1, 999);
    QTest::newRow("1000 rows, nothing old enough") << range(1, 1000) << range(1, 1000);
    // From 1000 rows on, rows numbered more than 1000 below the last row are dropped. The last is
    // 5000, so the limit is 4000, and 4000 itself stays: 1001 rows. With 1000 rows the limit is 0
    // and nothing falls below it.
    QTest::newRow("5000 rows keep 4000..5000") << range(1, 5000) << range(4000, 5000);
    // the last stored row decides, not the greatest number
    QList<qint64> restored = range(1, 1500);
    restored << 1200;
    // The last stored row is 1200, so the limit is 200 and not 500. Numbers 1 to 199 go, which
    // leaves 1302 of the 1501 rows.
    QList<qint64> keptRestored = range(200, 1500);
    keptRestored << 1200;
    QTest::newRow("last row smaller") << restored << keptRestored;
}

void DataStoreTest::trimLog() {
    QFETCH(QList<qint64>, ids);
    QFETCH(QList<qint64>, kept);
    QTemporaryDir dir;
    writeLog(dir.path(), ids);
    const QString path = dir.filePath(QStringLiteral("Log.dbf"));
    const QByteArray before = test::fileBytes(path);
    const LogTrim trim = trimActionLog(path);
    // rows is the number found before trimming, not the number left.
    QCOMPARE(trim.rows, qint64(ids.size()));
    QCOMPARE(trim.removed, qint64(ids.size() - kept.size()));
    QCOMPARE(liveIds(path, QStringLiteral("IDLOG")), kept);
    // Below 1000 rows the file must not be written at all, so its bytes are compared and not just
    // its rows.
    if (ids.size() < 1000) QCOMPARE(test::fileBytes(path), before);
}

void DataStoreTest::upgradeByVersion_data() {
    QTest::addColumn<QString>("version"); // as stored in the settings file; empty: no key
    QTest::addColumn<double>("sumae1");   // row 1: electricity 70 beside gas 10
    QTest::addColumn<bool>("refreshedAncheta");
    QTest::addColumn<bool>("refreshedStat"); // the payment situation's layout changed in 1.0003
    // A change is applied when the stored version is lower than the one that brought it. At 1.0003
    // the new layout of Stat.xls is therefore already in, while the SUMAE correction is still to
    // come; at 1.0004 that is done too. A missing version counts as older than both.
    QTest::newRow("1.0003") << QStringLiteral("1.0003") << 30.0 << true << false;
    QTest::newRow("1.0004") << QStringLiteral("1.0004") << 70.0 << true << false;
    QTest::newRow("1.0044") << QStringLiteral("1.0044") << 70.0 << false << false;
    QTest::newRow("none") << QString() << 30.0 << true << true;
}

void DataStoreTest::upgradeByVersion() {
    QFETCH(QString, version);
    QFETCH(double, sumae1);
    QFETCH(bool, refreshedAncheta);
    QFETCH(bool, refreshedStat);
    QTemporaryDir dir;
    const QString d = dir.filePath(QStringLiteral("Data"));
    test::copyFixture(QStringLiteral("oldest"), d);
    IniFile settings(d + QStringLiteral("/Fornixa.set"));
    if (!version.isEmpty()) settings.writeText(QStringLiteral("SERVER"), QStringLiteral("Versiune"), version);
    // the clerk's copies of two carried templates
    touch(d + QStringLiteral("/modelancheta2.RTF"), "edited by the clerk");
    touch(d + QStringLiteral("/Stat.xls"), "clerk's workbook");

    DataStore store(dir.path(), d);
    const SchemaUpgrade r = store.upgradeSchema();
    // Versions are held as whole ten-thousandths: 1.0061 is 10061.
    QCOMPARE(r.toVersion, qint64(10061));
    QCOMPARE(settings.readText(QStringLiteral("SERVER"), QStringLiteral("Versiune")),
             QStringLiteral("1.0061"));
    QVERIFY2(r.ignored.isEmpty(), qPrintable(r.ignored.join('\n')));

    DbfTable t = DbfTable::open(d + QStringLiteral("/CERERI.DBF"));
    QCOMPARE(t.value(1, u"SUMAE").toDouble(), sumae1);
    QCOMPARE(t.value(2, u"SUMAE").toDouble(), 70.0); // electricity alone
    // The upgrade alone does not pack, so record 4 is still in the table and can be read by its
    // number although it is deleted.
    QCOMPARE(t.value(4, u"SUMAE").toDouble(), 70.0); // deleted row: left as it was
    // the migrations gated by columns run whatever the version says
    QVERIFY(t.fieldIndex(u"MODPLATA") < 0 && t.fieldIndex(u"TITULAR") < 0);
    QCOMPARE(t.value(1, u"TITG").toString(), QStringLiteral("Ştefănescu Ion"));
    QCOMPARE(t.field(t.requireField(u"CODCLE")).width, 40);

    const QString ancheta = findFileNoCase(d, QStringLiteral("ModelAncheta2.rtf"));
    // Compares two truth values, so the row fails both when a needed refresh is missing and when
    // the clerk's copy is replaced without need.
    QCOMPARE(test::fileBytes(ancheta) == resourceBytes(QStringLiteral("ANCHETA"), QStringLiteral("MODEL")),
             refreshedAncheta);
    QCOMPARE(test::fileBytes(d + QStringLiteral("/Stat.xls")),
             refreshedStat ? resourceBytes(QStringLiteral("STAT"), QStringLiteral("MODEL"))
                           : QByteArray("clerk's workbook"));
}

// A data set that a later program opened last, or whose version no number holds (it once wrapped
// around to a negative version and replaced the clerk's templates): nothing is upgraded.
void DataStoreTest::laterVersionLeftAlone_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("the next version") << QStringLiteral("1.0062");
    // Times 10000 this is 9223372036854780000, just above the 64-bit limit of 9223372036854775807.
    // One less would still fit.
    QTest::newRow("too large for ten-thousandths") << QStringLiteral("922337203685478");
    // Here the number does not fit before it is multiplied, so reading the text fails first.
    QTest::newRow("too large for 64 bits") << QStringLiteral("99999999999999999999");
}

void DataStoreTest::laterVersionLeftAlone() {
    QFETCH(QString, version);
    QTemporaryDir dir;
    test::copyFixture(QStringLiteral("oldest"), dir.path());
    IniFile settings(dir.filePath(QStringLiteral("Fornixa.set")));
    settings.writeText(QStringLiteral("SERVER"), QStringLiteral("Versiune"), version);
    touch(dir.filePath(QStringLiteral("ModelAncheta2.rtf")), "edited by the clerk");
    const QByteArray cereri = test::fileBytes(dir.filePath(QStringLiteral("CERERI.DBF")));
    // laterVersion must be reported with nothing done. The checks that follow compare the
    // template, the table and the stored version with what was there before, since a later program
    // still relies on them.
    const SchemaUpgrade r = DataStore(dir.path(), dir.path()).upgradeSchema();
    QVERIFY(r.laterVersion);
    QVERIFY(r.done.isEmpty());
    QCOMPARE(test::fileBytes(dir.filePath(QStringLiteral("ModelAncheta2.rtf"))),
             QByteArray("edited by the clerk"));
    QVERIFY(test::fileBytes(dir.filePath(QStringLiteral("CERERI.DBF"))) == cereri);
    QCOMPARE(settings.readText(QStringLiteral("SERVER"), QStringLiteral("Versiune")), version);
}

void DataStoreTest::upgradeOfFreshTablesOnlyStoresVersion() {
    QTemporaryDir dir;
    DataStore store(dir.path(), dir.path());
    store.ensureCoreTables();
    const QString cereri = dir.filePath(QStringLiteral("Cereri.dbf"));
    const QString before = test::layoutOf(cereri);
    const SchemaUpgrade r = store.upgradeSchema();
    // No version is stored in a new folder, so the upgrade starts from 0 and the steps gated by
    // version are due, although the tables already have today's layout.
    QCOMPARE(r.fromVersion, qint64(0));
    // the version-gated widening to 20 must not narrow today's 40-character codes
    QCOMPARE(test::layoutOf(cereri), before);
    for (const QString& line : r.done)
        QVERIFY2(line.startsWith(QStringLiteral("templates written")), qPrintable(line));
}

void DataStoreTest::failedWideningIsRetriedAtNextStart() {
    QTemporaryDir dir;
    dbf::FieldList narrow = cereriFields();
    // Two columns are made narrower than today's layout and the rest keep their width, so the
    // second upgrade has a known amount of work.
    for (FieldDef& f : narrow)
        if (f.name == QStringLiteral("STATUT"))
            f.width = 8;
        else if (f.name == QStringLiteral("CODCLE"))
            f.width = 20;
    DbfTable::create(dir.filePath(QStringLiteral("Cereri.dbf")), narrow)
        .append(QVariantMap{{QStringLiteral("STATUT"), QStringLiteral("APROBAT")}});
    // The current version is stored, so no step gated by version is due and the widening must be
    // decided from the columns.
    IniFile(dir.filePath(QStringLiteral("Fornixa.set")))
        .writeText(QStringLiteral("SERVER"), QStringLiteral("Versiune"), QStringLiteral("1.0061"));
    DataStore store(dir.path(), dir.path());
    {
        // another computer has the table open: widening needs it alone
        DbfTable other = DbfTable::open(dir.filePath(QStringLiteral("Cereri.dbf")));
        const SchemaUpgrade r = store.upgradeSchema();
        // Just two of the six are too narrow. The others are counted as well, because the table
        // cannot be had alone for them either.
        QCOMPARE(r.ignored.size(), 6); // STATUT and the five codes
        QVERIFY(r.done.isEmpty());
    }
    // The other table was closed at the end of the scope above, so the same call succeeds now.
    const SchemaUpgrade again = store.upgradeSchema();
    QVERIFY(again.ignored.isEmpty());
    QVERIFY(again.done.contains(QStringLiteral("widened STATUT to 10")));
    QVERIFY(again.done.contains(QStringLiteral("widened CODCLE to 40")));
    QVERIFY(!again.done.contains(QStringLiteral("widened CODCLG to 40"))); // already that wide
    DbfTable t = DbfTable::open(dir.filePath(QStringLiteral("Cereri.dbf")));
    // The value has to survive the rewriting of the records that a wider column brings with it.
    QCOMPARE(t.value(1, u"STATUT").toString(), QStringLiteral("APROBAT"));
    QCOMPARE(t.field(t.requireField(u"STATUT")).width, 10);
}

void DataStoreTest::failedUpgradeIsRedoneWithItsVersion() {
    QTemporaryDir dir;
    test::copyFixture(QStringLiteral("oldest"), dir.path());
    IniFile settings(dir.filePath(QStringLiteral("Fornixa.set")));
    settings.writeText(QStringLiteral("SERVER"), QStringLiteral("Versiune"), QStringLiteral("1.0003"));
    DataStore store(dir.path(), dir.path());
    {
        DbfTable other = DbfTable::open(dir.filePath(QStringLiteral("CERERI.DBF")));
        // Unlike a widening, which is noted in ignored and left for later, the removal of a column
        // stops the upgrade with an exception.
        QVERIFY_THROWS_EXCEPTION(dbf::Error,
                                 store.upgradeSchema()); // removing MODPLATA needs the table alone
    }
    // the version is stored only when every step it gates has finished
    QCOMPARE(settings.readText(QStringLiteral("SERVER"), QStringLiteral("Versiune")),
             QStringLiteral("1.0003"));
    // next start: the steps done already find nothing left to do, the others are done now
    const SchemaUpgrade r = store.upgradeSchema();
    // The stored version is still the old one, so the steps it gates are tried again from the
    // start. They must therefore bear being run twice.
    QCOMPARE(r.fromVersion, qint64(10003));
    QVERIFY(r.done.contains(QStringLiteral("added SUBSEMN, removed MODPLATA")));
    QVERIFY(r.done.contains(QStringLiteral("removed TITULAR")));
    QVERIFY(r.done.contains(QStringLiteral("widened CODCLG to 20"))); // refused at the first start
    QVERIFY(r.done.filter(QStringLiteral("SUMAE")).isEmpty());        // done at the first start
    // The widening to 20 depends on the version and the one to 40 on the width of the column. This
    // upgrade does both, one after the other.
    QVERIFY(r.done.contains(QStringLiteral("widened CODCLG to 40")));
    QCOMPARE(settings.readText(QStringLiteral("SERVER"), QStringLiteral("Versiune")),
             QStringLiteral("1.0061"));
    DbfTable t = DbfTable::open(dir.filePath(QStringLiteral("CERERI.DBF")));
    QCOMPARE(t.value(1, u"SUMAE").toDouble(), 30.0); // corrected once, and not again
}

void DataStoreTest::weekNumber_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<qint64>("week");
    QTest::newRow("start") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << qint64(0);
    // This is day 6 counted from the start, and 6 divided by 7 is still 0. The next midnight is
    // day 7 and begins week 1. The time of day has no influence.
    QTest::newRow("Friday night") << QDateTime(QDate(1900, 1, 5), QTime(23, 59, 59)) << qint64(0);
    QTest::newRow("Saturday midnight") << QDateTime(QDate(1900, 1, 6), QTime(0, 0)) << qint64(1);
    // 44470 is 7 x 6352 + 6, the last day of its week.
    QTest::newRow("2021 Friday") << QDateTime(QDate(2021, 10, 1), QTime(23, 59)) << qint64(6352); // day 44470
    QTest::newRow("2021 Saturday") << QDateTime(QDate(2021, 10, 2), QTime(0, 0))
                                   << qint64(6353); // day 44471 = 7 x 6353
}

void DataStoreTest::weekNumber() {
    QFETCH(QDateTime, moment);
    QFETCH(qint64, week);
    // The qualifier is needed: inside the class the plain name means the test slot, which hides
    // the function under test.
    QCOMPARE(fx::weekNumber(moment), week);
}

void DataStoreTest::weeklyPackOncePerWeek() {
    QTemporaryDir dir;
    DataStore store(dir.path(), dir.path());
    store.ensureCoreTables();
    QDateTime now(QDate(2021, 10, 1), QTime(9, 0));
    // now is captured by reference, so the test moves the store's clock by assigning to it.
    store.setClock([&] { return now; });
    // Appends a row and marks it deleted, so each pack has one row to remove. The table is closed
    // when the lambda returns; left open, it would keep the pack from having the table alone.
    auto deleteOneLogRow = [&] {
        DbfTable t = DbfTable::open(dir.filePath(QStringLiteral("Log.dbf")), DbfTable::Mode::ReadWrite);
        t.markDeleted(t.append({1}));
    };
    const QStringList positions{QStringLiteral("max 6"), QStringLiteral("pos 1"), QStringLiteral("pos 2"),
                                QStringLiteral("pos 3")};

    deleteOneLogRow();
    RecordingProgress p1;
    const WeeklyPack first = store.weeklyPack(p1);
    QVERIFY(first.due());
    QCOMPARE(first.packed.size(), 3);
    // The tables are packed in the order Cereri, Oameni, Log, so index 2 is the log with its one
    // deleted row.
    QCOMPARE(first.packed[2].removed, qint64(1));
    QCOMPARE(p1.calls, positions);
    QCOMPARE(IniFile(store.dataSetFile()).readText(QStringLiteral("CONST"), QStringLiteral("LASTPACK")),
             QStringLiteral("6352"));

    deleteOneLogRow();
    // 9:00 plus 14 hours is 23:00, so the day and the week number stay the same.
    now = now.addSecs(14 * 3600); // 23:00 the same Friday
    RecordingProgress p2;
    QVERIFY(!store.weeklyPack(p2).due());
    QCOMPARE(p2.calls, positions); // the bar moves whether packed or not
    // recordCount includes deleted rows, so 1 means that the row marked above is still in the
    // file.
    QCOMPARE(DbfTable::open(dir.filePath(QStringLiteral("Log.dbf"))).recordCount(), qint64(1));

    now = QDateTime(QDate(2021, 10, 2), QTime(0, 0)); // Saturday: a new week
    NullProgress p3;
    const WeeklyPack next = store.weeklyPack(p3);
    QVERIFY(next.due());
    QCOMPARE(next.packed[2].removed, qint64(1));
    QCOMPARE(DbfTable::open(dir.filePath(QStringLiteral("Log.dbf"))).recordCount(), qint64(0));
}

// A table open in another program leaves the pack for a later start, quietly and without the
// week mark; a pack that ran and failed stores the week, so it is not tried again that week.
void DataStoreTest::weekMarkStoredOnlyAfterPacksThatRan() {
    QTemporaryDir dir;
    DataStore store(dir.path(), dir.path());
    store.ensureCoreTables();
    store.setClock([] { return QDateTime(QDate(2021, 10, 1), QTime(9, 0)); });
    RecordingProgress progress;
    {
        DbfTable other = DbfTable::open(dir.filePath(QStringLiteral("Oameni.dbf")));
        const WeeklyPack r = store.weeklyPack(progress);
        QVERIFY(r.due() && r.inUse);
        // The pack stops at the first table it cannot have alone. Cereri was packed before that
        // and stays packed.
        QCOMPARE(r.packed.size(), 1);       // Cereri; Oameni and Log wait
        QCOMPARE(progress.calls.size(), 4); // the bar still moves to its end
    }
    // With no week stored, the next start finds the pack due again and can make up for the tables
    // that waited.
    QVERIFY(
        IniFile(store.dataSetFile()).readText(QStringLiteral("CONST"), QStringLiteral("LASTPACK")).isEmpty());
    NullProgress again;
    const WeeklyPack later = store.weeklyPack(again);
    // The scope above has closed the table, so the same store now packs all three, Cereri
    // included, and stores the week.
    QVERIFY(later.due() && !later.inUse);
    QCOMPARE(later.packed.size(), 3);
    QVERIFY(!store.weeklyPack(again).due());

    QTemporaryDir broken;
    DataStore damaged(broken.path(), broken.path());
    damaged.ensureCoreTables();
    damaged.setClock([] { return QDateTime(QDate(2021, 10, 1), QTime(9, 0)); });
    QFile log(broken.filePath(QStringLiteral("Log.dbf")));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Forty equal bytes are no valid dBase header, so opening the log fails with an error of its
    // own and not because the table is in use.
    log.write(QByteArray(40, 'x'));
    log.close();
    QVERIFY_THROWS_EXCEPTION(dbf::Error, damaged.weeklyPack(again));
    // The call before threw, yet the pack is no longer due: the week was stored in spite of the
    // failure.
    QVERIFY(!damaged.weeklyPack(again).due());
}

void DataStoreTest::packDetachesAttachedTable() {
    QTemporaryDir dir;
    // The store gets a pointer to the connection. Declared before the store, the connection is
    // also destroyed after it.
    sql::Database db;
    DataStore store(dir.path(), dir.path(), &db);
    store.ensureCoreTables();
    db.attachFolder(dir.path());
    db.exec(QStringLiteral("INSERT INTO Oameni (NROM, TITULAR) VALUES (1, 'Ana'), (2, 'Dan')"));
    db.exec(QStringLiteral("DELETE FROM Oameni WHERE NROM = 1"));
    const QString path = store.tablePath(QStringLiteral("Oameni"));
    // Shows that the attached connection really blocks a plain pack, so the success below comes
    // from the store detaching the table first.
    QVERIFY_THROWS_EXCEPTION(dbf::Error, DbfTable::packFile(path)); // the connection holds it open
    QCOMPARE(store.packTable(path), qint64(1));
    QVERIFY(store.widenTextColumn(QStringLiteral("Oameni"), QStringLiteral("TITULAR"), 40));
    // Both operations have to attach the table again afterwards, or later queries on this
    // connection would not find it.
    QVERIFY(db.isAttached(QStringLiteral("Oameni")));
    // Packing moves the second row into the place of the deleted first one, so the connection must
    // see Dan as row 1 and not a row number remembered from before.
    QCOMPARE(db.scalar(QStringLiteral("SELECT TITULAR FROM Oameni WHERE rowid = 1")).toString(),
             QStringLiteral("Dan"));
}

void DataStoreTest::writeAction_data() {
    QTest::addColumn<bool>("throughSql");
    QTest::newRow("through the connection") << true;
    QTest::newRow("into the file") << false;
}

void DataStoreTest::writeAction() {
    QFETCH(bool, throughSql);
    QTemporaryDir dir;
    sql::Database db;
    // Without a connection the store writes straight into the file. Both rows of the data expect
    // the same records, so the two ways cannot drift apart.
    DataStore store(dir.path(), dir.path(), throughSql ? &db : nullptr);
    store.ensureCoreTables();
    if (throughSql) db.attachFolder(dir.path());
    store.setClock([] { return QDateTime(QDate(2021, 10, 1), QTime(7, 5, 9)); });
    store.setOperatorText(QStringLiteral("PC-PRIMARIE - ionescu")); // 21 characters
    // Gives the first action a known number: the two entries get 41 and 42, and 43 is left for the
    // next one.
    store.counters().set(Counters::kIdLog, 41);

    // The beginning has 21 characters and the filling 129, which makes 150. The column holds 120,
    // so the text is cut and not refused.
    const QString action = QStringLiteral("Adaugare Cerere 12 - ") + QString(129, QLatin1Char('a')); // 150
    store.writeAction(action);
    store.writeAction(QStringLiteral("Pornire program"));

    DbfTable t = DbfTable::open(store.tablePath(QStringLiteral("Log")));
    // The operator's text is cut from 21 to 16 characters to fit its column. The hour 7:05:09 must
    // be written with leading zeros.
    QCOMPARE(test::liveRows(t),
             (QStringList{QStringLiteral("41|2021-10-01|07:05:09|") + action.left(120) +
                              QStringLiteral("|PC-PRIMARIE - io"),
                          QStringLiteral("42|2021-10-01|07:05:09|Pornire program|PC-PRIMARIE - io")}));
    QCOMPARE(store.counters().value(Counters::kIdLog), qint64(43));
}

void DataStoreTest::counters_data() {
    QTest::addColumn<QString>("stored"); // empty: the key is missing
    QTest::addColumn<qint64>("next");
    QTest::addColumn<QString>("after");
    // A missing, zero or unreadable counter begins at 1. Giving that number out stores 2, so the
    // setting is usable from then on.
    QTest::newRow("missing") << QString() << qint64(1) << QStringLiteral("2");
    QTest::newRow("zero") << QStringLiteral("0") << qint64(1) << QStringLiteral("2");
    QTest::newRow("unreadable") << QStringLiteral("abc") << qint64(1) << QStringLiteral("2");
    QTest::newRow("1386") << QStringLiteral("1386") << qint64(1386) << QStringLiteral("1387");
}

void DataStoreTest::counters() {
    QFETCH(QString, stored);
    QFETCH(qint64, next);
    QFETCH(QString, after);
    QTemporaryDir dir;
    IniFile file(dir.filePath(QStringLiteral("Fornixa.set")));
    if (!stored.isEmpty()) file.writeText(QStringLiteral("INDEX"), QStringLiteral("NR_CERE"), stored);
    Counters c(file.path());
    QCOMPARE(c.value(QStringLiteral("NR_CERE")), next);
    QCOMPARE(file.hasKey(QStringLiteral("INDEX"), QStringLiteral("NR_CERE")),
             !stored.isEmpty()); // a peek stores nothing
    // next returns the same number as the peek and stores the one after it: 1386 is given out and
    // 1387 stored.
    QCOMPARE(c.next(QStringLiteral("NR_CERE")), next);
    QCOMPARE(file.readText(QStringLiteral("INDEX"), QStringLiteral("NR_CERE")), after);
}

// Whatever a counter says, a row counter gives a number above every number of its table: rows
// appended by another program, or a counter edited by hand, never make a number given twice.
void DataStoreTest::countersAboveTheirTables_data() {
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("table");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("NRCRT behind Cereri")
        << QStringLiteral("NRCRT") << QStringLiteral("Cereri") << qint64(5) << qint64(41);
    QTest::newRow("NROM behind Oameni")
        << QStringLiteral("NROM") << QStringLiteral("Oameni") << qint64(1) << qint64(41);
    QTest::newRow("IDLOG behind Log")
        << QStringLiteral("IDLOG") << QStringLiteral("Log") << qint64(0) << qint64(41);
    QTest::newRow("NRCRT ahead") << QStringLiteral("NRCRT") << QStringLiteral("Cereri") << qint64(100)
                                 << qint64(100);
    // The table holds numbers up to 40, but this counter belongs to no table, so they do not raise
    // it and the stored 5 is used.
    QTest::newRow("NR_CERE has no table")
        << QStringLiteral("NR_CERE") << QStringLiteral("Cereri") << qint64(5) << qint64(5);
}

void DataStoreTest::countersAboveTheirTables() {
    QFETCH(QString, counter);
    QFETCH(QString, table);
    QFETCH(qint64, stored);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    DataStore store(dir.path(), dir.path());
    store.ensureCoreTables();
    const QString path = tablePath(dir.path(), table);
    const QString column = table == QLatin1String("Cereri")   ? QStringLiteral("NRCRT")
                           : table == QLatin1String("Oameni") ? QStringLiteral("NROM")
                                                              : QStringLiteral("IDLOG");
    // Opens and closes the table on each call, as another program would, so the rows are in the
    // file before the counter looks at it.
    auto appendNumbers = [&](qint64 from, qint64 to) {
        DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        for (qint64 n = from; n <= to; ++n)
            t.append(QVariantMap{{column, n}});
    };
    appendNumbers(1, 40);
    Counters c = store.counters();
    c.set(counter, stored);
    // The greater of the stored number and the greatest in the table plus one is given out. Rows 1
    // to 40 turn a stored 5 into 41, while a stored 100 stays 100.
    QCOMPARE(c.next(counter), expected);
    QCOMPARE(c.value(counter), expected + 1);
    // another program appends while this one runs: the next number is above its rows too
    appendNumbers(200, 210);
    // take hands out a block and returns its first number. Rows up to 210 now lie above the
    // counter, so 211 to 213 are taken and 214 is stored. NR_CERE, without a table, goes from 6 to
    // 9.
    const qint64 after = c.take(counter, 3);
    QCOMPARE(after, counter == QLatin1String("NR_CERE") ? expected + 1 : qint64(211));
    QCOMPARE(c.value(counter), after + 3);
}

// The greatest number is read from what was appended since it was last read; a table replaced,
// packed or cut since is read whole again.
void DataStoreTest::greatestNumberFollowsTheTable_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("rows appended") << QStringLiteral("append") << qint64(90);
    QTest::newRow("replaced by a smaller table") << QStringLiteral("smaller") << qint64(7);
    QTest::newRow("replaced, as many rows, other numbers") << QStringLiteral("renumbered") << qint64(25);
    QTest::newRow("packed") << QStringLiteral("packed") << qint64(30);
    QTest::newRow("nothing") << QString() << qint64(40);
}

void DataStoreTest::greatestNumberFollowsTheTable() {
    QFETCH(QString, change);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Oameni.dbf"));
    auto write = [&](const QString& at, const QList<qint64>& numbers) {
        QFile::remove(at);
        DbfTable t = DbfTable::create(at, {FieldDef::numeric(QStringLiteral("NROM"), 10)});
        for (qint64 n : numbers)
            t.append({n});
    };
    QList<qint64> numbers;
    for (qint64 n = 1; n <= 40; ++n)
        numbers << n;
    write(path, numbers);
    // This first call matters beyond its result: it lets the function remember 40 for this file,
    // and the change below then tests whether what it remembers is still used rightly.
    QCOMPARE(greatestNumber(path, QStringLiteral("NROM")), qint64(40));
    if (change == QLatin1String("append")) {
        DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        // The greater number comes first and the smaller one last, so taking just the final row
        // would give 12 and fail.
        t.append({90});
        t.append({12});
    } else if (change == QLatin1String("smaller")) {
        // The new table is built beside the old one and renamed into its place, so the path stays
        // the same while the file behind it is another.
        write(dir.filePath(QStringLiteral("other.dbf")), {3, 7, 5});
        QFile::remove(path);
        QFile::rename(dir.filePath(QStringLiteral("other.dbf")), path);
    } else if (change == QLatin1String("renumbered")) {
        QList<qint64> other;
        // Gives 40 rows as before, with numbers from 0 to 25. For n = 11 it is 77 % 26 = 25, the
        // greatest. The number of rows cannot reveal the replacement, so something else about the
        // file has to.
        for (qint64 n = 1; n <= 40; ++n)
            other << (n * 7) % 26;
        write(path, other);
    } else if (change == QLatin1String("packed")) {
        {
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
            // Record numbers equal the stored numbers here, so this deletes 31 to 40 and leaves 30
            // as the greatest. The scope then closes the table, which packFile needs.
            for (qint64 r = 31; r <= 40; ++r)
                t.markDeleted(r);
            t.append({30});
        }
        DbfTable::packFile(path);
    }
    QCOMPARE(greatestNumber(path, QStringLiteral("NROM")), expected);
}

void DataStoreTest::rebaseCounters() {
    QTemporaryDir dir;
    DataStore store(dir.path(), dir.path());
    store.ensureCoreTables();
    {
        DbfTable om = DbfTable::open(dir.filePath(QStringLiteral("Oameni.dbf")), DbfTable::Mode::ReadWrite);
        // The greatest live number is 7. The deleted 12 and the row without a number are passed
        // over, so NROM becomes 8.
        om.append({7});
        om.markDeleted(om.append({12})); // deleted rows do not count
        om.append({QVariant()});
    }
    Counters c = store.counters();
    // Cereri is empty, so this must come back down to 1. Rebasing can lower a counter, while next
    // and take do not go below what is stored.
    c.set(Counters::kNrCrt, 55);
    c.set(Counters::kIdLog, 0);
    const auto r = store.rebaseCounters();
    QCOMPARE(r,
             (QList<std::pair<QString, qint64>>{
                 {QStringLiteral("NRCRT"), 1}, {QStringLiteral("NROM"), 8}, {QStringLiteral("IDLOG"), 1}}));
    QCOMPARE(c.value(Counters::kNrCrt), qint64(1));
    QCOMPARE(c.value(Counters::kNrOm), qint64(8));
}

void DataStoreTest::missingTemplates() {
    QTemporaryDir dir;
    const QString program = dir.path();
    const QString data = dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    // The name is in capitals, so the clerk's file has to be recognised as Stabilire.rtf for it to
    // be left alone.
    touch(data + QStringLiteral("/STABILIRE.RTF"), "the clerk's own");

    const QStringList written = writeMissingTemplates(program, data);
    QCOMPARE(written.first(), QStringLiteral("ico1.ico"));
    QVERIFY(!written.contains(QStringLiteral("Stabilire.rtf")));
    QCOMPARE(test::fileBytes(data + QStringLiteral("/STABILIRE.RTF")), QByteArray("the clerk's own"));
    // every template the program carries is there; the ones it does not carry yet are left out
    for (const TemplateFile& t : dataFolderTemplates()) {
        const bool carried = hasResource(t.type, t.name);
        // A template is expected in the folder exactly when the program carries it or the clerk's
        // copy was there already, so an empty file for one not carried would fail as well.
        QCOMPARE(!findFileNoCase(data, t.fileName).isEmpty(),
                 carried || t.fileName == QStringLiteral("Stabilire.rtf"));
        if (carried && t.fileName != QStringLiteral("Stabilire.rtf"))
            QCOMPARE(test::fileBytes(data + QLatin1Char('/') + t.fileName), resourceBytes(t.type, t.name));
    }
    // A second call finds nothing missing, so a later start does not write over templates that the
    // clerk has edited since.
    QCOMPARE(writeMissingTemplates(program, data), QStringList());

    // the icon is a real icon with both sizes
    QImageReader reader(program + QStringLiteral("/ico1.ico"));
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), 2);
    QSet<int> sizes;
    // The reader already stands at the first image, so that one is read before the jump. The sizes
    // go into a set, which leaves the order of the two images in the icon open.
    do {
        const QImage img = reader.read();
        QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
        sizes.insert(img.width());
    } while (reader.jumpToNextImage());
    QCOMPARE(sizes, (QSet<int>{16, 32}));
}

QTEST_GUILESS_MAIN(DataStoreTest)
#include "DataStoreTest.moc"
