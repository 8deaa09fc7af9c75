#pragma once
// The file for the national agency for payments and social inspection: every application of the
// working month still in force (neither "RESPINS" nor "INCETAT"), in NR_CERE order, with its
// address, income, the rights of the mayor's decision and every household member, in
// "Date_<fiscal code>v2.xml" of the folder the clerk chooses.
//
// The file is written under a scratch name beside it and put in place only when it is complete:
// a failed export leaves no file, and an earlier file of that name as it was.

#include <QString>

namespace fx {

class AppContext;
class Progress;

struct AnpisExport {
    enum class Outcome { Written, NoApplications, DataSetDestination };
    Outcome outcome = Outcome::Written;
    QString refusal; // DataSetDestination: the text of the destination's refusal
    QString path;    // the file written
    int applications = 0;

    // "Date_" + fiscal code + "v2.xml"
    static QString fileName(const QString& fiscalCode);
    // The question before an existing file is replaced, titled replaceTitle(), warning look.
    static QString replaceTitle() { return QStringLiteral("Extragere date ANPIS-XML"); }
    static QString replaceQuestion(const QString& fiscalCode);
    // The message when nothing is in force, titled noApplicationsTitle(), error look.
    static QString noApplicationsTitle() { return QStringLiteral("Export ANPIS"); }
    static QString noApplicationsText() { return QStringLiteral("\rNu aveti nicio cerere aprobata!"); }
    // The message after the file is written, titled doneTitle(), information look.
    static QString doneTitle() { return QStringLiteral("Export Date ANPIS"); }
    static QString doneText(const QString& fiscalCode);
    static QString progressText() { return QStringLiteral("Generez XML-ul..."); }
};

// Writes the file into folder (replacing one of that name) with the settings record's county,
// fiscal code, UAT name and first bracket amount, for the working month. Nothing is written when
// no application is in force, nor where no destination may be (DataSetDestination: the message
// refusal, titled noApplicationsTitle()). Throws fx::sql::Error when the tables cannot be read
// and ExportError when the file cannot be written.
AnpisExport writeAnpisXml(const AppContext& ctx, const QString& folder, Progress& progress);

} // namespace fx
