// bench_store: the queries the program runs most on the large data set, over the dBase tables
// (virtual tables) against the same rows in native SQLite tables on disk, once without and once
// with indexes (Cereri on LUNACRT, CNP and NRCRT, Oameni on NRCRT and CNP), and python3-dbf
// reading the table for comparison. Also: the month list after a write of this program and after
// another program appended a row, and a month bound as text (as fornixa-cli binds its parameters)
// against the same query with the month written into it, in this process and through fornixa-cli.
//
//   bench_store [--data DIR] [--runs N] [--no-python] [--before-cli FORNIXA-CLI]
// --before-cli: another build's fornixa-cli timed in turn with this one's and the sqlite3 shell.
// DIR holds Cereri.dbf and Oameni.dbf (written there by the generator when missing). They are
// copied into a scratch folder first, which also takes the native databases: DIR is only read.

#include "bench/BenchSupport.h"

#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

volatile qint64 g_sink = 0; // keeps the reads of the column values from being optimised away

using fx::bench::median;

// Runs the statement, reading every column of every row as the program would; milliseconds.
double runOnce(sqlite3* db, const QByteArray& sql, const QVariantList& params, qint64* rows) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sql.constData(), sqlite3_errmsg(db));
        std::exit(1);
    }
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].typeId() == QMetaType::QString) {
            const QByteArray u = params[i].toString().toUtf8();
            sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, i + 1, params[i].toLongLong());
        }
    }
    qint64 n = 0;
    qint64 sink = 0;
    const int columns = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sink += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_finalize(st);
    g_sink = g_sink + sink;
    *rows = n;
    return t.nsecsElapsed() / 1e6;
}

struct Timing {
    double first = 0;
    double median = 0;
    qint64 rows = 0;
};

Timing measure(sqlite3* db, const QByteArray& sql, const QVariantList& params, int runs) {
    Timing r;
    r.first = runOnce(db, sql, params, &r.rows);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(runOnce(db, sql, params, &r.rows));
    r.median = median(times);
    return r;
}

