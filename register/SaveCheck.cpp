/*
 * Decides whether an application typed in the window may be written. The typed values are judged
 * on their own first, then against the rows of Cereri and Oameni for the working month, and last
 * against the income brackets. saveFindings() runs that sequence and gathers its results;
 * changedSinceChecked() runs it again at the write and compares the outcome with what the clerk
 * already accepted. No state is kept between calls, so both runs depend only on the input, the
 * settings and the tables. The look-up of an earlier application stands apart and stops nothing.
 */
#include "register/SaveCheck.h"

#include "base/TextTools.h"
#include "register/Entitlement.h"
#include "register/InputChecks.h"
#include "store/sql/Database.h"

namespace fx {

namespace {
// fromLatin1 takes each byte as one character, so texts given here must stay without ș, ț or ă,
// which would come out garbled.
Refusal at(const char* text, const char* control) {
    return Refusal{QString::fromLatin1(text), QString::fromLatin1(control)};
}
} // namespace

std::optional<Refusal> firstInputRefusal(const SaveCheckInput& in) {
    const Application& a = in.app;
    if (!isCnpCorrect(a.cnp)) return at("CNP incorect!", "CNPSol");
    if (a.nrCere == 0) return at("Numar de cerere incorect!", "Nr_Cere");
    if (in.anulDec < 2021 || in.anulDec > 2300) return at("Anul este incorect!", "AnulDec");
    // The months are limited only with the aid ticked; without it a 0 or a 6 passes.
    if (a.cuajut && (a.nrLuni < 1 || a.nrLuni > 5)) return at("Perioada incorecta pentru Ajutor!", "Nr_Luni");
    const bool gas = in.supG || a.cuajut;
    // Lengths are counted after cleaning, so padding with blanks does not help: a supplier of 3
    // characters is refused, one of 4 passes.
    if (gas && cleanText(a.furng).size() < 4) return at("Lipseste Furnziorul!", "Furnizor");
    if (gas && cleanText(a.codclg).size() < 3) return at("Lipseste Cod Client!", "CodClient");
    if (cleanText(a.subsemn).isEmpty()) return at("Lipseste numele si prenumele Subsemnatului!", "SubSemn");
    if (cleanText(a.titg).isEmpty()) return at("Lipseste numele si prenumele Titularului!", "TitG");
    if (a.cnpg.trimmed().isEmpty() || !isCnpCorrect(a.cnpg)) return at("CNP Titular incorect!", "CNPG");
    if (cleanText(a.localit).isEmpty()) return at("Lipseste Localitatea titularului!", "Localit");
    // Past this line nrMembri - 1 is at least 0, so in the children check below a household of one
    // passes only without children, and one of four with up to three.
    if (a.nrMembri < 1) return at("Numar de membri incorect!", "NrMembri");
    if (in.reasonShown && a.motivr.trimmed().isEmpty()) return at("Nu ati scris motivul!", "MotivC");
    // at least one member is not a child
    if (a.copii14 + a.copii18 > a.nrMembri - 1) return at("Mai multi copii decat membri!", "Copii14");
    // The queries of saveFindings() use this code as LUNACRT, so they run only with a month set.
    if (in.workingMonthCode == 0) return at("Luna in lucru incorecta!", "NrMembri");
    return std::nullopt;
}

// The query selects the constant 1, so a null result can only mean that no row matched. Leaving
// out exceptNrcrt keeps a modified application from finding itself.
bool applicantInMonth(sql::Database& db, int monthCode, const QString& cnp, qint64 exceptNrcrt) {
    return !db.scalar(
                  QStringLiteral("SELECT 1 FROM Cereri WHERE CNP = ? AND LUNACRT = ? AND NRCRT <> ? LIMIT 1"),
                  {cnp.trimmed(), monthCode, exceptNrcrt})
                .isNull();
}

bool registrationNumberInMonth(sql::Database& db, int monthCode, qint64 nrCere, qint64 exceptNrcrt) {
    return !db.scalar(QStringLiteral(
                          "SELECT 1 FROM Cereri WHERE NR_CERE = ? AND LUNACRT = ? AND NRCRT <> ? LIMIT 1"),
                      {nrCere, monthCode, exceptNrcrt})
                .isNull();
}

// No application is left out here, so a member row of the application being modified counts too.
// In SQLite, CROSS JOIN also fixes the loop order: Oameni is searched by CNP first, then the
// application of each hit.
std::optional<ApplicantAsMember> applicantAsMember(sql::Database& db, int monthCode, const QString& cnp) {
    std::optional<ApplicantAsMember> found;
    db.forEach(
        QStringLiteral("SELECT c.NR_CERE, o.TITULAR FROM Oameni o CROSS JOIN Cereri c ON c.NRCRT = o.NRCRT "
                       "WHERE o.CNP = ? AND o.CALITATE <> 'beneficiar' AND c.LUNACRT = ? LIMIT 1"),
        {cnp.trimmed(), monthCode}, [&](const sql::Row& r) {
            found = ApplicantAsMember{r.value(0).toLongLong(), r.value(1).toString()};
            return false;
        });
    return found;
}

// The closing question must stay after the last \r, because changedSinceChecked() cuts the text
// there.
QString applicantAsMemberQuestion(const ApplicantAsMember& m) {
    return QStringLiteral("Acest CNP exista la Cererea \r") + QString::number(m.nrCere) +
           QStringLiteral(" la Membrul: ") + m.titular + QStringLiteral("!") + QStringLiteral("\r") +
           QStringLiteral("Continuam asa?");
}

// A status without aid is never outside the brackets. The fixed true stands where the ticked state
// could go, which keeps a.cuajut out of the result.
bool outsideBrackets(const Application& a, const SettingsRecord& settings) {
    if (!carriesAid(a.statut)) return false;
    return CuantumDupaVenit(a.nrMembri, true, a.tvenit, settings) == 0;
}

QString eligibilityBalloon(const QString& status) {
    return QStringLiteral("Cererea NU poate fi ") + status + QStringLiteral("!");
}

// Within one month the lowest rowid wins. Month codes 1 and 2 sort below the others, so such a row
// is returned only when the CNP has none with a greater code.
std::optional<Application> earlierApplication(sql::Database& db, const QString& cnp) {
    std::optional<Application> found;
    db.forEach(QStringLiteral("SELECT * FROM Cereri WHERE CNP = ? ORDER BY LUNACRT DESC, rowid LIMIT 1"),
               {cnp.trimmed()}, [&](const sql::Row& r) {
                   found = Application::fromRow(r);
                   return false;
               });
    return found;
}

QString earlierApplicationText(const Application& e) {
    const QString who = e.lunacrt == 1   ? QStringLiteral("Beneficiar VMG")
                        : e.lunacrt == 2 ? QStringLiteral("Beneficiar ASF")
                                         : QStringLiteral("A mai depus");
    // An invalid date gives an empty text, leaving "nr.12 / .".
    return who + QStringLiteral(" cererea nr.") + QString::number(e.nrCere) + QStringLiteral(" / ") +
           e.dataCere.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".");
}

