#include "register/RollOver.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "store/ProgramFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QSet>

#include <cmath>

namespace fx {

using dbf::DbfTable;

namespace {

QString scratchPath(const AppContext& ctx, const QString& base) {
    const QString path = scratchFile(ctx.folders.scratchRoot, base, QStringLiteral(".dbf"));
    if (path.isEmpty())
        throw dbf::Error(dbf::Error::Reason::Io, ctx.folders.scratchRoot,
                         QStringLiteral("no scratch file is free"));
    return path;
}

// The scratch tables of one operation: attached names detached and files deleted at the end,
// whatever happened.
class Scratch {
public:
    Scratch(sql::Database& db) : db_(db) {}
    ~Scratch() {
        for (const QString& name : attached_)
            if (db_.isAttached(name)) db_.detach(name);
        for (const QString& path : files_)
            platform::removeFile(path);
    }
    // An empty table with the columns of the live one.
    DbfTable create(const QString& path, const dbf::FieldList& fields) {
        files_ << path;
        return DbfTable::create(path, fields);
    }
    void attach(const QString& name, const QString& path) {
        attached_ << name;
        db_.attach(name, path);
    }

private:
    sql::Database& db_;
    QStringList files_;
    QStringList attached_;
};

dbf::FieldList liveFields(const QString& path) {
    return DbfTable::open(path).fields();
}

int indexOf(const dbf::FieldList& fields, const char* name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    throw dbf::Error(dbf::Error::Reason::BadCall, QString(),
                     QStringLiteral("no column %1").arg(QLatin1String(name)));
}

bool isClosed(const QString& statut) {
    return statut == QLatin1String("INCETAT") || statut == QLatin1String("RESPINS");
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
    const dbf::FieldList cereriFields = liveFields(cereriPath);
    const dbf::FieldList oameniFields = liveFields(oameniPath);
    Scratch scratch(db);
    DbfTable apps = scratch.create(scratchPath(ctx, QStringLiteral("Temp")), cereriFields);
    DbfTable people = scratch.create(scratchPath(ctx, QStringLiteral("TempOm")), oameniFields);

    // the applications still in force, in their stored order
    sql::Result copied =
        db.query(QStringLiteral("SELECT * FROM Cereri WHERE LUNACRT = ? AND STATUT <> 'INCETAT' "
                                "AND STATUT <> 'RESPINS' ORDER BY rowid"),
                 {source});
    QList<QVariantList>& rows = copied.rows;
    out.applications = rows.size();
    progress.setMaximum(int(rows.size()));
    const int nrcrt = indexOf(cereriFields, "NRCRT"), lunacrt = indexOf(cereriFields, "LUNACRT"),
              cnp = indexOf(cereriFields, "CNP"), subsemn = indexOf(cereriFields, "SUBSEMN"),
              statut = indexOf(cereriFields, "STATUT"), nrLuni = indexOf(cereriFields, "NR_LUNI"),
              cuajut = indexOf(cereriFields, "CUAJUT"), cuantum = indexOf(cereriFields, "CUANTUM"),
              total = indexOf(cereriFields, "TOTAL");

    // new numbers in the stored order; the members follow their application
    Counters counters = ctx.counters();
    const qint64 firstNrcrt = counters.take(QStringLiteral("NRCRT"), rows.size());
    const int omNrom = indexOf(oameniFields, "NROM"), omNrcrt = indexOf(oameniFields, "NRCRT");
    const int copiedColumns[] = {omNrom, indexOf(oameniFields, "TITULAR"), indexOf(oameniFields, "CNP"),
                                 indexOf(oameniFields, "VENIT"), indexOf(oameniFields, "CALITATE")};
    QList<QVariantList> members;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVariantList& row = rows[i];
        const QVariant old = row[nrcrt];
        const qint64 fresh = firstNrcrt + i;
        row[nrcrt] = fresh;
        row[lunacrt] = target;
        db.forEach(QStringLiteral("SELECT * FROM Oameni WHERE NRCRT = ? ORDER BY rowid"), {old},
                   [&](const sql::Row& m) {
                       QVariantList member(oameniFields.size());
                       for (int c : copiedColumns)
                           member[c] = m.value(c);
                       member[omNrcrt] = fresh;
                       members.append(std::move(member));
                       return true;
                   });
        progress.step();
    }
    const qint64 firstNrom = counters.take(QStringLiteral("NROM"), members.size());
    for (qsizetype i = 0; i < members.size(); ++i)
        members[i][omNrom] = firstNrom + i;
    out.members = members.size();

