// bench_exports: the files for the agencies on a large month (20,000 applications with about
// 80,000 members):
//   - the ANPIS file (the query, the members, the XML written and put in place);
//   - the F2201 files (the persons' scratch table, their order, 160-odd files);
//   - the check before sending;
// each as the median of repeated runs over the dBase tables and, for the ratio, the same code over
// the same rows in native SQLite tables (a file database indexed on Cereri.LUNACRT and
// Oameni.NRCRT), which shows what the dBase layer costs.
//
//   bench_exports [--data DIR] [--runs N]
// DIR holds the month (written there by the generator when missing; default
// /tmp/fornixa-bench-exports-20k). Its tables are only read.

#include "base/Months.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/F2201Export.h"
#include "store/DataSetGenerator.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace fx;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

struct Times {
    double anpis = 0, f2201 = 0, check = 0;
    qint64 bytes = 0;
    int files = 0;
};

Times measure(AppContext& ctx, const QString& out, int runs) {
    std::vector<double> a, f, c;
    Times t;
    for (int i = 0; i < runs; ++i) {
        NullProgress progress;
        a.push_back(timed([&] { writeAnpisXml(ctx, out, progress); }));
        f.push_back(timed([&] {
            const QList<F2201Person> persons = f2201Persons(ctx);
            t.files = int(writeF2201Xml(ctx, persons, out, progress).files.size());
        }));
        c.push_back(timed([&] { checkBeforeSending(ctx); }));
    }
    t.anpis = median(a);
    t.f2201 = median(f);
    t.check = median(c);
    t.bytes = QFileInfo(QDir(out).filePath(AnpisExport::fileName(ctx.settings.codFiscal))).size();
    return t;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QStringLiteral("/tmp/fornixa-bench-exports-20k");
    int runs = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--data"))
            folder = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    if (!dbf::DbfTable::exists(folder + QStringLiteral("/Cereri.dbf"))) {
        std::printf("writing the month into %s ...\n", qPrintable(folder));
        DataSetGenerator::writeTables(folder, {.months = 1, .perMonth = 20000});
    }
    QTemporaryDir work;
    AppContext ctx;
    ctx.folders.data = folder;
    ctx.folders.scratchRoot = work.filePath(QStringLiteral("Temp"));
    ctx.db = std::make_unique<sql::Database>(work.path());
    ctx.db->attachFolder(folder);
    ctx.settings.localit = QStringLiteral("PADURENI");
    ctx.settings.judet = 0;
    ctx.settings.codFiscal = QStringLiteral("13548146");
    ctx.files =
        SettingsFiles(work.filePath(QStringLiteral("m")), work.filePath(QStringLiteral("d")), work.path());
    const int month = ctx.db->scalar(QStringLiteral("SELECT MAX(LUNACRT) FROM Cereri")).toInt();
    ctx.setWorkingMonth(monthText(month));
    const qint64 apps =
        ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?"), {month}).toLongLong();
    const qint64 members = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    std::printf("month %s: %lld applications, %lld members, %d runs\n", qPrintable(monthText(month)), apps,
                members, runs);

    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const Times d = measure(ctx, out, runs);

    const QString nativeFile = work.filePath(QStringLiteral("native.db"));
    ctx.db->exec(QStringLiteral("ATTACH ? AS nat"), {nativeFile});
    ctx.db->exec(QStringLiteral("CREATE TABLE nat.Cereri AS SELECT * FROM temp.Cereri"));
    ctx.db->exec(QStringLiteral("CREATE TABLE nat.Oameni AS SELECT * FROM temp.Oameni"));
    ctx.db->exec(QStringLiteral("CREATE INDEX nat.cereri_luna ON Cereri(LUNACRT)"));
    ctx.db->exec(QStringLiteral("CREATE INDEX nat.oameni_nrcrt ON Oameni(NRCRT)"));
    ctx.db->exec(QStringLiteral("DETACH nat"));
    ctx.db = std::make_unique<sql::Database>(work.path());
    ctx.db->exec(QStringLiteral("ATTACH ? AS nat"), {nativeFile});
    const Times n = measure(ctx, out, runs);

    std::printf("\n%-40s %9s %9s %7s\n", "(ms, median)", "dbf", "native", "ratio");
    auto row = [](const char* what, double a, double b) {
        std::printf("%-40s %9.1f %9.1f %7.2f\n", what, a, b, b > 0 ? a / b : 0);
    };
    row("ANPIS file", d.anpis, n.anpis);
    row("F2201 files (persons and files)", d.f2201, n.f2201);
    row("check before sending", d.check, n.check);
    std::printf("\nANPIS file %.1f MB; F2201 in %d files\n", d.bytes / 1e6, d.files);
    return 0;
}
