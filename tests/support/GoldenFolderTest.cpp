// The expected-file folders: a match, the first differing line, a missing expected file, and the
// update switch that writes them.

#include "support/GoldenFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using fx::test::GoldenFolder;

namespace {

// Makes no folders, so the caller has to create the parent first. The file is closed when f goes
// out of scope, before compare() opens it.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker keeps an absent file apart from an empty one in the QCOMPARE checks.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class GoldenFolderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The variable belongs to the whole process, and one inherited from the shell would make
    // compares() rewrite instead of compare. cleanup() clears it even after a failed check has
    // left a test early.
    void init() { qunsetenv("FORNIXA_UPDATE_GOLDEN"); }
    void cleanup() { qunsetenv("FORNIXA_UPDATE_GOLDEN"); }

    void compares_data() {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QString>("why"); // a part of the message; empty for a match
        QTest::newRow("same") << QByteArray("a;b\n1;2\n") << QString();
        QTest::newRow("second line differs")
            << QByteArray("a;b\n1;3\n") << "line 2:\n  expected: 1;2\n  actual:   1;3";
        QTest::newRow("shorter") << QByteArray("a;b\n") << "line 2:\n  expected: 1;2\n  actual:   \n";
        QTest::newRow("a line more") << QByteArray("a;b\n1;2\n\nx") << "line 4:\n  expected: (end of file)";
    }
    void compares() {
        QFETCH(QByteArray, actual);
        QFETCH(QString, why);
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("m/c"))));
        write(root.filePath(QStringLiteral("m/c/out.csv")), "a;b\n1;2\n");
        const GoldenFolder g(QStringLiteral("m"), QStringLiteral("c"), root.path());
        const QString got = g.compare(QStringLiteral("out.csv"), actual);
        if (why.isEmpty())
            QCOMPARE(got, QString());
        else
            QVERIFY2(got.contains(why), qPrintable(got));
        // the expected file is never touched without the switch
        QCOMPARE(read(root.filePath(QStringLiteral("m/c/out.csv"))), QByteArray("a;b\n1;2\n"));
    }

    void missingExpectedFileFails() {
        QTemporaryDir root;
        const GoldenFolder g(QStringLiteral("m"), QStringLiteral("new"), root.path());
        QVERIFY(g.compare(QStringLiteral("out.csv"), "x").contains(QStringLiteral("no expected file")));
        QVERIFY(!QFile::exists(g.path(QStringLiteral("out.csv"))));
    }

    void updateSwitchWritesTheExpectedFiles() {
        QTemporaryDir root;
        qputenv("FORNIXA_UPDATE_GOLDEN", "1");
        const GoldenFolder g(QStringLiteral("m"), QStringLiteral("new"), root.path());
        // Folder m/new does not exist under the root yet, so this write has to create it; the next
        // one replaces an existing file.
        QCOMPARE(g.compare(QStringLiteral("out.csv"), "first"), QString());
        QCOMPARE(read(g.path(QStringLiteral("out.csv"))), QByteArray("first"));
        QCOMPARE(g.compare(QStringLiteral("out.csv"), "second"), QString());
        QCOMPARE(read(g.path(QStringLiteral("out.csv"))), QByteArray("second"));
        qunsetenv("FORNIXA_UPDATE_GOLDEN");
        // The same object goes back to comparing, since the switch is read at each call.
        QCOMPARE(g.compare(QStringLiteral("out.csv"), "second"), QString());
        QVERIFY(!g.compare(QStringLiteral("out.csv"), "third").isEmpty());
    }
};

QTEST_GUILESS_MAIN(GoldenFolderTest)
#include "GoldenFolderTest.moc"
