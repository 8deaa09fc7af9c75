// Decision numbering, the separate decisions, the application papers and the referate, on small
// data sets made by hand and templates of one line, so that each value and its order can be read
// straight from the document.

#include "DecisionsFixture.h"

#include "base/Progress.h"
#include "register/DecisionNumbering.h"
#include "reports/ApplicationDocuments.h"
#include "reports/Decisions.h"
#include "reports/Referate.h"

#include <QDir>
#include <QTest>

using namespace fx;
using fx::test::DecisionsFixture;
using fx::test::kMonth;
using fx::test::kOtherMonth;

namespace {

// Builds one Cereri row as a column map, so a test can insert further columns before storing it.
// DATACERE follows from the number: NR_CERE 1 gives 02.11.2026, 3 gives 04.11.2026 and 25 gives
// 26.11.2026. The modulo keeps the day between 1 and 28, so a large number still gives a valid
// November date. The referate expectations depend on this formula.
QVariantMap app(qint64 nrCere, const QString& name, const QString& statut = QStringLiteral("APROBAT"),
                const QString& cumodif = {}, const QString& nrDisp = {}) {
    return {{QStringLiteral("NR_CERE"), nrCere},
            {QStringLiteral("SUBSEMN"), name},
            {QStringLiteral("STATUT"), statut},
            {QStringLiteral("CUMODIF"), cumodif},
            {QStringLiteral("NR_DISP"), nrDisp},
            {QStringLiteral("DATACERE"), QDate(2026, 11, int(nrCere % 28) + 1)}};
}

// "NR_CERE=NR_DISP" of the working month's applications in NR_CERE order, then "other=" the number of
// the other month's application.
QString numbersOf(DecisionsFixture& f) {
    QStringList parts;
    // The descending LUNACRT puts the working month before the other month, so "other=" closes the
    // line as the expected strings have it. An application without a number leaves nothing after
    // the equals sign, as in "4=".
    f.ctx.db->forEach(
        QStringLiteral("SELECT NR_CERE, NR_DISP, LUNACRT FROM Cereri ORDER BY LUNACRT DESC, NR_CERE"), {},
        [&](const sql::Row& r) {
            parts << (r.value(2).toInt() == kMonth ? r.value(0).toString() : QStringLiteral("other")) +
                         QLatin1Char('=') + r.value(1).toString();
            return true;
        });
    return parts.join(QLatin1Char(' '));
}

// A row of the Cereri columns the documents read.
struct RowData {
    // The two lists run in parallel: the value at an index belongs to the column name at the same
    // index, and row() hands both over together. Add to both or to neither.
    QStringList columns;
    QVariantList values;
    sql::Row row() const { return sql::Row(columns, values); }
};
RowData rowOf(const QVariantMap& m) {
    RowData d;
    // QVariantMap iterates in key order, so the columns come out alphabetically and not in the
    // order a test wrote them. The readers therefore have to find values by column name.
    for (auto it = m.begin(); it != m.end(); ++it) {
        d.columns << it.key();
        d.values << it.value();
    }
    return d;
}

// The first pair with the key wins. An absent key gives "<missing>" and not an empty string,
// because several expectations are themselves empty, such as "[NR]=", and a pair that was never
// produced must not pass for one of them.
QString valueOf(const QList<QPair<QString, QString>>& pairs, const QString& key) {
    for (const auto& [k, v] : pairs)
        if (k == key) return v;
    return QStringLiteral("<missing>");
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. Each
// test builds its own DecisionsFixture, so no test depends on the data or files of another and
// they can run singly or in another order.
class DecisionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbering_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<qint64>("start");
        // The enum value travels through the table as an int and is cast back to
        // DecisionNumbering::Only before the run.
        QTest::addColumn<int>("only");
        QTest::addColumn<bool>("sameNumber");
        QTest::addColumn<bool>("clearOthers");
        QTest::addColumn<QString>("numbers");
        using O = DecisionNumbering::Only;
        QTest::newRow("all, 1 to 10 from 101")
            << qint64(1) << qint64(10) << qint64(101) << int(O::All) << false << false
            << "1=101 2=102 3=103 4=104 5=105 6=106 7=107 8=108 9=109 10=110 11=50 12=51 other=77";
        QTest::newRow("one number for all")
            << qint64(1) << qint64(10) << qint64(101) << int(O::All) << true << false
            << "1=101 2=101 3=101 4=101 5=101 6=101 7=101 8=101 9=101 10=101 11=50 12=51 other=77";
        // Clearing reaches the whole working month and not only the range: 11 and 12 lose their 50
        // and 51 although they lie outside 5 to 6. The other month keeps 77.
        QTest::newRow("5 to 6, the month's other numbers cleared")
            << qint64(5) << qint64(6) << qint64(101) << int(O::All) << false << true
            << "1= 2= 3= 4= 5=101 6=102 7= 8= 9= 10= 11= 12= other=77";
        // The range here goes to 12, so it meets the two applications that already have numbers.
        // Number 11 is approved without CUMODIF and its 50 is replaced by 203, the fourth number
        // from 200. Number 12 has CUMODIF "X", does not match the filter and keeps 51.
        QTest::newRow("approved without modification")
            << qint64(1) << qint64(12) << qint64(200) << int(O::Approved) << false << false
            << "1=200 2= 3= 4= 5= 6=201 7= 8= 9=202 10= 11=203 12=51 other=77";
        QTest::newRow("approved with modification")
            << qint64(1) << qint64(10) << qint64(300) << int(O::ApprovedModified) << false << false
            << "1= 2=300 3= 4= 5= 6= 7=301 8= 9= 10= 11=50 12=51 other=77";
        // Applications the filter skips use up no number: 3 gets 1 and 8 gets 2, although four
        // applications lie between them.
        QTest::newRow("modified") << qint64(1) << qint64(10) << qint64(1) << int(O::Modified) << false
                                  << false << "1= 2= 3=1 4= 5= 6= 7= 8=2 9= 10= 11=50 12=51 other=77";
        QTest::newRow("ceased, one number")
            << qint64(1) << qint64(10) << qint64(9) << int(O::Ceased) << true << false
            << "1= 2= 3= 4=9 5= 6= 7= 8= 9= 10= 11=50 12=51 other=77";
        QTest::newRow("rejected") << qint64(1) << qint64(10) << qint64(400) << int(O::Rejected) << false
                                  << false << "1= 2= 3= 4= 5=400 6= 7= 8= 9= 10=401 11=50 12=51 other=77";
    }
    // Stores twelve applications in the working month and one in the other, runs the numbering
    // with the options of the table row, then reads the result back from the database as one line
    // of text.
    void numbering() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(qint64, start);
        QFETCH(int, only);
        QFETCH(bool, sameNumber);
        QFETCH(bool, clearOthers);
        QFETCH(QString, numbers);

