// The application list's query, search and sort, and the changes it makes: deleting an
// application, the date of a range, the months of aid, the persons file.

#include "ListFixture.h"

#include "base/Cp1250.h"
#include "base/Error.h"
#include "base/Progress.h"
#include "register/ApplicationList.h"
#include "register/ListOperations.h"
#include "register/PersonsFile.h"
#include "store/dbf/Transaction.h"

#include <QFileInfo>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

// The names in the list's current order and only the rows its search lets through, so one
// comparison checks both filtering and sorting.
QStringList names(const ApplicationList& list) {
    QStringList out;
    for (int r = 0; r < list.count(); ++r)
        out << list.value(r, u"SUBSEMN").toString();
    return out;
}

// The month is part of the lookup because application numbers repeat from month to month. The date
// comes back as ISO text such as 2026-11-05.
QString dateOf(ListFixture& f, qint64 nrCere, const QString& month = QStringLiteral("12.2026")) {
    return f
        .scalar(QStringLiteral("SELECT DATACERE FROM Cereri WHERE NR_CERE = ? AND LUNACRT = ?"),
                {nrCere, monthCode(month)})
        .toString();
}

// The working month's applications in every state the months of aid and the date treat apart,
// scattered among another month's: approved, modified, ceased, rejected, without a status, with
// and without the aid, a blank amount, one deleted.
void mixedMonth(ListFixture& f) {
    // The remainders use different divisors so that status, months, amount and aid mix in many
    // combinations. Of the 40 rows, the 10 with i % 4 == 3 go to November, and number 17, a
    // December row, is deleted. That leaves 29 live rows in the working month, the count the
    // comparison test expects. Application numbers run from 100 to 124, with 100 to 114 used
    // twice, so a range can catch several rows under one number.
    const QStringList statuses{"APROBAT", "MODIFICAT", "INCETAT", "RESPINS", ""};
    QList<qint64> blank, deleted;
    for (int i = 0; i < 40; ++i) {
        const qint64 n = f.add({.month = i % 4 == 3 ? QStringLiteral("11.2026") : QStringLiteral("12.2026"),
                                .name = QStringLiteral("NUME %1").arg(i),
                                .statut = statuses[i % statuses.size()],
                                .nrLuni = i % 6,
                                .cuantum = i % 7 == 0 ? 0 : 12.5 * i,
                                .cuajut = i % 3 != 0,
                                .nrCere = 100 + i % 25});
        if (i % 11 == 5) blank << n;
        if (i == 17) deleted << n;
    }
    // Done after the adding, since add() writes an amount on every row. The NRCRT serves as the
    // record number here, which holds because the fixture numbers from 1 and appends one row per
    // application.
    dbf::DbfTable cereri = dbf::DbfTable::open(f.table("Cereri"), dbf::DbfTable::Mode::ReadWrite);
    // A null value leaves the amount blank, which is not the same as the zero amounts above: a
    // product with a blank must be brought to 0 when TOTAL is worked out.
    for (qint64 n : blank)
        cereri.update(n, {{QStringLiteral("CUANTUM"), QVariant()}});
    for (qint64 n : deleted)
        cereri.markDeleted(n);
}

// The months of aid as the list wrote them before the records were written together: one UPDATE
// a row, all in one change of the table.
void monthsOfAidARowAtATime(AppContext& ctx, int months) {
    // This is the reference for the byte comparison, so its rules must match those of
    // changeMonthsOfAid. The rows are read before the first update and taken in record order.
    sql::Database& db = *ctx.db;
    dbf::Transaction tx(ctx.folders.data, QStringLiteral("Modificare Numar luni."));
    tx.table(ctx.tablePath(QStringLiteral("Cereri")));
    const sql::Result rows =
        db.query(QStringLiteral("SELECT rowid, STATUT FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"),
                 {ctx.workingMonthCode()});
    for (const QVariantList& row : rows.rows) {
        const QString statut = row[1].toString();
        // Only approved and modified applications get their aid mark set, or cleared when months
        // is 0; the others keep the mark they have. TOTAL and NR_LUNI change for all of them. With
        // 3 months an amount of 50 gives 150 and a blank amount gives 0.
        if (statut == QLatin1String("APROBAT") || statut == QLatin1String("MODIFICAT"))
            db.exec(
                QStringLiteral("UPDATE Cereri SET CUAJUT = ?, TOTAL = ? * COALESCE(CUANTUM, 0), NR_LUNI = ? "
                               "WHERE rowid = ?"),
                {months != 0 ? QStringLiteral("X") : QString(), months, months, row[0]});
        else
            db.exec(QStringLiteral(
                        "UPDATE Cereri SET TOTAL = ? * COALESCE(CUANTUM, 0), NR_LUNI = ? WHERE rowid = ?"),
                    {months, months, row[0]});
    }
    // One commit after the whole loop makes the updates a single change of the table, which the
    // comparison of the header's change counter depends on.
    tx.commit();
}

