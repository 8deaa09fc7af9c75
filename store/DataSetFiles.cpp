/*
 * Decides which files of a data folder a save carries and copies single files for saves and
 * restores. savedDataSetFiles drops links, empty files and what staysOutOfSaves names, then
 * settles on one spelling where names differ only in letter case. Both copy functions move their
 * bytes through copyBytes and report failures through fail; they differ in what they promise about
 * the destination when something goes wrong.
 */
#include "store/DataSetFiles.h"

#include "base/Error.h"
#include "platform/FileReplace.h"
#include "platform/SharedFile.h"
#include "platform/SystemReason.h"
#include "store/DataFolders.h"
#include "store/SettingsFiles.h"
#include "store/Templates.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <memory>

namespace fx {

namespace {

using platform::SharedFile;

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

} // namespace

bool staysOutOfSaves(const QString& name) {
    // Only the file name of this path is used, so the folder "." is a mere placeholder and the
    // journal's name stays defined in Transaction alone.
    const QString journal = QFileInfo(dbf::Transaction::journalPath(QStringLiteral("."))).fileName();
    // a journal set aside because it could not be followed (Fornixa.jnl.<date>-<time>.pastrat)
    // is that computer's too
    return name.compare(journal, Qt::CaseInsensitive) == 0 ||
           name.startsWith(journal + u'.', Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".jnl-old"), Qt::CaseInsensitive);
}

QStringList savedDataSetFiles(const QString& folder) {
    const QFileInfoList list =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    QStringList names;
    QHash<QString, QStringList> variants; // by the name in capitals
    for (const QFileInfo& f : list) {
        // a link is no file of the data set: what it leads to lies elsewhere
        if (f.isSymLink() || !f.isFile() || f.size() <= 0 || staysOutOfSaves(f.fileName())) continue;
        // The first spelling met stands for its group and keeps the listing order; later ones are
        // only gathered. Cereri.dbf and cereri.DBF give one entry in names and two variants under
        // CEREBRI.DBF's capitals.
        QStringList& v = variants[f.fileName().toUpper()];
        if (v.isEmpty()) names << f.fileName();
        v << f.fileName();
    }
    // of names that differ only in letter case, the one the program's lookups find: the name the
    // program gives the file, else the first in the folder's order of names
    QStringList own{SettingsFiles::kDataSetFileName, QStringLiteral("Luni.lst")};
    for (const QString& t : coreTableNames())
        own << t + QStringLiteral(".dbf");
    for (const TemplateFile& t : dataFolderTemplates())
        own << t.fileName;
    for (QString& name : names) {
        QStringList v = variants.value(name.toUpper());
        if (v.size() < 2) continue;
        // This comparison minds letter case: among the variants only the program's exact spelling
        // matches.
        const auto exact =
            std::find_if(v.begin(), v.end(), [&](const QString& n) { return own.contains(n); });
        if (exact != v.end()) {
            name = *exact;
            continue;
        }
        // The variants are equal without letter case, so a < b decides here and capitals come
        // before small letters. The order no longer depends on the unsorted listing.
        std::sort(v.begin(), v.end(), [](const QString& a, const QString& b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        // The table lookup is asked with a small-letter name; its answer counts only if it is one
        // of the listed variants, otherwise the first in sorted order is taken.
        name = QFileInfo(dbf::DbfTable::resolvePath(QDir(folder).filePath(name.toLower()))).fileName();
        if (!v.contains(name)) name = v.first();
    }
    return names;
}

namespace {

// Every byte of in into out, from their starts.
void copyBytes(const SharedFile& in, SharedFile& out) {
    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    // A short read is fine, since the offset advances by what was read and only a read of 0 bytes
    // ends the loop. A 2.5 MiB file is read at 0, 1 and 2 MiB, then once more at its end.
    for (qint64 at = 0;;) {
        const qint64 n = in.readAt(at, buffer.get(), kBlock);
        if (n < 0) fail(in.path(), in.errorText());
        if (n == 0) break;
        if (!out.writeAt(at, buffer.get(), n)) fail(out.path(), out.errorText());
        at += n;
    }
}

} // namespace

void copyFileToScratch(const QString& from, const QString& to) {
    SharedFile in;
    if (!in.open(from, SharedFile::Access::Read)) fail(from, in.errorText());
    SharedFile out;
    if (!out.open(to, SharedFile::Access::ReadWrite, SharedFile::Create::New)) fail(to, out.errorText());
    copyBytes(in, out);
}

void copyFileFlushed(const QString& from, const QString& to) {
    SharedFile in;
    if (!in.open(from, SharedFile::Access::Read)) fail(from, in.errorText());
    SharedFile out;
    QString part;
    // A scratch name may be taken between its choice and the creation, so another is tried; after
    // 100 attempts the last error is reported.
    for (int attempt = 0; attempt < 100 && !out.isOpen(); ++attempt) {
        part = platform::scratchPathBeside(to);
        out.open(part, SharedFile::Access::ReadWrite, SharedFile::Create::New);
    }
    if (!out.isOpen()) fail(part, out.errorText());
    out.tryLock(platform::kWritingLockOffset, 1, SharedFile::LockKind::Exclusive);
    // Removes the scratch file on every throw below, so a failed copy leaves to untouched and no
    // part file behind it.
    struct Leftover {
        QString path;
        ~Leftover() {
            if (!path.isEmpty()) QFile::remove(path);
        }
    } leftover{part};
    copyBytes(in, out);
    // The flush must precede the rename, or a power cut could leave to naming content that never
    // reached the disk.
    if (!out.sync()) fail(part, out.errorText());
    out.close();
    QString error;
    if (!SharedFile::replace(part, to, &error)) fail(to, error);
    // The scratch name is gone after the rename, so the clean-up is disarmed.
    leftover.path.clear();
}

} // namespace fx
