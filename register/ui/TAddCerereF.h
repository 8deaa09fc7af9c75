#pragma once
// The add/modify window "Adauga/Modifica Cerere": one application of the working month with its
// household members and supplements. The application list opens it and, when it returns saved,
// writes the record (register/Application.h):
//
//   TAddCerereF& w = ...;                          // made once, reused
//   if (w.addApplication())
//       insertApplication(ctx, w.application(), w.scratchMembersPath());
//   if (w.modifyApplication(nrcrt))
//       updateApplication(ctx, w.application(), chosenDocuments);
//
// Every control carries the objectName the clerk's manual uses (CNPSol, SubSemn, Nr_Cere ...).
// Messages and balloons go through ctx.prompts.

#include "register/Application.h"
#include "register/Members.h"
#include "register/SaveCheck.h"
#include "register/SupplementData.h"

#include <QDialog>

#include <memory>

class QGroupBox;

namespace fx {

class AppContext;
class TAddMembru;
class TSelSupliment;

class TAddCerereF : public QDialog {
    Q_OBJECT
public:
    explicit TAddCerereF(AppContext& ctx, QWidget* parent = nullptr);
    ~TAddCerereF() override;

    // Opens for a new application (caption "Adaugare Cerere"); true when the clerk saved. The
    // members typed are in the scratch table scratchMembersPath() (NRCRT -2) until
    // insertApplication moves them; after "&Renunt" the scratch table stays where it is.
    bool addApplication();
    // Opens for the application NRCRT = nrcrt (caption "Modificare cerere"); true when the clerk
    // saved. False, without showing anything, when there is no such row. Member changes are
    // written to Oameni.dbf at once, whatever the result.
    bool modifyApplication(qint64 nrcrt);
    // Shows the window again as the clerk left it at her last save, after the write of what she
    // saved failed: nothing she typed is lost, and she may save again or give up. True when saved.
    bool resumeAfterFailedWrite();

    // For the program's screenshot switch: the window filled as the opening for NRCRT nrcrt (a new
    // application for 0) fills it, shown without waiting; reject() puts it away. False when the
    // row is missing or the scratch table cannot be made.
    bool showForPicture(qint64 nrcrt = 0);

    // The result of the last opening.
    bool saved() const { return saved_; }
    // The values collected by the last opening, cleaned and with their amounts (VENITM, CUANTUM,
    // TOTAL, supplements). nrcrt is -2 after adding, the row's number after modifying; lunacrt,
    // nrDisp and dataDisp are those of the stored row when modifying.
    Application application() const;
    // The scratch members table of the last addApplication() (empty after modifyApplication()).
    QString scratchMembersPath() const;
    // -2 while adding, the NRCRT while modifying.
    qint64 currentNumber() const;
    // The save check as the clerk passed it at her last save (the values checked and the
    // questions she answered "&Da"), for the write to check again under the tables' locks.
    const PassedSaveCheck& passedCheck() const { return passed_; }

    // The dialogs the window opens (made with it, reused).
    TAddMembru& memberDialog();
    TSelSupliment& supplementDialog();

    struct Ui;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    // the panels, by what they show (the members' panel is MembersPanel)
    QGroupBox* buildApplicantPanel();
    QGroupBox* buildAidPanel();
    QGroupBox* buildRiskPanel();
    QGroupBox* buildAidsPanel();
    bool run();
    bool beginAdding();
    void endAdding();
    bool beginModifying(qint64 nrcrt);
    void endModifying();
    void storeActualizare();
    void resetControls();
    void fillFrom(const Application& row);
    void applicantCodeChanged();
    void lookUpOnce();
    void statusChanged();
    void supplementGasClicked();
    void supplementSolidClicked();
    void thermalClicked();
    void electricClicked();
    void showAmounts();
    void saveClicked();
    bool saveChecks();
    void recount();
    Application typedValues() const;
    QWidget* control(const QString& name) const;

    AppContext& ctx_;
    std::unique_ptr<Ui> ui_;
    bool saved_ = false;
    bool adding_ = true;
    bool lookupRunning_ = false; // the applicant look-up is running
    bool lookupAgain_ = false;   // the code changed while it ran: one more look-up follows
    bool filling_ = false;       // the window fills itself: no look-up, no automatic holder copies
    bool copying_ = false;       // the look-up copies an earlier application: no automatic holder copy
    Application stored_;         // the row being modified (its LUNACRT, NR_DISP, DATADISP)
    Application collected_;      // the values of the last successful save
    PassedSaveCheck passed_;     // and the check it passed
    QString scratchPath_;
    QString scratchTable_;
    Supplements sums_;           // SUMAL, SUMAG, SUMAE, SUMAT as the window holds them
    SupplementData electricity_; // TITE, CNPE, FURNE, CODCLE, PODE
    SupplementData thermal_;     // TITT, CNPT, FURNT, CODCLT
};

} // namespace fx