// Reads the file from disk rather than through the context, so the comparison sees what was really
// written. A file that cannot be opened gives an empty array.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test builds its own ListFixture, with a temporary folder, fixed clock and working month
// 12.2026, so no rows, counters or log lines pass from one test to another and they can run in any
// order.
class ListLogicTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected names are in list order, not in the order they were added. A typed text matches
    // from the beginning of the name, regardless of case and of the two ways to write Ş and Ţ.
    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"IONESCU ELENA", "POP ION",    "POPA MARIA",    "POPESCU ION",
                              "popovici dan",  "ŞERBAN ANA", "ŢURCANU VASILE"};
        QTest::newRow("all") << "" << all;
        QTest::newRow("beginning") << "POP"
                                   << QStringList{"POP ION", "POPA MARIA", "POPESCU ION", "popovici dan"};
        QTest::newRow("small letters") << "popa" << QStringList{"POPA MARIA"};
        // The blank at the end is part of the search: "POP " leaves out POPA MARIA and POPESCU
        // ION, which "POP" finds.
        QTest::newRow("a blank it ends with") << "POP " << QStringList{"POP ION"};
        // Blanks in front are dropped, unlike one at the end, so "  ion" finds IONESCU ELENA.
        QTest::newRow("blanks around") << "  ion" << QStringList{"IONESCU ELENA"};
        // Keyboards may give the comma-below letters while the table holds the cedilla ones, so
        // the typed text has to be folded before it is compared.
        QTest::newRow("comma below") << "ȘERBAN" << QStringList{"ŞERBAN ANA"};
        QTest::newRow("small comma below") << "ț" << QStringList{"ŢURCANU VASILE"};
        QTest::newRow("small cedilla") << "şer" << QStringList{"ŞERBAN ANA"};
        // ION stands inside POP ION and POPESCU ION too, yet neither is found, because only the
        // beginning of the name counts.
        QTest::newRow("inside the name") << "ION" << QStringList{"IONESCU ELENA"};
        QTest::newRow("none") << "X" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        ListFixture f;
        // Added out of alphabetical order, so the expected lists also prove that the result was
        // sorted.
        for (const char* n : {"POPESCU ION", "ŞERBAN ANA", "POP ION", "IONESCU ELENA", "ŢURCANU VASILE",
                              "POPA MARIA", "popovici dan"})
            f.add({.name = QString::fromUtf8(n), .cnp = QStringLiteral("1800101000000")});
        f.add({.month = QStringLiteral("11.2026"), .name = QStringLiteral("POPOVICI ANA")}); // another month
        ApplicationList list;
        list.open(*f.ctx.db, f.ctx.workingMonthCode());
        list.setSearch(typed);
        QCOMPARE(names(list), expected);
        QCOMPARE(list.count(), int(expected.size()));
        // The total ignores the search but not the month: seven December rows, without the
        // November one, even when the search finds none.
        QCOMPARE(list.totalCount(), 7);
    }

    // The search is set before there is a list to filter, and open() has to apply it. The later
    // row appears only after reread(), still filtered by POP; clearing the search then shows all
    // three rows without another read.
    void theSearchStaysWhileTheListIsRead() {
        ListFixture f;
        f.add({.name = QStringLiteral("POP ION")});
        f.add({.name = QStringLiteral("RADU ANA")});
        ApplicationList list;
        list.setSearch(QStringLiteral("POP"));
        list.open(*f.ctx.db, f.ctx.workingMonthCode());
        QCOMPARE(names(list), QStringList{"POP ION"});
        f.add({.name = QStringLiteral("POPA DAN")});
        list.reread();
        QCOMPARE(names(list), (QStringList{"POP ION", "POPA DAN"}));
        list.setSearch(QString());
        QCOMPARE(list.count(), 3);
    }

    void namesFollowTheRomanianAlphabet() {
        // The order to keep: Ă and Â follow A, Î follows I, Ş follows S and Ţ follows T as letters
        // of their own, so SZABO comes before ŞERBAN. Case does not count, which puts "ana" first.
        // A blank sorts before a digit and a digit before a letter: POP ION, POP2, POPA.
        const QStringList sorted{"ana",     "BARBU",  "BĂLAN",   "BÂRSAN",  "CĂPRARU", "CIOBANU", "ILIE",
                                 "IONESCU", "ÎNCEU",  "POP ION", "POP2",    "POPA",    "STAN",    "SZABO",
                                 "ŞERBAN",  "ȘTEFAN", "TUDOR",   "ȚURCANU", "ZAMFIR"};
        ListFixture f;
        QStringList shuffled = sorted;
        // Reversed and with two names swapped, so that neither the order of adding nor its exact
        // reverse would pass for the sorted one.
        std::reverse(shuffled.begin(), shuffled.end());
        std::swap(shuffled[3], shuffled[11]);
        for (const QString& n : shuffled)
            f.add({.name = n});
        ApplicationList list;
        list.open(*f.ctx.db, f.ctx.workingMonthCode());
        QStringList stored; // the table holds the cedilla letters
        for (const QString& n : sorted)
            stored << cp1250::foldCommaBelow(n);
        // Both spellings of Ş sort as the same letter, so ŞERBAN and ȘTEFAN stand together
        // although they were typed differently.
        QCOMPARE(names(list), stored);
    }

    void sortsByAColumnUntilOpenedAgain() {
        ListFixture f;
        // The names are in alphabetical order and the amounts are not, so the default order and
        // the order by amount cannot be confused. Two amounts are equal to test the tie.
        const qint64 a = f.add({.name = QStringLiteral("ANA"), .cuantum = 200});
        const qint64 b = f.add({.name = QStringLiteral("BOGDAN"), .cuantum = 50});
        const qint64 c = f.add({.name = QStringLiteral("CORINA"), .cuantum = 200});
        const qint64 d = f.add({.name = QStringLiteral("DAN"), .cuantum = 0});
        ApplicationList list;
        list.open(*f.ctx.db, f.ctx.workingMonthCode());
        // Rows are identified by NRCRT, which stays the same however the list is sorted.
        auto order = [&] {
            QList<qint64> out;
            for (int r = 0; r < list.count(); ++r)
                out << list.nrcrt(r);
            return out;
        };
        QCOMPARE(order(), (QList<qint64>{a, b, c, d}));
        QVERIFY(list.sortBy(QStringLiteral("CUANTUM")));
        QCOMPARE(order(), (QList<qint64>{d, b, a, c})); // equal amounts by NRCRT
        // The row number follows the current order: c is third by name, row 2, but last by amount,
        // row 3.
        QCOMPARE(list.rowOf(c), 3);
        // the calculated month and names that are no column do not sort, and change nothing
        QVERIFY(!list.sortBy(QStringLiteral("LUNADECLS")));
        // The text would add a second sort key if it were put between quotes in the statement as
        // it stands; it is refused because the whole of it is not a column name.
        QVERIFY(!list.sortBy(QStringLiteral("CUANTUM\" DESC, \"SUBSEMN")));
        QVERIFY(!list.sortBy(QStringLiteral("NOPE")));
        QCOMPARE(list.orderColumn(), QStringLiteral("CUANTUM"));
        // Rereading keeps the chosen column, while opening goes back to the order by name. Code
        // that only wants fresh rows should therefore reread.
        list.reread();
        QCOMPARE(order(), (QList<qint64>{d, b, a, c}));
        list.open(*f.ctx.db, f.ctx.workingMonthCode());
        QCOMPARE(order(), (QList<qint64>{a, b, c, d}));
        // the first month of aid as month text
        QCOMPARE(list.value(0, u"LUNADECLS").toString(), QStringLiteral("11.2026"));
    }

    // A second application with its own member stays in the tables to show that only the rows of
    // the given NRCRT go.
    void deletesTheApplicationWithItsMembersAndDocuments() {
        ListFixture f;
        const qint64 keep =
            f.add({.name = QStringLiteral("RADU ANA"), .members = {{"RADU ANA", "2800101000001"}}});
        const qint64 gone =
            f.add({.name = QStringLiteral("POP ION"),
                   .nrCere = 17,
                   .members = {{"POP ION", "1800101000002"}, {"POP MARIA", "2800101000003", "partener"}}});
        const QString data = f.ctx.folders.data + QLatin1Char('/');
        const QString n = QString::number(gone);
        // With NRCRT 2 the files are A2.rtf, c2.RTF, CS2.rtf and A20.rtf. The first three belong
        // to the application, whatever the case of their letters. The last only begins with the
        // same digits and must stay, so the number has to match as a whole.
        for (const QString& doc : {QStringLiteral("A") + n + ".rtf", QStringLiteral("c") + n + ".RTF",
                                   QStringLiteral("CS") + n + ".rtf", QStringLiteral("A") + n + "0.rtf"}) {
            QFile file(data + doc);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const DeletedApplication d = deleteApplication(f.ctx, gone);
        QVERIFY(d.found);
        QVERIFY(d.documentsLeft.isEmpty());
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {gone}), 0);
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {gone}, QStringLiteral("Oameni")), 0);
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {keep}, QStringLiteral("Oameni")), 1);
        QCOMPARE(QDir(data).entryList({QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files),
                 QStringList{QStringLiteral("A") + n + "0.rtf"});
        // The log names the application by NR_CERE and date, 17/05.11.2026, not by its NRCRT, so
        // the line still means something once the row is gone.
        QCOMPARE(f.actions(), QStringList{QStringLiteral("Stergere Cerere 17/05.11.2026 - POP ION")});
        // Deleting the same number again is no error: it reports that nothing was found and adds
        // no second log line.
        QVERIFY(!deleteApplication(f.ctx, gone).found);
        QCOMPARE(f.actions().size(), 1);
    }

    // The members' table fails under the deletion (damaged here): the application stays with its
    // members, never one without the other, and with its documents; nothing is logged.
    void deletionFailingOnTheMembersLeavesTheApplication() {
        ListFixture f;
        const qint64 n =
            f.add({.name = QStringLiteral("POP ION"), .members = {{"POP ION", "1800101000002"}}});
        const QString document = f.ctx.folders.data + QStringLiteral("/A") + QString::number(n) + ".rtf";
        QFile doc(document);
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();
        // Taken before the damage, so the comparison at the end shows exactly whether the failed
        // deletion logged something.
        const QStringList logged = f.actions();
        QFile oameni(f.table("Oameni"));
        QVERIFY(oameni.open(QIODevice::ReadWrite));
        // The first byte of a dBase file tells its version, and overwriting it makes the table
        // unreadable while its rows stay intact. The byte is kept so that it can be put back.
        const QByteArray version = oameni.read(1);
        QVERIFY(oameni.seek(0) && oameni.write("\xA0", 1) == 1);
        oameni.close();
        QVERIFY_THROWS_EXCEPTION(Error, deleteApplication(f.ctx, n));
        // Restored before the checks, because counting the members needs a readable table. Opening
        // for reading and writing does not cut the file and starts at position 0, so one byte
        // written is enough.
        QVERIFY(oameni.open(QIODevice::ReadWrite));
        QVERIFY(oameni.write(version) == 1);
        oameni.close();
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {n}), 1);
        QCOMPARE(f.count(QStringLiteral("NRCRT = ?"), {n}, QStringLiteral("Oameni")), 1);
        QVERIFY(QFileInfo::exists(document));
        QCOMPARE(f.actions(), logged);
    }

    // Both ends of the range belong to it: 2 to 4 changes three applications. The cases with an
    // empty list and an outcome other than Done must leave every date alone.
    void setsTheDateOfARange_data() {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QList<qint64>>("changed");
        QTest::newRow("5 to 3") << qint64(5) << qint64(3) << int(DateRange::Outcome::LastBeforeFirst)
                                << QList<qint64>{};
        QTest::newRow("3 to 3") << qint64(3) << qint64(3) << int(DateRange::Outcome::Done)
                                << QList<qint64>{3};
        QTest::newRow("2 to 4") << qint64(2) << qint64(4) << int(DateRange::Outcome::Done)
                                << QList<qint64>{2, 3, 4};
        QTest::newRow("first 0") << qint64(0) << qint64(3) << int(DateRange::Outcome::FirstIsZero)
                                 << QList<qint64>{};
        // The range 2 to 0 also ends before it begins, but the zero has to be reported, so zeros
        // are checked ahead of the order of the two numbers.
        QTest::newRow("last 0") << qint64(2) << qint64(0) << int(DateRange::Outcome::LastIsZero)
                                << QList<qint64>{};
        // A range that holds no application still counts as done, with 0 changed.
        QTest::newRow("none there") << qint64(8) << qint64(9) << int(DateRange::Outcome::Done)
                                    << QList<qint64>{};
    }
    void setsTheDateOfARange() {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(int, outcome);
        QFETCH(QList<qint64>, changed);
        ListFixture f;
        for (int i = 1; i <= 5; ++i)
            f.add({.name = QStringLiteral("NUME %1").arg(i), .nrCere = i});
        // November has a number 3 as well. It lies within two of the ranges and must keep its
        // date, since only the working month is changed.
        f.add({.month = QStringLiteral("11.2026"), .name = QStringLiteral("ALTA LUNA"), .nrCere = 3});
        const QDate chosen(2026, 12, 1);
        const DateRange r = setApplicationDate(f.ctx, first, last, chosen);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.changed, qint64(changed.size()));
        // Checks the rows outside the range too: they must still have the fixture's default date,
        // 2026-11-05.
        for (qint64 i = 1; i <= 5; ++i)
            QCOMPARE(dateOf(f, i),
                     changed.contains(i) ? QStringLiteral("2026-12-01") : QStringLiteral("2026-11-05"));
        QCOMPARE(dateOf(f, 3, QStringLiteral("11.2026")), QStringLiteral("2026-11-05"));
        // An accepted range is logged even if it held no application, as with 8 to 9; a refused
        // one leaves the log empty.
        QCOMPARE(f.actions(), outcome == int(DateRange::Outcome::Done)
                                  ? QStringList{"Modificare Data Cereri."}
                                  : QStringList{});
    }

    void setsTheMonthsOfAid_data() {
        QTest::addColumn<int>("months");
        // per row: CUAJUT, NR_LUNI, TOTAL
        QTest::addColumn<QStringList>("expected");
        // The rows stand for A to D. With 0 months the approved A loses its mark, while the ceased
        // C keeps its X. With 3 months A totals 3 * 100 = 300 and C 3 * 50 = 150. The modified B
        // gains the mark although its amount is 0, and the rejected D stays without it.
        QTest::newRow("0") << 0 << QStringList{"|0|0", "|0|0", "X|0|0", "|0|0"};
        QTest::newRow("3") << 3 << QStringList{"X|3|300", "X|3|0", "X|3|150", "|3|0"};
    }
    void setsTheMonthsOfAid() {
        QFETCH(int, months);
        QFETCH(QStringList, expected);
        ListFixture f;
        f.add(
            {.name = QStringLiteral("A"), .statut = QStringLiteral("APROBAT"), .nrLuni = 5, .cuantum = 100});
        f.add({.name = QStringLiteral("B"),
               .statut = QStringLiteral("MODIFICAT"),
               .nrLuni = 2,
               .cuantum = 0,
               .cuajut = false});
        f.add({.name = QStringLiteral("C"), .statut = QStringLiteral("INCETAT"), .nrLuni = 1, .cuantum = 50});
        f.add({.name = QStringLiteral("D"),
               .statut = QStringLiteral("RESPINS"),
               .nrLuni = 1,
               .cuantum = 0,
               .cuajut = false});
        // A November row, which must keep its 4 months whatever is chosen for December.
        const qint64 other =
            f.add({.month = QStringLiteral("11.2026"), .name = QStringLiteral("E"), .nrLuni = 4});
        NullProgress progress;
        // The result counts the month's rows, including those whose mark stays the same, and the
        // progress must end at that same number.
        QCOMPARE(changeMonthsOfAid(f.ctx, months, progress), qint64(4));
        QCOMPARE(progress.maximum(), 4);
        QCOMPARE(progress.position(), 4);
        QStringList seen;
        for (const QVariantList& r :
             f.query(QStringLiteral("SELECT CUAJUT, NR_LUNI, TOTAL FROM Cereri WHERE LUNACRT = ? "
                                    "ORDER BY SUBSEMN"),
                     {f.ctx.workingMonthCode()})
                 .rows)
            seen << QStringLiteral("%1|%2|%3")
                        .arg(r[0].toString())
                        .arg(r[1].toLongLong())
                        .arg(r[2].toDouble());
        QCOMPARE(seen, expected);
        QCOMPARE(f.scalar(QStringLiteral("SELECT NR_LUNI FROM Cereri WHERE NRCRT = ?"), {other}).toInt(), 4);
        QCOMPARE(f.actions(), QStringList{"Modificare Numar luni."});
    }

    // The records of the month written together give the very table, to the byte, that one
    // update a row gave (its header's date, count and change counter included).
    void writesTheTableAnUpdateARowWrote_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("months");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("months of aid 0") << QStringLiteral("months") << 0 << qint64(0) << qint64(0);
        QTest::newRow("months of aid 3") << QStringLiteral("months") << 3 << qint64(0) << qint64(0);
        QTest::newRow("months of aid 5") << QStringLiteral("months") << 5 << qint64(0) << qint64(0);
        QTest::newRow("date of 103 to 117") << QStringLiteral("date") << 0 << qint64(103) << qint64(117);
        QTest::newRow("date of a range of none") << QStringLiteral("date") << 0 << qint64(900) << qint64(901);
    }
    void writesTheTableAnUpdateARowWrote() {
        QFETCH(QString, change);
        QFETCH(int, months);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        // Two separate folders filled in the same way: one gets the change under test, the other
        // the plain SQL updates.
        ListFixture together, aRowAtATime;
        mixedMonth(together);
        mixedMonth(aRowAtATime);
        const QString path = together.table("Cereri");
        // The tables must be equal before the change, otherwise a difference found afterwards
        // would say nothing about it.
        QCOMPARE(bytesOf(path), bytesOf(aRowAtATime.table("Cereri")));
        const QDate date(2026, 12, 1);
        NullProgress progress;
        if (change == QLatin1String("months")) {
            // 29 is the 40 rows of mixedMonth less the 10 of November and the deleted one, so a
            // deleted record must be neither counted nor written.
            QCOMPARE(changeMonthsOfAid(together.ctx, months, progress), qint64(29));
            QCOMPARE(progress.position(), 29);
            monthsOfAidARowAtATime(aRowAtATime.ctx, months);
        } else {
            setApplicationDate(together.ctx, first, last, date);
            // For the date the reference is one UPDATE over the range, with both ends included and
            // limited to the working month like setApplicationDate.
            aRowAtATime.ctx.db->exec(
                QStringLiteral(
                    "UPDATE Cereri SET DATACERE = ? WHERE LUNACRT = ? AND NR_CERE >= ? AND NR_CERE <= ?"),
                {date, aRowAtATime.ctx.workingMonthCode(), first, last});
        }
        const QByteArray mine = bytesOf(path), theirs = bytesOf(aRowAtATime.table("Cereri"));
        // Finds the first byte that differs, for the failure message only. If one file is merely
        // longer, this is the length of the shorter one.
        qsizetype at = 0;
        while (at < qMin(mine.size(), theirs.size()) && mine[at] == theirs[at])
            ++at;
        QVERIFY2(mine == theirs, qPrintable(QStringLiteral("the tables differ from byte %1").arg(at)));
        // A finished change leaves no journal in the data folder; one still there would mean the
        // transaction was not closed.
        QVERIFY(!QFile::exists(dbf::Transaction::journalPath(together.ctx.folders.data)));
        // the list's next query sees the change through the indexes the statement kept
        QCOMPARE(together
                     .query(QStringLiteral("SELECT rowid, NR_LUNI, TOTAL, CUAJUT, DATACERE FROM Cereri "
                                           "WHERE LUNACRT = ? ORDER BY rowid"),
                            {together.ctx.workingMonthCode()})
                     .rows,
                 aRowAtATime
                     .query(QStringLiteral("SELECT rowid, NR_LUNI, TOTAL, CUAJUT, DATACERE FROM Cereri "
                                           "WHERE LUNACRT = ? ORDER BY rowid"),
                            {aRowAtATime.ctx.workingMonthCode()})
                     .rows);
    }

    // The months may be 0 to 5, so 6 and -1 lie just outside. A refusal returns -1, which cannot
    // be mistaken for a count of 0 changed rows, and it neither touches the table nor writes to
    // the log.
    void refusesMonthsOfAidWithoutAMonthOrOutOfRange() {
        ListFixture f;
        f.add({.name = QStringLiteral("A"), .nrLuni = 5});
        NullProgress progress;
        QCOMPARE(changeMonthsOfAid(f.ctx, 6, progress), qint64(-1));
        QCOMPARE(changeMonthsOfAid(f.ctx, -1, progress), qint64(-1));
        // Cleared only after the range checks, so that those refusals come from the number and
        // this one from the missing month.
        f.ctx.setWorkingMonth(QString());
        QCOMPARE(changeMonthsOfAid(f.ctx, 3, progress), qint64(-1));
        QCOMPARE(f.scalar(QStringLiteral("SELECT NR_LUNI FROM Cereri")).toInt(), 5);
        QVERIFY(f.actions().isEmpty());
    }

    // Five member rows make three persons. The repeated POP ION is written once, and POP MARIA,
    // entered as adult and as partener, appears once as partener. The November applicant is left
    // out.
    void writesThePersonsFile() {
        ListFixture f;
        f.add({.name = QStringLiteral("POP ION"),
               .nrCere = 12,
               .members = {{"POP ION", "1800101000002", "beneficiar"},
                           {"POP ION", "1800101000002", "beneficiar"},
                           {"POP MARIA", "2800101000003", "adult"},
                           {"POP MARIA", "2800101000003", "partener"},
                           {"ŢURCANU ŞTEFAN", "1900101000004", "copil"}}});
        f.add({.month = QStringLiteral("11.2026"), .name = QStringLiteral("ALTA LUNA")});
        const QString path = f.dir.filePath(QStringLiteral("persoane.dbf"));
        // The target already exists and is no dBase table, so the export has to replace it
        // completely instead of opening it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        const PersonsFile r = writePersonsFile(f.ctx, path);
        QCOMPARE(int(r.outcome), int(PersonsFile::Outcome::Written));
        QCOMPARE(r.rows, qint64(3));
        // Read by an outside module with code page 1250, so the table and its Romanian letters are
        // checked independently of the program's own reader. Numbers arrive as text, hence "12" in
        // quotes.
        const QJsonArray rows = readWithPythonDbf(path);
        QCOMPARE(QJsonDocument(rows).toJson(QJsonDocument::Compact),
                 QByteArray(R"([["POP ION","1800101000002","12","Gaz - beneficiar"],)"
                            R"(["POP MARIA","2800101000003","12","Gaz - partener"],)"
                            R"(["ŢURCANU ŞTEFAN","1900101000004","12","Gaz - copil"]])"));
        // The layout is compared as name, type, width and decimals, so "NR_CERE N10.0" is a
        // ten-wide number without decimals. A changed field width fails here even if the rows
        // still read the same.
        dbf::DbfTable t = dbf::DbfTable::open(path);
        QStringList layout;
        for (const dbf::FieldDef& d : t.fields())
            layout << QStringLiteral("%1 %2%3.%4").arg(d.name).arg(d.type).arg(d.width).arg(d.decimals);
        QCOMPARE(layout, (QStringList{"NUME C32.0", "CNP C13.0", "NR_CERE N10.0", "TIPC C24.0"}));
        // Nothing may remain in the scratch folder once the file is written.
        QVERIFY(f.scratchFiles().isEmpty());
    }

    void refusesAPersonsFileInUse() {
        ListFixture f;
        f.add({.name = QStringLiteral("POP ION")});
        // the program's own tables are open: choosing one of them must not replace it
        const QString live = f.table("Cereri");
        // The bytes before and after are compared because the outcome alone would not show whether
        // the live table had been altered before the refusal.
        const QByteArray before = fileBytes(live);
        const PersonsFile r = writePersonsFile(f.ctx, live);
        QCOMPARE(int(r.outcome), int(PersonsFile::Outcome::InUse));
        QCOMPARE(fileBytes(live), before);
        // and a file another program holds open
        const QString other = f.dir.filePath(QStringLiteral("P.dbf"));
        // The handle must live until the call below has returned, since it is what keeps the file
        // in use. The table has the layout of a persons file, so its content gives no other reason
        // to refuse it.
        dbf::DbfTable held = dbf::DbfTable::create(other, personsFileFields());
        QCOMPARE(int(writePersonsFile(f.ctx, other).outcome), int(PersonsFile::Outcome::InUse));
    }
};

// No window is opened in these tests, so they run without a graphical application object.
QTEST_GUILESS_MAIN(ListLogicTest)
#include "ListLogicTest.moc"
