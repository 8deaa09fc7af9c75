#include "reports/ui/TPerSelect.h"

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
        d->setCalendarPopup(true);
        return d;
    };
    Data0 = makeDate(QStringLiteral("Data0"));
    Data1 = makeDate(QStringLiteral("Data1"));
    const ReportPeriod proposal = heatingSeasonProposal(today);
    Data0->setDate(proposal.from);
    Data1->setDate(proposal.to);

    BitBtn1 = new QPushButton(QStringLiteral("&Am ales"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TPerSelect::BitBtn1Click);
    new EnterMovesOn(this, {Data0, Data1});
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("de la"), this), 0, 0);
    grid->addWidget(Data0, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("pana la"), this), 1, 0);
    grid->addWidget(Data1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addLayout(buttons);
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
    if (!isValidPeriod(from(), to())) {
        prompts_.balloon(QStringLiteral("Perioada incorecta!"), Data1);
        return;
    }
    accept();
}

} // namespace fx
