// The documents made for printing: kept in the program's folder "Documente" under names of their
// own (two programs at once never take the same one, an earlier document is never written over,
// the folder open to its owner and group only), and shown through the desktop; when the desktop
// cannot open one, the clerk reads its full path and may open its folder instead.

#include "app/widgets/ShowDocument.h"
#include "store/KeptDocument.h"
#include "support/ChildProcess.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;

class DocumentsShownTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString documents() const { return m_dir.filePath(QStringLiteral("prog/Documente")); }

private Q_SLOTS:
    void namesOfTheirOwn() {
        const QDate day(2026, 12, 14);
        {
            KeptDocument first(documents(), QStringLiteral("Situatie_Plati"), QStringLiteral(".xls"), day);
            QCOMPARE(first.path(), documents() + QStringLiteral("/Situatie_Plati_14-12-2026_1.xls"));
            QFile f(first.path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the first");
            first.keep();
        }
        {
            KeptDocument given(documents(), QStringLiteral("Situatie_Plati"), QStringLiteral(".xls"), day);
            QCOMPARE(QFileInfo(given.path()).fileName(), QStringLiteral("Situatie_Plati_14-12-2026_2.xls"));
        } // not kept: its name is free again
        KeptDocument again(documents(), QStringLiteral("Situatie_Plati"), QStringLiteral(".xls"), day);
        QCOMPARE(QFileInfo(again.path()).fileName(), QStringLiteral("Situatie_Plati_14-12-2026_2.xls"));
        QFile first(documents() + QStringLiteral("/Situatie_Plati_14-12-2026_1.xls"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("the first"));
        // the documents name applicants and their codes: nobody else may look into the folder
        QCOMPARE(QFileInfo(documents()).permissions() &
                     (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(QFileInfo(documents()).permissions().testFlag(QFileDevice::WriteGroup));
    }

    // Two programs of one program folder making documents at the same moment.
    void twoProgramsAtOnce() {
        const QString folder = m_dir.filePath(QStringLiteral("shared/Documente"));
        QVERIFY(KeptDocument::makeFolder(folder));
        test::Pipe go;
        QList<pid_t> children;
        for (int c = 0; c < 4; ++c)
            children << test::spawn([&] {
                go.wait();
                for (int i = 0; i < 25; ++i) {
                    KeptDocument d(folder, QStringLiteral("Referate"), QStringLiteral(".rtf"),
                                   QDate(2026, 12, 14));
                    if (d.path().isEmpty()) return 2;
                    QFile f(d.path());
                    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(::getpid())) <= 0)
                        return 3;
                    d.keep();
                }
                return 0;
            });
        for (int c = 0; c < 4; ++c)
            go.signal();
        for (const pid_t pid : children)
            QCOMPARE(test::waitFor(pid), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 100); // none written over
    }

    void shown_data() {
        QTest::addColumn<bool>("opens");       // the desktop opens the document
        QTest::addColumn<int>("answer");       // to the question when it does not
        QTest::addColumn<bool>("folderOpens"); // the desktop opens the folder
        QTest::newRow("opened") << true << 0 << true;
        QTest::newRow("not opened, its folder instead") << false << result::Yes << true;
        QTest::newRow("not opened, nothing else wanted") << false << result::No << true;
        QTest::newRow("neither the document nor its folder") << false << result::Yes << false;
    }
    void shown() {
        QFETCH(bool, opens);
        QFETCH(int, answer);
        QFETCH(bool, folderOpens);
        const QString path = documents() + QStringLiteral("/Dispozitii_Stabilire_14-12-2026_1.rtf");
        ScriptedPrompts prompts;
        auto& open = prompts.expectOpenInDesktop(path);
        if (!opens) {
            open.refuse();
            prompts
                .expectMessage(
                    kShowDocumentTitle,
                    QStringLiteral("\rDocumentul nu a putut fi deschis:\r") + QDir::toNativeSeparators(path) +
                        QStringLiteral("\rCalculatorul nu are un program care sa-l deschida.\rDocumentele "
                                       "de listat raman in directorul Documente al programului si dupa "
                                       "inchiderea lui.\rDeschidem directorul in care se afla?"))
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(answer);
            if (answer == result::Yes) {
                auto& folder = prompts.expectOpenInDesktop(documents());
                if (!folderOpens) {
                    folder.refuse();
                    prompts
                        .expectMessage(
                            kShowFolderTitle,
                            QStringLiteral("\rDirectorul nu a putut fi deschis:\r") +
                                QDir::toNativeSeparators(documents()) +
                                QStringLiteral("\rDeschideti-l din managerul de fisiere al calculatorului."))
                        .kind(kind::Error);
                }
            }
        }
        showDocument(prompts, path, documents());
        prompts.verify();
    }

    // A document elsewhere (an application's form in the data folder) is not said to be kept.
    void elsewhereNotSaidKept() {
        const QString text =
            documentNotOpenedText(m_dir.filePath(QStringLiteral("prog/Data/C12.rtf")), documents());
        QVERIFY(!text.contains(QStringLiteral("Documente")));
        QVERIFY(text.contains(QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("prog/Data/C12.rtf")))));
    }
};

QTEST_GUILESS_MAIN(DocumentsShownTest)
#include "DocumentsShownTest.moc"
