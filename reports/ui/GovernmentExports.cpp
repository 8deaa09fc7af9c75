/*
 * Takes the clerk through three exports, from the first checks to the closing message or the
 * opened folder. Each starts with settingsAllow(), collects the clerk's answers, then runs its
 * writer inside runGuarded() with a ContorProgress on the caller's TContor. The two XML exports
 * also pass checkedBeforeWriting(), while the AJPIS report asks for a period instead. A refusal or
 * a cancelled dialog returns before the writer runs, so the questions have to stay ahead of it.
 */
#include "reports/ui/GovernmentExports.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/ShowDocument.h"
#include "context/AppContext.h"
#include "reports/AjpisReport.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/F2201Export.h"
#include "reports/ReportFolder.h"
#include "reports/ui/TPerSelect.h"
#include "store/OutputFile.h"

#include <QDir>
#include <QFileInfo>

namespace fx::exports {

namespace {

bool settingsAllow(AppContext& ctx) {
    // An empty message means the settings passed for the working month; any other text is shown as
    // the reason and stops the export.
    const QString failed = ctx.settings.checkMessage(ctx.workingMonth());
    if (failed.isEmpty()) return true;
    ctx.ask().error(SettingsRecord::checkTitle(), failed);
    return false;
}

// The check an agency would make, offered before a file is written: the list of the applications
// it would refuse opens, and the clerk says whether to write the file all the same. True to go on.
bool checkedBeforeWriting(AppContext& ctx) {
    QList<ExportProblem> problems;
    // A check that itself fails counts as a refusal, so an export never goes on with problems left
    // empty by an error.
    if (!runGuarded(ctx.ask(), [&] { problems = checkBeforeSending(ctx); })) return false;
    if (problems.isEmpty()) return true;
    const QString list = writeExportCheckList(ctx, problems);
    // Without a path only the opening of the list is skipped; the clerk is still asked, and any
    // answer but Yes stops the export.
    if (!list.isEmpty()) showDocument(ctx.ask(), list);
    return ctx.ask().message(ExportCheckMessage::title(), ExportCheckMessage::question(problems),
                             button::Yes | button::No, kind::Warning) == result::Yes;
}

} // namespace

void exportAnpis(AppContext& ctx, TContor& contor) {
    if (!settingsAllow(ctx)) return;
    if (!checkedBeforeWriting(ctx)) return;
    const QString folder = ctx.ask().chooseFolder(QStringLiteral("Alegeti directorul unde punem XML-ul"), {});
    if (folder.isEmpty()) return;
    const QString code = ctx.settings.codFiscal;
    // The writer receives only the folder, so the two checks below concern the right file only as
    // long as the writer names it with fileName() too.
    const QString target = QDir(folder).filePath(AnpisExport::fileName(code));
    // Tested before the question about replacing, so the clerk is not asked to overwrite a file in
    // a place that is refused anyway.
    if (const QString no = ctx.destinationRefusal(target); !no.isEmpty()) {
        ctx.ask().error(AnpisExport::noApplicationsTitle(), no);
        return;
    }
    if (QFileInfo::exists(target) &&
        ctx.ask().message(AnpisExport::replaceTitle(), AnpisExport::replaceQuestion(code),
                          button::Yes | button::No, kind::Warning) != result::Yes)
        return;
    AnpisExport outcome;
    // Stays false unless runGuarded() reports success; the outcome is not read otherwise. The
    // inner block destroys progress before the messages below appear.
    bool done = false;
    {
        ContorProgress progress(contor);
        done = runGuarded(ctx.ask(), [&] { outcome = writeAnpisXml(ctx, folder, progress); });
    }
    if (!done) return;
    // Every outcome but Written ends here: NoApplications has a fixed text, the others bring their
    // own in refusal.
    if (outcome.outcome != AnpisExport::Outcome::Written) {
        ctx.ask().error(AnpisExport::noApplicationsTitle(),
                        outcome.outcome == AnpisExport::Outcome::NoApplications
                            ? AnpisExport::noApplicationsText()
                            : outcome.refusal);
        return;
    }
    ctx.ask().info(AnpisExport::doneTitle(), AnpisExport::doneText(code));
}

void exportF2201(AppContext& ctx, TContor& contor) {
    if (!settingsAllow(ctx)) return;
    QList<F2201Person> persons;
    // Collected first, so that an empty list ends the export before the check and the folder
    // dialog. The same list is later handed to the writer, not read again.
    if (!runGuarded(ctx.ask(), [&] { persons = f2201Persons(ctx); })) return;
    if (persons.isEmpty()) {
        ctx.ask().error(F2201Export::noPersonsTitle(), F2201Export::noPersonsText());
        return;
    }
    if (!checkedBeforeWriting(ctx)) return;
    const QString folder = ctx.ask().chooseFolder(F2201Export::folderPrompt(), {});
    if (folder.isEmpty()) return;
    F2201Export outcome;
    bool done = false;
    {
        ContorProgress progress(contor);
        done = runGuarded(ctx.ask(), [&] { outcome = writeF2201Xml(ctx, persons, folder, progress); });
    }
    if (!done) return;
    // Here a refused destination is learnt from the writer's outcome, whereas exportAnpis() asks
    // destinationRefusal() beforehand.
    if (outcome.outcome == F2201Export::Outcome::DataSetDestination) {
        ctx.ask().error(F2201Export::noPersonsTitle(), outcome.refusal);
        return;
    }
    ctx.ask().info(F2201Export::doneTitle(), F2201Export::doneText());
}

void reportAjpis(AppContext& ctx, TPerSelect& period, TContor& contor) {
    if (!settingsAllow(ctx)) return;
    // Only this county gets the extra question, and it comes before the period dialog so that a No
    // costs the clerk no further input.
    if (ctx.settings.judet == SettingsRecord::kBacau &&
        ctx.ask().message(AjpisReport::title(), AjpisReport::bacauQuestion(), button::Yes | button::No,
                          kind::Warning) != result::Yes)
        return;
    if (!period.execute()) return;
    AjpisRequest request;
    request.from = period.from();
    request.to = period.to();
    request.chosenFolder = ctx.ask().chooseFolder(AjpisReport::folderPrompt(), {});
    if (request.chosenFolder.isEmpty()) return;
    {
        // Works out the report's own folder inside the chosen one, to learn whether it exists
        // before anything is written.
        const ReportFolder folder(request.chosenFolder, QStringLiteral("GAZ_AJPIS"), ctx.folders);
        if (folder.exists()) {
            if (ctx.ask().message(AjpisReport::title(), AjpisReport::existsQuestion(folder.shownPath()),
                                  button::Yes | button::No, kind::Warning) != result::Yes)
                return;
            // Set only after the clerk's Yes; when the folder does not exist yet, replace keeps
            // its default and the writer is told of no such consent.
            request.replace = true;
        }
    }
    AjpisReport outcome;
    bool done = false;
    {
        ContorProgress progress(contor);
        done = runGuarded(ctx.ask(), [&] { outcome = writeAjpisReport(ctx, request, progress); });
    }
    if (!done) return;
    if (outcome.outcome == AjpisReport::Outcome::FolderNotReplaced) {
        ctx.ask().error(AjpisReport::title(), AjpisReport::cannotReplaceText(outcome.folder));
        return;
    }
    // Missing items do not undo the report: they are named in an error message, and the folder is
    // opened all the same.
    if (!outcome.missing.isEmpty())
        ctx.ask().error(AjpisReport::title(), AjpisReport::missingText(outcome.missing));
    showFolder(ctx.ask(), outcome.folder);
}

} // namespace fx::exports
