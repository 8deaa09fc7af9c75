#pragma once
// The checks an application passes before the add/modify window returns saved, in their order,
// as functions over the values collected from the window (nothing here touches a control, so a
// refusal leaves every field as typed). The window shows each refusal as a balloon at the named
// control, or asks the named question, and stays open.

#include "base/Error.h"
#include "register/Application.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace fx {

struct SettingsRecord;

namespace sql {
class Database;
}

// What the window holds beside the record's fields.
struct SaveCheckInput {
    Application app;          // the fields as typed (texts not yet cleaned)
    int anulDec = 0;          // AnulDec
    bool supG = false;        // SupG ticked
    bool reasonShown = false; // MotivC shown ("INCETAT", "RESPINS")
    int workingMonthCode = 0;
};

// A refused input: the balloon's text and the objectName of the control it points at.
struct Refusal {
    QString text;
    QString control;
    bool operator==(const Refusal&) const = default;
};

// The checks of the typed values, in order, up to the working month (the first that fails):
// CNPSol, Nr_Cere, AnulDec, Nr_Luni (with CuAjut), Furnizor and CodClient (with SupG or CuAjut),
// SubSemn, TitG, CNPG, Localit, NrMembri, MotivC (when shown), the children, the working month.
std::optional<Refusal> firstInputRefusal(const SaveCheckInput& in);

// A row of the working month with this applicant's CNP, other than exceptNrcrt.
bool applicantInMonth(sql::Database& db, int monthCode, const QString& cnp, qint64 exceptNrcrt);
inline const QString kApplicantInMonthTitle = QStringLiteral("CNP existent");
inline const QString kApplicantInMonthText =
    QStringLiteral("Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?");

// A row of the working month with this registration number, other than exceptNrcrt.
bool registrationNumberInMonth(sql::Database& db, int monthCode, qint64 nrCere, qint64 exceptNrcrt);
inline const QString kRegistrationNumberInMonth =
    QStringLiteral("Mai exista acest numar de cerere in luna aceasta!");

// The applicant listed, in another role than "beneficiar", as a member of an application of the
// working month: the first such member.
struct ApplicantAsMember {
    qint64 nrCere = 0;
    QString titular;
};
std::optional<ApplicantAsMember> applicantAsMember(sql::Database& db, int monthCode, const QString& cnp);
inline const QString kApplicantAsMemberTitle = QStringLiteral("Validare Cerere");
QString applicantAsMemberQuestion(const ApplicantAsMember& m);

// For "APROBAT" and "MODIFICAT": the household's income gives no heating aid (whether or not
// CuAjut is ticked). The message, then the balloon at StatutD.
bool outsideBrackets(const Application& typed, const SettingsRecord& settings);
inline const QString kEligibilityTitle = QStringLiteral("Memorare Cerere");
inline const QString kEligibilityText = QStringLiteral("\rCererea NU se incadreaza pentru ajutor!");
QString eligibilityBalloon(const QString& status); // "Cererea NU poate fi APROBAT!"

// One finding of the checks before the record is written, in the order the window meets them.
struct SaveFinding {
    enum class Kind {
        Refused,  // the balloon `text` at `control`: the save stops
        Question, // the warning question `title` / `text` (Da / Nu): "Nu" stops the save
        NoAid,    // the error message `title` / `text`, then the balloon `balloon` at `control`: stops
    };
    Kind kind = Kind::Refused;
    QString title;
    QString text;
    QString balloon;
    QString control; // the objectName the balloon points at
    bool operator==(const SaveFinding&) const = default;
};
// Every check in its order (the typed values, the applicant in the month, the registration
// number, the applicant as a member, the brackets) up to and with the first that stops the save,
// with the questions met before it; empty when the record may be written. currentNumber is the
// NRCRT of the application modified (kNewApplication while adding).
QList<SaveFinding> saveFindings(const SaveCheckInput& in, sql::Database& db, const SettingsRecord& settings,
                                qint64 currentNumber);

// The checks as the clerk passed them when she saved: the values checked and the questions she
// answered "&Da". The write checks them again under the tables' write locks (the questions were
// asked without any lock held), so that an application saved meanwhile on another computer is
// never missed.
struct PassedSaveCheck {
    SaveCheckInput input;
    qint64 currentNumber = -2; // kNewApplication while adding
    QList<SaveFinding> met;    // the questions answered "&Da", in their order
};
// The checks run again: empty when they find what the clerk met; otherwise, in the clerk's words,
// what another computer changed since (the registration number taken, the applicant or a member
// with her code in the month now), and the record must not be written: she saves again, meets
// the question or the refusal, and decides.
QString changedSinceChecked(const PassedSaveCheck& passed, sql::Database& db, const SettingsRecord& settings);

// The refusal of the write when changedSinceChecked() found a change: its text is the clerk's.
class SaveCheckChanged : public Error {
public:
    using Error::Error;
};

// The applicant's earlier application found by the look-up of the window: the most recent row
// (greatest LUNACRT) of any month with this CNP; nullopt for none.
std::optional<Application> earlierApplication(sql::Database& db, const QString& cnp);
// The balloon of the look-up: "A mai depus cererea nr.12 / 05.01.2026." ("Beneficiar VMG" for a
// row of month code 1, "Beneficiar ASF" for month code 2).
QString earlierApplicationText(const Application& earlier);

} // namespace fx
