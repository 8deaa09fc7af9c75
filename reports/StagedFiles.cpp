#include "reports/StagedFiles.h"

#include "platform/Platform.h"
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

QIODevice& StagedFiles::open(const QString& target) {
    if (current_) close();
    const QFileInfo info(target);
    // a new file (the folder's usual permissions, unlike a temporary file's), never an existing one
    auto file = std::make_unique<QFile>();
    for (int attempt = 0;; ++attempt) {
        file->setFileName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                          QString::number(QRandomGenerator::global()->generate(), 36));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        if (attempt == 20 || !file->exists()) cannotWrite(target, file->errorString());
    }
    scratch_.append(file->fileName());
    targets_.append(target);
    current_ = std::move(file);
    return *current_;
}

void StagedFiles::close() {
    if (!current_) return;
    const std::unique_ptr<QFile> file = std::move(current_);
    const QString& target = targets_.last();
    // a refused write or flush leaves the scratch file to the destructor
    if (file->error() != QFileDevice::NoError || !file->flush()) cannotWrite(target, file->errorString());
    file->close();
    if (file->error() != QFileDevice::NoError) cannotWrite(target, file->errorString());
}

void StagedFiles::write(const QString& target, const QByteArray& bytes) {
    QIODevice& out = open(target);
    if (out.write(bytes) != bytes.size()) cannotWrite(target, out.errorString());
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
