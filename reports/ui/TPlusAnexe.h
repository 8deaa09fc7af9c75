#pragma once
// "Adunare Anexe": several annex 23 (or 24) workbooks added up cell by cell into one. The list of
// files is emptied at every opening; "Aduna Anexele" is enabled from two files on.

#include "reports/AnnexSum.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace fx {

class AppContext;

class TPlusAnexe : public QDialog {
    Q_OBJECT
public:
    explicit TPlusAnexe(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the window for annex 23 or 24.
    void execute(int annex);
    // Prepares the window for annex 23 or 24 without showing it.
    void prepare(int annex);

    QLabel* Label1;          // "ANEXA 23"
    QWidget* Panel1;         // the list and its two buttons
    QListWidget* ListaAnexe; // "Lista Anexelor de adunat"
    QPushButton* AddB;       // "Adauga Anexa"
    QPushButton* ClearB;     // "Goleste Lista"
    QPushButton* SumB;       // "Aduna Anexele"

private:
    void AddBClick();
    void ClearBClick();
    void SumBClick();
    void showList();

    AppContext& ctx_;
    AnnexList list_{23};
};

} // namespace fx
