/*
 * Claims a dated, numbered file name by creating the empty file, and gives it up on destruction
 * when it was neither kept nor filled.
 */
#include "store/KeptDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fx {

bool KeptDocument::makeFolder(const QString& documentsFolder) {
    if (documentsFolder.isEmpty() || !QDir().mkpath(documentsFolder)) return false;
    // Set on every call, so a folder made earlier with wider rights is narrowed too; when this
    // fails the constructor leaves path_ empty.
    return QFile::setPermissions(documentsFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::WriteGroup | QFileDevice::ExeGroup);
}

KeptDocument::KeptDocument(const QString& documentsFolder, const QString& base, const QString& extension,
                           const QDate& day) {
    if (!makeFolder(documentsFolder)) return;
    const QString stem = QDir(documentsFolder)
                             .filePath(base + QLatin1Char('_') + day.toString(QStringLiteral("dd-MM-yyyy")) +
                                       QLatin1Char('_'));
    for (int n = 1; n <= 100000; ++n) {
        const QString name = stem + QString::number(n) + extension;
        if (QFileInfo::exists(name)) continue;
        QFile claim(name);
        // NewOnly fails on an existing file, so when two programs both pass the check above, one
        // gets the name and the other goes on to the next number.
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            path_ = name;
            return;
        }
        if (!QFileInfo::exists(name)) return; // not taken by another: the folder refuses files
    }
}

KeptDocument::~KeptDocument() {
    if (kept_ || path_.isEmpty()) return;
    // A file with content stays even when keep() was not called.
    if (QFileInfo(path_).size() == 0) QFile::remove(path_);
}

} // namespace fx
