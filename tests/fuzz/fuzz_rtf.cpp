// Fuzzes the RTF filler with a template and the values of two records: the input is the template,
// then a NUL byte, then "key=value" lines (a key given on several lines in a row repeats its lines).
// A document that the filler finishes must close its groups exactly once, whatever the values.

#include "reports/rtf/TRTFReplace.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The groups of the document close exactly at its last brace (text after it aside).
bool balanced(const QByteArray& rtf) {
    int depth = 0;
    bool closed = false;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            if (closed) return false;
            ++depth;
        } else if (c == '}') {
            if (closed || --depth < 0) return false;
            closed = depth == 0;
        }
    }
    return closed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QByteArray tpl = cut < 0 ? input : input.left(cut);
    const QList<QByteArray> lines = cut < 0 ? QList<QByteArray>{} : input.mid(cut + 1).split('\n');
    {
        QFile f(dir.filePath(QStringLiteral("t.rtf")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(tpl);
    }
    fx::rtf::TRTFReplace rtf;
    rtf.setRTFSursa(dir.filePath(QStringLiteral("t.rtf")));
    rtf.setRTFDest(dir.filePath(QStringLiteral("out.rtf")));
    rtf.setDurable(false);
    QFile::remove(dir.filePath(QStringLiteral("out.rtf")));
    if (!rtf.BeginDocument(!lines.isEmpty() && lines.first().startsWith('!'))) return 0;
    bool ok = true;
    for (int record = 0; record < 2 && ok; ++record) {
        if (record > 0) ok = rtf.AppendPageBreak();
        for (const QByteArray& line : lines) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) rtf.AddPair(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        ok = ok && (record == 0 ? rtf.AppendBody() : rtf.AppendBodyUntil(QStringLiteral("terminoiu")));
    }
    if (!rtf.EndDocument() || !ok) return 0;
    QFile out(dir.filePath(QStringLiteral("out.rtf")));
    if (!out.open(QIODevice::ReadOnly)) std::abort(); // finished, yet not there
    // raw data inside a template's "\bin" is copied as it stands and may hold anything
    const QByteArray doc = out.readAll();
    if (std::getenv("FUZZ_RTF_SHOW")) std::fwrite(doc.constData(), 1, size_t(doc.size()), stderr);
    if (!tpl.contains("\\bin") && !balanced(doc)) std::abort();
    return 0;
}
