// Nothing but the real Prompts and the platform layer may open a message box, a file dialog or the
// desktop's "open" action: everything else goes through Prompts so the tests can answer it.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The source without its comments and string literals, so that a remark naming a class is no use.
QString codeOnly(const QString& src) {
    static const QRegularExpression noise(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/|'(?:\\\\.|[^'\\\\\\n])*'|\"(?:\\\\.|[^\"\\\\\\n])*\""),
        QRegularExpression::DotMatchesEverythingOption);
    QString out = src;
    out.replace(noise, QStringLiteral(" "));
    return out;
}

const QStringList allowed = {QStringLiteral("app/widgets/RealPrompts.cpp"),
                             QStringLiteral("app/widgets/RealPrompts.h")};
const QStringList skippedFolders = {QStringLiteral("platform"), QStringLiteral("tests")};

} // namespace

class PromptsGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noDirectDialogsOutsideThePrompts() {
        const QString root = QStringLiteral(FORNIXA_SOURCE_DIR);
        static const QRegularExpression forbidden(
            QStringLiteral("\\b(QMessageBox|QFileDialog|QDesktopServices)\\b"));
        QStringList offenders;
        int scanned = 0;
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.hpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            const QString top = rel.section(u'/', 0, 0);
            if (skippedFolders.contains(top) || top.startsWith(u'.') ||
                top.startsWith(QLatin1String("build")) || allowed.contains(rel))
                continue;
            if (QFile::exists(root + u'/' + top + QStringLiteral("/CMakeCache.txt")))
                continue; // a build folder
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++scanned;
            const auto m = forbidden.match(codeOnly(QString::fromUtf8(f.readAll())));
            if (m.hasMatch()) offenders << rel + QStringLiteral(" uses ") + m.captured(1);
        }
        QVERIFY(scanned > 10);
        QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("go through fx::Prompts instead:\n  ") +
                                                 offenders.join(QStringLiteral("\n  "))));
    }

    void theGuardSeesThroughCommentsOnly() {
        QVERIFY(codeOnly(QStringLiteral("// QMessageBox\n/* QFileDialog */ f(\"QDesktopServices\");"))
                    .indexOf(QStringLiteral("Q")) < 0);
        QVERIFY(codeOnly(QStringLiteral("#include <QMessageBox>\n")).contains(QStringLiteral("QMessageBox")));
        QVERIFY(codeOnly(QStringLiteral("x = \"a\\\"b\"; QFileDialog::getOpenFileName();"))
                    .contains(QStringLiteral("QFileDialog")));
        // a quote character does not open a string that would hide the rest of the file
        QVERIFY(codeOnly(QStringLiteral("c = u'\"'; QMessageBox::warning(0, \"\", \"\");"))
                    .contains(QStringLiteral("QMessageBox")));
    }
};

QTEST_GUILESS_MAIN(PromptsGuardTest)
#include "PromptsGuardTest.moc"
