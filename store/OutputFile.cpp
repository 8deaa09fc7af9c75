/*
 * Decides whether a path chosen for output would hit the data set, and writes output so that the
 * target changes only once its new content is complete. The destination checks compare folders
 * with links resolved and without regard to letter case, then look at the file name. OutputFile
 * writes to a scratch file beside the target: open() creates it, the caller writes through file(),
 * commit() puts it in the target's place, and destruction without a commit removes it. OutputFile
 * does not run the destination checks itself, so callers ask them separately.
 */
#include "store/OutputFile.h"

#include "platform/FileReplace.h"
#include "store/DataFolders.h"
#include "store/DataSetSwap.h"
#include "store/SettingsFiles.h"
#include "store/Templates.h"
#include "store/dbf/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace fx {

namespace {

QString full(const QString& path) {
    return QDir::cleanPath(platform::followLinks(path));
}

bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The path of inner below folder ("a/b"), letter case ignored; empty when it does not lie below.
QString below(const QString& inner, const QString& folder) {
    // The added slash keeps "/data2/x" from counting as below "/data"; "/data/a/b" gives "a/b",
    // and the folder itself gives an empty result.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!inner.startsWith(prefix, Qt::CaseInsensitive)) return {};
    return inner.mid(prefix.size());
}

// Whether folder holds an entry of that name in any letter case.
bool holdsName(const QString& folder, const QString& name) {
    // exists() follows links and is false for one whose target is missing, so the link itself is
    // asked for as well.
    if (QFileInfo::exists(QDir(folder).filePath(name)) || QFileInfo(QDir(folder).filePath(name)).isSymLink())
        return true;
    // On a file system that tells letter case apart the direct lookup misses "CERERI.DBF" for
    // "Cereri.dbf"; comparing the listed names finds it.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (sameText(e, name)) return true;
    return false;
}

// The names the data set gives its own files, whether they exist yet or not.
bool isOwnName(const QString& name) {
    // Matches the whole name: "C12.rtf" and "cs3.RTF" are taken, "C.rtf" and "C12a.rtf" are not.
    static const QRegularExpression paper(QStringLiteral("^(C|CS|A)[0-9]+\\.rtf$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (DataSetSwap::isSwapName(name) ||
        sameText(name, QFileInfo(dbf::Transaction::journalPath({})).fileName()) ||
        sameText(name, SettingsFiles::kDataSetFileName) || paper.match(name).hasMatch())
        return true;
    for (const QString& table : coreTableNames())
        if (sameText(name, table + QStringLiteral(".dbf"))) return true;
    for (const TemplateFile& t : dataFolderTemplates())
        if (sameText(name, t.fileName)) return true;
    return false;
}

// Whether a path below a data folder lies inside the restore's staging.
bool inStaging(const QString& relative) {
    // Only the first part counts, so anything at whatever depth under a swap folder is inside; an
    // empty path, meaning not below the data folder, is not.
    return !relative.isEmpty() && DataSetSwap::isSwapName(relative.section(QLatin1Char('/'), 0, 0));
}

QStringList fullFolders(const QStringList& folders) {
    QStringList out;
    for (const QString& f : folders)
        if (!f.isEmpty()) out << full(f);
    return out;
}

// What the system said about the failure of an operation on file: Qt's text, or the system's own
// where Qt kept none (a write cut short by a full disk leaves only errno).
QString systemFailure(const QFile& file) {
    // Read before any Qt call, since those may change errno.
    const int number = errno;
    const QString qt = file.error() == QFileDevice::NoError ? QString() : file.errorString();
    if (number != 0 && (qt.isEmpty() || qt == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(number));
    return qt;
}

} // namespace

DestinationProblem destinationProblem(const QStringList& dataFolders, const QString& path,
                                      const QStringList& protectedPaths) {
    const QString target = full(path);
    // Protected paths are refused wherever they lie, in a data folder or not.
    for (const QString& p : protectedPaths)
        if (!p.isEmpty() && full(p) == target) return DestinationProblem::DataSetFile;
    const QStringList datas = fullFolders(dataFolders);
    DestinationProblem found = DestinationProblem::None;
    // the path as given counts as well as where it leads: a link planted in the data folder under
    // the name of one of its files is refused like the file itself
    for (const QString& p : {target, QFileInfo(path).absoluteFilePath()}) {
        const QFileInfo fi(p);
        // Only the folder's links are followed here; the last name stays as given, so a link's own
        // name is tested in the second round.
        const QString folder = full(fi.absolutePath());
        for (const QString& data : datas) {
            if (sameText(folder, data)) {
                if (holdsName(folder, fi.fileName()) || isOwnName(fi.fileName()))
                    return DestinationProblem::DataSetFile;
                // Remembered rather than returned, because the other form of the path or another
                // data folder may still show the stronger DataSetFile.
                found = DestinationProblem::DataFolder;
            } else if (inStaging(below(folder, data))) {
                return DestinationProblem::DataSetFile;
            }
        }
    }
    if (found != DestinationProblem::None) return found;
    const QFileInfo t(target);
    // Refuses things such as devices and pipes, which exist but are neither file nor folder. A
    // folder passes here and is refused by OutputFile::open().
    if (t.exists() && !t.isFile() && !t.isDir()) return DestinationProblem::NotAFile;
    return DestinationProblem::None;
}

DestinationProblem folderDestinationProblem(const QStringList& dataFolders, const QString& folder,
                                            bool filesInside) {
    const QStringList datas = fullFolders(dataFolders);
    // Both forms are tested, as in destinationProblem: where the folder leads and the path as
    // given.
    for (const QString& p : {full(folder), QDir::cleanPath(QFileInfo(folder).absoluteFilePath())}) {
        for (const QString& data : datas) {
            // With filesInside the files would land directly among the tables, so the data folder
            // itself is refused, while its subfolders outside the staging are accepted.
            if (filesInside && sameText(p, data)) return DestinationProblem::DataFolder;
            if (inStaging(below(p, data))) return DestinationProblem::DataSetFile;
            // a report's folder named like one of the data set's own entries
            if (!filesInside && sameText(full(QFileInfo(p).absolutePath()), data) &&
                isOwnName(QFileInfo(p).fileName()))
                return DestinationProblem::DataSetFile;
        }
    }
    const QFileInfo t(full(folder));
    if (t.exists() && !t.isFile() && !t.isDir()) return DestinationProblem::NotAFile;
    return DestinationProblem::None;
}

QString destinationRefusalText(DestinationProblem problem) {
    switch (problem) {
    case DestinationProblem::None:
        return {};
    case DestinationProblem::DataSetFile:
        return kDataSetDestination;
    case DestinationProblem::DataFolder:
        return kDataFolderDestination;
    case DestinationProblem::NotAFile:
        return kNotAFileDestination;
    }
    return {};
}

QString destinationRefusal(const QStringList& dataFolders, const QString& path,
                           const QStringList& protectedPaths) {
    return destinationRefusalText(destinationProblem(dataFolders, path, protectedPaths));
}

bool isDataSetFile(const QString& dataFolder, const QString& path, const QStringList& protectedPaths) {
    // True for every problem, not only DataSetFile: a new, unrelated name in the data folder gives
    // true as well.
    return destinationProblem({dataFolder}, path, protectedPaths) != DestinationProblem::None;
}

OutputFile::OutputFile(QString target) : target_(std::move(target)) {}

OutputFile::~OutputFile() {
    // Does nothing after a successful commit(), which leaves the scratch name empty.
    discard();
}

bool OutputFile::open() {
    const QFileInfo fi(target_);
    if (fi.fileName().isEmpty() || fi.isDir()) return false;
    const QString folder = fi.absolutePath();
    platform::removeStaleScratch(folder); // what a writer killed here before left behind
    // NewOnly refuses a scratch name already in use, so another is asked for, up to 100 times; a
    // missing folder ends the attempts early. failure_ keeps the reason of the last one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_.setFileName(platform::scratchPathBeside(target_));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            platform::markWriting(int(file_.handle()));
            // names and personal codes: never readable by everyone, whatever the umask
            file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
            return true;
        }
        failure_ = systemFailure(file_);
        if (!QDir(folder).exists()) return false;
    }
    return false;
}

