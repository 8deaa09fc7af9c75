/*
 * Asks for the period a report covers. The constructor fills two date fields from
 * heatingSeasonProposal and ties BitBtn1Click to the accepting button; that handler closes the
 * dialog only when isValidPeriod agrees. After a true execute the caller can therefore read from()
 * and to() without repeating the check.
 */
#include "reports/ui/TPerSelect.h"
#include "app/widgets/DateField.h"

#include "app/widgets/ChoiceButtons.h"
#include "app/widgets/EnterMovesOn.h"
#include "base/Prompts.h"
#include "reports/ReportPeriod.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TPerSelect::TPerSelect(Prompts& prompts, QWidget* parent, const QDate& today)
    : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("TPerSelect"));
    setWindowTitle(QStringLiteral("Rapoarte"));
    auto* title = new QLabel(QStringLiteral("Perioada raportata"), this);
    title->setObjectName(QStringLiteral("Label1"));
    auto makeDate = [this](const QString& name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        useRomanianCalendar(*d);
        return d;
    };
    Data0 = makeDate(QStringLiteral("Data0"));
    Data1 = makeDate(QStringLiteral("Data1"));
    // The proposal is made once, from the date given at construction; execute does not renew it,
    // so later openings show the dates last entered, even after a cancel.
    const ReportPeriod proposal = heatingSeasonProposal(today);
    Data0->setDate(proposal.from);
    Data1->setDate(proposal.to);

    const ChoiceButtons choice = makeChoiceButtons(this, [this] { BitBtn1Click(); });
    BitBtn1 = choice.chosen;
    BitBtn2 = choice.cancel;
    new EnterMovesOn(this, {Data0, Data1});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("de la"), this), 0, 0);
    grid->addWidget(Data0, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("pana la"), this), 1, 0);
    grid->addWidget(Data1, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addLayout(choice.row);
}

bool TPerSelect::execute() {
    return exec() == QDialog::Accepted;
}

QDate TPerSelect::from() const {
    return Data0->date();
}
QDate TPerSelect::to() const {
    return Data1->date();
}

void TPerSelect::BitBtn1Click() {
    // Tests the same values the caller will read. On a refusal the dialog stays open with both
    // dates as typed.
    if (!isValidPeriod(from(), to())) {
        prompts_.balloon(QStringLiteral("Perioada incorecta!"), Data1);
        return;
    }
    accept();
}

} // namespace fx
