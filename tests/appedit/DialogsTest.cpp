// The member dialog and the supplement dialog, alone and from the add/modify window: their
// refusals, the duplicate-code checks, Goleste, the kinds of supplement, deleting a supplement,
// and the household recount of the member panel.

#include "Desk.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "register/ui/TAddCerereF.h"
#include "support/DialogDriver.h"

#include <QPushButton>

#include "register/SupplementData.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TSelSupliment.h"

#include "base/Cp1250.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// A man born on 4 March 1970, serial 11. No test here puts this code among the stored members, so
// it serves as a valid code that the duplicate check does not meet.
const QString kApplicant = cnpBorn(1970, 3, 4, 11);

// The dialog asks its duplicate question through this callback, which reads the desk's tables at
// the moment of the call, so members put on the desk beforehand are seen. The desk is captured by
// reference and must outlive the dialog; the tests declare it first for that reason.
std::unique_ptr<TAddMembru> memberDialog(Desk& d) {
    return std::make_unique<TAddMembru>(d.prompts, [&d](const QString& cnp, qint64 except) {
        return memberCodeInUse(*d.ctx.db, d.ctx.workingMonthCode(), cnp, except);
    });
}

// current is the NRCRT of the application being edited, passed on so that its own stored codes are
// not taken for a duplicate. It is captured by value because the lambda outlives this call, while
// the desk is held by reference and has to outlive the dialog.
std::unique_ptr<TSelSupliment> supplementDialog(Desk& d, qint64 current = kNewApplication) {
    return std::make_unique<TSelSupliment>(
        d.prompts,
        [&d, current](SupplementKind k, const SupplementData& s) {
            return supplementCodesInUse(*d.ctx.db, d.ctx.workingMonthCode(), current, k, s);
        },
        [](SupplementKind) {
            // The same two names are offered for both kinds of supplement. supplementKinds counts
            // on exactly two entries.
            return QStringList{QStringLiteral("CURENT SA"), QStringLiteral("ENEL")};
        });
}

} // namespace

