/*
 * Hands out scratch names under the scratch root, moves files by copying, and reads or writes out
 * the resources compiled into the program. The resource functions first register the compiled-in
 * data through one shared helper, so callers need no setup call. Failures come back as an empty
 * value or false.
 */
#include "store/ProgramFolders.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// the resources are compiled into the static core library; make sure the linker keeps them
static void initFornixaResources() {
    // Q_INIT_RESOURCE does not work inside a namespace, so this function stays at global scope and
    // fx calls it.
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(trust);
}

namespace fx {

namespace {
void ensureResources() {
    // A static local is initialised once, so later calls cost nothing.
    static const bool done = (initFornixaResources(), true);
    (void)done;
}
} // namespace

QString scratchFolder(const QString& scratchRoot, const QString& base) {
    QDir().mkpath(scratchRoot);
    for (int n = 0; n <= 99; ++n) {
        const QString path = scratchRoot + QLatin1Char('/') + base + QString::number(n);
        // mkpath also succeeds on an existing folder, so a leftover must be deleted first or its
        // old files would be handed back. If Om0 cannot be deleted, Om1 is tried.
        if (QFileInfo::exists(path) && !platform::deleteTree(path)) continue;
        if (QDir().mkpath(path)) return path;
    }
    return {};
}

QString scratchFile(const QString& scratchRoot, const QString& base, const QString& extension) {
    const QString folder = scratchRoot + QStringLiteral("/TmpFornixa");
    QDir().mkpath(folder);
    for (int n = 0; n <= 999; ++n) {
        const QString path = folder + QLatin1Char('/') + base + QString::number(n) + extension;
        // The name is not reserved: a second call deletes the file if it can and returns the same
        // path.
        if (!QFileInfo::exists(path) || platform::removeFile(path)) return path;
    }
    return {};
}

bool moveFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    char block[1000];
    for (;;) {
        const qint64 n = in.read(block, sizeof block);
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(block, n) != n) return false;
    }
    // Buffered bytes can still fail to be written here, while the source is still whole.
    if (!out.flush()) return false;
    out.close();
    // Windows refuses to delete a file that is still open.
    in.close();
    // only a complete copy lets the source go
    return QFile::remove(source) || !QFileInfo::exists(source);
}

QByteArray resourceBytes(const QString& type, const QString& name) {
    ensureResources();
    QFile f(QStringLiteral(":/") + type + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool hasResource(const QString& type, const QString& name) {
    ensureResources();
    return QFileInfo::exists(QStringLiteral(":/") + type + QLatin1Char('/') + name);
}

bool extractResource(const QString& type, const QString& name, const QString& target) {
    if (!platform::removeFile(target) || QFileInfo::exists(target)) return false;
    ensureResources();
    QFile in(QStringLiteral(":/") + type + QLatin1Char('/') + name);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // a template is filled with names and personal codes where it is written: never for everyone
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QByteArray bytes = in.readAll();
    // A short write or a failed flush both count as failure.
    return out.write(bytes) == bytes.size() && out.flush();
}

QString operatorText() {
    return platform::computerName() + QStringLiteral(" - ") + platform::userName();
}

} // namespace fx
