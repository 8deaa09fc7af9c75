// libFuzzer target of the update agent's list reader and of the download file name taken from an
// address: any input gives a list (or a web page) and a name that stays inside the program folder.

#include "upgrade/agent/UpdateList.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const fx::upgrade::UpdateInfo info = fx::upgrade::readUpdateList(bytes, QStringLiteral("93"), 10061);
    if (info.newer && info.newest <= 10061) std::abort();
    const QString name = fx::upgrade::downloadFileName(info.file);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".."))
        std::abort();
    (void)fx::upgrade::downloadFileName(QString::fromLatin1(bytes));
    (void)fx::upgrade::versionNumber(QString::fromLatin1(bytes.left(64)));
    return 0;
}