    // an applicant may have one application a month
    QSet<QString> present;
    db.forEach(QStringLiteral("SELECT CNP FROM Cereri WHERE LUNACRT = ?"), {target}, [&](const sql::Row& r) {
        present.insert(r.value(0).toString());
        return true;
    });
    for (const QVariantList& row : rows) {
        if (!present.contains(row[cnp].toString())) continue;
        if (out.duplicates++ == 0) {
            out.exampleName = row[subsemn].toString();
            out.exampleCnp = row[cnp].toString();
        }
    }
    if (out.duplicates > 0) {
        out.outcome = RollOverResult::Outcome::Duplicates;
        return out;
    }

    // one month of entitlement used up
    for (QVariantList& row : rows) {
        if (isClosed(row[statut].toString())) continue;
        const qint64 left = qMax<qint64>(0, std::llround(row[nrLuni].toDouble()) - 1);
        row[nrLuni] = left;
        if (left == 0) row[cuajut] = QString();
        row[total] = double(left) * row[cuantum].toDouble();
    }

    // the copy is staged in the scratch tables, in the live layout, so that a value the live
    // tables would refuse stops the copy before they are touched
    if (!rows.isEmpty()) apps.appendRows(rows);
    if (!members.isEmpty()) people.appendRows(members);
    if (!rows.isEmpty()) DbfTable::open(cereriPath, DbfTable::Mode::ReadWrite).appendRows(rows);
    if (!members.isEmpty()) DbfTable::open(oameniPath, DbfTable::Mode::ReadWrite).appendRows(members);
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
    const QString cereriPath = ctx.tablePath(QStringLiteral("Cereri"));
    Scratch scratch(db);
    const QString path = scratchPath(ctx, QStringLiteral("Temp"));
    {
        // the chosen month's applications
        DbfTable copy = scratch.create(path, liveFields(cereriPath));
        const sql::Result month =
            db.query(QStringLiteral("SELECT * FROM Cereri WHERE LUNACRT = ?"), {chosen});
        if (!month.rows.isEmpty()) copy.appendRows(month.rows);
    }
    const QString name = QStringLiteral("TempSterg");
    scratch.attach(name, path);

    const sql::Result victims =
        db.query(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? AND CNP IN (SELECT CNP FROM %1)")
                     .arg(name),
                 {target});
    progress.setMaximum(int(victims.rows.size()));
    for (const QVariantList& v : victims.rows) {
        out.applications += db.exec(QStringLiteral("DELETE FROM Cereri WHERE rowid = ?"), {v[0]});
        progress.step();
    }
    // the members of the deleted applications, and any other member without an application
    const sql::Result orphans =
        db.query(QStringLiteral("SELECT rowid FROM Oameni WHERE NRCRT IS NULL OR NRCRT NOT IN "
                                "(SELECT NRCRT FROM Cereri WHERE NRCRT IS NOT NULL)"));
    progress.setPosition(0);
    progress.setMaximum(int(orphans.rows.size()));
    for (const QVariantList& o : orphans.rows) {
        out.members += db.exec(QStringLiteral("DELETE FROM Oameni WHERE rowid = ?"), {o[0]});
        progress.step();
    }
    ctx.writeAction(QStringLiteral("Stergere Cereri care sunt si in luna ") + chosenMonth.text());
    return out;
}

} // namespace fx
