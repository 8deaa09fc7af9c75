#pragma once
// The range dialog of the separate decisions, "Listare Dispozitii": the first and last decision
// number (Disp0, Disp1, both 1 at every opening) and the date from which the aid is granted (DataA,
// the first day of the month after the current one when the program starts, kept between openings).
// "&Listeaza" accepts a range whose end is not below its start; otherwise the balloon
// "Intervalul ales este incorect!" points at Disp0.

#include "reports/Decisions.h"

#include <QDialog>

class QDateEdit;
class QPushButton;

namespace fx {

class Prompts;
class TNumericF;

class TListDispF : public QDialog {
    Q_OBJECT
public:
    TListDispF(Prompts& prompts, const QDate& today, QWidget* parent = nullptr);

    // Shows the dialog; true when a range was accepted.
    bool execute();
    DecisionRange range() const;

    TNumericF* Disp0;
    TNumericF* Disp1;
    QDateEdit* DataA;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
private:
    void BitBtn1Click();

    Prompts& prompts_;
};

} // namespace fx
