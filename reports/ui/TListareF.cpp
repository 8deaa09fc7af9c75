/*
 * Carries one request from the selection dialog to a finished workbook, then shows either the
 * error or the file. The widget keeps plain references, so the context and the dialog must outlive
 * it.
 */
#include "reports/ui/TListareF.h"

#include "app/widgets/GuardedAction.h"
#include "context/AppContext.h"
#include "reports/PaymentSituation.h"
#include "reports/ui/TTipStatF.h"

namespace fx {

TListareF::TListareF(AppContext& ctx, TTipStatF& selection, QWidget* parent)
    : QWidget(parent), ctx_(ctx), selection_(selection) {
    setObjectName(QStringLiteral("TListareF"));
    hide();
}

void TListareF::paymentSituation() {
    // True brings up the period panel, whose text period() supplies below.
    if (!selection_.execute(true)) return;
    runGuarded(ctx_.ask(), [this] {
        const DocumentOutcome o = makePaymentSituation(ctx_, selection_.selection(), selection_.period());
        if (!o.ok())
            ctx_.ask().error(o.title, o.message);
        else
            ctx_.ask().openInDesktop(o.path);
    });
}

} // namespace fx
