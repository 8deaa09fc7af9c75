#pragma once
// The application record: one row of Cereri.dbf per application per working month, as the
// add/modify window collects it, and the two writes made after the window returned saved.
//
//   TAddCerereF w(ctx);
//   if (w.addApplication()) {
//       const qint64 nrcrt = insertApplication(ctx, w.application(), w.scratchMembersPath());
//       ...reopen the list on nrcrt
//   }
//   if (w.modifyApplication(n)) {
//       const ApplicationDocuments docs = existingDocuments(ctx, n);
//       ...ask the clerk which to delete (askDocumentsToDelete in register/ui/DocumentQuestions.h)
//       updateApplication(ctx, w.application(), chosen);
//   }
//
// Every value typed by the clerk reaches the statements as a bound value.

#include "register/Entitlement.h"
#include "store/ApplicationRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace fx {

class AppContext;
struct PassedSaveCheck;
struct SettingsRecord;

namespace sql {
class Database;
class Row;
} // namespace sql

// The stored form of the values: typed texts cleaned (trimmed, double quotes to blanks, runs of
// blanks to one), in capitals where the record keeps capitals (Romanian letters included), the
// reason in the letter case typed, the professional situation in small letters; CUMODIF only
// with "APROBAT", MOTIVR only with "INCETAT" and "RESPINS".
Application cleanedApplication(Application app);

// VENITM, CUANTUM, TOTAL and the four supplements as written with the record (the supplements
// and the aid are 0 for a status without aid).
RecordAmounts amountsOf(const Application& app, const SettingsRecord& settings);
// The application with those amounts filled in.
Application withAmounts(Application app, const SettingsRecord& settings);

// The row NRCRT = nrcrt of Cereri.dbf; nullopt when there is none.
std::optional<Application> loadApplication(sql::Database& db, qint64 nrcrt);
// An application of the month with aid, a supplier and at least three members, the one that fills
// every part of the window (for its pictures); 0 when there is none or the tables cannot be read.
qint64 fullApplicationOf(sql::Database& db, int monthCode);

// The new application: NRCRT from its counter, the row (cleaned, with its amounts, LUNACRT = the
// working month, no decision number or date) into Cereri.dbf, the members of the scratch table
// appended to Oameni.dbf under the new NRCRT, the scratch file deleted, and the action
// "Adaugare Cerere <NR_CERE> - <SUBSEMN>". Returns the new NRCRT. An empty or missing scratch
// path appends no member. The row and the members are one all-or-nothing change of the two
// tables (dbf::Transaction). Throws fx::sql::Error / fx::dbf::Error when a table cannot be
// written (a value too wide for its column is refused before anything is written; a failure
// leaves both tables as they were and the scratch table in place). *rowWritten, when given, tells
// afterwards whether the application and its members are in the tables (then only the action log
// failed). passed, when given, is the save check as the clerk passed it: its checks of the tables
// run again under their write locks, before anything is written or numbered, and a change since
// (another computer's application saved meanwhile) throws SaveCheckChanged with the clerk's text.
qint64 insertApplication(const AppContext& ctx, const Application& app, const QString& scratchMembersPath,
                         bool* rowWritten = nullptr, const PassedSaveCheck* passed = nullptr);

// The existing application app.nrcrt: the documents listed in deleteFirst are deleted, then
// every column is rewritten from app (cleaned, with its amounts) except NRCRT, LUNACRT, NR_DISP
// and DATADISP, which keep their values; the action "Modificare Cerere <NR_CERE> - <SUBSEMN>".
// Its members were written while the window was open. False (nothing written, no action) when
// the row is gone. The row is found and rewritten under the tables' write locks, with passed
// checked again there as insertApplication does. Throws as insertApplication does.
bool updateApplication(const AppContext& ctx, const Application& app, const QStringList& deleteFirst = {},
                       const PassedSaveCheck* passed = nullptr);

// The documents of an application found in the data folder (file names matched without letter
// case), full paths.
struct ApplicationDocuments {
    QStringList forms; // those of "C<n>.rtf", "CS<n>.rtf", "A<n>.rtf" that exist
    QString previous;  // "C<stored CNP>.rtf" when it exists, else empty
    bool any() const { return !forms.isEmpty() || !previous.isEmpty(); }
};
ApplicationDocuments existingDocuments(const QString& dataFolder, qint64 nrcrt, const QString& storedCnp);
// The same with the stored CNP of row nrcrt (before it is updated).
ApplicationDocuments existingDocuments(const AppContext& ctx, qint64 nrcrt);

// Deletes the files; returns those that could not be deleted (open elsewhere, say).
QStringList deleteDocuments(const QStringList& paths);

// "Adaugare Cerere 12 - POP ION" / "Modificare Cerere 12 - POP ION".
QString insertActionText(const Application& app);
QString updateActionText(const Application& app);

} // namespace fx
