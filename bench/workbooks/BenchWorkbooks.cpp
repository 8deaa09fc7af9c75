// bench_workbooks: the monthly reports of a 5,000-application month on the large data set (40 months,
// 200,000 applications):
//   - the decision-number table alone (one row per application of every month);
//   - the whole supplier report, with the month's gas and electricity spread over 20 suppliers
//     (10 of each): up to 60 annex workbooks;
//   - the treasury report (the payment table, annex 2, annex 3, the summary);
//   - the Bacau package (five annex workbooks and five text files);
// each the median of N runs; and, for a ratio, python3-xlwt writing the supplier report's annex
// workbooks from the same rows handed over in memory (no template, no query).
//
//   bench_workbooks [--data DIR] [--runs N]
// DIR holds the large set (written there by the generator when missing; default
// /tmp/fornixa-bench-200k). Its tables are copied first and only the copies are changed.

#include "bench/BenchSupport.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "register/DecisionNumberTable.h"
#include "reports/BacauReport.h"
#include "reports/SupplierReport.h"
#include "reports/TreasuryReport.h"
#include "reports/xls/QueryRows.h"
#include "store/DataSetGenerator.h"
#include "store/Templates.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace fx;

namespace {

using bench::median;
using bench::timed;

// Counts files at any depth: a folder adds what it contains, not itself, so two files beside a
// subfolder of three give 5. A folder that does not exist lists nothing and gives 0.
int filesIn(const QString& folder) {
    int n = 0;
    for (const QFileInfo& i : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        n += i.isDir() ? filesIn(i.filePath()) : 1;
    return n;
}

// The rows of every annex of the supplier report, by file, for the peer.
QJsonArray annexRows(AppContext& ctx) {
    QJsonArray files;
    // Stays in scope until the function returns, so it outlives every query below that joins
    // NrData.
    DecisionNumberTable numbers(*ctx.db, ctx.folders.scratchRoot);
    const int month = ctx.workingMonthCode();
    // One entry per kind of annex. FURNG stands twice, with TOTAL and with SUMAG, so one gas
    // supplier can yield two files. Every column list must keep nine values, because the peer
    // writes a row number and then these under ten headings.
    const struct {
        const char *supplier, *amount, *columns;
    } kinds[] = {{"FURNG", "TOTAL",
                  "c.SUBSEMN, c.CNP, c.LOCALIT || ' ' || c.ADRESA, d.NR_DISP, c.NR_MEMBRI, "
                  "c.VENITM, c.CODCLG, c.PODG, c.CUANTUM"},
                 {"FURNE", "SUMAE",
                  "c.SUBSEMN, c.CNP, c.LOCALIT || ' ' || c.ADRESA, c.CODCLE, c.PODE, c.NR_MEMBRI, "
                  "c.VENITM, d.NR_DISP, c.SUMAE"},
                 {"FURNG", "SUMAG",
                  "c.SUBSEMN, c.CNP, c.LOCALIT || ' ' || c.ADRESA, c.CODCLG, c.PODG, c.NR_MEMBRI, "
                  "c.VENITM, d.NR_DISP, c.SUMAG"}};
    for (const auto& k : kinds) {
        // Takes any supplier with a positive amount in the month, whatever the application's
        // STATUT. The row query below is stricter, so a supplier with only RESPINS or INCETAT
        // applications still gets an entry, with no rows.
        const sql::Result suppliers =
            ctx.db->query(QStringLiteral("SELECT DISTINCT %1 FROM Cereri WHERE LUNACRT = ? AND %2 > 0")
                              .arg(k.supplier, k.amount),
                          {month});
        for (const QVariantList& s : suppliers.rows) {
            // The LEFT JOIN keeps an application that has no row in NrData; its NR_DISP is then
            // null, which the peer writes as an empty cell. Column names are put into the text
            // because SQL cannot bind them, while the month and supplier are bound.
            const sql::Result r = ctx.db->query(
                QStringLiteral(
                    "SELECT %1 FROM Cereri c LEFT JOIN NrData d ON d.NRCRT = c.NRCRT WHERE c.LUNACRT = ? AND "
                    "c.STATUT NOT IN ('RESPINS', 'INCETAT') AND c.%2 > 0 AND c.%3 = ? ORDER BY c.SUBSEMN")
                    .arg(k.columns, k.amount, k.supplier),
                {month, s.value(0)});
            QJsonArray rows;
            for (const QVariantList& row : r.rows)
                rows.append(QJsonArray::fromVariantList(row));
            // Appended even when empty, so the peer then saves a workbook with headings only. The
            // position in the array becomes the number in the peer's file name.
            files.append(rows);
        }
    }
    return files;
}

// Run with -c, so argv[1] is the JSON file, argv[2] the output folder and argv[3] the run count.
// Loading the JSON stays outside the clock. It prints only one number, which main parses, so any
// further print to standard output would break the result. For an even count it takes the upper
// middle time: of 4 runs, the third fastest.
const char* kPeer = R"PY(
import json, sys, time, xlwt
files = json.load(open(sys.argv[1]))
out = sys.argv[2]
times = []
for run in range(int(sys.argv[3])):
    t = time.perf_counter()
    for i, rows in enumerate(files):
        b = xlwt.Workbook(encoding='utf-8'); s = b.add_sheet('Anexa')
        for c, h in enumerate(['Nr. crt.', 'Titular', 'CNP', 'Adresa', 'a', 'b', 'c', 'd', 'e', 'f']):
            s.write(0, c, h)
        for r, row in enumerate(rows):
            s.write(r + 1, 0, r + 1)
            for c, v in enumerate(row):
                s.write(r + 1, c + 1, v if v is not None else '')
        b.save('%s/annex%d.xls' % (out, i))
    times.append((time.perf_counter() - t) * 1000)
times.sort()
print('%.1f' % times[len(times) // 2])
)PY";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::Options o = bench::options(app.arguments(), QStringLiteral("/tmp/fornixa-bench-200k"), 5);
    const QString source = o.data;
    const int runs = o.runs;
    // Every folder below lies inside this one, which is removed with its contents when main
    // returns.
    QTemporaryDir work;
    AppContext ctx;
    ctx.folders.program = work.path();
    ctx.folders.data = work.filePath(QStringLiteral("Data"));
    ctx.folders.localData = ctx.folders.data;
    ctx.folders.scratchRoot = work.filePath(QStringLiteral("Temp"));
    ctx.folders.privateDir = work.filePath(QStringLiteral("TMP0"));
    ctx.folders.machine = work.filePath(QStringLiteral("machine"));
    for (const QString& f : {ctx.folders.data, ctx.folders.privateDir, ctx.folders.machine})
        QDir().mkpath(f);
    // The copies must be in place before attachFolder opens the data folder, and the UPDATE
    // further down then changes them instead of the source set.
    for (const char* t : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
        QFile::copy(source + QLatin1Char('/') + QLatin1String(t),
                    ctx.folders.data + QLatin1Char('/') + QLatin1String(t));
    writeMissingTemplates(ctx.folders.program, ctx.folders.data);
    ctx.files = SettingsFiles(ctx.folders.machine, ctx.folders.data, ctx.folders.program);
    ctx.db = std::make_unique<sql::Database>(ctx.folders.privateDir);
    ctx.db->attachFolder(ctx.folders.data);
    // Must come before workingMonthCode() is read, as that code selects the rows to update, count
    // and report.
    ctx.setWorkingMonth(QStringLiteral("12.2026"));
    // A reference, so the assignments below fill the context that the reports receive.
    SettingsRecord& s = ctx.settings;
    s.localit = QStringLiteral("PADURENI");
    s.codFiscal = QStringLiteral("13548146");
    s.judet = SettingsRecord::kBacau;
    s.codJud = QStringLiteral("04");
    s.primar = QStringLiteral("ION PRIMARU");
    s.intocmit = QStringLiteral("IOANA INTOCMITU");

    // The same code limits the UPDATE below to this month. Suppliers follow the last digit of
    // NRCRT: 1237 gets 'FURNIZOR GAZ 7' and 'FURNIZOR ELECTRIC 7', so each application of the
    // month has one of both kinds. This is done once, before any timing, so that all runs read the
    // same rows.
    const int month = ctx.workingMonthCode();
    // 20 suppliers: ten of gas, ten of electricity; the heating aid marked where there is one
    ctx.db->exec(QStringLiteral("UPDATE Cereri SET FURNG = 'FURNIZOR GAZ ' || (NRCRT % 10), "
                                "FURNE = 'FURNIZOR ELECTRIC ' || (NRCRT % 10), "
                                "CUAJUT = CASE WHEN TOTAL > 0 THEN 'X' ELSE '' END WHERE LUNACRT = ?"),
                 {month});
    // Counted over all months, unlike inMonth, because it labels the decision-number table, which
    // has one row per application of every month.
    const qint64 all = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong();
    const qint64 inMonth =
        ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?"), {month}).toLongLong();
    std::printf("Cereri %lld rows, month 12.2026 with %lld applications, %d runs\n\n", all, inMonth, runs);

    NullProgress progress;
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    std::vector<double> numbers, suppliers, treasury, bacau;
    // The timed lambdas set these by reference on each run, so the values printed are those of the
    // last run.
    int supplierFiles = 0, treasuryRows = 0, bacauFiles = 0;
    // The four jobs take turns within each round, so a slow spell of the machine does not fall on
    // one job alone. All rounds write into the same output folder.
    for (int i = 0; i < runs; ++i) {
        // The object is built and destroyed inside the lambda, so its clean-up is part of the
        // measured call.
        numbers.push_back(timed([&] { DecisionNumberTable t(*ctx.db, ctx.folders.scratchRoot); }));
        suppliers.push_back(
            timed([&] { supplierFiles = makeSupplierReport(ctx, out, true, progress).records; }));
        // Filled outside the timed call; the date lies in the working month.
        TreasuryInput in;
        in.transferDate = QDate(2026, 12, 15);
        treasury.push_back(
            timed([&] { treasuryRows = makeTreasuryReport(ctx, in, out, true, progress).records; }));
        bacau.push_back(timed([&] {
            bacauFiles = makeBacauReport(ctx, QStringLiteral("Decembrie"), 2026, out, true, progress).records;
        }));
    }
    std::printf("%-52s %9s %9s\n", "(ms)", "median", "worst");
    // Needs at least one time in v, since max_element of an empty vector gives an end iterator
    // that must not be dereferenced.
    const auto line = [](const QString& what, const std::vector<double>& v) {
        std::printf("%-52s %9.1f %9.1f\n", qPrintable(what), median(v),
                    *std::max_element(v.begin(), v.end()));
    };
    line(QStringLiteral("decision-number table (%1 rows)").arg(all), numbers);
    line(QStringLiteral("supplier report (%1 workbooks, %2 files in all)")
             .arg(supplierFiles)
             .arg(filesIn(out + QStringLiteral("/GAZ_FURNIZORI"))),
         suppliers);
    line(QStringLiteral("treasury report (%1 payments)").arg(treasuryRows), treasury);
    line(QStringLiteral("Bacau package (%1 files)").arg(bacauFiles), bacau);

    // the peer: the same annex rows written by python3-xlwt
    const QString rowsFile = work.filePath(QStringLiteral("rows.json"));
    QFile f(rowsFile);
    f.open(QIODevice::WriteOnly);
    QJsonArray rows;
    std::vector<double> queries;
    // Each run replaces the rows of the one before, and the last set goes to the peer. The
    // decision-number table is rebuilt every time, as annexRows makes its own.
    for (int i = 0; i < runs; ++i)
        queries.push_back(timed([&] { rows = annexRows(ctx); }));
    // Printed separately because the peer is spared this work while the supplier report is not,
    // which matters when reading the ratio below. With ten suppliers in each of three kinds there
    // are at most 30 annexes.
    line(QStringLiteral("its queries alone: the decision table and %1 annexes").arg(rows.size()), queries);
    f.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    // Closing flushes the buffered JSON to disk; the peer, started below, could otherwise read a
    // cut-off file.
    f.close();
    const QString peerOut = work.filePath(QStringLiteral("peer"));
    QDir().mkpath(peerOut);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(kPeer), rowsFile, peerOut, QString::number(runs)});
    // Waits without a time limit, as the peer does all its runs in one process.
    p.waitForFinished(-1);
    // Empty or unreadable output converts to 0, so a peer that failed takes the else branch below,
    // which also keeps 0 out of the division.
    const double peer = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
    // Above 1 the whole report is slower than the peer: 900 ms against 600 ms prints 1.50.
    if (peer > 0)
        std::printf("%-52s %9.1f   (ratio of the whole report to it: %.2f)\n",
                    "python3-xlwt writing the same annexes, rows given", peer, median(suppliers) / peer);
    else
        std::printf("python3-xlwt did not run: %s\n",
                    qPrintable(QString::fromUtf8(p.readAllStandardError())));
    return 0;
}
