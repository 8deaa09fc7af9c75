// The administration window's folders and templates as operations: what each choice stores in
// the machine settings file, what it refuses (and then leaves as it was), and the reset of a
// template to the program's own.

#include "store/AdministrationFolders.h"
#include "store/CoreTables.h"
#include "store/SettingsFiles.h"
#include "store/Templates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using Outcome = FolderChange::Outcome;

// Each data-driven slot runs once per row of its _data slot and builds a new Folders every time,
// so no row sees what another row stored. The outcomes go through the tables as int, and the type
// named in QFETCH has to match the type of the column.
class AdministrationFoldersTest : public QObject {
    Q_OBJECT

    struct Folders {
        // The members below are initialised in the order they are declared: dir has to come first
        // because the paths are made from it, and files last because it takes three of them.
        QTemporaryDir dir;
        QString program = dir.filePath(QStringLiteral("prog"));
        QString local = program + QStringLiteral("/Data");
        QString server = dir.filePath(QStringLiteral("server"));
        QString empty = dir.filePath(QStringLiteral("empty"));
        SettingsFiles files{dir.filePath(QStringLiteral("machine")), local, program};
        Folders() {
            // Creating local also creates program, its parent. The name "gone" is left out on
            // purpose: the rows for a missing folder need a path that nothing has created.
            for (const QString& f : {local, server, empty, dir.filePath(QStringLiteral("machine"))})
                QDir().mkpath(f);
            // Only local and server become data sets. The folder empty exists without tables, so
            // it can be refused as a server folder and still be accepted as a save folder.
            ensureCoreTables(local);
            ensureCoreTables(server);
        }
        // Turns a row's word into a path. A word that is not one of the three known ones is taken
        // relative to the temporary folder, so "prog/DATA" gives the local data folder in other
        // letter case and "gone" gives a missing one.
        QString path(const QString& name) const {
            if (name == QLatin1String("local")) return local;
            if (name == QLatin1String("server")) return server;
            if (name == QLatin1String("empty")) return empty;
            return dir.filePath(name);
        }
    };

private Q_SLOTS:
    void serverFolder_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("working"); // the data folder in use
        QTest::addColumn<int>("outcome");
        // The slash at the end is part of the case: the folder has to be stored without it.
        QTest::newRow("a data set elsewhere") << "server/"
                                              << "local" << int(Outcome::Stored);
        QTest::newRow("the local data") << "local"
                                        << "local" << int(Outcome::SameAsData);
        // Where the file system tells letter case apart, no folder SERVER exists, so this outcome
        // can only come from comparing the names before looking for tables.
        QTest::newRow("the one in use, other letter case") << "SERVER"
                                                           << "server" << int(Outcome::SameAsData);
        QTest::newRow("no tables there") << "empty"
                                         << "local" << int(Outcome::NotADataSet);
        QTest::newRow("missing folder") << "gone"
                                        << "local" << int(Outcome::NotADataSet);
    }
    void serverFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, working);
        QFETCH(int, outcome);
        Folders f;
        // A known earlier value shows whether a refusal left the setting alone; with an empty
        // setting, a refusal that cleared it would go unnoticed.
        f.files.writeMachineText(QStringLiteral("SERVER"), QStringLiteral("before"));
        const bool trailing = chosen.endsWith(u'/');
        QString path = f.path(trailing ? chosen.chopped(1) : chosen);
        if (chosen == QLatin1String("SERVER")) path = f.dir.filePath(QStringLiteral("SERVER"));
        const FolderChange c = setServerFolder(f.files, path + (trailing ? QStringLiteral("/") : QString()),
                                               f.path(working), f.local);
        QCOMPARE(int(c.outcome), outcome);
        // The folder is reported without its trailing slash, and for refused choices as well as
        // stored ones.
        QCOMPARE(c.folder, path);
        QCOMPARE(f.files.readMachineText(QStringLiteral("SERVER")),
                 c.stored() ? path : QStringLiteral("before"));
        // Clearing is tried after a refusal as well as after a store; both have to end with an
        // empty value.
        clearServerFolder(f.files);
        QCOMPARE(f.files.readMachineText(QStringLiteral("SERVER")), QString());
    }

    void saveFolder_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("working");
        QTest::addColumn<int>("outcome");
        QTest::newRow("writable, working locally") << "empty"
                                                   << "local" << int(Outcome::Stored);
        // The chosen folder is the same writable one as in the row above, so only the working
        // folder can cause this refusal.
        QTest::newRow("working on a server") << "empty"
                                             << "server" << int(Outcome::OnlyServer);
        // A missing folder stands in for one without write permission, because permission bits
        // would not stop a test run as root.
        QTest::newRow("cannot be written") << "gone"
                                           << "local" << int(Outcome::NotWritable);
        QTest::newRow("the data folder") << "local"
                                         << "local" << int(Outcome::SameAsData);
        // The comparison with the data folder has to ignore letter case and come before the write
        // test, which would otherwise answer NotWritable where prog/DATA does not exist.
        QTest::newRow("the data folder, other letter case") << "prog/DATA"
                                                            << "local" << int(Outcome::SameAsData);
    }
    void saveFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, working);
        QFETCH(int, outcome);
        Folders f;
        f.files.writeMachineText(QStringLiteral("CALESALVARI"), QStringLiteral("before"));
        // Listed before the call so that the two listings can be compared; for the missing folder
        // both are empty.
        const QStringList files = QDir(f.path(chosen)).entryList(QDir::Files);
        const FolderChange c = setSaveFolder(f.files, f.path(chosen), f.path(working), f.local);
        QCOMPARE(int(c.outcome), outcome);
        QCOMPARE(f.files.readMachineText(QStringLiteral("CALESALVARI")),
                 c.stored() ? f.path(chosen) : QStringLiteral("before"));
        QCOMPARE(QDir(f.path(chosen)).entryList(QDir::Files), files); // the write test leaves nothing
        clearSaveFolder(f.files);
        // A cleared save folder reads as "-", not as an empty text like the cleared server folder.
        QCOMPARE(f.files.readMachineText(QStringLiteral("CALESALVARI")), QStringLiteral("-"));
    }

    void templateComesBackAsTheProgramsOwn() {
        Folders f;
        // This puts the program's templates into the data folder; without it there would be no
        // copy to edit and reset.
        writeMissingTemplates(f.program, f.local);
        // Asked for in lower case, the path comes back with the capital letter of the template's
        // real name, which matters where file names are case-sensitive.
        const QString copy = templateCopyPath(f.local, QStringLiteral("stabilire.rtf"));
        QVERIFY(copy.endsWith(QLatin1String("/Stabilire.rtf")));
        QFile original(copy);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The untouched bytes are kept as the reference, so the test does not depend on what the
        // template contains.
        const QByteArray programs = original.readAll();
        original.close();
        QFile edited(copy);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("{\\rtf1 edited by the clerk}");
        edited.close();
        // The copy exists and differs at this point, so Done has to mean that it was overwritten,
        // not merely that a missing file was filled in.
        QCOMPARE(int(resetTemplate(f.program, f.local, QStringLiteral("Stabilire.rtf")).outcome),
                 int(TemplateReset::Outcome::Done));
        QFile back(copy);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), programs);

        // a template the program does not carry is never deleted
        const QString own = f.local + QStringLiteral("/Propriu.rtf");
        // This file lies in the same folder as the template copies and has the same extension;
        // only its name tells that the program has no original for it.
        QFile mine(own);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        QVERIFY(!carriesTemplate(QStringLiteral("Propriu.rtf")));
        QCOMPARE(int(resetTemplate(f.program, f.local, QStringLiteral("Propriu.rtf")).outcome),
                 int(TemplateReset::Outcome::NoOriginal));
        QVERIFY(QFile::exists(own));
    }
};

QTEST_GUILESS_MAIN(AdministrationFoldersTest)
#include "AdministrationFoldersTest.moc"
