// bench_backup: the save of the data set, its verification and its restore, each against zlib
// level 9 (deflate) or inflate alone on the same files in the same run, with the save's size
// against the bare streams' size, and the most memory each operation adds to what the program
// held before it. The save runs on every core the process may use (run it under taskset to limit
// them) and on one thread, against pigz -z -9 with the same number of threads compressing the
// same files into zlib streams (a process per file, as pigz is used). The save is the whole
// sequence: the data set copied into a scratch folder while the other computers' writes wait, then
// compressed; the copy is also timed alone.
//
//   bench_backup [--data DIR] [--months N] [--per-month M] [--runs N] [--parallel-only]
// --parallel-only: the save on all threads against pigz alone (no single-thread runs).
// DIR is the data folder (written there by the generator when it holds no Cereri.dbf); the save,
// the bare streams and the restore's program folder are made beside it and removed at the end.

#include "backup/DataSetSave.h"
#include "backup/ParallelDeflate.h"
#include "backup/Restore.h"
#include "backup/SaveArchive.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "store/DataSetFiles.h"
#include "store/DataSetGenerator.h"
#include "store/DataSetPause.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kBlock = 256 * 1024;

// Resident memory in megabytes (Linux /proc/self/status): VmRSS now, or VmHWM, the peak since
// the last reset through clear_refs.
double statusMb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
// The peak is reset to the memory in use now, which is returned.
double resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
    return statusMb("VmRSS:");
}

struct Measured {
    std::vector<double> ms;
    double peak = 0; // the most memory an operation added to what was in use before it
    double median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

void measure(Measured& m, const std::function<void()>& f) {
    const double before = resetPeak();
    QElapsedTimer t;
    t.start();
    f();
    m.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    m.peak = std::max(m.peak, statusMb("VmHWM:") - before);
}

// zlib alone: each file deflated at level 9 as one stream, the streams written one after the other.
qint64 bareDeflate(const QString& folder, const QStringList& names, const QString& out) {
    QFile o(out);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::exit(1);
    std::unique_ptr<char[]> in(new char[kBlock]), buf(new char[kBlock]);
    for (const QString& name : names) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) std::exit(1);
        z_stream z{};
        deflateInit(&z, 9);
        for (;;) {
            const qint64 n = f.read(in.get(), kBlock);
            const bool last = f.atEnd() || n <= 0;
            z.next_in = reinterpret_cast<Bytef*>(in.get());
            z.avail_in = uInt(qMax<qint64>(0, n));
            int rc;
            do {
                z.next_out = reinterpret_cast<Bytef*>(buf.get());
                z.avail_out = uInt(kBlock);
                rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                o.write(buf.get(), kBlock - z.avail_out);
            } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
            if (last) break;
        }
        deflateEnd(&z);
    }
    o.close();
    return QFileInfo(out).size();
}

// pigz -z -9 -p threads: each file into a zlib stream, the streams one after the other in out.
qint64 pigz(const QString& program, int threads, const QString& folder, const QStringList& names,
            const QString& out) {
    QFile::remove(out);
    for (const QString& name : names) {
        QProcess p;
        p.setStandardOutputFile(out, QIODevice::Append);
        p.start(program, {QStringLiteral("-z"), QStringLiteral("-9"), QStringLiteral("-p"),
                          QString::number(threads), QStringLiteral("-c"), folder + QLatin1Char('/') + name});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) std::exit(1);
    }
    return QFileInfo(out).size();
}

// The bare streams inflated one after the other: each piece of a stream to onBytes, the end of
// each stream to onEnd.
void inflateStreams(const QString& path, const std::function<void(const char*, qint64)>& onBytes,
                    const std::function<void()>& onEnd) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::exit(1);
    std::unique_ptr<char[]> in(new char[kBlock]), out(new char[kBlock]);
    z_stream z{};
    inflateInit(&z);
    qint64 len = 0, pos = 0;
    for (;;) {
        if (pos == len) {
            len = f.read(in.get(), kBlock);
            pos = 0;
            if (len <= 0) break;
        }
        z.next_in = reinterpret_cast<Bytef*>(in.get() + pos);
        z.avail_in = uInt(len - pos);
        z.next_out = reinterpret_cast<Bytef*>(out.get());
        z.avail_out = uInt(kBlock);
        const int rc = inflate(&z, Z_NO_FLUSH);
        pos = len - z.avail_in;
        onBytes(out.get(), kBlock - z.avail_out);
        if (rc == Z_STREAM_END) {
            onEnd();
            inflateReset(&z);
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            std::exit(1);
        }
    }
    inflateEnd(&z);
}