        DecisionsFixture f;
        // stored out of NR_CERE order, so that the numbers follow NR_CERE and not the file
        const char* statuses[] = {"",        "APROBAT", "APROBAT",   "MODIFICAT", "INCETAT", "RESPINS",
                                  "APROBAT", "APROBAT", "MODIFICAT", "APROBAT",   "RESPINS"};
        for (const int n : {7, 3, 10, 1, 5, 2, 9, 4, 6, 8})
            f.addApplication(app(n, QStringLiteral("A%1").arg(n), QString::fromLatin1(statuses[n]),
                                 n == 2 || n == 7 ? QStringLiteral("X") : QString()));
        f.addApplication(app(11, QStringLiteral("A11"), QStringLiteral("APROBAT"), {}, QStringLiteral("50")));
        f.addApplication(app(12, QStringLiteral("A12"), QStringLiteral("APROBAT"), QStringLiteral("X"),
                             QStringLiteral("51")));
        // It shares NR_CERE 5 with an application of the working month, and 5 lies in the range of
        // every table row. A numbering that forgot to filter by month would therefore overwrite
        // the 77.
        f.addApplication(app(5, QStringLiteral("OTHER"), QStringLiteral("APROBAT"), {}, QStringLiteral("77")),
                         kOtherMonth);

        DecisionNumbering n;
        n.from = from;
        n.to = to;
        n.start = start;
        n.only = DecisionNumbering::Only(only);
        n.sameNumber = sameNumber;
        n.clearOthers = clearOthers;
        n.date = QDate(2026, 12, 10);
        QCOMPARE(n.check(), DecisionNumbering::Refusal::None);
        NullProgress progress;
        // The returned count, the progress maximum and the final progress position must agree, so
        // the progress has to be measured in numbered applications and not in the rows of the
        // range.
        const int numbered = n.run(*f.ctx.db, kMonth, progress);
        QCOMPARE(numbers, numbersOf(f));
        QCOMPARE(progress.maximum(), numbered);
        QCOMPARE(progress.position(), numbered);

