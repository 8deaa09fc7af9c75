#pragma once
// The numbering dialog "Numerotare Dispozitii": a range of registration numbers, the first decision
// number, the decision date, which applications of the range ("Numeroteaza doar cererile"), whether
// the month's other numbers are cleared first (DelDisp) and whether all share one number (NrFix).
// "&Numeroteaza" checks the numbers (a balloon at the refused one), numbers the applications with
// the progress window, says so and closes. Made once; every opening sets the three numbers to 0 and
// starts at the first, the other controls keep their values.

#include "register/DecisionNumbering.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace fx {

class AppContext;
class TContor;
class TNumericF;

class TNrDispozF : public QDialog {
    Q_OBJECT
public:
    // contor: the program's progress window; without one the dialog shows one of its own.
    TNrDispozF(AppContext& ctx, QWidget* parent = nullptr, TContor* contor = nullptr);

    // Shows the dialog; true when the numbering ran (the month's numbers may have changed).
    bool execute();
    // What the controls ask for now.
    DecisionNumbering request() const;

    TNumericF* NumericEdit1;
    TNumericF* NumericEdit2;
    TNumericF* NumericEdit3;
    QDateEdit* DataDisp;
    QComboBox* DoarDispozitiile;
    QCheckBox* DelDisp;
    QCheckBox* NrFix;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
private:
    void BitBtn1Click();

    AppContext& ctx_;
    TContor* contor_;
    bool numbered_ = false;
};

namespace documents {

// "&Numeroteaza dispozitiile" of the application list. With no application shown, the balloon "Nu
// aveti afisata nici o cerere!" at the button and false. Otherwise the numbering dialog; the action
// log gets "Numerotare Dispozitii." when it numbered. True when the list is to be read again.
bool numberDecisions(AppContext& ctx, TNrDispozF& dialog, QWidget* button, bool listShowsRows);

} // namespace documents
} // namespace fx
