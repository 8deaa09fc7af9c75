#include "reports/StagedFiles.h"

#include "platform/FileReplace.h"
#include "reports/ExportError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace fx {

namespace {
[[noreturn]] void cannotWrite(const QString& target, const QString& why) {
    throw ExportError(QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(target, why));
}
} // namespace

StagedFiles::~StagedFiles() {
    current_.reset();
    for (const QString& s : scratch_)
        QFile::remove(s);
}

void StagedFiles::open(const QString& target) {
    if (current_) close();
    const QFileInfo info(target);
    // a new file (the folder's usual permissions, unlike a temporary file's), never an existing one
    auto file = std::make_unique<QFile>();
    for (int attempt = 0;; ++attempt) {
        file->setFileName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                          QString::number(QRandomGenerator::global()->generate(), 36));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) break;
        if (attempt == 20 || !file->exists()) cannotWrite(target, file->errorString());
    }
    scratch_.append(file->fileName());
    targets_.append(target);
    current_ = std::move(file);
}

void StagedFiles::append(QByteArrayView bytes) {
    // unbuffered: a write the disk refuses fails here; after a short write the next attempt
    // writes nothing and so carries the system's reason (a full disk, a size limit)
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = current_->write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) cannotWrite(targets_.last(), current_->errorString());
        done += n;
    }
}

void StagedFiles::close() {
    if (!current_) return;
    const std::unique_ptr<QFile> file = std::move(current_);
    const QString& target = targets_.last();
    // on the disk before it takes the place of a file, so that a power cut leaves one of the two;
    // a refused write leaves the scratch file to the destructor
    if (!platform::syncFile(int(file->handle())))
        cannotWrite(target, QStringLiteral("discul nu a primit tot fisierul"));
    file->close();
    if (file->error() != QFileDevice::NoError) cannotWrite(target, file->errorString());
}

void StagedFiles::write(const QString& target, QByteArrayView bytes) {
    open(target);
    append(bytes);
    close();
}

void StagedFiles::commit() {
    close();
    while (!scratch_.isEmpty()) {
        const QString target = targets_.at(targets_.size() - scratch_.size());
        if (!platform::replaceFile(scratch_.first(), target))
            cannotWrite(target, QStringLiteral("nu poate lua locul fisierului existent"));
        scratch_.removeFirst();
    }
}

} // namespace fx
