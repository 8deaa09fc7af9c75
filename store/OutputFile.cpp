/*
 * Replaces a file as a whole: the bytes go into a part file beside the destination, which then
 * takes its place. The calls run open(), writes through file(), then commit(); discard(), which
 * the destructor also runs, gives the attempt up. They share the name held in file_, and an empty
 * name tells commit() and discard() that there is nothing to do. isDataSetFile() stands apart:
 * neither open() nor commit() asks it, so a caller has to do so first.
 */
#include "store/OutputFile.h"

#include "platform/FileReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace fx {

namespace {

// The added slash keeps out neighbours with the same beginning: for /d/data, the path /d/data2/x
// is not inside. The folder /d/data itself fails too, hence the separate equality test in
// isDataSetFile().
bool inside(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return false;
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Whether folder holds an entry of that name in any letter case.
bool holdsName(const QString& folder, const QString& name) {
    if (QFileInfo::exists(QDir(folder).filePath(name))) return true;
    // Qt leaves hidden entries out of a listing unless asked, and needs System to list links whose
    // target is gone.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

bool isDataSetFile(const QString& dataFolder, const QString& path, const QStringList& protectedPaths) {
    const QString target = platform::followLinks(path);
    for (const QString& p : protectedPaths)
        if (!p.isEmpty() && platform::followLinks(p) == target) return true;
    if (dataFolder.isEmpty()) return false;
    const QString data = platform::followLinks(dataFolder);
    // the path as given counts as well as where it leads: a link planted in the data folder under
    // the name of one of its files is refused like the file itself
    for (const QString& p : {target, QFileInfo(path).absoluteFilePath()}) {
        const QFileInfo fi(p);
        const QString folder = platform::followLinks(fi.absolutePath());
        if ((folder == data || inside(data, folder)) && holdsName(folder, fi.fileName())) return true;
    }
    return false;
}

OutputFile::OutputFile(QString target) : target_(std::move(target)) {}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open() {
    static std::atomic<int> counter{0};
    const QFileInfo fi(target_);
    // A path ending in a slash has no file name, and a folder cannot be replaced by a file.
    if (fi.fileName().isEmpty() || fi.isDir()) return false;
    const QString folder = fi.absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For Raport.xls in process 4120 this gives .Raport.xls.4120-7.part. The process id
        // separates running programs, the counter the files of one program.
        const QString name = QStringLiteral(".%1.%2-%3.part")
                                 .arg(fi.fileName())
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(counter.fetch_add(1));
        file_.setFileName(QDir(folder).filePath(name));
        // NewOnly fails on a name that exists, so a leftover is not overwritten; the next attempt
        // takes the next counter value.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return true;
        }
        if (!QDir(folder).exists()) return false;
    }
    return false;
}

bool OutputFile::commit(bool durable) {
    if (file_.fileName().isEmpty()) return false;
    bool written = true;
    // A file already closed, as after a writer that used partPath(), goes straight to the
    // replacement.
    if (file_.isOpen()) {
        // Checked before close(), which returns no result. error() also catches an earlier failed
        // write that the caller did not notice.
        written = file_.flush() && (!durable || platform::syncFile(file_.handle())) &&
                  file_.error() == QFileDevice::NoError;
        file_.close();
    }
    if (!written || !platform::replaceFile(file_.fileName(), target_)) {
        QFile::remove(file_.fileName());
        return false;
    }
    // With the name cleared, the destructor has nothing to delete and a second commit() returns
    // false.
    file_.setFileName(QString());
    return true;
}

void OutputFile::discard() {
    if (file_.fileName().isEmpty()) return;
    if (file_.isOpen()) file_.close();
    QFile::remove(file_.fileName());
    file_.setFileName(QString());
}

bool replaceWithCopy(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    OutputFile out(target);
    if (!out.open()) return false;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        // This return and the one after a short write leave the part file to the destructor of
        // out.
        if (n < 0) return false;
        if (n == 0) break;
        if (out.file().write(block.constData(), n) != n) return false;
    }
    return out.commit();
}

bool replaceWithBytes(const QString& target, const QByteArray& bytes) {
    OutputFile out(target);
    return out.open() && out.file().write(bytes) == bytes.size() && out.commit();
}

} // namespace fx
