// bench_exports: the files for the agencies on a large month (20,000 applications with about
// 80,000 members):
//   - the ANPIS file (the query, the members, the XML written and put in place);
//   - the F2201 files (the persons, their order, 140-odd files; and the writing of the files alone);
//   - the check before sending;
// and the AJPIS package for a period of 7 months of 5,000 applications each (--ajpis DIR), beside
// LibreOffice headless reading and writing again the same workbooks (the decision-number table
// reads the dBase file itself, so the package has no native SQLite form);
// each as the median of repeated runs over the dBase tables and, for the ratio, the same code over
// the same rows in native SQLite tables (a file database indexed on Cereri.LUNACRT and
// Oameni.NRCRT), which shows what the dBase layer costs.
//
//   bench_exports [--data DIR] [--ajpis DIR] [--runs N] [--only anpis|f2201|check|ajpis]
// The DIRs hold the data sets (written there by the generator when missing; default
// /tmp/fornixa-bench-exports-20k and /tmp/fornixa-bench-ajpis-7x5k). Their tables are only read.

#include "base/Months.h"
#include "base/Progress.h"
#include "bench/BenchSupport.h"
#include "context/AppContext.h"
#include "reports/AjpisReport.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/F2201Export.h"
#include "store/DataSetGenerator.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace fx;
using bench::median;
using bench::timed;

namespace {

struct Times {
    double anpis = 0, f2201 = 0, f2201Files = 0, check = 0;
    qint64 bytes = 0;
    int files = 0;
};

// The context of a data set: its tables, a town hall's settings, the last month as working month.
void openDataSet(AppContext& ctx, const QString& folder, const QString& work) {
    ctx.folders.data = folder;
    ctx.folders.scratchRoot = work + QStringLiteral("/Temp");
    ctx.db = std::make_unique<sql::Database>(work);
    QStringList failures;
    ctx.db->attachFolder(folder, &failures);
    for (const QString& f : failures)
        std::fprintf(stderr, "%s\n", qPrintable(f));
    ctx.settings.localit = QStringLiteral("PADURENI");
    ctx.settings.judet = 0;
    ctx.settings.codJud = QStringLiteral("01");
    ctx.settings.codFiscal = QStringLiteral("13548146");
    ctx.files = SettingsFiles(work + QStringLiteral("/m"), work + QStringLiteral("/d"), work);
    ctx.setWorkingMonth(monthText(ctx.db->scalar(QStringLiteral("SELECT MAX(LUNACRT) FROM Cereri")).toInt()));
}

// The package over every month of the data set, into out (replaced each time).
double measureAjpis(AppContext& ctx, const QString& out, int runs, QStringList* files) {
    const int first = ctx.db->scalar(QStringLiteral("SELECT MIN(LUNACRT) FROM Cereri")).toInt();
    const int last = ctx.workingMonthCode();
    AjpisRequest r{QDate(first / 12, first % 12 + 1, 1), QDate(last / 12, last % 12 + 1, 1), out, true};
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        NullProgress progress;
        t.push_back(timed([&] { *files = writeAjpisReport(ctx, r, progress).files; }));
    }
    return median(t);
}

