/*
 * Registers the save file type for the current user by writing a MIME description, a desktop entry
 * and, when one is given, an icon under the user's data folder. registerSaveFileType builds each
 * file's bytes and hands them to ensureFile, which reports through a flag whether it had to write.
 * A set flag for the description or the entry then starts the matching cache tool, without waiting
 * for it.
 */
#include "platform/SaveFileType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace fx::platform {

namespace {

const QString kIconName = QStringLiteral("application-x-fornixa-save");
const QString kProgramIconName = QStringLiteral("fornixa");
const QString kDesktopFile = QStringLiteral("fornixa.desktop");

// Writes bytes to path unless the file already holds exactly them. Sets changed when it wrote.
bool ensureFile(const QString& path, const QByteArray& bytes, bool& changed) {
    QFile existing(path);
    // A missing or unreadable file fails to open and goes on to be written, like one whose bytes
    // differ.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile writes to a temporary file and renames it on commit, so an early return leaves the
    // old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return false;
    // The flag is only ever set, never cleared, so the caller has to start it as false.
    changed = true;
    return true;
}

QByteArray mimeXml() {
    // The type and icon names are spelled out here and must stay equal to kSaveMimeType and
    // kIconName. Glob patterns ignore case by default in this format, so *.G21 matches too.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-fornixa-save\">\n"
                             "    <comment>Salvare Fornixa</comment>\n"
                             "    <icon name=\"application-x-fornixa-save\"/>\n"
                             "    <glob pattern=\"*.g21\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

QByteArray desktopEntry(const QString& programPath) {
    // The three values go in with one arg() call, so a path that happens to contain "%2" is not
    // filled in again. "%f" has no digit, so arg() leaves it for the desktop to replace with the
    // opened file.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Fornixa\n"
                                  "Comment=Ajutorul pentru incalzirea locuintei\n"
                                  "Exec=%1 %f\n"
                                  "Icon=%2\n"
                                  "MimeType=%3;\n"
                                  "Terminal=false\n"
                                  "Categories=Office;\n")
                       .arg(desktopExecPath(programPath), kProgramIconName, kSaveMimeType);
    return text.toUtf8();
}

// The desktop's caches, refreshed in the background; a missing tool is no failure.
void refresh(const QString& tool, const QString& folder) {
    const QString path = QStandardPaths::findExecutable(tool);
    if (!path.isEmpty()) QProcess::startDetached(path, {folder});
}

} // namespace

QString userDataFolder() {
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored, as the base directory rules ask, and the default under the home
    // folder is used.
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// Escapes in two layers, first for the quoted argument, then for the entry's string value. For
// example /opt/a$b becomes /opt/a\$b in the loop and "/opt/a\\$b" at the end, while /opt/5%
// becomes "/opt/5%%".
QString desktopExecPath(const QString& programPath) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool quote = false;
    for (const QChar c : programPath)
        quote |= reserved.contains(c);
    if (!quote) return programPath;
    QString inner;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            inner += QLatin1Char('\\');
        if (c == QLatin1Char('%')) inner += QLatin1Char('%'); // a literal % is written twice
        inner += c;
    }
    // the whole value is a string of the entry's syntax too, where a backslash is written twice
    inner.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool registerSaveFileType(const QString& programPath, const QByteArray& iconPng) {
    const QString root = userDataFolder();
    bool mimeChanged = false, desktopChanged = false, iconChanged = false;
    bool ok = ensureFile(root + QStringLiteral("/mime/packages/fornixa-save.xml"), mimeXml(), mimeChanged);
    // &= does not short-circuit, so the remaining files are still written after one has failed.
    ok &= ensureFile(root + QStringLiteral("/applications/") + kDesktopFile, desktopEntry(programPath),
                     desktopChanged);
    if (!iconPng.isEmpty()) {
        const QString icons = root + QStringLiteral("/icons/hicolor/48x48/");
        ok &= ensureFile(icons + QStringLiteral("mimetypes/") + kIconName + QStringLiteral(".png"), iconPng,
                         iconChanged);
        ok &= ensureFile(icons + QStringLiteral("apps/") + kProgramIconName + QStringLiteral(".png"), iconPng,
                         iconChanged);
    }
    // The tool expects the mime folder itself, not the packages folder inside it. The refreshes
    // have no part in the result.
    if (mimeChanged) refresh(QStringLiteral("update-mime-database"), root + QStringLiteral("/mime"));
    if (desktopChanged)
        refresh(QStringLiteral("update-desktop-database"), root + QStringLiteral("/applications"));
    return ok;
}

} // namespace fx::platform
