#pragma once
// The check of a file about to be sent to an agency (fornixa-cli export check FILE): what it is
// (the ANPIS file or an F2201 file, told by its first element, whatever its name), whether it is
// written in UTF-8 as it says, whether the program's own schema of it takes it, and the rules of
// those files that a schema cannot state:
// - ANPIS: nrCereri is the number of applications and idCerere counts them 1, 2, 3 ...; dates that
//   exist (29 February only in a leap year); the applicants' and members' personal codes (CNP)
//   correct; the same CNP as applicant of two applications of the month; datacer equal to
//   datareg; nrcop + nrmaj equal to nrmembri; the heating aid's holder equal to the applicant;
//   the supplements at most one of each kind, in the order lemne, electric, gaz, termica; the
//   persons counted in nrpersoane and their incomes, each rounded, in venitpers; the applicant
//   ("Titular") alone with stareciv and sprof; lunav the month before the file's month; the
//   income in venituri and venituriC equal to the one in cereriAprb;
// - F2201: a creation time that exists, correct personal codes, only persons who were adults
//   when the file was made, dates that exist.
// It reads only.

#include "reports/XmlSchema.h"

#include <QList>
#include <QString>

namespace fx {

struct ExportFileCheck {
    enum class Kind { Unreadable, Unknown, Anpis, F2201 };
    Kind kind = Kind::Unreadable;
    QString reason;             // why the file is Unreadable or of no known kind
    QList<XmlProblem> problems; // in the order of the file; none when it would be taken

    // "fisierul ANPIS", "un fisier F2201"
    QString kindText() const;
};

ExportFileCheck checkExportFile(const QString& path);
ExportFileCheck checkExportBytes(const QByteArray& bytes);

} // namespace fx
