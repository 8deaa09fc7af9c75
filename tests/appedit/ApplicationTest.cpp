// The application record's writes: insert with its members and log, update keeping what a
// modification must keep, the documents asked about before an update, and values the table
// would refuse.

#include "Desk.h"
#include "dbf/DbfTestUtil.h"

#include "register/Application.h"
#include "register/SaveCheck.h"
#include "register/ui/DocumentQuestions.h"
#include "store/CoreTables.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"
#include "support/ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;
using namespace fx::test;

namespace {

void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1}");
}

// The numbers of a column of a table, as any reader sees them.
QList<qint64> numbersOf(const QString& path, int column) {
    QList<qint64> out;
    dbf::DbfTable t = dbf::DbfTable::open(path, dbf::DbfTable::Mode::ReadOnly);
    dbf::RecordScanner s(t);
    while (s.nextLive())
        out << s.value(column).toLongLong();
    return out;
}

QString lastAction(Desk& d) {
    return d.ctx.db->scalar(QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG DESC LIMIT 1")).toString();
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One insert read back by another dBase reader: the row as stored, the members under the new
    // number, the scratch table gone, the counter moved and the log written.
    void insertReadBackByAnotherReader() {
        Desk d;
        d.counters().set(Counters::kNrCrt, 41);
        Application a = d.sample(cnpBorn(1970, 3, 4), 12);
        a.subsemn = QStringLiteral("  ștefănescu  \"ana\"   maria ");
        a.localit = QStringLiteral("târgu jiu");
        a.cumodif = true;
        a.motivr = QStringLiteral("ignored for APROBAT");
        a.sitprof = QStringLiteral("Lucrator  AGRICOL");
        a.tite = QStringLiteral("ionescu dan");
        a.furne = QStringLiteral("curent sa");
        a.sumae = 70;
        a.asig = true;
        const QString scratch =
            scratchFile(d.ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
        const QString table = attachScratchMembers(*d.ctx.db, scratch);
        Counters c = d.counters();
        addMember(*d.ctx.db, table, c, kNewApplication,
                  member(QStringLiteral("popescu ion"), a.cnp, 320, "beneficiar"));
        addMember(*d.ctx.db, table, c, kNewApplication,
                  member(QStringLiteral("popescu ana"), cnpBorn(1972, 5, 6, 2, false), 320, "partener"));
        d.ctx.db->detach(table);

        const qint64 nrcrt = insertApplication(d.ctx, a, scratch);
        QCOMPARE(nrcrt, 41);
        QCOMPARE(d.counters().value(Counters::kNrCrt), 42);
        QVERIFY(!QFileInfo::exists(scratch));
        QCOMPARE(lastAction(d), QStringLiteral("Adaugare Cerere 12 - ŞTEFĂNESCU ANA MARIA"));

        QString out, err;
        const bool ran =
            runPython(QStringLiteral(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp1250'); t.open()
for r in t:
    print('|'.join(str(r[f.lower()]).strip() for f in ('NRCRT','LUNACRT','LUNADEC','SUBSEMN','LOCALIT','VENITM','CUANTUM',
          'TOTAL','SUMAG','SUMAE','CUAJUT','CUMODIF','MOTIVR','NR_DISP','DATACERE','DATADISP','SITPROF','ASIG','STCIV')))
m = dbf.Table(sys.argv[2], codepage='cp1250'); m.open()
for r in m:
    print('|'.join(str(r[f.lower()]).strip() for f in ('NROM','NRCRT','TITULAR','CALITATE','VENIT')))
)"),
                      {d.ctx.tablePath(QStringLiteral("Cereri")), d.ctx.tablePath(QStringLiteral("Oameni"))},
                      &out, &err);
        QVERIFY2(ran, qPrintable(err));
        const QStringList lines = out.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0],
                 QStringLiteral("41|%1|%2|ŞTEFĂNESCU ANA MARIA|TÂRGU JIU|320.0|225.0|1125.0|10.0|70.0|X|X||"
                                "|2026-01-10|None|lucrator agricol|X|C")
                     .arg(2026 * 12)
                     .arg(2025 * 12 + 10));
        QCOMPARE(lines[1], QStringLiteral("1|41|POPESCU ION|beneficiar|320.0"));
        QCOMPARE(lines[2], QStringLiteral("2|41|POPESCU ANA|partener|320.0"));
    }

    // A clerk types a new application's members (their numbers taken as they are typed); another
    // computer starts meanwhile, re-bases the counters on the tables, which do not hold those
    // numbers yet, and adds a member to an application of its own: saved, the typed members get
    // numbers of their own instead of one that computer gave. Members typed with no such meeting
    // keep theirs (insertReadBackByAnotherReader).
    void membersTypedWhileAnotherComputerStartsKeepTheirOwnNumbers() {
        Desk d;
        const qint64 other =
            d.put(d.sample(cnpBorn(1960, 1, 2), 1),
                  {member(QStringLiteral("ion pop"), cnpBorn(1960, 1, 2), 100, "beneficiar")});
        const QString scratch =
            scratchFile(d.ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
        const QString table = attachScratchMembers(*d.ctx.db, scratch);
        Counters c = d.counters();
        const Application a = d.sample(cnpBorn(1970, 3, 4), 2);
        const qint64 typed = addMember(*d.ctx.db, table, c, kNewApplication,
                                       member(QStringLiteral("popescu ion"), a.cnp, 320, "beneficiar"));
        addMember(*d.ctx.db, table, c, kNewApplication,
                  member(QStringLiteral("popescu ana"), cnpBorn(1972, 5, 6, 2, false), 320, "partener"));
        d.ctx.db->detach(table);

        d.ctx.dataStore().rebaseCounters(); // the other computer's start
        Counters theirs = d.counters();
        QCOMPARE(addMember(*d.ctx.db, QStringLiteral("Oameni"), theirs, other,
                           member(QStringLiteral("ana pop"), cnpBorn(1962, 1, 2, 2, false), 100, "partener")),
                 typed);

        const qint64 nrcrt = insertApplication(d.ctx, a, scratch);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 4);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(DISTINCT NROM) FROM Oameni")), 4);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"), {nrcrt}), 2);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"), {other}), 2);
        // the numbers of the next ones above them all
        QVERIFY(d.counters().value(Counters::kNrOm) >
                d.count(QStringLiteral("SELECT MAX(NROM) FROM Oameni")));
    }

    // A single numbered row (a member added to a saved application, an action in the log) meets
    // another computer that holds the table for a write, re-bases the counters on the tables at
    // its start meanwhile and writes a row of its own with the number it then gets: both rows go
    // in with numbers of their own, the next number above them.
    void singleRowMeetingAnotherComputerStartGetsANumberOfItsOwn_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("counter");
        QTest::newRow("member of a saved application") << QStringLiteral("Oameni") << Counters::kNrOm;
        QTest::newRow("action in the log") << QStringLiteral("Log") << Counters::kIdLog;
    }
    void singleRowMeetingAnotherComputerStartGetsANumberOfItsOwn() {
        QFETCH(QString, table);
        QFETCH(QString, counter);
        Desk d;
        const qint64 nrcrt =
            d.put(d.sample(cnpBorn(1960, 1, 2), 1),
                  {member(QStringLiteral("ion pop"), cnpBorn(1960, 1, 2), 100, "beneficiar")});
        const QString path = d.ctx.tablePath(table);
        const int column = dbf::DbfTable::open(path, dbf::DbfTable::Mode::ReadOnly).requireField(counter);
        const int before = int(numbersOf(path, column).size());

        Pipe holding;
        const pid_t other = spawn([&] {
            dbf::Transaction tx(d.data, QStringLiteral("another computer"));
            dbf::DbfTable& t = tx.table(path);
            holding.signal();
            ::usleep(300 * 1000); // this program's row is on its way meanwhile
            Counters theirs = d.counters();
            theirs.rebase(d.data); // their start
            t.append(QVariantMap{{counter, theirs.next(counter)}});
            tx.commit();
            return 0;
        });
        QVERIFY(holding.wait());
        if (table == QLatin1String("Oameni")) {
            Counters c = d.counters();
            addMember(*d.ctx.db, table, c, nrcrt,
                      member(QStringLiteral("ana pop"), cnpBorn(1962, 1, 2, 2, false), 100, "partener"));
        } else {
            d.ctx.writeAction(QStringLiteral("Modificare Numar luni."));
        }
        QCOMPARE(waitFor(other), 0);

        const QList<qint64> numbers = numbersOf(path, column);
        QCOMPARE(numbers.size(), before + 2);
        QCOMPARE(QSet<qint64>(numbers.begin(), numbers.end()).size(), numbers.size());
        QVERIFY(d.counters().value(counter) > *std::max_element(numbers.begin(), numbers.end()));
    }

    // The record's one description of its columns: a distinct value in every column goes into a
    // table created from it and comes back, through the SQL layer, in the same member (two columns
    // on one member, or a member read with the wrong kind, would lose one of the values); another
    // dBase reader sees the same columns in the same order.
    void everyColumnRoundTrips() {
        Application a;
        QMap<QString, QString> expected; // each column's own value, as text
        int i = 0;
        for (const ApplicationColumn& col : applicationColumns()) {
            ++i;
            std::visit(
                [&](auto member) {
                    using T = std::remove_cvref_t<decltype(a.*member)>;
                    if constexpr (std::is_same_v<T, QString>)
                        a.*member = col.field.name.left(col.field.width);
                    else if constexpr (std::is_same_v<T, bool>)
                        a.*member = true;
                    else if constexpr (std::is_same_v<T, QDate>)
                        a.*member = QDate(2026, 1, 1).addDays(i);
                    else if constexpr (std::is_same_v<T, double>)
                        a.*member = i + 0.25;
                    else
                        a.*member = T(i);
                    expected[col.field.name] = std::is_same_v<T, bool>
                                                   ? QStringLiteral("X")
                                                   : QVariant::fromValue(a.*member).toString();
                },
                col.member);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cereri.dbf"));
        dbf::DbfTable t = dbf::DbfTable::create(path, cereriFields());
        t.append(a.values());
        t = {};
        sql::Database db(dir.path());
        db.attach(QStringLiteral("Cereri"), path);
        const std::optional<Application> back = loadApplication(db, a.nrcrt);
        QVERIFY(back);
        QMap<QString, QString> stored;
        const QVariantMap values = back->toValues();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            stored[it.key()] = it.value().toString();
        QCOMPARE(stored, expected);
        QVERIFY(*back == a);

        QString out, err;
        QVERIFY2(runPython(QStringLiteral("import sys, dbf\n"
                                          "t = dbf.Table(sys.argv[1]); t.open()\n"
                                          "print(','.join(f.upper() for f in t.field_names))\n"),
                           {path}, &out, &err),
                 qPrintable(err));
        QStringList names;
        for (const ApplicationColumn& col : applicationColumns())
            names << col.field.name;
        QCOMPARE(out.trimmed(), names.join(u','));
    }

    // The findings before a save, in the order the window walks them: the questions met, up to and
    // with the first refusal; a refused typed value comes before every look at the tables.
    void saveFindingsInTheirOrder_data() {
        QTest::addColumn<QString>("month"); // what the working month holds already
        QTest::addColumn<QString>("typed"); // what differs in the new application
        QTest::addColumn<QStringList>("found");
        QTest::newRow("nothing against it") << ""
                                            << "" << QStringList{};
        QTest::newRow("the applicant again") << "applicant"
                                             << "" << QStringList{"? CNP existent"};
        QTest::newRow("the applicant again, with the same number")
            << "applicant"
            << "same number" << QStringList{"? CNP existent", "! Nr_Cere"};
        QTest::newRow("a member elsewhere, without aid")
            << "member"
            << "rich" << QStringList{"? Validare Cerere", "x StatutD"};
        QTest::newRow("a typed value first") << "applicant"
                                             << "no name" << QStringList{"! SubSemn"};
    }
    void saveFindingsInTheirOrder() {
        QFETCH(QString, month);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        Desk d;
        const QString cnp = cnpBorn(1970, 3, 4, 11);
        if (month == u"applicant")
            d.put(d.sample(cnp, 9));
        else if (month == u"member")
            d.put(d.sample(cnpBorn(1961, 1, 1), 9),
                  {member(QStringLiteral("POPESCU ION"), cnp, 0, "partener")});
        SaveCheckInput in;
        in.app = d.sample(cnp, typed == u"same number" ? 9 : 10);
        if (typed == u"rich") in.app.tvenit = 100000;
        if (typed == u"no name") in.app.subsemn.clear();
        in.anulDec = in.app.lunadec / 12;
        in.supG = true;
        in.workingMonthCode = d.ctx.workingMonthCode();
        QStringList got;
        for (const SaveFinding& f : saveFindings(in, *d.ctx.db, d.ctx.settings, kNewApplication))
            got << (f.kind == SaveFinding::Kind::Question  ? QStringLiteral("? ") + f.title
                    : f.kind == SaveFinding::Kind::Refused ? QStringLiteral("! ") + f.control
                                                           : QStringLiteral("x ") + f.control);
        QCOMPARE(got, found);
    }

    // The clerk answered the window's questions with no lock held; another computer saved
    // meanwhile. The write checks again under the tables' locks and refuses what she was not
    // asked about, so that she saves again and meets it; a question gone since is no harm.
    void writeChecksAgainWhatTheClerkWasAsked_data() {
        QTest::addColumn<QString>("before");    // what the working month held when she saved
        QTest::addColumn<QString>("meanwhile"); // what another computer did before the write
        QTest::addColumn<QString>("refusal");   // empty: written
        QTest::newRow("nothing meanwhile") << ""
                                           << ""
                                           << "";
        QTest::newRow("the applicant saved meanwhile") << ""
                                                       << "applicant"
                                                       << "Exista deja acest titular in luna aceasta!";
        QTest::newRow("the registration number taken meanwhile")
            << ""
            << "number"
            << "Mai exista acest numar de cerere in luna aceasta!";
        QTest::newRow("the applicant made a member meanwhile")
            << ""
            << "member"
            << "Acest CNP exista la Cererea 9 la Membrul: POPESCU ION!";
        QTest::newRow("asked, and still so") << "applicant"
                                             << ""
                                             << "";
        QTest::newRow("asked, and gone since") << "applicant"
                                               << "deleted"
                                               << "";
    }
    void writeChecksAgainWhatTheClerkWasAsked() {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        Desk d;
        const QString cnp = cnpBorn(1970, 3, 4, 11);
        const qint64 earlier = before == u"applicant" ? d.put(d.sample(cnp, 9)) : 0;
        PassedSaveCheck passed;
        passed.input.app = d.sample(cnp, 10);
        passed.input.anulDec = passed.input.app.lunadec / 12;
        passed.input.supG = true;
        passed.input.workingMonthCode = d.ctx.workingMonthCode();
        passed.met = saveFindings(passed.input, *d.ctx.db, d.ctx.settings, kNewApplication); // all "&Da"

        if (meanwhile == u"applicant") d.put(d.sample(cnp, 9));
        if (meanwhile == u"number") d.put(d.sample(cnpBorn(1961, 1, 1), 10));
        if (meanwhile == u"member")
            d.put(d.sample(cnpBorn(1961, 1, 1), 9),
                  {member(QStringLiteral("POPESCU ION"), cnp, 0, "partener")});
        if (meanwhile == u"deleted")
            d.ctx.db->exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT = ?"), {earlier});
        const qint64 rows = d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri"));
        const qint64 next = d.counters().value(Counters::kNrCrt);
        try {
            insertApplication(d.ctx, passed.input.app, QString(), nullptr, &passed);
            QVERIFY2(refusal.isEmpty(), "written");
            QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), rows + 1);
        } catch (const SaveCheckChanged& e) {
            QCOMPARE(e.clerkText(),
                     QStringLiteral(
                         "Intre timp s-a memorat pe alt calculator o cerere care schimba verificarea:\r") +
                         refusal);
            QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), rows);
            QCOMPARE(d.counters().value(Counters::kNrCrt), next);
        }
    }

    // A value the table would refuse stops the insert before anything is written: no row, no
    // member, the scratch table kept, the counter and the log untouched.
    void tooWideValueWritesNothing() {
        Desk d;
        Application a = d.sample(cnpBorn(1970, 3, 4), 3);
        a.subsemn = QString(40, u'A'); // SUBSEMN holds 32
        const QString scratch =
            scratchFile(d.ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
        const QString table = attachScratchMembers(*d.ctx.db, scratch);
        Counters c = d.counters();
        addMember(*d.ctx.db, table, c, kNewApplication, member(QStringLiteral("X"), a.cnp, 1, "beneficiar"));
        d.ctx.db->detach(table);
        const qint64 before = d.counters().value(Counters::kNrCrt);
        QVERIFY_THROWS_EXCEPTION(dbf::Error, insertApplication(d.ctx, a, scratch));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 0);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 0);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Log")), 0);
        QVERIFY(QFileInfo::exists(scratch));
        QCOMPARE(d.counters().value(Counters::kNrCrt), before);
    }

    // An update rewrites the typed fields and the amounts and keeps the row's number, working
    // month and decision; a row that is gone is not written and not logged.
    void updateKeepsNumberMonthAndDecision() {
        Desk d;
        const qint64 n = d.put(d.sample(cnpBorn(1970, 3, 4), 7), {}, 2025 * 12 + 11);
        d.ctx.db->exec(
            QStringLiteral("UPDATE Cereri SET NR_DISP = '88/2025', DATADISP = '2025-12-20' WHERE NRCRT = ?"),
            {n});
        Application a = *loadApplication(*d.ctx.db, n);
        a.lunacrt = 1;
        a.nrDisp = QStringLiteral("changed");
        a.dataDisp = QDate(2000, 1, 1);
        a.subsemn = QStringLiteral("popescu ioan");
        a.statut = QStringLiteral("RESPINS");
        a.motivr = QStringLiteral("venit  peste limita");
        QVERIFY(updateApplication(d.ctx, a));

        const Application s = *loadApplication(*d.ctx.db, n);
        QCOMPARE(s.nrcrt, n);
        QCOMPARE(s.lunacrt, 2025 * 12 + 11);
        QCOMPARE(s.nrDisp, QStringLiteral("88/2025"));
        QCOMPARE(s.dataDisp, QDate(2025, 12, 20));
        QCOMPARE(s.subsemn, QStringLiteral("POPESCU IOAN"));
        QCOMPARE(s.motivr, QStringLiteral("venit peste limita"));
        QCOMPARE(s.cuantum, 0.0);
        QCOMPARE(s.total, 0.0);
        QCOMPARE(s.sumag, 0.0);
        QCOMPARE(s.titg, QStringLiteral("POPESCU ION"));
        QCOMPARE(lastAction(d), QStringLiteral("Modificare Cerere 7 - POPESCU IOAN"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 1);

        const qint64 logged = d.count(QStringLiteral("SELECT COUNT(*) FROM Log"));
        a.nrcrt = 999;
        QVERIFY(!updateApplication(d.ctx, a));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM Log")), logged);
    }

    void documentsAskedAndDeleted_data() {
        QTest::addColumn<QStringList>("files");     // in the data folder
        QTest::addColumn<QList<int>>("answers");    // to the questions, in order
        QTest::addColumn<QStringList>("questions"); // asked
        QTest::addColumn<QStringList>("left");      // files still there afterwards
        const QString forms = QStringLiteral("\rDoriti sa stergeti vechea Cerere si Ancheta?");
        const QString previous = QStringLiteral("\rStergem cererea anterioara?");
        const QString cnpForm = QStringLiteral("C1700304120011.rtf");
        QTest::newRow("none") << QStringList{} << QList<int>{} << QStringList{} << QStringList{};
        QTest::newRow("one form: all three go")
            << QStringList{"CS5.rtf"} << QList<int>{result::Yes} << QStringList{forms} << QStringList{};
        QTest::newRow("forms kept on Nu") << QStringList{"C5.rtf", "a5.RTF"} << QList<int>{result::No}
                                          << QStringList{forms} << QStringList{"C5.rtf", "a5.RTF"};
        QTest::newRow("other numbers untouched") << QStringList{"C55.rtf", "CS6.rtf"} << QList<int>{}
                                                 << QStringList{} << QStringList{"C55.rtf", "CS6.rtf"};
        QTest::newRow("both questions")
            << QStringList{"C5.rtf", "A5.rtf", cnpForm} << QList<int>{result::No, result::Yes}
            << QStringList{forms, previous} << QStringList{"C5.rtf", "A5.rtf"};
    }
    void documentsAskedAndDeleted() {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, left);
        Desk d;
        for (const QString& f : files)
            touch(d.data + u'/' + f);
        for (int i = 0; i < questions.size(); ++i)
            d.prompts.expectMessage(QStringLiteral("Modificare Cerere"), questions[i])
                .buttons(button::Yes | button::No)
                .kind(kind::Confirmation)
                .answer(answers[i]);
        const ApplicationDocuments found = existingDocuments(d.data, 5, QStringLiteral("1700304120011"));
        QCOMPARE(deleteDocuments(askDocumentsToDelete(d.prompts, found)), QStringList{});
        QStringList there =
            QDir(d.data).entryList({QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files);
        there.sort();
        left.sort();
        QCOMPARE(there, left);
    }
};

QTEST_GUILESS_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
