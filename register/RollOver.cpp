#include "register/RollOver.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "store/ProgramFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace fx {

using dbf::DbfTable;

namespace {

// The raw records of a table, in the order given; runs of consecutive numbers read at once.
QByteArray readRecords(DbfTable& t, const QList<qint64>& recNos) {
    const qint64 len = t.recordLength();
    QByteArray out(recNos.size() * len, Qt::Uninitialized);
    for (qsizetype i = 0; i < recNos.size();) {
        qsizetype j = i + 1;
        while (j < recNos.size() && recNos[j] == recNos[j - 1] + 1)
            ++j;
        if (t.readRecords(recNos[i], j - i, out.data() + i * len) != j - i)
            throw dbf::Error(dbf::Error::Reason::BadFile, t.path(),
                             QStringLiteral("record %1 cannot be read").arg(recNos[i]));
        i = j;
    }
    return out;
}

// Numbers bound to one statement: SQLite takes a few thousand values at most.
constexpr qsizetype kNumbersAtOnce = 500;

// "?, ?, ..., ?" for n values.
QString placeholders(qsizetype n) {
    QString out;
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return out;
}

// The members of the applications numbered as membersOf's keys, through the index of Oameni.NRCRT
// that the SQL module keeps (between processes too): a few hundred numbers a statement, only
// their records read. Each number is in one statement: its members come in their stored order.
void membersThroughIndex(sql::Database& db, QHash<qint64, QList<qint64>>& membersOf) {
    QList<qint64> numbers = membersOf.keys();
    std::sort(numbers.begin(), numbers.end());
    for (qsizetype i = 0; i < numbers.size(); i += kNumbersAtOnce) {
        const qsizetype n = qMin(kNumbersAtOnce, numbers.size() - i);
        QVariantList batch;
        batch.reserve(n);
        for (qsizetype k = 0; k < n; ++k)
            batch.append(numbers[i + k]);
        db.forEach(QStringLiteral("SELECT rowid, NRCRT FROM Oameni WHERE NRCRT IN (") + placeholders(n) +
                       QStringLiteral(") ORDER BY rowid"),
                   batch, [&](const sql::Row& r) {
                       const auto it = membersOf.find(r.value(1).toLongLong());
                       if (it != membersOf.end()) it->append(r.value(0).toLongLong());
                       return true;
                   });
    }
}

// The same in one pass over the members' numbers, when there is no such index the table keeps
// current (none was made, or another computer changed members in place since): lighter than
// making it, which also sorts the numbers of every record and writes the index down.
void membersByOnePass(DbfTable& oameni, QHash<qint64, QList<qint64>>& membersOf) {
    const dbf::FieldDef& f = oameni.field(oameni.requireField(u"NRCRT"));
    dbf::RecordScanner s(oameni);
    qint64 key = 0;
    while (s.nextLive()) {
        if (!dbf::codec::parseWhole(s.raw() + f.offset, f.width, &key)) continue;
        const auto it = membersOf.find(key);
        if (it != membersOf.end()) it->append(s.recNo());
    }
}

bool isClosed(const QString& statut) {
    return statut == QLatin1String("INCETAT") || statut == QLatin1String("RESPINS");
}

// A number column's whole number in a raw record, as SQL compares it: false for a blank or
// unreadable value (NULL) and for one with a fraction (equal to no row number).
bool rowNumber(const char* rec, const dbf::FieldDef& f, qint64* out) {
    if (dbf::codec::parsePlainWhole(rec + f.offset, f.width, out)) return true;
    const dbf::codec::Number n = dbf::codec::parseNumber(rec + f.offset, f.width);
    if (n.kind == dbf::codec::Number::Integer) *out = n.i;
    if (n.kind == dbf::codec::Number::Real && n.d == std::floor(n.d) && std::abs(n.d) < 9e18)
        *out = qint64(n.d);
    return n.kind == dbf::codec::Number::Integer ||
           (n.kind == dbf::codec::Number::Real && n.d == std::floor(n.d));
}

// The live member records whose NRCRT is no live application's (NULL included), in stored order:
// one pass over each table's number column.
QList<qint64> membersWithoutApplication(DbfTable& cereri, DbfTable& oameni) {
    QSet<qint64> applications;
    {
        const dbf::FieldDef& f = cereri.field(cereri.requireField(u"NRCRT"));
        dbf::RecordScanner s(cereri);
        qint64 n = 0;
        while (s.nextLive())
            if (rowNumber(s.raw(), f, &n)) applications.insert(n);
    }
    QList<qint64> orphans;
    const dbf::FieldDef& f = oameni.field(oameni.requireField(u"NRCRT"));
    dbf::RecordScanner s(oameni);
    qint64 n = 0;
    while (s.nextLive())
        if (!rowNumber(s.raw(), f, &n) || !applications.contains(n)) orphans.append(s.recNo());
    return orphans;
}

} // namespace

