#pragma once
// The selection dialog "Selectare cereri" of the payment situation and of the treasury report:
// the locality (Localit, "* toate localitatile *" first, reset at every opening), the initial
// letters of the names (Lit1 from "A", Lit2 to "Z", kept between openings) and, for the payment
// situation only, the panel Stat1 with the period text PerioadaS, remembered in CONST/PERSTAT.

#include "reports/PaymentSituation.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace fx {

class AppContext;

class TTipStatF : public QDialog {
    Q_OBJECT
public:
    explicit TTipStatF(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog, with the period panel when withPeriod; true when "&Am ales" was pressed.
    bool execute(bool withPeriod);
    // What every opening does: the localities read again, the panel shown or hidden.
    void prepare(bool withPeriod);
    ApplicationSelection selection() const;
    QString period() const;

    QComboBox* Localit;
    QComboBox* Lit1;
    QComboBox* Lit2;
    QGroupBox* Stat1;
    QLineEdit* PerioadaS;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    void BitBtn1Click();

    AppContext& ctx_;
    bool withPeriod_ = false;
};

} // namespace fx
