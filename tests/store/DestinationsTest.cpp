// Where fornixa-cli writes what a command's --out names: one rule for every destination (never a
// file of the data set, never a new file directly in a data folder, never a device), the same
// Romanian refusal from every command with the data folder left byte for byte; the files written
// readable by owner and group only whatever the umask; the scratch files a killed writer left
// beside a destination removed by the next writer; a report folder that is a link replaced
// without touching what it led to.

#include "backup/Files.h"
#include "support/CliRun.h"

#include "backup/SaveArchive.h"
#include "base/Progress.h"
#include "platform/FileReplace.h"
#include "platform/SharedFile.h"
#include "store/DataSetGenerator.h"
#include "store/OutputFile.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace fx;
using fx::test::Tree;
using fx::test::tree;
using fx::test::writeFile;

namespace {

const QString kNow = QStringLiteral("2026-12-14T10:00:00");

// The refusals as fornixa-cli prints them (line breaks for "\r", none in front).
QString printed(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    return text + QLatin1Char('\n');
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class DestinationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_nrcrt; // an application of the working month

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString data() const { return path(QStringLiteral("prog/Data")); }
    fx::test::CliRun cli(const QStringList& args, const QString& dataFolder = {}) const {
        QStringList global{QStringLiteral("--program"), path(QStringLiteral("prog")),
                           QStringLiteral("--machine-dir"), path(QStringLiteral("machine"))};
        if (!dataFolder.isEmpty()) global << QStringLiteral("--data") << dataFolder;
        return fx::test::runCli(global, args, kNow);
    }
    // A save of a small folder, for the commands that read one.
    QString aSave() const {
        const QString save = path(QStringLiteral("in/s.G21"));
        if (QFileInfo::exists(save)) return save;
        writeFile(path(QStringLiteral("in/src/a.txt")), "a");
        NullProgress p;
        writeSaveArchive(path(QStringLiteral("in/src")), {QStringLiteral("a.txt")}, save,
                         TablePreparation::AsTheyAre, p);
        return save;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(path(QStringLiteral("machine")));
        QDir().mkpath(path(QStringLiteral("out")));
        DataSetGenerator::writeDemo(data());
        QCOMPARE(cli({QStringLiteral("check")}).code, 0); // the templates in the data folder
        m_nrcrt = cli({QStringLiteral("sql"),
                       QStringLiteral("SELECT MIN(NRCRT) FROM Cereri WHERE LUNACRT = 24323")})
                      .out.section(QLatin1Char('\n'), 1, 1)
                      .trimmed();
        QVERIFY(!m_nrcrt.isEmpty());
        QVERIFY(QFile::link(data(), path(QStringLiteral("link-to-data"))));
        QVERIFY(
            QFile::link(path(QStringLiteral("out/elsewhere.xls")), data() + QStringLiteral("/planted.xls")));
        writeFile(path(QStringLiteral("password")), "secret");
    }

    // One command, every kind of destination the rule knows.
    void everyKindOfDestination_data() {
        QTest::addColumn<QString>("out"); // relative to the test's folder, or absolute
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a table") << "prog/Data/Cereri.dbf" << kDataSetDestination;
        QTest::newRow("a table, other letters") << "prog/Data/OAMENI.DBF" << kDataSetDestination;
        QTest::newRow("the settings") << "prog/Data/fornixa.set" << kDataSetDestination;
        QTest::newRow("a template") << "prog/Data/Stat.xls" << kDataSetDestination;
        QTest::newRow("the journal, not there") << "prog/Data/Fornixa.jnl" << kDataSetDestination;
        QTest::newRow("a paper, not there") << "prog/Data/C99999.rtf" << kDataSetDestination;
        QTest::newRow("inside the restore's staging") << "prog/Data/.restaurare/x.xls" << kDataSetDestination;
        QTest::newRow("a link planted in the data folder") << "prog/Data/planted.xls" << kDataSetDestination;
        QTest::newRow("a new file in the data folder") << "prog/Data/new.xls" << kDataFolderDestination;
        QTest::newRow("the same through a link") << "link-to-data/new.xls" << kDataFolderDestination;
        QTest::newRow("the data folder in other letters") << "PROG/DATA/new.xls" << kDataFolderDestination;
        // in the test's own folder: a program that got it wrong replaces these, never the system's
        QTest::newRow("a pipe") << "nodes/pipe.xls" << kNotAFileDestination;
        QTest::newRow("a device node") << "nodes/null.xls" << kNotAFileDestination;
        QTest::newRow("a folder below the data folder") << "prog/Data/liste/new.xls" << QString();
        QTest::newRow("outside") << "out/persons.xls" << QString();
    }
    void everyKindOfDestination() {
        QFETCH(QString, out);
        QFETCH(QString, refusal);
        const QString target = path(out);
        if (out.startsWith(QLatin1String("nodes/")) && !QFileInfo::exists(target)) {
            QDir().mkpath(path(QStringLiteral("nodes")));
            const QByteArray p = QFile::encodeName(target);
            const bool made = out.contains(QLatin1String("pipe"))
                                  ? ::mkfifo(p.constData(), 0600) == 0
                                  : ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            if (!made) QSKIP("this system makes no such node here");
        }
        if (out.contains(QLatin1String("liste"))) QDir().mkpath(QFileInfo(target).absolutePath());
        const Tree before = tree(data());
        const fx::test::CliRun r =
            cli({QStringLiteral("report"), QStringLiteral("persons"), QStringLiteral("--out"), target});
        if (refusal.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY(QFileInfo(target).isFile());
            QFile::remove(target);
            return;
        }
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, printed(refusal));
        QCOMPARE(tree(data()), before);
        if (out.startsWith(QLatin1String("nodes/")))
            QVERIFY(QFileInfo::exists(target) && !QFileInfo(target).isFile()); // still the node
    }

