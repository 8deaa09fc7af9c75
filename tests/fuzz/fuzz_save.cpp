// libFuzzer target of the save reader: every input is verified in memory and, for small inputs,
// unpacked through a file into a folder of its own. Any input must end in a failed entry or in
// sound entries; never a crash, and never a file anywhere but in the target folder.

#include "backup/SaveArchive.h"
#include "base/Progress.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray save(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)fx::verifySaveBytes(save);
    if (size > 64 * 1024) return 0;

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.G21"));
    const QString target = dir.filePath(QStringLiteral("a/target"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(save);
    }
    fx::NullProgress progress;
    try {
        const fx::SaveReadOutcome r = fx::unpackSave(path, target, progress);
        // everything written is a plain file of the target folder, and there is nothing else
        const QStringList there =
            QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (there.size() != QSet<QString>(r.written.begin(), r.written.end()).size()) std::abort();
        if (QDir(dir.filePath(QStringLiteral("a")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .size() != 1)
            std::abort();
        if (QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() != 2)
            std::abort();
    } catch (const fx::SaveError&) {
    }
    QDir(target).removeRecursively();
    return 0;
}
