/*
 * Takes three PDF resources along one path: each is looked up by type, extracted to a scratch
 * file, checked as raw bytes, then given to pdfinfo for the page size and to pdftotext for the
 * words. The data rows pair a resource type with phrases that must come back from the extracted
 * text, so one test body serves them all. The outside tool is looked for before the rows run,
 * because the later checks depend on it.
 */
#include "store/ProgramFolders.h"
#include "support/OutsideProgram.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// Output of a poppler tool run on a file, or a null string when it could not run.
QString popplerOutput(const QString& tool, const QStringList& args) {
    QProcess p;
    fx::test::startOutside(p, tool, args);
    // The order matters: exit status and exit code are read only once the process has ended within
    // 60 seconds. A timeout, a crash and a non-zero exit code all give the same null string, which
    // the callers test with isNull().
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The three law documents of the menu "Liste/ Formulare" are carried as resources of name LEGE; the
// menu writes one out to a scratch file and hands it to the PDF viewer.
class LawDocumentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A failure here stops Qt Test from running the rows, so a machine without the tool gets
        // one message instead of a failure for each document.
        QVERIFY2(fx::test::outsideProgramExists(QStringLiteral("pdftotext")),
                 "poppler-utils (pdftotext, pdfinfo) are needed: bash tools/setup-debian");
    }

    void documentIsACompleteReadablePdf_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Law 226/2021")
            << "L226"
            << QStringList{QString::fromUtf8("LEGEA nr. 226/2021"),
                           QString::fromUtf8("protecție socială pentru consumatorul vulnerabil de energie"),
                           QString::fromUtf8("Partea I, nr. 891 din 16 septembrie 2021"),
                           QString::fromUtf8("1 noiembrie 2021"),
                           QString::fromUtf8("legislatie.just.ro"),
                           QString::fromUtf8("1.386 lei"),
                           QString::fromUtf8("2.053 lei"),
                           QString::fromUtf8("250 lei"),
                           QString::fromUtf8("dispoziție a primarului")};
        QTest::newRow("HG 1073/2021")
            << "HG1073"
            << QStringList{QString::fromUtf8("HOTĂRÂREA GUVERNULUI nr. 1073/2021"),
                           QString::fromUtf8("Partea I, nr. 968 din 11 octombrie 2021"),
                           QString::fromUtf8("Normelor metodologice"),
                           QString::fromUtf8("legislatie.just.ro"),
                           QString::fromUtf8("1.386 lei"),
                           QString::fromUtf8("2.053 lei"),
                           QString::fromUtf8("combustibili solizi și/sau petrolieri")};
        // The last phrase is the empty tick box, U+2610: it is found only if the form's boxes come
        // out as that character.
        QTest::newRow("application form")
            << "CEREREPDF"
            << QStringList{QString::fromUtf8("CERERE ȘI DECLARAȚIE PE PROPRIA RĂSPUNDERE"),
                           QString::fromUtf8("Cod numeric personal (CNP)"),
                           QString::fromUtf8("Componența familiei"),
                           QString::fromUtf8("Veniturile familiei"),
                           QString::fromUtf8("semnătura solicitantului"),
                           QString::fromUtf8("3.000 lei"),
                           QString::fromUtf8("☐")};
    }

    void documentIsACompleteReadablePdf() {
        QFETCH(QString, type);
        QFETCH(QStringList, texts);
        QVERIFY(hasResource(type, QStringLiteral("LEGE")));

        // written out the way the menu does it
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lege0.pdf"));
        QVERIFY(extractResource(type, QStringLiteral("LEGE"), path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // Trimming allows for a line end after the marker; a file cut off part way would lose the
        // marker itself.
        QVERIFY2(bytes.trimmed().endsWith("%%EOF"), "the PDF is cut short");

        const QString info = popplerOutput(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(!info.isNull(), "pdfinfo cannot read the document");
        // A4 upright is 210 x 297 mm, about 595.28 x 841.89 points. The decimals may vary, but
        // sizes printed as 595 x 842 do not match.
        QVERIFY2(
            info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595\\.\\d* x 841\\.\\d* pts"))),
            qPrintable(info));

        // the text must come back with its Romanian letters, not as boxes or cedilla look-alikes
        QString text =
            popplerOutput(QStringLiteral("pdftotext"),
                          {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        QVERIFY2(!text.isNull(), "pdftotext cannot read the document");
        text.replace(QChar(0x00A0), QLatin1Char(' '));
        // Line breaks and runs of blanks become single spaces, so a phrase that wraps in the PDF
        // still matches its one-line form in the row.
        text = text.simplified();
        for (const QString& t : texts)
            QVERIFY2(text.contains(t), qPrintable(QStringLiteral("missing: ") + t));
        // The cedilla letters have other code points than the comma-below ones in the phrases, and
        // U+FFFD is what fromUtf8 puts in for invalid bytes. This search covers the whole text,
        // not just the listed phrases.
        QVERIFY2(!text.contains(QRegularExpression(QString::fromUtf8("[şţŞŢ\uFFFD]"))),
                 "cedilla letters or replacement characters in the text");
    }
};

QTEST_GUILESS_MAIN(LawDocumentsTest)
#include "LawDocumentsTest.moc"
