// The main window's items for the agencies, answered by the scripted Prompts: the settings check,
// the folder, the replace question, the messages of every outcome, and the check before sending
// after a file was written.

#include "ExportsFixture.h"

#include "app/widgets/TContor.h"
#include "reports/AjpisReport.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/F2201Export.h"
#include "reports/ui/GovernmentExports.h"
#include "reports/ui/TPerSelect.h"
#include "store/OutputFile.h"
#include "support/DialogDriver.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace fx;
using fx::test::ScriptedPrompts;

namespace {

// The name the export must choose by itself; anpisReplace() also plants its earlier file under it.
const QString kAnpisFile = QStringLiteral("Date_13548146v2.xml");

// One application in force with its applicant, one rejected.
void addMonth(test::ExportsFixture& f, const QString& cnp = QStringLiteral("1851231400018")) {
    // The key returned here ties the member below to this application.
    const qint64 n = f.addApplication({{"NR_CERE", 1},
                                       {"SUBSEMN", "POP ION"},
                                       {"CNP", cnp},
                                       {"NR_MEMBRI", 1},
                                       {"LOCALIT", "LIVADA"},
                                       {"ADRESA", "Str. Mare nr. 1"},
                                       {"DATACERE", QDate(2026, 11, 2)}});
    // The applicant is also a member with the same CNP, so one wrong CNP gives two problems for
    // one application.
    f.addMember(n, QStringLiteral("POP ION"), cnp, QStringLiteral("beneficiar"));
    // Present so that the tests can see it left out of the files and the counts.
    f.addApplication({{"NR_CERE", 2}, {"SUBSEMN", "POP ANA"}, {"STATUT", "RESPINS"}});
}

// A file that cannot be opened gives empty bytes, so the caller's comparison with real content
// fails.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ExportWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Before the file is written, the check an agency would make: the list of what it would refuse
    // opens and the clerk is asked whether to write the file all the same ("&Nu" writes nothing).
    void anpisWritten_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("written all the same") << result::Yes;
        QTest::newRow("not written") << result::No;
    }
    void anpisWritten() {
        QFETCH(int, answer);
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        addMonth(f, QStringLiteral("1851231400017")); // a wrong control digit
        TContor contor;
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        prompts.expectOpenInDesktop();
        prompts
            .expectMessage(
                ExportCheckMessage::title(),
                "\rAgentia ar refuza 1 cerere, nr. 1.\rLe vedeti in lista care se deschide.\rScriem "
                "fisierul totusi?")
            .buttons(button::Yes | button::No)
            .kind(kind::Warning)
            .answer(answer);
        if (answer == result::Yes) {
            prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem XML-ul")).answer(out);
            prompts
                .expectMessage("Export Date ANPIS",
                               "\rXML-ul a fost creat: Date_13548146v2.xml\rTrimiteti-l la ANPIS!")
                .kind(kind::Information)
                .buttons(button::Ok);
        }
        exports::exportAnpis(f.ctx, contor);
        prompts.verify();
        QCOMPARE(QFileInfo::exists(out + QLatin1Char('/') + kAnpisFile), answer == result::Yes);
        if (answer == result::Yes)
            QVERIFY(bytesOf(out + QLatin1Char('/') + kAnpisFile).contains("nrCereri=\"1\""));
        QVERIFY(!contor.isVisible());
        // the list opened: both problems of the application
        QCOMPARE(prompts.opened().size(), 1);
        QCOMPARE(bytesOf(prompts.opened()[0]),
                 QByteArray("\xEF\xBB\xBF"
                            "Cererile din luna 12.2026 pe care agentia le-ar refuza\r\n\r\n"
                            "Cererea nr. 1: CNP gresit al solicitantului: 1851231400017\r\n"
                            "Cererea nr. 1: CNP gresit la membrul POP ION: 1851231400017\r\n"));
    }

    // "&Nu" keeps the file there as it was; "&Da" replaces it.
    void anpisReplace_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Nu") << result::No;
        QTest::newRow("Da") << result::Yes;
    }
    // The fixture's CNP is right here, so no message of the check and no opened list are scripted
    // after the file is written.
    void anpisReplace() {
        QFETCH(int, answer);
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        addMonth(f);
        TContor contor;
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        // The content "old" is what later tells a kept file from a replaced one.
        QFile old(out + QLatin1Char('/') + kAnpisFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        prompts.expectFolder().answer(out);
        prompts
            .expectMessage("Extragere date ANPIS-XML",
                           "\r Fisierul Date_13548146v2.xml exista!\rDoriti sa-l inlocuim?")
            .buttons(button::Yes | button::No)
            .kind(kind::Warning)
            .answer(answer);
        // An empty text with containing() accepts any wording; anpisWritten() already compares the
        // message in full.
        if (answer == result::Yes) prompts.expectMessage("Export Date ANPIS", {}).containing();
        exports::exportAnpis(f.ctx, contor);
        prompts.verify();
        const QByteArray now = bytesOf(old.fileName());
        // Both sides are booleans: after "Nu" the bytes must still be "old", after "Da" they must
        // differ.
        QCOMPARE(now == "old", answer == result::No);
        // Hidden files are listed too, so a temporary or backup file left beside the export would
        // be noticed.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Nothing is written and only the refusal is shown: settings that fail their check (before
    // the folder is asked), a folder not chosen, a month without applications in force.
    void anpisNothingWritten_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("no fiscal code") << "settings";
        QTest::newRow("folder not chosen") << "folder";
        QTest::newRow("every application rejected or ceased") << "none";
    }
    void anpisNothingWritten() {
        QFETCH(QString, why);
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        TContor contor;
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        if (why == QLatin1String("settings")) {
            addMonth(f);
            // Only the settings in memory are changed, after the month is filled, so the missing
            // code is the one reason to refuse.
            f.ctx.settings.codFiscal.clear();
            prompts.expectMessage("Raport AJPIS", "\rCompletati la Administrare Codul Fiscal")
                .kind(kind::Error);
        } else if (why == QLatin1String("folder")) {
            addMonth(f);
            // Cancelling ends the export silently: no message is scripted after it.
            prompts.expectFolder().cancel();
        } else {
            // Neither status counts as in force. This is found only after the folder was chosen,
            // unlike in exportF2201(), which looks for persons first.
            f.addApplication({{"NR_CERE", 1}, {"STATUT", "RESPINS"}});
            f.addApplication({{"NR_CERE", 2}, {"STATUT", "INCETAT"}});
            prompts.expectFolder().answer(out);
            prompts.expectMessage("Export ANPIS", "\rNu aveti nicio cerere aprobata!").kind(kind::Error);
        }
        exports::exportAnpis(f.ctx, contor);
        prompts.verify();
        QVERIFY(QDir(out).isEmpty());
        QVERIFY(!contor.isVisible());
    }

    // A folder that cannot take the file: the general error says why, no file is left.
    void anpisFails() {
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        addMonth(f);
        TContor contor;
        // The path is never created, so writing fails; the last checks make sure that the export
        // does not create the folder itself.
        const QString missing = f.dir.filePath(QStringLiteral("nu-exista"));
        prompts.expectFolder().answer(missing);
        // the general error (its title is the program's)
        prompts.expectMessage("Fornixa", "nu poate fi scris: fisierul sau dosarul nu exista")
            .containing()
            .kind(kind::Error);
        exports::exportAnpis(f.ctx, contor);
        prompts.verify();
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(!contor.isVisible());
    }

    void f2201() {
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        addMonth(f);
        TContor contor;
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem Raportul")).answer(out);
        prompts.expectMessage("ANAF F2201", "\rXML a fost creat!\rIncarcati-l in DuckIntegrator!")
            .kind(kind::Information)
            .buttons(button::Ok);
        exports::exportF2201(f.ctx, contor);
        prompts.verify();
        // One person fits in one file, which carries the number 1; the list must hold nothing
        // else, hidden files included.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"F2201_1.xml"});
        QVERIFY(!contor.isVisible());
        // the scratch table of the persons is gone
        QVERIFY(QDir(f.ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa"))
                    .entryList({QStringLiteral("*.dbf")}, QDir::Files)
                    .isEmpty());
    }

    // The folder chosen for an export's files is never the data folder, reached by its name or by a
    // link: the same words as every destination, and the data folder stays as it was.
    void exportsIntoTheDataFolder_data() {
        QTest::addColumn<bool>("anpis");
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("anpis") << true << false;
        QTest::newRow("anpis through a link") << true << true;
        QTest::newRow("f2201") << false << false;
        QTest::newRow("f2201 through a link") << false << true;
    }
    void exportsIntoTheDataFolder() {
        QFETCH(bool, anpis);
        QFETCH(bool, throughALink);
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        addMonth(f);
        TContor contor;
        QString chosen = f.ctx.folders.data;
        if (throughALink) {
            chosen = f.dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(f.ctx.folders.data, chosen));
        }
        const QStringList before = QDir(f.ctx.folders.data).entryList(QDir::Files | QDir::Hidden);
        prompts.expectFolder().answer(chosen);
        prompts
            .expectMessage(anpis ? AnpisExport::noApplicationsTitle() : F2201Export::noPersonsTitle(),
                           kDataFolderDestination)
            .kind(kind::Error);
        if (anpis)
            exports::exportAnpis(f.ctx, contor);
        else
            exports::exportF2201(f.ctx, contor);
        prompts.verify();
        QCOMPARE(QDir(f.ctx.folders.data).entryList(QDir::Files | QDir::Hidden), before);
    }

    // Without a person in force the message comes before the folder is asked.
    void f2201NoPersons() {
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        // The only application has ceased, so there is nobody to report. No folder prompt is
        // scripted, and asking for one would break the test.
        f.addApplication({{"NR_CERE", 1}, {"STATUT", "INCETAT"}, {"SUBSEMN", "POP ION"}});
        TContor contor;
        prompts.expectMessage("F 2201", "\rNu aveti nicio persoana pe luna curenta!").kind(kind::Error);
        exports::exportF2201(f.ctx, contor);
        prompts.verify();
    }

    // "Raport AJPIS": the Bacau question, the period, the folder, the question before an earlier
    // package is replaced, and the folder shown at the end without a message.
    void ajpis_data() {
        QTest::addColumn<bool>("bacau");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("answer"); // to the question asked, when one is
        QTest::newRow("written") << false << false << 0;
        QTest::newRow("Bacau, Nu") << true << false << int(result::No);
        QTest::newRow("Bacau, Da") << true << false << int(result::Yes);
        QTest::newRow("earlier package kept") << false << true << int(result::No);
        QTest::newRow("earlier package replaced") << false << true << int(result::Yes);
    }
    // One answer column serves both questions, which works because no row sets both bacau and
    // earlier. In the row "written" nothing is asked, and its 0 is not used.
    void ajpis() {
        QFETCH(bool, bacau);
        QFETCH(bool, earlier);
        QFETCH(int, answer);
        ScriptedPrompts prompts;
        test::ExportsFixture f(&prompts);
        addMonth(f);
        // addMonth() sets no amounts, so they are filled in here; without a WHERE, both
        // applications get the same ones.
        f.ctx.db->exec(
            QStringLiteral("UPDATE Cereri SET TOTAL = 250, CUANTUM = 250, NR_LUNI = 1, VENITM = 100"));
        if (bacau) f.ctx.settings.changeCounty(SettingsRecord::kBacau);
        TContor contor;
        TPerSelect period(prompts, nullptr, f.ctx.today());
        const QString out = f.dir.filePath(QStringLiteral("out"));
        const QString folder = out + QStringLiteral("/GAZ_AJPIS");
        // An empty GAZ_AJPIS folder is enough for an earlier package: its existence brings up the
        // question, not its content.
        QDir().mkpath(earlier ? folder : out);
        // "Nu" to the Bacau question stops everything before the period. For "Bacau, Nu" both
        // values are false; for "earlier package kept" the period is asked but nothing is written;
        // for "Bacau, Da" both are true.
        const bool asksPeriod = !bacau || answer == result::Yes;
        const bool writes = asksPeriod && (!earlier || answer == result::Yes);
        if (bacau)
            prompts.expectMessage("Raport AJPIS", AjpisReport::bacauQuestion())
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(answer);
        if (asksPeriod) {
            // Arranged before the export is called, because the modal dialog holds up
            // reportAjpis() until its button is clicked. The lambda refers to period, which must
            // live until then.
            test::whenModal(&period,
                            [&] { period.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); });
            prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem Raportul E-On")).answer(out);
        }
        // This question can come only after the folder is chosen, since the package folder lies
        // inside it.
        if (asksPeriod && earlier)
            prompts
                .expectMessage("Raport AJPIS", AjpisReport::existsQuestion(QDir::toNativeSeparators(folder)))
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(answer);
        // the data folder's templates are missing here: told once the rest is written
        if (writes)
            prompts.expectMessage("Raport AJPIS", "\rNu exista modelul ").containing().kind(kind::Error);
        // The folder is shown even though the message about the missing templates came before it.
        if (writes) prompts.expectOpenInDesktop(QDir::toNativeSeparators(folder));
        exports::reportAjpis(f.ctx, period, contor);
        prompts.verify();
        // The annex is looked for and not the folder, because in the rows with an earlier package
        // the folder exists whatever the answer.
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/Anexa2_21.xls")), writes);
        QVERIFY(!contor.isVisible());
    }
};

// The TContor and the period dialog are widgets and need a QApplication, which the guiless main
// does not create.
QTEST_MAIN(ExportWindowsTest)
#include "ExportWindowsTest.moc"
