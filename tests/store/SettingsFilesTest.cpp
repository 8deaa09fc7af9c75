/*
 * Checks the settings files from the bytes on disk up to counters shared by several processes.
 * Values go in through the write calls and come back either through the read calls or as raw file
 * contents, so both the interface and the stored format are pinned down. The tests that touch
 * files each work in a temporary folder of their own and can run in any order. IniFile is tested
 * first by itself, then together with Counters under concurrent use, and then beneath
 * SettingsFiles, which decides which folder a value belongs to.
 */
#include "store/SettingsFiles.h"
#include "base/Cp1250.h"
#include "store/Counters.h"
#include "store/IniFile.h"
#include "support/ChildProcess.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sys/stat.h>

using namespace fx;

// The class has no members and no set-up slot: each test creates what it needs, and the temporary
// folder goes away when the test returns, even after a failed check.
class SettingsFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingFileReadsDefaultsAndFirstWriteCreatesIt() {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("Fornixa.set")));
        QCOMPARE(ini.readText(QStringLiteral("SETARI"), QStringLiteral("UAT"), QStringLiteral("x")),
                 QStringLiteral("x"));
        QCOMPARE(ini.readNumber(QStringLiteral("INDEX"), QStringLiteral("NRCRT")), 0);
        // The two reads above must not create the file as a side effect; only the write below may
        // do so.
        QVERIFY(!QFile::exists(ini.path()));
        QVERIFY(ini.writeText(QStringLiteral("SETARI"), QStringLiteral("UAT"), QStringLiteral("Răcăciuni")));
        QVERIFY(QFile::exists(ini.path()));
        QCOMPARE(ini.readText(QStringLiteral("SETARI"), QStringLiteral("UAT")), QStringLiteral("Răcăciuni"));
    }

    // A file saved by an editor as UTF-8 with a byte-order mark: the first section is read like
    // the others, and a write keeps every section and stores Windows-1250 without the mark.
    void byteOrderMarkIsSkipped_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("uat");
        QTest::newRow("UTF-8 text") << QByteArray("UAT=Br\xC4\x83ila") << QStringLiteral("Brăila");
        // Here the mark promises UTF-8 but the text is not: E3 opens a three-byte sequence and the
        // "i" after it cannot continue one. The reader has to fall back to Windows-1250, where E3
        // is ă.
        QTest::newRow("Windows-1250 text behind the mark")
            << QByteArray("UAT=Br\xE3ila") << QStringLiteral("Brăila");
    }
    void byteOrderMarkIsSkipped() {
        QFETCH(QByteArray, after);
        QFETCH(QString, uat);
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("Fornixa.set")));
        QFile f(ini.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The mark stands directly before the bracket of the first section, so a reader that kept
        // it would not recognise that header and would lose UAT.
        f.write("\xEF\xBB\xBF[SETARI]\r\n" + after + "\r\n[CONST]\r\nLansat=NU\r\n");
        f.close();
        QCOMPARE(ini.readText(QStringLiteral("SETARI"), QStringLiteral("UAT")), uat);
        QCOMPARE(ini.keys(QStringLiteral("SETARI")), QStringList{QStringLiteral("UAT")});
        // Changing a key in another section rewrites the file, which shows whether the untouched
        // section survives the change of encoding.
        QVERIFY(ini.writeText(QStringLiteral("CONST"), QStringLiteral("Lansat"), QStringLiteral("DA")));
        QCOMPARE(ini.readText(QStringLiteral("SETARI"), QStringLiteral("UAT")), uat);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Both rows end in the same bytes: C4 83 from the UTF-8 row has become the single byte E3,
        // the mark is gone, and no blank line was added between sections that had none.
        QCOMPARE(f.readAll(), QByteArray("[SETARI]\r\nUAT=Br\xE3ila\r\n[CONST]\r\nLansat=DA\r\n"));
    }

    void namesIgnoreLetterCaseAndOtherKeysStay() {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("a.set")));
        ini.writeText(QStringLiteral("SETARI"), QStringLiteral("PRIMAR"), QStringLiteral("Ion"));
        ini.writeText(QStringLiteral("CONST"), QStringLiteral("Lansat"), QStringLiteral("NU"));
        // Section and key match the first write in spite of their lower case, so the value is
        // replaced and the spelling of the first write stays in the file.
        ini.writeText(QStringLiteral("setari"), QStringLiteral("primar"), QStringLiteral("Maria"));
        ini.writeText(QStringLiteral("Setari"), QStringLiteral("UAT"), QString());
        QCOMPARE(ini.readText(QStringLiteral("SETARI"), QStringLiteral("PRIMAR")), QStringLiteral("Maria"));
        QCOMPARE(ini.readText(QStringLiteral("const"), QStringLiteral("LANSAT")), QStringLiteral("NU"));
        // an empty value keeps its key
        QVERIFY(ini.hasKey(QStringLiteral("SETARI"), QStringLiteral("uat")));
        QCOMPARE(ini.keys(QStringLiteral("SETARI")),
                 QStringList({QStringLiteral("PRIMAR"), QStringLiteral("UAT")}));
        QFile f(ini.path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // UAT was written after CONST existed, yet it joins its own section, ahead of the blank
        // line that separates a newly added section from the one before it.
        QCOMPARE(f.readAll(), QByteArray("[SETARI]\r\nPRIMAR=Maria\r\nUAT=\r\n\r\n[CONST]\r\nLansat=NU\r\n"));
    }

    void textIsWindows1250OnDisk() {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("a.set")));
        // comma-below letters are kept as their cedilla forms, the code page has no others
        ini.writeText(QStringLiteral("S"), QStringLiteral("K"), QString::fromUtf8("ăşţȘȚ"));
        QFile f(ini.path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(QByteArray("K=\xE3\xBA\xFE\xAA\xDE")));
        // The text does not come back as it was given: Ș and Ț went in with a comma below and
        // return as Ş and Ţ with a cedilla. Code that compares stored text with typed text has to
        // allow for that.
        QCOMPARE(ini.readText(QStringLiteral("S"), QStringLiteral("K")), QString::fromUtf8("ăşţŞŢ"));
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        // Numbers are whole counts of ten-thousandths, which keeps four decimals exact without
        // floating point: 1386 becomes 13860000 and 1.0061 becomes 10061.
        QTest::addColumn<qint64>("tenThousandths");
        QTest::addColumn<QString>("written");
        QTest::newRow("whole") << "1386" << qint64(13860000) << "1386";
        QTest::newRow("version") << "1.0061" << qint64(10061) << "1.0061";
        QTest::newRow("trailing zeros dropped") << "1.0060" << qint64(10060) << "1.006";
        // 0.00005 is half of a ten-thousandth and rounds up to 1, which is written as 0.0001.
        QTest::newRow("rounded at the fifth decimal") << "0.00005" << qint64(1) << "0.0001";
        QTest::newRow("negative") << "-2.5" << qint64(-25000) << "-2.5";
        QTest::newRow("letters") << "abc" << qint64(0) << "0";
        QTest::newRow("empty") << "" << qint64(0) << "0";
        // Reading does not stop at the comma and return 2; text that is not wholly a number counts
        // as 0.
        QTest::newRow("comma is not a decimal point") << "2,5" << qint64(0) << "0";
        // the largest ten-thousandths 64 bits hold, and what lies past them: unreadable, not wrapped
        QTest::newRow("largest") << "922337203685477.5807" << std::numeric_limits<qint64>::max()
                                 << "922337203685477.5807";
        QTest::newRow("too large by one") << "922337203685477.5808" << qint64(0) << "0";
        // The first four decimals, 5807, still fit; the fifth rounds them up to 5808, one past the
        // limit. The range therefore has to be checked after rounding too.
        QTest::newRow("too large, rounded up") << "922337203685477.58075" << qint64(0) << "0";
        QTest::newRow("too large, whole") << "922337203685478" << qint64(0) << "0";
        // With 23 digits this exceeds 64 bits before it is even scaled by 10000, so the overflow
        // has to be caught while the digits are being gathered.
        QTest::newRow("too large, long") << "92233720368547800000000" << qint64(0) << "0";
        QTest::newRow("too large, negative") << "-922337203685478" << qint64(0) << "0";
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(qint64, tenThousandths);
        QFETCH(QString, written);
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("a.set")));
        ini.writeText(QStringLiteral("N"), QStringLiteral("V"), text);
        QCOMPARE(ini.readNumber(QStringLiteral("N"), QStringLiteral("V")), tenThousandths);
        // The number goes to a second key, so that the text it is compared with comes from
        // writeNumber and not from the original under V. For unreadable rows this writes the 0
        // they were read as.
        ini.writeNumber(QStringLiteral("N"), QStringLiteral("W"), tenThousandths);
        QCOMPARE(ini.readText(QStringLiteral("N"), QStringLiteral("W")), written);
    }

    // Four programs (other computers on the shared folder) write their own keys and take numbers
    // from the counters of one settings file at the same time: every write stays and no number is
    // given twice.
    void fourProgramsAtOnce() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Fornixa.set"));
        // Written before the children start: a program that saved an outdated copy of the file
        // could drop this key, and the last check would notice.
        IniFile(file).writeText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"),
                                QStringLiteral("12.2026"));
        constexpr int kPrograms = 4, kRounds = 30;
        QList<pid_t> children;
        for (int p = 0; p < kPrograms; ++p)
            children << test::spawn([&, p] {
                // Both objects are made after the fork, so each child opens the file by itself and
                // shares no descriptor or lock with the others.
                IniFile ini(file);
                Counters counters(file);
                QByteArray taken;
                for (int i = 0; i < kRounds; ++i) {
                    // The key holds the program and the round, from P0_0 to P3_29, so no two
                    // writes share a key and a missing key can only be a lost write.
                    if (!ini.writeText(QStringLiteral("TEST"), QStringLiteral("P%1_%2").arg(p).arg(i),
                                       QString::number(i)))
                        return 1;
                    // One counter is moved by a single number, the other by a block of two, for
                    // which take returns the first number.
                    taken += QByteArray::number(counters.next(Counters::kIdLog)) + ' ' +
                             QByteArray::number(counters.take(Counters::kNrCere, 2)) + '\n';
                }
                // Each child reports through a file of its own, since its memory is not visible to
                // the parent. Exit code 1 means a failed settings write, 2 a failed report, and
                // spawn adds 3 for an exception.
                QFile out(dir.filePath(QStringLiteral("taken%1").arg(p)));
                return out.open(QIODevice::WriteOnly) && out.write(taken) == taken.size() ? 0 : 2;
            });
        // The reports can be read only after the children have ended; before that they may be
        // absent or incomplete.
        for (pid_t c : children)
            QCOMPARE(test::waitFor(c), 0);

        QSet<qint64> logs, requests;
        for (int p = 0; p < kPrograms; ++p) {
            QFile in(dir.filePath(QStringLiteral("taken%1").arg(p)));
            QVERIFY(in.open(QIODevice::ReadOnly));
            for (const QByteArray& line : in.readAll().split('\n')) {
                // The last line ends in a newline too, so splitting leaves one empty piece at the
                // end.
                if (line.isEmpty()) continue;
                const QList<QByteArray> two = line.split(' ');
                logs.insert(two[0].toLongLong());
                requests.insert(two[1].toLongLong());
                // The second number of the block is added as well, so overlapping blocks show: 5
                // and 6 with 6 and 7 give three entries instead of four.
                requests.insert(two[1].toLongLong() + 1);
            }
        }
        // A set drops duplicates, so the full sizes, 4 * 30 = 120 and twice that, 240, prove that
        // no number was given out twice.
        QCOMPARE(logs.size(), kPrograms * kRounds);
        QCOMPARE(requests.size(), 2 * kPrograms * kRounds);
        IniFile ini(file);
        // After 120 numbers the counter stands at 121.
        QCOMPARE(Counters(file).value(Counters::kIdLog), qint64(kPrograms * kRounds + 1));
        QCOMPARE(ini.keys(QStringLiteral("TEST")).size(), kPrograms * kRounds);
        QCOMPARE(ini.readText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")),
                 QStringLiteral("12.2026"));
    }

    // The files the program writes hold personal codes and the password's hash: never readable
    // by everyone, whatever the umask lets through.
    void writtenFilesAreNotForEveryone() {
        QTemporaryDir dir;
        // With a umask of 0 nothing is masked, so the permissions found below are the ones the
        // program itself asked for.
        const mode_t before = ::umask(0);
        IniFile ini(dir.filePath(QStringLiteral("Fornixa.set")));
        // The result is kept and checked later, because a failing QVERIFY returns at once and
        // would leave the whole process with the changed umask.
        const bool written =
            ini.writeText(QStringLiteral("INIT"), QStringLiteral("WIN"), QStringLiteral("hash"));
        ::umask(before);
        QVERIFY(written);
        const QFile::Permissions p = QFileInfo(ini.path()).permissions();
        // Group access has to remain; a file closed to all but its owner would fail here.
        QVERIFY(p & QFile::ReadGroup);
        QVERIFY(!(p & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)));
    }

    void machineFileFallsBackWhenTheWindowsFolderCannotBeWritten() {
        QTemporaryDir dir;
        const QString windows = dir.filePath(QStringLiteral("windows"));
        const QString programFiles = dir.filePath(QStringLiteral("pf"));
        // Neither folder exists yet, so the choice must not depend on the folder being there
        // beforehand.
        QCOMPARE(SettingsFiles::chooseMachineFolder(windows, programFiles), windows);
        // the probe leaves no trace of itself
        QVERIFY(!IniFile(windows + QStringLiteral("/GMT.dII"))
                     .hasKey(QStringLiteral("TESTUS"), QStringLiteral("Test")));
        SettingsFiles earlier(windows, dir.path(), dir.path());
        earlier.writeMachineText(QStringLiteral("SERVER"), QStringLiteral("/srv/date"));

        // a folder that cannot hold the file (even for root): a plain file in its place
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        // The temporary object creates an empty file and closes it at the end of the statement.
        QFile(blocked).open(QIODevice::WriteOnly);
        QCOMPARE(SettingsFiles::chooseMachineFolder(blocked, programFiles), programFiles);
        SettingsFiles now(programFiles, dir.path(), dir.path());
        // The value stored under the first folder is not looked up from the second: after a
        // fallback the machine settings start out empty.
        QCOMPARE(now.readMachineText(QStringLiteral("SERVER")), QString());
    }

    void startValuesGoToMachineAndLocalDataFiles() {
        QTemporaryDir dir;
        SettingsFiles files(dir.filePath(QStringLiteral("m")), dir.filePath(QStringLiteral("srv")),
                            dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("m")));
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        // The data folder given here differs from the srv folder that files was built with; the
        // checks below show that the values follow the argument.
        files.writeStartValues(dir.path(), dir.filePath(QStringLiteral("Data")));
        QCOMPARE(files.machine().readText(QStringLiteral("93"), QStringLiteral("VER")),
                 QStringLiteral("1.0061"));
        QCOMPARE(IniFile(dir.filePath(QStringLiteral("Data/Fornixa.set")))
                     .readNumber(QStringLiteral("93"), QStringLiteral("VER")),
                 qint64(10061));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("srv/Fornixa.set"))));
    }

    void codePageRoundTripKeepsEveryByte() {
        QByteArray all;
        // Zero is left out. The range does include 81, 83, 88, 90 and 98, to which Windows-1250
        // assigns no character; they have to survive both directions as well.
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        // Starts as false so that the check below passes only if encode sets it.
        bool lossless = false;
        QCOMPARE(cp1250::encode(cp1250::decode(all), &lossless), all);
        QVERIFY(lossless);
        QCOMPARE(cp1250::decode(QByteArray("\xE3\xBA\xFE")), QString::fromUtf8("ăşţ"));
        // ã is not in the code page and becomes a plain a, ß and € have bytes of their own, and
        // the snowman has no near letter and becomes a question mark. The flag still holds true
        // from above, so encode has to set it back.
        QCOMPARE(cp1250::encode(QString::fromUtf8("ãß€☃"), &lossless), QByteArray("a\xDF\x80?"));
        QVERIFY(!lossless);
    }
};

QTEST_GUILESS_MAIN(SettingsFilesTest)
#include "SettingsFilesTest.moc"