    // Every command that writes where it is told refuses with the same words, and changes nothing.
    void everyCommandFollowsTheRule_data() {
        QTest::addColumn<QStringList>("args"); // DATA: the data folder, SAVE: a save
        QTest::addColumn<QString>("refusal");
        const QString here = kDataFolderDestination, own = kDataSetDestination;
        QTest::newRow("save, new") << QStringList{"save", "DATA/s.G21"} << here;
        QTest::newRow("save over a table") << QStringList{"save", "DATA/Cereri.dbf"} << own;
        QTest::newRow("unpack into the data folder") << QStringList{"unpack", "SAVE", "DATA"} << here;
        QTest::newRow("unpack through a link") << QStringList{"unpack", "SAVE", "LINK"} << here;
        QTest::newRow("documents") << QStringList{"documents", "form",  "--nrcrt",
                                                  "NRCRT",     "--out", "DATA/f.rtf"}
                                   << here;
        QTest::newRow("decisions") << QStringList{"decisions", "--status", "APROBAT", "--from",    "1",
                                                  "--to",      "5000",     "--out",   "DATA/d.rtf"}
                                   << here;
        QTest::newRow("referate") << QStringList{"referate", "--from", "1",         "--to",
                                                 "30",       "--out",  "DATA/r.rtf"}
                                  << here;
        QTest::newRow("single decision")
            << QStringList{"single-decision", "--number", "100", "--out", "DATA/s.xls"} << here;
        QTest::newRow("stat") << QStringList{"report", "stat", "--out", "DATA/new.xls"} << here;
        QTest::newRow("members over the journal")
            << QStringList{"report", "members", "--out", "DATA/Fornixa.jnl"} << own;
        QTest::newRow("control") << QStringList{"report", "control", "--month", "12",
                                                "--year", "2026",    "--out",   "DATA/c.xls"}
                                 << here;
        QTest::newRow("xls fill") << QStringList{"xls", "fill", FORNIXA_FIXTURES "/xls/filler_template.xls",
                                                 "--out", "DATA/x.xls"}
                                  << here;
        QTest::newRow("annex sum") << QStringList{"annex-sum", "23",    "a.xls",
                                                  "b.xls",     "--out", "DATA/sum.xls"}
                                   << here;
        QTest::newRow("anpis") << QStringList{"export", "anpis", "--out", "DATA"} << here;
        QTest::newRow("anpis through a link") << QStringList{"export", "anpis", "--out", "LINK"} << here;
        QTest::newRow("f2201") << QStringList{"export", "f2201", "--out", "DATA"} << here;
        QTest::newRow("suppliers in the staging")
            << QStringList{"report", "suppliers", "--out", "DATA/.restaurare"} << own;
        QTest::newRow("treasury in the staging")
            << QStringList{"report", "treasury", "--date", "15.12.2026", "--out", "DATA/.restaurare"} << own;
        QTest::newRow("remote fetch")
            << QStringList{"remote",   "fetch",  "1",         "--email", "a@b.ro",    "--password-file",
                           "PASSWORD", "--host", "127.0.0.1", "--out",   "DATA/f.G21"}
            << here;
    }
    void everyCommandFollowsTheRule() {
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        for (QString& a : args) {
            a.replace(QLatin1String("DATA"), data());
            a.replace(QLatin1String("LINK"), path(QStringLiteral("link-to-data")));
            a.replace(QLatin1String("SAVE"), aSave());
            a.replace(QLatin1String("PASSWORD"), path(QStringLiteral("password")));
            a.replace(QLatin1String("NRCRT"), m_nrcrt);
        }
        const Tree before = tree(data());
        const fx::test::CliRun r = cli(args);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, printed(refusal));
        QCOMPARE(tree(data()), before);
    }

    // The local data folder is refused as the one in use is: a data folder of the program even
    // while a server folder is in use.
    void theLocalDataFolderToo() {
        const QString server = path(QStringLiteral("server/Data"));
        DataSetGenerator::writeDemo(server);
        const Tree before = tree(data());
        const fx::test::CliRun r = cli(
            {QStringLiteral("report"), QStringLiteral("persons"), QStringLiteral("--out"), data() + "/p.xls"},
            server);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, printed(kDataFolderDestination));
        QCOMPARE(tree(data()), before);
    }

    // Under the usual umask 022 every file with names or personal codes is 0640.
    void ownerAndGroupOnly() {
        const mode_t old = ::umask(022);
        const QString out = path(QStringLiteral("modes"));
        QDir().mkpath(out);
        const QList<QStringList> commands{
            {"documents", "form", "--nrcrt", m_nrcrt, "--out", out + "/form.rtf"},
            {"decisions", "--status", "APROBAT", "--from", "1", "--to", "5000", "--out", out + "/d.rtf"},
            {"report", "persons", "--out", out + "/persons.xls"},
            {"report", "members", "--out", out + "/members.xls"},
            {"report", "stat", "--out", out + "/stat.xls"},
            {"report", "treasury", "--date", "15.12.2026", "--out", out},
            {"export", "anpis", "--out", out},
            {"export", "f2201", "--out", out},
            {"save", out + "/s.G21"},
        };
        for (const QStringList& c : commands) {
            const fx::test::CliRun r = cli(c);
            QVERIFY2(r.code == 0, qPrintable(c.join(' ') + ": " + r.err));
        }
        ::umask(old);
        int files = 0;
        QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            ++files;
            QVERIFY2(modeOf(f) == 0640, qPrintable(QStringLiteral("%1: %2").arg(f).arg(modeOf(f), 0, 8)));
        }
        QVERIFY(files >= 13); // 8 files of the commands, the treasury's four, the F2201 requests
    }

    // What a killed export or save left beside its destination goes with the next writer there; a
    // scratch file another program is still writing, and the clerk's own hidden files, stay.
    void leftoversOfKilledWriters() {
        const QString out = path(QStringLiteral("leftovers"));
        const QStringList stale{".Date_13548146v2.xml.k3j2h1", ".F2201_1.xml.2x9", ".s.G21.abc123.part",
                                ".persons.xls.4242-0.part", ".persons.xls.q1w2e3.part"};
        for (const QString& name : stale)
            writeFile(out + QLatin1Char('/') + name, QByteArray(4096, 'x'));
        writeFile(out + QStringLiteral("/.notite.txt"), "the clerk's");
        // a writer at work elsewhere: its scratch file open and marked
        const QString busy = out + QStringLiteral("/.s.G21.zzz999.part");
        platform::SharedFile writer;
        QVERIFY(
            writer.open(busy, platform::SharedFile::Access::ReadWrite, platform::SharedFile::Create::New));
        QVERIFY(writer.tryLock(platform::kWritingLockOffset, 1, platform::SharedFile::LockKind::Exclusive));
        for (const QStringList& c :
             QList<QStringList>{{"export", "anpis", "--out", out},
                                {"export", "f2201", "--out", out},
                                {"save", out + "/s.G21"},
                                {"report", "persons", "--out", out + "/persons.xls"}}) {
            const fx::test::CliRun r = cli(c);
            QVERIFY2(r.code == 0, qPrintable(c.join(' ') + ": " + r.err));
        }
        const QStringList hidden = QDir(out).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(hidden, (QStringList{QStringLiteral(".notite.txt"), QStringLiteral(".s.G21.zzz999.part")}));
    }

    // A destination's scratch name stays within a folder entry however long the destination's name.
    void longNamesHaveBoundedScratchNames() {
        const QString name = QString(240, QLatin1Char('a')) + QStringLiteral(".xls"); // 244 bytes
        const QString target = path(QStringLiteral("long/") + name);
        QDir().mkpath(path(QStringLiteral("long")));
        QVERIFY(QFileInfo(platform::scratchPathBeside(target)).fileName().toUtf8().size() <= 255);
        const fx::test::CliRun r =
            cli({QStringLiteral("report"), QStringLiteral("persons"), QStringLiteral("--out"), target});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(target).isFile());
    }

    // Replacing a report's folder that is a link takes the link away, never what it led to.
    void reportFolderThatIsALink_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("folder");
        QTest::newRow("suppliers") << QStringList{"report", "suppliers"} << "GAZ_FURNIZORI";
        QTest::newRow("treasury") << QStringList{"report", "treasury", "--date", "15.12.2026"}
                                  << "Gaz_Trezorerie";
        QTest::newRow("bacau") << QStringList{"report",    "bacau",  "--month-name",
                                              "Decembrie", "--year", "2026"}
                               << "GAZ_AJPIS";
        QTest::newRow("ajpis") << QStringList{"report",     "ajpis", "--bacau",   "--from",
                                              "01.12.2026", "--to",  "31.12.2026"}
                               << "GAZ_AJPIS";
    }
    void reportFolderThatIsALink() {
        QFETCH(QStringList, args);
        QFETCH(QString, folder);
        const QString chosen = path(QStringLiteral("linked/") + QString::fromLatin1(QTest::currentDataTag()));
        const QString kept = path(QStringLiteral("kept/") + QString::fromLatin1(QTest::currentDataTag()));
        writeFile(kept + QStringLiteral("/important.txt"), "not the report's");
        QDir().mkpath(chosen);
        QVERIFY(QFile::link(kept, chosen + QLatin1Char('/') + folder));
        const fx::test::CliRun r =
            cli(args + QStringList{QStringLiteral("--out"), chosen, QStringLiteral("--replace")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(fx::test::fileBytes(kept + QStringLiteral("/important.txt")),
                 QByteArray("not the report's"));
        const QFileInfo made(chosen + QLatin1Char('/') + folder);
        QVERIFY(made.isDir() && !made.isSymLink());
        QVERIFY(!QDir(made.filePath()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(DestinationsTest)
#include "DestinationsTest.moc"
