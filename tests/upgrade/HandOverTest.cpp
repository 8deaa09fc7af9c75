// The start-up's hand-over to a downloaded new version: only a file that carries the publisher's
// valid signature is started, once, with the program's path; anything else is deleted, never run,
// and the action log says so. The files are signed by tools/sign-update, libsodium's other side.

#include "shell/ShellFixture.h"
#include "support/Files.h"

#include "platform/UpdateSignature.h"
#include "store/IniFile.h"
#include "store/NetworkSettings.h"
#include "store/dbf/DbfTable.h"

#include <QProcess>
#include <QTest>

#include <sodium.h>

using namespace fx;
using namespace fx::test;

namespace {
const QString kSign = QStringLiteral(FORNIXA_SOURCE_DIR "/tools/sign-update");

QString run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{kSign} + args);
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? QString::fromLatin1(p.readAllStandardOutput()).trimmed() : QStringLiteral("!");
}
// Written as a program: the owner may run it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(writeBytes(path, bytes));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}
// A new version that leaves a mark of each start: its arguments, one start a line.
QByteArray newVersionScript(const QString& mark) {
    return "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(mark) + "'\nexit 0\n";
}
QStringList actions(const QString& dataFolder) {
    QStringList out;
    if (!QFile::exists(dataFolder + QStringLiteral("/Log.dbf"))) return out;
    dbf::DbfTable t = dbf::DbfTable::open(dataFolder + QStringLiteral("/Log.dbf"));
    for (qint64 i = 1, n = t.recordCount(); i <= n; ++i)
        out << t.value(i, u"ACTIUNE").toString().trimmed();
    return out;
}
} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
    QTemporaryDir keys_;
    QString key_, otherKey_, publisher_;

    StartUpOptions options(const ProgramFolder& pf) {
        StartUpOptions o = StartUpOptions::forProgram(pf.program, pf.path(QStringLiteral("fornixa")), {});
        o.registerSaveFileType = [](const QString&) {};
        return o;
    }
    HandOver startOnce(const ProgramFolder& pf, StartUp::Outcome expected) {
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp s(ctx, options(pf));
        RecordingView view;
        [&] { QCOMPARE(s.run(view), expected); }();
        if (expected == StartUp::Outcome::ShowMainWindow) s.finish();
        return s.lastHandOver();
    }

