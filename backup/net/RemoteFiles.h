#pragma once
// The request and reply files of the remote copy.
//
// Request: command lines, each ended by CR LF; a line "#ATTACH <name> : <size>" for each attached
// file that exists; the line "/END"; then the raw bytes of the attached files in the order of their
// lines, with nothing between them. Text in Windows-1250.
//
// Reply: text lines up to a line "/END", then the attached files' bytes, which are the reply's last
// bytes. The lines are read in order, never the last line of the file, up to the first line that,
// trimmed and upper-cased, is "/END". A line splits at its first blank into a keyword (trimmed,
// upper-cased) and a value (the trimmed rest, at most 1000 characters):
//   /PASS NO        the login was refused; the reading stops at once (nothing after it counts)
//   /CODCONF v      "NO": the account's e-mail address is not confirmed yet; any other value: it is
//   /DATAIN date    the account's creation date
//   /MSG_DLG text   a message of the server for the clerk
//   #ATTACH n : s   an attached file: the name before the first ":", the size after it
// Other keywords are ignored.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fx {

struct ReplyAttachment {
    QString name; // as the server wrote it
    qint64 size = 0;
};

struct Reply {
    bool loginRefused = false;      // "/PASS NO"
    std::optional<bool> codeNeeded; // the last "/CODCONF": true for "NO"
    std::optional<QString> created; // "/DATAIN"
    QStringList serverMessages;     // "/MSG_DLG" values, in order
    QList<ReplyAttachment> attachments;
    qint64 textEnd = 0; // where the lines read end (the attachments lie after it)
    qint64 attachedBytes() const;
    // Whether the attachments' sizes fit the bytes after the lines read: a reply that announces more
    // than it carries, or a negative size, is damaged and none of its files is written.
    bool attachmentsFit(qint64 replySize) const;
};

// Writes the request file; false when it cannot be written or an attached file cannot be read.
bool writeRequestFile(const QString& path, const QStringList& commandLines, const QStringList& attachedFiles);
// The same with each file attached under a name of its own (the save sent as "Srv" from wherever it
// lies, without a copy of it under that name first).
struct Attachment {
    QString path;
    QString name;
};
bool writeRequestFile(const QString& path, const QStringList& commandLines,
                      const QList<Attachment>& attached);

// Reads the lines of a reply (its whole bytes).
Reply readReply(const QByteArray& bytes);

// Reads the reply file and, when the attached sizes add up to more than zero, deletes every file
// directly inside folder and writes each attachment there under the file-name part of its name,
// taking the bytes in order from the reply's tail. nullopt when the file cannot be read, or it
// announces attachments it does not carry (nothing is then deleted or written).
std::optional<Reply> readReplyFile(const QString& path, const QString& folder);

// The file-name part of an attachment's name ("..\\x/Stoc.dbf" -> "Stoc.dbf"); empty for a name
// that names no file of the folder ("", ".", "..", a name with a control character).
QString attachmentFileName(const QString& name);

} // namespace fx
