// bench_store: the month list, a name search in it and the members join on the large data set,
// over the dBase tables (virtual tables) against the same rows in native SQLite tables, and
// python3-dbf reading the table for comparison.
//
//   bench_store [--data DIR] [--runs N] [--no-python]
// DIR holds Cereri.dbf and Oameni.dbf (written there by the generator when missing).

#include "store/DataSetGenerator.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

volatile qint64 g_sink = 0; // keeps the reads of the column values from being optimised away

struct Timing {
    double first = 0;
    double median = 0;
    qint64 rows = 0;
};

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

Timing measure(sqlite3* db, const QByteArray& sql, const QVariantList& params, int runs) {
    Timing r;
    r.first = runOnce(db, sql, params, &r.rows);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(runOnce(db, sql, params, &r.rows));
    std::sort(times.begin(), times.end());
    r.median = times[times.size() / 2];
    return r;
}

double pythonSeconds(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    int runs = 7;
    bool python = true;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--data") && !args.isEmpty())
            folder = args.takeFirst();
        else if (a == QLatin1String("--runs") && !args.isEmpty())
            runs = qMax(1, args.takeFirst().toInt());
        else if (a == QLatin1String("--no-python"))
            python = false;
        else {
            std::fprintf(stderr, "usage: bench_store [--data DIR] [--runs N] [--no-python]\n");
            return 2;
        }
    }
    if (!fx::dbf::DbfTable::exists(folder + QStringLiteral("/Cereri.dbf"))) {
        std::printf("writing the data set into %s ...\n", qPrintable(folder));
        fx::DataSetGenerator::writeTables(folder, {});
    }
    fx::sql::Database db;
    db.attach(QStringLiteral("Cereri"), folder + QStringLiteral("/Cereri.dbf"));
    db.attach(QStringLiteral("Oameni"), folder + QStringLiteral("/Oameni.dbf"));
    sqlite3* h = db.handle();

    const qint64 cereri = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong();
    const qint64 oameni = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    const qint64 month = db.scalar(QStringLiteral("SELECT MAX(LUNACRT) FROM Cereri")).toLongLong() - 3;
    std::printf("Cereri %lld rows (%.0f MB), Oameni %lld rows (%.0f MB), month %lld, %d runs\n", cereri,
                QFileInfo(folder + QStringLiteral("/Cereri.dbf")).size() / 1e6, oameni,
                QFileInfo(folder + QStringLiteral("/Oameni.dbf")).size() / 1e6, month, runs);

    QElapsedTimer copy;
    copy.start();
    db.exec(QStringLiteral("CREATE TABLE main.nCereri AS SELECT * FROM Cereri"));
    db.exec(QStringLiteral("CREATE TABLE main.nOameni AS SELECT * FROM Oameni"));
    std::printf("native copies (in-memory SQLite, no index) made in %.1f s\n\n", copy.elapsed() / 1000.0);

    struct Case {
        const char* name;
        QByteArray sql;
        QVariantList params;
    };
    const QList<Case> cases = {
        {"month list", "SELECT * FROM Cereri WHERE LUNACRT = ? ORDER BY SUBSEMN", {month}},
        {"name search in the month",
         "SELECT * FROM Cereri WHERE LUNACRT = ? AND SUBSEMN LIKE ? ORDER BY SUBSEMN",
         {month, QStringLiteral("PO%")}},
        {"members join of the month",
         "SELECT c.NRCRT, c.SUBSEMN, o.NROM, o.TITULAR, o.CNP, o.VENIT, o.CALITATE FROM Cereri c "
         "JOIN Oameni o ON o.NRCRT = c.NRCRT WHERE c.LUNACRT = ? ORDER BY c.SUBSEMN, o.NROM",
         {month}},
    };
    std::printf("%-28s %7s %9s %9s %9s %7s\n", "query (ms)", "rows", "dbf first", "dbf med", "native",
                "ratio");
    for (const Case& c : cases) {
        QByteArray nativeSql = c.sql;
        nativeSql.replace("FROM Cereri", "FROM nCereri").replace("JOIN Oameni", "JOIN nOameni");
        const Timing v = measure(h, c.sql, c.params, runs);
        const Timing n = measure(h, nativeSql, c.params, runs);
        if (v.rows != n.rows) std::printf("  !! %lld rows over dbf, %lld native\n", v.rows, n.rows);
        std::printf("%-28s %7lld %9.1f %9.1f %9.1f %7.2f\n", c.name, v.rows, v.first, v.median, n.median,
                    v.median / n.median);
    }

    // the cost when the table changed since the last statement (its column index is rebuilt)
    {
        std::vector<double> times;
        qint64 rows = 0;
        for (int i = 0; i < runs; ++i) {
            db.exec(QStringLiteral("UPDATE Cereri SET NRCAM = NRCAM WHERE rowid = ?"), {1 + i});
            times.push_back(runOnce(h, cases[0].sql, cases[0].params, &rows));
        }
        std::sort(times.begin(), times.end());
        std::printf("%-28s %7lld %9s %9.1f\n", "month list after a write", rows, "", times[times.size() / 2]);
    }
    {
        // through the Database API, values converted to QVariant
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const auto r = db.query(QString::fromUtf8(cases[0].sql), cases[0].params);
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-28s %7s %9s %9.1f\n", "month list, Database::query", "", "", times[times.size() / 2]);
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
