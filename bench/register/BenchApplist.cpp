// bench_applist: the clerk's desk on the large data set (40 months x 5,000 applications, about
// 780,000 members):
//   - opening the list of a 5,000-application month: the query, the order, the grid model ready
//     and the first screen of cells formatted;
//   - one keystroke of the search: the filter and the model again;
//   - the roll-over of the last month (its applications in force, ~20,000 members) into a new
//     empty month;
//   - the months of aid set over the copied month, and the unroll of it;
// each over the dBase tables and, for the ratio, the same rows in native SQLite tables (a file
// database with an index on Cereri.LUNACRT and Oameni.NRCRT): the list and the search run the
// same code there, the roll-over as set-based SQL in a transaction committed to the disk, the months
// of aid as one set-based UPDATE committed to the disk (each flushed, as ours are).
//
//   bench_applist [--data DIR] [--runs N] [--list-only] [--cli FORNIXA-CLI]
// DIR holds the large set (written there by the generator when missing; default
// /tmp/fornixa-bench-200k). The tables of DIR are only read: the roll-over works on copies.
// --cli: the roll-over also as a whole process of that fornixa-cli against the sqlite3 shell.

#include "bench/BenchSupport.h"
#include "bench/register/FirstScreen.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "register/ApplicationList.h"
#include "register/ListOperations.h"
#include "register/RollOver.h"
#include "register/ui/ApplicationListModel.h"
#include "store/DataSetGenerator.h"
#include "store/GreatestNumber.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace fx;

