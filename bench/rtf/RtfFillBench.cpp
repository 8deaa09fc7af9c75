// Filling a large template: a decision-like body of some thirty placeholders with an embedded picture
// (hex data of a \pict group) that brings the template to 1 MB or 4 MB. Times 500 records (median of
// five runs) and reads the peak resident memory of the filling process, which must not grow with the
// template's size.
//
//     bench_rtf [--before BIN]  runs everything and prints the figures against the plain write of the
//                               same bytes (and, with --before, against another build side by side)
//     bench_rtf fill TEMPLATE OUT RECORDS    (used by the first form: one fill in a fresh process)

#include "reports/rtf/TRTFReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

const char* const kKeys[] = {
    "[JUDET]", "[TIPLOC]",   "[LOC]",        "[NR]",         "[DATA]",   "[DATA01]", "[DLUI]",
    "[NUME]",  "[NRCERERE]", "[DATACERERE]", "[NRDATACERE]", "[PRIMAR]", "[LOCART]", "[Domiciliu]",
    "[CNP]",   "[Motiv]",    "[SECRETAR]",   "[CONTABIL]",   "[SUMA]",   "[LITERA]", "[PERIOADA]",
    "[TOTAL]", "[CUAJUT]",   "[SL]",         "[SUMAL]",      "[SG]",     "[SUMAG]",  "[SE]",
    "[SUMAE]", "[ST]",       "[SUMAT]"};

// Written in pieces, so that making the template does not count in anyone's memory.
bool writeTemplate(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\froman\\fcharset238 Times New Roman;}}\r\n"
            "\\paperw11906\\paperh16838\\margl1418\\margr1134\\margt1134\\margb1134\r\n\\pard\\plain\r\n");
    f.write("\\pard\\qc{\\pict\\pngblip\\picw400\\pich400\\picwgoal2000\\pichgoal2000\r\n");
    // a picture line as word processors write it: 128 hex digits
    QByteArray line;
    for (int i = 0; i < 64; ++i)
        line += QByteArray::number((i * 37 + 11) & 0xFF, 16).rightJustified(2, '0');
    line += "\r\n";
    QByteArray text;
    for (const char* k : kKeys)
        text += "\\pard\\qj\\f0\\fs22 Camp " + QByteArray(k).mid(1, 4) + ": " + k + " si inca o data " + k +
                "\\par\r\n";
    const qint64 pictureBytes = size - f.pos() - text.size() - 16;
    for (qint64 n = 0; n < pictureBytes; n += line.size())
        f.write(line);
    f.write("}\\par\r\n");
    f.write(text);
    f.write("}\r\n");
    return true;
}

long peakKilobytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

int fill(const QString& tpl, const QString& out, int records) {
    fx::rtf::TRTFReplace rtf;
    rtf.setRTFSursa(tpl);
    rtf.setRTFDest(out);
    rtf.setDurable(false); // as the decisions are made: a scratch document to be printed
    QElapsedTimer t;
    t.start();
    if (!rtf.BeginDocument()) return 1;
    for (int r = 0; r < records; ++r) {
        if (r > 0) rtf.AppendPageBreak();
        for (const char* k : kKeys)
            rtf.AddPair(QString::fromLatin1(k), QStringLiteral("VALOARE %1 \u015ETEF\u0102NESCU").arg(r));
        if (!rtf.AppendBody()) return 1;
    }
    rtf.EndDocument();
    std::printf("%lld %ld %lld\n", static_cast<long long>(t.elapsed()), peakKilobytes(),
                static_cast<long long>(QFile(out).size()));
    return 0;
}

struct Run {
    qint64 ms = -1;
    long kb = 0;
    qint64 bytes = 0;
};

Run runChild(const QString& program, const QStringList& args, const QString& out) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    Run r;
    const QList<QByteArray> f = p.readAllStandardOutput().simplified().split(' ');
    if (p.exitCode() == 0 && f.size() == 3) {
        r.ms = f[0].toLongLong();
        r.kb = f[1].toLong();
        r.bytes = f[2].toLongLong();
    }
    QFile::remove(out);
    return r;
}

Run runFill(const QString& program, const QString& tpl, const QString& out, int records) {
    return runChild(program, {"fill", tpl, out, QString::number(records)}, out);
}

// The floor of any filler: the same number of bytes written to the same folder in 64 kB blocks.
int plainWrite(const QString& out, qint64 bytes) {
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return 1;
    const QByteArray block(1 << 16, 'a');
    QElapsedTimer t;
    t.start();
    for (qint64 n = 0; n < bytes; n += block.size())
        f.write(block.constData(), std::min<qint64>(block.size(), bytes - n));
    f.close();
    std::printf("%lld %ld %lld\n", static_cast<long long>(t.elapsed()), peakKilobytes(),
                static_cast<long long>(QFile(out).size()));
    return 0;
}

qint64 median(QList<Run> runs, long* peak = nullptr) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    if (peak) {
        *peak = 0;
        for (const Run& r : runs)
            *peak = std::max(*peak, r.kb);
    }
    return runs.isEmpty() ? -1 : runs.at(runs.size() / 2).ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "fill") return fill(args[2], args[3], args[4].toInt());
    if (args.size() == 4 && args[1] == "write") return plainWrite(args[2], args[3].toLongLong());
    // --before BIN: another build of this benchmark, filling side by side with this one
    const QString before = args.size() == 3 && args[1] == "--before" ? args[2] : QString();

    QTextStream out(stdout);
    QTemporaryDir dir(QDir::currentPath() + "/bench_rtf-XXXXXX");
    const QString self = QCoreApplication::applicationFilePath();
    const QString doc = dir.filePath("out.rtf");
    const int records = 500;
    for (const qint64 mb : {1, 4}) {
        const QString tpl = dir.filePath(QStringLiteral("t%1.rtf").arg(mb));
        if (!writeTemplate(tpl, mb << 20)) return 1;
        const int runs = mb == 1 ? 7 : 5;
        QList<Run> ours, theirs, plain;
        for (int i = 0; i < runs; ++i) {
            ours << runFill(self, tpl, doc, records);
            if (!before.isEmpty()) theirs << runFill(before, tpl, doc, records);
            plain << runChild(self, {"write", doc, QString::number(ours.last().bytes)}, doc);
        }
        long kb = 0;
        const qint64 m = median(ours, &kb), w = median(plain);
        out << "template " << QFile(tpl).size() << " bytes, " << records << " records (document "
            << ours.first().bytes / (1 << 20) << " MB), medians of " << runs << ": fill " << m
            << " ms, plain write of the same bytes " << w << " ms, ratio "
            << QString::number(double(m) / w, 'f', 2) << ", peak RSS " << kb << " kB\n";
        if (!before.isEmpty()) {
            const qint64 b = median(theirs);
            out << "    before: fill " << b << " ms, ratio " << QString::number(double(b) / w, 'f', 2)
                << "\n";
        }
        QFile::remove(tpl);
    }
    // the floor: the same process doing no filling
    const QString tiny = dir.filePath("tiny.rtf");
    writeTemplate(tiny, 4096);
    const Run base = runFill(self, tiny, doc, 1);
    out << "baseline (4 kB template, 1 record): peak RSS " << base.kb << " kB\n";
    return 0;
}