        // the date goes with the number; a cleared number takes its date along
        const auto dates = f.ctx.db->query(
            QStringLiteral("SELECT NR_DISP, DATADISP FROM Cereri WHERE LUNACRT = ?"), {kMonth});
        for (const QVariantList& r : dates.rows) {
            const QString nr = r[0].toString();
            // Three cases: a row without a number must have no date, 50 and 51 were stored with
            // the row and did not come from this run, so their date is not checked, and the
            // remaining numbers must carry the date given to the run.
            if (nr.isEmpty())
                QVERIFY(r[1].isNull());
            else if (nr != QLatin1String("50") && nr != QLatin1String("51"))
                QCOMPARE(r[1].toString(), QStringLiteral("2026-12-10"));
        }
    }

    void decisionPlaceholders_data() {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QStringList>("expected"); // "KEY=value"
        // The first CNP digit decides the form of address in these rows: 2 and 6 give "doamnei", 1
        // and 5 give "domnului". The address and the locality are trimmed before they are joined
        // with a comma.
        QTest::newRow("a woman, bracket b, with locality")
            << QVariantMap{{"CNP", "2850315120013"},  {"CUANTUM", 225.0}, {"ADRESA", " STR. A NR. 1 "},
                           {"LOCALIT", " PADURENI "}, {"NR_DISP", "101"}, {"DATADISP", "2026-12-10"}}
            << QStringList{"[DLUI]=doamnei", "[LITERA]=b",        "[Domiciliu]=STR. A NR. 1, PADURENI",
                           "[NR]=101",       "[DATA]=10.12.2026", "[SUMA]=225"};
        QTest::newRow("a man, 25 is bracket 10 before 11")
            << QVariantMap{{"CNP", "1790917411179"}, {"CUANTUM", 25.0}, {"ADRESA", "SAT B"}, {"LOCALIT", "C"}}
            << QStringList{"[DLUI]=domnului", "[LITERA]=j", "[Domiciliu]=SAT B, C"};
        // Shows the empty cases together. A blank locality leaves no trailing comma, NR_DISP "0"
        // counts as no number and prints as nothing, and an amount of 0 falls into bracket j just
        // as 25 does in the row before.
        QTest::newRow("born from 2000, no aid, no locality")
            << QVariantMap{{"CNP", "5010101701235"},
                           {"CUANTUM", 0.0},
                           {"ADRESA", "STR. A NR. 1  "},
                           {"LOCALIT", "  "},
                           {"NR_DISP", "0"}}
            << QStringList{"[DLUI]=domnului", "[LITERA]=j", "[Domiciliu]=STR. A NR. 1", "[NR]=", "[DATA]=",
                           "[SUMA]=0",        "[CUAJUT]="};
        QTest::newRow("a girl born from 2000, the first bracket")
            << QVariantMap{{"CNP", "6010224700019"},
                           {"CUANTUM", 250.0},
                           {"CUAJUT", "X"},
                           {"NR_LUNI", 5},
                           {"TOTAL", 1250.0}}
            << QStringList{"[DLUI]=doamnei", "[LITERA]=a", "[CUAJUT]=X", "[PERIOADA]=5", "[TOTAL]=1250"};
        // A supplement above zero sets its mark to "X". Zero and null both give a mark of a single
        // space, and the amount prints as "0", so a null amount does not leave a gap in the text.
        QTest::newRow("supplements") << QVariantMap{{"SUMAL", 20.0},
                                                    {"SUMAG", 0.0},
                                                    {"SUMAE", 70.0},
                                                    {"SUMAT", QVariant()}}
                                     << QStringList{"[SL]=X", "[SUMAL]=20", "[SG]= ", "[SUMAG]=0",
                                                    "[SE]=X", "[SUMAE]=70", "[ST]= ", "[SUMAT]=0"};
    }
    void decisionPlaceholders() {
        QFETCH(QVariantMap, row);
        QFETCH(QStringList, expected);
        DecisionsFixture f;
        // This value selects the town wording that the checks at the end of the test expect,
        // "ORASUL" and "orasului ", the latter with its trailing space.
        f.ctx.settings.tipLocalitate = 1;
        const RowData d = rowOf(row);
        const auto pairs = decisionPairs(d.row(), f.ctx.settings, QDate(2027, 1, 1));
        for (const QString& e : expected) {
            // Only the part before the first equals sign is taken as the key, and the whole
            // "KEY=value" text is compared, so a failure report names the placeholder along with
            // its value.
            const QString key = e.section(QLatin1Char('='), 0, 0);
            QCOMPARE(key + QLatin1Char('=') + valueOf(pairs, key), e);
        }
        QCOMPARE(valueOf(pairs, "[TIPLOC]"), QStringLiteral("ORASUL"));
        QCOMPARE(valueOf(pairs, "[LOCART]"), QStringLiteral("orasului "));
        QCOMPARE(valueOf(pairs, "[JUDET]"), QStringLiteral("BACAU"));
        QCOMPARE(valueOf(pairs, "[DATA01]"), QStringLiteral("01.01.2027"));
    }

    void decisionDocument_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QStringList>("lines");
        const int approved = int(DecisionStatus::Approved);
        // The range is compared as numbers but the output is sorted as text. So 2 is within 1 to
        // 12 and 13 is not, yet 10 and 12 come before 2. DAN and CARMEN share number 12 and follow
        // their NR_CERE, 2 before 6.
        QTest::newRow("1 to 12 in text order") << approved << qint64(1) << qint64(12)
                                               << QStringList{"1|ANA", "10|BOGDAN", "12|DAN", "12|CARMEN",
                                                              "2|ELENA"}; // one number: NR_CERE order
        QTest::newRow("10 to 10") << approved << qint64(10) << qint64(10) << QStringList{"10|BOGDAN"};
        QTest::newRow("0 to 0: not yet numbered")
            << approved << qint64(0) << qint64(0)
            << QStringList{"..........|HORIA", "..........|GEORGE"}; // "" before "0"
        QTest::newRow("rejected") << int(DecisionStatus::Rejected) << qint64(1) << qint64(100)
                                  << QStringList{"3|IOANA"};
    }
    void decisionDocument() {
        QFETCH(int, status);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QStringList, lines);
        // Besides the expected decisions the data holds one near miss for each condition: number
        // 13 just past the range, a MODIFICAT with number 4, a RESPINS with number 3 and a number
        // 5 in the other month.
        DecisionsFixture f;
        f.addApplication(app(1, "ELENA", "APROBAT", {}, "2"));
        f.addApplication(app(2, "DAN", "APROBAT", {}, "12"));
        f.addApplication(app(3, "ANA", "APROBAT", "X", "1"));
        f.addApplication(app(4, "BOGDAN", "APROBAT", {}, "10"));
        f.addApplication(app(5, "FLORIN", "APROBAT", {}, "13"));
        f.addApplication(app(6, "CARMEN", "APROBAT", {}, "12"));
        f.addApplication(app(7, "GEORGE", "APROBAT", {}, "0"));
        f.addApplication(app(8, "HORIA", "APROBAT", {}, ""));
        f.addApplication(app(9, "IOANA", "RESPINS", {}, "3"));
        f.addApplication(app(10, "MODIF", "MODIFICAT", {}, "4"));
        f.addApplication(app(11, "OTHER", "APROBAT", {}, "5"), kOtherMonth);
        // The template is written under the name that belongs to the status, so the test also
        // fails if makeDecisions picks the template of another status.
        const QString tpl = decisionKind(DecisionStatus(status)).templateName;
        f.writeTemplate(tpl, "[NR]|[NUME]");

        // Without a destination the document goes to the scratch root, and in a fresh fixture the
        // first name, Dispozitie0.rtf, is free. The record count must equal the number of lines,
        // since the template gives one line for each decision.
        const DocumentOutcome o = makeDecisions(f.ctx, DecisionStatus(status), {from, to, QDate(2027, 1, 1)});
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.records, lines.size());
        QCOMPARE(QDir::cleanPath(o.path), QDir::cleanPath(f.ctx.folders.scratchRoot + "/Dispozitie0.rtf"));
        QCOMPARE(DecisionsFixture::bodyLines(o.path), lines);
    }

    void decisionRefusals() {
        DecisionsFixture f;
        f.addApplication(app(1, "ELENA", "APROBAT", {}, "2"));
        f.addApplication(app(2, "DAN", "MODIFICAT", {}, "7"));

        // nothing of that status in the range
        DocumentOutcome o = makeDecisions(f.ctx, DecisionStatus::Approved, {3, 9, {}});
        QCOMPARE(o.title, QStringLiteral("Listare dispozitii"));
        QCOMPARE(o.message, QStringLiteral("\rNu exista nici un numar de dipozitie in intervalul 3 - 9 !"));
        QVERIFY(o.path.isEmpty());

        // the clerk's copy of the template is gone
        o = makeDecisions(f.ctx, DecisionStatus::Modified, {1, 9, {}});
        // The title differs from that of the previous refusal in the capital D. Both spellings are
        // part of what is checked, so they must not be made alike here alone.
        QCOMPARE(o.title, QStringLiteral("Listare Dispozitii"));
        QCOMPARE(o.message, "\rNu exista modelul " + f.ctx.folders.data + "/Modificare.rtf!");

        // the hundred names of the scratch root taken: a folder of each name cannot be deleted as a file
        f.writeTemplate("Modificare.rtf", "[NR]");
        // The loop has to occupy the names 0 to 99 completely. If one stayed free, the document
        // would be written there and the refusal would not come.
        for (int n = 0; n < 100; ++n)
            QVERIFY(QDir().mkpath(f.ctx.folders.scratchRoot + QStringLiteral("/Dispozitie%1.rtf/x").arg(n)));
        o = makeDecisions(f.ctx, DecisionStatus::Modified, {1, 9, {}});
        QCOMPARE(o.message, QStringLiteral("\rNu pot scrie pe harddisk!"));
        // an explicit destination is used as it is, the template in any letter case
        QVERIFY(
            QFile::rename(f.ctx.folders.data + "/Modificare.rtf", f.ctx.folders.data + "/MODIFICARE.RTF"));
        // The hundred scratch names are still taken at this point, so success also shows that an
        // explicit destination does not go looking for a free scratch name.
        o = makeDecisions(f.ctx, DecisionStatus::Modified, {1, 9, {}}, f.dir.filePath("out.rtf"));
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(DecisionsFixture::bodyLines(f.dir.filePath("out.rtf")), QStringList{"7"});
    }

    void paperPlaceholders() {
        DecisionsFixture f;
        // The household counts four persons, two of them children. The paper is expected to print
        // 2 for [NR_MEMBRI], the members without the children, and 2 for [NR_COPII]. VENITM
        // 320.125 is exact in binary and so a true tie, which the expected text rounds up to
        // 320.13.
        const qint64 n = f.addApplication({{"SUBSEMN", "POPESCU"},
                                           {"NR_CERE", 57},
                                           {"NR_MEMBRI", 4},
                                           {"COPII14", 1},
                                           {"COPII18", 1},
                                           {"TVENIT", 1280.5},
                                           {"VENITM", 320.125},
                                           {"SUMAE", 30.0},
                                           {"FURNE", "ELECTRICA"},
                                           {"PODE", "RO005E1"},
                                           {"FURNG", ""}});
        f.addMember(n, "POPESCU", "1790917411179", "beneficiar", 1280.5);
        f.addMember(n, "POPESCU MATEI", "5010101701235", "copil");
        f.addMember(n, "POPESCU ANA MARIA", "6010224700019", "copil");
        f.addMember(n, "ZAHARIA ELENA", "2700116065277", "adult", 12.3);
        const auto rows = f.ctx.db->query("SELECT * FROM Cereri WHERE NRCRT = ?", {n});
        QList<PaperMember> members;
        // MATEI was stored before ANA MARIA, so it is the ORDER BY that hands them over by name
        // and gives ANA MARIA the first child's place. The query needs no application filter
        // because this fixture holds only one.
        f.ctx.db->forEach("SELECT TITULAR, CNP, VENIT, CALITATE FROM Oameni ORDER BY TITULAR", {},
                          [&](const sql::Row& r) {
                              members.append({r.value(0).toString(), r.value(1).toString(),
                                              r.value(2).toDouble(), r.value(3).toString()});
                              return true;
                          });
        QStringList warnings;
        const auto p = paperPairs(sql::Row(rows.columns, rows.rows.first()), members, f.ctx.settings,
                                  f.ctx.today(), &warnings);
        QVERIFY(warnings.isEmpty());
        // Empty values take three forms here. A missing column such as [AI] and the given name of
        // a one-word applicant are empty, an unset mark or supplier is a single space, and a
        // person's place that nobody fills holds a dash, as [NUMEC3] does with two children and
        // [NUMEP] without a partner.
        const QStringList expected{"[NUME]=POPESCU", "[PRENUME]=", "[UAT]=PADURENI", "[JUDET]=BACAU",
                                   "[DATAAZI]=14.12.2026", "[TVENIT]=1280.50", "[VENITM]=320.13",
                                   "[AI]=", "[SU]=X", "[SE]=X", "[SG]= ", "[FURNE]= ELECTRICA",
                                   "[PODE]= RO005E1", "[FURNG]= ", "[NR_MEMBRI]=2", "[NR_COPII]=2",
                                   // children in name order: ANA MARIA before MATEI
                                   "[NUMEC1]=POPESCU", "[PRENUMEC1]=ANA MARIA", "[CNPC1]=6010224700019",
                                   "[PRENUMEC2]=MATEI", "[NUMEC3]=-", "[PRENUMEC3]=-", "[CNPC16]=-",
                                   "[NUMEP]=-", "[PRENUMEP]=-", "[CNPP]=-", "[VENITP]=-", "[NUMEA1]=ZAHARIA",
                                   "[PRENUMEA1]=ELENA", "[VENITA1]=12.30", "[NUMEA2]=-", "[VENITA4]=-"};
        for (const QString& e : expected) {
            const QString key = e.section(QLatin1Char('='), 0, 0);
            QCOMPARE(key + QLatin1Char('=') + valueOf(p, key), e);
        }
    }

    void paperMadeOnceThenTheClerks() {
        DecisionsFixture f;
        const qint64 n = f.addApplication({{"SUBSEMN", "POP ION"}, {"NR_CERE", 8}});
        f.addMember(n, "POP ION", "1790917411179", "beneficiar");
        f.addMember(n, "POP ANA", "2800101011111", "partener", 900);
        // Five children and five other adults are one more than the four after which each group
        // gets its warning. The fifth of each group is still filled in, as C5 and A5 in the result
        // show.
        for (int i = 1; i <= 5; ++i) {
            f.addMember(n, QStringLiteral("POP C%1").arg(i), "5010101701235", "copil");
            f.addMember(n, QStringLiteral("POP A%1").arg(i), "1700101011111", "adult");
        }
        // The lower and mixed case placeholders check that names are matched regardless of letter
        // case. The [NUME] after the marker must come out unreplaced, because substitution stops
        // at the line that holds "terminoiu".
        f.writeTemplate("ModelAncheta2.rtf",
                        "[NUME]|[PRENUME]|[NUMEP] [PRENUMEP] [VENITP]|[prenumec5]|[Prenumea5]\\par\r\n\\pard "
                        "terminoiu [NUME]");

        DocumentOutcome o = makeApplicationDocument(f.ctx, ApplicationPaper::Inquiry, n);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QVERIFY(!o.existed);
        // The file name uses n, the NRCRT returned when the application was stored, and not its
        // NR_CERE, which is 8 here.
        QCOMPARE(o.path, f.ctx.folders.data + QStringLiteral("/A%1.rtf").arg(n));
        QCOMPARE(o.title, QStringLiteral("Cerere/Ancheta"));
        QCOMPARE(o.warnings, (QStringList{"ATENTIE!!\rSunt mai mult de patru copii!\rVerificati copiii!",
                                          "ATENTIE!!\rSunt mai mult de patru Alte pers.indreptatite!\r"
                                          "Verificati Alte persoane indreptatite!"}));
        // the line of the marker loses it and is copied as it stands
        QCOMPARE(DecisionsFixture::bodyLines(o.path),
                 (QStringList{"POP|ION|POP ANA 900.00|C5|A5", " [NUME]"}));

        // the clerk's edits stay: a second request opens the same file untouched
        QFile file(o.path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("% edited\r\n");
        file.close();
        // The content is read back through a new handle after the append was closed, so the bytes
        // compared later are those on the disk.
        const QByteArray edited = [&] {
            QFile g(o.path);
            g.open(QIODevice::ReadOnly);
            return g.readAll();
        }();
        o = makeApplicationDocument(f.ctx, ApplicationPaper::Inquiry, n);
        // The household still has five children and five adults, but the warnings belong to making
        // a paper. Opening an existing one gives none.
        QVERIFY(o.ok() && o.existed && o.warnings.isEmpty());
        QFile again(o.path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), edited);

        // the other papers have names of their own; a missing template is said, and no file is left
        o = makeApplicationDocument(f.ctx, ApplicationPaper::ShortForm, n);
        QCOMPARE(o.message, "\rNu exista modelul " + f.ctx.folders.data + "/ModCerereS.rtf!");
        QVERIFY(!QFile::exists(f.ctx.folders.data + QStringLiteral("/CS%1.rtf").arg(n)));
        f.writeTemplate("ModCerere.rtf", "[NR_CERE]\\par\r\n\\pard terminoiu");
        o = makeApplicationDocument(f.ctx, ApplicationPaper::Form, n);
        QCOMPARE(o.path, f.ctx.folders.data + QStringLiteral("/C%1.rtf").arg(n));
        // The first line gets the NR_CERE. The second held nothing but the marker, so removing it
        // leaves an empty line, which still counts as a line.
        QCOMPARE(DecisionsFixture::bodyLines(o.path), (QStringList{"8", ""}));
    }

    void referate_data() {
        QTest::addColumn<bool>("newNumbers");
        QTest::addColumn<QStringList>("lines");
        // approved with modification are included, other statuses and months are not
        QTest::newRow("numbers from 100, dated today")
            << true << QStringList{"100|14.12.2026|1|domnului |ANA", "101|14.12.2026|3|doamnei |CRISTI"};
        QTest::newRow("the application's number and date")
            << false << QStringList{"1|02.11.2026|1|domnului |ANA", "3|04.11.2026|3|doamnei |CRISTI"};
    }
    void referate() {
        QFETCH(bool, newNumbers);
        QFETCH(QStringList, lines);
        DecisionsFixture f;
        // CRISTI with NR_CERE 3 is stored before ANA with NR_CERE 1, so the expected order can
        // only come from sorting by NR_CERE. DAN with 25 lies beyond the range of 1 to 20, and
        // OTHER with 4 lies within it but in the other month.
        QVariantMap a = app(3, "CRISTI");
        a.insert("CNP", "2850315120013");
        f.addApplication(a);
        a = app(1, "ANA", "APROBAT", "X");
        a.insert("CNP", "1790917411179");
        f.addApplication(a);
        f.addApplication(app(2, "BOGDAN", "RESPINS"));
        f.addApplication(app(25, "DAN"));
        f.addApplication(app(4, "OTHER"), kOtherMonth);
        f.writeTemplate("Referat.rtf", "[NRREF]|[DATAREF]|[NRCERERE]|[Dlui]|[NUME]");

        ReferateRequest r{1, 20, newNumbers, 100};
        QCOMPARE(r.check(), ReferateRequest::Refusal::None);
        const DocumentOutcome o = makeReferate(f.ctx, r);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QVERIFY(o.path.startsWith(f.ctx.folders.scratchRoot + "/TmpFornixa/Referat"));
        QCOMPARE(DecisionsFixture::bodyLines(o.path), lines);
    }

    void referateRefusals() {
        DecisionsFixture f;
        f.addApplication(app(2, "BOGDAN", "RESPINS"));
        f.writeTemplate("Referat.rtf", "[NUME]");
        // The first number 0 is no obstacle when no new numbers are asked for. The refusal comes
        // from the data, as the one application in the range is rejected.
        DocumentOutcome o = makeReferate(f.ctx, {1, 20, false, 0});
        QCOMPARE(o.title, QStringLiteral("Listare Referate"));
        QCOMPARE(o.message, QStringLiteral("Nu exista nici o cerere in intervalul 1 - 20 !"));
        // The folder may be absent or may exist and be empty. Both are accepted, as long as the
        // refused request leaves no document behind.
        QVERIFY(!QDir(f.ctx.folders.scratchRoot + "/TmpFornixa").exists() ||
                QDir(f.ctx.folders.scratchRoot + "/TmpFornixa").isEmpty());

        // The order of the checks matters to the caller. With new numbers the first number is
        // tested before the range, so 5 to 3 from 0 reports FirstNumber. Without new numbers the 0
        // is ignored and the same range reports Range.
        QCOMPARE((ReferateRequest{1, 20, true, 0}.check()), ReferateRequest::Refusal::FirstNumber);
        QCOMPARE((ReferateRequest{5, 3, true, 0}.check()), ReferateRequest::Refusal::FirstNumber);
        QCOMPARE((ReferateRequest{5, 3, false, 0}.check()), ReferateRequest::Refusal::Range);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(DecisionsTest)
#include "DecisionsTest.moc"