// The dialogs here block: ask, showWith and the window's add return only once closed. So each test
// first scripts the expected balloons and messages, then arms whenOpened with the steps to run
// inside the dialog, and opens it last. Steps that leave the dialog open end as a cancel. Each
// data row gets a desk of its own, so nothing stored carries over.
class DialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty balloon marks a row that must save. The code in used belongs to the member that
    // memberRefusals stores with application 31.
    void memberRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<bool>("ownRow"); // changing the member that already has the code
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("control");
        const QString used = cnpBorn(1990, 2, 2, 7);
        // A name of only blanks and a quote counts as missing. The code in this row is also in
        // use, so the balloon shows that the name is checked before the code.
        QTest::newRow("no name") << " \" " << used << false << "Lipseste numele omului!"
                                 << "Titular";
        // Thirteen digits with a wrong last one: the weighted sum of the first twelve is 163,
        // which leaves 9 when divided by 11, so the check digit 2 does not fit.
        QTest::newRow("bad code") << "POP ANA"
                                  << "1900202120072" << false << "CNP aiurit!"
                                  << "CNP";
        QTest::newRow("code of a member of the month")
            << "POP ANA" << used << false << "CNP existent la Membru, cererea nr.31/10.01.2026"
            << "CNP";
        // Same code as the row above, but the member's own number goes to ask as the exception, so
        // its stored row is no duplicate.
        QTest::newRow("its own code") << "POP ANA" << used << true << ""
                                      << "";
        // The stray blanks and small letters check the tidying too: the saved name must read POP
        // ANA.
        QTest::newRow("a new code") << "  pop   ana " << cnpBorn(1995, 5, 5) << false << ""
                                    << "";
    }
    void memberRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, cnp);
        QFETCH(bool, ownRow);
        QFETCH(QString, balloon);
        QFETCH(QString, control);
        Desk d;
        const qint64 n =
            d.put(d.sample(kApplicant, 31), {member("POP ANA", cnpBorn(1990, 2, 2, 7), 0, "partener")});
        // put returns only the application's number, while the exception needs the member's NROM,
        // so it is read back from the table. first() is valid because exactly one member was put.
        const qint64 nrom = membersOf(*d.ctx.db, QStringLiteral("Oameni"), n).first().nrom;
        if (!balloon.isEmpty()) d.prompts.expectBalloon(balloon, control);
        auto dlg = memberDialog(d);
        dlg->setMember(member(name, cnp, 12.5, "partener"));
        bool stillOpen = false;
        // stillOpen has to be taken inside the callback: after ask returns the dialog is closed
        // whether it saved or not, and a refusal could no longer be told from a save. The button
        // must be enabled again after the click, or a refused clerk could not try once more.
        whenOpened(*dlg, [&] {
            click(*dlg, "BitBtn1");
            stillOpen = dlg->isVisible();
            QVERIFY(part<QPushButton>(*dlg, "BitBtn1")->isEnabled());
        });
        // Zero excludes no row, so a stored member with the same code counts as a duplicate; the
        // real NROM leaves that one row out.
        const bool saved = dlg->ask(QStringLiteral("Modificare membru"), ownRow ? nrom : 0);
        QCOMPARE(saved, balloon.isEmpty());
        QCOMPARE(stillOpen, !saved);
        if (saved) {
            QCOMPARE(dlg->member().titular, QStringLiteral("POP ANA"));
            QCOMPARE(dlg->member().calitate, QStringLiteral("partener"));
            QCOMPARE(dlg->member().venit, 12.5);
        }
    }

    // Goleste empties the fields and keeps every "Adauga membru" empty while ticked; a change
    // shows the member given.
    // What the tables cannot hold never gets into a field: the comma-below letters become the
    // cedilla ones, a letter outside the code page is not taken, typed or pasted.
    void textFieldsKeepToTheCodePage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The field also turns what is typed into capitals, so the cedilla letters come out as Ş
        // and Ţ.
        QTest::newRow("comma-below") << QString::fromUtf8("știrbu țuțu") << QString::fromUtf8("ŞTIRBU ŢUŢU");
        // Only the letter that does not fit is dropped; the ones typed around it stay.
        QTest::newRow("letter outside the code page") << QString::fromUtf8("joão") << QStringLiteral("JOO");
        // The four Cyrillic letters are dropped one by one but the blank after them is kept, so a
        // leading blank remains: the field does not trim while typing.
        QTest::newRow("Cyrillic") << QString::fromUtf8("Иван pop") << QStringLiteral(" POP");
    }
    void textFieldsKeepToTheCodePage() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Desk d;
        auto dlg = memberDialog(d);
        auto* titular = dlg->findChild<QLineEdit*>(QStringLiteral("Titular"));
        QVERIFY(titular);
        titular->clear();
        for (const QChar ch : typed) { // key by key, with letters QTest's keyboard has not got
            // The line edit takes its input from the text the event carries, not from the key, so
            // an unknown key is enough to deliver a letter no test keyboard can name.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(titular, &press);
        }
        QCOMPARE(titular->text(), shown);
        titular->clear();
        // Only the code page is checked afterwards, not the exact text, so a refused paste that
        // leaves the field empty passes as well as a converted one.
        titular->insert(typed); // as a paste would: refused whole when anything in it does not fit
        QVERIFY(cp1250::representable(titular->text()));
    }

    // The box stays ticked through the whole test. An addition must open empty even though a
    // member was set after the tick, and a change must still show its member. Both openings are
    // left without saving, hence the two false answers.
    void golesteStartsEmpty() {
        Desk d;
        auto dlg = memberDialog(d);
        dlg->setMember(member("POP ION", kApplicant, 100, "adult"));
        // Ticking acts at once on the fields already filled, and Calitate falls back to beneficiar
        // instead of going blank.
        tick(*dlg, "Goleste", true);
        QCOMPARE(text(*dlg, "Titular"), QString());
        QCOMPARE(text(*dlg, "CNP"), QString());
        QCOMPARE(text(*dlg, "Calitate"), QStringLiteral("beneficiar"));
        // The same kind of proposal the window makes for a further member: the family name and a
        // blank, with no code (see panelRecounts).
        const Member proposal = member("POP ", QString(), 0, "beneficiar");
        dlg->setMember(proposal);
        whenOpened(*dlg, [&] { QCOMPARE(text(*dlg, "Titular"), QString()); });
        QVERIFY(!dlg->ask(QStringLiteral("Adauga membru"), 0));
        dlg->setMember(member("POP DAN", kApplicant, 0, "copil"));
        whenOpened(*dlg, [&] {
            QCOMPARE(text(*dlg, "Titular"), QStringLiteral("POP DAN"));
            QCOMPARE(text(*dlg, "Calitate"), QStringLiteral("copil"));
        });
        // 4 only stands for some existing member; nothing is saved, so no row with that number is
        // needed.
        QVERIFY(!dlg->ask(QStringLiteral("Modificare membru"), 4));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Modificare membru"));
    }

    // supplier decides whether there is something to delete: the row without one expects the
    // delete button disabled.
    void supplementKinds_data() {
        QTest::addColumn<bool>("electricity");
        QTest::addColumn<QString>("supplier"); // when opened
        QTest::newRow("electricity, new") << true << "";
        QTest::newRow("electricity, stored") << true << "ENEL";
        QTest::newRow("thermal, stored") << false << "TERMO";
    }
    void supplementKinds() {
        QFETCH(bool, electricity);
        QFETCH(QString, supplier);
        Desk d;
        auto dlg = supplementDialog(d);
        // The kind is set before the values and the dialog shown last, the order kept by each test
        // that opens this dialog directly.
        dlg->prepare(electricity ? SupplementKind::Electricity : SupplementKind::Thermal);
        // The closing true is given for both kinds, yet only electricity may show Singura ticked;
        // the thermal row checks that it is not carried over.
        dlg->setValues(
            {QStringLiteral("POP ION"), kApplicant, supplier, QStringLiteral("K-1"), QStringLiteral("P-1")},
            true);
        whenOpened(*dlg, [&] {
            QCOMPARE(part(*dlg, "POD")->isVisible(), electricity);
            QCOMPARE(part(*dlg, "PODLabel")->isVisible(), electricity);
            QCOMPARE(part(*dlg, "SingGrad")->isVisible(), electricity);
            QCOMPARE(ticked(*dlg, "Singura"), electricity);
            // Holder, client code and POD are filled in for each row, so it is the supplier alone
            // that makes the button available here.
            QCOMPARE(part(*dlg, "DelBut")->isEnabled(), !supplier.isEmpty());
            QCOMPARE(text(*dlg, "TitluC"), QStringLiteral("Supliment X"));
            // TERMO is not among the two offered names, and showing it must not add a third entry
            // to the list.
            QCOMPARE(part<QComboBox>(*dlg, "Furnizor")->count(), 2);
        });
        QCOMPARE(dlg->showWith(QStringLiteral("Supliment X")), TSelSupliment::Cancelled);
    }

    // Each refusal row is wrong in one field only, so its balloon can come from no other check. An
    // empty balloon marks a row that must save.
    void supplementRefusals_data() {
        QTest::addColumn<bool>("electricity");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("control");
        const QString ok = kApplicant;
        QTest::newRow("no holder") << true << " " << ok << "ENEL"
                                   << "K-1"
                                   << "Lipseste Titularul de contract!"
                                   << "Titular";
        QTest::newRow("bad code") << true << "POP"
                                  << "123"
                                  << "ENEL"
                                  << "K-1"
                                  << "CNP incorect!"
                                  << "CNP";
        QTest::newRow("no supplier") << true << "POP" << ok << "  "
                                     << "K-1"
                                     << "Lipseste Furnizorul!"
                                     << "Furnizor";
        // Two characters are too few; the three of K-1 pass in the complete row.
        QTest::newRow("short client code") << true << "POP" << ok << "ENEL"
                                           << "K1"
                                           << "Lipseste Codul de Client!"
                                           << "CodClient";
        // The client code is demanded for electricity only; a thermal supplement saves with none.
        QTest::newRow("thermal without a client code") << false << "POP" << ok << "TERMO"
                                                       << ""
                                                       << ""
                                                       << "";
        QTest::newRow("electricity complete") << true << "POP" << ok << "ENEL"
                                              << "K-1"
                                              << ""
                                              << "";
    }
    void supplementRefusals() {
        QFETCH(bool, electricity);
        QFETCH(QString, holder);
        QFETCH(QString, cnp);
        QFETCH(QString, supplier);
        QFETCH(QString, code);
        QFETCH(QString, balloon);
        QFETCH(QString, control);
        Desk d;
        if (!balloon.isEmpty()) d.prompts.expectBalloon(balloon, control);
        auto dlg = supplementDialog(d);
        dlg->prepare(electricity ? SupplementKind::Electricity : SupplementKind::Thermal);
        // The POD is left empty in each row, so the complete electricity row also shows that a
        // missing POD does not stop a save.
        dlg->setValues({holder, cnp, supplier, code, {}}, false);
        // A single click: when refused, the dialog is still open as the callback ends and is then
        // closed without saving, which showWith reports as Cancelled.
        whenOpened(*dlg, [&] { click(*dlg, "MemoBut"); });
        QCOMPARE(dlg->showWith(QStringLiteral("Supliment")),
                 balloon.isEmpty() ? TSelSupliment::Saved : TSelSupliment::Cancelled);
    }

    // Another application of the working month with the same supplier and client code or POD:
    // the question names what is the same; "&Nu" keeps the dialog open, "&Da" saves.
    void duplicateCodesQuestion_data() {
        QTest::addColumn<bool>("electricity");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("same"); // empty: no question
        QTest::newRow("same client code") << true << "CURENT SA"
                                          << "E-1"
                                          << "OTHER"
                                          << "acelasi Cod de client";
        QTest::newRow("same POD") << true << "CURENT SA"
                                  << "E-9"
                                  << "RO1"
                                  << "acelasi CLC (POD)";
        // Blanks and small letters differ from the stored CURENT SA, E-1 and RO1, so the
        // comparison has to be made on tidied values.
        QTest::newRow("both") << true << " curent  sa "
                              << "e-1"
                              << "ro1"
                              << "acelasi Cod de client si acelasi CLC (POD)";
        // Both codes match the stored ones, but codes count as the same only under the same
        // supplier.
        QTest::newRow("another supplier") << true << "ENEL"
                                          << "E-1"
                                          << "RO1"
                                          << "";
        QTest::newRow("thermal, same code") << false << "TERMO SA"
                                            << "T-1"
                                            << ""
                                            << "acelasi Cod de client";
        // V-1 of VECHI SA is stored twice, once in the month before and once in the application
        // being edited, and neither may raise the question.
        QTest::newRow("only in another month or in the application itself") << true << "VECHI SA"
                                                                            << "V-1"
                                                                            << ""
                                                                            << "";
    }
    void duplicateCodesQuestion() {
        QFETCH(bool, electricity);
        QFETCH(QString, supplier);
        QFETCH(QString, code);
        QFETCH(QString, pod);
        QFETCH(QString, same);
        Desk d;
        Application a = d.sample(cnpBorn(1961, 1, 1), 31);
        // A name unlike the one sample gives, so that the question is seen to quote the stored
        // application and not the holder typed in the dialog.
        a.subsemn = QStringLiteral("IONESCU DAN");
        a.furne = QStringLiteral("CURENT SA");
        a.codcle = QStringLiteral("E-1");
        a.pode = QStringLiteral("RO1");
        a.furnt = QStringLiteral("TERMO SA");
        a.codclt = QStringLiteral("T-1");
        d.put(a);
        Application old = d.sample(cnpBorn(1962, 1, 1), 32);
        old.furne = QStringLiteral("VECHI SA");
        old.codcle = QStringLiteral("V-1");
        // The month code is year times 12 plus the month counted from zero: January 2026 is 24312,
        // and one less, 24311, is December 2025.
        d.put(old, {}, d.ctx.workingMonthCode() - 1);
        Application self = d.sample(cnpBorn(1963, 1, 1), 33);
        self.furne = QStringLiteral("VECHI SA");
        self.codcle = QStringLiteral("V-1");
        // This number goes to supplementDialog as the current application; without it the last row
        // would find its own codes and ask.
        const qint64 current = d.put(self);

        const QString question = QStringLiteral("Mai exista ") + same +
                                 QStringLiteral("\rla Cererea 31/10.01.2026 - IONESCU DAN!\rContinuam asa?");
        // Two answers are scripted because the dialog is saved twice: Nu to the first question
        // must leave it open, and Da to the second lets it through.
        if (!same.isEmpty()) {
            d.prompts.expectMessage(QStringLiteral("Verificare Coduri"), question)
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(result::No);
            d.prompts.expectMessage(QStringLiteral("Verificare Coduri"), question).answer(result::Yes);
        }
        auto dlg = supplementDialog(d, current);
        dlg->prepare(electricity ? SupplementKind::Electricity : SupplementKind::Thermal);
        dlg->setValues({QStringLiteral("POP ION"), kApplicant, supplier, code, pod}, false);
        bool openAfterNu = false;
        whenOpened(*dlg, [&] {
            click(*dlg, "MemoBut");
            openAfterNu = dlg->isVisible();
            // Where no question is due the first click has already saved and closed the dialog, so
            // a second click is made only if it is still open.
            if (openAfterNu) click(*dlg, "MemoBut");
        });
        QCOMPARE(dlg->showWith(QStringLiteral("Supliment")), TSelSupliment::Saved);
        QCOMPARE(openAfterNu, !same.isEmpty());
    }

    // From the window: electricity as the only source takes IndE2, shown rounded; reopening
    // shows Singura ticked; "&Sterge" (after "&Da") empties it.
    void electricityFromTheWindow() {
        Desk d;
        // Set before the window is built, and to a figure that the amount shown further down can
        // be traced to.
        d.ctx.settings.indE2 = 70;
        d.prompts
            .expectMessage(QStringLiteral("Stergere Supliment"),
                           QStringLiteral("\rDoriti sa stergeti suplimentul?"))
            .buttons(button::Yes | button::No)
            .kind(kind::Confirmation)
            .answer(result::Yes);
        TAddCerereF w(d.ctx);
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                // The applicant goes in first because the supplement dialog proposes its holder
                // and code from what the window holds when the button is pressed.
                setText(w, "SubSemn", QStringLiteral("POP ION"));
                setText(w, "CNPSol", kApplicant);
                // The window keeps one supplement dialog and opens it again each time, so
                // whenOpened has to be armed anew before each press of SubEB.
                TSelSupliment& s = w.supplementDialog();
                whenOpened(s, [&] {
                    QCOMPARE(text(s, "Titular"), QStringLiteral("POP ION")); // the gas holder proposed
                    QCOMPARE(text(s, "CNP"), kApplicant);
                    QCOMPARE(text(s, "TitluC"), QStringLiteral("Supliment Electrica"));
                    setText(s, "Furnizor", QStringLiteral("enel"));
                    setText(s, "CodClient", QStringLiteral("K-77"));
                    tick(s, "Singura", true);
                    click(s, "MemoBut");
                });
                // The press returns only after the dialog has closed, so the checks that follow
                // already see the saved supplement.
                click(w, "SubEB");
                QCOMPARE(text(w, "SumaEC"), QStringLiteral("70"));
                QCOMPARE(w.application().furne, QStringLiteral("ENEL"));
                whenOpened(s, [&] {
                    QVERIFY(ticked(s, "Singura"));
                    QCOMPARE(text(s, "Furnizor"), QStringLiteral("ENEL"));
                    click(s, "DelBut");
                });
                click(w, "SubEB");
                // Deleting must clear both the amount on show and the application's own fields,
                // since the latter are what gets stored.
                QCOMPARE(text(w, "SumaEC"), QStringLiteral("0"));
                QCOMPARE(w.application().furne, QString());
                QCOMPARE(w.application().sumae, 0.0);
            });
    }

    // The member panel with "Actualizare in cerere": each member change recounts the household;
    // unticked it leaves the counts alone, ticked again it recounts at once.
    void panelRecounts() {
        Desk d;
        TAddCerereF w(d.ctx);
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                // On this date the child born on 1 January 2011 is 15, and the one born on 16
                // March 2012 is a single day short of 14, so the two codes fall in different age
                // counts.
                part<QDateEdit>(w, "DataCereD")->setDate(QDate(2026, 3, 15));
                setText(w, "SubSemn", QStringLiteral("POP ION"));
                setText(w, "CNPSol", kApplicant);
                tick(w, "Actualizare", true);
                TAddMembru& m = w.memberDialog();
                // Saved without typing anything, so the proposal made from the applicant's fields
                // has to pass the dialog's checks by itself.
                whenOpened(m, [&] { click(m, "BitBtn1"); }); // the applicant, proposed
                click(w, "BitBtn3");
                whenOpened(m, [&] {
                    QCOMPARE(text(m, "Titular"), QStringLiteral("POP "));
                    QCOMPARE(text(m, "CNP"), QString());
                    setText(m, "Titular", QStringLiteral("POP DAN"));
                    part<QLineEdit>(m, "CNP")->setText(cnpBorn(2011, 1, 1, 5)); // 15
                    setText(m, "Venit", QStringLiteral("100.5"));
                    part<QComboBox>(m, "Calitate")->setCurrentText(QStringLiteral("copil"));
                    click(m, "BitBtn1");
                });
                click(w, "BitBtn3");
                // The applicant and the child make 2; the applicant brings no income, so the total
                // is the child's 100.5.
                QCOMPARE(text(w, "NrMembri"), QStringLiteral("2"));
                QCOMPARE(text(w, "VenitTotal"), QStringLiteral("100.5"));
                QCOMPARE(text(w, "Copii18"), QStringLiteral("1"));
                // Rows count from zero, so the member just added is the selected one. The change
                // made below with BitBtn4 depends on this.
                QCOMPARE(part<QTableWidget>(w, "GridMembri")->currentRow(), 1);

                tick(w, "Actualizare", false);
                // Deliberately not the true count of 2: had the next member change recounted, the
                // 4 would be lost.
                setText(w, "NrMembri", QStringLiteral("4"));
                whenOpened(m, [&] {
                    // Only the code is replaced; the name, income and Calitate stay as the dialog
                    // shows them for the selected member.
                    part<QLineEdit>(m, "CNP")->setText(cnpBorn(2012, 3, 16, 6)); // now under 14
                    click(m, "BitBtn1");
                });
                click(w, "BitBtn4"); // the selected member
                QCOMPARE(text(w, "NrMembri"), QStringLiteral("4"));
                QCOMPARE(text(w, "Copii18"), QStringLiteral("1"));
                // The tick alone must recount: the typed 4 gives way to 2, and the child moves
                // from Copii18 to Copii14 by the code changed while the box was off.
                tick(w, "Actualizare", true);
                QCOMPARE(text(w, "NrMembri"), QStringLiteral("2"));
                QCOMPARE(text(w, "Copii14"), QStringLiteral("1"));
                QCOMPARE(text(w, "Copii18"), QStringLiteral("0"));
            });
        // The state of the box is kept among the desk's counters; left ticked at the end, it reads
        // 2 there.
        QCOMPARE(d.counters().value(Counters::kActualizare), 2);
    }
};

// Widgets need a QApplication, which this macro creates; the guiless one would not do here.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
