#include "store/OutputFile.h"

#include "platform/FileReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace fx {

namespace {

bool inside(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return false;
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Whether folder holds an entry of that name in any letter case.
bool holdsName(const QString& folder, const QString& name) {
    if (QFileInfo::exists(QDir(folder).filePath(name))) return true;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// What the system said about the failure of an operation on file: Qt's text, or the system's own
// where Qt kept none (a write cut short by a full disk leaves only errno).
QString systemFailure(const QFile& file) {
    const int number = errno;
    const QString qt = file.error() == QFileDevice::NoError ? QString() : file.errorString();
    if (number != 0 && (qt.isEmpty() || qt == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(number));
    return qt;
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
    if (fi.fileName().isEmpty() || fi.isDir()) return false;
    const QString folder = fi.absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2-%3.part")
                                 .arg(fi.fileName())
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(counter.fetch_add(1));
        file_.setFileName(QDir(folder).filePath(name));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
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
        errno = 0;
        written = file_.flush() && (!durable || platform::syncFile(file_.handle())) &&
                  file_.error() == QFileDevice::NoError;
        if (!written) failure_ = systemFailure(file_);
        file_.close();
    }
    if (written && !platform::replaceFile(file_.fileName(), target_)) {
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        written = false;
    }
    if (!written) {
        QFile::remove(file_.fileName());
        return false;
    }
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
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) return failed(systemFailure(in));
        if (n == 0) break;
        errno = 0;
        if (out.file().write(block.constData(), n) != n) return failed(systemFailure(out.file()));
    }
    return out.commit() || failed(out.failure());
}

bool replaceWithBytes(const QString& target, const QByteArray& bytes) {
    OutputFile out(target);
    return out.open() && out.file().write(bytes) == bytes.size() && out.commit();
}

} // namespace fx
