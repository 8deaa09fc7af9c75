// The add/modify window driven as the clerk would: the save check's refusals in their order,
// the questions about duplicates, the eligibility refusal, the look-up of an earlier applicant,
// the statuses without aid, giving up, and modifying a stored application.

#include "register/ui/TAddCerereF.h"
#include "Desk.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "support/DialogDriver.h"

#include <QPushButton>

#include "base/Cp1250.h"
#include "register/ReasonsFile.h"
#include "register/ui/ApplicationEditor.h"
#include "register/ui/MembersPanel.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TSelSupliment.h"
#include "store/dbf/DbfTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// The applicant most tests type. Serial 11 and the birth date keep the code apart from the other
// people put on the desk, so a look-up or a duplicate question about it comes only from rows a
// test stored for it on purpose.
const QString kApplicant = cnpBorn(1970, 3, 4, 11);

// A new application that passes every check of the window.
void fillValid(TAddCerereF& w, const QString& cnp = kApplicant) {
    // The code goes in first because changing it can start the look-up of an earlier application,
    // which fills the name, number, address and supplier by itself. The lines after it then
    // overwrite what the look-up brought: with an earlier application 9 on the desk, Nr_Cere still
    // ends as 5. Setting the code later would let the look-up replace values already typed.
    setText(w, "CNPSol", cnp);
    setText(w, "SubSemn", QStringLiteral("POPESCU ION"));
    setText(w, "Nr_Cere", QStringLiteral("5"));
    // The first month is not set here, so the window's own proposal stands. On the default desk
    // that is November, and the application comes out with lunadec 2025 * 12 + 10, months being
    // counted from zero.
    setText(w, "AnulDec", QStringLiteral("2025"));
    setText(w, "Nr_Luni", QStringLiteral("5"));
    setText(w, "TitG", QStringLiteral("POPESCU ION"));
    setText(w, "CNPG", cnp);
    setText(w, "Localit", QStringLiteral("SATU MIC"));
    setText(w, "Adresa", QStringLiteral("STR. MORII 3"));
    // Two members with 640 together make 320 a person, an income that gets aid. Five months at 225
    // give the total of 1125 that addThenInsert expects, so changing the members, income or period
    // here changes those figures too.
    setText(w, "NrMembri", QStringLiteral("2"));
    setText(w, "VenitTotal", QStringLiteral("640"));
    setText(w, "Furnizor", QStringLiteral("GAZ EST SA"));
    setText(w, "CodClient", QStringLiteral("CL-1001"));
    setText(w, "POD", QStringLiteral("POD-77"));
    part<QComboBox>(w, "StatutD")->setCurrentText(QStringLiteral("APROBAT"));
}

// One way of breaking the form per step of the check, in the check's order.
struct Breaker {
    // The balloon's exact wording. It is what tells two steps apart when they point at the same
    // control, as the member count and the working month both do with NrMembri.
    const char* text;
    // Object name of the control the balloon must point at, also used as the tag of the data row.
    const char* control;
    // Breaks one step and leaves the other fields as they are, apart from the reason's step, which
    // has to change the status as well. The desk is passed along because the last step spoils the
    // working month, which is not a field of the window.
    std::function<void(TAddCerereF&, Desk&)> apply;
};

// The order of the entries is the expectation itself: saveRefusalsInOrder breaks entry i and the
// ones after it and wants the message of entry i. A new step of the window's check belongs here at
// the same position, and its breaker must not mend or hide what an earlier entry broke.
const QList<Breaker>& breakers() {
    // Several values are not empty but fail once spaces and quotes are dropped, such as a name
    // made of blanks and a quote. Others sit just past a limit: 6 months where 5 pass, or a client
    // code of two characters. The holder's code has all 13 digits but a wrong last one: the
    // weighted sum of the first twelve is 105, which leaves 6 when divided by 11, not 2.
    static const QList<Breaker> list{
        {"CNP incorect!", "CNPSol",
         [](TAddCerereF& w, Desk&) { setText(w, "CNPSol", QStringLiteral("1700304")); }},
        {"Numar de cerere incorect!", "Nr_Cere",
         [](TAddCerereF& w, Desk&) { setText(w, "Nr_Cere", QStringLiteral("0")); }},
        {"Anul este incorect!", "AnulDec",
         [](TAddCerereF& w, Desk&) { setText(w, "AnulDec", QStringLiteral("2020")); }},
        {"Perioada incorecta pentru Ajutor!", "Nr_Luni",
         [](TAddCerereF& w, Desk&) { setText(w, "Nr_Luni", QStringLiteral("6")); }},
        {"Lipseste Furnziorul!", "Furnizor",
         [](TAddCerereF& w, Desk&) { setText(w, "Furnizor", QStringLiteral(" GAZ ")); }},
        {"Lipseste Cod Client!", "CodClient",
         [](TAddCerereF& w, Desk&) { setText(w, "CodClient", QStringLiteral("C1")); }},
        {"Lipseste numele si prenumele Subsemnatului!", "SubSemn",
         [](TAddCerereF& w, Desk&) { setText(w, "SubSemn", QStringLiteral("  \"  ")); }},
        {"Lipseste numele si prenumele Titularului!", "TitG",
         [](TAddCerereF& w, Desk&) { setText(w, "TitG", QStringLiteral("   ")); }},
        {"CNP Titular incorect!", "CNPG",
         [](TAddCerereF& w, Desk&) { setText(w, "CNPG", QStringLiteral("1700304120012")); }},
        {"Lipseste Localitatea titularului!", "Localit",
         [](TAddCerereF& w, Desk&) { setText(w, "Localit", QStringLiteral(" ")); }},
        {"Numar de membri incorect!", "NrMembri",
         [](TAddCerereF& w, Desk&) { setText(w, "NrMembri", QStringLiteral("0")); }},
        {"Nu ati scris motivul!", "MotivC",
         [](TAddCerereF& w, Desk&) {
             // The status has to change first, since fillValid leaves APROBAT, with which the
             // reason is hidden and not asked for. A reason made only of blanks then counts as
             // none.
             part<QComboBox>(w, "StatutD")->setCurrentText(QStringLiteral("RESPINS"));
             setText(w, "MotivC", QStringLiteral("   "));
         }},
        {"Mai multi copii decat membri!", "Copii14",
         [](TAddCerereF& w, Desk&) {
             // The refusal comes already at equality: 1 + 1 children against the 2 members from
             // fillValid. A household therefore needs at least one member who is not counted as a
             // child.
             setText(w, "Copii14", QStringLiteral("1"));
             setText(w, "Copii18", QStringLiteral("1")); // two children in a household of two
         }},
        {"Luna in lucru incorecta!", "NrMembri",
         [](TAddCerereF&, Desk& d) { d.ctx.setWorkingMonth(QString()); }},
    };
    return list;
}

