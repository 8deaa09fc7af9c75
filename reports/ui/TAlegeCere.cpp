/*
 * Builds the dialog for a range of applications and turns its fields into a ReferateRequest. Both
 * the button and Enter in the last number of the range lead to BitBtn1Click, which lets the
 * request check itself and closes the dialog only when nothing is refused. The caller runs execute
 * and, after true, reads request, which takes its values from the widgets that outlive the
 * closing.
 */
#include "reports/ui/TAlegeCere.h"

#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/TNumericF.h"
#include "base/Prompts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fx {

TAlegeCere::TAlegeCere(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("TAlegeCere"));
    setWindowTitle(QStringLiteral("Referate"));
    auto* heading = new QLabel(QStringLiteral("Listeaza Referatele"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    // Both ends of the range and the first new number are made alike, so a change here affects all
    // three fields.
    auto number = [this](const QString& name) { return new TNumericF(name, 10, 0, this); };
    Cere0 = number(QStringLiteral("Cere0"));
    Cere1 = number(QStringLiteral("Cere1"));
    auto* panel = new QGroupBox(QStringLiteral("Numerotare Referate"), this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Both radio buttons have the panel as parent; Qt makes radio buttons with the same parent
    // exclusive, so checking one clears the other.
    NumCerere = new QRadioButton(QStringLiteral("Acelasi numar cu cererea"), panel);
    NumCerere->setObjectName(QStringLiteral("NumCerere"));
    NumNoua = new QRadioButton(QStringLiteral("Numere incepand cu"), panel);
    NumNoua->setObjectName(QStringLiteral("NumNoua"));
    NumCerere->setChecked(true);
    Nr0 = number(QStringLiteral("Nr0"));
    // The helper makes every field a child of the dialog; this one belongs inside the panel, next
    // to its radio button.
    Nr0->setParent(panel);

    BitBtn1 = new QPushButton(QStringLiteral("&Listeaza"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a QDialog are auto-default, so Enter in a field could press one; turning
    // this off leaves Enter to EnterMovesOn.
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TAlegeCere::BitBtn1Click);
    // Enter moves on; in the last number of the range it lists the referate
    (new EnterMovesOn(this, {Cere0, NumCerere, NumNoua, Nr0}))->last(Cere1, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("incepand cu cererea nr."), this), 0, 0);
    grid->addWidget(Cere0, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("terminand cu cererea nr."), this), 1, 0);
    grid->addWidget(Cere1, 1, 1);
    auto* options = new QGridLayout(panel);
    options->addWidget(NumCerere, 0, 0, 1, 2);
    options->addWidget(NumNoua, 1, 0);
    options->addWidget(Nr0, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // Tab goes from the range on to the numbering and the buttons, whereas Enter in Cere1 already
    // lists; the numbering is optional for a clerk who keeps the default.
    setTabOrder(Cere0, Cere1);
    setTabOrder(Cere1, NumCerere);
    setTabOrder(NumCerere, NumNoua);
    setTabOrder(NumNoua, Nr0);
    setTabOrder(Nr0, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

bool TAlegeCere::execute() {
    // Only the focus is set; clearing the fields here would lose the values meant to stay from the
    // last opening.
    Cere0->setFocus();
    return exec() == QDialog::Accepted;
}

// Can be called at any time, and BitBtn1Click uses it before acceptance, so the result may still
// be one that check refuses. The first number is copied even when NumNoua is off; newNumbers tells
// which numbering was chosen.
ReferateRequest TAlegeCere::request() const {
    ReferateRequest r;
    r.from = qint64(Cere0->value());
    r.to = qint64(Cere1->value());
    r.newNumbers = NumNoua->isChecked();
    r.firstNumber = qint64(Nr0->value());
    return r;
}

void TAlegeCere::BitBtn1Click() {
    const ReferateRequest r = request();
    const ReferateRequest::Refusal refusal = r.check();
    if (refusal != ReferateRequest::Refusal::None) {
        // Only a refusal of the first number points at Nr0. Every other refusal points at the
        // start of the range, even if the end is what must change.
        TNumericF* at = refusal == ReferateRequest::Refusal::FirstNumber ? Nr0 : Cere0;
        prompts_.balloon(ReferateRequest::refusalText(refusal), at);
        at->setFocus();
        return;
    }
    accept();
}

} // namespace fx
