// bench_appedit: saving one new application on the large data set, the clerk's whole sequence as
// the add/modify window and the application list run it: the four members typed in the member
// dialog (each with its duplicate-code query, into the scratch table), the save check's queries
// (same applicant in the month, same registration number, applicant listed as a member elsewhere),
// the insert with the members and the log row, and the list of the month read again with its first
// screen shown. Over the dBase tables, against the same statements on native SQLite tables holding
// the same rows in a database file on disk, without and with indexes (Cereri on LUNACRT, CNP,
// NR_CERE, NRCRT; Oameni on CNP). The native side does the same writes: the members into a scratch
// table made for the application (then copied into Oameni and the table dropped), and each number
// taken from a counter written at once (a table of counters, each change its own committed
// statement, as the settings file is written key by key).
//
//   bench_appedit --data DIR [--runs N]
// DIR holds Cereri.dbf, Oameni.dbf and Log.dbf (e.g. fornixa-gen --months 40 --per-month 5000 DIR);
// they are copied into a scratch folder first, so DIR itself is never changed.

#include "bench/BenchSupport.h"
#include "bench/register/FirstScreen.h"

#include "context/AppContext.h"
#include "register/Application.h"
#include "register/ApplicationList.h"
#include "register/Members.h"
#include "register/SaveCheck.h"
#include "store/Counters.h"
#include "store/DataSetGenerator.h"
#include "store/ProgramFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace fx;

