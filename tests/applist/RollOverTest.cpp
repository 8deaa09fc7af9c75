// Opening a month from another: what is copied and how, the refusal when an applicant is in the
// working month already (live tables untouched to the byte), and the reverse.

#include "ListFixture.h"

#include "base/Progress.h"
#include "register/RollOver.h"
#include "store/dbf/RecordScanner.h"

#include <QHash>

#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// Calls rollOver() and unroll() directly and checks their results against the stored tables, the
// counters, the action log and leftover scratch files. A test fills source and working month
// through ListFixture or straight through DbfTable, runs the operation, then reads the outcome
// back by query, by raw record or with a Python reader. Most expected values follow from two
// rules: copies take their numbers from where the counters stand, and an applicant is recognised
// by CNP. The working month is 12.2026 unless a test sets another, and 11.2026 is the usual
// source.
const QString kSource = QStringLiteral("11.2026");

// Rows of the working month: "NAME|STATUT|NR_LUNI|CUAJUT|CUANTUM|TOTAL" by name.
QStringList monthRows(ListFixture& f, const QString& month = QStringLiteral("12.2026")) {
    QStringList out;
    for (const QVariantList& r :
         f.query(QStringLiteral(
                     "SELECT SUBSEMN, STATUT, NR_LUNI, CUAJUT, CUANTUM, TOTAL FROM Cereri WHERE LUNACRT = ? "
                     "ORDER BY SUBSEMN"),
                 {monthCode(month)})
             .rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(r[0].toString(), r[1].toString())
                   .arg(r[2].toLongLong())
                   .arg(r[3].toString())
                   .arg(r[4].toDouble())
                   .arg(r[5].toDouble());
    return out;
}

} // namespace