// Takes the entry with the highest IDLOG, not the latest by time, so it relies on log numbers
// being handed out upwards. Call it right after the write under test, because a later logged
// action would take its place.
QString lastAction(Desk& d) {
    return d.ctx.db->scalar(QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG DESC LIMIT 1")).toString();
}

} // namespace

// Each test makes its own Desk, with its own temporary folder, tables and scripted prompts, so no
// test depends on another. Messages are announced on the prompts before the action that raises
// them. drive opens the window with its first function and runs the second while the window is up;
// its result says whether the clerk saved. A QCOMPARE that fails inside such a function leaves
// only that function, and the test goes on after drive.
class TAddCerereFTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsAndLimits() {
        Desk d;
        d.ctx.prompts = nullptr; // made at start, before the program has its Prompts
        // The window is built while the context has no prompts and gets them only afterwards, so a
        // constructor that used them would fail here. Keep the construction between the two
        // assignments.
        TAddCerereF w(d.ctx);
        d.ctx.prompts = &d.prompts;
        const QList<std::pair<const char*, const char*>> labelled{
            {"CNPSol", "CNP Solicitant"},
            {"SubSemn", "Nume si prenume Solicitant"},
            {"Nr_Cere", "Cererea numarul"},
            {"DataCereD", "din data"},
            {"LunaDec", "Ajutorul se acorda incepand cu luna"},
            {"AnulDec", "anul"},
            {"Nr_Luni", "Pe o perioada de"},
            {"TitG", "Nume si prenume Titular"},
            {"CNPG", "CNP Titular"},
            {"Localit", "Localitatea"},
            {"Adresa", "Adresa"},
            {"NrMembri", "Numar de membri"},
            {"VenitTotal", "Venit total"},
            {"Furnizor", "Denumire Furnizor"},
            {"CodClient", "Cod furnizor/client"},
            {"POD", "CLC (POD)"},
            {"StatutD", "Statut dispozitie"},
            {"MotivC", "motivul respingerii"},
            {"StCiv", "Stare civila"},
            {"SitScol", "Situatie scolara"},
            {"SitProf", "Situatie profesionala"},
            {"NrCam", "Numar camere ocupate"},
            {"Copii14", "Cu varsta pana la 14 ani"},
            {"Copii18", "Cu varsta peste 14 ani"},
        };
        // A label counts only when it has the right text and is also the buddy of the control, so
        // a caption placed beside the wrong field fails although the text is on the window. The
        // control's name is given as the failure message because the loop would not show which
        // pair it was.
        for (const auto& [name, caption] : labelled) {
            QWidget* c = part(w, name);
            bool found = false;
            for (QLabel* l : w.findChildren<QLabel*>())
                found |= l->buddy() == c && l->text() == QLatin1String(caption);
            QVERIFY2(found, name);
        }
        const QList<std::pair<const char*, const char*>> captioned{
            {"NewNo", "numerotare noua"},
            {"L416", "Ajutor social - VMG"},
            {"ASF", "Ajutor pentru Sustinerea Familiei"},
            {"CuModif", "cu modificare"},
            {"Asig", "Asigurare pentru locuinta"},
            {"CuAjut", "Ajutor de incalzire cu Gaz"},
            {"SupG", "Supliment Gaz"},
            {"SupL", "Supliment Comb.solizi/petrol."},
            {"SupTB", "Supliment energie Termica"},
            {"SubEB", "Supliment energie Electrica"},
            {"BitBtn1", "&Memoreaza"},
            {"BitBtn2", "&Renunt"},
            {"BitBtn3", "Adauga membru"},
            {"BitBtn4", "Modifica membru"},
            {"BitBtn5", "Sterge membru"},
            {"Actualizare", "Actualizare in cerere"}};
        // The texts are compared with their ampersands, which Qt turns into keyboard shortcuts.
        // Losing or moving one changes the key the clerk uses and fails here.
        for (const auto& [name, caption] : captioned)
            QCOMPARE(part<QAbstractButton>(w, name)->text(), QLatin1String(caption));
        // texts stop at their column's width
        QCOMPARE(part<QLineEdit>(w, "SubSemn")->maxLength(), 60);
        // An editable combo box has no length limit of its own, so the limit is read from the line
        // edit inside it.
        QCOMPARE(part<QComboBox>(w, "MotivC")->lineEdit()->maxLength(), 80);
        QCOMPARE(part<QComboBox>(w, "SitProf")->lineEdit()->maxLength(), 24);
        QCOMPARE(part<QLineEdit>(w, "CodClient")->maxLength(), 20);
        QCOMPARE(part<TNumericF>(w, "Nr_Luni")->maskInt(), 2);
        QStringList statuses;
        for (int i = 0; i < part<QComboBox>(w, "StatutD")->count(); ++i)
            statuses << part<QComboBox>(w, "StatutD")->itemText(i);
        // The list is compared as a whole, so a status added, removed or moved fails, not only one
        // that is misspelt.
        QCOMPARE(statuses, (QStringList{"APROBAT", "MODIFICAT", "INCETAT", "RESPINS"}));
    }

    // Row i breaks step i and every later step: the balloon must be step i's. Every field stays
    // exactly as typed and nothing is written.
    void saveRefusalsInOrder_data() {
        // The data is only an index into breakers(), because a table row cannot conveniently carry
        // the functions. The test function fetches the index and looks the entry up again.
        QTest::addColumn<int>("first");
        for (int i = 0; i < breakers().size(); ++i)
            QTest::newRow(breakers()[i].control) << i;
    }
    void saveRefusalsInOrder() {
        QFETCH(int, first);
        Desk d;
        TAddCerereF w(d.ctx);
        const Breaker& b = breakers()[first];
        // Announced before the window opens. Only the first broken step has a balloon announced,
        // so the check has to stop at its first refusal instead of reporting the later faults as
        // well.
        d.prompts.expectBalloon(QString::fromLatin1(b.text), QString::fromLatin1(b.control));
        QStringList before, after;
        const bool saved = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                fillValid(w);
                setText(w, "Adresa",
                        QStringLiteral("  str.  morii \"3\" ")); // as typed, never tidied on a refusal
                // Row 0 applies all 14 breakers and the last row only the one that empties the
                // working month. As the entries run in order, the month is spoilt last, when the
                // window has already been opened and filled with a valid one.
                for (int i = first; i < breakers().size(); ++i)
                    breakers()[i].apply(w, d);
                // The two snapshots enclose only the click, so any difference comes from the save
                // check itself. The address with its extra blanks and quotes would show up if the
                // check tidied fields before refusing.
                before = snapshot(w);
                click(w, "BitBtn1");
                after = snapshot(w);
                QVERIFY(w.isVisible());
            });
        QVERIFY(!saved);
        QCOMPARE(after, before);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 0);
    }

    // The questions about duplicates in the working month: "&Nu" keeps the window open, "&Da"
    // goes on; the same registration number is refused outright.
    void duplicatesInTheMonth_data() {
        // The kind of row stored before the window opens. The same word selects both what is put
        // on the desk and which messages are announced, so a new kind needs a branch in each
        // place.
        QTest::addColumn<QString>("existing"); // what the month already holds
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        // An answer of 0 stands for rows where no question is expected; it is never given to a
        // prompt. The applicant may be listed as the beneficiary of another person's application
        // without a question, while the role of partner raises one.
        QTest::newRow("same applicant, Nu") << "applicant" << int(result::No) << false;
        QTest::newRow("same applicant, Da") << "applicant" << int(result::Yes) << true;
        QTest::newRow("same number") << "number" << 0 << false;
        QTest::newRow("applicant is a member, Nu") << "member" << int(result::No) << false;
        QTest::newRow("applicant is a member, Da") << "member" << int(result::Yes) << true;
        QTest::newRow("applicant is a beneficiary elsewhere") << "beneficiary" << 0 << true;
        QTest::newRow("all of it in another month") << "elsewhere" << 0 << true;
    }
    void duplicatesInTheMonth() {
        QFETCH(QString, existing);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        Desk d;
        // Month codes are year * 12 plus the month counted from zero, so 01.2026 is 24312 and
        // month - 1 is 24311, December 2025, with no special case at the turn of the year.
        const int month = d.ctx.workingMonthCode();
        // Each branch makes one thing collide. Here the number is 9 against the 5 that fillValid
        // types, so only the applicant matches; in the next branch the number is 5 but the person
        // is another one. The last branch repeats applicant, number and member together, but a
        // month earlier.
        if (existing == u"applicant")
            d.put(d.sample(kApplicant, 9));
        else if (existing == u"number")
            d.put(d.sample(cnpBorn(1961, 1, 1), 5));
        else if (existing == u"member" || existing == u"beneficiary")
            d.put(d.sample(cnpBorn(1961, 1, 1), 9),
                  {member("POPESCU ION", kApplicant, 0, existing == u"member" ? "partener" : "beneficiar")});
        else
            d.put(d.sample(kApplicant, 5), {member("POPESCU ION", kApplicant, 0, "adult")}, month - 1);

        if (existing == u"applicant" || existing == u"elsewhere") // the look-up's note as the code is typed
            d.prompts.expectBalloon(QStringLiteral("A mai depus cererea nr."), QStringLiteral("CNPSol"))
                .containing();
        // Raised only at the save, after the look-up's note, which appears while the code is being
        // typed. With the answer No the save stops there and the window stays open.
        if (existing == u"applicant")
            d.prompts
                .expectMessage(
                    QStringLiteral("CNP existent"),
                    QStringLiteral(
                        "Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?"))
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(answer);
        if (existing == u"number")
            d.prompts.expectBalloon(QStringLiteral("Mai exista acest numar de cerere in luna aceasta!"),
                                    QStringLiteral("Nr_Cere"));
        // The 9 and the name in the text come from the row stored above, so the question must name
        // the application and the member it found, not the ones being typed. No look-up note is
        // announced for this case, as the applicant there is only a member and never applied.
        if (existing == u"member")
            d.prompts
                .expectMessage(
                    QStringLiteral("Validare Cerere"),
                    QStringLiteral(
                        "Acest CNP exista la Cererea \r9 la Membrul: POPESCU ION!\rContinuam asa?"))
                .buttons(button::Yes | button::No)
                .kind(kind::Warning)
                .answer(answer);
        TAddCerereF w(d.ctx);
        const bool got = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                fillValid(w);
                click(w, "BitBtn1");
            });
        QCOMPARE(got, saved);
    }

    void outsideTheBrackets_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cuAjut");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("income");
        QTest::addColumn<bool>("refused");
        // The rows separate income from household size: 3000 for two is 1500 a person and is
        // refused, while the same 1500 for someone living alone is accepted. The second row shows
        // that leaving the aid unticked does not avoid the refusal when the status grants aid.
        QTest::newRow("approved, aid ticked") << "APROBAT" << true << 2 << "3000" << true;
        QTest::newRow("modified, aid not ticked") << "MODIFICAT" << false << 2 << "3000" << true;
        QTest::newRow("living alone gets Cu11") << "APROBAT" << true << 1 << "1500" << false;
        QTest::newRow("rejected is not looked at") << "RESPINS" << true << 2 << "3000" << false;
    }
    void outsideTheBrackets() {
        QFETCH(QString, status);
        QFETCH(bool, cuAjut);
        QFETCH(int, members);
        QFETCH(QString, income);
        QFETCH(bool, refused);
        Desk d;
        // A refusal shows twice: first a message the clerk has to close, then a balloon at the
        // status, whose text contains the status chosen, for example MODIFICAT.
        if (refused) {
            d.prompts
                .expectMessage(QStringLiteral("Memorare Cerere"),
                               QStringLiteral("\rCererea NU se incadreaza pentru ajutor!"))
                .buttons(button::Ok)
                .kind(kind::Error);
            d.prompts.expectBalloon(QStringLiteral("Cererea NU poate fi ") + status + u'!',
                                    QStringLiteral("StatutD"));
        }
        TAddCerereF w(d.ctx);
        const bool saved = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                fillValid(w);
                part<QComboBox>(w, "StatutD")->setCurrentText(status);
                // Typed for every row but needed only for RESPINS, where an empty reason would be
                // refused first and the row would no longer show that the income is not looked at.
                setText(w, "MotivC", QStringLiteral("venit peste limita"));
                tick(w, "CuAjut", cuAjut);
                setText(w, "NrMembri", QString::number(members));
                setText(w, "VenitTotal", income);
                click(w, "BitBtn1");
            });
        QCOMPARE(saved, !refused);
        // 25 is the amount for living alone at an income of 1500. The rejected application is
        // saved too, but with no amount.
        if (saved) QCOMPARE(w.application().cuantum, status == u"APROBAT" ? 25.0 : 0.0);
    }

    // Typing the code of someone who applied before fills the household from the most recent
    // application; while adding, its members come over with new numbers and its supplements at
    // today's amounts (electricity at IndE even when it had IndE2).
    void earlierApplicantLookUp_data() {
        // A real month code, 2025 * 12 + 11 for December 2025, or 1 or 2, which are not months but
        // mark rows imported from the two other registers. The mark decides how the balloon
        // begins.
        QTest::addColumn<int>("lunacrt");
        QTest::addColumn<bool>("newNo");
        QTest::addColumn<QString>("balloon");
        QTest::addColumn<QString>("nrCere");
        QTest::newRow("applied before")
            << 2025 * 12 + 11 << false << "A mai depus cererea nr.17 / 05.12.2025."
            << "17";
        QTest::newRow("new numbering keeps the proposal")
            << 2025 * 12 + 11 << true << "A mai depus cererea nr.17 / 05.12.2025."
            << "1";
        QTest::newRow("imported from the social aid register")
            << 1 << false << "Beneficiar VMG cererea nr.17 / 05.12.2025."
            << "17";
        QTest::newRow("imported from the family allowance register")
            << 2 << false << "Beneficiar ASF cererea nr.17 / 05.12.2025."
            << "17";
    }
    void earlierApplicantLookUp() {
        QFETCH(int, lunacrt);
        QFETCH(bool, newNo);
        QFETCH(QString, balloon);
        QFETCH(QString, nrCere);
        Desk d;
        // The old application differs from what a fresh window would hold in many fields, so each
        // value found later must have been copied. Its supplement amounts also differ from the
        // settings made below, which separates a copied amount from a current one.
        Application old = d.sample(kApplicant, 17);
        old.dataCere = QDate(2025, 12, 5);
        old.titg = QStringLiteral("POPESCU MARIA"); // the holder is not the applicant
        old.cnpg = cnpBorn(1972, 1, 1, 3, false);
        old.l416 = true;
        old.sumal = 20;
        old.sumae = 70; // IndE2 then
        old.tite = QStringLiteral("POPESCU MARIA");
        old.furne = QStringLiteral("CURENT SA");
        old.codcle = QStringLiteral("E-55");
        old.sumat = 10;
        old.furnt = QStringLiteral("TERMO SA");
        old.nrMembri = 3;
        old.tvenit = 900;
        const QList<Member> household{
            member("POPESCU ION", kApplicant, 600, "beneficiar"),
            member("POPESCU MARIA", old.cnpg, 300, "partener"),
            member("POPESCU DAN", cnpBorn(2012, 1, 15, 4), 0, "copil")}; // 14 on 15.01.2026
        const qint64 oldNrcrt = d.put(old, household, lunacrt);
        // Stored after the other one, so it has the higher NRCRT but the earlier month. Taking the
        // highest row number instead of the latest month would bring number 3 in place of 17. It
        // is left out for the imported rows, where lunacrt - 1 would give 0 or the other
        // register's mark.
        if (lunacrt > 2) d.put(d.sample(kApplicant, 3), {}, lunacrt - 1); // an older one: not the one taken
        // Changed only after the old rows are stored, so the window can get 25, 12 and 33 from
        // nowhere but the current settings. The 77 is there to be noticed if the old electricity
        // amount of 70 were matched to IndE2.
        d.ctx.settings.indL = 25;
        d.ctx.settings.indG = 12;
        d.ctx.settings.indE = 33;
        d.ctx.settings.indE2 = 77;
        d.counters().set(Counters::kActualizare, 2);
        d.ctx.db->exec(QStringLiteral("UPDATE Cereri SET DATACERE = ? WHERE NRCRT = ?"),
                       {QDate(2025, 12, 5), oldNrcrt});
        d.prompts.expectBalloon(balloon, QStringLiteral("CNPSol"));

        TAddCerereF w(d.ctx);
        QStringList grid;
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                // Ticked before the code is typed, because the look-up runs during the typing and
                // decides then whether the old number 17 replaces the proposed one.
                tick(w, "NewNo", newNo);
                // The date must be in place before the look-up, as the children's ages are counted
                // at it. The child born on 15.01.2012 is 14 to the day and so lands in Copii18,
                // leaving Copii14 at 0. One day earlier would put the child in the other group.
                part<QDateEdit>(w, "DataCereD")->setDate(QDate(2026, 1, 15));
                // Typed key by key, so the code passes through twelve incomplete states. With a
                // single balloon announced, the look-up has to wait until the code is complete.
                QTest::keyClicks(part(w, "CNPSol"), kApplicant); // digit by digit, as typed
                QCOMPARE(text(w, "SubSemn"), QStringLiteral("POPESCU ION"));
                QCOMPARE(text(w, "TitG"), QStringLiteral("POPESCU MARIA"));
                QCOMPARE(text(w, "CNPG"), old.cnpg);
                QCOMPARE(text(w, "Localit"), QStringLiteral("SATU MIC"));
                QCOMPARE(text(w, "Furnizor"), QStringLiteral("GAZ EST SA"));
                QCOMPARE(text(w, "CodClient"), QStringLiteral("CL-1001"));
                QVERIFY(ticked(w, "L416"));
                QCOMPARE(text(w, "Nr_Cere"), nrCere);
                QCOMPARE(text(w, "SumaLC"), QStringLiteral("25"));
                QCOMPARE(text(w, "SumaGC"), QStringLiteral("12"));
                QCOMPARE(text(w, "SumaEC"), QStringLiteral("33"));
                QCOMPARE(text(w, "SumaTC"), QStringLiteral("0"));
                // the recount (Actualizare was left ticked): three members, the one exactly 14 with the older
                // children
                QCOMPARE(text(w, "NrMembri"), QStringLiteral("3"));
                // The sum of the copied members' incomes, 600 + 300 + 0. The old application held
                // the same figure.
                QCOMPARE(text(w, "VenitTotal"), QStringLiteral("900"));
                QCOMPARE(text(w, "Copii14"), QStringLiteral("0"));
                QCOMPARE(text(w, "Copii18"), QStringLiteral("1"));
                auto* g = part<QTableWidget>(w, "GridMembri");
                for (int r = 0; r < g->rowCount(); ++r)
                    grid << g->item(r, 0)->text();
                // The last member copied is the current row of the list, counted from zero.
                QCOMPARE(g->currentRow(), 2);
            });
        QCOMPARE(grid, (QStringList{"POPESCU ION", "POPESCU MARIA", "POPESCU DAN"}));
        // copied with new numbers into the scratch table; the old members are untouched
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"), {oldNrcrt}), 3);
        // The window is closed but not saved, and its scratch table is still there to be opened:
        // it is removed by the insert, not by closing the window.
        dbf::DbfTable scratch = dbf::DbfTable::open(w.scratchMembersPath());
        QCOMPARE(scratch.recordCount(), 3);
        const qint64 maxOld = d.count(QStringLiteral("SELECT MAX(NROM) FROM Oameni"));
        // Record numbers start at 1. The copies carry the mark of a new application in place of
        // the old NRCRT, and their own numbers lie above the highest stored one, so they cannot
        // collide with the old members when they are inserted later.
        for (qint64 r = 1; r <= 3; ++r) {
            QCOMPARE(scratch.value(r, u"NRCRT").toLongLong(), kNewApplication);
            QVERIFY(scratch.value(r, u"NROM").toLongLong() > maxOld);
        }
        const Application a = w.application();
        QCOMPARE(a.sumae, 33.0);
        QCOMPARE(a.tite, QStringLiteral("POPESCU MARIA"));
        QCOMPARE(a.codcle, QStringLiteral("E-55"));
        QCOMPARE(a.furnt, QString()); // the thermal supplement is not taken over
    }

    // The code changes again while a look-up is filling the window: that look-up finishes, then
    // one more runs for the new code, so the window ends up with the second applicant's
    // household and nothing of the first mixed in.
    void codeChangedDuringLookUp() {
        Desk d;
        const QString second = cnpBorn(1981, 8, 9, 21);
        // The two applications differ in number, name, address and member count, so any field left
        // over from the first look-up is recognised. The first household has one member and the
        // second two, which also shows rows that were added instead of replaced.
        Application a = d.sample(kApplicant, 17);
        a.localit = QStringLiteral("PRIMUL SAT");
        a.adresa = QStringLiteral("PRIMA ADRESA");
        d.put(a, {member("POPESCU ION", kApplicant, 1, "beneficiar")});
        Application b = d.sample(second, 18);
        b.subsemn = b.titg = QStringLiteral("IONESCU ANA");
        b.localit = QStringLiteral("AL DOILEA SAT");
        b.adresa = QStringLiteral("A DOUA ADRESA");
        d.put(b, {member("IONESCU ANA", second, 2, "beneficiar"),
                  member("IONESCU DAN", cnpBorn(1979, 1, 1, 22), 3, "partener")});
        // Both notes are announced, because the first look-up runs to its end even though its code
        // is no longer the one in the field.
        d.prompts.expectBalloon(QStringLiteral("A mai depus cererea nr.17 / 10.01.2026."),
                                QStringLiteral("CNPSol"));
        d.prompts.expectBalloon(QStringLiteral("A mai depus cererea nr.18 / 10.01.2026."),
                                QStringLiteral("CNPSol"));

        TAddCerereF w(d.ctx);
        QStringList grid;
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                // the clerk types the other code as soon as the first look-up starts filling the window
                bool typed = false;
                // The name changes while the look-up is filling the window, which gives a moment
                // in the middle of it without any timing. The flag is set before the new code goes
                // in, since the second look-up changes the name again and would otherwise set off
                // the same step once more.
                auto c = connect(part<QLineEdit>(w, "SubSemn"), &QLineEdit::textChanged, [&] {
                    if (typed) return;
                    typed = true;
                    part<QLineEdit>(w, "CNPSol")->setText(second);
                });
                // When this returns, the look-up for the second code has run as well; the
                // comparisons follow directly, with no waiting.
                part<QLineEdit>(w, "CNPSol")->setText(kApplicant);
                // The handler refers to a local variable of this function, so it must be gone
                // before the function ends. A later change of the name would otherwise touch a
                // variable that no longer exists.
                disconnect(c);
                QCOMPARE(text(w, "CNPSol"), second);
                QCOMPARE(text(w, "SubSemn"), QStringLiteral("IONESCU ANA"));
                QCOMPARE(text(w, "Localit"), QStringLiteral("AL DOILEA SAT"));
                QCOMPARE(text(w, "Adresa"), QStringLiteral("A DOUA ADRESA"));
                QCOMPARE(text(w, "Nr_Cere"), QStringLiteral("18"));
                auto* g = part<QTableWidget>(w, "GridMembri");
                for (int r = 0; r < g->rowCount(); ++r)
                    grid << g->item(r, 0)->text();
            });
        QCOMPARE(grid, (QStringList{"IONESCU ANA", "IONESCU DAN"}));
    }

    // "INCETAT" and "RESPINS" store no aid and no supplement but keep the supplement holders;
    // the reason typed joins Motive.lst (Windows-1250).
    void statusWithoutAid_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("INCETAT") << "INCETAT";
        QTest::newRow("RESPINS") << "RESPINS";
    }
    void statusWithoutAid() {
        QFETCH(QString, status);
        Desk d;
        // One reason is stored beforehand, so the file read at the end shows that the new one is
        // added after it and not written over it.
        saveReasons(d.program, {QStringLiteral("domiciliu schimbat")});
        TAddCerereF w(d.ctx);
        const bool saved = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                fillValid(w);
                tick(w, "SupL", true);
                // Must be set up before the click on SubEB, because that click opens the dialog
                // and comes back only when the dialog is closed. The amount can therefore be
                // compared right after it.
                whenOpened(w.supplementDialog(), [&] {
                    QWidget& s = w.supplementDialog();
                    setText(s, "Furnizor", QStringLiteral("CURENT SA"));
                    setText(s, "CodClient", QStringLiteral("E-1"));
                    setText(s, "POD", QStringLiteral("RO-POD-1"));
                    click(s, "MemoBut");
                });
                click(w, "SubEB");
                QCOMPARE(text(w, "SumaEC"), QStringLiteral("30"));
                part<QComboBox>(w, "StatutD")->setCurrentText(status);
                QVERIFY(part(w, "MotivC")->isVisibleTo(&w));
                QVERIFY(!part(w, "CuModif")->isVisibleTo(&w));
                setText(w, "MotivC", QStringLiteral("Venit peste limită"));
                click(w, "BitBtn1");
            });
        QVERIFY(saved);
        const Application a = w.application();
        QCOMPARE(a.statut, status);
        QCOMPARE(a.cuantum, 0.0);
        QCOMPARE(a.total, 0.0);
        // Covers the gas supplement as well as the two chosen here: solid fuel ticked directly and
        // electricity filled in through its dialog. The amounts are dropped at the save, although
        // the window still showed 30 for electricity before the status changed.
        QCOMPARE(a.supplements(), Supplements{});
        // The name and code were never typed in the supplement dialog; they come from the
        // application. They are kept, while the supplier, client code and POD that were typed
        // there are dropped.
        QCOMPARE(a.tite, QStringLiteral("POPESCU ION"));
        QCOMPARE(a.cnpe, kApplicant);
        QCOMPARE(a.furne, QString());
        QCOMPARE(a.codcle, QString());
        QCOMPARE(a.pode, QString());
        QCOMPARE(a.motivr, QStringLiteral("Venit peste limită"));
        QFile lst(d.program + QStringLiteral("/Motive.lst"));
        QVERIFY(lst.open(QIODevice::ReadOnly));
        // Compared as bytes, not text, to pin the encoding and the line ends: the Romanian a with
        // breve is the single byte E3 in Windows-1250, where UTF-8 would give two. The last line
        // also ends with CR LF.
        QCOMPARE(lst.readAll(), QByteArray("domiciliu schimbat\r\nVenit peste limit\xe3\r\n"));
    }

    // Giving up leaves no row; the members typed stay in the scratch table in the scratch folder;
    // the first month, year and period are remembered anyway.
    // A write that fails once the clerk saved gives her the window back with everything she
    // typed; saving again, once the table takes the values, writes the application and its
    // members. (The failure here: another program narrowed the address column meanwhile.)
    void failedWriteGivesTheWindowBack() {
        Desk d;
        AddCerereEditor editor(d.ctx, nullptr);
        TAddCerereF& w = editor.window();
        const QString cereri = d.ctx.db->attachedPath(QStringLiteral("Cereri"));
        // The table is detached while its file is rebuilt and attached again under the same name,
        // so the next write finds the new layout. The path is taken beforehand, as a detached
        // table could no longer be asked for it.
        auto addressWidth = [&](int width) {
            d.ctx.db->detach(QStringLiteral("Cereri"));
            dbf::FieldList fields = dbf::DbfTable::open(cereri).fields();
            for (dbf::FieldDef& f : fields)
                if (f.name == QLatin1String("ADRESA")) f.width = width;
            dbf::DbfTable::restructureFile(cereri, fields);
            d.ctx.db->attach(QStringLiteral("Cereri"), cereri);
        };
        d.prompts
            .expectMessage(QStringLiteral("Memorare Cerere"), QStringLiteral("\rCererea NU a fost memorata!"))
            .containing()
            .kind(kind::Error);
        // The steps are set up before add() is called, since add() returns only when everything is
        // over. The inner whenModal is set up from inside the first visit for the same reason: the
        // window opens a second time within the same add().
        whenModal(&w, [&] {
            fillValid(w);
            whenOpened(w.memberDialog(), [&] { click(w.memberDialog(), "BitBtn1"); });
            click(w, "BitBtn3");
            // STR. MORII 3 has 12 characters, so a column of 5 cannot hold it. The form's own
            // check still passes, and the failure comes only from the write, after the window has
            // closed. Narrowing loses nothing, as the table is still empty.
            addressWidth(5);
            click(w, "BitBtn1");
            QVERIFY(!w.isVisible());
            whenModal(&w, [&] {
                QCOMPARE(text(w, "SubSemn"), QStringLiteral("POPESCU ION"));
                QCOMPARE(text(w, "Adresa"), QStringLiteral("STR. MORII 3"));
                QCOMPARE(part<QTableWidget>(w, "GridMembri")->rowCount(), 1);
                addressWidth(60);
                click(w, "BitBtn1");
            });
        });
        // Returns the new number only after the second save succeeds. The member count of exactly
        // 1 below shows that the failed attempt neither used up the scratch table nor left a
        // member behind.
        const std::optional<qint64> nrcrt = editor.add();
        QVERIFY(nrcrt);
        QCOMPARE(d.ctx.db->scalar(QStringLiteral("SELECT ADRESA FROM Cereri WHERE NRCRT = ?"), {*nrcrt})
                     .toString(),
                 QStringLiteral("STR. MORII 3"));
        QCOMPARE(
            d.ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"), {*nrcrt}).toInt(),
            1);
    }

    void giveUpLeavesNoRow() {
        Desk d;
        TAddCerereF w(d.ctx);
        const bool saved = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                fillValid(w);
                // The list counts months from zero, so index 2 is March. That is why the file
                // keeps 2 and the next opening shows 03.
                part<QComboBox>(w, "LunaDec")->setCurrentIndex(2);
                setText(w, "AnulDec", QStringLiteral("2026"));
                setText(w, "Nr_Luni", QStringLiteral("3"));
                // The member dialog opens with the applicant's name and code already in it, as
                // addThenInsert checks, so confirming it is enough to add a member.
                whenOpened(w.memberDialog(), [&] { click(w.memberDialog(), "BitBtn1"); });
                click(w, "BitBtn3");
                QCOMPARE(part<QTableWidget>(w, "GridMembri")->rowCount(), 1);
                click(w, "BitBtn2");
            });
        QVERIFY(!saved);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 0);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 0);
        QVERIFY(w.scratchMembersPath().startsWith(d.ctx.folders.scratchRoot));
        // The counts above show that the member never reached the Oameni table; here the same
        // member is found in the scratch file, which outlives giving up.
        QCOMPARE(dbf::DbfTable::open(w.scratchMembersPath()).recordCount(), 1);
        QCOMPARE(d.ctx.files.readDataText(QStringLiteral("CONSTANTE"), QStringLiteral("LunaI")),
                 QStringLiteral("2"));
        QCOMPARE(d.ctx.files.readDataText(QStringLiteral("CONSTANTE"), QStringLiteral("AnulI")),
                 QStringLiteral("2026"));
        QCOMPARE(d.ctx.files.readDataText(QStringLiteral("CONSTANTE"), QStringLiteral("PerI")),
                 QStringLiteral("3"));
        // and the next opening proposes them, with an empty member list of its own
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                QCOMPARE(text(w, "LunaDec"), QStringLiteral("03"));
                QCOMPARE(text(w, "Nr_Luni"), QStringLiteral("3"));
                QCOMPARE(part<QTableWidget>(w, "GridMembri")->rowCount(), 0);
            });
    }

    // Without a year kept from the last application, the year proposed puts the first month of
    // aid at or before the working month, whatever the calendar says.
    // On a 1024 x 768 screen the members' list shows each member's code, income and role whole,
    // beside the applicant's data; a name longer than its room ends in "..." and is whole in its
    // tooltip; nothing is left to scroll sideways.
    void membersGridAt1024() {
        Desk d;
        Application a = d.sample(kApplicant, 7);
        const qint64 n =
            d.put(a, {member("POPESCU-IONESCU MARIA MAGDALENA", kApplicant, 12345.67, "beneficiar"),
                      member("POPESCU-IONESCU ION", cnpBorn(1985, 3, 4), 99999.99, "partener"),
                      member("POPESCU ANA", cnpBorn(2015, 6, 7), 0, "copil")});
        TAddCerereF w(d.ctx);
        drive(
            w, [&] { return w.modifyApplication(n); },
            [&] {
                w.resize(1024, 690); // the room the window takes on such a screen
                // Lets the event loop run briefly, so that the layout and the column widths have
                // followed the resize before they are measured.
                QTest::qWait(20);
                auto* g = part<QTableWidget>(w, "GridMembri");
                QVERIFY(g->geometry().right() < w.width());
                // The size hint is asked for through the base class because QTableView declares
                // its own version protected, while the one in QAbstractItemView is public. The
                // call still reaches the table's version.
                const QAbstractItemView& view = *g;
                int used = 0;
                for (int c = 0; c < g->columnCount(); ++c) {
                    // Only the name column may be narrower than its contents; the others must show
                    // theirs whole. The name column is held to a lower limit further down: room
                    // for at least a short name such as POPESCU ANA.
                    if (c > 0)
                        QVERIFY2(g->columnWidth(c) >= view.sizeHintForColumn(c),
                                 qPrintable(g->horizontalHeaderItem(c)->text()));
                    used += g->columnWidth(c);
                }
                QVERIFY2(used <= g->viewport()->width(),
                         qPrintable(QStringLiteral("%1 > %2").arg(used).arg(g->viewport()->width())));
                QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
                QVERIFY(g->columnWidth(0) >=
                        g->fontMetrics().horizontalAdvance(QStringLiteral("POPESCU ANA")));
                QCOMPARE(g->item(0, 0)->toolTip(), QStringLiteral("POPESCU-IONESCU MARIA MAGDALENA"));
                click(w, "BitBtn2");
            });
    }

    void proposedStartYear_data() {
        QTest::addColumn<QString>("workingMonth");
        QTest::addColumn<QString>("lunaI"); // the first month kept, "" for none (November)
        QTest::addColumn<QString>("year");
        // The year is the latest one whose first month is not after the working month. With
        // November, 12.2026 is 24323 and November 2026 is 24322, so 2026 fits. For 10.2026, 24321
        // is below 24322 and the proposal goes back to 2025. With January kept as first month,
        // 03.2027 already allows 2027.
        QTest::newRow("December, in January of the next year") << "12.2026"
                                                               << ""
                                                               << "2026";
        QTest::newRow("January after the season began") << "01.2027"
                                                        << ""
                                                        << "2026";
        QTest::newRow("November itself") << "11.2026"
                                         << ""
                                         << "2026";
        QTest::newRow("October, before the season") << "10.2026"
                                                    << ""
                                                    << "2025";
        QTest::newRow("a first month of January") << "03.2027"
                                                  << "0"
                                                  << "2027";
    }
    void proposedStartYear() {
        QFETCH(QString, workingMonth);
        QFETCH(QString, lunaI);
        QFETCH(QString, year);
        Desk d(workingMonth);
        // The clock is set to January 2027 for every row, while most rows expect an earlier year.
        // A proposal taken from the calendar would therefore fail.
        d.ctx.now = [] { return QDateTime(QDate(2027, 1, 10), QTime(9, 0)); };
        // Written only when the row gives a month. With the key absent the window falls back to
        // November, and the year is not stored in any row, because a remembered year would be
        // proposed instead.
        if (!lunaI.isEmpty())
            d.ctx.files.writeDataText(QStringLiteral("CONSTANTE"), QStringLiteral("LunaI"), lunaI);
        TAddCerereF w(d.ctx);
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                QCOMPARE(text(w, "AnulDec"), year);
                click(w, "BitBtn2");
            });
    }

    // A new application saved and written as the list writes it: the row and its member.
    void addThenInsert() {
        Desk d;
        // The counter holds the number proposed next and agrees with the 5 that fillValid types.
        // After the save it stands at 6, moved by the window itself, before the row is inserted.
        d.counters().set(Counters::kNrCere, 5);
        TAddCerereF w(d.ctx);
        const bool saved = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                fillValid(w);
                whenOpened(w.memberDialog(), [&] {
                    QCOMPARE(text(w.memberDialog(), "Titular"), QStringLiteral("POPESCU ION"));
                    QCOMPARE(text(w.memberDialog(), "CNP"), kApplicant);
                    click(w.memberDialog(), "BitBtn1");
                });
                click(w, "BitBtn3");
                click(w, "BitBtn1");
            });
        QVERIFY(saved);
        QCOMPARE(d.counters().value(Counters::kNrCere), 6);
        // Saving in the window writes no application row; it only makes the application and the
        // scratch file of members available. The insert moves those members to the Oameni table
        // under the new number and then removes the file, so the path can be used for one insert
        // only.
        const qint64 n = insertApplication(d.ctx, w.application(), w.scratchMembersPath());
        const Application s = *loadApplication(*d.ctx.db, n);
        QCOMPARE(s.lunacrt, d.ctx.workingMonthCode());
        QCOMPARE(s.lunadec, 2025 * 12 + 10);
        QCOMPARE(s.cuantum, 225.0);
        QCOMPARE(s.total, 1125.0);
        QCOMPARE(s.sumag, 10.0);
        QCOMPARE(s.stciv, QStringLiteral("C"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"), {n}), 1);
        QVERIFY(!QFileInfo::exists(w.scratchMembersPath()));
        QCOMPARE(lastAction(d), QStringLiteral("Adaugare Cerere 5 - POPESCU ION"));
    }

    // Modifying shows the stored values (the holder's own code, not the applicant's), keeps the
    // decision, writes member changes at once, and moves the proposal to the number saved + 1.
    void modifyStoredApplication() {
        Desk d;
        Application a = d.sample(kApplicant, 7);
        // Eleventh month less one, as months count from zero in the code. The window must turn it
        // back into 11 and 2023.
        a.lunadec = 2023 * 12 + 11 - 1;
        a.titg = QStringLiteral("POPESCU MARIA");
        a.cnpg = cnpBorn(1972, 1, 1, 3, false);
        a.stciv = QStringLiteral("DF");
        a.statut = QStringLiteral("MODIFICAT");
        // 28 characters, while the field stops typing at 20. The save must therefore give back the
        // stored code, not the text cut to the field's length, as long as the clerk has not
        // changed it.
        a.codclg = QStringLiteral("CLIENT-0123456789-0123456789"); // longer than can be typed: kept whole
        const qint64 n = d.put(a, {member("POPESCU ION", kApplicant, 640, "beneficiar")});
        // A second application with a much higher number in the same month. A proposal worked out
        // from the month's highest number would be 91, where the number saved plus one gives 41.
        d.put(d.sample(cnpBorn(1961, 1, 1), 90));
        // The decision is written straight into the table, as the window has no part in setting
        // it. The update later has to leave it as it stands.
        d.ctx.db->exec(QStringLiteral("UPDATE Cereri SET NR_DISP = '12' WHERE NRCRT = ?"), {n});
        d.prompts
            .expectMessage(QStringLiteral("Stergere Membru"), QStringLiteral("Stergeti pe POPESCU ION ?"))
            .answer(result::Yes);

        TAddCerereF w(d.ctx);
        const bool saved = drive(
            w, [&] { return w.modifyApplication(n); },
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Modificare cerere"));
                QCOMPARE(text(w, "LunaDec"), QStringLiteral("11"));
                QCOMPARE(text(w, "AnulDec"), QStringLiteral("2023"));
                QCOMPARE(text(w, "TitG"), QStringLiteral("POPESCU MARIA"));
                QCOMPARE(text(w, "CNPG"), a.cnpg);
                QCOMPARE(text(w, "StCiv"), QStringLiteral("Despartit /a in fapt"));
                QCOMPARE(text(w, "StatutD"), QStringLiteral("MODIFICAT"));
                QCOMPARE(text(w, "SumaGC"), QStringLiteral("10"));
                QVERIFY(ticked(w, "SupG"));
                QCOMPARE(part<QTableWidget>(w, "GridMembri")->rowCount(), 1);
                click(w, "BitBtn5"); // written at once
                setText(w, "Nr_Cere", QStringLiteral("40"));
                click(w, "BitBtn1");
            });
        QVERIFY(saved);
        // Checked before updateApplication is called, so the member was removed by the button
        // itself. While modifying, member changes go to the stored table and giving up would not
        // bring them back.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"), {n}), 0);
        QCOMPARE(d.counters().value(Counters::kNrCere), 41); // even with 90 in the month
        QVERIFY(updateApplication(d.ctx, w.application()));
        const Application s = *loadApplication(*d.ctx.db, n);
        QCOMPARE(s.nrCere, 40);
        QCOMPARE(s.nrDisp, QStringLiteral("12"));
        QCOMPARE(s.cnpg, a.cnpg);
        QCOMPARE(s.codclg, a.codclg);
        QCOMPARE(s.lunadec, a.lunadec);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 2);
        QCOMPARE(lastAction(d), QStringLiteral("Modificare Cerere 40 - POPESCU ION"));

        // a number that is gone: not saved, nothing shown
        bool shown = false;
        // Notes whether the window appears at all, and closes it if it does, so that a wrong
        // opening ends as a failed check and not as a test that hangs.
        whenModal(
            &w,
            [&] {
                shown = true;
                w.reject();
            },
            300);
        QVERIFY(!w.modifyApplication(12345));
        // Waits longer than the 300 given to whenModal, so a window that opened late is still
        // noticed, and the handler is over before the variable it refers to goes away.
        QTest::qWait(350);
        QVERIFY(!shown);
    }

    // Stored codes the lists do not hold (another program's, an older version's) survive a save
    // without edits and are shown as they are; a code the clerk picks replaces them; the next new
    // application does not inherit them.
    void storedCodesOutsideTheLists_data() {
        QTest::addColumn<QString>("stciv");
        QTest::addColumn<QString>("sitscol");
        QTest::addColumn<QString>("shownCiv");
        QTest::addColumn<QString>("shownScol");
        QTest::newRow("codes of the lists") << "V"
                                            << "S"
                                            << "Vaduv /a"
                                            << "Studii superioare";
        QTest::newRow("codes of another program") << "01"
                                                  << "05"
                                                  << "01"
                                                  << "05";
        // A code from the list and one from outside it in the same record, so the two fields must
        // be handled separately. The blank at the end of the shown text belongs to the list's
        // wording and is compared too.
        QTest::newRow("one of each") << "UC"
                                     << "9"
                                     << "Uniune consensuala "
                                     << "9";
        QTest::newRow("none stored") << ""
                                     << ""
                                     << ""
                                     << "";
    }
    void storedCodesOutsideTheLists() {
        QFETCH(QString, stciv);
        QFETCH(QString, sitscol);
        QFETCH(QString, shownCiv);
        QFETCH(QString, shownScol);
        Desk d;
        Application a = d.sample(kApplicant, 7);
        a.stciv = stciv;
        a.sitscol = sitscol;
        const qint64 n = d.put(a, {member("POPESCU ION", kApplicant, 640, "beneficiar")});
        TAddCerereF w(d.ctx);
        // Opened and saved without touching a field. What the window shows for an unknown code is
        // the code itself, and the save has to return the stored code, not the position or text of
        // a list entry.
        QVERIFY(drive(
            w, [&] { return w.modifyApplication(n); },
            [&] {
                QCOMPARE(text(w, "StCiv"), shownCiv);
                QCOMPARE(text(w, "SitScol"), shownScol);
                click(w, "BitBtn1");
            }));
        QVERIFY(updateApplication(d.ctx, w.application()));
        Application s = *loadApplication(*d.ctx.db, n);
        QCOMPARE(s.stciv, stciv);
        QCOMPARE(s.sitscol, sitscol);

        // the clerk picks a code of the list: it replaces the stored one
        QVERIFY(drive(
            w, [&] { return w.modifyApplication(n); },
            [&] {
                // Only the school field is changed. The first entry stands for FS, which must
                // replace the stored code, while the civil status next to it keeps the value it
                // had, listed or not.
                part<QComboBox>(w, "SitScol")->setCurrentIndex(0);
                click(w, "BitBtn1");
            }));
        QVERIFY(updateApplication(d.ctx, w.application()));
        s = *loadApplication(*d.ctx.db, n);
        QCOMPARE(s.sitscol, QStringLiteral("FS"));
        QCOMPARE(s.stciv, stciv);

        // a new application after it: the kept codes are not offered
        drive(
            w, [&] { return w.addApplication(); },
            [&] {
                auto* civ = part<QComboBox>(w, "StCiv");
                // The same window is used again on purpose: an entry added to show an unknown code
                // must have been taken out by now, leaving exactly the codes of the list.
                QCOMPARE(civ->count(), civilStatusCodes().size());
                if (!stciv.isEmpty() && civ->currentIndex() >= 0)
                    QVERIFY(civ->currentData().toString() != stciv || civ->findData(stciv) >= 0);
            });
    }

    // Enter moves on from a field; Escape closes without saving.
    void keys() {
        Desk d;
        TAddCerereF w(d.ctx);
        const bool saved = drive(
            w, [&] { return w.addApplication(); },
            [&] {
                // Qt reports no focus widget while the program's window is inactive, so the focus
                // checks make sense only after this. The next line keeps trying, because the first
                // field may get the focus a little later.
                QVERIFY(QTest::qWaitForWindowActive(&w));
                QTRY_COMPARE(QApplication::focusWidget(), part(w, "CNPSol"));
                QTest::keyClick(part(w, "CNPSol"), Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), part(w, "Nr_Cere"));
                // Return and the keypad's Enter are separate keys in Qt, and both have to move the
                // focus on.
                QTest::keyClick(part(w, "Nr_Cere"), Qt::Key_Enter);
                QCOMPARE(QApplication::focusWidget(), part(w, "NewNo"));
                // Tab follows the reading order: the applicant, the aid, the risk profile, the aids
                // granted, the member list, the two buttons (the reason is hidden with "APROBAT",
                // the member buttons without a member are disabled)
                part(w, "CNPSol")->setFocus();
                QStringList visited;
                // The walk normally ends at BitBtn2, the 38th stop. The limit of 45 is only there
                // so that a broken order, going round without reaching that button, ends and shows
                // the names visited.
                for (int i = 0; i < 45; ++i) {
                    QWidget* f = QApplication::focusWidget();
                    // The focus can sit in an unnamed widget inside a control, so the walk climbs
                    // to the nearest parent that has a name. The Tab key itself still goes to the
                    // widget that really has the focus.
                    while (f && f->objectName().isEmpty())
                        f = f->parentWidget();
                    if (!f) break;
                    visited << f->objectName();
                    if (f->objectName() == u"BitBtn2") break;
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                }
                QCOMPARE(visited.join(u' '),
                         QStringLiteral(
                             "CNPSol Nr_Cere NewNo DataCereD SubSemn Localit Adresa NrMembri VenitTotal L416 "
                             "ASF LunaDec AnulDec Nr_Luni TitG CNPG Furnizor CodClient POD StatutD CuModif "
                             "StCiv SitScol SitProf NrCam Asig Copii14 Copii18 CuAjut SupG SupL SupTB SubEB "
                             "GridMembri Actualizare BitBtn3 BitBtn1 BitBtn2"));
                // The form is made valid before Escape, so a window that saved on closing would
                // succeed and be noticed. With an empty form a refusal by the check would give the
                // same result.
                fillValid(w);
                QTest::keyClick(&w, Qt::Key_Escape);
            });
        QVERIFY(!saved);
    }
};

// Creates a full QApplication, which the widgets need; the tests of the record alone get by with
// the variant without a GUI.
QTEST_MAIN(TAddCerereFTest)
#include "TAddCerereFTest.moc"
