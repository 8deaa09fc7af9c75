/*
 * Prepares a report's own folder below a chosen directory and takes it away again if the report is
 * not completed. refusalBefore tells whether work may start, make clears the path and creates the
 * folder, and done keeps it. Leaving between make and done, even by an exception, lets the
 * destructor delete the folder.
 */
#include "reports/ReportFolder.h"

#include "context/AppContext.h"
#include "platform/Platform.h"
#include "store/OutputFile.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

namespace {

// canonicalFilePath resolves links but is empty for a path that does not exist; the absolute path
// then stands in.
QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return QDir::cleanPath(c.isEmpty() ? info.absoluteFilePath() : c);
}

// Whether inner is folder or lies below it.
bool within(const QString& inner, const QString& folder) {
    // The added slash keeps "/a/data2" from passing as a folder below "/a/data".
    return inner == folder || inner.startsWith(folder + QLatin1Char('/'));
}

} // namespace

ReportFolder::ReportFolder(const QString& chosen, const QString& name, const Folders& folders)
    : path_(QDir::cleanPath(chosen + QLatin1Char('/') + name)) {
    for (const QString& f : {folders.data, folders.localData, folders.program})
        if (!f.isEmpty()) guarded_ << f;
    refusal_ =
        destinationRefusalText(folderDestinationProblem({folders.data, folders.localData}, path_, false));
}

ReportFolder::~ReportFolder() {
    // made_ is set only after make succeeds, so a folder that make declined to replace is left
    // alone.
    if (made_ && !keep_) platform::deleteTree(path_);
}

QString ReportFolder::shownPath() const {
    return QDir::toNativeSeparators(path_);
}

bool ReportFolder::exists() const {
    return QFileInfo(path_).isDir();
}

std::optional<DocumentOutcome>
ReportFolder::refusalBefore(const AppContext& ctx, bool replace, const QString& title,
                            const std::function<QString(const QString&)>& existsText) const {
    const QString failed = ctx.settings.checkMessage(ctx.workingMonth());
    if (!failed.isEmpty()) return DocumentOutcome::refused(SettingsRecord::checkTitle(), failed);
    if (!refusal_.isEmpty()) return DocumentOutcome::refused(title, refusal_);
    // nullopt means go ahead. The refusal below sets existed, which tells it apart from the
    // others, and a call with replace gets past it.
    if (!exists() || replace) return std::nullopt;
    DocumentOutcome o = DocumentOutcome::refused(title, existsText(shownPath()));
    o.existed = true;
    return o;
}

DocumentOutcome ReportFolder::done(const QString& title, int records) {
    keep();
    DocumentOutcome o;
    o.title = title;
    o.path = path_;
    o.records = records;
    return o;
}

QString ReportFolder::notMadeText(const std::function<QString(const QString&)>& replaceText) const {
    if (!refusal_.isEmpty()) return refusal_;
    if (wasThere_) return replaceText(shownPath());
    return QStringLiteral("Directorul ") + shownPath() + QStringLiteral(" nu poate fi creat!");
}

bool ReportFolder::make() {
    if (!refusal_.isEmpty()) return false;
    // exists() follows links and is false for a broken one, hence the separate link test.
    wasThere_ = QFileInfo(path_).exists() || QFileInfo(path_).isSymLink();
    if (wasThere_) {
        const QString self = canonical(path_);
        // Declines when a guarded folder is this path or lies inside it, such as data in
        // "/x/rep/data" for a report at "/x/rep", since the deletion would take it along.
        for (const QString& g : guarded_)
            if (within(canonical(g), self)) return false;
        platform::deleteTree(path_); // a link: the link only
        // Whatever could not be deleted stops the work, so old files never mix with the new
        // report.
        if (QFileInfo(path_).exists() || QFileInfo(path_).isSymLink()) return false;
    }
    if (!QDir().mkpath(path_)) return false;
    made_ = true;
    return true;
}

} // namespace fx