QString RollOverResult::message() const {
    return QStringLiteral("Exista ") + QString::number(duplicates) +
           QStringLiteral(" CNP-uri care exista deja!\r") + QStringLiteral("De exemplu: ") + exampleName +
           QStringLiteral(" CNP: ") + exampleCnp + QStringLiteral(" !!");
}

RollOverResult rollOver(const AppContext& ctx, const Month& sourceMonth, Progress& progress) {
    RollOverResult out;
    const int target = ctx.workingMonthCode();
    const int source = sourceMonth.code();
    if (target == 0 || source == 0) {
        out.outcome = RollOverResult::Outcome::NoMonth;
        return out;
    }
    const ProgressScope shown(progress, QStringLiteral("Copii cererile..."), 0);

    sql::Database& db = *ctx.db;
    const QString cereriPath = ctx.tablePath(QStringLiteral("Cereri"));
    const QString oameniPath = ctx.tablePath(QStringLiteral("Oameni"));
    // Both tables or neither, and the check of the applicants part of it: the tables' write locks
    // are taken first, so that another computer copying the same month at the same moment waits
    // and then finds the copies (and refuses), never a month copied twice. The numbers are taken
    // while the locks are held too (in the tables before another program takes any, whatever a
    // start elsewhere does to the counters meanwhile).
    dbf::Transaction tx(ctx.folders.data, QStringLiteral("Adaugare Cereri din luna ") + sourceMonth.text());
    DbfTable& cereri = tx.table(cereriPath);
    DbfTable& oameni = tx.table(oameniPath);

    // the applications still in force, in their stored order
    const sql::Result copied =
        db.query(QStringLiteral("SELECT rowid, NRCRT, CNP, SUBSEMN FROM Cereri WHERE LUNACRT = ? AND "
                                "STATUT <> 'INCETAT' AND STATUT <> 'RESPINS' ORDER BY rowid"),
                 {source});
    const QList<QVariantList>& rows = copied.rows;
    out.applications = rows.size();

    // an applicant may have one application a month: checked before any number is taken
    QSet<QString> present;
    db.forEach(QStringLiteral("SELECT CNP FROM Cereri WHERE LUNACRT = ?"), {target}, [&](const sql::Row& r) {
        present.insert(r.value(0).toString());
        return true;
    });
    for (const QVariantList& row : rows) {
        if (!present.contains(row[2].toString())) continue;
        if (out.duplicates++ == 0) {
            out.exampleName = row[3].toString();
            out.exampleCnp = row[2].toString();
        }
    }

    // the members of the copied applications, in their stored order
    QHash<qint64, QList<qint64>> membersOf; // old NRCRT -> member records
    for (const QVariantList& row : rows)
        if (!row[1].isNull()) membersOf.insert(row[1].toLongLong(), {});
    const int omNrcrt = oameni.requireField(u"NRCRT"), omNrom = oameni.requireField(u"NROM");
    if (!membersOf.isEmpty()) {
        if (db.hasCurrentIndex(QStringLiteral("Oameni"), QStringLiteral("NRCRT")))
            membersThroughIndex(db, membersOf);
        else
            membersByOnePass(oameni, membersOf);
    }
    for (const QVariantList& row : rows)
        out.members += row[1].isNull() ? 0 : membersOf.value(row[1].toLongLong()).size();
    if (out.duplicates > 0) {
        out.outcome = RollOverResult::Outcome::Duplicates;
        return out;
    }

    // the copies: the source records as they are, with the changed fields written over them
    QList<qint64> recNos;
    recNos.reserve(rows.size());
    for (const QVariantList& row : rows)
        recNos.append(row[0].toLongLong());
    QByteArray apps = readRecords(cereri, recNos);
    QList<qint64> memberRecNos;
    for (const QVariantList& row : rows)
        if (!row[1].isNull()) memberRecNos.append(membersOf.value(row[1].toLongLong()));
    QByteArray people = readRecords(oameni, memberRecNos);

    Counters counters = ctx.counters();
    const qint64 firstNrcrt = counters.take(QStringLiteral("NRCRT"), rows.size());
    const qint64 firstNrom = counters.take(QStringLiteral("NROM"), memberRecNos.size());
    const int nrcrt = cereri.requireField(u"NRCRT"), lunacrt = cereri.requireField(u"LUNACRT"),
              statut = cereri.requireField(u"STATUT"), nrLuni = cereri.requireField(u"NR_LUNI"),
              cuajut = cereri.requireField(u"CUAJUT"), cuantum = cereri.requireField(u"CUANTUM"),
              total = cereri.requireField(u"TOTAL");
    progress.setMaximum(int(rows.size()));
    const qint64 appLength = cereri.recordLength(), memberLength = oameni.recordLength();
    qint64 member = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        char* rec = apps.data() + i * appLength;
        const qint64 fresh = firstNrcrt + i;
        cereri.encode(rec, nrcrt, fresh);
        cereri.encode(rec, lunacrt, target);
        // one month of entitlement used up
        if (!isClosed(cereri.decode(rec, statut).toString())) {
            const qint64 left = qMax<qint64>(0, std::llround(cereri.decode(rec, nrLuni).toDouble()) - 1);
            cereri.encode(rec, nrLuni, left);
            if (left == 0) cereri.encode(rec, cuajut, QString());
            cereri.encode(rec, total, double(left) * cereri.decode(rec, cuantum).toDouble());
        }
        const qint64 count = rows[i][1].isNull() ? 0 : membersOf.value(rows[i][1].toLongLong()).size();
        for (qint64 k = 0; k < count; ++k, ++member) {
            char* m = people.data() + member * memberLength;
            oameni.encode(m, omNrom, firstNrom + member);
            oameni.encode(m, omNrcrt, fresh);
        }
        progress.step();
    }

    cereri.appendRecords(apps.constData(), rows.size());
    oameni.appendRecords(people.constData(), memberRecNos.size());
    tx.commit();
    ctx.writeAction(QStringLiteral("Adaugare Cereri din luna ") + sourceMonth.text());
    return out;
}

