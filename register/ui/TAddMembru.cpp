/*
 * Edits one household member in a reusable modal dialog and checks the data before accepting it.
 * The caller fills the fields with setMember(), runs ask(), and on true collects the result with
 * member(). ask() stores the member's number in nrom_, which both the duplicate check and member()
 * use later. The dialog closes as accepted only through memoreazaClicked(), after the name, the
 * code and the duplicate check have all passed.
 */
#include "register/ui/TAddMembru.h"

#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/LetterCaseValidator.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "base/Prompts.h"
#include "base/TextTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

namespace {
const QString kAddCaption = QStringLiteral("Adauga membru");
}

TAddMembru::TAddMembru(Prompts& prompts, CodeCheck codeInUse, QWidget* parent)
    : QDialog(parent), prompts_(prompts), codeInUse_(std::move(codeInUse)) {
    setObjectName(QStringLiteral("TAddMembru"));
    setWindowTitle(QStringLiteral("Date membru"));
    setModal(true);

    titular_ = new QLineEdit(this);
    titular_->setObjectName(QStringLiteral("Titular"));
    titular_->setMaxLength(32);
    LetterCaseValidator::install(titular_, LetterCaseValidator::Upper);
    cnp_ = new TCNPEdit(this);
    cnp_->setObjectName(QStringLiteral("CNP"));
    venit_ = new TNumericF(QStringLiteral("Venit"), 7, 2, this); // VENIT is 10 wide with 2 decimals
    calitate_ = new QComboBox(this);
    calitate_->setObjectName(QStringLiteral("Calitate"));
    calitate_->addItems(memberRoles());
    goleste_ = new QCheckBox(QStringLiteral("Goleste casutele"), this);
    goleste_->setObjectName(QStringLiteral("Goleste"));
    memoreaza_ = new QPushButton(QStringLiteral("Memoreaza"), this);
    memoreaza_->setObjectName(QStringLiteral("BitBtn1"));
    inchide_ = new QPushButton(QStringLiteral("Inchide"), this);
    inchide_->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {memoreaza_, inchide_}) {
        // With no default button, Enter pressed in a field cannot save or close the dialog.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    auto label = [&](const QString& text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(buddy, row, 1);
    };
    label(QStringLiteral("Nume si prenume"), titular_, 0);
    label(QStringLiteral("C.N.P."), cnp_, 1);
    label(QStringLiteral("Venit lunar (lei)"), venit_, 2);
    label(QStringLiteral("Calitate"), calitate_, 3);
    grid->addWidget(goleste_, 4, 1);
    titular_->setMinimumWidth(300);
    cnp_->setFixedWidth(130);
    venit_->setFixedWidth(110);
    calitate_->setFixedWidth(130);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(memoreaza_);
    buttons->addWidget(inchide_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addSpacing(6);
    all->addLayout(buttons);

    setTabOrder(titular_, cnp_);
    setTabOrder(cnp_, venit_);
    setTabOrder(venit_, calitate_);
    setTabOrder(calitate_, goleste_);
    setTabOrder(goleste_, memoreaza_);
    setTabOrder(memoreaza_, inchide_);
    new EnterMovesOn(this, {titular_, cnp_, venit_});

    // Only ticking the box clears the fields at once; unticking leaves them alone. ask() looks at
    // the box again at each opening.
    connect(goleste_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) clearFields();
    });
    connect(memoreaza_, &QPushButton::clicked, this, &TAddMembru::memoreazaClicked);
    connect(inchide_, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddMembru::clearFields() {
    titular_->clear();
    cnp_->clear();
    venit_->clear();
    calitate_->setCurrentIndex(0);
}

void TAddMembru::setMember(const Member& m) {
    titular_->setText(m.titular);
    cnp_->setText(m.cnp);
    venit_->setValue(m.venit);
    // findText() gives -1 for a role that is not in the list, and the first role is then selected,
    // so member() returns that one instead of the text passed in.
    const int i = calitate_->findText(m.calitate);
    calitate_->setCurrentIndex(i < 0 ? 0 : i);
}

Member TAddMembru::member() const {
    Member m;
    // The number comes from the last ask(), not from setMember(), which ignores the nrom of the
    // member it is given.
    m.nrom = nrom_;
    m.titular = cleanText(titular_->text()).toUpper();
    m.cnp = cnp_->text();
    m.venit = venit_->value();
    m.calitate = calitate_->currentText();
    return m;
}

bool TAddMembru::ask(const QString& caption, qint64 nrom) {
    setWindowTitle(caption);
    nrom_ = nrom;
    // This runs after the caller's setMember(), so with the box ticked the proposed values are
    // dropped for a new member. The caption alone decides it: any other text than kAddCaption
    // keeps the fields.
    if (goleste_->isChecked() && caption == kAddCaption) clearFields();
    memoreaza_->setEnabled(true);
    titular_->setFocus();
    return exec() == QDialog::Accepted;
}

void TAddMembru::memoreazaClicked() {
    venit_->setValue(venit_->value());
    // Cleaning comes before the emptiness test, so a name of which cleanText() leaves nothing is
    // refused as missing.
    titular_->setText(cleanText(titular_->text()));
    if (titular_->text().isEmpty()) {
        prompts_.balloon(QStringLiteral("Lipseste numele omului!"), titular_);
        return;
    }
    if (!cnp_->corect()) {
        prompts_.balloon(QStringLiteral("CNP aiurit!"), cnp_);
        return;
    }
    memoreaza_->setEnabled(false);
    std::optional<MemberClash> clash;
    // The outcome has three cases: a failed lookup leaves the dialog open, a clash shows its
    // balloon at the code field, and no clash accepts. An empty codeInUse_ counts as no clash. The
    // button is disabled during the lookup and enabled again before the result is examined, so
    // every path that stays open can be retried.
    const bool looked = runGuarded(prompts_, [&] {
        if (codeInUse_) clash = codeInUse_(cnp_->text(), nrom_);
    });
    memoreaza_->setEnabled(true);
    if (!looked) return;
    if (clash) {
        prompts_.balloon(memberClashText(*clash), cnp_);
        return;
    }
    accept();
}

} // namespace fx
