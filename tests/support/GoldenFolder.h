#pragma once
// Expected files kept in the tree: tests/fixtures/<module>/<case>/<name>. A test produces its file
// (a report, an export, the listing of a save) and compares it with the expected one:
//
//   const fx::test::GoldenFolder golden(QStringLiteral("reports"), QStringLiteral("stat-two-months"));
//   FX_COMPARE_GOLDEN(golden, QStringLiteral("stat.csv"), producedBytes);
//
// On a difference the test fails naming the first line that differs; the produced file is left
// in <build>/golden-actual/<module>/<case>/ to look at. With FORNIXA_UPDATE_GOLDEN=1 in the
// environment the produced files are written as the new expected files instead (the test passes
// and says so): run the tests that way after a deliberate change, look at the diff, commit it.
// Bytes that change from run to run (dates, scratch paths) are replaced by the caller first.

#include <QByteArray>
#include <QString>

namespace fx::test {

class GoldenFolder {
public:
    // root: where the module folders are (the tree's tests/fixtures unless given).
    GoldenFolder(const QString& module, const QString& caseName, const QString& root = {});

    // tests/fixtures/<module>/<case>: inputs of the case may be kept there too.
    const QString& folder() const { return folder_; }
    QString path(const QString& name) const;

    // Empty when actual equals the expected file name (or, in update mode, once it was written);
    // otherwise why not.
    QString compare(const QString& name, const QByteArray& actual) const;
    // The same for a produced file.
    QString compareFile(const QString& name, const QString& actualPath) const;

    // FORNIXA_UPDATE_GOLDEN=1: the expected files are rewritten.
    static bool updating();

private:
    QString module_, case_, folder_;
};

} // namespace fx::test

// Fails the test with the difference when actual is not the expected file name of golden.
#define FX_COMPARE_GOLDEN(golden, name, actual)                                                              \
    do {                                                                                                     \
        const QString fxGoldenWhy = (golden).compare((name), (actual));                                      \
        if (!fxGoldenWhy.isEmpty()) QFAIL(qPrintable(fxGoldenWhy));                                          \
    } while (false)
