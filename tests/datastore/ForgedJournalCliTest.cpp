// The journal Fornixa.jnl is a file anyone who may write the shared folder can write. Planted,
// forged or damaged, it harms nothing: a file outside the data folder stays as it was, to the
// byte, and so does every table the journal cannot prove it changed; the data set opens (the real
// fornixa-cli, as every command opens it) and the clerk is told, in Romanian, what was done.

#include "datastore/CliDataSet.h"
#include "dbf/JournalBlocks.h"
#include "support/ChildProcess.h"

#include "store/dbf/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace fx;
using fx::test::fileBytes;
using fx::test::Tree;
namespace journal = fx::test::journal;

namespace {

const QString kJournal = QStringLiteral("Fornixa.jnl");

// The names of the data folder that a set-aside journal was kept under.
QStringList keptAside(const QString& data) {
    return QDir(data).entryList({QStringLiteral("Fornixa.jnl.*.pastrat")}, QDir::Files);
}

} // namespace

class ForgedJournalCliTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void journalDoesNoHarm_data() {
        QTest::addColumn<QString>("forgery");
        QTest::addColumn<QString>("told");    // what stderr says, in part
        QTest::addColumn<QString>("journal"); // what becomes of it: removed (a link), kept (aside)
        QTest::newRow("the journal a symbolic link to a file outside") << "symlink"
                                                                       << "ci o legatura catre alt fisier"
                                                                       << "removed";
        QTest::newRow("the journal a hard link to a file outside") << "hardlink"
                                                                   << "ci o legatura catre alt fisier"
                                                                   << "removed";
        QTest::newRow("a table of the journal a link to a table outside") << "table link"
                                                                          << "Nu am schimbat Legatura.dbf"
                                                                          << "removed";
        QTest::newRow("the tables said to have been made by the change")
            << "did not exist"
            << "Nu am schimbat Oameni.dbf, Cereri.dbf"
            << "removed";
        QTest::newRow("a table said to have had no record") << "no record"
                                                            << "Nu am schimbat Cereri.dbf"
                                                            << "removed";
        QTest::newRow("a table named twice") << "twice"
                                             << "numeste de doua ori acelasi fisier"
                                             << "kept";
        QTest::newRow("a block failing its checksum, more after it") << "checksum"
                                                                     << "este deteriorat"
                                                                     << "kept";
    }
    void journalDoesNoHarm() {
        QFETCH(QString, forgery);
        QFETCH(QString, told);
        QFETCH(QString, journal);
        const test::CliDataSet d;
        const QString journalPath = d.data + QLatin1Char('/') + kJournal;
        // a table outside the data folder, another register's say
        const QString outside = d.root.filePath(QStringLiteral("alt/Afara.dbf"));
        QDir().mkpath(QFileInfo(outside).path());
        QVERIFY(QFile::copy(d.table(QStringLiteral("Oameni")), outside));
        const QByteArray outsideBytes = fileBytes(outside);
        const QByteArray cereri = fileBytes(d.table(QStringLiteral("Cereri")));
        const QByteArray oameni = fileBytes(d.table(QStringLiteral("Oameni")));
        qint64 applications = test::CliDataSet::kApplications;

        QByteArray planted;
        if (forgery == u"symlink") QVERIFY(QFile::link(outside, journalPath));
        if (forgery == u"hardlink")
            QCOMPARE(
                ::link(QFile::encodeName(outside).constData(), QFile::encodeName(journalPath).constData()),
                0);
        if (forgery == u"table link") {
            QVERIFY(QFile::link(outside, d.data + QStringLiteral("/Legatura.dbf")));
            planted = journal::header(QStringLiteral("planted")) +
                      journal::table(0, QStringLiteral("Legatura.dbf"), outsideBytes, 2);
        }
        if (forgery == u"did not exist")
            planted = journal::header(QStringLiteral("planted")) +
                      journal::file(QStringLiteral("Cereri.dbf"), false, 0, 0) +
                      journal::file(QStringLiteral("Oameni.dbf"), false, 0, 0);
        if (forgery == u"no record")
            planted = journal::header(QStringLiteral("planted")) +
                      journal::table(0, QStringLiteral("Cereri.dbf"), cereri, 0, 0);
        if (forgery == u"twice")
            planted = journal::header(QStringLiteral("planted")) +
                      journal::table(0, QStringLiteral("Cereri.dbf"), cereri, 10) +
                      journal::table(1, QStringLiteral("CERERI.DBF"), cereri, 20);
        if (forgery == u"checksum") {
            // a real change killed part-way, its journal then hit where its first table is told
            const pid_t child = test::spawn([&] {
                dbf::Transaction tx(d.data);
                tx.table(d.table(QStringLiteral("Cereri"))).appendRows({{9001}, {9002}});
                tx.table(d.table(QStringLiteral("Oameni"))).appendRows({{9001, 9001}});
                ::raise(SIGKILL);
                return 0;
            });
            QCOMPARE(test::waitFor(child), 1000 + SIGKILL);
            planted = fileBytes(journalPath);
            // inside the second block, the one of Cereri.dbf, whose first four bytes are the first's length
            const int second = 8 + (quint8(planted[0]) | quint8(planted[1]) << 8);
            planted[second + 12] = char(planted[second + 12] ^ 0x55);
            applications += 2;
        }
        if (!planted.isEmpty()) QVERIFY(test::writeBytes(journalPath, planted));
        const Tree before = d.files();

        QElapsedTimer clock;
        clock.start();
        const test::CliRun r = d.cli({QStringLiteral("sql"), QStringLiteral("SELECT count(*) FROM Cereri")});
        QCOMPARE(fileBytes(outside), outsideBytes);
        if (forgery != u"checksum") {
            QCOMPARE(fileBytes(d.table(QStringLiteral("Cereri"))), cereri);
            QCOMPARE(fileBytes(d.table(QStringLiteral("Oameni"))), oameni);
        }
        QVERIFY2(clock.elapsed() < 5000, "the data set waited for the journal's tables");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("count(*)\n%1\n").arg(applications));
        QVERIFY2(r.err.contains(told), qPrintable(r.err));

        Tree after = d.files();
        QVERIFY(!QFileInfo::exists(journalPath) && !QFileInfo(journalPath).isSymLink());
        Tree expected = before;
        expected.remove(kJournal);
        if (journal == u"kept") {
            const QStringList kept = keptAside(d.data);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(after.take(kept.first()), planted);
        }
        QCOMPARE(after.keys(), expected.keys());
        QVERIFY2(after == expected, "a file of the data set changed");
        // and it opens as ever afterwards, with nothing more to tell
        const test::CliRun again = d.cli({QStringLiteral("check")});
        QVERIFY2(again.code == 0 && again.err.isEmpty(), qPrintable(again.err));
    }
};

QTEST_GUILESS_MAIN(ForgedJournalCliTest)
#include "ForgedJournalCliTest.moc"
