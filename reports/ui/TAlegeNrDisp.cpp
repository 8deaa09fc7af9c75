/*
 * Collects the data of one decision in a dialog and carries its texts from one use to the next.
 * Each opening goes through prepare, which refills the texts from the stored settings and the
 * localities from the database; accepting stores the texts again before the dialog closes. The
 * caller reads input after execute returns true. The decision number and the start date are
 * outside this refilling and stay as they were last left.
 */
#include "reports/ui/TAlegeNrDisp.h"

#include "app/widgets/DateField.h"
#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/TNumericF.h"
#include "context/AppContext.h"
#include "reports/PaymentSituation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TAlegeNrDisp::TAlegeNrDisp(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TAlegeNrDisp"));
    setWindowTitle(QStringLiteral("Dispozitie Unica"));
    auto* heading = new QLabel(QStringLiteral("Listeaza Dispozitie Unica"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    NrDisp = new TNumericF(QStringLiteral("NrDisp"), 10, 0, this);
    Data0 = new DateField(this);
    Data0->setObjectName(QStringLiteral("Data0"));
    // Set once, at construction; prepare does not touch the date, so a program left running
    // overnight still offers the earlier day.
    Data0->setDate(ctx.today());
    const auto text = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(120);
        e->setMinimumWidth(280);
        return e;
    };
    Perioada = text("Perioada");
    DataPlatii = text("DataPlatii");
    Tribunal = text("Tribunal");
    Localit = new QComboBox(this);
    Localit->setObjectName(QStringLiteral("Localit"));

    ListB = new QPushButton(QStringLiteral("&Listeaza"), this);
    ListB->setObjectName(QStringLiteral("ListB"));
    BitBtn2 = new QPushButton(QStringLiteral("&Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Keeps Enter in a field from pressing a button, as the EnterMovesOn chain below gives that
    // key its own meaning.
    for (QPushButton* b : {ListB, BitBtn2})
        b->setAutoDefault(false);
    connect(ListB, &QPushButton::clicked, this, &TAlegeNrDisp::ListBClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    (new EnterMovesOn(this, {NrDisp, Data0, Perioada, DataPlatii, Localit}))->last(Tribunal, [this] {
        ListBClick();
    });

    auto* grid = new QGridLayout;
    // The order here is the order on screen, and the Enter chain above and the tab order below
    // follow it; a new field has to be placed in all three.
    const QList<std::pair<const char*, QWidget*>> rows{
        {"Numarul Dispozitiei", NrDisp}, {"se stabileste incepand cu", Data0},
        {"pentru perioada", Perioada},   {"Data platii", DataPlatii},
        {"Localitatea", Localit},        {"Solutionari la Tribunalul", Tribunal}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[r].first), this), r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ListB);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(NrDisp, Data0);
    setTabOrder(Data0, Perioada);
    setTabOrder(Perioada, DataPlatii);
    setTabOrder(DataPlatii, Localit);
    setTabOrder(Localit, Tribunal);
    setTabOrder(Tribunal, ListB);
    setTabOrder(ListB, BitBtn2);
}

bool TAlegeNrDisp::execute() {
    // Must come before exec, otherwise the clerk would see the texts and localities of the
    // previous opening.
    prepare();
    return exec() == QDialog::Accepted;
}

void TAlegeNrDisp::prepare() {
    SingleDecisionInput texts;
    // Fills only the three texts used below; the other members of this local input are not looked
    // at.
    loadDecisionTexts(ctx_.files, texts);
    Perioada->setText(texts.period);
    DataPlatii->setText(texts.paymentDate);
    Tribunal->setText(texts.court);
    // Without clearing, each opening would append the localities again.
    Localit->clear();
    // Has to stay at index 0: input takes that position, not the wording, to mean that no single
    // locality was chosen.
    Localit->addItem(kEveryLocality);
    Localit->addItems(monthLocalities(*ctx_.db, ctx_.workingMonthCode()));
    Localit->setCurrentIndex(0);
    NrDisp->setFocus();
}

SingleDecisionInput TAlegeNrDisp::input() const {
    SingleDecisionInput in;
    in.number = qint64(NrDisp->value());
    in.start = Data0->date();
    in.period = Perioada->text();
    in.paymentDate = DataPlatii->text();
    in.court = Tribunal->text();
    // With index 0 the locality keeps its default value; with index 2, for example, it gets the
    // second name returned by monthLocalities.
    if (Localit->currentIndex() > 0) in.locality = Localit->currentText();
    return in;
}

void TAlegeNrDisp::ListBClick() {
    // A number of 0 or below is refused before anything is saved, so the stored texts change only
    // with an accepted dialog.
    if (qint64(NrDisp->value()) < 1) {
        ctx_.ask().balloon(QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"),
                           NrDisp);
        NrDisp->setFocus();
        return;
    }
    // Saved before accept, so the next prepare brings back what was typed now. After "&Renunt"
    // nothing is saved, and the next opening shows the older texts.
    saveDecisionTexts(ctx_.files, input());
    accept();
}

} // namespace fx