Times measure(AppContext& ctx, const QString& out, int runs, const QString& only) {
    std::vector<double> a, f, ff, c;
    Times t;
    for (int i = 0; i < runs; ++i) {
        NullProgress progress;
        if (only.isEmpty() || only == QLatin1String("anpis"))
            a.push_back(timed([&] { writeAnpisXml(ctx, out, progress); }));
        if (only.isEmpty() || only == QLatin1String("f2201"))
            f.push_back(timed([&] {
                const QList<F2201Person> persons = f2201Persons(ctx);
                ff.push_back(
                    timed([&] { t.files = int(writeF2201Xml(ctx, persons, out, progress).files.size()); }));
            }));
        if (only.isEmpty() || only == QLatin1String("check"))
            c.push_back(timed([&] { checkBeforeSending(ctx); }));
    }
    t.anpis = median(a);
    t.f2201 = median(f);
    t.f2201Files = median(ff);
    t.check = median(c);
    t.bytes = QFileInfo(QDir(out).filePath(AnpisExport::fileName(ctx.settings.codFiscal))).size();
    return t;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // the month of 20,000 applications is written into --data when it has no tables
    const bench::Options o = bench::options(args, QStringLiteral("/tmp/fornixa-bench-exports-20k"), 7,
                                            {.months = 1, .perMonth = 20000});
    const QString folder = o.data;
    const int runs = o.runs;
    QString only;
    QString ajpisFolder = QStringLiteral("/tmp/fornixa-bench-ajpis-7x5k");
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--ajpis"))
            ajpisFolder = args[i + 1];
    }
    QTemporaryDir work;
    AppContext ctx;
    openDataSet(ctx, folder, work.path());
    const int month = ctx.workingMonthCode();
    const qint64 apps =
        ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?"), {month}).toLongLong();
    const qint64 members = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    std::printf("month %s: %lld applications, %lld members, %d runs\n", qPrintable(monthText(month)), apps,
                members, runs);

    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const Times d = only == QLatin1String("ajpis") ? Times{} : measure(ctx, out, runs, only);

    const QString nativeFile = work.filePath(QStringLiteral("native.db"));
    ctx.db->exec(QStringLiteral("ATTACH ? AS nat"), {nativeFile});
    ctx.db->exec(QStringLiteral("CREATE TABLE nat.Cereri AS SELECT * FROM temp.Cereri"));
    ctx.db->exec(QStringLiteral("CREATE TABLE nat.Oameni AS SELECT * FROM temp.Oameni"));
    ctx.db->exec(QStringLiteral("CREATE INDEX nat.cereri_luna ON Cereri(LUNACRT)"));
    ctx.db->exec(QStringLiteral("CREATE INDEX nat.oameni_nrcrt ON Oameni(NRCRT)"));
    ctx.db->exec(QStringLiteral("DETACH nat"));
    ctx.db = std::make_unique<sql::Database>(work.path());
    ctx.db->exec(QStringLiteral("ATTACH ? AS nat"), {nativeFile});
    const Times n = only == QLatin1String("ajpis") ? Times{} : measure(ctx, out, runs, only);

    std::printf("\n%-40s %9s %9s %7s\n", "(ms, median)", "dbf", "native", "ratio");
    auto row = [](const char* what, double a, double b) {
        std::printf("%-40s %9.1f %9.1f %7.2f\n", what, a, b, b > 0 ? a / b : 0);
    };
    row("ANPIS file", d.anpis, n.anpis);
    row("F2201 files (persons and files)", d.f2201, n.f2201);
    row("  of which the files", d.f2201Files, n.f2201Files);
    row("check before sending", d.check, n.check);
    std::printf("\nANPIS file %.1f MB; F2201 in %d files\n", d.bytes / 1e6, d.files);

    if (!only.isEmpty() && only != QLatin1String("ajpis")) return 0;
    if (!dbf::DbfTable::exists(ajpisFolder + QStringLiteral("/Cereri.dbf"))) {
        std::printf("writing the 7 months into %s ...\n", qPrintable(ajpisFolder));
        DataSetGenerator::writeTables(ajpisFolder, {.months = 7, .perMonth = 5000});
    }
    // the town hall's templates of annexes 14 to 17, as the start-up copies them
    for (const char* name : {"Anexa14.xls", "Anexa15.xls", "Anexa16.xls", "Anexa17.xls"})
        QFile::copy(QStringLiteral(FORNIXA_SOURCE_DIR "/resources/templates/") + QLatin1String(name),
                    ajpisFolder + QLatin1Char('/') + QLatin1String(name));
    QTemporaryDir ajpisWork;
    AppContext actx;
    openDataSet(actx, ajpisFolder, ajpisWork.path());
    qint64 files = 0;
    QStringList written;
    const double dbfTime = measureAjpis(actx, ajpisWork.path(), runs, &written);
    // the peer: LibreOffice headless reading the same workbooks and writing them again
    std::vector<double> peer;
    for (int i = 0; i < std::min(runs, 3); ++i) {
        QTemporaryDir profile, outDir;
        QProcess lo;
        peer.push_back(timed([&] {
            lo.start(QStringLiteral("soffice"),
                     QStringList{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                 QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"),
                                 outDir.path()} +
                         written);
            lo.waitForFinished(600000);
        }));
    }
    std::printf("\n%-40s %9s %9s %7s\n", "(ms, median)", "ours", "LO", "ratio");
    row("AJPIS package, 7 months x 5,000", dbfTime, median(peer));
    files = written.size();
    std::printf("\nAJPIS package of %lld workbooks\n", files);
    return 0;
}
