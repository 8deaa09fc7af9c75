#pragma once
// Importing households from the saves of the town hall's other aid registers: the guaranteed
// minimum income register (VMG, saves *.416) and the family support allowance register (ASF,
// saves *.as2), both in the save-archive format with tables of their own layout.
//
//   ImportResult r = importRegister(ctx, ImportSource::Vmg, "/media/stick/vmg.416", progress);
//   if (r.outcome != ImportResult::Outcome::Imported) prompts.error(importTexts(src).title, r.message());
//
// The save is unpacked into a scratch folder ("VMG<n>" / "ASF<n>", removed afterwards) and must
// hold Cereri.dbf and Oameni.dbf (the ASF save Anchete.dbf too). Their fields are read by name,
// whatever their order, width or company; a field the table lacks reads as empty.
//  - VMG: the members of the cases with STARE "APROBATA" and CALDURA "G";
//  - ASF: the members of the latest inquiry of each case with STARE "ACTIVA" and CALDURA "G" (the
//    highest inquiry number among those of the latest date);
// in the order of the application number, its date, the case and the relationship code. Then, in
// one all-or-nothing change of the tables: the working month's applications marked as coming from
// that register (L416 "X" for VMG, ASF "X" for ASF, whoever made them) go with their members; one
// application per case is appended (new NRCRT, amounts 0, 5 months, "APROBAT", the address built
// from its parts) with a member row per source member (new NROM, the income added up, the role
// from the relationship code: 1 beneficiar, 2 and 3 partener, 4 copil, any other adult); for ASF
// the working month's ASF applications get NR_MEMBRI and TVENIT from their member rows. The action
// log receives "Import date din L416." / "Import date din ASF.". Texts longer than their column
// are cut to it. Failures of the tables throw (fx::Error); the tables are then as they were.

#include <QString>

namespace fx {

class AppContext;
class Progress;

enum class ImportSource { Vmg, Asf };

// The program's words for one register.
struct ImportTexts {
    QString dialogTitle; // "Alegeti o Salvare L416"
    QString filter;      // "Salvare L416 (*.416)"
    QString title;       // of the errors: "Preluare L416"
    QString incomplete;  // "\rBaza de date L416 incompleta!"
    QString doneTitle;   // "Import din Legea 416"
    QString action;      // "Import date din L416."
};
const ImportTexts& importTexts(ImportSource source);

inline const QString kDamagedSaveText = QStringLiteral("\rArhiva este defecta!");
inline const QString kNoCaseText = QStringLiteral("\rBaza de date nu contine nicio cerere activa cu ajutor!");
inline const QString kImportedText = QStringLiteral("\rCererile au fost importate cu succes!");
inline const QString kImportingText = QStringLiteral("Preluare date...");

struct ImportResult {
    enum class Outcome {
        Imported,
        NoMonth,    // no working month chosen: nothing done
        NoScratch,  // no scratch folder could be made: nothing done
        Damaged,    // the save cannot be unpacked: nothing changed
        Incomplete, // a table is missing from the save: nothing changed
        NoCase,     // no qualifying case: nothing changed
    };
    Outcome outcome = Outcome::Imported;
    qint64 removed = 0;      // earlier imports of the register deleted from the working month
    qint64 applications = 0; // appended
    qint64 members = 0;
    QString problem; // what the save's reader found, for a damaged save

    // The message of a refusal (empty when imported); titled importTexts(source).title.
    QString message(ImportSource source) const;
};

ImportResult importRegister(const AppContext& ctx, ImportSource source, const QString& savePath,
                            Progress& progress);

// "STR.UNIRII NR.5": the address text of the parts that are not empty ("str." street, " nr.",
// " bl.", " sc.", " et.", " ap."), cleaned and in capitals.
QString importedAddress(const QString& street, const QString& number, const QString& block,
                        const QString& entrance, const QString& floor, const QString& apartment);
// The member's role from the source register's relationship code.
QString roleOfRelationship(int code);

} // namespace fx
