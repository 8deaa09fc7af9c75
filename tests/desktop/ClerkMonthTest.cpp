// A clerk's month in the real windows on a 1024 x 768 screen (Xvfb), from the start on the demo data
// set to the exit with the save: an application with its household added, its decision numbered
// and printed (the computer has no word processor: the program says so and opens the folder
// instead), the payment situation, the supplier annexes, the ANPIS file, a save, the roll-over into
// the next month, and the save at the exit. Each step's file is read back by another program:
// LibreOffice, xlrd, xmllint, python3-dbf and Python's zlib.

#include "app/Program.h"
#include "app/widgets/QtTranslation.h"
#include "app/widgets/ShowDocument.h"
#include "backup/ExitSave.h"
#include "base/Months.h"
#include "dbf/DbfTestUtil.h"
#include "exports/XmlLint.h"
#include "shell/ShellFixture.h"
#include "store/DataSetGenerator.h"
#include "store/ProgramConstants.h"
#include "support/DialogDriver.h"
#include "support/Oracles.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

const QString kApplicant = DataSetGenerator::cnp(1981, 5, 17, false, 12, 7);
const QString kPartner = DataSetGenerator::cnp(1979, 2, 3, true, 12, 8);
const QString kName = QStringLiteral("LUNGU ELENA");
constexpr int kDecision = 901;

// The button or menu item of that name in the main window, pressed as the clerk presses it.
void press(TForm3& main, const char* name) {
    if (auto* b = main.findChild<QAbstractButton*>(QLatin1String(name))) {
        QVERIFY2(b->isVisible(), name);
        b->click();
        return;
    }
    for (QMenu* m : {main.popupMenu1(), main.popupMenu2()})
        for (QAction* a : m->findChildren<QAction*>(QLatin1String(name))) {
            a->trigger();
            return;
        }
    QFAIL(name);
}

// The list's own button (not one of the same name in a dialog it holds), or its menu entry.
void inList(QWidget* list, const QString& what) {
    const QString name = what.section(QLatin1Char('/'), 0, 0), entry = what.section(QLatin1Char('/'), 1);
    QPushButton* b = nullptr;
    for (QPushButton* c : list->findChildren<QPushButton*>(name))
        if (c->window() == list) b = c;
    QVERIFY2(b && b->isEnabled(), qPrintable(name));
    if (entry.isEmpty()) {
        b->click();
        return;
    }
    for (QAction* a : b->menu()->actions())
        if (a->text() == entry) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable(entry));
}

// The step runs once the window of that name is the active modal one; whatever it left open is
// closed, also when it failed, so that a failure ends the month instead of hanging it.
void then(const char* window, std::function<void(QDialog&)> step) {
    whenShown(window, [step](QWidget* w) {
        if (!QTest::currentTestFailed()) step(*static_cast<QDialog*>(w));
        closeIfOpen(w);
    });
}

QString python(const QString& code, const QStringList& args) {
    QString out, error;
    if (!runPython(code, args, &out, &error)) return QStringLiteral("python: ") + error;
    return out.trimmed();
}

// The rows of a table as python3-dbf reads them: "SUBSEMN|LUNACRT|NR_LUNI|NR_DISP" of the applicant.
QString rowsOf(const QString& table, const QString& name) {
    return python(QStringLiteral("import dbf, sys\n"
                                 "t = dbf.Table(sys.argv[1], codepage='cp1250'); t.open()\n"
                                 "for r in t:\n"
                                 "    if r.subsemn.strip() == sys.argv[2]:\n"
                                 "        print('%s|%d|%d|%s' % (r.subsemn.strip(), r.lunacrt, r.nr_luni, "
                                 "r.nr_disp.strip()))\n"),
                  {table, name});
}