bool OutputFile::commit(bool durable) {
    if (file_.fileName().isEmpty()) return false;
    bool written = true;
    if (file_.isOpen()) {
        // Cleared so that systemFailure() does not report a number left by some earlier call.
        errno = 0;
        // The order matters: flush() hands Qt's buffer to the system before syncFile() can bring
        // it to disk. The error() test also catches a failure that an earlier write left on the
        // file.
        written = file_.flush() && (!durable || platform::syncFile(file_.handle())) &&
                  file_.error() == QFileDevice::NoError;
        if (!written) failure_ = systemFailure(file_);
        // Closed only after failure_ is taken, since closing may change errno, and before the
        // scratch file is moved over the target.
        file_.close();
    }
    if (written && !platform::replaceFile(file_.fileName(), target_)) {
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        written = false;
    }
    if (!written) {
        // The target has not been replaced at this point, so only the scratch file goes.
        QFile::remove(file_.fileName());
        return false;
    }
    // An empty name means there is no scratch file: discard() then has nothing to remove, and a
    // second commit() returns false.
    file_.setFileName(QString());
    return true;
}

void OutputFile::discard() {
    if (file_.fileName().isEmpty()) return;
    if (file_.isOpen()) file_.close();
    QFile::remove(file_.fileName());
    file_.setFileName(QString());
}

bool replaceWithCopy(const QString& source, const QString& target, QString* why) {
    const auto failed = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return failed(systemFailure(in));
    OutputFile out(target);
    if (!out.open()) return failed(out.failure());
    // Copies in blocks of 65536 bytes, so memory use does not grow with the file; 70000 bytes take
    // a full block and one of 4464.
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        // Every early return from here on destroys out uncommitted, which removes the half-written
        // copy and leaves the target as it was.
        if (n < 0) return failed(systemFailure(in));
        if (n == 0) break;
        errno = 0;
        // A short write counts as a failure too, as on a full disk.
        if (out.file().write(block.constData(), n) != n) return failed(systemFailure(out.file()));
    }
    return out.commit() || failed(out.failure());
}

bool replaceWithBytes(const QString& target, const QByteArray& bytes) {
    OutputFile out(target);
    // Stops at the first step that fails, before commit(), so the target keeps its old content;
    // empty bytes pass as 0 == 0 and give an empty file.
    return out.open() && out.file().write(bytes) == bytes.size() && out.commit();
}

} // namespace fx