namespace {

using bench::median;
using bench::timed;

using bench::showFirstScreen;

struct ListTimes {
    double first = 0, open = 0, key = 0;
    int rows = 0, shown = 0;
};

// The list opened and searched over each connection in turn, run after run, so that both meet the
// same load of the machine.
std::vector<ListTimes> measureLists(const std::vector<sql::Database*>& dbs, int month, int runs) {
    const size_t n = dbs.size();
    std::vector<ApplicationList> lists(n);
    std::vector<std::unique_ptr<ApplicationListModel>> models;
    std::vector<ListTimes> t(n);
    std::vector<std::vector<double>> opens(n), keys(n);
    for (size_t k = 0; k < n; ++k) {
        models.push_back(std::make_unique<ApplicationListModel>(lists[k]));
        t[k].first = timed([&] {
            lists[k].open(*dbs[k], month);
            showFirstScreen(*models[k]);
        });
    }
    for (int i = 0; i < runs; ++i)
        for (size_t k = 0; k < n; ++k) {
            lists[k].setSearch(QString());
            opens[k].push_back(timed([&] {
                lists[k].open(*dbs[k], month);
                showFirstScreen(*models[k]);
            }));
            lists[k].setSearch(QStringLiteral("PO"));
            keys[k].push_back(timed([&] {
                lists[k].setSearch(QStringLiteral("POP"));
                showFirstScreen(*models[k]);
            }));
        }
    for (size_t k = 0; k < n; ++k) {
        t[k].open = median(opens[k]);
        t[k].key = median(keys[k]);
        t[k].rows = lists[k].totalCount();
        t[k].shown = lists[k].count();
    }
    return t;
}

bool copyTable(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

struct AfterRollOver {
    double months = 0;  // "Modifica Nr.luni ajutor" over the copied month
    double unroll = 0;  // "Sterge cereri din alta luna" of the same month
    qint64 changed = 0; // applications the months of aid changed
};

// One roll-over over fresh copies of the tables; milliseconds, and what it copied. With after,
// the month's other bulk changes are timed on the copies too. The copies are left as the clerk's
// tables stand when she presses the button: written (and on the disk) some time ago, their month
// and members' indexes kept by the program that read them before (the list of the month, the
// members of an application) and their greatest numbers known (the start-up's re-base of the
// counters); the roll-over itself runs in a connection of its own, which starts from what was kept.
double rollOverOnCopies(const QString& source, const QString& root, RollOverResult* result,
                        AfterRollOver* after = nullptr) {
    const QString data = root + QStringLiteral("/Data");
    QDir().mkpath(data);
    for (const char* t : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        const QString copy = data + QLatin1Char('/') + QLatin1String(t);
        if (!copyTable(dbf::DbfTable::resolvePath(source + QLatin1Char('/') + QLatin1String(t)), copy)) {
            std::fprintf(stderr, "cannot copy %s\n", t);
            std::exit(1);
        }
        // on the disk already, as tables written long ago are: the flush at the roll-over's end
        // writes its own records only, not the copy's
        QFile f(copy);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0 ||
            !f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                           QFileDevice::FileModificationTime)) {
            std::fprintf(stderr, "cannot date %s\n", t);
            std::exit(1);
        }
    }
    {
        sql::Database before(root);
        before.attachFolder(data);
        for (int month : {monthCode(QStringLiteral("12.2026")), monthCode(QStringLiteral("01.2027"))})
            before.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?"), {month});
        before.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = 1"));
        for (const auto& [table, column] :
             {std::pair{"Cereri", "NRCRT"}, {"Oameni", "NRCRT"}, {"Oameni", "NROM"}})
            greatestNumber(data + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".dbf"),
                           QLatin1String(column), NumberRows::WithDeleted);
    }
    QFile::remove(data + QStringLiteral("/Fornixa.set"));
    AppContext ctx;
    ctx.folders.program = root;
    ctx.folders.data = data;
    ctx.folders.scratchRoot = root + QStringLiteral("/Temp");
    ctx.folders.privateDir = root + QStringLiteral("/TMP0");
    ctx.folders.machine = root + QStringLiteral("/machine");
    QDir().mkpath(ctx.folders.privateDir);
    QDir().mkpath(ctx.folders.machine);
    ctx.files = SettingsFiles(ctx.folders.machine, data, root);
    ctx.operatorText = QStringLiteral("BENCH - clerk");
    ctx.db = std::make_unique<sql::Database>(ctx.folders.privateDir);
    ctx.db->attachFolder(data);
    ctx.counters().set(Counters::kNrCrt, 1000000);
    ctx.counters().set(Counters::kNrOm, 5000000);
    ctx.setWorkingMonth(QStringLiteral("01.2027"));
    NullProgress progress;
    const double ms =
        timed([&] { *result = rollOver(ctx, Month::parse(QStringLiteral("12.2026")), progress); });
    if (after) {
        // the window reopens the list on the working month after the copy, before anything else
        ApplicationList list;
        list.open(*ctx.db, ctx.workingMonthCode());
        after->months = timed([&] { after->changed = changeMonthsOfAid(ctx, 3, progress); });
        after->unroll = timed([&] { unroll(ctx, Month::parse(QStringLiteral("12.2026")), progress); });
    }
    return ms;
}

// The same roll-over as set-based SQL over native tables, in one transaction: its statements
// (the months written in), the copy's numbers from 1000000 and 5000000.
QStringList nativeRollOverStatements(sql::Database& db, int source, int target) {
    const QStringList columns = db.query(QStringLiteral("SELECT * FROM Cereri LIMIT 0")).columns;
    QStringList select;
    for (const QString& c : columns) {
        if (c == QLatin1String("NRCRT"))
            select << QStringLiteral("1000000 + ROW_NUMBER() OVER (ORDER BY r) - 1");
        else if (c == QLatin1String("LUNACRT"))
            select << QString::number(target);
        else if (c == QLatin1String("NR_LUNI"))
            select << QStringLiteral("MAX(COALESCE(NR_LUNI, 0) - 1, 0)");
        else if (c == QLatin1String("CUAJUT"))
            select << QStringLiteral(
                "CASE WHEN MAX(COALESCE(NR_LUNI, 0) - 1, 0) = 0 THEN '' ELSE CUAJUT END");
        else if (c == QLatin1String("TOTAL"))
            select << QStringLiteral("MAX(COALESCE(NR_LUNI, 0) - 1, 0) * COALESCE(CUANTUM, 0)");
        else
            select << c;
    }
    return {
        QStringLiteral("BEGIN"),
        QStringLiteral("CREATE TEMP TABLE src AS SELECT rowid AS r, * FROM Cereri WHERE LUNACRT = %1 AND "
                       "STATUT <> 'INCETAT' AND STATUT <> 'RESPINS' ORDER BY rowid")
            .arg(source),
        QStringLiteral(
            "CREATE TEMP TABLE map AS SELECT NRCRT AS old, 1000000 + ROW_NUMBER() OVER (ORDER BY r) - 1 "
            "AS new, r FROM src"),
        QStringLiteral("SELECT COUNT(*) FROM src WHERE CNP IN (SELECT CNP FROM Cereri WHERE LUNACRT = %1)")
            .arg(target),
        QStringLiteral("INSERT INTO Cereri SELECT %1 FROM src").arg(select.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO Oameni SELECT 5000000 + ROW_NUMBER() OVER (ORDER BY m.r, o.rowid) - 1, "
                       "m.new, o.TITULAR, o.CNP, o.VENIT, o.CALITATE FROM map m JOIN Oameni o ON "
                       "o.NRCRT = m.old"),
        QStringLiteral("DROP TABLE temp.src"),
        QStringLiteral("DROP TABLE temp.map"),
        QStringLiteral("COMMIT")};
}

