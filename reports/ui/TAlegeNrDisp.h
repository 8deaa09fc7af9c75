#pragma once
// The dialog of the single establishment decision, "Dispozitie Unica": the decision number, the
// date the right starts, three texts of the decision (remembered in DISPCUM of the data-set
// settings, read again at every opening) and the locality ("* TOATE *" first, rebuilt at every
// opening). "&Listeaza" accepts a number of at least 1 and writes the texts back.

#include "reports/SingleDecision.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace fx {

class AppContext;
class TNumericF;

class TAlegeNrDisp : public QDialog {
    Q_OBJECT
public:
    explicit TAlegeNrDisp(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog; true when "&Listeaza" accepted.
    bool execute();
    // What every opening does: the texts and the localities read again.
    void prepare();
    SingleDecisionInput input() const;

    TNumericF* NrDisp;
    QDateEdit* Data0;
    QLineEdit* Perioada;
    QLineEdit* DataPlatii;
    QLineEdit* Tribunal;
    QComboBox* Localit;
    QPushButton* ListB;
    QPushButton* BitBtn2;

private:
    void ListBClick();

    AppContext& ctx_;
};

} // namespace fx
