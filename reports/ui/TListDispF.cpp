/*
 * Asks for a range of decision numbers and the date the aid starts. The constructor proposes the
 * date once, execute resets only the two numbers, and BitBtn1Click, reached from the button or by
 * Enter in the date, closes the dialog only for an ordered range. After a true execute the caller
 * reads the accepted values through range().
 */
#include "reports/ui/TListDispF.h"
#include "app/widgets/DateField.h"

#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/TNumericF.h"
#include "base/Prompts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TListDispF::TListDispF(Prompts& prompts, const QDate& today, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("TListDispF"));
    setWindowTitle(QStringLiteral("Listare Dispozitii"));
    auto* heading = new QLabel(QStringLiteral("Listeaza Dispozitiile"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    auto number = [this](const QString& name) { return new TNumericF(name, 10, 0, this); };
    Disp0 = number(QStringLiteral("Disp0"));
    Disp1 = number(QStringLiteral("Disp1"));
    DataA = new QDateEdit(this);
    DataA->setObjectName(QStringLiteral("DataA"));
    DataA->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useRomanianCalendar(*DataA);
    // Only the year and month of the shifted date are used, so a shortened month does no harm: 31
    // January 2025 becomes 28 February, then 1 February; 15 December 2024 gives 1 January 2025.
    const QDate next = today.addMonths(1);
    DataA->setDate(QDate(next.year(), next.month(), 1));

    BitBtn1 = new QPushButton(QStringLiteral("&Listeaza"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Buttons in a QDialog are auto-default, so Enter in a field could press one of them instead
    // of moving on.
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TListDispF::BitBtn1Click);
    // Enter moves on; in the date of the aid it lists the decisions
    (new EnterMovesOn(this, {Disp0, Disp1}))->last(DataA, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("incepand cu Dispozitia nr."), this), 0, 0);
    grid->addWidget(Disp0, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("terminand cu Dispozitia nr."), this), 1, 0);
    grid->addWidget(Disp1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ajutorul se acorda incepand cu"), this), 2, 0);
    grid->addWidget(DataA, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(Disp0, Disp1);
    setTabOrder(Disp1, DataA);
    setTabOrder(DataA, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

bool TListDispF::execute() {
    // The date is left alone, so a date the clerk changed is still there at the next opening.
    Disp0->setValue(1);
    Disp1->setValue(1);
    Disp0->setFocus();
    return exec() == QDialog::Accepted;
}

DecisionRange TListDispF::range() const {
    DecisionRange r;
    // The cast drops any fraction: 7.9 becomes 7.
    r.from = qint64(Disp0->value());
    r.to = qint64(Disp1->value());
    r.aidFrom = DataA->date();
    return r;
}

void TListDispF::BitBtn1Click() {
    const DecisionRange r = range();
    // The whole numbers are written back so the fields show exactly what is compared and later
    // returned by range().
    Disp0->setValue(double(r.from));
    Disp1->setValue(double(r.to));
    // Equal ends pass and mean a single decision; 5 to 3 is refused and the dialog stays open.
    if (r.to < r.from) {
        prompts_.balloon(QStringLiteral("Intervalul ales este incorect!"), Disp0);
        Disp0->setFocus();
        return;
    }
    accept();
}

} // namespace fx
