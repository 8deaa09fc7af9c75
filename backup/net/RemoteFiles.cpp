/*
 * Builds the file sent to the backup server and takes apart the file that comes back.
 * writeRequestFile() puts all the text lines first and the attached bytes after them, so the order
 * of the "#ATTACH" lines is what ties each block of bytes to its name. readReply() only parses
 * text and touches no file. readReplyFile() uses its result, checks the announced sizes against
 * the file's length, and only then empties the folder and cuts the attachments out of the reply's
 * tail.
 */
#include "backup/net/RemoteFiles.h"

#include "base/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fx {

namespace {
constexpr int kMaxValue = 1000;
const QByteArray kCrLf("\r\n");
} // namespace

qint64 Reply::attachedBytes() const {
    qint64 total = 0;
    for (const ReplyAttachment& a : attachments)
        total += a.size;
    return total;
}

bool Reply::attachmentsFit(qint64 replySize) const {
    qint64 total = 0;
    for (const ReplyAttachment& a : attachments) {
        // Each size is checked before it is added, so a huge or negative one cannot upset the sum.
        // With a reply of 100 bytes and textEnd 60, sizes 30 and 20 are refused: 30 passes, 50 is
        // more than the 40 bytes left.
        if (a.size < 0 || a.size > replySize) return false;
        total += a.size;
        if (total > replySize - textEnd) return false;
    }
    return true;
}

bool writeRequestFile(const QString& path, const QStringList& commandLines,
                      const QStringList& attachedFiles) {
    QList<Attachment> attached;
    for (const QString& file : attachedFiles)
        attached.append({file, QFileInfo(file).fileName()});
    return writeRequestFile(path, commandLines, attached);
}

bool writeRequestFile(const QString& path, const QStringList& commandLines,
                      const QList<Attachment>& attached) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray head;
    for (const QString& line : commandLines)
        head += cp1250::encode(line) + kCrLf;
    // The files whose line was written, in that order; the copying below follows this list, so a
    // missing file leaves out both its line and its bytes.
    QStringList present;
    for (const Attachment& a : attached) {
        const QFileInfo info(a.path);
        if (!info.isFile()) continue;
        present << a.path;
        head += "#ATTACH " + cp1250::encode(a.name) + " : " + QByteArray::number(info.size()) + kCrLf;
    }
    head += "/END" + kCrLf;
    bool ok = out.write(head) == head.size();
    QByteArray block;
    for (const QString& file : present) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) return false;
        while (ok && !in.atEnd()) {
            block = in.read(1 << 20);
            // An empty block before the end of the file is a read error, and it fails the whole
            // request as a short write does.
            ok = !block.isEmpty() && out.write(block) == block.size();
        }
    }
    // Flushing brings out a write error still hidden in the buffer, such as a full disk, while it
    // can still change the result.
    ok = ok && out.flush();
    out.close();
    // Done after close(), since Windows can refuse to delete a file that is open.
    if (!ok) QFile::remove(path);
    return ok;
}

Reply readReply(const QByteArray& bytes) {
    Reply r;
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end == size) break; // the last line of the file, without a line break after it
        qsizetype next = end + 1;
        // CR LF counts as one line break, but a lone CR or a lone LF ends a line too.
        if (bytes[end] == '\r' && next < size && bytes[next] == '\n') ++next;
        // In "/DATAIN 01\r\n/END\r\n" the "/END" is the last line, so it is not read: textEnd
        // stays at 12, the end of the first line.
        if (next == size) break; // nothing after this line: it is the file's last line
        const QString line = cp1250::decode(bytes.constData() + pos, end - pos).trimmed();
        pos = next;
        r.textEnd = pos;
        if (line.toUpper() == QLatin1String("/END")) break;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString keyword = (blank < 0 ? line : line.left(blank)).trimmed().toUpper();
        const QString value = (blank < 0 ? QString() : line.mid(blank + 1).trimmed()).left(kMaxValue);
        if (keyword == QLatin1String("/PASS")) {
            if (value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0) {
                r.loginRefused = true;
                // With the list empty, attachedBytes() is 0 and readReplyFile() leaves the folder
                // as it was. Values read from earlier lines stay in the result.
                r.attachments.clear(); // later lines and attached files are ignored
                return r;
            }
        } else if (keyword == QLatin1String("/CODCONF")) {
            // Set by either answer, so an empty codeNeeded means that the reply had no such line.
            r.codeNeeded = value == QLatin1String("NO");
        } else if (keyword == QLatin1String("/DATAIN")) {
            r.created = value;
        } else if (keyword == QLatin1String("/MSG_DLG")) {
            r.serverMessages << value;
        } else if (keyword == QLatin1String("#ATTACH")) {
            const qsizetype colon = value.indexOf(QLatin1Char(':'));
            ReplyAttachment a;
            a.name = (colon < 0 ? value : value.left(colon)).trimmed();
            bool ok = false;
            // "Stoc.dbf : 120" gives the name "Stoc.dbf" and 120. Without a colon, or with a size
            // that is not a number, the attachment stays in the list with size 0 and takes no
            // bytes.
            a.size = colon < 0 ? 0 : value.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok) a.size = 0;
            r.attachments << a;
        }
    }
    return r;
}

QString attachmentFileName(const QString& name) {
    QString n = name;
    // Both kinds of slash count, whichever comes last. With neither, both searches give -1 and the
    // cut at 0 keeps the whole name.
    const qsizetype cut = qMax(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
    n = n.mid(cut + 1);
    // Drops a drive letter written without a slash: "C:Stoc.dbf" becomes "Stoc.dbf".
    if (n.contains(QLatin1Char(':'))) n = n.mid(n.lastIndexOf(QLatin1Char(':')) + 1);
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..")) return {};
    for (const QChar c : n)
        if (c.unicode() < 32) return {}; // no file is named with a control character
    return n;
}

std::optional<Reply> readReplyFile(const QString& path, const QString& folder) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    QByteArray whole;
    // An empty file cannot be mapped, so it goes through readAll() and gives an empty Reply.
    const uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    if (!mapped) {
        whole = f.readAll();
        if (whole.size() != size) return std::nullopt;
    }
    // fromRawData() does not copy: bytes points into the mapping, so f must stay open until the
    // last attachment is written.
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)) : whole;
    Reply r = readReply(bytes);
    // Must come before the deletion below, so that a damaged reply costs the folder nothing.
    if (!r.attachmentsFit(size)) return std::nullopt;
    const qint64 total = r.attachedBytes();
    if (total <= 0) return r;
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
    // Counted back from the end, not on from textEnd: with size 100 and total 30 the first
    // attachment starts at 70, even when the lines read end at 60.
    qint64 at = size - total;
    for (const ReplyAttachment& a : r.attachments) {
        const QString name = attachmentFileName(a.name);
        if (!name.isEmpty()) {
            QFile out(dir.filePath(name));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                out.write(bytes.constData() + at, a.size) != a.size || !out.flush()) {
                out.remove();
                return std::nullopt;
            }
        }
        // Moves on for a skipped name as well, otherwise the next attachment would get the wrong
        // bytes.
        at += a.size;
    }
    return r;
}

} // namespace fx
