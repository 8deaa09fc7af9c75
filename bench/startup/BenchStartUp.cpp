// bench_startup: the program started as a clerk starts it (the real fornixa, offscreen), timed from
// its launch to the main window on the screen, over each data set given; a start of the program
// over an empty data folder is the floor every start pays (Qt, fonts, the windows made at start).
//
//   bench_startup [--runs N] [--program FORNIXA] DIR...
// Each DIR holds Cereri.dbf, Oameni.dbf and Log.dbf (fornixa-gen --months M DIR). The tables are
// copied into a program folder of the benchmark's own: DIR is not changed. The first start over a
// copy (its weekly pack, its log trim) is not timed.

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using fx::bench::median;

namespace {

// One start: milliseconds from the launch to the main window's line in the program's log, or -1.
double startOnce(const QString& program, const QString& folder, const QString& machine) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("fornixa.program.info=true"));
    env.insert(QStringLiteral("FORNIXA_PROGRAM_DIR"), folder);
    env.insert(QStringLiteral("FORNIXA_MACHINE_DIR"), machine);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), machine); // a single-instance lock of its own
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    QByteArray seen;
    double ms = -1;
    while (t.elapsed() < 60000 && p.waitForReadyRead(60000)) {
        seen += p.readAll();
        if (seen.contains("main window:")) {
            ms = double(t.nsecsElapsed()) / 1e6;
            break;
        }
    }
    p.terminate(); // the program ends as when the desktop asks it to
    if (!p.waitForFinished(10000)) p.kill();
    p.waitForFinished(10000);
    if (ms < 0) std::fprintf(stderr, "no main window:\n%s\n", seen.constData());
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 7;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../fornixa");
    while (args.size() >= 2 && args[0].startsWith(QLatin1String("--"))) {
        if (args[0] == QLatin1String("--runs")) runs = args[1].toInt();
        if (args[0] == QLatin1String("--program")) program = args[1]; // another build, side by side
        args = args.mid(2);
    }
    QTemporaryDir work;
    const QString machine = work.filePath(QStringLiteral("machine"));
    QDir().mkpath(machine);

    std::printf("%-28s %10s %10s %10s\n", "data set", "Cereri", "median ms", "min ms");
    auto measure = [&](const QString& label, const QString& source) {
        const QString folder = work.filePath(QStringLiteral("prog-%1").arg(label));
        QDir().mkpath(folder + QStringLiteral("/Data"));
        qint64 rows = 0;
        if (!source.isEmpty())
            for (const char* t : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
                const QString to = folder + QStringLiteral("/Data/") + QLatin1String(t);
                if (!QFile::copy(source + QLatin1Char('/') + QLatin1String(t), to)) {
                    std::fprintf(stderr, "cannot copy %s from %s\n", t, qPrintable(source));
                    std::exit(1);
                }
                if (QLatin1String(t) == QLatin1String("Cereri.dbf")) {
                    QFile f(to);
                    f.open(QIODevice::ReadOnly);
                    const QByteArray h = f.read(12);
                    rows = qint64(quint8(h[4])) | qint64(quint8(h[5])) << 8 | qint64(quint8(h[6])) << 16 |
                           qint64(quint8(h[7])) << 24;
                }
            }
        startOnce(program, folder, machine); // the week's pack, the log's trim
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(startOnce(program, folder, machine));
        std::printf("%-28s %10lld %10.1f %10.1f\n", qPrintable(label), rows, median(times),
                    *std::min_element(times.begin(), times.end()));
        std::fflush(stdout);
        QDir(folder).removeRecursively();
    };
    measure(QStringLiteral("empty data folder"), {});
    for (const QString& dir : args)
        measure(QFileInfo(dir).fileName(), dir);
    return 0;
}
