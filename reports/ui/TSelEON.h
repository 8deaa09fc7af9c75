#pragma once
// "Raport E-ON Gaz Targu Mures": which gas supplier name of the register stands for the supplier
// (FurnG, nothing chosen at first) and the postal code of every locality of the working month
// (the grid CodP: "Localitatea" read-only, "Cod postal" typed, codes typed before filled in).
// "&Am ales" needs a supplier and every code; the codes are then remembered.

#include "reports/EonReport.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace fx {

class AppContext;

class TSelEON : public QDialog {
    Q_OBJECT
public:
    explicit TSelEON(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the list and the grid and shows the dialog; true when "&Am ales" accepted.
    bool execute();
    // Fills the list and the grid, as every opening does.
    void prepare();
    QString supplier() const;
    QList<PostalCode> codes() const;

    QComboBox* FurnG;
    QTableWidget* CodP;
    QPushButton* BitBtn1; // "&Am ales"
    QPushButton* BitBtn2; // "&Renunt"

private:
    void BitBtn1Click();

    AppContext& ctx_;
};

} // namespace fx
