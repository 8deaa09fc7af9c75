/*
 * Gathers what the window needs to reach its controls: a set of plain pointers, and a Prompts that
 * passes every call on to the context. The pointers start as null. The member dialog has to be set
 * first, then buildControls makes the controls and buildLayout places them, and after that the
 * window's methods can use them through ui_. The pointers own nothing, as Qt deletes the controls
 * with their parent.
 */
#pragma once
// The controls of TAddCerereF, made and laid out by TAddCerereFLayout.cpp; the window's
// behaviour is in TAddCerereF.cpp.

#include "base/Prompts.h"
#include "context/AppContext.h"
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

// The Prompts of the context at the moment of each call: the dialogs are made with the window,
// which may be before the program has set its Prompts.
class ContextPrompts final : public Prompts {
public:
    // Keeps a reference, so the context must outlive this object and the dialogs that use it.
    explicit ContextPrompts(AppContext& ctx) : ctx_(ctx) {}
    int message(const QString& title, const QString& text, int buttons, int kind) override {
        // ask() is called anew here and in each method below. Storing its result would tie the
        // dialogs to whatever Prompts was set when they were made.
        return ctx_.ask().message(title, text, buttons, kind);
    }
    void balloon(const QString& text, QWidget* at) override { ctx_.ask().balloon(text, at); }
    QString chooseFolder(const QString& caption, const QString& start) override {
        return ctx_.ask().chooseFolder(caption, start);
    }
    QString openFile(const QString& caption, const QString& start, const QString& filter) override {
        return ctx_.ask().openFile(caption, start, filter);
    }
    QString saveFile(const QString& caption, const QString& start, const QString& filter) override {
        return ctx_.ask().saveFile(caption, start, filter);
    }
    std::optional<QString> inputBox(const QString& title, const QString& label, const QString& initial,
                                    bool password) override {
        return ctx_.ask().inputBox(title, label, initial, password);
    }
    bool openInDesktop(const QString& path) override { return ctx_.ask().openInDesktop(path); }

private:
    AppContext& ctx_;
};

// Held by the window's ui_, so it is destroyed before the QWidget base deletes the child widgets.
// A child's destructor must therefore not use prompts.
struct TAddCerereF::Ui {
    explicit Ui(AppContext& ctx) : prompts(ctx) {}
    ContextPrompts prompts;
    // buildControls does not make this dialog but dereferences it for the members panel, so it has
    // to be assigned earlier.
    TAddMembru* membru = nullptr;
    TSelSupliment* supliment = nullptr;
    MembersPanel* members = nullptr;

    // the applicant
    TCNPEdit* cnpSol = nullptr;
    QLineEdit* subSemn = nullptr;
    TNumericF* nrCere = nullptr;
    QCheckBox* newNo = nullptr;
    // A DateField is stored here through its base class, so code using this pointer sees the plain
    // QDateEdit interface.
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
    // The four amount labels just display. The figures themselves are in the window's sums_, so a
    // change there needs the labels set again.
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
