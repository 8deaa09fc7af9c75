#pragma once
// The application record: one row of Cereri.dbf per application per working month, and the one
// description of its columns (name, definition, member). The table is created from it, its
// upgrades take their columns from it, rows are read and written through it and the made-up data
// sets are written with it: a column of Cereri.dbf is added here, and only here.

#include "store/Supplements.h"
#include "store/dbf/FieldDef.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <variant>
#include <vector>

namespace fx {

namespace sql {
class Row;
} // namespace sql

struct Application {
    qint64 nrcrt = 0;    // NRCRT: the row's number; -2 while a new application is typed
    int lunadec = 0;     // LUNADEC: first month of aid, month code
    int lunacrt = 0;     // LUNACRT: working month of the row, month code
    QString subsemn;     // SUBSEMN: the applicant's name, cleaned, capitals
    QString cnp;         // CNP: the applicant's personal code
    QString localit;     // LOCALIT, cleaned, capitals
    QString adresa;      // ADRESA, cleaned, capitals
    int nrMembri = 0;    // NR_MEMBRI
    double tvenit = 0;   // TVENIT: the household's monthly income
    double venitm = 0;   // VENITM: TVENIT / NR_MEMBRI (computed with the amounts)
    bool l416 = false;   // L416 "X": social aid (minimum guaranteed income)
    bool asf = false;    // ASF "X": family support allowance
    bool cuajut = false; // CUAJUT "X": the heating aid for natural gas is granted
    double sumal = 0;    // SUMAL: solid fuel / petroleum products supplement

    QString titg, cnpg, furng, codclg, podg; // the gas contract: holder, code, supplier, client code, POD
    double sumag = 0;                        // SUMAG
    QString tite, cnpe, furne, codcle, pode; // the electricity contract
    double sumae = 0;                        // SUMAE: 0, IndE or IndE2
    QString titt, cnpt, furnt, codclt;       // the thermal energy contract (no POD)
    double sumat = 0;                        // SUMAT

    double cuantum = 0;   // CUANTUM: monthly heating aid (computed with the amounts)
    int nrLuni = 0;       // NR_LUNI: months of aid
    double total = 0;     // TOTAL = NR_LUNI x CUANTUM (computed with the amounts)
    QString nrDisp;       // NR_DISP: decision number; set by decision numbering only
    qint64 nrCere = 0;    // NR_CERE: registration number, unique within the working month
    QDate dataCere;       // DATACERE
    QDate dataDisp;       // DATADISP: set by decision numbering only
    QString statut;       // STATUT: "APROBAT", "MODIFICAT", "INCETAT" or "RESPINS"
    bool cumodif = false; // CUMODIF "X": approved with modification (only with "APROBAT")
    QString motivr;       // MOTIVR: reason of cessation or rejection (only with "INCETAT"/"RESPINS")
    QString stciv;        // STCIV: civil status code ("C", "N", "UC", "DF", "V", "D")
    QString sitscol;      // SITSCOL: schooling code ("FS", "G", "M", "S", "C")
    int nrcam = 0;        // NRCAM: rooms occupied
    bool asig = false;    // ASIG "X": the home is insured
    int copii14 = 0;      // COPII14: children up to 14
    int copii18 = 0;      // COPII18: children from 14 to 18
    QString sitprof;      // SITPROF: professional situation, small letters

    // The supplements as a group.
    Supplements supplements() const { return {sumal, sumag, sumae, sumat}; }

    // A Cereri.dbf row read by column name (an "X" column ticks, anything else does not; texts
    // trimmed; a column the row lacks keeps its default).
    static Application fromRow(const sql::Row& row);
    static Application fromValues(const QVariantMap& byColumn);
    // Every column of Cereri.dbf by name: "X" or "" for the ticks, QDate (null when empty) for the
    // dates, numbers as numbers.
    QVariantMap toValues() const;
    // The same values in the order of the table's columns.
    QVariantList values() const;

    bool operator==(const Application&) const = default;
};

// One column of Cereri.dbf and the member that holds it: a bool member is a tick column ("X" or
// blank), a QDate member a date column (blank when null), a QString member is read trimmed.
struct ApplicationColumn {
    dbf::FieldDef field;
    std::variant<qint64 Application::*, int Application::*, double Application::*, bool Application::*,
                 QString Application::*, QDate Application::*>
        member;
};

// Every column, in the order of the table.
const std::vector<ApplicationColumn>& applicationColumns();

// A code a column holds and the text the add/modify window shows for it.
struct CodeText {
    QString code;
    QString text;
};
// STCIV: the civil status; SITSCOL: the schooling, in the order the window lists them.
const QList<CodeText>& civilStatusCodes();
const QList<CodeText>& schoolingCodes();
// The definition of the column of that name (capitals); throws std::out_of_range for another name.
const dbf::FieldDef& applicationField(const QString& name);

} // namespace fx
