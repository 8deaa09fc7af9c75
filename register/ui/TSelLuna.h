#pragma once
// The payment-month chooser "Alegeti luna" ("Plati pentru luna") of the statistical reports: a
// month of the heating season (PlLuna: "Noiembrie" ... "Martie") or of the whole year (Luna12:
// "Ianuarie" ... "Decembrie"), and when asked the year (AnulE, "Anul", the current year when the
// window is made; from 2010 to the current year, otherwise the balloon "An incorect!").
// "Am ales" (BitBtn1) accepts, "Renunt" (BitBtn2) or Escape gives up.

#include <QDialog>

class QComboBox;
class QLabel;

namespace fx {

class AppContext;
class TNumericF;

class TSelLuna : public QDialog {
    Q_OBJECT
public:
    explicit TSelLuna(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the chooser: with the year field when askYear, with the twelve months when wholeYear
    // (else the heating season). True when "Am ales" was pressed.
    bool choose(bool askYear, bool wholeYear);

    // The heating-season month chosen, as two digits: "11", "12", "01", "02", "03".
    QString monthNumber() const;
    // The name chosen in the whole-year list ("Ianuarie" ...).
    QString monthName() const;
    int year() const;

private:
    void BitBtn1Click();

    AppContext& ctx_;
    QComboBox* plLuna_;
    QComboBox* luna12_;
    QLabel* anulLabel_;
    TNumericF* anulE_;
    bool askYear_ = false;
};

} // namespace fx
