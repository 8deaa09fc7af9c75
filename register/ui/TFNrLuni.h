#pragma once
// The dialog "Modificare Nr.luni": the new number of months of aid for every application of the
// working month. One digit in NrLuniE ("Noul numar de luni"); "&Modifica" (or Enter in the field)
// accepts 0..5, anything else gives the balloon "Numar de luni incorect!"; "&Renunt" or Escape
// gives up.

#include <QDialog>

namespace fx {

class Prompts;
class TNumericF;

class TFNrLuni : public QDialog {
    Q_OBJECT
public:
    explicit TFNrLuni(Prompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog; true when "&Modifica" accepted a value, then read by months().
    bool execute();
    int months() const { return months_; }

    TNumericF* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modifyClicked();

    Prompts& prompts_;
    TNumericF* field_;
    int months_ = 0;
};

} // namespace fx
