// Filling a 10,000-row annex from rows like a query's, saved: median of repeated runs in this
// process, the same fill as a whole process (fornixa-cli xls fill with the rows from a CSV file),
// and the median of LibreOffice headless converting the same filled workbook (xls -> xlsx), as
// the reference of a full spreadsheet program: its whole process, started with one profile that a
// first, uncounted run made, as on a computer where it has run before. LibreOffice's whole process
// is compared with fornixa-cli's whole process; the fill in process is given on its own.
//
//   bench_xls_fill [ROWS] [RUNS]     (defaults 10000 and 7; set FORNIXA_BENCH_NO_LO=1 to skip LO)
//   bench_xls_fill --before BIN [ROWS] [RUNS]
//                                    this build and another build of this benchmark in turn, five
//                                    processes of each, RUNS fills in each: the medians side by side

#include "reports/xls/TExpXLSOLE.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median a run of a build printed ("... median 12.3 ms ..."), or -1.
double medianOfChild(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FORNIXA_BENCH_NO_LO"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.indexOf("median ");
    return at < 0 ? -1 : out.mid(at + 7).split(' ').value(0).toDouble();
}

int sideBySide(const QString& before, const QStringList& args) {
    std::vector<double> ours, theirs;
    for (int i = 0; i < 5; ++i) {
        theirs.push_back(medianOfChild(before, args));
        ours.push_back(medianOfChild(QCoreApplication::applicationFilePath(), args));
    }
    if (*std::min_element(ours.begin(), ours.end()) < 0 ||
        *std::min_element(theirs.begin(), theirs.end()) < 0) {
        std::printf("a build did not run\n");
        return 1;
    }
    std::printf(
        "side by side, 5 processes each, medians of their medians: before %.1f ms, this build %.1f ms, "
        "ratio %.2f\n",
        median(theirs), median(ours), median(ours) / median(theirs));
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--before")) return sideBySide(args[1], args.mid(2));
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? atoi(argv[2]) : 7;
    const QString templ = QStringLiteral(FORNIXA_SOURCE_DIR "/tests/fixtures/xls/filler_template.xls");

    QList<QVariantList> data;
    data.reserve(rows);
    for (int i = 0; i < rows; ++i)
        data.append({QStringLiteral("Beneficiar %1 Ștefănescu").arg(i),
                     QStringLiteral("18%1").arg(i, 11, 10, QLatin1Char('0')), (i % 7) * 12.5,
                     QDate(2023, 11, 1).addDays(i % 300), i});
    const fx::xls::TableRows source({"SUBSEMN", "CNP", "SUMA", "DATAD", "ALT"}, data);

    QTemporaryDir dir;
    std::vector<double> times;
    QString last;
    qint64 size = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        fx::TExpXLSOLE filler(dir.path());
        filler.OpenTemplate(templ);
        filler.ReplacePlaceholder(QStringLiteral("[JUDET]"), QStringLiteral("ALBA"));
        filler.FillRows(source);
        filler.Finish();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        last = dir.filePath(QStringLiteral("filled.xls"));
        QFile::remove(last);
        QFile::rename(filler.outputFileName(), last);
        size = QFile(last).size();
    }
    const double ours = median(times);
    std::printf("fill %d rows + save (%lld bytes): median %.1f ms over %d runs (min %.1f, max %.1f)\n", rows,
                static_cast<long long>(size), ours, runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
    if (qEnvironmentVariableIsSet("FORNIXA_BENCH_NO_LO")) return 0;

    // the same fill as the clerk's program runs it from outside: a whole process of fornixa-cli
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("SUBSEMN,CNP,SUMA,DATAD,ALT\n");
        for (const QVariantList& r : data)
            f.write(QStringLiteral("%1,%2,%3,%4,%5\n")
                        .arg(r[0].toString(), r[1].toString(), QString::number(r[2].toDouble()),
                             r[3].toDate().toString(QStringLiteral("dd.MM.yyyy")), r[4].toString())
                        .toUtf8());
    }
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../../fornixa-cli");
    QTemporaryDir emptyData; // a data folder of its own: the workbook is not one of its files
    std::vector<double> wholes;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(cli,
                {QStringLiteral("--data"), emptyData.path(), QStringLiteral("xls"), QStringLiteral("fill"),
                 templ, QStringLiteral("--out"), dir.filePath(QStringLiteral("cli.xls")),
                 QStringLiteral("--set"), QStringLiteral("[JUDET]=ALBA"), QStringLiteral("--rows"), csv,
                 QStringLiteral("--numeric"), QStringLiteral("SUMA,ALT")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::printf("fornixa-cli xls fill failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        wholes.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double whole = median(wholes);
    std::printf("the same fill as a whole process (fornixa-cli xls fill, the rows from a CSV file): median "
                "%.1f ms over 5 runs\n",
                whole);

    // one profile for every run, made by a first run that is not counted: LibreOffice as it starts
    // on a computer where it has run before
    std::vector<double> lo;
    QTemporaryDir profile;
    for (int r = -1; r < 5; ++r) {
        QTemporaryDir out;
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("soffice"),
                {QStringLiteral("--headless"),
                 QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                 QStringLiteral("--convert-to"), QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                 QStringLiteral("--outdir"), out.path(), last});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::printf("LibreOffice reference not available\n");
            return 0;
        }
        if (r >= 0) lo.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double ref = median(lo);
    std::printf(
        "LibreOffice headless xls -> xlsx of the filled workbook (whole process, warm profile): median "
        "%.1f ms over 5 runs\n",
        ref);
    std::printf("ratio LibreOffice / fornixa-cli, whole process against whole process: %.1f (against the "
                "fill in process: %.1f)\n",
                ref / whole, ref / ours);
    return 0;
}
