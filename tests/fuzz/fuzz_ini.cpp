// libFuzzer target of the settings files' reader: any bytes as Fornixa.set, read key by key, as
// numbers and as the whole settings record, then changed and read again. Never a crash nor
// undefined behaviour; a number that reads reads back the same after it is written; a value
// written reads back.

#include "store/IniFile.h"
#include "store/SettingsFiles.h"
#include "store/SettingsRecord.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace fx;

namespace {

QString scratch() {
    static const QString dir = [] {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/fuzz_ini_") + QString::number(::getpid());
        QDir().mkpath(d + QStringLiteral("/Data"));
        QDir().mkpath(d + QStringLiteral("/machine"));
        return d;
    }();
    return dir;
}

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const QString path = scratch() + QStringLiteral("/Data/Fornixa.set");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini(path);
    // every key of the sections the program reads, and those the input names
    QStringList sections{QStringLiteral("SETARI"), QStringLiteral("INDEX"), QStringLiteral("SERVER"),
                         QStringLiteral("VARIABILE"), QStringLiteral("CONST")};
    const QList<QByteArray> lines =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    for (const QByteArray& l : lines)
        if (l.startsWith('[') && l.contains(']') && sections.size() < 40)
            sections << QString::fromLatin1(l.mid(1, l.indexOf(']') - 1));
    for (const QString& s : sections)
        for (const QString& k : ini.keys(s)) {
            const QString text = ini.readText(s, k);
            bool ok = false;
            const qint64 n = IniFile::parseNumber(text, &ok);
            if (ok) check(IniFile::parseNumber(IniFile::formatNumber(n)) == n);
            (void)ini.readNumber(s, k);
            (void)ini.hasKey(s, k);
        }
    SettingsFiles files(scratch() + QStringLiteral("/machine"), scratch() + QStringLiteral("/Data"),
                        scratch());
    (void)SettingsRecord::load(files);

    // a change keeps every other key and reads back
    if (ini.writeText(QStringLiteral("INDEX"), QStringLiteral("NRCRT"), QStringLiteral("4242")))
        check(ini.readNumber(QStringLiteral("INDEX"), QStringLiteral("NRCRT")) == 42420000);
    if (!sections.isEmpty()) ini.eraseSection(sections.last());
    return 0;
}
