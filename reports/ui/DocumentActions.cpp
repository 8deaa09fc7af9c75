/*
 * Carries out the document commands of the application list: it waits for a dialog's consent, has
 * the document made or finds the existing file, and reports the result to the clerk. Commands that
 * make a document run inside guarded(), and their outcome goes to deliver(), which ends in either
 * an error message or the opened file. The two lists also pass through keptDocument(), which
 * reserves a file name before the document is made. The two inquiry commands only look for the
 * file that paperPath() names and make nothing.
 */
#include "reports/ui/DocumentActions.h"

#include "app/widgets/ShowDocument.h"
#include "base/Error.h"
#include "context/AppContext.h"
#include "reports/Referate.h"
#include "reports/ui/TAlegeCere.h"
#include "reports/ui/TListDispF.h"
#include "store/KeptDocument.h"

#include <QFile>

namespace fx::documents {

namespace {

// Runs an operation that makes a document; an unexpected failure of the tables is shown as an error.
template <class F> void guarded(AppContext& ctx, const QString& title, F&& make) {
    // Only Error becomes a message here; any other exception goes on to the caller. A throw also
    // skips deliver(), so nothing is opened.
    try {
        make();
    } catch (const Error& e) {
        ctx.ask().error(title, errorText(e));
    }
}

void deliver(AppContext& ctx, const DocumentOutcome& o) {
    // Warnings come before the outcome is tested, so a refused document shows its warnings too,
    // followed by the error.
    for (const QString& w : o.warnings)
        ctx.ask().warning(o.title, w);
    if (!o.ok()) {
        ctx.ask().error(o.title, o.message);
        return;
    }
    showDocument(ctx.ask(), o.path, ctx.folders.documents);
}

// A document made for printing, in the documents folder; the name it took is given back when the
// document is refused.
template <class Make> void keptDocument(AppContext& ctx, const QString& base, Make&& make) {
    // An Error thrown by make() skips keep() just as a refusal does.
    KeptDocument kept(ctx.folders.documents, base, QStringLiteral(".rtf"), ctx.today());
    const DocumentOutcome o = make(kept.path());
    if (o.ok()) kept.keep();
    deliver(ctx, o);
}

} // namespace

void listDecisions(AppContext& ctx, TListDispF& dialog, DecisionStatus status) {
    if (!dialog.execute()) return;
    static const char* const kBases[] = {"Dispozitii_Stabilire", "Dispozitii_Modificare",
                                         "Dispozitii_Incetare", "Dispozitii_Respingere"};
    guarded(ctx, QStringLiteral("Listare Dispozitii"), [&] {
        // The status's number is the index, so kBases must follow the order of DecisionStatus: the
        // value 1 takes "Dispozitii_Modificare". A status added there needs a name here, or the
        // read goes past the array.
        keptDocument(ctx, QLatin1String(kBases[int(status)]),
                     [&](const QString& path) { return makeDecisions(ctx, status, dialog.range(), path); });
    });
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
    showDocument(ctx.ask(), path, ctx.folders.documents);
}

void deleteInquiry(AppContext& ctx, qint64 nrcrt) {
    const QString path = paperPath(ctx, ApplicationPaper::Inquiry, nrcrt);
    if (!QFile::exists(path)) {
        ctx.ask().error(inquiry::kDeleteTitle, inquiry::kDeleteMissing);
        return;
    }
    if (!ctx.ask().ask(inquiry::kDeleteTitle, inquiry::kDeleteQuestion, kind::Warning)) return;
    // remove() also fails when the file has vanished since the check above; the second exists()
    // keeps that case silent, since the inquiry is gone as the clerk wanted.
    if (!QFile::remove(path) && QFile::exists(path))
        ctx.ask().error(inquiry::kDeleteTitle, inquiry::kDeleteFailed);
}

void listReferate(AppContext& ctx, TAlegeCere& dialog) {
    if (!dialog.execute()) return;
    guarded(ctx, QStringLiteral("Listare Referate"), [&] {
        keptDocument(ctx, QStringLiteral("Referate"),
                     [&](const QString& path) { return makeReferate(ctx, dialog.request(), path); });
    });
}

} // namespace fx::documents
