// Filling a large template: a decision-like body of some thirty placeholders with an embedded picture
// (hex data of a \pict group) that brings the template to 1 MB or 4 MB. Times 500 records (median of
// five runs) and reads the peak resident memory of the filling process, which must not grow with the
// template's size.
//
//     bench_rtf            runs everything and prints the figures
//     bench_rtf fill TEMPLATE OUT RECORDS    (used by the first form: one fill in a fresh process)

#include "reports/rtf/TRTFReplace.h"

#include <QCoreApplication>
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

Run runFill(const QString& tpl, const QString& out, int records) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"fill", tpl, out, QString::number(records)});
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "fill") return fill(args[2], args[3], args[4].toInt());

    QTextStream out(stdout);
    QTemporaryDir dir;
    const int records = 500;
    for (const qint64 mb : {1, 4}) {
        const QString tpl = dir.filePath(QStringLiteral("t%1.rtf").arg(mb));
        if (!writeTemplate(tpl, mb << 20)) return 1;
        const int runs = mb == 1 ? 5 : 3;
        QList<Run> all;
        for (int i = 0; i < runs; ++i)
            all << runFill(tpl, dir.filePath("out.rtf"), records);
        std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
        const Run& median = all.at(runs / 2);
        long kb = 0;
        for (const Run& r : all)
            kb = std::max(kb, r.kb);
        out << "template " << QFile(tpl).size() << " bytes, " << records << " records: median " << median.ms
            << " ms over " << runs << " runs (document " << median.bytes / (1 << 20) << " MB), peak RSS "
            << kb << " kB\n";
        QFile::remove(tpl);
    }
    // the floor: the same process doing no filling
    const QString tiny = dir.filePath("tiny.rtf");
    writeTemplate(tiny, 4096);
    const Run base = runFill(tiny, dir.filePath("out.rtf"), 1);
    out << "baseline (4 kB template, 1 record): peak RSS " << base.kb << " kB\n";
    return 0;
}
