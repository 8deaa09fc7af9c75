// The update agent's reading of the update list, its numbers and names, and fornixa-cli
// update-list printing the same conclusions.

#include "upgrade/agent/UpdateList.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace fx::upgrade;

// Feeds bytes and strings straight to the reading functions, without a server or a window. Most
// rows are named after the rule they check, and the last test runs the same rules through the
// command line program.
class UpdateListTest : public QObject {
    Q_OBJECT
private slots:
    void versions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        // A version is a decimal number times 10000, so versions compare as whole numbers.
        QTest::newRow("four decimals") << "1.0061" << qint64(10061);
        // Decimals, not parts between dots: 1.006 means 1.0060 and is therefore newer than 1.0059.
        QTest::newRow("three decimals") << "1.006" << qint64(10060);
        // 1.00615 gives 10061.5, which must round up to 10062 rather than be cut off.
        QTest::newRow("rounded") << "1.00615" << qint64(10062);
        QTest::newRow("whole") << "2" << qint64(20000);
        QTest::newRow("blanks") << " 1.0059 " << qint64(10059);
        // A text that is not wholly a number gives 0, not the part in front of the odd character.
        QTest::newRow("comma is no number") << "1,0061" << qint64(0);
        QTest::newRow("letters") << "v1.2" << qint64(0);
        QTest::newRow("missing") << "" << qint64(0);
    }
    void versions() {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(versionNumber(text), number);
    }

    void lists_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        const QByteArray three =
            "[93]\r\nVER=1.0061\r\n// a 61-a\r\nVER=1.0060\r\n//a 60-a\r\nVER=1.0059\r\n// a 59-a\r\n";
        // From 10059, both 10061 and 10060 are newer and their change lines are collected; reading
        // stops at the equal 1.0059. The blank after the slashes is trimmed, and without a SIZE
        // line the size is 2.
        QTest::newRow("two newer of three")
            << three << "1.0059" << true << "1.0061" << QStringList{"a 61-a", "a 60-a"} << "" << 2;
        QTest::newRow("the first equals the running one")
            << three << "1.0061" << false << "1.0061" << QStringList() << "" << 2;
        // With nothing newer in the list, newest comes back as the running version itself, not as
        // the list's first one.
        QTest::newRow("running is newer")
            << three << "1.0100" << false << "1.0100" << QStringList() << "" << 2;
        // [930] must not pass for [93] by its beginning, and the line after [94] must not become a
        // change. The blanks and small letters of " ver=1.1 " are accepted, and the version is
        // printed with four decimals.
        QTest::newRow("other sections skipped, the next one ends it")
            << QByteArray("[12]\nVER=9\n//no\n[930]\nVER=8\n[93]\n ver=1.1 "
                          "\nFILE=http://a.ro/x/UpFornixa\n[94]\n// no\n")
            << "1.0061" << true << "1.1000" << QStringList() << "http://a.ro/x/UpFornixa" << 2;
        QTest::newRow("later FILE replaces, SIZE read, case ignored")
            << QByteArray(
                   "[93]\nVER=1.2\nfile=http://a.ro/1/UpFornixa\nFile=http://b.ro/2/UpFornixa\nsize= 5120\n")
            << "1.0061" << true << "1.2000" << QStringList() << "http://b.ro/2/UpFornixa" << 5120;
        // An unreadable SIZE gives 10000, while a missing one gives 2 as in the rows above.
        QTest::newRow("SIZE not a whole number") << QByteArray("[93]\nVER=1.2\nSIZE=5.5\n") << "1.0061"
                                                 << true << "1.2000" << QStringList() << "" << 10000;
        // These lines are kept although the version after them is not newer, so a filled changes
        // list alone does not mean there is an update.
        QTest::newRow("change lines before any version are kept")
            << QByteArray("[93]\n//  inainte  \nVER=1.0059\n") << "1.0059" << false << "1.0059"
            << QStringList{"inainte"} << "" << 2;
        QTest::newRow("no section") << QByteArray("VER=2\n//x\n") << "1.0061" << false << "1.0061"
                                    << QStringList() << "" << 2;
    }
    // The running version goes in as a number and newest is turned back into text, so each row
    // also passes through both conversions.
    void lists() {
        QFETCH(QByteArray, list);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        QFETCH(QString, newest);
        QFETCH(QStringList, changes);
        QFETCH(QString, file);
        QFETCH(int, size);
        const UpdateInfo info = readUpdateList(list, QStringLiteral("93"), versionNumber(running));
        QVERIFY(!info.webPage);
        QCOMPARE(info.newer, newer);
        QCOMPARE(versionText(info.newest), newest);
        QCOMPARE(info.changes, changes);
        QCOMPARE(info.file, file);
        QCOMPARE(info.sizeKb, size);
    }

    void aWebPageIsNoList() {
        QVERIFY(readUpdateList("<!DOCTYPE html>\n[93]\nVER=9\n", "93", 10061).webPage);
        QVERIFY(readUpdateList("  <!-- x -->\n", "93", 10061).webPage);
        // Only the start of the text counts, after blanks; the same "<!" on a later line leaves it
        // a list.
        QVERIFY(!readUpdateList("[93]\n<!x\n", "93", 10061).webPage);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("usual") << "http://www.fornixa.ro/demo/UpFornixa"
                               << "UpFornixa";
        QTest::newRow("with .exe") << "https://x.ro/UpFornixa.exe"
                                   << "UpFornixa.exe";
        QTest::newRow("the last slash") << "http://a.ro/b/c/d.exe"
                                        << "d.exe";
        // The last slash lies within the final four characters and is passed over. The search then
        // stops at the one before "ab", and since "ab/cde" holds a folder the name is refused.
        QTest::newRow("slash in the last four is not seen, and no folder is named")
            << "http://abcdef.ro/ab/cde"
            << "";
        // Passing over the last slash in the same way would give "../b", a path leading out of the
        // folder, so it must come back empty.
        QTest::newRow("out of the program folder") << "http://abcdef.ro/x/../b"
                                                   << "";
        // One character more than "cde" puts the slash just outside the final four, so it is
        // found.
        QTest::newRow("four after the slash") << "http://abcdef.ro/ab/cdef"
                                              << "cdef";
        QTest::newRow("only the scheme's slashes") << "http://abcdefgh"
                                                   << "";
        QTest::newRow("slash before the tenth") << "ab/defghijklmnop"
                                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileNames() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(downloadFileName(address), name);
    }

    void listRequest() {
        QCOMPARE(updateListPath("93", "-1", "VALEA MARE", "1.0061"),
                 QStringLiteral("/demo/UpList.php?pr=93&nj=-1&lc=VALEA%20MARE&ver=1.0061"));
        // a name cannot add a parameter of its own
        QCOMPARE(updateListPath("93", "5", "A&ver=9#x", "1.006"),
                 QStringLiteral("/demo/UpList.php?pr=93&nj=5&lc=A%26ver%3D9%23x&ver=1.006"));
        // The letter goes out as the single byte C3 of the Central European code page; UTF-8 would
        // have made it two bytes, C4 82.
        QCOMPARE(updateListPath("93", "5", QStringLiteral("BR\u0102ILA"), "1"),
                 QStringLiteral("/demo/UpList.php?pr=93&nj=5&lc=BR%C3ILA&ver=1"));
    }

    void theCommandLinePrintsTheSame() {
        QTemporaryDir d;
        const QString list = d.filePath("info.txt");
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[93]\r\nVER=1.0062\r\n// unu\r\nFILE=http://www.fornixa.ro/v/UpFornixa\r\nSIZE=x\r\n"
                "VER=1.0061\r\n// doi\r\n");
        f.close();
        // Standard output and error output are joined, so the error line is compared in the same
        // way as the normal answer.
        auto run = [&](const QStringList& args, int& code) {
            QProcess p;
            p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"), args);
            p.waitForFinished(30000);
            code = p.exitCode();
            return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        };
        int code = -1;
        QCOMPARE(run({"update-list", list, "--version", "1.0061"}, code),
                 QStringLiteral("newer: yes\nversion: 1.0062\nfile: http://www.fornixa.ro/v/UpFornixa\n"
                                "name: UpFornixa\nsize: 10000\nchange: unu\n"));
        QCOMPARE(code, 0);
        // Reading stops at the equal VER=1.0062, before its FILE and SIZE lines, so both names are
        // empty and the size is 2 rather than 10000.
        QCOMPARE(run({"update-list", list, "--version", "1.0062"}, code),
                 QStringLiteral("newer: no\nversion: 1.0062\nfile: \nname: \nsize: 2\n"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<!DOCTYPE html>\n");
        f.close();
        QCOMPARE(run({"update-list", list, "--version", "1.0061"}, code),
                 QStringLiteral("error: web page\n"));
        QCOMPARE(code, 1);
        // Without --version the call itself is wrong, which gives exit code 2, apart from the 1
        // for a list that cannot be used.
        run({"update-list", list}, code);
        QCOMPARE(code, 2);
    }
};

QTEST_GUILESS_MAIN(UpdateListTest)
#include "UpdateListTest.moc"