// A save read by Python: its entries inflated with zlib, and the applicant's rows of the Cereri.dbf
// it holds read by python3-dbf.
QString saveHolds(const QString& save, const QString& name) {
    return python(
        QStringLiteral(
            "import dbf, struct, sys, tempfile, zlib, os\n"
            "b = open(sys.argv[1], 'rb').read(); at = 4; names = []\n"
            "for _ in range(struct.unpack_from('<i', b, 0)[0]):\n"
            "    n = struct.unpack_from('<i', b, at)[0]; at += 4\n"
            "    name = b[at:at + n].decode('cp1250'); at += n\n"
            "    size = struct.unpack_from('<i', b, at)[0]; at += 4\n"
            "    z = zlib.decompressobj(); data = z.decompress(b[at:]); at = len(b) - len(z.unused_data)\n"
            "    assert len(data) == size, name\n"
            "    names.append(name)\n"
            "    if name.lower() == 'cereri.dbf':\n"
            "        d = tempfile.mkdtemp(); p = os.path.join(d, 'Cereri.dbf'); open(p, 'wb').write(data)\n"
            "        t = dbf.Table(p, codepage='cp1250'); t.open()\n"
            "        rows = [r.lunacrt for r in t if r.subsemn.strip() == sys.argv[2]]\n"
            "print(' '.join(sorted(names, key=str.lower)), '|', rows)\n"),
        {save, name});
}

QString textOf(const QString& document, const QString& outFolder) {
    const QString txt =
        oracle::libreOfficeConvert({document}, QStringLiteral("txt:Text"), outFolder).value(0);
    QFile f(txt);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).simplified() : QString();
}

bool xlrdShows(const QString& workbook, const QString& text) {
    QString error;
    const QStringList cells = oracle::xlrdDump(workbook, &error);
    if (!error.isEmpty()) qWarning("%s", qPrintable(error));
    for (const QString& c : cells)
        if (c.contains(text)) return true;
    return false;
}

} // namespace

class ClerkMonthTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        installQtTranslation(*QApplication::instance());
        QCOMPARE(QApplication::primaryScreen()->size(), QSize(1024, 768));
    }

    void aWholeMonth() {
        ProgramFolder pf;
        DataSetGenerator::writeDemo(pf.path(QStringLiteral("Data")));
        const QString out = pf.tmp.filePath(QStringLiteral("rapoarte"));
        QDir().mkpath(out);
        ScriptedPrompts prompts;
        AppContext ctx;
        // early January: the papers of December are made, then January is opened
        ctx.now = [] { return QDateTime(QDate(2027, 1, 8), QTime(9, 30)); };
        Program program(ctx, pf.program, pf.path(QStringLiteral("fornixa")), {});
        QString decision, situation, saved;

        const auto month = [&](TForm3& main) {
            QVERIFY(main.width() <= 1024);
            // no password yet: the work buttons come with a warning
            prompts.expectMessage(QStringLiteral("Administrare"),
                                  QStringLiteral("\rATENTIE!\rNu aveti nicio parola!"));
            press(main, "MButAdm");
            QCOMPARE(ctx.workingMonth(), QStringLiteral("12.2026"));

            // the application list: a household of two, its decision numbered and printed, the
            // payment situation
            then("TCereriF", [&](QDialog& l) {
                QWidget* list = &l;
                QVERIFY(list->width() <= 1024 && list->height() <= 768);
                then("TAddCerereF", [&](QDialog& a) {
                    QVERIFY(a.width() <= 1024 && a.height() <= 768);
                    QCOMPARE(text(a, "AnulDec"), QStringLiteral("2026")); // 11.2026, not the November to come
                    setText(a, "CNPSol", kApplicant);
                    setText(a, "SubSemn", kName);
                    setText(a, "Localit", QStringLiteral("PĂDURENI"));
                    setText(a, "Adresa", QStringLiteral("STR. MORII NR. 4"));
                    setText(a, "TitG", kName);
                    setText(a, "CNPG", kApplicant);
                    setText(a, "Furnizor", QStringLiteral("E.ON ENERGIE ROMANIA SA"));
                    setText(a, "CodClient", QStringLiteral("CL-9001"));
                    setText(a, "POD", QStringLiteral("DEG9001"));
                    tick(a, "Actualizare", true); // the household's count and income from its members
                    for (const auto& [name, cnp, income, role] :
                         {std::tuple{kName, kApplicant, QStringLiteral("850"), QStringLiteral("beneficiar")},
                          std::tuple{QStringLiteral("LUNGU VASILE"), kPartner, QStringLiteral("400"),
                                     QStringLiteral("partener")}}) {
                        then("TAddMembru", [name, cnp, income, role](QDialog& d) {
                            setText(d, "Titular", name);
                            setText(d, "CNP", cnp);
                            setText(d, "Venit", income);
                            part<QComboBox>(d, "Calitate")->setCurrentText(role);
                            click(d, "BitBtn1");
                        });
                        click(a, "BitBtn3");
                    }
                    QCOMPARE(text(a, "NrMembri"), QStringLiteral("2")); // counted from the list
                    QCOMPARE(text(a, "VenitTotal"), QStringLiteral("1250"));
                    click(a, "BitBtn1");
                });
                inList(list, QStringLiteral("BitBtn1"));
                const QString nrCere =
                    ctx.db
                        ->scalar(QStringLiteral("SELECT NR_CERE FROM Cereri WHERE SUBSEMN = ? "
                                                "AND LUNACRT = ?"),
                                 {kName, ctx.workingMonthCode()})
                        .toString();
                QVERIFY2(!nrCere.isEmpty(), "the application was not saved");

                prompts.expectMessage(QStringLiteral("Numerotare dispozitii"),
                                      QStringLiteral("\rDispozitiile au fost numerotate."));
                then("TNrDispozF", [&](QDialog& d) {
                    setText(d, "NumericEdit1", nrCere);
                    setText(d, "NumericEdit2", nrCere);
                    setText(d, "NumericEdit3", QString::number(kDecision));
                    click(d, "BitBtn1");
                });
                inList(list, QStringLiteral("BitBtn5"));

                // the decision cannot be opened here: its full path, and its folder instead
                decision = ctx.folders.documents + QStringLiteral("/Dispozitii_Stabilire_08-01-2027_1.rtf");
                prompts.expectOpenInDesktop(decision).refuse();
                prompts
                    .expectMessage(kShowDocumentTitle, documentNotOpenedText(decision, ctx.folders.documents))
                    .buttons(button::Yes | button::No)
                    .answer(result::Yes);
                prompts.expectOpenInDesktop(ctx.folders.documents);
                then("TListDispF", [&](QDialog& d) {
                    setText(d, "Disp0", QString::number(kDecision));
                    setText(d, "Disp1", QString::number(kDecision));
                    click(d, "BitBtn1");
                });
                inList(list, QStringLiteral("DispAp/Dispozitie de Stabilire Separata"));

                situation = ctx.folders.documents + QStringLiteral("/Situatie_Plati_08-01-2027_1.xls");
                prompts.expectOpenInDesktop(situation);
                then("TTipStatF", [&](QDialog& d) { click(d, "BitBtn1"); });
                inList(list, QStringLiteral("BitBtn7"));
            });
            press(main, "MBut2");

            // the supplier annexes and the ANPIS file, in the folder the clerk chooses
            prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem Raportul")).answer(out);
            prompts.expectMessage(QStringLiteral("Raport Furnizori"),
                                  QStringLiteral("\rRaportul a fost creat!"));
            prompts.expectOpenInDesktop(out + QStringLiteral("/GAZ_FURNIZORI"));
            press(main, "RapFurnAJPISB");
            prompts.expectFolder(QStringLiteral("Alegeti directorul unde punem XML-ul")).answer(out);
            prompts.expectMessage(QStringLiteral("Export Date ANPIS"), {}).containing();
            press(main, "ExportDateANPISXML1");

            // a save of the data set
            saved = pf.tmp.filePath(QStringLiteral("decembrie.G21"));
            then("TForm21", [&](QDialog& d) {
                prompts.expectSaveFile().answer(saved);
                prompts.expectMessage(QStringLiteral("Informatie"),
                                      QStringLiteral("\rSalvare incheiata cu succes !"));
                prompts.expectMessage(kSendToServerTitle, kSendToServerQuestion).answer(result::No);
                click(d, "SaveBut");
            });
            press(main, "SaveB");

            // January opened, December's applications still in force copied into it
            then("TPerioadaF", [&](QDialog& p) {
                then("TAdaugaF", [&](QDialog& a) {
                    part<QComboBox>(a, "ComboBox1")->setCurrentText(QStringLiteral("01"));
                    click(a, "BitBtn1");
                });
                click(p, "BitBtn1");
                click(p, "BitBtn5");
            });
            press(main, "MBut1");
            QCOMPARE(ctx.workingMonth(), QStringLiteral("01.2027"));
            then("TCereriF", [&](QDialog& list) {
                then("TAddLuna", [&](QDialog& d) {
                    part<QComboBox>(d, "ComboBox1")->setCurrentText(QStringLiteral("12.2026"));
                    click(d, "BitBtn1");
                });
                inList(&list, QStringLiteral("BitBtn12"));
            });
            press(main, "MBut2");

            // the exit, with today's copy and without the server
            prompts.expectMessage(kAutomaticSaveTitle, kAutomaticSaveQuestion).answer(result::Yes);
            prompts.expectMessage(kSendToServerTitle, kSendToServerQuestion).answer(result::No);
            press(main, "ExitB");
        };
        const int code = program.runForTest(prompts, pf.options(), [&](TForm3& main) {
            month(main);
            if (main.isVisible()) main.closeWithoutQuestions(); // a step failed: the month ends there
        });
        QCOMPARE(code, 0);
        prompts.verify();

        // each paper, read by another program
        const QString text = textOf(decision, pf.tmp.filePath(QStringLiteral("txt")));
        QVERIFY2(text.contains(kName) && text.contains(QString::number(kDecision)),
                 qPrintable(text.left(400)));
        QVERIFY(xlrdShows(situation, kName));
        QDirIterator annexes(out + QStringLiteral("/GAZ_FURNIZORI/E.ON ENERGIE ROMANIA SA"), {"Anexa2.xls"});
        QVERIFY(annexes.hasNext());
        QVERIFY(xlrdShows(annexes.next(), kName));
        const QString anpis =
            out + QStringLiteral("/Date_") + ctx.settings.codFiscal + QStringLiteral("v2.xml");
        const XmlLint lint = XmlLint::validateFile(anpis, QStringLiteral("ANPIS.xsd"));
        QVERIFY2(lint.valid, qPrintable(lint.output));
        QCOMPARE(
            XmlLint::count(
                anpis, QStringLiteral("count(/date/cereri[@cnpt='%1']/persoane/persoaneM)").arg(kApplicant)),
            2);
        // the save, December with the new household
        const int december = Month::parse(QStringLiteral("12.2026")).code();
        const int january = Month::parse(QStringLiteral("01.2027")).code();
        QVERIFY2(saveHolds(saved, kName).endsWith(QStringLiteral("| [%1]").arg(december)),
                 qPrintable(saveHolds(saved, kName)));
        // the roll-over: January holds the household with one month of aid used up
        const QString rows = rowsOf(pf.path(QStringLiteral("Data/Cereri.dbf")), kName);
        QVERIFY2(rows.contains(QStringLiteral("%1|%2|5|%3").arg(kName).arg(december).arg(kDecision)),
                 qPrintable(rows));
        QVERIFY2(rows.contains(QStringLiteral("%1|%2|4|").arg(kName).arg(january)), qPrintable(rows));
        // the copy made at the exit, in the folder of automatic saves
        QDirIterator exitSaves(pf.drives, {QStringLiteral("08012027_*.G21")}, QDir::Files,
                               QDirIterator::Subdirectories);
        QVERIFY(exitSaves.hasNext());
        const QString atExit = saveHolds(exitSaves.next(), kName);
        QVERIFY2(atExit.endsWith(QStringLiteral("| [%1, %2]").arg(december).arg(january)),
                 qPrintable(atExit));
        // the papers stay after the run; the scratch root does not
        QVERIFY(QFileInfo::exists(decision) && QFileInfo::exists(situation));
        QVERIFY(!QFileInfo::exists(pf.path(QStringLiteral("Temp"))));
    }
};

QTEST_MAIN(ClerkMonthTest)
#include "ClerkMonthTest.moc"
