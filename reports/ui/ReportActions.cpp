/*
 * Carries the report commands from their first question to the finished document. Each command
 * settles its own conditions and dialogs, then hands a lambda that makes the report to one of two
 * helpers: keptWorkbook for a single workbook in the documents folder, runFolderReport for a
 * report that fills a folder inside one the clerk chooses. Both helpers read the DocumentOutcome
 * the lambda returns, showing its title and message on a refusal and its path on success. The
 * commands return nothing, so a caller cannot tell an abandoned dialog from a finished report.
 */
#include "reports/ui/ReportActions.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/ShowDocument.h"
#include "context/AppContext.h"
#include "reports/BacauReport.h"
#include "reports/EonReport.h"
#include "reports/ReportFolder.h"
#include "reports/SingleDecision.h"
#include "reports/StatisticalLists.h"
#include "reports/SupplierReport.h"
#include "reports/ui/TAlegeNrDisp.h"
#include "reports/ui/TSelEON.h"
#include "store/KeptDocument.h"

namespace fx::reportactions {

namespace {

// A workbook made for printing, kept in the documents folder and shown, or the refusal.
template <class Make> void keptWorkbook(AppContext& ctx, const QString& base, Make&& make) {
    KeptDocument kept(ctx.folders.documents, base, QStringLiteral(".xls"), ctx.today());
    const DocumentOutcome o = make(kept.path());
    if (!o.ok()) {
        ctx.ask().error(o.title, o.message);
        return;
    }
    // Reached only after a good outcome: a refusal, or an exception out of make, destroys kept
    // without this call. It comes before the workbook is shown.
    kept.keep();
    showDocument(ctx.ask(), o.path, ctx.folders.documents);
}

// Filled by position at the call sites. The first four fields are all strings, so a swapped pair
// still compiles and merely shows the wrong text.
struct FolderReport {
    QString caption;    // of the folder dialog
    QString folderName; // made inside the chosen folder
    QString title;      // of the question and the refusals
    QString doneTitle;  // of "Raportul a fost creat!"; empty: no message
    // Called at most once, before runFolderReport returns, which is why the callers' lambdas may
    // capture their locals by reference.
    std::function<DocumentOutcome(const QString& chosen, Progress& progress)> make;
};

// The folder dialog, the question when the report's folder exists, the report under the progress
// window, then the message and the folder shown.
void runFolderReport(AppContext& ctx, TContor& contor, const FolderReport& r) {
    const QString chosen = ctx.ask().chooseFolder(r.caption, {});
    if (chosen.isEmpty()) return;
    // Serves only the question below. make receives the chosen parent, so folderName has to match
    // the folder the report itself creates there.
    const ReportFolder folder(chosen, r.folderName, ctx.folders);
    if (folder.exists() && !ctx.ask().ask(r.title, suppliers::existsText(folder.shownPath()))) return;
    // Declared outside the lambda so the outcome outlives it, while the progress object ends with
    // the lambda, before a message or the folder appears.
    DocumentOutcome made;
    if (!runGuarded(ctx.ask(), [&] {
            ContorProgress progress(contor);
            made = r.make(chosen, progress);
        }))
        return;
    if (!made.ok()) {
        ctx.ask().error(made.title, made.message);
        return;
    }
    if (!r.doneTitle.isEmpty()) ctx.ask().info(r.doneTitle, suppliers::kDoneText);
    showFolder(ctx.ask(), made.path);
}

} // namespace

bool settingsAllowReports(AppContext& ctx) {
    // An empty text means the check passed; otherwise the text itself is the message shown.
    const QString failed = ctx.settings.checkMessage(ctx.workingMonth());
    if (failed.isEmpty()) return true;
    ctx.ask().error(SettingsRecord::checkTitle(), failed);
    return false;
}

void singleDecision(AppContext& ctx, TAlegeNrDisp& dialog) {
    if (!dialog.execute()) return;
    runGuarded(ctx.ask(), [&] {
        keptWorkbook(ctx, QStringLiteral("Dispozitie_Unica"),
                     [&](const QString& path) { return makeSingleDecision(ctx, dialog.input(), path); });
    });
}

void supplierReport(AppContext& ctx, TContor& contor) {
    if (!settingsAllowReports(ctx)) return;
    runFolderReport(
        ctx, contor,
        {suppliers::kChooseCaption, suppliers::kFolderName, suppliers::kTitle, suppliers::kTitle,
         [&](const QString& chosen, Progress& p) { return makeSupplierReport(ctx, chosen, true, p); }});
}

void eonReport(AppContext& ctx, TSelEON& dialog, TContor& contor) {
    if (!settingsAllowReports(ctx)) return;
    bool chosen = false;
    // The dialog runs guarded because opening it reads suppliers and codes and accepting it stores
    // the codes. A guarded failure and a cancelled dialog both end the command here.
    if (!runGuarded(ctx.ask(), [&] { chosen = dialog.execute(); }) || !chosen) return;
    const QString supplier = dialog.supplier();
    const QList<PostalCode> codes = dialog.codes();
    runFolderReport(ctx, contor,
                    {eon::kChooseCaption, eon::kFolderName, eon::kTitle, eon::kDoneTitle,
                     [&](const QString& folder, Progress& p) {
                         return makeEonReport(ctx, supplier, codes, folder, true, p);
                     }});
}

void personsList(AppContext& ctx) {
    runGuarded(ctx.ask(), [&] {
        keptWorkbook(ctx, QStringLiteral("Lista_Persoane"),
                     [&](const QString& path) { return makePersonsList(ctx, path); });
    });
}

void membersSituation(AppContext& ctx) {
    runGuarded(ctx.ask(), [&] {
        keptWorkbook(ctx, QStringLiteral("Situatia_Membrilor"),
                     [&](const QString& path) { return makeMembersSituation(ctx, path); });
    });
}

void controlList(AppContext& ctx, const MonthChooser& chooseMonth) {
    // Checked before the month is asked, so the clerk does not answer a question for a list that
    // cannot be made.
    if (ctx.settings.judet == SettingsRecord::kNoCounty) {
        ctx.ask().error(lists::kControlTitle, lists::kNoCounty);
        return;
    }
    const std::optional<ChosenMonth> month = chooseMonth();
    if (!month) return;
    runGuarded(ctx.ask(), [&] {
        keptWorkbook(ctx, QStringLiteral("Control_Profil_Risc"), [&](const QString& path) {
            return makeControlList(ctx, month->month, month->year, path);
        });
    });
}

void bacauReport(AppContext& ctx, TContor& contor, const MonthChooser& chooseMonth) {
    if (!settingsAllowReports(ctx)) return;
    const std::optional<ChosenMonth> month = chooseMonth();
    if (!month) return;
    // The empty doneTitle suppresses the closing message: the folder simply opens.
    runFolderReport(ctx, contor,
                    {suppliers::kChooseCaption, bacau::kFolderName, bacau::kTitle, QString(),
                     [&](const QString& chosen, Progress& p) {
                         return makeBacauReport(ctx, month->month, month->year, chosen, true, p);
                     }});
}

} // namespace fx::reportactions
