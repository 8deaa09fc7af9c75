// libFuzzer target of the backup server's reply reader: the lines are read, and for small inputs
// the attachments written through a reply file into a folder of their own. Any input must end in
// a reply or a refusal; never a crash, and never a file outside the target folder.

#include "backup/net/RemoteFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const fx::Reply r = fx::readReply(bytes);
    if (r.textEnd < 0 || r.textEnd > bytes.size()) std::abort();
    for (const fx::ReplyAttachment& a : r.attachments) {
        const QString name = fx::attachmentFileName(a.name);
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name == QLatin1String(".."))
            std::abort();
    }
    if (size > 64 * 1024) return 0;

    static QTemporaryDir dir;
    const QString reply = dir.filePath(QStringLiteral("reply.cmd"));
    const QString folder = dir.filePath(QStringLiteral("Temp"));
    {
        QFile f(reply);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(bytes);
    }
    const std::optional<fx::Reply> read = fx::readReplyFile(reply, folder);
    if (read && !read->attachmentsFit(qint64(size))) std::abort();
    // nothing is written beside the folder
    const QStringList beside = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& n : beside)
        if (n != QLatin1String("reply.cmd") && n != QLatin1String("Temp")) std::abort();
    QDir(folder).removeRecursively();
    return 0;
}
