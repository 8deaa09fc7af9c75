#pragma once
// The controls of TAddCerereF, made and laid out by TAddCerereFLayout.cpp; the window's
// behaviour is in TAddCerereF.cpp.

#include "register/ui/TAddCerereF.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace fx {

class MembersPanel;
class TCNPEdit;
class TNumericF;

struct TAddCerereF::Ui {
    TAddMembru* membru = nullptr;
    TSelSupliment* supliment = nullptr;
    MembersPanel* members = nullptr;

    // the applicant
    TCNPEdit* cnpSol = nullptr;
    QLineEdit* subSemn = nullptr;
    TNumericF* nrCere = nullptr;
    QCheckBox* newNo = nullptr;
    QDateEdit* dataCereD = nullptr;
    QComboBox* localit = nullptr;
    QLineEdit* adresa = nullptr;
    TNumericF* nrMembri = nullptr;
    TNumericF* venitTotal = nullptr;
    QCheckBox* l416 = nullptr;
    QCheckBox* asf = nullptr;

    // the aid
    QComboBox* lunaDec = nullptr;
    TNumericF* anulDec = nullptr;
    TNumericF* nrLuni = nullptr;
    QLineEdit* titG = nullptr;
    TCNPEdit* cnpG = nullptr;
    QComboBox* furnizor = nullptr;
    QLineEdit* codClient = nullptr;
    QLineEdit* pod = nullptr;
    QComboBox* statutD = nullptr;
    QWidget* cuModifPanel = nullptr;
    QCheckBox* cuModif = nullptr;
    QLabel* motivLabel = nullptr;
    QComboBox* motivC = nullptr;

    // the risk-profile data
    QComboBox* stCiv = nullptr;
    QComboBox* sitScol = nullptr;
    QComboBox* sitProf = nullptr;
    TNumericF* nrCam = nullptr;
    QCheckBox* asig = nullptr;
    TNumericF* copii14 = nullptr;
    TNumericF* copii18 = nullptr;

    // the aids granted
    QCheckBox* cuAjut = nullptr;
    QCheckBox* supG = nullptr;
    QLabel* sumaGC = nullptr;
    QCheckBox* supL = nullptr;
    QLabel* sumaLC = nullptr;
    QPushButton* supTB = nullptr;
    QLabel* sumaTC = nullptr;
    QPushButton* subEB = nullptr;
    QLabel* sumaEC = nullptr;

    QPushButton* bitBtn1 = nullptr; // "&Memoreaza"
    QPushButton* bitBtn2 = nullptr; // "&Renunt"
};

} // namespace fx
