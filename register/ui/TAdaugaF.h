#pragma once
// The new-month dialog "Adaugare Luna": the month "Luna" (ComboBox1, "01" ... "12") and the year
// "Anul" (AnulE, read-only, the current year). "&Adauga" (BitBtn1) accepts a year from 2006 to the
// year after the current one, otherwise the balloon "Anul este scris gresit!" points at the year;
// "&Renunta" (BitBtn2) or Escape gives up.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace fx {

class AppContext;
class TNumericF;

class TAdaugaF : public QDialog {
    Q_OBJECT
public:
    explicit TAdaugaF(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog with the current year: the month text "MM.YYYY", or empty when given up.
    QString ask();

private:
    void BitBtn1Click();

    AppContext& ctx_;
    QComboBox* luna_;
    TNumericF* anul_;
};

} // namespace fx
