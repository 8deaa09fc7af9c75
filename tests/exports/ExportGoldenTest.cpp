// The files for the agencies compared byte for byte with the expected files of hand-made data
// sets: every folder of tests/fixtures/exports with a case.ini (see ExportsFixture.h) is exported
// to ANPIS and to F2201 and checked before sending, and what comes out must be exactly the files
// of its expected/ folder ("check.txt" holds the check's lines). The folder written into the
// F2201 schema location is compared as "OUT". Every XML file must also validate against the
// program's schema.
//
// FORNIXA_UPDATE_GOLDEN=1 writes what comes out into expected/ instead (read it line by line
// before committing it: the expected files are the reference, not a record of the program).

#include "ExportsFixture.h"
#include "XmlLint.h"
#include "support/GoldenFolder.h"

#include "base/Progress.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/F2201Export.h"

#include <QDirIterator>
#include <QTest>

using namespace fx;

namespace {

QString casesFolder() {
    return QStringLiteral(FORNIXA_FIXTURES "/exports");
}

// name -> bytes of everything the exports of the case make
QMap<QString, QByteArray> exportCase(test::ExportsFixture& f) {
    const QString out = f.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    NullProgress progress;
    writeAnpisXml(f.ctx, out, progress);
    const QList<F2201Person> persons = f2201Persons(f.ctx);
    if (!persons.isEmpty()) writeF2201Xml(f.ctx, persons, out, progress);
    QByteArray check;
    for (const ExportProblem& p : checkBeforeSending(f.ctx))
        check += ExportCheckMessage::line(p).toUtf8() + '\n';

    QMap<QString, QByteArray> made;
    made.insert(QStringLiteral("check.txt"), check);
    for (const QFileInfo& file : QDir(out).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile in(file.filePath());
        if (!in.open(QIODevice::ReadOnly)) continue;
        made.insert(file.fileName(), in.readAll().replace(out.toUtf8(), "OUT"));
    }
    return made;
}

} // namespace

class ExportGoldenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cases_data() {
        QTest::addColumn<QString>("folder");
        int n = 0;
        for (const QFileInfo& d :
             QDir(casesFolder()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (QFileInfo::exists(d.filePath() + QStringLiteral("/case.ini"))) {
                QTest::newRow(qPrintable(d.fileName())) << d.filePath();
                ++n;
            }
        QVERIFY2(n >= 2, "the case folders are missing");
    }
    void cases() {
        QFETCH(QString, folder);
        test::ExportsFixture f;
        QVERIFY(f.loadCase(folder));
        const QMap<QString, QByteArray> made = exportCase(f);

        for (auto it = made.begin(); it != made.end(); ++it) {
            if (!it.key().endsWith(QLatin1String(".xml"))) continue;
            const QString schema = it.key().startsWith(QLatin1String("F2201")) ? QStringLiteral("F2201.xsd")
                                                                               : QStringLiteral("ANPIS.xsd");
            const test::XmlLint lint = test::XmlLint::validate(it.value(), schema);
            QVERIFY2(lint.valid, qPrintable(it.key() + QStringLiteral(": ") + lint.output));
        }

        const test::GoldenFolder golden(QStringLiteral("exports"), QFileInfo(folder).fileName());
        for (auto it = made.begin(); it != made.end(); ++it)
            FX_COMPARE_GOLDEN(golden, QStringLiteral("expected/") + it.key(), it.value());
        // and nothing expected that was not made
        if (!test::GoldenFolder::updating())
            QCOMPARE(QDir(golden.path(QStringLiteral("expected")))
                         .entryList(QDir::Files | QDir::Hidden, QDir::Name),
                     QStringList(made.keys()));
    }
};

QTEST_GUILESS_MAIN(ExportGoldenTest)
#include "ExportGoldenTest.moc"