// The native roll-over committed to the disk as ours is (the copy deleted again afterwards,
// untimed).
double nativeRollOver(sql::Database& db, int source, int target, qint64* apps, qint64* members) {
    const QStringList statements = nativeRollOverStatements(db, source, target);
    const double ms = timed([&] {
        for (const QString& st : statements) {
            if (st.startsWith(QLatin1String("SELECT COUNT"))) {
                if (const qint64 dup = db.scalar(st).toLongLong())
                    std::fprintf(stderr, "native: %lld duplicates\n", dup);
            } else if (st.startsWith(QLatin1String("INSERT INTO Cereri"))) {
                *apps = db.exec(st);
            } else if (st.startsWith(QLatin1String("INSERT INTO Oameni"))) {
                *members = db.exec(st);
            } else {
                db.exec(st);
            }
        }
    });
    // the copy taken away again, for the next run
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT >= 1000000"));
    db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT = ?"), {target});
    db.exec(QStringLiteral("COMMIT"));
    return ms;
}

// A file copied and flushed to the disk, dated an hour back (as tables written long ago).
void copyAsWrittenLongAgo(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile f(to);
    if (!QFile::copy(from, to) || !f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0 ||
        !f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(1);
    }
}

// Milliseconds a process takes from its start to its end; input: a file for its standard input.
double processMs(const QString& program, const QStringList& arguments, const QString& input = {}) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!input.isEmpty()) p.setStandardInputFile(input);
    const double ms = timed([&] {
        p.start(program, arguments);
        p.waitForFinished(-1);
    });
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        std::exit(1);
    }
    return ms;
}

