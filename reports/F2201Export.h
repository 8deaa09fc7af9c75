#pragma once
// Form F2201, the town hall's request to the tax authority for the income and assets of the
// persons receiving aid: one element per adult applicant or household member of the working
// month's applications still in force, in files "F2201_1.xml", "F2201_2.xml", ... of a folder
// the clerk chooses.
//
// The persons are the distinct rows (name, CNP, NR_CERE, DATACERE) of the applicants and the
// members, ordered by NR_CERE and then by name, numbered from 1 in that order (minors included).
// A new file begins before every position that is a multiple of 501, so the first file covers
// positions 1 to 500 and every later full file 501 positions. Only adults are written.
//
// Every file is written under a scratch name beside it and all of them are put in place only
// when the last is complete: a failed export leaves none of its files, and the files there
// before as they were.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace fx {

class AppContext;
class Progress;

struct F2201Person {
    QString titular;
    QString cnp;
    qint64 nrCere = 0;
    QDate dataCere;
};

struct F2201Export {
    enum class Outcome { Written, DataSetDestination };
    Outcome outcome = Outcome::Written;
    QString refusal;   // DataSetDestination: the text of the destination's refusal
    QStringList files; // in their order
    int written = 0;   // persons written (the adults)

    static QString noPersonsTitle() { return QStringLiteral("F 2201"); }
    static QString noPersonsText() { return QStringLiteral("\rNu aveti nicio persoana pe luna curenta!"); }
    static QString folderPrompt() { return QStringLiteral("Alegeti directorul unde punem Raportul"); }
    static QString doneTitle() { return QStringLiteral("ANAF F2201"); }
    static QString doneText() {
        return QStringLiteral("\rXML a fost creat!\rIncarcati-l in DuckIntegrator!");
    }
    static QString progressText() { return QStringLiteral("Generez XML-ul..."); }

    static constexpr int kSplit = 501;
    // "F2201_" + n + ".xml"
    static QString fileName(int n);
};

// The persons of the working month in their order. Throws fx::sql::Error when a table cannot be
// read.
QList<F2201Person> f2201Persons(const AppContext& ctx);

// A person is an adult when the birth date of the CNP lies strictly before the day 18 years
// before today; a CNP from which no birth date can be read counts as an adult.
bool isF2201Adult(const QString& cnp, const QDate& today);

// The request identifier of a run's first document is base + 1, of the next base + 2, ...:
// the whole part of (days since 30.12.1899 with the time as fraction, less 2017) x 10,000,000.
qint64 f2201RequestBase(const QDateTime& now);

// Writes the files into folder (replacing files of those names; files "F2201_<n>.xml" of an
// earlier, longer request after the last one written are removed, so that the folder holds one
// request). The folder is written into the schema location as given (as the folder chooser
// returned it). Nothing is written where no destination may be (DataSetDestination: the message
// refusal, titled noPersonsTitle()). Throws
// ExportError when a file cannot be written.
F2201Export writeF2201Xml(const AppContext& ctx, const QList<F2201Person>& persons, const QString& folder,
                          Progress& progress);

} // namespace fx
