/*
 * Edits one energy supplement in a modal dialog and tells the caller whether to save it, delete it
 * or do nothing. prepare() comes first, since it sets the kind that setValues(), values() and
 * onlySource() go by and clears what the last use left. setValues() and showWith() follow in that
 * order, because showWith() looks at the supplier to enable the delete button. After Saved the
 * caller reads values() and onlySource(). The duplicate search and the supplier list come in as
 * functions, run under runGuarded.
 */
#include "register/ui/TSelSupliment.h"

#include "app/widgets/ComboLists.h"
#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/LetterCaseValidator.h"
#include "app/widgets/TCNPEdit.h"
#include "base/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

// The two functions are kept for the dialog's life, and either may be empty: the supplier list
// then stays blank and the duplicate search is skipped. prompts is held by reference and must
// outlive the dialog.
TSelSupliment::TSelSupliment(Prompts& prompts, CodeCheck codesInUse, SupplierList suppliers, QWidget* parent)
    : QDialog(parent), prompts_(prompts), codesInUse_(std::move(codesInUse)),
      suppliers_(std::move(suppliers)) {
    setObjectName(QStringLiteral("TSelSupliment"));
    setWindowTitle(QStringLiteral("Date Supliment"));
    setModal(true);

    titluC_ = new QLabel(this);
    titluC_->setObjectName(QStringLiteral("TitluC"));
    QFont big = titluC_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    titluC_->setFont(big);
    titluC_->setAlignment(Qt::AlignCenter);

    furnizor_ = new QComboBox(this);
    furnizor_->setObjectName(QStringLiteral("Furnizor"));
    furnizor_->setEditable(true);
    furnizor_->setInsertPolicy(QComboBox::NoInsert);
    furnizor_->lineEdit()->setMaxLength(60);
    LetterCaseValidator::install(furnizor_, LetterCaseValidator::Upper);
    codClient_ = new QLineEdit(this);
    codClient_->setObjectName(QStringLiteral("CodClient"));
    codClient_->setMaxLength(40);
    LetterCaseValidator::install(codClient_, LetterCaseValidator::Upper);
    pod_ = new QLineEdit(this);
    pod_->setObjectName(QStringLiteral("POD"));
    pod_->setMaxLength(40);
    LetterCaseValidator::install(pod_, LetterCaseValidator::Upper);

    singGrad_ = new QFrame(this);
    singGrad_->setObjectName(QStringLiteral("SingGrad"));
    static_cast<QFrame*>(singGrad_)->setFrameShape(QFrame::StyledPanel);
    singura_ = new QCheckBox(QStringLiteral("Este Singura sursa de energie din locuinta"), singGrad_);
    singura_->setObjectName(QStringLiteral("Singura"));
    auto* singLayout = new QHBoxLayout(singGrad_);
    singLayout->setContentsMargins(8, 4, 8, 4);
    singLayout->addWidget(singura_);

    auto* holder = new QGroupBox(QStringLiteral("Titular de Contract"), this);
    holder->setObjectName(QStringLiteral("TitularGroup"));
    titular_ = new QLineEdit(holder);
    titular_->setObjectName(QStringLiteral("Titular"));
    titular_->setMaxLength(32); // TITE / TITT
    LetterCaseValidator::install(titular_, LetterCaseValidator::Upper);
    cnp_ = new TCNPEdit(holder);
    cnp_->setObjectName(QStringLiteral("CNP"));
    cnp_->setFixedWidth(130);
    auto* hg = new QGridLayout(holder);
    auto* lt = new QLabel(QStringLiteral("Numele si prenumele"), holder);
    lt->setBuddy(titular_);
    auto* lc = new QLabel(QStringLiteral("C.N.P."), holder);
    lc->setBuddy(cnp_);
    hg->addWidget(lt, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    hg->addWidget(titular_, 0, 1);
    hg->addWidget(lc, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    hg->addWidget(cnp_, 1, 1, Qt::AlignLeft);

    auto* grid = new QGridLayout;
    auto* lf = new QLabel(QStringLiteral("Denumire Furnizor"), this);
    lf->setBuddy(furnizor_);
    auto* lk = new QLabel(QStringLiteral("Cod furnizor/client"), this);
    lk->setBuddy(codClient_);
    podLabel_ = new QLabel(QStringLiteral("CLC (POD)"), this);
    podLabel_->setObjectName(QStringLiteral("PODLabel"));
    podLabel_->setBuddy(pod_);
    grid->addWidget(lf, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(furnizor_, 0, 1);
    grid->addWidget(lk, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(codClient_, 1, 1);
    grid->addWidget(podLabel_, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(pod_, 2, 1);
    furnizor_->setMinimumWidth(360);

    memoBut_ = new QPushButton(QStringLiteral("&Memoreaza"), this);
    memoBut_->setObjectName(QStringLiteral("MemoBut"));
    delBut_ = new QPushButton(QStringLiteral("&Sterge"), this);
    delBut_->setObjectName(QStringLiteral("DelBut"));
    closeBut_ = new QPushButton(QStringLiteral("&Renunt"), this);
    closeBut_->setObjectName(QStringLiteral("CloseBut"));
    auto* buttons = new QHBoxLayout;
    // Without auto-default, Enter in a field presses none of these buttons.
    for (QPushButton* b : {memoBut_, delBut_, closeBut_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    buttons->addWidget(memoBut_);
    buttons->addStretch();
    buttons->addWidget(delBut_);
    buttons->addWidget(closeBut_);

    auto* all = new QVBoxLayout(this);
    all->addWidget(titluC_);
    all->addLayout(grid);
    all->addWidget(singGrad_);
    all->addWidget(holder);
    all->addSpacing(4);
    all->addLayout(buttons);

    setTabOrder(furnizor_, codClient_);
    setTabOrder(codClient_, pod_);
    setTabOrder(pod_, singura_);
    setTabOrder(singura_, titular_);
    setTabOrder(titular_, cnp_);
    setTabOrder(cnp_, memoBut_);
    setTabOrder(memoBut_, delBut_);
    setTabOrder(delBut_, closeBut_);
    new EnterMovesOn(this, {furnizor_->lineEdit(), codClient_, pod_, titular_, cnp_});

    connect(memoBut_, &QPushButton::clicked, this, &TSelSupliment::memoClicked);
    connect(delBut_, &QPushButton::clicked, this, &TSelSupliment::delClicked);
    connect(closeBut_, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelSupliment::prepare(SupplementKind kind) {
    kind_ = kind;
    const bool electricity = kind == SupplementKind::Electricity;
    pod_->setVisible(electricity);
    podLabel_->setVisible(electricity);
    furnizor_->clear();
    // The outcome is not checked: the dialog can be used without a list, as the supplier can also
    // be typed.
    if (suppliers_) runGuarded(prompts_, [&] { fillWithDistinct(furnizor_, suppliers_(kind)); });
    // Filling an editable combo box can put its first item in the edit field; a new supplement has
    // to start without a supplier.
    furnizor_->setEditText(QString());
    pod_->clear();
    codClient_->clear();
    titular_->clear();
    cnp_->clear();
    singGrad_->setVisible(electricity);
    singura_->setChecked(false);
    adjustSize();
}

void TSelSupliment::setValues(const SupplementData& d, bool onlySource) {
    furnizor_->setEditText(d.furnizor);
    codClient_->setText(d.codClient);
    if (kind_ == SupplementKind::Electricity) pod_->setText(d.pod);
    titular_->setText(d.titular);
    cnp_->setText(d.cnp);
    singura_->setChecked(onlySource && kind_ == SupplementKind::Electricity);
}

SupplementData TSelSupliment::values() const {
    SupplementData d;
    d.titular = titular_->text();
    d.cnp = cnp_->text();
    d.furnizor = furnizor_->currentText();
    d.codClient = codClient_->text();
    // POD is left empty for the other kind even if the hidden field holds text, so it can reach
    // neither the checks nor the caller.
    if (kind_ == SupplementKind::Electricity) d.pod = pod_->text();
    return cleanedSupplement(d);
}

bool TSelSupliment::onlySource() const {
    return kind_ == SupplementKind::Electricity && singura_->isChecked();
}

TSelSupliment::Result TSelSupliment::showWith(const QString& title) {
    titluC_->setText(title);
    // Set before exec(), so closing by Escape or "&Renunt", which only rejects, gives Cancelled
    // and not the answer of an earlier use.
    result_ = Cancelled;
    // Deletion is offered only for a supplement that was already there, told by a supplier filled
    // in by setValues(). The state is not updated while the user types.
    delBut_->setEnabled(!furnizor_->currentText().trimmed().isEmpty());
    memoBut_->setEnabled(true);
    titular_->setFocus();
    exec();
    return result_;
}

void TSelSupliment::memoClicked() {
    // The cleaned values are put back into the fields, so the user sees what is checked and what
    // the caller will read from values(). CNP alone is not written back.
    const SupplementData d = values();
    titular_->setText(d.titular);
    furnizor_->setEditText(d.furnizor);
    codClient_->setText(d.codClient);
    pod_->setText(d.pod);
    if (const auto refused = supplementRefusal(kind_, d)) {
        // refused->control is an objectName, which ties the names set in the constructor to those
        // supplementRefusal() returns. An unknown name puts the balloon on the dialog itself.
        QWidget* at = findChild<QWidget*>(refused->control);
        prompts_.balloon(refused->text, at ? at : this);
        return;
    }
    // Disabled while the search runs, so a second press cannot start another, and enabled again
    // before any question or early return.
    memoBut_->setEnabled(false);
    std::optional<SupplementClash> clash;
    const bool looked = runGuarded(prompts_, [&] {
        if (codesInUse_) clash = codesInUse_(kind_, d);
    });
    memoBut_->setEnabled(true);
    // A search that failed proves nothing about duplicates, so nothing is saved and the dialog
    // stays open with the typed values.
    if (!looked) return;
    // A clash is a warning and not a ban: Yes saves the same code all the same, while any other
    // answer goes back to the fields.
    if (clash && prompts_.message(QStringLiteral("Verificare Coduri"), supplementClashQuestion(*clash),
                                  button::Yes | button::No, kind::Warning) != result::Yes)
        return;
    result_ = Saved;
    accept();
}

void TSelSupliment::delClicked() {
    if (!prompts_.ask(QStringLiteral("Stergere Supliment"),
                      QStringLiteral("\rDoriti sa stergeti suplimentul?")))
        return;
    result_ = Deleted;
    accept();
}

} // namespace fx
