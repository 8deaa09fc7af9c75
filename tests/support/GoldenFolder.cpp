/*
 * Compares the bytes a test produced with an expected file on disk and explains the first
 * difference, or rewrites the expected file when the update switch is on. compareFile() reads its
 * input and hands it to compare(), where the checks and the writes happen. Nothing is cached
 * between calls: the switch and the files are read afresh each time.
 */
#include "support/GoldenFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace fx::test {

namespace {

// The parent folder is made first because QFile creates files but no folders. A short write counts
// as a failure.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// "line N: expected ... / actual ..." for the first line that differs.
QString firstDifference(const QByteArray& expected, const QByteArray& actual) {
    const QList<QByteArray> e = expected.split('\n'), a = actual.split('\n');
    // Runs to the longer list and checks the sizes as well as the text: "x" against "x\n" splits
    // into one and two parts, and value(1) is empty on both sides, so only the size tells them
    // apart.
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = e.value(i), al = a.value(i);
        if (i >= e.size() || i >= a.size() || el != al)
            return QStringLiteral("line %1:\n  expected: %2\n  actual:   %3")
                .arg(i + 1)
                .arg(i < e.size() ? QString::fromUtf8(el.left(200)) : QStringLiteral("(end of file)"))
                .arg(i < a.size() ? QString::fromUtf8(al.left(200)) : QStringLiteral("(end of file)"));
    }
    return QStringLiteral("the bytes differ");
}

} // namespace

GoldenFolder::GoldenFolder(const QString& module, const QString& caseName, const QString& root)
    : module_(module), case_(caseName),
      folder_((root.isEmpty() ? QStringLiteral(FORNIXA_FIXTURES) : root) + u'/' + module + u'/' + caseName) {}

QString GoldenFolder::path(const QString& name) const {
    return folder_ + u'/' + name;
}

bool GoldenFolder::updating() {
    return qEnvironmentVariable("FORNIXA_UPDATE_GOLDEN") == QLatin1String("1");
}

QString GoldenFolder::compare(const QString& name, const QByteArray& actual) const {
    const QString expectedPath = path(name);
    if (updating()) {
        QFile old(expectedPath);
        // An unchanged file is not written again, so its timestamp stays and no rewrite is
        // announced.
        if (old.open(QIODevice::ReadOnly) && old.readAll() == actual) return {};
        if (!writeAll(expectedPath, actual)) return QStringLiteral("cannot write ") + expectedPath;
        qWarning("expected file rewritten: %s", qPrintable(expectedPath));
        return {};
    }
    const QString kept =
        QStringLiteral(FORNIXA_BINARY_DIR "/golden-actual/") + module_ + u'/' + case_ + u'/' + name;
    QFile f(expectedPath);
    if (!f.open(QIODevice::ReadOnly)) {
        writeAll(kept, actual);
        return QStringLiteral(
                   "no expected file %1 (the produced one is %2; FORNIXA_UPDATE_GOLDEN=1 writes it)")
            .arg(expectedPath, kept);
    }
    const QByteArray expected = f.readAll();
    if (expected == actual) {
        // A copy kept by an earlier failing run would no longer describe this one.
        QFile::remove(kept);
        return {};
    }
    writeAll(kept, actual);
    return QStringLiteral("%1 differs from the expected file, %2\nthe produced one is %3 "
                          "(FORNIXA_UPDATE_GOLDEN=1 makes it the expected one)")
        .arg(name, firstDifference(expected, actual), kept);
}

QString GoldenFolder::compareFile(const QString& name, const QString& actualPath) const {
    QFile f(actualPath);
    // Stopping here keeps update mode from storing an empty expected file for output that was
    // never produced.
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("no produced file ") + actualPath;
    return compare(name, f.readAll());
}

} // namespace fx::test
