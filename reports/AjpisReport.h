#pragma once
// The monthly package for the county agency for payments and social inspection (AJPIS), in the
// folder GAZ_AJPIS inside the folder the clerk chooses:
//
//   Anexa2_21.xls      the heating aid's beneficiaries of the period by remaining months (sheets
//                      1 to 5) and their numbers by income bracket and household (sheet 6)
//   Anexa22.xls        the heating aid paid, by bracket, month of aid and month of payment
//   Anexa14.xls ...    the working month's beneficiaries of each supplement (the town hall's
//   Anexa17.xls        templates of the data folder), thermal, solid fuel, electricity, gas
//   Anexa23_<kind>.xls the number of a supplement's beneficiaries by bracket and month, and
//   Anexa24_<kind>.xls its amounts by month of payment, for each kind with any beneficiary
//   Anexa25_<supplier>.xls  what each supplier is to be paid: heating aid and supplements
//
// A bracket n takes the incomes per member above its lower bound and up to its upper one: above
// -1 up to Lim1; above Lim(n-1) up to Lim n for 2 to 9; above Lim9 up to Lim10 for families only
// (bracket 10) and up to Lim11 for single persons only (bracket 11).

#include <QDate>
#include <QString>
#include <QStringList>

namespace fx {

class AppContext;
class Progress;

struct AjpisRequest {
    QDate from, to;       // the period: its months from the month of `from` to that of `to`
    QString chosenFolder; // where GAZ_AJPIS is made
    bool replace = false; // an existing GAZ_AJPIS may be replaced (the clerk agreed)
};

struct AjpisReport {
    enum class Outcome {
        Written,           // the folder holds the package
        FolderExists,      // GAZ_AJPIS is there and replace was not given: ask existsQuestion()
        FolderNotReplaced, // it could not be replaced: cannotReplaceText()
    };
    Outcome outcome = Outcome::Written;
    QString folder;      // the report folder, as the clerk reads it
    QStringList files;   // written, in their order
    QStringList missing; // templates of the data folder that are missing (their annex is not made)

    static QString title() { return QStringLiteral("Raport AJPIS"); }
    // For a town hall of BACAU, warning look, "&Da"/"&Nu".
    static QString bacauQuestion() {
        return QStringLiteral(
            "\rPentru judetul Bacau, folositi Raportul AJPIS - BACAU!\rDoriti sa continuati totusi?");
    }
    static QString folderPrompt() { return QStringLiteral("Alegeti directorul unde punem Raportul E-On"); }
    static QString existsQuestion(const QString& folder) {
        return QStringLiteral("\rDirectorul ") + folder + QStringLiteral(" exista deja!\rIl inlocuim?");
    }
    static QString cannotReplaceText(const QString& folder) {
        return QStringLiteral("\rDirectorul ") + folder +
               QStringLiteral(
                   " nu poate fi inlocuit!\rInchideti toate fisierele deschise din el si reincercati!");
    }
    // The error after the package when templates of the data folder were missing; empty when none.
    static QString missingText(const QStringList& missing);

    static constexpr int kSteps = 8;
};

// "Anexa25_" + the supplier's name with the characters a file name cannot hold (/ \ : * ? " < > |
// and control characters) made "_", + ".xls"; an empty name gives "Anexa25_.xls".
QString annex25FileName(const QString& supplier);

// The whole package for the period, with the settings record's identity, brackets and amounts and
// the working month. Throws fx::sql::Error, fx::dbf::Error and fx::xls::XlsError when a table or
// a workbook cannot be read or written (the report folder begun is then taken away again), and
// ExportError when the report folder cannot be made where none was.
AjpisReport writeAjpisReport(AppContext& ctx, const AjpisRequest& request, Progress& progress);

} // namespace fx
