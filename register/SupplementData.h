#pragma once
// The electricity and thermal energy supplements of an application as the supplement dialog
// edits them: contract holder, supplier, client code and (electricity only) the consumption place
// code, with the checks of its "&Memoreaza".

#include <QDate>
#include <QString>

#include <optional>

namespace fx {

namespace sql {
class Database;
}

enum class SupplementKind { Electricity, Thermal }; // "E" -> FURNE, CODCLE, PODE; "T" -> FURNT, CODCLT

// "E" or "T".
QString kindLetter(SupplementKind kind);

struct SupplementData {
    QString titular;   // TITE / TITT
    QString cnp;       // CNPE / CNPT
    QString furnizor;  // FURNE / FURNT
    QString codClient; // CODCLE / CODCLT
    QString pod;       // PODE (electricity only)
    bool operator==(const SupplementData&) const = default;
};

// The texts cleaned and in capitals.
SupplementData cleanedSupplement(SupplementData d);

// A refused input of the dialog: the balloon's text and the objectName of the control.
struct SupplementRefusal {
    QString text;
    QString control;
};
// The first of: no holder ("Lipseste Titularul de contract!" at Titular), an invalid code
// ("CNP incorect!" at CNP), no supplier ("Lipseste Furnizorul!" at Furnizor), for electricity a
// client code shorter than 3 characters ("Lipseste Codul de Client!" at CodClient). The values
// are taken cleaned.
std::optional<SupplementRefusal> supplementRefusal(SupplementKind kind, const SupplementData& typed);

// Another application of the working month with the same supplier and client code, or (for
// electricity) the same POD.
struct SupplementClash {
    qint64 nrCere = 0;
    QDate dataCere;
    QString subsemn;
    bool sameClient = false; // its client code is the typed one
    bool samePod = false;    // electricity, a typed POD equal to its POD
};
// The first row of Cereri.dbf of month monthCode other than exceptNrcrt whose FURN<k> is the
// supplier and whose CODCL<k> is the client code or, for electricity, whose PODE is the typed
// (non-empty) POD. The values are taken cleaned.
std::optional<SupplementClash> supplementCodesInUse(sql::Database& db, int monthCode, qint64 exceptNrcrt,
                                                    SupplementKind kind, const SupplementData& typed);
// "Mai exista acelasi Cod de client si acelasi CLC (POD)\rla Cererea 12/05.01.2026 - POP ION!\rContinuam
// asa?"
QString supplementClashQuestion(const SupplementClash& clash);

} // namespace fx
