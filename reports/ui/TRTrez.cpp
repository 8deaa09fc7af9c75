/*
 * Takes the transfer date and makes the treasury report from it. The work happens in BitBtn1Click
 * while the window is still open: selection dialog, target folder, question about an existing
 * folder, then the report under a progress object. The handler decides how the window ends, and
 * execute passes that on as true only for a report that was made.
 */
#include "reports/ui/TRTrez.h"

#include "app/widgets/ShowDocument.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/DateField.h"
#include "app/widgets/GuardedAction.h"
#include "context/AppContext.h"
#include "reports/ReportFolder.h"
#include "reports/TreasuryReport.h"
#include "reports/ui/TTipStatF.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TRTrez::TRTrez(AppContext& ctx, TTipStatF& selection, TContor& contor, QWidget* parent)
    : QDialog(parent), ctx_(ctx), selection_(selection), contor_(contor) {
    setObjectName(QStringLiteral("TRTrez"));
    setWindowTitle(QStringLiteral("Raport trezorerie"));
    DataVirarii = new DateField(this);
    DataVirarii->setObjectName(QStringLiteral("DataVirarii"));
    Label2 = new QLabel(treasury::kAidName, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(treasury::kLegalBasis, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    BitBtn1 = new QPushButton(QStringLiteral("Creaza Raport"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TRTrez::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* date = new QHBoxLayout;
    date->addWidget(new QLabel(QStringLiteral("Data virarii"), this));
    date->addWidget(DataVirarii);
    date->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(date);
    layout->addSpacing(8);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void TRTrez::prepare() {
    // The window object is reused, so the date is set here and not in the constructor; a date from
    // an earlier opening does not survive.
    DataVirarii->setDate(ctx_.today());
    DataVirarii->setFocus();
}

bool TRTrez::execute() {
    prepare();
    return exec() == QDialog::Accepted;
}

void TRTrez::BitBtn1Click() {
    using namespace treasury;
    // Opened with false here, where the payment situation passes true to get the period panel;
    // accordingly only selection() is read afterwards, not period().
    if (!selection_.execute(false)) return;
    const QString chosen = ctx_.ask().chooseFolder(kChooseCaption, {});
    if (chosen.isEmpty()) return;
    // Used for the question only; the report gets the chosen parent folder and kFolderName has to
    // agree with what it creates there.
    const ReportFolder folder(chosen, kFolderName, ctx_.folders);
    if (folder.exists() && !ctx_.ask().ask(kTitle, existsText(folder.shownPath()))) return;
    TreasuryInput in;
    in.transferDate = DataVirarii->date();
    in.selection = selection_.selection();
    // Outlives the lambda so that the outcome can be read once the progress object is gone.
    DocumentOutcome made;
    const bool ran = runGuarded(ctx_.ask(), [&] {
        ContorProgress progress(contor_);
        made = makeTreasuryReport(ctx_, in, chosen, true, progress);
    });
    // A run that broke off closes the window as not accepted, while a refusal with a message,
    // below, leaves it open for another try with the same date.
    if (!ran) {
        reject();
        return;
    }
    if (!made.ok()) {
        ctx_.ask().error(made.title, made.message);
        return;
    }
    // Hides the window before the folder appears. exec() returns only after this handler ends, so
    // showFolder still runs before execute gives its result.
    accept();
    showFolder(ctx_.ask(), made.path);
}

} // namespace fx
