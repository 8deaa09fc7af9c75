#pragma once
// "Raport trezorerie": the transfer date (today at every opening), the aid's name and legal basis,
// "Creaza Raport" (the selection dialog, the folder, the report) and "Renunt". The window stays open
// when the clerk gives up a step or the folder is in use; it closes when the report is made.

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace fx {

class AppContext;
class TContor;
class TTipStatF;

class TRTrez : public QDialog {
    Q_OBJECT
public:
    TRTrez(AppContext& ctx, TTipStatF& selection, TContor& contor, QWidget* parent = nullptr);

    // Opens the window; true when a report was made (its folder then shown).
    bool execute();
    // Sets the date and puts the focus, as every opening does.
    void prepare();

    QDateEdit* DataVirarii;
    QLabel* Label2;       // the aid's name
    QLabel* Label3;       // its legal basis
    QPushButton* BitBtn1; // "Creaza Raport"
    QPushButton* BitBtn2; // "Renunt"

private:
    void BitBtn1Click();

    AppContext& ctx_;
    TTipStatF& selection_;
    TContor& contor_;
};

} // namespace fx