// zlib alone: the bare streams inflated, the bytes thrown away.
void bareInflate(const QString& path) {
    inflateStreams(
        path, [](const char*, qint64) {}, [] {});
}

// What a restore must do at the least, with plain system calls: the streams inflated into files
// of a folder, and the data set that is replaced copied aside, each file flushed to the disk.
void flushedWrite(const QString& path, const char* data, qint64 n, QFile& f) {
    if (!f.isOpen()) {
        f.setFileName(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::exit(1);
    }
    if (f.write(data, n) != n) std::exit(1);
}
void closeFlushed(QFile& f) {
    f.flush();
    ::fsync(f.handle());
    f.close();
}
void bareRestore(const QString& bare, const QStringList& names, const QString& from, const QString& into) {
    QDir().mkpath(into + QStringLiteral("/in"));
    QDir().mkpath(into + QStringLiteral("/aside"));
    int file = 0;
    QFile o;
    inflateStreams(
        bare,
        [&](const char* data, qint64 n) {
            flushedWrite(into + QStringLiteral("/in/") + names.value(file), data, n, o);
        },
        [&] {
            closeFlushed(o);
            ++file;
        });
    std::unique_ptr<char[]> in(new char[kBlock]);
    for (const QString& name : names) {
        QFile src(from + QLatin1Char('/') + name);
        if (!src.open(QIODevice::ReadOnly)) std::exit(1);
        QFile dst;
        for (qint64 n; (n = src.read(in.get(), kBlock)) > 0;)
            flushedWrite(into + QStringLiteral("/aside/") + name, in.get(), n, dst);
        closeFlushed(dst);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool parallelOnly = args.removeAll(QStringLiteral("--parallel-only")) > 0;
    QString data = QStringLiteral("/work/data-backup/Data");
    int runs = 5;
    fx::DataSetGenerator::Options gen;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--data"))
            data = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--months"))
            gen.months = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--per-month"))
            gen.perMonth = args[i + 1].toInt();
    }
    data = QDir::cleanPath(QFileInfo(data).absoluteFilePath());
    if (!QFileInfo::exists(data + QStringLiteral("/Cereri.dbf"))) {
        std::printf("writing the data set (%d months x %d) into %s\n", gen.months, gen.perMonth,
                    qPrintable(data));
        fx::DataSetGenerator::writeTables(data, gen);
    }
    const QString work = QFileInfo(data).absolutePath() + QStringLiteral("/bench-backup");
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QStringList names = fx::dataSetFiles(data);
    qint64 bytes = 0;
    for (const QString& n : names)
        bytes += QFileInfo(data + QLatin1Char('/') + n).size();
    std::printf("data set: %lld files, %.1f MB; %d runs, medians\n", qlonglong(names.size()),
                double(bytes) / 1e6, runs);

    // the restore works on a program folder of its own, whose data folder starts as a copy
    fx::Folders folders;
    folders.program = work + QStringLiteral("/prog");
    folders.data = folders.localData = folders.program + QStringLiteral("/Data");
    folders.scratchRoot = folders.program + QStringLiteral("/Temp");
    QDir().mkpath(folders.data);
    for (const QString& n : names)
        QFile::copy(data + QLatin1Char('/') + n, folders.data + QLatin1Char('/') + n);

    const QString save = work + QStringLiteral("/s.G21"), bare = work + QStringLiteral("/bare.z");
    const QString pigzOut = work + QStringLiteral("/pigz.z");
    const QString pigzProgram = QStandardPaths::findExecutable(QStringLiteral("pigz"));
    const int threads = QThread::idealThreadCount();
    std::printf("threads: %d (the processors this process may use)%s\n", threads,
                pigzProgram.isEmpty() ? "; pigz not installed" : "");
    Measured zlibDeflate, saving, savingOne, pigzDeflate, zlibInflate, verifying, restoring, plainRestoring,
        copying;
    qint64 saveSize = 0, bareSize = 0, pigzSize = 0;
    fx::NullProgress p;
    for (int r = 0; r < runs; ++r) {
        if (!parallelOnly || r == 0) measure(zlibDeflate, [&] { bareSize = bareDeflate(data, names, bare); });
        if (!pigzProgram.isEmpty())
            measure(pigzDeflate, [&] { pigzSize = pigz(pigzProgram, threads, data, names, pigzOut); });
        fx::ParallelDeflate::setDefaultThreads(1);
        if (!parallelOnly)
            measure(savingOne, [&] { fx::saveDataSet(data, work + QStringLiteral("/Temp"), save, p); });
        fx::ParallelDeflate::setDefaultThreads(0);
        measure(saving, [&] {
            saveSize = fx::saveDataSet(data, work + QStringLiteral("/Temp"), save, p).archive.bytesOut;
        });
        // the save's first step alone: the data set copied into a scratch folder, as it is while
        // the other computers' writes wait
        const QString copies = work + QStringLiteral("/copies");
        QDir().mkpath(copies);
        measure(copying, [&] {
            const fx::DataSetPause pause(data);
            for (const QString& n : fx::savedDataSetFiles(data))
                fx::copyFileToScratch(data + QLatin1Char('/') + n, copies + QLatin1Char('/') + n);
        });
        QDir(copies).removeRecursively();
        measure(zlibInflate, [&] { bareInflate(bare); });
        measure(verifying, [&] {
            if (fx::verifySave(save, p).failed) std::exit(1);
        });
        measure(plainRestoring, [&] {
            bareRestore(bare, names, folders.data, work + QStringLiteral("/plain"));
            QDir(work + QStringLiteral("/plain")).removeRecursively();
        });
        measure(restoring, [&] {
            if (fx::restoreSave(save, folders, p).outcome != fx::RestoreResult::Outcome::Restored)
                std::exit(1);
        });
    }
    const auto line = [](const char* what, const Measured& m, const Measured* base) {
        std::printf("%-34s %9.0f ms  peak +%5.1f MB", what, m.median(), m.peak);
        if (base) std::printf("  %.3fx", m.median() / base->median());
        std::printf("\n");
    };
    line("zlib level 9 alone (deflate)", zlibDeflate, nullptr);
    if (!parallelOnly) line("save on one thread", savingOne, &zlibDeflate);
    line("save (saveDataSet), all threads", saving, &zlibDeflate);
    line("of which the copy (writes held off)", copying, &saving);
    if (!pigzProgram.isEmpty()) {
        line("pigz -z -9, same threads (process)", pigzDeflate, nullptr);
        std::printf("save (copy and compression) / pigz: %.3fx; the compression alone / pigz: %.3fx; save on "
                    "one thread / all threads: %.2fx\n",
                    saving.median() / pigzDeflate.median(),
                    (saving.median() - copying.median()) / pigzDeflate.median(),
                    savingOne.median() / saving.median());
    }
    line("zlib alone (inflate)", zlibInflate, nullptr);
    line("verify (verifySave)", verifying, &zlibInflate);
    line("restore (restoreSave, DataBAK)", restoring, &zlibInflate);
    line("inflate into files + copy aside, flushed", plainRestoring, nullptr);
    std::printf("restore / the same writes done plainly: %.3fx\n",
                restoring.median() / plainRestoring.median());
    std::printf("sizes: save %lld bytes, bare streams %lld bytes (%.4fx), pigz %lld bytes, %.1f%% of the "
                "data set\n",
                qlonglong(saveSize), qlonglong(bareSize), double(saveSize) / double(bareSize),
                qlonglong(pigzSize), 100.0 * double(saveSize) / double(bytes));
    QDir(work).removeRecursively();
    return 0;
}
