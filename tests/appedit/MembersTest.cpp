// Household members: the recount by age at the application date, the duplicate-code check among
// the working month's applications, the proposals of "Adauga membru", and the writes into the
// scratch table and Oameni.dbf.

#include "Desk.h"

#include "register/Members.h"

#include <QTest>

using namespace fx;
using namespace fx::test;

// Checks the household rules in two layers. The recount and the member proposals run on values in
// memory, with rows supplied by the matching _data slot, while the duplicate search and the writes
// run against a Desk that each test creates for itself. Database cases store applications through
// put, go through the functions under test, and read the result back with membersOf or a count.
class MembersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recountByAge_data() {
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<int>("copii14");
        QTest::addColumn<int>("copii18");
        // the application date is 15.03.2026
        QTest::newRow("adult") << cnpBorn(1980, 1, 1) << 0 << 0;
        QTest::newRow("exactly 18: a child of 14 to 18") << cnpBorn(2008, 3, 15) << 0 << 1;
        QTest::newRow("18 and a day: adult") << cnpBorn(2008, 3, 14) << 0 << 0;
        QTest::newRow("15") << cnpBorn(2011, 1, 1) << 0 << 1;
        // A child moves to copii18 on the 14th birthday itself: 15.03.2012 to 15.03.2026 is
        // exactly 14 years, so copii14 holds only those still under 14.
        QTest::newRow("exactly 14: counts with the older children") << cnpBorn(2012, 3, 15) << 0 << 1;
        QTest::newRow("a day short of 14") << cnpBorn(2012, 3, 16) << 1 << 0;
        QTest::newRow("born on the application day") << cnpBorn(2026, 3, 15) << 1 << 0;
        QTest::newRow("no code: adult") << QString() << 0 << 0;
        QTest::newRow("code too short for a date: adult") << QStringLiteral("50803") << 0 << 0;
    }
    void recountByAge() {
        QFETCH(QString, cnp);
        QFETCH(int, copii14);
        QFETCH(int, copii18);
        // The first member is 50 on the application date and adds to neither child count, so both
        // counts come from the row's own code. The incomes 1200.5 and 0.25 must add up to 1200.75,
        // which shows that fractions survive the sum.
        const QList<Member> household{member("POP ION", cnpBorn(1975, 6, 1), 1200.5, "beneficiar"),
                                      member("POP X", cnp, 0.25, "copil")};
        const HouseholdCount c = countHousehold(household, QDate(2026, 3, 15));
        QCOMPARE(c.members, 2);
        QCOMPARE(c.income, 1200.75);
        QCOMPARE(c.copii14, copii14);
        QCOMPARE(c.copii18, copii18);
    }

    void proposals_data() {
        QTest::addColumn<QString>("applicant");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("titular");
        QTest::addColumn<QString>("cnp");
        QTest::newRow("first member is the applicant")
            << QStringLiteral("  POP   ION ") << true << QStringLiteral("POP ION")
            << QStringLiteral("1700304120011");
        // The family name is the text up to and including the first blank, so "POP ION MARIN"
        // gives "POP ". The code stays empty because it belongs to the applicant, who is proposed
        // only for an empty household.
        QTest::newRow("then the family name")
            << QStringLiteral("POP ION MARIN") << false << QStringLiteral("POP ") << QString();
        QTest::newRow("a name without a blank proposes nothing")
            << QStringLiteral("POP") << false << QString() << QString();
    }
    void proposals() {
        QFETCH(QString, applicant);
        QFETCH(bool, empty);
        QFETCH(QString, titular);
        QFETCH(QString, cnp);
        const Member m = proposedMember(applicant, QStringLiteral("1700304120011"), empty);
        QCOMPARE(m.titular, titular);
        QCOMPARE(m.cnp, cnp);
        QCOMPARE(m.calitate, QStringLiteral("beneficiar"));
        QCOMPARE(m.venit, 0.0);
    }

    // A code used by a member of an application of the working month is found, with that
    // application's number and date; the member being changed and other months are left out.
    void duplicateCodeAmongTheMonth() {
        Desk d;
        const QString shared = cnpBorn(1990, 2, 2, 7);
        const QString other = cnpBorn(1991, 2, 2, 8);
        // Month codes are year * 12 + month - 1, so this is December 2025. It holds the shared
        // code too, and the clash found below must still name number 31, not 30.
        d.put(d.sample(cnpBorn(1960, 1, 1), 30), {member("A", shared, 0, "adult")}, 2025 * 12 + 11);
        const qint64 n = d.put(d.sample(cnpBorn(1961, 1, 1), 31),
                               {member("B", shared, 0, "copil"), member("C", other, 0, "adult")});
        const QList<Member> ms = membersOf(*d.ctx.db, QStringLiteral("Oameni"), n);
        QCOMPARE(ms.size(), 2);
        const int month = d.ctx.workingMonthCode();

        const auto clash = memberCodeInUse(*d.ctx.db, month, shared);
        QVERIFY(clash);
        QCOMPARE(memberClashText(*clash), QStringLiteral("CNP existent la Membru, cererea nr.31/10.01.2026"));
        // The last argument excludes one row by its NROM. Row B is the month's only holder of the
        // shared code, so changing B without touching its code raises no clash.
        QVERIFY(!memberCodeInUse(*d.ctx.db, month, shared, ms[0].nrom)); // its own row
        QVERIFY(memberCodeInUse(*d.ctx.db, month, other, ms[0].nrom));   // another member's code
        QVERIFY(!memberCodeInUse(*d.ctx.db, month - 1, other));          // another month
        QVERIFY(!memberCodeInUse(*d.ctx.db, month, cnpBorn(1999, 9, 9)));
    }

    // Add, change and delete write at once, with bound values, into whichever table is shown.
    void writesIntoEitherTable() {
        Desk d;
        const qint64 n = d.put(d.sample(cnpBorn(1960, 1, 1), 30));
        const QString scratch = attachScratchMembers(
            *d.ctx.db, scratchFile(d.ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf")));
        // The same steps run on both tables. Scratch rows carry kNewApplication as their NRCRT,
        // since their application has no stored row yet.
        for (const auto& [table, nrcrt] :
             {std::pair{QStringLiteral("Oameni"), n}, std::pair{scratch, kNewApplication}}) {
            Counters c = d.counters();
            // Storing tidies the values: upper case, double quotes dropped, repeated blanks
            // reduced to one and income rounded to two decimals, 10.556 becoming 10.56. The
            // apostrophe must survive.
            const qint64 a = addMember(*d.ctx.db, table, c, nrcrt,
                                       member("o'brien  \"x\"", cnpBorn(1990, 1, 1), 10.556, "adult"));
            const qint64 b =
                addMember(*d.ctx.db, table, c, nrcrt, member("b", cnpBorn(1991, 1, 1), 1, "copil"));
            // The t with comma below is stored as the cedilla letter, the form that Windows-1250
            // has.
            QVERIFY(changeMember(*d.ctx.db, table, b, member("țuțu", cnpBorn(1992, 1, 1), 2, "partener")));
            QList<Member> ms = membersOf(*d.ctx.db, table, nrcrt);
            QCOMPARE(ms.size(), 2);
            QCOMPARE(ms[0].titular, QStringLiteral("O'BRIEN X"));
            QCOMPARE(ms[0].venit, 10.56);
            QCOMPARE(ms[1].titular, QStringLiteral("ŢUŢU"));
            QCOMPARE(ms[1].calitate, QStringLiteral("partener"));
            QVERIFY(deleteMember(*d.ctx.db, table, a));
            // Deleting a row that is already gone reports false.
            QVERIFY(!deleteMember(*d.ctx.db, table, a));
            QCOMPARE(membersOf(*d.ctx.db, table, nrcrt).size(), 1);
        }
        // Two adds and one delete leave one row from the Oameni pass; the scratch pass must not
        // add to it.
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 1);
    }
};

QTEST_GUILESS_MAIN(MembersTest)
#include "MembersTest.moc"
