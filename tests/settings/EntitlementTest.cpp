/*
 * Checks how a household's income, shared among its members, becomes a heating aid amount, then a
 * total over several months, and which supplements go with it. Qt Test runs a slot once for each
 * row that the slot of the same name ending in _data has filled. The class has no fields, and a
 * slot that needs settings builds its own SettingsRecord, so a limit or amount changed in one slot
 * never reaches another. Default settings serve the limit and record checks; the others set the
 * values they depend on.
 */
#include "register/Entitlement.h"
#include "store/SettingsRecord.h"

#include <QTest>

using namespace fx;

// Lets a Supplements value travel as a test table column; the macro has to stand outside any
// namespace, with the full type name.
Q_DECLARE_METATYPE(fx::Supplements)

class EntitlementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every limit of the default table: exactly on it, and one ban (0.01 lei of total income)
    // above it, for a household of two and for a person living alone.
    void aidAtAndAroundEveryLimit_data() {
        QTest::addColumn<int>("members");
        QTest::addColumn<double>("income");
        QTest::addColumn<int>("aid");
        const SettingsRecord s;
        for (int i = 0; i < 10; ++i) {
            // Just above a limit the next row's amount applies. After the tenth row a household
            // gets nothing, while a person alone still has the eleventh row, cu[10].
            const int next = i < 9 ? int(s.cu[i + 1]) : 0;
            const QByteArray lim = "Lim" + QByteArray::number(i + 1);
            QTest::newRow(lim + " exactly, two members") << 2 << 2 * s.lim[i] << int(s.cu[i]);
            // One ban on the total is only half a ban per member here, so rounding the share to
            // whole bani before comparing could hide the excess.
            QTest::newRow(lim + " + 1 ban, two members") << 2 << 2 * s.lim[i] + 0.01 << next;
            QTest::newRow(lim + " exactly, alone") << 1 << s.lim[i] << int(s.cu[i]);
            QTest::newRow(lim + " + 1 ban, alone") << 1 << s.lim[i] + 0.01 << (i < 9 ? next : int(s.cu[10]));
        }
        // Literal numbers from here on pin the default table itself; the loop above would follow
        // any change to it.
        QTest::newRow("Lim11 exactly, alone") << 1 << 2053.0 << 25;
        QTest::newRow("Lim11 + 1 ban, alone") << 1 << 2053.01 << 0;
        QTest::newRow("1500 alone") << 1 << 1500.0 << 25;
        QTest::newRow("1500 each, two members") << 2 << 3000.0 << 0;
        QTest::newRow("above Lim11, five members") << 5 << 5 * 2100.0 << 0;
        QTest::newRow("1386 each, three members") << 3 << 4158.0 << 25;
        // 600.01 / 3 is 200.0033, just over the 200 of the first row, so the aid drops from 250 to
        // 225.
        QTest::newRow("a third of a ban above Lim1") << 3 << 600.01 << 225;
        QTest::newRow("zero income") << 4 << 0.0 << 250;
        QTest::newRow("zero income, alone") << 1 << 0.0 << 250;
        QTest::newRow("no members") << 0 << 500.0 << 0;
        QTest::newRow("negative members") << -2 << 500.0 << 0;
    }
    void aidAtAndAroundEveryLimit() {
        QFETCH(int, members);
        QFETCH(double, income);
        QFETCH(int, aid);
        const SettingsRecord s;
        QCOMPARE(CuantumDupaVenit(members, true, income, s), aid);
        QCOMPARE(CuantumDupaVenit(members, false, income, s), 0);
        // The overload taking income per member must agree with the one taking the total; the
        // guard avoids dividing by zero or by a negative count.
        if (members > 0) QCOMPARE(CuantumDupaVenit(income / members, members == 1, s), aid);
    }

    void aidFollowsTheTableOfTheSettings() {
        SettingsRecord s;
        s.cu[9] = 25.7;
        // 2700 / 2 is 1350, which falls in the tenth row, index 9.
        QCOMPARE(CuantumDupaVenit(2, true, 2700.0, s), 25); // fraction dropped
        // 300.3 / 3 is 100.1 exactly; the floating quotient lands just above the limit
        s.lim[0] = 100.1;
        // Any slack in the comparison must stay below a third of a ban: 300.31 / 3 is 100.1033 and
        // already belongs to the next row.
        QCOMPARE(CuantumDupaVenit(3, true, 300.3, s), 250);
        QCOMPARE(CuantumDupaVenit(3, true, 300.31, s), 225);
        s.lim[10] = 1000; // the limit for a person alone below the limit of row 10
        // 1200 would fit the tenth row, since 1386 each still earns aid, but a person alone is
        // also held to lim[10].
        QCOMPARE(CuantumDupaVenit(1, true, 1200.0, s), 0);
    }

    void incomePerMember_data() {
        QTest::addColumn<double>("income");
        QTest::addColumn<int>("members");
        QTest::addColumn<double>("perMember");
        QTest::newRow("exact") << 640.0 << 2 << 320.0;
        QTest::newRow("thirds down") << 1000.0 << 3 << 333.3333;
        QTest::newRow("thirds up") << 2000.0 << 3 << 666.6667;
        QTest::newRow("half at the fifth decimal") << 0.01 << 16 << 0.0006; // 0.000625
        QTest::newRow("cents") << 1234.56 << 7 << 176.3657;
        QTest::newRow("no members") << 500.0 << 0 << 0.0;
    }
    void incomePerMember() {
        QFETCH(double, income);
        QFETCH(int, members);
        QFETCH(double, perMember);
        // The fx:: prefix is needed because the slot of the same name hides the function inside
        // this class.
        QCOMPARE(fx::incomePerMember(income, members), perMember);
    }

    void amountsOfARecord_data() {
        QTest::addColumn<int>("members");
        QTest::addColumn<double>("income");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("heatingAid");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("cuantum");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("supplementsKept");
        QTest::newRow("approved, on Lim2")
            << 2 << 640.0 << "APROBAT" << true << 5 << 225 << qint64(1125) << true;
        QTest::newRow("modified") << 4 << 1200.0 << "MODIFICAT" << true << 3 << 225 << qint64(675) << true;
        // Zero aid, whether unticked or over the limits, leaves the supplements alone; only the
        // ceased and rejected rows expect them cleared.
        QTest::newRow("no heating aid ticked")
            << 4 << 1200.0 << "APROBAT" << false << 5 << 0 << qint64(0) << true;
        QTest::newRow("ceased") << 4 << 1200.0 << "INCETAT" << true << 5 << 0 << qint64(0) << false;
        QTest::newRow("rejected") << 4 << 1200.0 << "RESPINS" << true << 5 << 0 << qint64(0) << false;
        QTest::newRow("above the limits") << 2 << 3000.0 << "APROBAT" << true << 5 << 0 << qint64(0) << true;
    }
    void amountsOfARecord() {
        QFETCH(int, members);
        QFETCH(double, income);
        QFETCH(QString, status);
        QFETCH(bool, heatingAid);
        QFETCH(int, months);
        QFETCH(int, cuantum);
        QFETCH(qint64, total);
        QFETCH(bool, supplementsKept);
        // The order is solid fuel, gas, electricity, then the source paid at indT. Their sum of
        // 100 stays out of the total: 225 * 5 is 1125.
        const Supplements chosen{20, 10, 70, 0};
        const RecordAmounts a =
            amountsOfRecord({members, income, status, heatingAid, months, chosen}, SettingsRecord());
        QCOMPARE(a.venitm, income / members);
        QCOMPARE(a.cuantum, cuantum);
        // The months are kept even where the status brings the total to zero.
        QCOMPARE(a.nrLuni, months);
        QCOMPARE(a.total, total);
        QCOMPARE(a.supplements, supplementsKept ? chosen : Supplements{});
    }

    void supplementsAtCurrentAmounts_data() {
        QTest::addColumn<Supplements>("stored");
        QTest::addColumn<Supplements>("now");
        // current amounts: IndL 21, IndG 11, IndT 12, IndE 33, IndE2 77
        QTest::newRow("electricity alone") << Supplements{0, 0, 70, 0} << Supplements{0, 0, 77, 0};
        // The stored figure only tells that electricity was chosen; being the sole source is what
        // selects indE2, so 30 becomes 77 just as 70 does.
        QTest::newRow("electricity alone at the lower amount")
            << Supplements{0, 0, 30, 0} << Supplements{0, 0, 77, 0};
        // A second source moves electricity to indE, so the stored 70 becomes 33.
        QTest::newRow("electricity with gas") << Supplements{0, 10, 70, 0} << Supplements{0, 11, 33, 0};
        QTest::newRow("every source") << Supplements{20, 10, 30, 10} << Supplements{21, 11, 33, 12};
        QTest::newRow("none") << Supplements{} << Supplements{};
        QTest::newRow("solid fuel only") << Supplements{20, 0, 0, 0} << Supplements{21, 0, 0, 0};
    }
    void supplementsAtCurrentAmounts() {
        QFETCH(Supplements, stored);
        QFETCH(Supplements, now);
        SettingsRecord s;
        s.indL = 21;
        s.indG = 11;
        s.indT = 12;
        s.indE = 33;
        s.indE2 = 77;
        QCOMPARE(fx::supplementsAtCurrentAmounts(stored, s), now);
    }

    void shownAmountRoundsHalfUp() {
        QCOMPARE(shownAmount(10.5), qint64(11));
        QCOMPARE(shownAmount(10.49), qint64(10));
        // Display rounds 25.7 up to 26, whereas the aid calculation drops the fraction and gives
        // 25.
        QCOMPARE(shownAmount(25.7), qint64(26));
        QCOMPARE(shownAmount(0), qint64(0));
    }
};

QTEST_GUILESS_MAIN(EntitlementTest)
#include "EntitlementTest.moc"