// A question is added and the checks go on; a refusal ends the list. An applicant already in the
// month whose registration number is also taken gives two findings, the question and then the
// refusal.
QList<SaveFinding> saveFindings(const SaveCheckInput& in, sql::Database& db, const SettingsRecord& settings,
                                qint64 currentNumber) {
    using Kind = SaveFinding::Kind;
    QList<SaveFinding> found;
    if (const std::optional<Refusal> r = firstInputRefusal(in)) {
        found.append({Kind::Refused, {}, r->text, {}, r->control});
        return found;
    }
    const Application& a = in.app;
    const int month = in.workingMonthCode;
    if (applicantInMonth(db, month, a.cnp, currentNumber))
        found.append({Kind::Question, kApplicantInMonthTitle, kApplicantInMonthText, {}, {}});
    if (registrationNumberInMonth(db, month, a.nrCere, currentNumber)) {
        found.append({Kind::Refused, {}, kRegistrationNumberInMonth, {}, QStringLiteral("Nr_Cere")});
        return found;
    }
    if (const auto m = applicantAsMember(db, month, a.cnp))
        found.append({Kind::Question, kApplicantAsMemberTitle, applicantAsMemberQuestion(*m), {}, {}});
    // Being the last check, this one needs no return; a check added after it would need one here
    // to keep the stop.
    if (outsideBrackets(a, settings))
        found.append({Kind::NoAid, kEligibilityTitle, kEligibilityText, eligibilityBalloon(a.statut),
                      QStringLiteral("StatutD")});
    return found;
}

QString changedSinceChecked(const PassedSaveCheck& passed, sql::Database& db,
                            const SettingsRecord& settings) {
    // a question gone since is no harm (another computer deleted that application); one the
    // clerk did not answer, or a refusal, is
    for (const SaveFinding& f : saveFindings(passed.input, db, settings, passed.currentNumber)) {
        // Findings are compared by all their fields, texts included: a member question answered
        // for application 12 does not cover one that now names application 15.
        if (passed.met.contains(f)) continue;
        QString what = f.text;
        // "Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?" becomes its
        // first sentence. The \r left inside the member question goes too, as the number follows
        // it directly.
        if (f.kind == SaveFinding::Kind::Question) // what was found, without the question
            what = what.left(what.lastIndexOf(QLatin1Char('\r'))).remove(QLatin1Char('\r'));
        return QStringLiteral(
                   "Intre timp s-a memorat pe alt calculator o cerere care schimba verificarea:\r") +
               what;
    }
    return {};
}

} // namespace fx
