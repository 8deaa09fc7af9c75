#pragma once
// The referate: the clerk's reports proposing the decision, one page per approved application of
// a range of registration numbers, in one document made anew each time from Referat.rtf of the
// data folder.
//
//   ReferateRequest r{.from = 1, .to = 20, .newNumbers = true, .firstNumber = 100};
//   if (r.check() == ReferateRequest::Refusal::None) {
//       DocumentOutcome o = makeReferate(ctx, r);
//       ...
//   }

#include "reports/DocumentOutcome.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace fx {

class AppContext;
struct SettingsRecord;
namespace sql {
class Row;
}

struct ReferateRequest {
    qint64 from = 0; // registration numbers, both included
    qint64 to = 0;
    // false: each referat takes its application's number and date; true: numbers from firstNumber
    // up, dated today.
    bool newNumbers = false;
    qint64 firstNumber = 0;

    // Checked in this order: FirstNumber ("Numar incorect!" at Nr0), Range ("Interval incorect!"
    // at Cere0).
    enum class Refusal { None, FirstNumber, Range };
    Refusal check() const;
    static QString refusalText(Refusal refusal);
};

// The placeholders of one application (a row with the Cereri columns the referate read); number
// and date are those of the referat.
QList<QPair<QString, QString>> referatPairs(const sql::Row& application, const SettingsRecord& settings,
                                            const QString& number, const QString& date);

// Makes the document of the working month's approved applications (with or without modification) of
// the range, in NR_CERE order, into destination or, when that is empty, a new scratch file
// "Referat<n>.rtf". Refusals (title "Listare Referate"): no application in the range; the document
// cannot be begun (the template missing or the file not writable). Throws fx::sql::Error.
DocumentOutcome makeReferate(AppContext& ctx, const ReferateRequest& request,
                             const QString& destination = {});

} // namespace fx