namespace {

using bench::median;

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The list of the month read again and its first screen shown, as after a save.
void rereadList(ApplicationList& list, ApplicationListModel& model) {
    list.reread();
    bench::showFirstScreen(model);
}

struct Sequence {
    std::vector<double> members, check, insert, list, whole;
    void print(const char* label) const {
        std::printf("%-26s members %6.2f  check %6.2f  insert %6.2f  list %6.2f  whole %7.2f ms\n", label,
                    median(members), median(check), median(insert), median(list), median(whole));
    }
};

Application newApplication(int i, const SettingsRecord& s) {
    Application a;
    a.lunadec = 2026 * 12 + 10;
    a.subsemn = QStringLiteral("BENCHMARK ION %1").arg(i);
    a.cnp = DataSetGenerator::cnp(1950 + i % 50, 1 + i % 12, 1 + i % 28, true, 40, 900 + i % 99);
    a.localit = QStringLiteral("PĂDURENI");
    a.adresa = QStringLiteral("STR. MORII NR. %1").arg(i);
    a.nrMembri = 4;
    a.tvenit = 1200;
    a.cuajut = true;
    a.titg = a.subsemn;
    a.cnpg = a.cnp;
    a.furng = QStringLiteral("ENGIE ROMANIA SA");
    a.codclg = QStringLiteral("CL%1").arg(i);
    a.podg = QStringLiteral("POD%1").arg(i);
    a.sumag = s.indG;
    a.nrLuni = 5;
    a.nrCere = 900000 + i;
    a.dataCere = QDate(2026, 12, 1);
    a.statut = QStringLiteral("APROBAT");
    a.stciv = QStringLiteral("C");
    a.sitscol = QStringLiteral("M");
    return a;
}

QList<Member> household(const Application& a, int i) {
    QList<Member> ms;
    const QStringList roles{"beneficiar", "partener", "copil", "copil"};
    for (int k = 0; k < 4; ++k) {
        Member m;
        m.titular = QStringLiteral("BENCHMARK %1 %2").arg(i).arg(k);
        m.cnp = k == 0 ? a.cnp : DataSetGenerator::cnp(1980 + k * 8, 2 + k, 3 + k, k % 2, 41, 100 + i % 800);
        m.venit = k < 2 ? 600 : 0;
        m.calitate = roles[k];
        ms << m;
    }
    return ms;
}

// The save check's queries as the window runs them; true when all passed.
bool saveCheck(sql::Database& db, const Application& a, int month, const SettingsRecord& s) {
    SaveCheckInput in;
    in.app = a;
    in.anulDec = a.lunadec / 12;
    in.supG = true;
    in.workingMonthCode = month;
    if (firstInputRefusal(in)) return false;
    if (applicantInMonth(db, month, a.cnp, kNewApplication)) return false;
    if (registrationNumberInMonth(db, month, a.nrCere, kNewApplication)) return false;
    if (applicantAsMember(db, month, a.cnp)) return false;
    return !outsideBrackets(a, s);
}

// A number from a native counter, the counter raised in its own committed statement.
qint64 nextNative(sql::Database& db, const char* counter) {
    db.exec(QStringLiteral("UPDATE nat.Counters SET VALUE = VALUE + 1 WHERE NAME = ?"),
            {QLatin1String(counter)});
    return db
        .scalar(QStringLiteral("SELECT VALUE - 1 FROM nat.Counters WHERE NAME = ?"), {QLatin1String(counter)})
        .toLongLong();
}

// The statements of the insert on native tables: the row, the members from the scratch table and
// the log row, the numbers from the counters.
void nativeInsert(sql::Database& db, const Application& typed, int month, const SettingsRecord& s) {
    const qint64 nrcrt = nextNative(db, "NRCRT");
    db.exec(QStringLiteral("UPDATE nat.Counters SET VALUE = ? WHERE NAME = 'NR_CERE'"), {typed.nrCere + 1});
    Application a = withAmounts(cleanedApplication(typed), s);
    a.nrcrt = nrcrt;
    a.lunacrt = month;
    const QVariantMap v = a.toValues();
    QStringList names, marks;
    QVariantList params;
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO Cereri (") + names.join(u',') + QStringLiteral(") VALUES (") +
                marks.join(u',') + u')',
            params);
    db.exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) SELECT NROM, ?, "
                           "TITULAR, CNP, VENIT, CALITATE FROM nat.Scratch ORDER BY NROM"),
            {nrcrt});
    db.exec(QStringLiteral("DROP TABLE nat.Scratch"));
    db.exec(QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?, ?, ?, ?, ?)"),
            {nextNative(db, "IDLOG"), QDate(2026, 12, 1), QStringLiteral("10:00:00"), insertActionText(a),
             QStringLiteral("BENCH")});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (!args.contains(QStringLiteral("--data"))) {
        std::fprintf(stderr, "usage: bench_appedit --data DIR [--runs N]\n");
        return 2;
    }
    const bench::Options o = bench::options(args, {}, 15);
    const QString source = o.data;
    const int runs = o.runs;

    QTemporaryDir work;
    const QString program = work.path() + QStringLiteral("/prog");
    const QString data = program + QStringLiteral("/Data");
    QDir().mkpath(data);
    for (const QString t : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
        if (!QFile::copy(QDir(source).filePath(t), data + u'/' + t)) {
            std::fprintf(stderr, "cannot copy %s from %s\n", qPrintable(t), qPrintable(source));
            return 1;
        }

    AppContext ctx;
    ctx.folders.program = program;
    ctx.folders.data = data;
    ctx.folders.localData = data;
    ctx.folders.scratchRoot = program + QStringLiteral("/Temp");
    ctx.folders.machine = work.path();
    ctx.files = SettingsFiles(work.path(), data, program);
    ctx.db = std::make_unique<sql::Database>();
    ctx.db->attachFolder(data);
    ctx.operatorText = QStringLiteral("BENCH - bench");
    ctx.setWorkingMonth(QStringLiteral("12.2026"));
    ctx.dataStore().rebaseCounters();
    const int month = ctx.workingMonthCode();
    const qint64 rows = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong();
    const qint64 members = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    std::printf("data set: %lld applications, %lld members; working month %s\n", rows, members,
                qPrintable(ctx.workingMonth()));

    // ---- over the dBase tables
    ApplicationList list;
    ApplicationListModel model(list);
    list.open(*ctx.db, month);
    Sequence dbf;
    double slowest = 0;
    for (int i = 0; i < runs; ++i) {
        const Application a = newApplication(i, ctx.settings);
        const QList<Member> ms = household(a, i);
        QElapsedTimer whole;
        whole.start();
        const QString scratch =
            scratchFile(ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
        const QString table = attachScratchMembers(*ctx.db, scratch);
        Counters counters = ctx.counters();
        for (const Member& m : ms) {
            if (memberCodeInUse(*ctx.db, month, m.cnp)) std::printf("member code in use?\n");
            addMember(*ctx.db, table, counters, kNewApplication, m);
        }
        ctx.db->detach(table);
        dbf.members.push_back(msSince(whole));

        QElapsedTimer t;
        t.start();
        if (!saveCheck(*ctx.db, a, month, ctx.settings)) {
            std::fprintf(stderr, "the save check refused run %d\n", i);
            return 1;
        }
        dbf.check.push_back(msSince(t));
        t.restart();
        ctx.counters().set(Counters::kNrCere, a.nrCere + 1);
        insertApplication(ctx, a, scratch);
        dbf.insert.push_back(msSince(t));
        t.restart();
        rereadList(list, model);
        dbf.list.push_back(msSince(t));
        dbf.whole.push_back(msSince(whole));
        slowest = std::max(slowest, dbf.whole.back());
    }
    std::printf("(ms, medians of %d runs; save = check + insert)\n", runs);
    dbf.print("dBase tables:");
    std::vector<double> saves;
    for (size_t i = 0; i < dbf.check.size(); ++i)
        saves.push_back(dbf.check[i] + dbf.insert[i]);
    std::printf("%-26s save %.2f ms, slowest whole sequence %.1f ms (the first builds the indexes)\n", "",
                median(saves), slowest);

    // the list read again as it is, and after another program (another open of the table) appended
    // an application of the month
    {
        std::vector<double> warm, afterOther;
        dbf::DbfTable other =
            dbf::DbfTable::open(ctx.tablePath(QStringLiteral("Cereri")), dbf::DbfTable::Mode::ReadWrite);
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            rereadList(list, model);
            warm.push_back(msSince(t));
            other.append(
                QVariantMap{{QStringLiteral("NRCRT"), 5'000'000 + i},
                            {QStringLiteral("LUNACRT"), month},
                            {QStringLiteral("SUBSEMN"), QStringLiteral("DIN ALT PROGRAM %1").arg(i)}});
            t.restart();
            rereadList(list, model);
            afterOther.push_back(msSince(t));
        }
        std::printf(
            "%-26s the list read again: %.2f ms; after another program appended a row: %.2f ms (%.2fx)\n", "",
            median(warm), median(afterOther), median(afterOther) / median(warm));
    }

    // ---- the same rows in native SQLite tables, in a database file on disk
    sql::Database native(work.path());
    native.exec(QStringLiteral("ATTACH ? AS nat"), {work.filePath(QStringLiteral("native.db"))});
    for (const QString t : {"Cereri", "Oameni", "Log"}) {
        native.attach(t + QStringLiteral("D"), ctx.tablePath(t));
        native.exec(QStringLiteral("CREATE TABLE nat.") + t + QStringLiteral(" AS SELECT * FROM ") + t +
                    QStringLiteral("D"));
        native.detach(t + QStringLiteral("D"));
    }
    auto runNative = [&](const char* label, int offset) {
        Sequence n;
        ApplicationList nlist;
        ApplicationListModel nmodel(nlist);
        nlist.open(native, month);
        native.exec(QStringLiteral("DROP TABLE IF EXISTS nat.Counters"));
        native.exec(QStringLiteral("CREATE TABLE nat.Counters (NAME TEXT PRIMARY KEY, VALUE INTEGER)"));
        native.exec(QStringLiteral("INSERT INTO nat.Counters VALUES ('NRCRT', ?), ('NROM', ?), ('IDLOG', ?), "
                                   "('NR_CERE', 1)"),
                    {10'000'000 + offset, 20'000'000 + offset * 10, 30'000'000 + offset});
        for (int i = 0; i < runs; ++i) {
            const Application a = newApplication(offset + i, ctx.settings);
            const QList<Member> ms = household(a, offset + i);
            QElapsedTimer whole;
            whole.start();
            native.exec(QStringLiteral("CREATE TABLE nat.Scratch (NROM INTEGER, NRCRT INTEGER, TITULAR TEXT, "
                                       "CNP TEXT, VENIT REAL, CALITATE TEXT)"));
            for (const Member& m : ms) {
                native.scalar(
                    QStringLiteral("SELECT c.NR_CERE, c.DATACERE FROM Oameni o CROSS JOIN Cereri c ON "
                                   "c.NRCRT = o.NRCRT WHERE o.CNP = ? AND c.LUNACRT = ? AND o.NROM <> ? "
                                   "LIMIT 1"),
                    {m.cnp, month, 0});
                native.exec(QStringLiteral("INSERT INTO nat.Scratch VALUES (?, 0, ?, ?, ?, ?)"),
                            {nextNative(native, "NROM"), m.titular, m.cnp, m.venit, m.calitate});
            }
            n.members.push_back(msSince(whole));
            QElapsedTimer t;
            t.start();
            if (!saveCheck(native, a, month, ctx.settings)) {
                std::fprintf(stderr, "the save check refused native run %d\n", i);
                std::exit(1);
            }
            n.check.push_back(msSince(t));
            t.restart();
            nativeInsert(native, a, month, ctx.settings);
            n.insert.push_back(msSince(t));
            t.restart();
            rereadList(nlist, nmodel);
            n.list.push_back(msSince(t));
            n.whole.push_back(msSince(whole));
        }
        n.print(label);
        std::printf("%-26s ratio dBase/native: save %.2f, whole sequence %.2f\n", "",
                    median(saves) / std::max(median(n.check) + median(n.insert), 1e-6),
                    median(dbf.whole) / std::max(median(n.whole), 1e-6));
    };
    runNative("native SQLite, no index:", 1000);
    for (const char* index :
         {"Cereri(LUNACRT)", "Cereri(CNP)", "Cereri(NR_CERE)", "Cereri(NRCRT)", "Oameni(CNP)"})
        native.exec(QStringLiteral("CREATE INDEX nat.i%1 ON %2")
                        .arg(QString::fromLatin1(index).remove(QLatin1Char('(')).remove(QLatin1Char(')')),
                             QLatin1String(index)));
    runNative("native SQLite, indexed:", 2000);
    return 0;
}
