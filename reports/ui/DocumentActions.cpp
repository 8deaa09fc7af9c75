/*
 * Carries out the document commands of the application list, from the clerk's choice to a file
 * opened on the desktop or a message. Listing and showing papers share one path: guarded runs the
 * operation and reports a thrown Error, while deliver handles the outcome the operation returns.
 * The two actions on an existing inquiry skip that path and work directly on the file that
 * paperPath names.
 */
#include "reports/ui/DocumentActions.h"

#include "base/Error.h"
#include "context/AppContext.h"
#include "reports/Referate.h"
#include "reports/ui/TAlegeCere.h"
#include "reports/ui/TListDispF.h"

#include <QFile>

namespace fx::documents {

namespace {

// Runs an operation that makes a document; an unexpected failure of the tables is shown as an error.
template <class F> void guarded(AppContext& ctx, const QString& title, F&& make) {
    // Only Error is caught here; an exception of another type passes on to the caller.
    try {
        make();
    } catch (const Error& e) {
        ctx.ask().error(title, errorText(e));
    }
}

void deliver(AppContext& ctx, const DocumentOutcome& o) {
    // Warnings come before the result is tested, so they appear even when the document was
    // refused.
    for (const QString& w : o.warnings)
        ctx.ask().warning(o.title, w);
    if (!o.ok()) {
        ctx.ask().error(o.title, o.message);
        return;
    }
    ctx.ask().openInDesktop(o.path);
}

} // namespace

void listDecisions(AppContext& ctx, TListDispF& dialog, DecisionStatus status) {
    if (!dialog.execute()) return;
    guarded(ctx, QStringLiteral("Listare Dispozitii"),
            [&] { deliver(ctx, makeDecisions(ctx, status, dialog.range())); });
}

void showPaper(AppContext& ctx, ApplicationPaper paper, qint64 nrcrt) {
    guarded(ctx, QStringLiteral("Cerere/Ancheta"),
            [&] { deliver(ctx, makeApplicationDocument(ctx, paper, nrcrt)); });
}

void showInquiry(AppContext& ctx, qint64 nrcrt) {
    const QString path = paperPath(ctx, ApplicationPaper::Inquiry, nrcrt);
    if (!QFile::exists(path)) {
        ctx.ask().error(inquiry::kShowTitle, inquiry::kShowMissing);
        return;
    }
    ctx.ask().openInDesktop(path);
}

void deleteInquiry(AppContext& ctx, qint64 nrcrt) {
    const QString path = paperPath(ctx, ApplicationPaper::Inquiry, nrcrt);
    if (!QFile::exists(path)) {
        ctx.ask().error(inquiry::kDeleteTitle, inquiry::kDeleteMissing);
        return;
    }
    if (!ctx.ask().ask(inquiry::kDeleteTitle, inquiry::kDeleteQuestion, kind::Warning)) return;
    // A failed remove counts as a failure only if the file is still there; if it vanished while
    // the question was open, nothing is reported.
    if (!QFile::remove(path) && QFile::exists(path))
        ctx.ask().error(inquiry::kDeleteTitle, inquiry::kDeleteFailed);
}

void listReferate(AppContext& ctx, TAlegeCere& dialog) {
    if (!dialog.execute()) return;
    guarded(ctx, QStringLiteral("Listare Referate"),
            [&] { deliver(ctx, makeReferate(ctx, dialog.request())); });
}

} // namespace fx::documents
