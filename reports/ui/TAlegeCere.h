#pragma once
// The referate dialog "Referate": the range of registration numbers (Cere0, Cere1) and how the
// referate are numbered (panel "Numerotare Referate": NumCerere, the application's own number, or
// NumNoua, numbers from Nr0 up). The fields keep their values between openings.

#include "reports/Referate.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace fx {

class Prompts;
class TNumericF;

class TAlegeCere : public QDialog {
    Q_OBJECT
public:
    explicit TAlegeCere(Prompts& prompts, QWidget* parent = nullptr);

    // Shows the dialog; true when "&Listeaza" accepted the fields.
    bool execute();
    ReferateRequest request() const;

    TNumericF* Cere0;
    TNumericF* Cere1;
    QRadioButton* NumCerere;
    QRadioButton* NumNoua;
    TNumericF* Nr0;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
private:
    void BitBtn1Click();

    Prompts& prompts_;
};

} // namespace fx
