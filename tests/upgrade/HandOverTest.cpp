// The start-up's hand-over to a downloaded new version: only a file that carries the publisher's
// valid signature of a version above the running one is started, once, with the program's path;
// anything else is deleted, never run, and the action log says so. The files are signed by tools/sign-update,
// libsodium's other side.

#include "shell/ShellFixture.h"
#include "support/Files.h"
#include "support/OutsideProgram.h"

#include "platform/UpdateSignature.h"
#include "store/IniFile.h"
#include "store/TrustAnchors.h"
#include "store/dbf/DbfTable.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sodium.h>

using namespace fx;
using namespace fx::test;

namespace {
const QString kSign = QStringLiteral(FORNIXA_SOURCE_DIR "/tools/sign-update");

// Returns the trimmed output of the signing script, or "!" when it ends with a non-zero code. A
// successful signing prints nothing, so callers compare with an empty string for success and with
// "!" for a refusal.
QString run(const QStringList& args) {
    QProcess p;
    fx::test::startOutside(p, QStringLiteral("/usr/bin/python3"), QStringList{kSign} + args);
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? QString::fromLatin1(p.readAllStandardOutput()).trimmed() : QStringLiteral("!");
}
// Written as a program: the owner may run it.
void writeFile(const QString& path, const QByteArray& bytes) {
    // QVERIFY returns from this helper only: a failed write marks the test as failed, but the
    // caller goes on.
    QVERIFY(writeBytes(path, bytes));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}
// A new version that leaves a mark of each start: its arguments, one start a line.
QByteArray newVersionScript(const QString& mark) {
    // The path stands between single quotes in the shell line, so it must not contain one itself.
    // Appending keeps the lines of earlier starts, which lets a test count starts by newlines.
    return "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(mark) + "'\nexit 0\n";
}
// The ACTIUNE column of each record in the log, without its padding. A log that does not exist yet
// gives an empty list, not a failure.
QStringList actions(const QString& dataFolder) {
    QStringList out;
    if (!QFile::exists(dataFolder + QStringLiteral("/Log.dbf"))) return out;
    dbf::DbfTable t = dbf::DbfTable::open(dataFolder + QStringLiteral("/Log.dbf"));
    // Record numbers begin at 1, so the loop includes n itself.
    for (qint64 i = 1, n = t.recordCount(); i <= n; ++i)
        out << t.value(i, u"ACTIUNE").toString().trimmed();
    return out;
}
} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
    QTemporaryDir keys_;
    // The first two are paths of key files; publisher_ is the public key itself, as 64 hex digits.
    QString key_, otherKey_, publisher_;

    StartUpOptions options(const ProgramFolder& pf) {
        StartUpOptions o = StartUpOptions::forProgram(pf.program, pf.path(QStringLiteral("fornixa")), {});
        // An empty function takes the place of the file type registration, so that a start in a
        // test registers nothing.
        o.registerSaveFileType = [](const QString&) {};
        return o;
    }
    // The publisher's key as a town hall adds one: in the machine settings file.
    void trustPublisher(const ProgramFolder& pf) {
        // The "local" row below writes the same key name into Local.set instead; the place is the
        // whole difference between a key that counts and one that does not.
        QVERIFY(IniFile(pf.machine + QStringLiteral("/GMT.dII"))
                    .writeText(QStringLiteral("93"), TrustAnchors::kPublisherKey, publisher_));
    }
    HandOver startOnce(const ProgramFolder& pf, StartUp::Outcome expected) {
        return startOnce(pf, expected, options(pf));
    }
    // One complete start with a context of its own. finish() follows only when the main window is
    // expected, and the hand-over result is read while the StartUp still exists. The options come
    // by value, so those of the caller stay as they were.
    HandOver startOnce(const ProgramFolder& pf, StartUp::Outcome expected, StartUpOptions o) {
        AppContext ctx;
        ScriptedPrompts prompts;
        ctx.prompts = &prompts;
        StartUp s(ctx, std::move(o));
        RecordingView view;
        // On a mismatch QCOMPARE does a plain return, which a function with a result cannot
        // contain; the lambda gives it a void function to leave. The failure is recorded and the
        // start goes on.
        [&] { QCOMPARE(s.run(view), expected); }();
        if (expected == StartUp::Outcome::ShowMainWindow) s.finish();
        return s.lastHandOver();
    }

