/*
 * Makes the payment situation: the selection dialog supplies the persons' selection and the
 * period, the workbook is written to a kept path, and it is shown only after a good outcome.
 */
#include "reports/ui/TListareF.h"

#include "app/widgets/GuardedAction.h"
#include "app/widgets/ShowDocument.h"
#include "context/AppContext.h"
#include "reports/PaymentSituation.h"
#include "reports/ui/TTipStatF.h"
#include "store/KeptDocument.h"

namespace fx {

TListareF::TListareF(AppContext& ctx, TTipStatF& selection, QWidget* parent)
    : QWidget(parent), ctx_(ctx), selection_(selection) {
    setObjectName(QStringLiteral("TListareF"));
    // Without this, a child widget appears together with its parent, here as an empty area.
    hide();
}

void TListareF::paymentSituation() {
    if (!selection_.execute(true)) return;
    runGuarded(ctx_.ask(), [this] {
        KeptDocument kept(ctx_.folders.documents, QStringLiteral("Situatie_Plati"), QStringLiteral(".xls"),
                          ctx_.today());
        const DocumentOutcome o =
            makePaymentSituation(ctx_, selection_.selection(), selection_.period(), kept.path());
        if (!o.ok()) {
            ctx_.ask().error(o.title, o.message);
            return;
        }
        kept.keep();
        showDocument(ctx_.ask(), o.path, ctx_.folders.documents);
    });
}

} // namespace fx