UnrollResult unroll(const AppContext& ctx, const Month& chosenMonth, Progress& progress) {
    UnrollResult out;
    const int target = ctx.workingMonthCode();
    const int chosen = chosenMonth.code();
    if (target == 0 || chosen == 0) {
        out.noMonth = true;
        return out;
    }
    const ProgressScope shown(progress, QStringLiteral("Sterg cererile..."), 0);

    sql::Database& db = *ctx.db;
    // both tables or neither, the applications found under their write locks
    dbf::Transaction tx(ctx.folders.data,
                        QStringLiteral("Stergere Cereri care sunt si in luna ") + chosenMonth.text());
    DbfTable& cereri = tx.table(ctx.tablePath(QStringLiteral("Cereri")));
    DbfTable& oameni = tx.table(ctx.tablePath(QStringLiteral("Oameni")));
    // the working month's applications whose applicant has one in the chosen month
    const QList<qint64> victims =
        db.numbers(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? AND CNP IN "
                                  "(SELECT CNP FROM Cereri WHERE LUNACRT = ?) ORDER BY rowid"),
                   {target, chosen});
    progress.setMaximum(2);
    tx.deleteRecords(cereri, victims);
    out.applications = victims.size();
    progress.step();
    // the members of the deleted applications, and any other member without an application
    const QList<qint64> orphans = membersWithoutApplication(cereri, oameni);
    tx.deleteRecords(oameni, orphans);
    out.members = orphans.size();
    tx.commit();
    progress.step();
    ctx.writeAction(QStringLiteral("Stergere Cereri care sunt si in luna ") + chosenMonth.text());
    return out;
}

} // namespace fx
