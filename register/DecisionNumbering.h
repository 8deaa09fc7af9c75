#pragma once
// Decision numbering: a range of the working month's applications, by registration number NR_CERE,
// gets the decision number NR_DISP (from a first number up, or one number for all) and the decision
// date DATADISP, optionally only those of one status, optionally after the decision numbers of the
// whole month were cleared.
//
//   DecisionNumbering n;
//   n.from = 1; n.to = 10; n.start = 101; n.date = today;
//   if (n.check() == DecisionNumbering::Refusal::None) n.run(db, monthCode, progress);

#include <QDate>
#include <QString>
#include <QStringList>

namespace fx {

class Progress;
namespace sql {
class Database;
}

class DecisionNumbering {
public:
    // Which applications of the range are numbered (the entries of "Numeroteaza doar cererile").
    enum class Only { All, Approved, ApprovedModified, Modified, Ceased, Rejected };
    // "Toate cererile", "Aprobate", "Aprobate cu modificare", "Modificate", "Incetate", "Respinse".
    static const QStringList& onlyNames();
    // One number for all of them suits the approvals without modification, which share the single
    // establishment decision.
    static bool sameNumberSuits(Only only) { return only == Only::Approved; }

    qint64 from = 0;  // first registration number of the range
    qint64 to = 0;    // last one, included
    qint64 start = 0; // first decision number
    QDate date;       // decision date
    Only only = Only::All;
    bool sameNumber = false;  // every application of the range gets `start`
    bool clearOthers = false; // every application of the month loses its number first

    // What is wrong with the numbers, checked in this order; the window shows refusalText() at the
    // field: From, To, Start at their own field, Range at the first one.
    enum class Refusal { None, From, To, Start, Range };
    Refusal check() const;
    static QString refusalText(Refusal refusal);

    // Numbers the applications of the working month (month code) in the range, in NR_CERE order,
    // one row at a time, all in one change of Cereri (dbf::Transaction) whose rows are found under
    // the table's write lock: all or none of them numbered, and another computer's change of the
    // month comes wholly before or after. Returns how many were numbered. Throws fx::sql::Error /
    // fx::dbf::Error.
    int run(sql::Database& db, int monthCode, Progress& progress) const;

    // The window's texts.
    static QString progressText() { return QStringLiteral("Renumerotez ..."); }
    static QString doneTitle() { return QStringLiteral("Numerotare dispozitii"); }
    static QString doneText() { return QStringLiteral("\rDispozitiile au fost numerotate."); }
    static QString logText() { return QStringLiteral("Numerotare Dispozitii."); }
};

} // namespace fx