// Each test builds its own fixture, so the tests can run alone or in any order. A slot whose name
// ends in _data supplies the rows for the slot of the same name without that ending.
class RollOverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Seven applications, of which three are to be copied: DAN and ELENA fall out by status,
    // FLORIN by month, and GABRIEL is in the working month already. The three copied differ in the
    // months left (1, 0 and 4), which covers the last month being used up, nothing left to use,
    // and the ordinary case.
    void copiesTheApplicationsInForceWithOneMonthUsed() {
        ListFixture f;
        f.add({.month = kSource,
               .name = QStringLiteral("ANA"),
               .cnp = QStringLiteral("2800101000001"),
               .nrLuni = 1,
               .cuantum = 100,
               .members = {{"ANA", "2800101000001"}, {"ANA COPIL", "6100101000001", "copil", 256}}});
        f.add({.month = kSource,
               .name = QStringLiteral("BOGDAN"),
               .cnp = QStringLiteral("1800101000002"),
               .statut = QStringLiteral("MODIFICAT"),
               .nrLuni = 0,
               .cuantum = 80,
               .cuajut = false});
        // Half a unit in the amount shows that the total is worked out with fractions: 3 months at
        // 50.5 make 151.5.
        f.add({.month = kSource,
               .name = QStringLiteral("CORINA"),
               .cnp = QStringLiteral("2800101000003"),
               .nrLuni = 4,
               .cuantum = 50.5});
        // An application not in force keeps its members to itself as well: neither DAN nor DANA
        // counts among the 4 members copied.
        f.add({.month = kSource,
               .name = QStringLiteral("DAN"),
               .cnp = QStringLiteral("1800101000004"),
               .statut = QStringLiteral("INCETAT"),
               .members = {{"DAN", "1800101000004"}, {"DANA", "2800101000014"}}});
        f.add({.month = kSource,
               .name = QStringLiteral("ELENA"),
               .cnp = QStringLiteral("2800101000005"),
               .statut = QStringLiteral("RESPINS")});
        f.add({.month = QStringLiteral("10.2026"),
               .name = QStringLiteral("FLORIN"),
               .cnp = QStringLiteral("1800101000006")});
        f.add({.name = QStringLiteral("GABRIEL"), .cnp = QStringLiteral("1800101000007")});
        const QStringList sourceBefore = monthRows(f, kSource);
        // Read before the copy: a counter holds the next free number, so these are the numbers the
        // first copied application and the first copied member must get.
        const qint64 nrcrt = f.ctx.counters().value(Counters::kNrCrt);
        const qint64 nrom = f.ctx.counters().value(Counters::kNrOm);

        NullProgress progress;
        const RollOverResult r = rollOver(f.ctx, Month::parse(kSource), progress);
        QCOMPARE(int(r.outcome), int(RollOverResult::Outcome::Copied));
        QCOMPARE(r.applications, qint64(3));
        // ANA's two, and one each for BOGDAN and CORINA, for whom the fixture adds the applicant
        // as the one member.
        QCOMPARE(r.members, qint64(4));
        // Progress moves by one for each application copied, not for each member or row read.
        QCOMPARE(progress.position(), 3);

        // NR_LUNI drops by one but not below zero: 1 becomes 0, 0 stays 0, 4 becomes 3. TOTAL is
        // the new NR_LUNI times CUANTUM, and at zero months the X in CUAJUT is gone and the total
        // is 0. GABRIEL's row is as the fixture wrote it.
        QCOMPARE(monthRows(f), (QStringList{"ANA|APROBAT|0||100|0", "BOGDAN|MODIFICAT|0||80|0",
                                            "CORINA|APROBAT|3|X|50.5|151.5", "GABRIEL|APROBAT|3|X|100|300"}));
        // The month copied from is read, not used up: its own NR_LUNI and totals stay as they
        // were.
        QCOMPARE(monthRows(f, kSource), sourceBefore);
        // new numbers from the counters, in the stored order; the members follow their application
        const sql::Result copies = f.query(QStringLiteral("SELECT NRCRT, SUBSEMN, LUNADEC, NR_CERE, DATACERE "
                                                          "FROM Cereri WHERE LUNACRT = ? AND NRCRT >= ? "
                                                          "ORDER BY NRCRT"),
                                           {f.ctx.workingMonthCode(), nrcrt});
        // The condition on NRCRT leaves GABRIEL out, whose number was given before the counter was
        // read.
        QCOMPARE(copies.rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(copies.rows[i][0].toLongLong(), nrcrt + i);
            QCOMPARE(copies.rows[i][1].toString(), (QStringList{"ANA", "BOGDAN", "CORINA"})[i]);
            QCOMPARE(copies.rows[i][2].toInt(), monthCode(kSource) - 1); // the first month of aid stays
            // The date of the request is carried over from the source, not replaced by the day of
            // the copy.
            QCOMPARE(copies.rows[i][4].toString(), QStringLiteral("2026-11-05"));
        }
        QStringList members;
        for (const QVariantList& m :
             f.query(QStringLiteral("SELECT NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE "
                                    "NROM >= ? ORDER BY NROM"),
                     {nrom})
                 .rows)
            members << QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(m[0].toLongLong() - nrom)
                           .arg(m[1].toLongLong() - nrcrt)
                           .arg(m[2].toString(), m[3].toString())
                           .arg(m[4].toDouble())
                           .arg(m[5].toString());
        QCOMPARE(
            members,
            (QStringList{"0 0 ANA 2800101000001 0 beneficiar", "1 0 ANA COPIL 6100101000001 256 copil",
                         "2 1 BOGDAN 1800101000002 0 beneficiar", "3 2 CORINA 2800101000003 0 beneficiar"}));
        // The counters move on by exactly what was used, 3 and 4, and so again point at the next
        // free numbers.
        QCOMPARE(f.ctx.counters().value(Counters::kNrCrt), nrcrt + 3);
        QCOMPARE(f.ctx.counters().value(Counters::kNrOm), nrom + 4);
        QCOMPARE(f.actions(), QStringList{"Adaugare Cereri din luna 11.2026"});
        QVERIFY(f.scratchFiles().isEmpty());

        // what an independent reader makes of both tables
        QCOMPARE(readWithPythonDbf(f.table("Cereri")).size(), 10);
        const QJsonArray people = readWithPythonDbf(f.table("Oameni"));
        // Nine members to begin with (two each for ANA and DAN, one for each of the other five)
        // and four copied. The last one, CORINA's, shows that the new records were appended at the
        // end.
        QCOMPARE(people.size(), 13);
        QCOMPARE(people.last().toArray().at(2).toString(), QStringLiteral("CORINA"));
    }

    // One match is enough to stop the whole copy: ANA and CORINA could be copied, yet they are
    // left out as well, so the month is never half filled.
    void refusesEverythingForOneApplicantAlreadyThere() {
        ListFixture f;
        f.add({.month = kSource, .name = QStringLiteral("ANA"), .cnp = QStringLiteral("2800101000001")});
        f.add({.month = kSource,
               .name = QStringLiteral("BOGDAN"),
               .cnp = QStringLiteral("1800101000002"),
               .members = {{"BOGDAN", "1800101000002"}, {"BIANCA", "2800101000012", "partener"}}});
        f.add({.month = kSource, .name = QStringLiteral("CORINA"), .cnp = QStringLiteral("2800101000003")});
        // Same CNP under another name: the match goes by CNP. The message below names the
        // applicant as the source month has him, BOGDAN and not BOGDAN B.
        f.add({.name = QStringLiteral("BOGDAN B."), .cnp = QStringLiteral("1800101000002")});
        // Whole files are kept for comparison, because a row written and then marked deleted would
        // escape a query but not a comparison of bytes.
        const QByteArray cereri = fileBytes(f.table("Cereri"));
        const QByteArray oameni = fileBytes(f.table("Oameni"));
        const qint64 nrcrt = f.ctx.counters().value(Counters::kNrCrt);
        const qint64 nrom = f.ctx.counters().value(Counters::kNrOm);

        NullProgress progress;
        const RollOverResult r = rollOver(f.ctx, Month::parse(kSource), progress);
        QCOMPARE(int(r.outcome), int(RollOverResult::Outcome::Duplicates));
        QCOMPARE(r.duplicates, 1);
        QCOMPARE(
            r.message(),
            QStringLiteral("Exista 1 CNP-uri care exista deja!\rDe exemplu: BOGDAN CNP: 1800101000002 !!"));
        QVERIFY(fileBytes(f.table("Cereri")) == cereri);
        QVERIFY(fileBytes(f.table("Oameni")) == oameni);
        // the check comes before any number is taken
        QCOMPARE(f.ctx.counters().value(Counters::kNrCrt), nrcrt);
        QCOMPARE(f.ctx.counters().value(Counters::kNrOm), nrom);
        QVERIFY(f.actions().isEmpty());
        // A refusal must not leave half-made files beside the tables either.
        QVERIFY(f.scratchFiles().isEmpty());
    }

    // The first run creates the very applicants the second one trips over. Both are counted, the
    // example is the first of them, and the month still holds two applications, not four.
    void copyingTheSameMonthTwiceIsRefused() {
        ListFixture f;
        f.add({.month = kSource, .name = QStringLiteral("ANA"), .cnp = QStringLiteral("2800101000001")});
        f.add({.month = kSource, .name = QStringLiteral("BOGDAN"), .cnp = QStringLiteral("1800101000002")});
        NullProgress progress;
        QCOMPARE(int(rollOver(f.ctx, Month::parse(kSource), progress).outcome),
                 int(RollOverResult::Outcome::Copied));
        const RollOverResult again = rollOver(f.ctx, Month::parse(kSource), progress);
        QCOMPARE(int(again.outcome), int(RollOverResult::Outcome::Duplicates));
        QCOMPARE(again.duplicates, 2);
        QCOMPARE(again.exampleName, QStringLiteral("ANA"));
        QCOMPARE(f.count(QStringLiteral("LUNACRT = ?"), {f.ctx.workingMonthCode()}), 2);
    }

    // The last application deleted (its row marked, or packed away) while its members stay; a
    // start re-bases the counters on the live rows. The copy's number is above it all: the copy
    // never takes over the members of another application.
    void copiesAreNumberedAboveDeletedApplicationsAndTheirMembers_data() {
        QTest::addColumn<bool>("packed");
        QTest::newRow("deleted, not packed") << false;
        QTest::newRow("packed, members left behind") << true;
    }
    void copiesAreNumberedAboveDeletedApplicationsAndTheirMembers() {
        QFETCH(bool, packed);
        ListFixture f;
        f.add({.month = kSource, .name = QStringLiteral("ANA"), .cnp = QStringLiteral("2800101000001")});
        // add() returns the application's NRCRT, the number the copy must not be given again.
        const qint64 gone =
            f.add({.month = kSource,
                   .name = QStringLiteral("PLECAT"),
                   .cnp = QStringLiteral("1800101000002"),
                   .members = {{"PLECAT", "1800101000002"}, {"FIU", "5100101000003", "copil"}}});
        // The database is let go while the table is changed directly; reopen() below brings it
        // back with the new contents.
        f.ctx.db.reset();
        {
            dbf::DbfTable cereri = dbf::DbfTable::open(f.table("Cereri"), dbf::DbfTable::Mode::ReadWrite);
            // Records count from 1, so this is PLECAT, the second added. The block closes the
            // table before packFile() rewrites it.
            cereri.markDeleted(2);
        }
        // After packing, the number of PLECAT's application is nowhere in Cereri. It survives just
        // in the NRCRT of the two members left in Oameni, so looking for the highest number in
        // Cereri alone would not be enough.
        if (packed) dbf::DbfTable::packFile(f.table("Cereri"));
        f.t.reopen();
        // With PLECAT's row no longer live, the counter can fall back to a number his members
        // still carry.
        f.ctx.dataStore().rebaseCounters();

        NullProgress progress;
        QCOMPARE(int(rollOver(f.ctx, Month::parse(kSource), progress).outcome),
                 int(RollOverResult::Outcome::Copied));
        const qint64 copy =
            f.scalar(QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT = ?"), {f.ctx.workingMonthCode()})
                .toLongLong();
        QVERIFY2(copy > gone, qPrintable(QStringLiteral("the copy got %1").arg(copy)));
        // If the copy had been given the number of the deleted application, PLECAT and FIU would
        // appear here beside ANA.
        QCOMPARE(f.query(QStringLiteral("SELECT TITULAR FROM Oameni WHERE NRCRT = ?"), {copy}).rows,
                 (QList<QVariantList>{{QStringLiteral("ANA")}}));
    }

    // The members are found through the index of Oameni.NRCRT (a few hundred numbers a statement)
    // when the module holds one the table keeps current, else in one pass over the table: either
    // way the copy appended is, to the byte, the one a plain reading of both tables gives (each
    // application's members in their stored order, wherever they lie; members deleted, orphans
    // and other months' members left), for more applications than one statement looks up.
    void copiesTheMembersAPlainReadingFinds_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("current");
        QTest::newRow("no index") << QStringLiteral("none") << false;
        QTest::newRow("an index, records appended since") << QStringLiteral("appended") << true;
        // The index counts as out of date after any change in place, even though the field changed
        // is VENIT and not the indexed NRCRT. Records appended at the end leave it usable.
        QTest::newRow("an index, a member changed in place since") << QStringLiteral("changed") << false;
    }
    // Builds the tables, brings the index into the wanted state, works out the expected records by
    // a plain scan, and only then runs the copy and compares bytes. The expected records have to
    // be made first, since afterwards the tables contain the copies too.
    void copiesTheMembersAPlainReadingFinds() {
        QFETCH(QString, index);
        QFETCH(bool, current);
        ListFixture f;
        {
            dbf::DbfTable cereri = dbf::DbfTable::open(f.table("Cereri"), dbf::DbfTable::Mode::ReadWrite);
            dbf::DbfTable oameni = dbf::DbfTable::open(f.table("Oameni"), dbf::DbfTable::Mode::ReadWrite);
            const QStringList statuses{"APROBAT", "MODIFICAT", "INCETAT", "RESPINS"};
            QList<QVariantMap> apps;
            QList<QVariantList> people;
            qint64 nrom = 0;
            // A spread that mixes all cases: every fifth application lies in another month, the
            // status follows n % 7 % 4, and n % 4 gives 0 to 3 members. Of the 1300, 594 are in
            // the source month and in force.
            for (qint64 n = 1; n <= 1300; ++n) {
                const QString month = n % 5 == 0 ? QStringLiteral("10.2026") : kSource;
                apps.append(
                    {{QStringLiteral("NRCRT"), n},
                     {QStringLiteral("LUNACRT"), monthCode(month)},
                     {QStringLiteral("SUBSEMN"), QStringLiteral("NUME %1").arg(n)},
                     {QStringLiteral("CNP"), QStringLiteral("18001010%1").arg(n, 5, 10, QLatin1Char('0'))},
                     {QStringLiteral("STATUT"), statuses[int(n % 7 % 4)]},
                     {QStringLiteral("NR_LUNI"), n % 4},
                     {QStringLiteral("CUANTUM"), 10.5 * double(n % 9)}});
                for (qint64 k = 0; k < n % 4; ++k)
                    people.append({++nrom, n, QStringLiteral("MEMBRU %1-%2").arg(n).arg(k), QString(),
                                   1.5 * k, QStringLiteral("adult")});
            }
            // members added later, far from the others of their application; an orphan
            for (qint64 n = 1; n <= 1300; n += 97)
                people.append(
                    {++nrom, n, QStringLiteral("TARZIU %1").arg(n), QString(), 0, QStringLiteral("copil")});
            people.append({++nrom, 4000, QStringLiteral("ORFAN"), QString(), 0, QStringLiteral("adult")});
            for (const QVariantMap& a : apps)
                cereri.append(a);
            oameni.appendRows(people);
            // The table was empty and filled in the order of NROM, so record number and NROM agree
            // here. Every 41st record from the third on is marked deleted and must not be copied.
            for (qint64 r = 3; r <= nrom; r += 41)
                oameni.markDeleted(r);
            // Both starting values lie above every number in the tables, the orphans' 4000 and
            // 4001 and the later NROM 19999 included. The copies therefore begin at exactly 5000
            // and 20000, and the expected bytes can be worked out.
            f.ctx.counters().set(Counters::kNrCrt, 5000);
            f.ctx.counters().set(Counters::kNrOm, 20000);
        }
        if (index != QLatin1String("none")) {
            // the members of one application read, as the members window does
            f.query(QStringLiteral("SELECT TITULAR FROM Oameni WHERE NRCRT = ?"), {1});
            // A second handle on the file changes it behind the back of the open database, which
            // has to notice this by itself.
            dbf::DbfTable other = dbf::DbfTable::open(f.table("Oameni"), dbf::DbfTable::Mode::ReadWrite);
            if (index == QLatin1String("appended"))
                other.append(QVariantList{19999, 4001, QStringLiteral("ALT ORFAN"), QString(), 0,
                                          QStringLiteral("adult")});
            else
                other.update(2, {{QStringLiteral("VENIT"), 99}});
        }
        // Makes sure the intended path is being tested; otherwise all three rows could pass by way
        // of the same one.
        QCOMPARE(f.ctx.db->hasCurrentIndex(QStringLiteral("Oameni"), QStringLiteral("NRCRT")), current);
        // what a plain reading of both files gives: the source's applications in force in stored
        // order, each with its live members in stored order, numbered on from the counters
        dbf::DbfTable cereri = dbf::DbfTable::open(f.table("Cereri"));
        dbf::DbfTable oameni = dbf::DbfTable::open(f.table("Oameni"));
        const qint64 oameniBefore = oameni.recordCount(), cereriBefore = cereri.recordCount();
        QList<qint64> copied;
        for (dbf::RecordScanner s(cereri); s.nextLive();) {
            const QString statut = s.value(cereri.requireField(u"STATUT")).toString();
            if (s.value(cereri.requireField(u"LUNACRT")).toInt() == monthCode(kSource) &&
                statut != QLatin1String("INCETAT") && statut != QLatin1String("RESPINS"))
                copied << s.value(cereri.requireField(u"NRCRT")).toLongLong();
        }
        QVERIFY(copied.size() > 500); // more than one statement of numbers
        QHash<qint64, QList<QByteArray>> members;
        for (dbf::RecordScanner s(oameni); s.nextLive();)
            members[s.value(oameni.requireField(u"NRCRT")).toLongLong()]
                << QByteArray(s.raw(), oameni.recordLength());
        QByteArray expected;
        qint64 nrom = 20000;
        for (qsizetype i = 0; i < copied.size(); ++i)
            for (QByteArray m : members.value(copied[i])) {
                oameni.encode(m.data(), oameni.requireField(u"NROM"), nrom++);
                // The position among the copied applications gives the new NRCRT: the first
                // becomes 5000, the second 5001, whether or not they have members.
                oameni.encode(m.data(), oameni.requireField(u"NRCRT"), 5000 + i);
                expected += m;
            }

        NullProgress progress;
        const RollOverResult r = rollOver(f.ctx, Month::parse(kSource), progress);
        QCOMPARE(int(r.outcome), int(RollOverResult::Outcome::Copied));
        QCOMPARE(r.applications, qint64(copied.size()));
        QCOMPARE(oameni.recordCount(), oameniBefore + expected.size() / oameni.recordLength());
        QByteArray appended(expected.size(), '\0');
        // Records count from 1, so the first one appended is oameniBefore + 1.
        QCOMPARE(oameni.readRecords(oameniBefore + 1, r.members, appended.data()), r.members);
        QVERIFY2(appended == expected, "the members appended differ from a plain reading's");
        QCOMPARE(cereri.recordCount(), cereriBefore + copied.size());
        // First and last copy checked in Cereri: numbering starts at the counter, and the last
        // source application in force comes last. NUME and its number match because each name was
        // built from its NRCRT.
        QCOMPARE(cereri.value(cereriBefore + 1, u"NRCRT").toLongLong(), 5000);
        QCOMPARE(cereri.value(cereriBefore + copied.size(), u"SUBSEMN").toString(),
                 QStringLiteral("NUME %1").arg(copied.last()));
    }

    void refusesWithoutMonths_data() {
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("source");
        QTest::newRow("no working month") << ""
                                          << "11.2026";
        QTest::newRow("source no month text") << "12.2026"
                                              << "11.26";
        QTest::newRow("source empty") << "12.2026"
                                      << "";
    }
    // A text that is no month, such as 11.26 with its short year, ends the same way as an empty
    // one. Both operations must refuse before touching anything, so the one application remains.
    void refusesWithoutMonths() {
        QFETCH(QString, working);
        QFETCH(QString, source);
        ListFixture f(working);
        f.add({.month = kSource, .name = QStringLiteral("ANA")});
        NullProgress progress;
        QCOMPARE(int(rollOver(f.ctx, Month::parse(source), progress).outcome),
                 int(RollOverResult::Outcome::NoMonth));
        QVERIFY(unroll(f.ctx, Month::parse(source), progress).noMonth);
        QCOMPARE(f.count(QStringLiteral("1")), 1);
    }

    // An application goes when it is in the working month and its CNP is also in the chosen month.
    // ANA meets both conditions. BOGDAN is missing from 11.2026, and CORINA's two applications lie
    // in 11.2026 and 10.2026, outside the working month, so these stay.
    void unrollDeletesTheApplicantsAlsoInTheChosenMonthAndOrphans() {
        ListFixture f;
        f.add({.month = kSource, .name = QStringLiteral("ANA"), .cnp = QStringLiteral("2800101000001")});
        f.add({.month = kSource, .name = QStringLiteral("CORINA"), .cnp = QStringLiteral("2800101000003")});
        const qint64 ana =
            f.add({.name = QStringLiteral("ANA"),
                   .cnp = QStringLiteral("2800101000001"),
                   .members = {{"ANA", "2800101000001"}, {"ANDREI", "5100101000001", "copil"}}});
        const qint64 bogdan =
            f.add({.name = QStringLiteral("BOGDAN"), .cnp = QStringLiteral("1800101000002")});
        f.add({.month = QStringLiteral("10.2026"),
               .name = QStringLiteral("CORINA"),
               .cnp = QStringLiteral("2800101000003")});
        // An orphan from the start, not made by this unroll: the clean-up takes every member
        // without an application, not just those of the applications it deletes.
        f.addOrphan(9999, QStringLiteral("FARA CERERE"));
        NullProgress progress;
        const UnrollResult r = unroll(f.ctx, Month::parse(kSource), progress);
        QCOMPARE(r.applications, qint64(1));
        QCOMPARE(r.members, qint64(3)); // ANA's two and the orphan
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {ana}), 0);
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {bogdan}), 1);
        // The chosen month serves for comparison and loses nothing: ANA and CORINA are both still
        // in it.
        QCOMPARE(f.count(QStringLiteral("LUNACRT = ?"), {monthCode(kSource)}), 2);
        QCOMPARE(f.count(QStringLiteral("CNP = '2800101000003'")), 2);
        QCOMPARE(f.count(QStringLiteral("NRCRT = ? OR NRCRT = 9999"), {ana}, QStringLiteral("Oameni")), 0);
        // Seven members less three: one each for ANA and CORINA in 11.2026, BOGDAN, and CORINA in
        // 10.2026.
        QCOMPARE(f.count(QStringLiteral("1"), {}, QStringLiteral("Oameni")), 4);
        QCOMPARE(f.actions(), QStringList{"Stergere Cereri care sunt si in luna 11.2026"});
        QVERIFY(f.scratchFiles().isEmpty());
        QCOMPARE(readWithPythonDbf(f.table("Oameni")).size(), 4);
    }
};

QTEST_GUILESS_MAIN(RollOverTest)
#include "RollOverTest.moc"