private slots:
    void initTestCase() {
        key_ = keys_.filePath("publisher.key");
        otherKey_ = keys_.filePath("other.key");
        // --new-key writes the key file and prints the public key: 32 bytes, hence 64 hex digits.
        // --public must later read the same value out of the file.
        publisher_ = run({"--new-key", key_});
        QCOMPARE(publisher_.size(), 64);
        QCOMPARE(run({"--new-key", otherKey_}).size(), 64);
        QCOMPARE(run({"--public", key_}), publisher_);
        // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure, so
        // both 0 and 1 are good.
        QVERIFY(sodium_init() >= 0);
    }

    // Every file that must not run: without a valid signature, and validly signed for a version
    // not above the running one (an older build offered again under a higher list version).
    void onlyASignedNewerVersionRuns_data() {
        // The kind chooses how the test sets up or damages the file. A row with an empty version
        // does not go through the signing tool.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("version"); // as signed
        QTest::addColumn<int>("expected");    // HandOver
        // The enum travels through the table as int, so HandOver needs no registration as a Qt
        // meta-type.
        const int unsigned_ = int(HandOver::Unsigned), notNewer = int(HandOver::NotNewer);
        QTest::newRow("unsigned") << "unsigned"
                                  << "" << unsigned_;
        QTest::newRow("tampered after signing") << "tampered"
                                                << "1.0062" << unsigned_;
        QTest::newRow("signed version changed") << "version"
                                                << "1.0061" << unsigned_;
        QTest::newRow("truncated") << "truncated"
                                   << "1.0062" << unsigned_;
        QTest::newRow("signed by another key") << "other"
                                               << "1.0062" << unsigned_;
        QTest::newRow("the trailer without a signature") << "mark"
                                                         << "" << unsigned_;
        QTest::newRow("no publisher key set") << "nokey"
                                              << "1.0062" << unsigned_;
        // the program folder is where downloads land: a key found there is nobody's word
        QTest::newRow("the key named only in Local.set") << "local"
                                                         << "1.0062" << unsigned_;
        QTest::newRow("the first form, no version") << "first"
                                                    << "" << unsigned_;
        QTest::newRow("signed, the same version") << "signed"
                                                  << "1.0061" << notNewer;
        // Missing decimals count as zeros: 1.006 is 10060, one step of ten thousandths below the
        // running 1.0061, which is 10061.
        QTest::newRow("signed, older") << "signed"
                                       << "1.006" << notNewer;
        QTest::newRow("signed, much older") << "signed"
                                            << "0.9" << notNewer;
    }
    // The file is built in stages: the plain script, the key setting, the signature where the row
    // has a version, then the damage done to the bytes read back. Whatever the row, the start must
    // still reach the main window, with the file gone, the matching log entry written and no mark
    // left.
    void onlyASignedNewerVersionRuns() {
        QFETCH(QString, kind);
        QFETCH(QString, version);
        QFETCH(int, expected);
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString mark = pf.tmp.filePath(QStringLiteral("started.txt"));
        const QString file = pf.path(platform::newVersionFileName());
        const QByteArray script = newVersionScript(mark);
        writeFile(file, script);
        if (kind == QLatin1String("local"))
            IniFile(pf.path(QStringLiteral("Local.set")))
                .writeText(QStringLiteral("RETEA"), TrustAnchors::kPublisherKey, publisher_);
        else if (kind != QLatin1String("nokey"))
            trustPublisher(pf);
        const QString signWith =
            kind == QLatin1String("other") || kind == QLatin1String("nokey") ? otherKey_ : key_;
        // The tool adds its trailer to the file in place, so the script has to be on disk before
        // this call and the bytes are read again after it.
        if (!version.isEmpty()) QCOMPARE(run({"--key", signWith, "--version", version, file}), QString());
        QByteArray b = fileBytes(file);
        if (kind == QLatin1String("tampered")) {
            // Index 12 is the h of "echo", after the ten bytes of the first line. Only the program
            // part changes; the trailer stays as it was signed.
            b[12] = 'X';
        } else if (kind == QLatin1String("version")) {
            // the list claims 1.0099 and so does the file's version text now; the signature says
            // 1.0061
            const qsizetype at = b.size() - 64 - platform::kUpdateVersionFieldSize;
            // The version field of 16 bytes and the signature of 64 end the file, so the field
            // begins 80 bytes before the end. This check makes sure the offset is right before
            // anything is overwritten.
            QCOMPARE(b.mid(at, 6), QByteArray("1.0061"));
            // Six bytes replace six, so the layout stays whole and only the signature can give the
            // change away.
            b.replace(at, 6, "1.0099");
        } else if (kind == QLatin1String("truncated")) {
            // Leaves 54 of the 64 signature bytes.
            b.chop(10);
        } else if (kind == QLatin1String("mark")) {
            // A trailer of the right shape: the mark, a version field of 6 characters and 10 NULs,
            // and 64 zero bytes where the signature belongs.
            b = script + platform::kUpdateSignatureMark + "1.0062" + QByteArray(10 + 64, '\0');
        } else if (kind == QLatin1String("first")) {
            // correctly signed by the publisher, but over the bytes alone
            unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES],
                sig[crypto_sign_BYTES];
            // The key file holds the seed in hex. The pair derived from it is the publisher's own,
            // so the signature made here is by the trusted key.
            const QByteArray seed = QByteArray::fromHex(fileBytes(key_).trimmed());
            QCOMPARE(seed.size(), int(crypto_sign_SEEDBYTES));
            crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
            // The length may be left out with nullptr, since a detached signature has the fixed
            // size crypto_sign_BYTES.
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(script.constData()),
                                 script.size(), sk);
            // Here the signature follows its mark directly, with no version field between them.
            // The check after it proves that the signature itself is good, so the refusal must
            // come from the form of the trailer.
            b = script + "FXUPSIG1" + QByteArray(reinterpret_cast<char*>(sig), sizeof sig);
            QCOMPARE(crypto_sign_verify_detached(
                         sig, reinterpret_cast<const unsigned char*>(script.constData()), script.size(), pk),
                     0);
        }
        writeFile(file, b);

        QCOMPARE(int(startOnce(pf, StartUp::Outcome::ShowMainWindow)), expected);
        QVERIFY(!QFile::exists(file));
        const QStringList log = actions(pf.path(QStringLiteral("Data")));
        // The two refusals have separate log texts, so this also shows that the start gave the
        // right reason.
        QVERIFY(log.contains(expected == int(HandOver::Unsigned) ? StartUp::kUnsignedUpdateLog
                                                                 : StartUp::kNotNewerUpdateLog));
        // A started script would run as a process of its own and could leave its mark after
        // startOnce has returned, so the test waits before it looks.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(mark)); // never run
    }

    void theSignedVersionIsStartedOnceWithTheProgramsPath_data() {
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("copy"); // FORNIXA_HELD_COPY
        QTest::newRow("marked as a program") << true << "1.0062"
                                             << "";
        QTest::newRow("a plain file, as the agent downloads it") << false << "1.1"
                                                                 << "";
        QTest::newRow("held in a file of its own") << false << "1.0062"
                                                   << "file";
    }
    void theSignedVersionIsStartedOnceWithTheProgramsPath() {
        QFETCH(bool, executable);
        QFETCH(QString, version);
        QFETCH(QString, copy);
        qputenv("FORNIXA_HELD_COPY", copy.toLatin1());
        // Pointing TMPDIR at an empty folder of this test lets it list what the hand-over leaves
        // in the temporary folder, undisturbed by other programs.
        QTemporaryDir privateRoot; // where a copy of its own is made, and gone again afterwards
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", privateRoot.path().toLocal8Bit());
        // Environment variables belong to the whole process and would reach the next rows and
        // tests. The guard also runs when a failed QCOMPARE returns early, and, being declared
        // later, it runs before privateRoot is deleted.
        const auto reset = qScopeGuard([&] {
            qunsetenv("FORNIXA_HELD_COPY");
            qputenv("TMPDIR", tmp);
        });
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString mark = pf.tmp.filePath(QStringLiteral("started.txt"));
        const QString file = pf.path(platform::newVersionFileName());
        writeFile(file, newVersionScript(mark));
        // writeFile has set the owner's execute bit, so all execute bits are taken away again
        // here. The hand-over must start the file all the same.
        if (!executable)
            QFile::setPermissions(file, QFile::permissions(file) &
                                            ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther));
        QCOMPARE(run({"--key", key_, "--version", version, file}), QString());
        QCOMPARE(run({"--key", key_, "--version", version, file}), QStringLiteral("!")); // not twice
        // The check wants the raw 32 bytes of the key, so the hex text is decoded first.
        QVERIFY(platform::signedUpdateVersion(file, QByteArray::fromHex(publisher_.toLatin1())));
        trustPublisher(pf);

        QCOMPARE(int(startOnce(pf, StartUp::Outcome::HandedOver)), int(HandOver::Started));
        // The script runs on its own after the start has returned, so its mark is polled for up to
        // five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 5000);
        QCOMPARE(QDir(privateRoot.path()).entryList({QStringLiteral("fornixa-*")}, QDir::AllEntries),
                 QStringList());
        // The shell creates the mark file before echo writes into it, so its content is polled as
        // well. The line must hold the program's path as the one argument.
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(mark),
                                  QFile::encodeName(pf.path(QStringLiteral("fornixa"))) + "\n", 5000);
        // the next start finds the hand-over done: the file goes and nothing runs again
        QCOMPARE(int(startOnce(pf, StartUp::Outcome::ShowMainWindow)), int(HandOver::Removed));
        QVERIFY(!QFile::exists(file));
        QTest::qWait(300);
        // One newline is one start: the second run has added nothing.
        QCOMPARE(fileBytes(mark).count('\n'), 1);
        QVERIFY(!actions(pf.path(QStringLiteral("Data"))).contains(StartUp::kUnsignedUpdateLog));
    }

    // Whoever can write the program folder replaces the file between its check and its start: what
    // was checked runs, the replacement never does.
    void aFileSwappedAfterItsCheckNeverRuns() {
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString mark = pf.tmp.filePath(QStringLiteral("started.txt"));
        const QString swappedMark = pf.tmp.filePath(QStringLiteral("swapped.txt"));
        const QString file = pf.path(platform::newVersionFileName());
        writeFile(file, newVersionScript(mark));
        QCOMPARE(run({"--key", key_, "--version", "1.0062", file}), QString());
        trustPublisher(pf);
        StartUpOptions o = options(pf);
        // The real check is copied out before the option is replaced; otherwise the wrapper would
        // end up calling itself.
        const auto check = o.signedUpdateVersion;
        int checks = 0;
        // The check gets the content as bytes and not as a path, so a swap on disk cannot change
        // what it judges.
        o.signedUpdateVersion = [&](const QByteArray& bytes, const QList<QByteArray>& keys) {
            // The real check runs first, on the signed content, and the swap comes after it; the
            // wrapper then returns the result for the old bytes.
            const std::optional<qint64> v = check(bytes, keys);
            ++checks;
            // the swap, renamed into place as a quick hand would do it
            const QString other = pf.path(QStringLiteral("other"));
            writeFile(other, newVersionScript(swappedMark));
            // QFile::rename does not replace an existing file, so the old one is removed first.
            // The lambda is there because QVERIFY's plain return does not fit a function that
            // returns a value.
            [&] { QVERIFY(QFile::remove(file) && QFile::rename(other, file)); }();
            return v;
        };
        QCOMPARE(int(startOnce(pf, StartUp::Outcome::HandedOver, o)), int(HandOver::Started));
        // A single check is part of the rule: a second one would already read the unsigned
        // replacement.
        QCOMPARE(checks, 1);
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(mark),
                                  QFile::encodeName(pf.path(QStringLiteral("fornixa"))) + "\n", 5000);
        QTest::qWait(300);
        QVERIFY(!QFile::exists(swappedMark));
    }

    void theUpdateAgentIsWrittenOutAndStarted() {
        ProgramFolder pf;
        QDir().mkpath(pf.path(QStringLiteral("Data")));
        const QString agent = pf.path(platform::updateAgentFileName());
        StartUpOptions o = options(pf);
        const QByteArray image = "#!/bin/sh\nsleep 3\n";
        // The image is a small script in place of a real agent. It is only compared and tested for
        // its execute bit, since startProgram below does not run it.
        o.updateAgentImage = [&] { return image; };
        QList<QStringList> started;
        // Records the call as program, working folder, then arguments, and reports success without
        // starting a process.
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
        // Read after finish(), when the agent must be on disk byte for byte.
        QCOMPARE(fileBytes(agent), image);
        QVERIFY(QFileInfo(agent).isExecutable());
        // the name without the quotes of a Windows command line: each value is one argument here
        QCOMPARE(started.value(0), (QStringList{agent, pf.program, "93", "1.0061", "-1", "nespecificata"}));

        // an agent still running holds its file (here another process keeps it open): nothing is
        // written or started
        QProcess hold;
        // The shell opens the agent for reading on descriptor 3 and keeps it open while it sleeps.
        // The three seconds have to outlast the pause and the second start below.
        hold.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec 3<'%1'; sleep 3").arg(agent)});
        QVERIFY(hold.waitForStarted());
        // waitForStarted only tells that the shell is running, not that it has opened the file
        // yet; the pause leaves time for that.
        QTest::qWait(200);
        {
            StartUp s(ctx, o);
            RecordingView view;
            QCOMPARE(s.run(view), StartUp::Outcome::ShowMainWindow);
            s.finish();
        }
        // Still the one start of the first run.
        QCOMPARE(started.size(), 1);
        hold.kill();
        hold.waitForFinished();
    }

    void signatureCheckEdges_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QByteArray>("versionField"); // signed as given, NUL-padded to 16 bytes
        // The expected number is the version in ten thousandths: 1.0062 gives 10062 and 2 gives
        // 20000.
        QTest::addColumn<qint64>("expected");         // -1: none
        QTest::newRow("an empty program signed is still signed")
            << QByteArray() << QByteArray("1.0062") << qint64(10062);
        QTest::newRow("three decimals") << QByteArray("abc") << QByteArray("1.006") << qint64(10060);
        QTest::newRow("no decimals") << QByteArray("abc") << QByteArray("2") << qint64(20000);
        // Six whole digits and four decimals are the limit. The result, 9999999999, does not fit
        // in 32 bits, hence qint64.
        QTest::newRow("the widest") << QByteArray("abc") << QByteArray("999999.9999") << qint64(9999999999);
        // A fifth decimal makes the version invalid; it is not rounded or cut to 1.0062.
        QTest::newRow("five decimals") << QByteArray("abc") << QByteArray("1.00621") << qint64(-1);
        QTest::newRow("empty") << QByteArray("abc") << QByteArray() << qint64(-1);
        QTest::newRow("a point, no decimals") << QByteArray("abc") << QByteArray("1.") << qint64(-1);
        QTest::newRow("no whole part") << QByteArray("abc") << QByteArray(".5") << qint64(-1);
        QTest::newRow("negative") << QByteArray("abc") << QByteArray("-1.0062") << qint64(-1);
        QTest::newRow("a space") << QByteArray("abc") << QByteArray("1.0062 ") << qint64(-1);
        // The length 8 is given because the NUL inside the literal would otherwise end the text
        // after 1.0062 and lose the x.
        QTest::newRow("bytes after the NUL") << QByteArray("abc") << QByteArray("1.0062\0x", 8) << qint64(-1);
        QTest::newRow("seven whole digits") << QByteArray("abc") << QByteArray("1234567") << qint64(-1);
    }
    // Each row is signed correctly with a new key pair, so where -1 is expected only the version
    // text can be the reason.
    void signatureCheckEdges() {
        QFETCH(QByteArray, program);
        QFETCH(QByteArray, versionField);
        QFETCH(qint64, expected);
        QTemporaryDir d;
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        const QByteArray key(reinterpret_cast<char*>(pk), sizeof pk);
        // The signature covers the program, the mark and the padded version field together, in
        // this order.
        QByteArray message = program + platform::kUpdateSignatureMark +
                             versionField.leftJustified(platform::kUpdateVersionFieldSize, '\0');
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                             message.size(), sk);
        const QByteArray signedFile = message + QByteArray(reinterpret_cast<char*>(sig), sizeof sig);
        const QString f = d.filePath("f");
        writeFile(f, signedFile);
        // The check exists for a path and for bytes in memory, and both must agree. value_or turns
        // a missing version into the -1 of the table.
        QCOMPARE(platform::signedUpdateVersion(f, key).value_or(-1), expected);
        QCOMPARE(platform::signedUpdateVersion(signedFile, key).value_or(-1), expected);
        // The cases below spoil one thing at a time, which proves something only for a file that
        // was accepted as it stood.
        if (expected < 0) return;
        // One byte short of the 32 a public key has; an empty key and a missing file must likewise
        // give no version.
        QVERIFY(!platform::signedUpdateVersion(f, key.left(31)));
        QVERIFY(!platform::signedUpdateVersion(f, QByteArray()));
        QVERIFY(!platform::signedUpdateVersion(d.filePath("missing"), key));
        writeFile(f, signedFile + "x"); // bytes after the signature
        QVERIFY(!platform::signedUpdateVersion(f, key));
        // One byte less than a whole trailer: the check has to notice that the file is too short
        // before it looks for the fields.
        writeFile(f, signedFile.right(platform::kUpdateTrailerSize - 1));
        QVERIFY(!platform::signedUpdateVersion(f, key));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(HandOverTest)
#include "HandOverTest.moc"
