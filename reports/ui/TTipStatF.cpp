/*
 * Asks which applications a report should cover and returns the answer as a selection, with a
 * period text when the caller wants one. prepare() adapts the same dialog to either use, and its
 * flag also decides whether confirming saves the period. The answers stay in the controls, so
 * selection() and period() are read after execute() has returned true.
 */
#include "reports/ui/TTipStatF.h"

#include "app/widgets/ChoiceButtons.h"
#include "app/widgets/EnterMovesOn.h"
#include "context/AppContext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TTipStatF::TTipStatF(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TTipStatF"));
    setWindowTitle(QStringLiteral("Selectare cereri"));
    Localit = new QComboBox(this);
    Localit->setObjectName(QStringLiteral("Localit"));
    Localit->setMinimumWidth(260);
    Lit1 = new QComboBox(this);
    Lit1->setObjectName(QStringLiteral("Lit1"));
    Lit2 = new QComboBox(this);
    Lit2->setObjectName(QStringLiteral("Lit2"));
    for (QComboBox* c : {Lit1, Lit2})
        c->addItems(nameLetters());
    // The second letter starts at the end of the list and the first at its beginning, which
    // together cover the full range. prepare() does not touch them, so a narrower choice lasts as
    // long as the dialog.
    Lit2->setCurrentIndex(Lit2->count() - 1);
    Stat1 = new QGroupBox(QStringLiteral("Situatie pe luna"), this);
    Stat1->setObjectName(QStringLiteral("Stat1"));
    PerioadaS = new QLineEdit(Stat1);
    PerioadaS->setObjectName(QStringLiteral("PerioadaS"));
    PerioadaS->setMaxLength(60);
    (new QVBoxLayout(Stat1))->addWidget(PerioadaS);

    const ChoiceButtons choice = makeChoiceButtons(this, [this] { BitBtn1Click(); });
    BitBtn1 = choice.chosen;
    BitBtn2 = choice.cancel;
    new EnterMovesOn(this, {Localit, Lit1, Lit2, PerioadaS});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Doar pentru beneficiarii din Localitatea:"), this), 0, 0, 1,
                    4);
    grid->addWidget(Localit, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Nume beneficiarii a caror nume incepe cu:"), this), 2, 0, 1,
                    4);
    grid->addWidget(new QLabel(QStringLiteral("incepand cu litera"), this), 3, 0);
    grid->addWidget(Lit1, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("terminand cu"), this), 3, 2);
    grid->addWidget(Lit2, 3, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Stat1);
    layout->addLayout(choice.row);
}

bool TTipStatF::execute(bool withPeriod) {
    prepare(withPeriod);
    return exec() == QDialog::Accepted;
}

void TTipStatF::prepare(bool withPeriod) {
    Localit->clear();
    // The entry for all localities must stay at index 0, because selection() recognises it by
    // position and not by its text.
    Localit->addItem(kAllLocalities);
    Localit->addItems(monthLocalities(*ctx_.db, ctx_.workingMonthCode()));
    Localit->setCurrentIndex(0);
    // Kept for BitBtn1Click(), which has no other way to know how the dialog was opened.
    withPeriod_ = withPeriod;
    Stat1->setVisible(withPeriod);
    if (withPeriod) PerioadaS->setText(rememberedPeriod(ctx_.files));
    // The window is fitted again after the panel has been shown or hidden, otherwise it would keep
    // the size of the previous use.
    adjustSize();
    Localit->setFocus();
}

ApplicationSelection TTipStatF::selection() const {
    ApplicationSelection s;
    // Index 0, or no entry at all, leaves the locality at its default, so the caption of the first
    // entry never reaches a report as a place name.
    if (Localit->currentIndex() > 0) s.locality = Localit->currentText();
    s.names.first = Lit1->currentText();
    s.names.last = Lit2->currentText();
    return s;
}

// Meaningful only after an opening with the period panel; otherwise it returns text left from an
// earlier use.
QString TTipStatF::period() const {
    return PerioadaS->text();
}

void TTipStatF::BitBtn1Click() {
    // Without the panel the text was not offered for editing, so the remembered period is left
    // alone.
    if (withPeriod_) rememberPeriod(ctx_.files, PerioadaS->text());
    Stat1->hide();
    accept();
}

} // namespace fx