// Median of runs of f after prepare() each time (prepare is not timed).
double medianAfter(int runs, const std::function<void(int)>& prepare, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare(i);
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

double pythonSeconds(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

QByteArray onSchema(QByteArray sql, const QByteArray& schema) {
    return sql.replace("FROM Cereri", "FROM " + schema + ".Cereri")
        .replace("JOIN Cereri", "JOIN " + schema + ".Cereri")
        .replace("FROM Oameni", "FROM " + schema + ".Oameni")
        .replace("JOIN Oameni", "JOIN " + schema + ".Oameni");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool python = args.removeAll(QStringLiteral("--no-python")) == 0;
    QString beforeCli;
    if (const qsizetype at = args.indexOf(QStringLiteral("--before-cli")); at > 0 && at + 1 < args.size()) {
        beforeCli = args[at + 1];
        args.remove(at, 2);
    }
    const fx::bench::Options o =
        fx::bench::options(args, QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data"), 7);
    const QString source = o.data;
    const int runs = o.runs;
    QTemporaryDir work;
    const QString folder = work.path();
    for (const char* t : {"Cereri.dbf", "Oameni.dbf"})
        if (!QFile::copy(fx::dbf::DbfTable::resolvePath(source + QLatin1Char('/') + QLatin1String(t)),
                         folder + QLatin1Char('/') + QLatin1String(t))) {
            std::fprintf(stderr, "cannot copy %s into %s\n", t, qPrintable(folder));
            return 1;
        }
    std::printf("working on copies in %s (%s is only read)\n", qPrintable(folder), qPrintable(source));

    fx::sql::Database db;
    db.attach(QStringLiteral("Cereri"), folder + QStringLiteral("/Cereri.dbf"));
    db.attach(QStringLiteral("Oameni"), folder + QStringLiteral("/Oameni.dbf"));
    sqlite3* h = db.handle();

    const qint64 cereri = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong();
    const qint64 oameni = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    const qint64 month = db.scalar(QStringLiteral("SELECT MAX(LUNACRT) FROM Cereri")).toLongLong() - 3;
    const QString cnp =
        db.scalar(QStringLiteral("SELECT CNP FROM Cereri WHERE LUNACRT = ? LIMIT 1 OFFSET 100"), {month})
            .toString();
    std::printf("Cereri %lld rows (%.0f MB), Oameni %lld rows (%.0f MB), month %lld, %d runs\n", cereri,
                QFileInfo(folder + QStringLiteral("/Cereri.dbf")).size() / 1e6, oameni,
                QFileInfo(folder + QStringLiteral("/Oameni.dbf")).size() / 1e6, month, runs);

    QElapsedTimer copy;
    copy.start();
    for (const char* schema : {"plain", "indexed"}) {
        db.exec(QStringLiteral("ATTACH ? AS %1").arg(QLatin1String(schema)),
                {folder + QStringLiteral("/native-%1.db").arg(QLatin1String(schema))});
        db.exec(
            QStringLiteral("CREATE TABLE %1.Cereri AS SELECT * FROM temp.Cereri").arg(QLatin1String(schema)));
        db.exec(
            QStringLiteral("CREATE TABLE %1.Oameni AS SELECT * FROM temp.Oameni").arg(QLatin1String(schema)));
    }
    for (const char* index :
         {"Cereri(LUNACRT)", "Cereri(CNP)", "Cereri(NRCRT)", "Oameni(NRCRT)", "Oameni(CNP)"})
        db.exec(QStringLiteral("CREATE INDEX indexed.i%1 ON %2")
                    .arg(QString::fromLatin1(index).remove(QLatin1Char('(')).remove(QLatin1Char(')')),
                         QLatin1String(index)));
    std::printf("native copies (SQLite files on disk: \"plain\" without indexes, \"indexed\" with indexes on "
                "Cereri LUNACRT, CNP, NRCRT and Oameni NRCRT, CNP) made in %.1f s\n\n",
                copy.elapsed() / 1000.0);

    struct Case {
        const char* name;
        QByteArray sql;
        QVariantList params;
    };
    const QByteArray keys = "SELECT rowid, NRCRT, SUBSEMN, SUBSEMN FROM Cereri WHERE LUNACRT = ?";
    const QList<Case> cases = {
        {"month list, every column", "SELECT * FROM Cereri WHERE LUNACRT = ? ORDER BY SUBSEMN", {month}},
        {"month list, row ids and key", keys, {month}},
        {"name search in the month",
         "SELECT * FROM Cereri WHERE LUNACRT = ? AND SUBSEMN LIKE ? ORDER BY SUBSEMN",
         {month, QStringLiteral("PO%")}},
        {"members join of the month",
         "SELECT c.NRCRT, c.SUBSEMN, o.NROM, o.TITULAR, o.CNP, o.VENIT, o.CALITATE FROM Cereri c "
         "JOIN Oameni o ON o.NRCRT = c.NRCRT WHERE c.LUNACRT = ? ORDER BY c.SUBSEMN, o.NROM",
         {month}},
        {"applicant in the month",
         "SELECT 1 FROM Cereri WHERE CNP = ? AND LUNACRT = ? AND NRCRT <> ? LIMIT 1",
         {cnp, month, 0}},
        {"applicant as a member",
         "SELECT c.NR_CERE, o.TITULAR FROM Oameni o CROSS JOIN Cereri c ON c.NRCRT = o.NRCRT "
         "WHERE o.CNP = ? AND c.LUNACRT = ? AND o.NRCRT <> ? LIMIT 1",
         {cnp, month, 0}},
        {"month bound as text", keys, {QString::number(month)}},
        {"month written in the query", QByteArray(keys).replace("?", QByteArray::number(month)), {}},
    };
    std::printf("%-28s %6s %8s %8s %8s %8s %7s %7s\n", "query (ms)", "rows", "dbf 1st", "dbf med", "plain",
                "indexed", "/plain", "/index");
    for (const Case& c : cases) {
        const Timing v = measure(h, c.sql, c.params, runs);
        const Timing p = measure(h, onSchema(c.sql, "plain"), c.params, runs);
        const Timing n = measure(h, onSchema(c.sql, "indexed"), c.params, runs);
        if (v.rows != n.rows || v.rows != p.rows)
            std::printf("  !! %lld rows over dbf, %lld / %lld native\n", v.rows, p.rows, n.rows);
        std::printf("%-28s %6lld %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f\n", c.name, v.rows, v.first, v.median,
                    p.median, n.median, v.median / p.median, v.median / n.median);
    }

    // the list's query after a write: of this program (through the same connection), and of
    // another program (another open of the file: its rows are new to the connection)
    qint64 rows = 0;
    const double warm = measure(h, keys, {month}, runs).median;
    const double afterOwn = medianAfter(
        runs,
        [&](int i) { db.exec(QStringLiteral("UPDATE Cereri SET NRCAM = NRCAM WHERE rowid = ?"), {1 + i}); },
        [&] { runOnce(h, keys, {month}, &rows); });
    fx::dbf::DbfTable other =
        fx::dbf::DbfTable::open(folder + QStringLiteral("/Cereri.dbf"), fx::dbf::DbfTable::Mode::ReadWrite);
    const double afterOther = medianAfter(
        runs,
        [&](int i) {
            other.append(
                QVariantMap{{QStringLiteral("NRCRT"), 990000 + i},
                            {QStringLiteral("LUNACRT"), month},
                            {QStringLiteral("SUBSEMN"), QStringLiteral("DIN ALT PROGRAM %1").arg(i)}});
        },
        [&] { runOnce(h, keys, {month}, &rows); });
    std::printf("\nthe month list's query (%lld rows): warm %.2f ms; after a write of this program %.2f ms "
                "(%.2fx); after another program appended a row %.2f ms (%.2fx)\n",
                rows, warm, afterOwn, afterOwn / warm, afterOther, afterOther / warm);

    // through the Database API, values converted to QVariant
    for (int k : {0, 1}) {
        const double ms = medianAfter(
            runs, [](int) {}, [&] { db.query(QString::fromUtf8(cases[k].sql), cases[k].params); });
        std::printf("%s, Database::query: %.2f ms\n", cases[k].name, ms);
    }

    // fornixa-cli sql, a whole process each: the month bound as a parameter (text, as typed) and
    // written into the statement
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../fornixa-cli");
    if (QFileInfo(cli).isExecutable()) {
        db.detachAll(); // the process alone has the tables open
        const QString query =
            QStringLiteral("SELECT rowid, NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT = %1 ORDER BY SUBSEMN");
        // the kept indexes in a cache folder of this run, as the user's own would be
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/cache"));
        auto processRun = [&](const QString& program, const QStringList& args) {
            return fx::bench::timed([&] {
                QProcess p;
                p.setProcessEnvironment(env);
                p.start(program, args);
                if (!p.waitForFinished(120000) || p.exitCode() != 0)
                    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                                 p.readAllStandardError().constData());
            });
        };
        auto cliRun = [&](const QStringList& args) {
            return processRun(cli,
                              QStringList{QStringLiteral("--data"), folder, QStringLiteral("sql")} + args);
        };
        const QString shell = QStringLiteral("/usr/bin/sqlite3");
        const bool haveShell = QFileInfo(shell).isExecutable();
        auto shellRun = [&] {
            return processRun(shell, {QStringLiteral("-csv"), QStringLiteral("-header"),
                                      folder + QStringLiteral("/native-indexed.db"), query.arg(month)});
        };
        // the table left alone for 2 s, as it is between the clerk's changes: a kept index read
        // sooner after a write proves nothing and is built again by every process
        const QString table = folder + QStringLiteral("/Cereri.dbf");
        const qint64 age = QFileInfo(table).lastModified().msecsTo(QDateTime::currentDateTime());
        if (age < 2100) QThread::msleep(quint64(2100 - age));
        // the first process builds the month index from the file and keeps it; those after read it
        QDir(folder + QStringLiteral("/cache")).removeRecursively();
        const double cold = cliRun({query.arg(month)});
        std::vector<double> bounds, literals, natives, befores; // in turn, so that all meet the same load
        if (!beforeCli.isEmpty()) // its own month index built once, outside the timing
            processRun(beforeCli,
                       {QStringLiteral("--data"), folder, QStringLiteral("sql"), query.arg(month)});
        for (int i = 0; i < runs; ++i) {
            bounds.push_back(cliRun({query.arg(QLatin1Char('?')), QString::number(month)}));
            literals.push_back(cliRun({query.arg(month)}));
            if (haveShell) natives.push_back(shellRun());
            if (!beforeCli.isEmpty())
                befores.push_back(processRun(
                    beforeCli, {QStringLiteral("--data"), folder, QStringLiteral("sql"), query.arg(month)}));
        }
        const double bound = median(bounds);
        const double literal = median(literals);
        std::printf(
            "\nfornixa-cli sql, the month's rows (a process each): first process (builds and keeps "
            "the index) %.1f ms; then bound %.1f ms, written in %.1f ms (bound / written in: %.2fx, the "
            "program against itself)\n",
            cold, bound, literal, bound / literal);
        if (haveShell) {
            const double native = median(natives);
            std::printf(
                "sqlite3 shell on the indexed native copy, the same query written in (a process each): "
                "%.1f ms; fornixa-cli / sqlite3: bound %.2fx, written in %.2fx\n",
                native, bound / native, literal / native);
            if (!befores.empty())
                std::printf(
                    "the other build's fornixa-cli (%s), written in: %.1f ms, %.2fx the sqlite3 shell\n",
                    qPrintable(beforeCli), median(befores), median(befores) / native);
        }
    }

    if (python) {
        const QString dbfScript = QStringLiteral(R"(
import sys, time, dbf
t0 = time.time()
t = dbf.Table(sys.argv[1], codepage='cp1250')
t.open(dbf.READ_ONLY)
m = int(sys.argv[2])
rows = [tuple(r) for r in t if not dbf.is_deleted(r) and r.lunacrt == m]
rows.sort(key=lambda r: r[3])
print(time.time() - t0)
)");
        const QString dbfreadScript = QStringLiteral(R"(
import sys, time, dbfread
t0 = time.time()
m = int(sys.argv[2])
rows = [r for r in dbfread.DBF(sys.argv[1], encoding='cp1250') if r['LUNACRT'] == m]
rows.sort(key=lambda r: r['SUBSEMN'])
print(time.time() - t0)
)");
        const QStringList a{folder + QStringLiteral("/Cereri.dbf"), QString::number(month)};
        std::printf("\nmonth list in Python (one run): python3-dbf %.1f s, dbfread %.1f s\n",
                    pythonSeconds(dbfScript, a), pythonSeconds(dbfreadScript, a));
    }
    return 0;
}
