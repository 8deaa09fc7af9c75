#pragma once
// The check before the files go to the agencies: the working month's applications still in force
// that an agency would refuse, by application number. It reads only; what the exports write is
// the same whatever it finds.
//
// An application is listed for each of: a personal code (the applicant's, a member's, the holder
// of a supplement that is written) that fails the CNP check, the applicant's code also the
// applicant's of another application of the month, no member "beneficiar", a number of members
// other than NR_MEMBRI, an empty address or locality.

#include <QList>
#include <QString>

namespace fx {

class AppContext;

struct ExportProblem {
    qint64 nrCere = 0;
    QString text; // "CNP gresit la membrul POP ANA: 123"

    bool operator==(const ExportProblem&) const = default;
};

// In NR_CERE order, and for one application in the order of the list above. Throws
// fx::sql::Error when the tables cannot be read.
QList<ExportProblem> checkBeforeSending(const AppContext& ctx);

struct ExportCheckMessage {
    static constexpr int kNumbers = 8; // application numbers named in the message; then "si altele"
    static QString title() { return QStringLiteral("Verificare inainte de trimitere"); }
    // The message about the problems found ("\rAgentia ar refuza 3 cereri,
    // nr. 2, 7, 12.\rLe vedeti in lista care se deschide."); empty when there are none. The
    // message dialog has room for a few lines: the list itself opens beside it.
    static QString text(const QList<ExportProblem>& problems);
    // The question before a file is written: text() and "\rScriem fisierul totusi?".
    static QString question(const QList<ExportProblem>& problems);
    // "Cererea nr. 12: ..."
    static QString line(const ExportProblem& p);
    // The list as a text file: a heading with the month, then one line per problem (UTF-8 with
    // its mark and CR LF, as a Windows editor reads it).
    static QByteArray list(const QList<ExportProblem>& problems, const QString& monthText);
};

// The list written to a fresh scratch file "Verificare<n>.txt"; its path, empty when it cannot be
// written.
QString writeExportCheckList(const AppContext& ctx, const QList<ExportProblem>& problems);

} // namespace fx
