#pragma once
// The separate decisions of one status: one page per application, from the clerk's copy of the
// status's RTF template in the data folder.
//
//   DecisionRange r{.from = 1, .to = 12, .aidFrom = QDate(2026, 12, 1)};
//   DocumentOutcome o = makeDecisions(ctx, DecisionStatus::Approved, r);
//   if (o.ok()) ctx.ask().openInDesktop(o.path); else ctx.ask().error(o.title, o.message);

#include "reports/DocumentOutcome.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace fx {

class AppContext;
struct SettingsRecord;
namespace sql {
class Row;
}

enum class DecisionStatus { Approved, Modified, Ceased, Rejected };

struct DecisionKind {
    QString status;       // STATUT of the applications taken: "APROBAT" ...
    QString templateName; // in the data folder: "Stabilire.rtf" ...
    QString menuText;     // "Dispozitie de Stabilire Separata" ...
};
const DecisionKind& decisionKind(DecisionStatus status);
// The status of a STATUT text ("APROBAT", any letter case); nullopt for another text.
std::optional<DecisionStatus> decisionStatusOf(const QString& statut);

// The decision numbers to print, both included; 0 to 0 prints the applications not yet numbered.
// aidFrom is the date from which the decision takes effect ("[DATA01]").
struct DecisionRange {
    qint64 from = 1;
    qint64 to = 1;
    QDate aidFrom;
};

// The placeholders of one application (a row with the Cereri columns the decisions read) in the
// order they are added.
QList<QPair<QString, QString>> decisionPairs(const sql::Row& application, const SettingsRecord& settings,
                                             const QDate& aidFrom);

// Makes the document of the working month's applications of that status whose decision number lies
// in the range, ordered by the decision number as text ("10" before "2"). The document goes to
// destination, or when that is empty to the first free "Dispozitie<n>.rtf" of the scratch root.
// Refusals: no application in the range, the template missing, the document not writable.
// Throws fx::sql::Error.
DocumentOutcome makeDecisions(AppContext& ctx, DecisionStatus status, const DecisionRange& range,
                              const QString& destination = {});

} // namespace fx