// Whole process against whole process: fornixa-cli's roll-over on copies of the tables as the
// clerk's stand (the month added, the lists of both months and the members of an application read
// by processes of fornixa-cli before, so that their indexes are kept), against the sqlite3 shell
// running the native roll-over on a copy of the native database; each committed to the disk, in
// turn. Medians of runs.
void wholeProcesses(const QString& cli, const QString& sqlite3, const QString& folder,
                    const QString& nativeFile, const QStringList& statements, const QString& root, int runs) {
    const QString program = root + QStringLiteral("/cli"), data = program + QStringLiteral("/Data");
    const QString script = root + QStringLiteral("/rollover.sql"),
                  copy = root + QStringLiteral("/native-copy.db");
    QDir().mkpath(root);
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(script));
            std::exit(1);
        }
        f.write((statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8());
    }
    const QStringList where{QStringLiteral("--program"), program, QStringLiteral("--data"), data};
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        QDir(program).removeRecursively();
        QDir().mkpath(data);
        for (const char* t : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
            copyAsWrittenLongAgo(dbf::DbfTable::resolvePath(folder + QLatin1Char('/') + QLatin1String(t)),
                                 data + QLatin1Char('/') + QLatin1String(t));
        processMs(cli, where + QStringList{QStringLiteral("month"), QStringLiteral("add"),
                                           QStringLiteral("01.2027")});
        const QString source = QString::number(monthCode(QStringLiteral("12.2026")));
        const QString target = QString::number(monthCode(QStringLiteral("01.2027")));
        for (const QString& q : {QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ") + source,
                                 QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ") + target,
                                 QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = 1")})
            processMs(cli, where + QStringList{QStringLiteral("sql"), q});
        ours.push_back(
            processMs(cli, where + QStringList{QStringLiteral("rollover"), QStringLiteral("--from"),
                                               QStringLiteral("12.2026")}));
        copyAsWrittenLongAgo(nativeFile, copy);
        theirs.push_back(processMs(sqlite3, {copy}, script));
    }
    std::printf("%-34s %9s %9.1f %9.1f %7.2f\n", "roll-over, whole process", "", median(ours), median(theirs),
                median(ours) / median(theirs));
    QDir(program).removeRecursively();
    QFile::remove(copy);
}

// The months of aid as one UPDATE committed to the disk, over a copy of the month's applications in
// force put in the target month (and removed afterwards).
double nativeMonthsOfAid(sql::Database& db, int source, int target, qint64* changed) {
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("CREATE TEMP TABLE copied AS SELECT * FROM Cereri WHERE LUNACRT = ? AND "
                           "STATUT <> 'INCETAT' AND STATUT <> 'RESPINS' ORDER BY rowid"),
            {source});
    db.exec(QStringLiteral("UPDATE temp.copied SET LUNACRT = ?"), {target});
    db.exec(QStringLiteral("INSERT INTO Cereri SELECT * FROM temp.copied"));
    db.exec(QStringLiteral("DROP TABLE temp.copied"));
    db.exec(QStringLiteral("COMMIT"));
    const double ms = timed([&] {
        db.exec(QStringLiteral("BEGIN"));
        *changed =
            db.exec(QStringLiteral(
                        "UPDATE Cereri SET CUAJUT = CASE WHEN STATUT IN ('APROBAT', 'MODIFICAT') THEN 'X' "
                        "ELSE CUAJUT END, TOTAL = 3 * COALESCE(CUANTUM, 0), NR_LUNI = 3 WHERE LUNACRT = ?"),
                    {target});
        db.exec(QStringLiteral("COMMIT"));
    });
    db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT = ?"), {target});
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool listOnly = args.removeAll(QStringLiteral("--list-only")) > 0; // the list and the keystroke
    // --cli FORNIXA-CLI: the roll-over as a whole process too, against the sqlite3 shell
    QString cli;
    if (const qsizetype at = args.indexOf(QStringLiteral("--cli")); at > 0 && at + 1 < args.size()) {
        cli = args[at + 1];
        args.remove(at, 2);
    }
    const bench::Options o = bench::options(args, QStringLiteral("/tmp/fornixa-bench-200k"), 7);
    const QString folder = o.data;
    const int runs = o.runs;
    const int month = monthCode(QStringLiteral("12.2026"));
    const int target = monthCode(QStringLiteral("01.2027"));
    QTemporaryDir work;

    sql::Database dbf(work.path());
    dbf.attachFolder(folder);
    const qint64 cereri = dbf.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong();
    const qint64 oameni = dbf.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    std::printf("Cereri %lld rows, Oameni %lld rows, month 12.2026, %d runs\n", cereri, oameni, runs);

    QElapsedTimer copy;
    copy.start();
    const QString nativeFile = work.filePath(QStringLiteral("native.db"));
    dbf.exec(QStringLiteral("ATTACH ? AS nat"), {nativeFile});
    dbf.exec(QStringLiteral("CREATE TABLE nat.Cereri AS SELECT * FROM temp.Cereri"));
    dbf.exec(QStringLiteral("CREATE TABLE nat.Oameni AS SELECT * FROM temp.Oameni"));
    dbf.exec(QStringLiteral("CREATE INDEX nat.cereri_luna ON Cereri(LUNACRT)"));
    dbf.exec(QStringLiteral("CREATE INDEX nat.oameni_nrcrt ON Oameni(NRCRT)"));
    dbf.exec(QStringLiteral("DETACH nat"));
    sql::Database native(work.path());
    native.exec(QStringLiteral("ATTACH ? AS nat"), {nativeFile});
    std::printf("native copies (SQLite file, indexed on LUNACRT and NRCRT) made in %.1f s\n\n",
                copy.elapsed() / 1000.0);

    const std::vector<ListTimes> both = measureLists({&dbf, &native}, month, runs);
    const ListTimes& d = both[0];
    const ListTimes& n = both[1];
    std::printf("%-34s %9s %9s %9s %7s\n", "(ms)", "dbf first", "dbf med", "native", "ratio");
    std::printf("%-34s %9.1f %9.1f %9.1f %7.2f\n",
                qPrintable(QStringLiteral("open the list (%1 rows)").arg(d.rows)), d.first, d.open, n.open,
                d.open / n.open);
    std::printf("%-34s %9s %9.2f %9.2f %7.2f\n",
                qPrintable(QStringLiteral("keystroke \"POP\" (%1 shown)").arg(d.shown)), "", d.key, n.key,
                d.key / n.key);
    if (d.rows != n.rows || d.shown != n.shown) std::printf("  !! the two lists differ\n");
    if (listOnly) return 0;

    std::vector<double> rolls, nativeRolls, months, nativeMonths, unrolls;
    RollOverResult r;
    qint64 apps = 0, members = 0, nativeChanged = 0;
    for (int i = 0; i < runs; ++i) {
        AfterRollOver after;
        rolls.push_back(rollOverOnCopies(folder, work.filePath(QStringLiteral("roll")), &r, &after));
        months.push_back(after.months);
        if (after.changed != r.applications)
            std::printf("  !! the months of aid changed %lld of %lld\n", after.changed, r.applications);
        unrolls.push_back(after.unroll);
        nativeRolls.push_back(nativeRollOver(native, month, target, &apps, &members));
        nativeMonths.push_back(nativeMonthsOfAid(native, month, target, &nativeChanged));
    }
    if (r.outcome != RollOverResult::Outcome::Copied) std::printf("  !! the roll-over was refused\n");
    if (apps != r.applications || members != r.members)
        std::printf("  !! native copied %lld / %lld, dbf %lld / %lld\n", apps, members, r.applications,
                    r.members);
    std::printf("%-34s %9.1f %9.1f %9.1f %7.2f\n",
                qPrintable(QStringLiteral("roll-over (%1 + %2 members)").arg(r.applications).arg(r.members)),
                *std::max_element(rolls.begin(), rolls.end()), median(rolls), median(nativeRolls),
                median(rolls) / median(nativeRolls));
    if (nativeChanged != r.applications)
        std::printf("  !! native months of aid changed %lld, the roll-over copied %lld\n", nativeChanged,
                    r.applications);
    std::printf("%-34s %9.1f %9.1f %9.1f %7.2f\n", "months of aid := 3 (copied month)",
                *std::max_element(months.begin(), months.end()), median(months), median(nativeMonths),
                median(months) / median(nativeMonths));
    std::printf("%-34s %9.1f %9.1f\n", "unroll of the copied month",
                *std::max_element(unrolls.begin(), unrolls.end()), median(unrolls));
    if (!cli.isEmpty()) {
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite3.isEmpty()) {
            std::printf("the sqlite3 shell is not installed: no whole processes\n");
        } else {
            native.exec(QStringLiteral("DETACH nat"));
            wholeProcesses(cli, sqlite3, folder, nativeFile, nativeRollOverStatements(dbf, month, target),
                           work.filePath(QStringLiteral("whole")), runs);
        }
    }
    std::printf(
        "\n(dbf first: the first opening builds the month column's index; the roll-over's first column is "
        "its slowest run, the months of aid's and the unroll's too)\n");
    return 0;
}