private slots:
    void initTestCase() {
        key_ = keys_.filePath("publisher.key");
        otherKey_ = keys_.filePath("other.key");
        publisher_ = run({"--new-key", key_});
        QCOMPARE(publisher_.size(), 64);
        QCOMPARE(run({"--new-key", otherKey_}).size(), 64);
        QCOMPARE(run({"--public", key_}), publisher_);
        QVERIFY(sodium_init() >= 0);
    }

    void onlyTheSignedVersionRuns_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("tampered after signing") << "tampered";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("signed by another key") << "other";
        QTest::newRow("the mark without a signature") << "mark";
        QTest::newRow("no publisher key set") << "nokey";
    }
    void onlyTheSignedVersionRuns() {
        QFETCH(QString, kind);
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString mark = pf.tmp.filePath(QStringLiteral("started.txt"));
        const QString file = pf.path(platform::newVersionFileName());
        const QByteArray script = newVersionScript(mark);
        writeFile(file, script);
        IniFile local(pf.path(QStringLiteral("Local.set")));
        if (kind != QLatin1String("nokey"))
            local.writeText(NetworkSettings::kSection, NetworkSettings::kPublisherKey, publisher_);
        if (kind == QLatin1String("tampered")) {
            QCOMPARE(run({"--key", key_, file}), QString());
            QByteArray b = fileBytes(file);
            b[12] = 'X';
            writeFile(file, b);
        } else if (kind == QLatin1String("truncated")) {
            QCOMPARE(run({"--key", key_, file}), QString());
            writeFile(file, fileBytes(file).chopped(10));
        } else if (kind == QLatin1String("other") || kind == QLatin1String("nokey")) {
            QCOMPARE(run({"--key", otherKey_, file}), QString());
        } else if (kind == QLatin1String("mark")) {
            writeFile(file, script + platform::kUpdateSignatureMark + QByteArray(64, '\0'));
        }

        QCOMPARE(int(startOnce(pf, StartUp::Outcome::ShowMainWindow)), int(HandOver::Unsigned));
        QVERIFY(!QFile::exists(file));
        QVERIFY(actions(pf.path(QStringLiteral("Data"))).contains(StartUp::kUnsignedUpdateLog));
        QTest::qWait(300);
        QVERIFY(!QFile::exists(mark)); // never run
    }

    void theSignedVersionIsStartedOnceWithTheProgramsPath_data() {
        QTest::addColumn<bool>("executable");
        QTest::newRow("marked as a program") << true;
        QTest::newRow("a plain file, as the agent downloads it") << false;
    }
    void theSignedVersionIsStartedOnceWithTheProgramsPath() {
        QFETCH(bool, executable);
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString mark = pf.tmp.filePath(QStringLiteral("started.txt"));
        const QString file = pf.path(platform::newVersionFileName());
        writeFile(file, newVersionScript(mark));
        if (!executable)
            QFile::setPermissions(file, QFile::permissions(file) &
                                            ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther));
        QCOMPARE(run({"--key", key_, file}), QString());
        QVERIFY(platform::hasValidUpdateSignature(file, QByteArray::fromHex(publisher_.toLatin1())));
        IniFile(pf.path(QStringLiteral("Local.set")))
            .writeText(NetworkSettings::kSection, NetworkSettings::kPublisherKey, publisher_);

        QCOMPARE(int(startOnce(pf, StartUp::Outcome::HandedOver)), int(HandOver::Started));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(mark),
                                  QFile::encodeName(pf.path(QStringLiteral("fornixa"))) + "\n", 5000);
        // the next start finds the hand-over done: the file goes and nothing runs again
        QCOMPARE(int(startOnce(pf, StartUp::Outcome::ShowMainWindow)), int(HandOver::Removed));
        QVERIFY(!QFile::exists(file));
        QTest::qWait(300);
        QCOMPARE(fileBytes(mark).count('\n'), 1);
        QVERIFY(!actions(pf.path(QStringLiteral("Data"))).contains(StartUp::kUnsignedUpdateLog));
    }

    void theUpdateAgentIsWrittenOutAndStarted() {
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString agent = pf.path(platform::updateAgentFileName());
        StartUpOptions o = options(pf);
        const QByteArray image = "#!/bin/sh\nsleep 3\n";
        o.updateAgentImage = [&] { return image; };
        QList<QStringList> started;
        o.startProgram = [&](const QString& program, const QStringList& args, const QString& folder) {
            started << (QStringList{program, folder} + args);
            return true;
        };
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        {
            StartUp s(ctx, o);
            RecordingView view;
            QCOMPARE(s.run(view), StartUp::Outcome::ShowMainWindow);
            s.finish();
        }
        QCOMPARE(fileBytes(agent), image);
        QVERIFY(QFileInfo(agent).isExecutable());
        // the name without the quotes of a Windows command line: each value is one argument here
        QCOMPARE(started.value(0), (QStringList{agent, pf.program, "93", "1.0061", "-1", "nespecificata"}));

        // an agent still running holds its file (here another process keeps it open): nothing is
        // written or started
        QProcess hold;
        hold.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec 3<'%1'; sleep 3").arg(agent)});
        QVERIFY(hold.waitForStarted());
        QTest::qWait(200);
        {
            StartUp s(ctx, o);
            RecordingView view;
            QCOMPARE(s.run(view), StartUp::Outcome::ShowMainWindow);
            s.finish();
        }
        QCOMPARE(started.size(), 1);
        hold.kill();
        hold.waitForFinished();
    }

    void signatureCheckEdges() {
        QTemporaryDir d;
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        const QByteArray key(reinterpret_cast<char*>(pk), sizeof pk);
        auto sign = [&](const QByteArray& payload) {
            unsigned char sig[crypto_sign_BYTES];
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(payload.constData()),
                                 payload.size(), sk);
            return payload + platform::kUpdateSignatureMark +
                   QByteArray(reinterpret_cast<char*>(sig), sizeof sig);
        };
        const QString f = d.filePath("f");
        writeFile(f, sign(QByteArray()));
        QVERIFY(platform::hasValidUpdateSignature(f, key)); // an empty program signed is still signed
        writeFile(f, sign("abc"));
        QVERIFY(platform::hasValidUpdateSignature(f, key));
        QVERIFY(!platform::hasValidUpdateSignature(f, key.left(31)));
        QVERIFY(!platform::hasValidUpdateSignature(f, QByteArray()));
        QVERIFY(!platform::hasValidUpdateSignature(d.filePath("missing"), key));
        writeFile(f, sign("abc") + "x"); // bytes after the signature
        QVERIFY(!platform::hasValidUpdateSignature(f, key));
        writeFile(f, "short");
        QVERIFY(!platform::hasValidUpdateSignature(f, key));
    }
};

QTEST_GUILESS_MAIN(HandOverTest)
#include "HandOverTest.moc"
