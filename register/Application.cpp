#include "register/Application.h"

#include "base/Cp1250.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/Members.h"
#include "register/SaveCheck.h"
#include "store/Counters.h"
#include "store/DataFolders.h"
#include "store/GreatestNumber.h"
#include "store/SettingsRecord.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace fx {

namespace {

// the stored form: Windows-1250 has the cedilla letters for the comma-below ones, so typed text
// is compared with stored text in that form
QString capitals(const QString& s) {
    return cp1250::foldCommaBelow(cleanText(s).toUpper());
}
QString cleaned(const QString& s) {
    return cp1250::foldCommaBelow(cleanText(s));
}

// Refuses, before anything is written, a value the table would refuse (a text too wide for its
// column, a number too large), naming the column.
void requireFits(const QString& tablePath, const QVariantMap& values) {
    dbf::DbfTable t = dbf::DbfTable::open(tablePath);
    QByteArray record(t.recordLength(), ' ');
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int i = t.fieldIndex(it.key());
        // Names the table does not have are skipped. The others are encoded into a record that is
        // thrown away, just to learn whether the codec gives a reason to refuse them.
        if (i < 0) continue;
        const QString why =
            dbf::codec::encode(t.field(i), t.dialect(), it.value(), record.data(), t.nullFlagsOffset());
        if (!why.isEmpty())
            throw dbf::Error(dbf::Error::Reason::BadValue, tablePath, it.key() + QStringLiteral(": ") + why);
    }
}

} // namespace

Application cleanedApplication(Application a) {
    for (QString* s : {&a.subsemn, &a.localit, &a.adresa, &a.titg, &a.furng, &a.codclg, &a.podg, &a.tite,
                       &a.furne, &a.codcle, &a.pode, &a.titt, &a.furnt, &a.codclt})
        *s = capitals(*s);
    // Only the outer blanks are removed from these; their case stays as typed, unlike the texts
    // above.
    for (QString* s : {&a.cnp, &a.cnpg, &a.cnpe, &a.cnpt, &a.statut, &a.stciv, &a.sitscol, &a.nrDisp})
        *s = s->trimmed();
    a.sitprof = cleaned(a.sitprof).toLower();
    a.motivr = cleaned(a.motivr);
    // statut is already trimmed here, so "APROBAT " with a trailing blank still matches, but the
    // comparison is case-sensitive. With another status cumodif is cleared.
    if (a.statut != QLatin1String("APROBAT")) a.cumodif = false;
    if (carriesAid(a.statut)) a.motivr.clear();
    return a;
}

RecordAmounts amountsOf(const Application& a, const SettingsRecord& settings) {
    ApplicationInput in;
    in.members = a.nrMembri;
    in.totalIncome = a.tvenit;
    in.status = a.statut;
    in.heatingAid = a.cuajut;
    in.months = a.nrLuni;
    in.supplements = a.supplements();
    return amountsOfRecord(in, settings);
}

Application withAmounts(Application a, const SettingsRecord& settings) {
    const RecordAmounts r = amountsOf(a, settings);
    a.venitm = r.venitm;
    a.cuantum = r.cuantum;
    // nrLuni is both an input of the calculation and one of its results, so the number of months
    // returned replaces the typed one.
    a.nrLuni = r.nrLuni;
    a.total = double(r.total);
    a.sumal = r.supplements.sumaL;
    a.sumag = r.supplements.sumaG;
    a.sumae = r.supplements.sumaE;
    a.sumat = r.supplements.sumaT;
    return a;
}

// When no row has this number the result stays empty, which updateApplication() takes as the sign
// to write nothing.
std::optional<Application> loadApplication(sql::Database& db, qint64 nrcrt) {
    std::optional<Application> found;
    db.forEach(QStringLiteral("SELECT * FROM Cereri WHERE NRCRT = ? LIMIT 1"), {nrcrt},
               [&](const sql::Row& row) {
                   found = Application::fromRow(row);
                   return false;
               });
    return found;
}

QString insertActionText(const Application& a) {
    return QStringLiteral("Adaugare Cerere ") + QString::number(a.nrCere) + QStringLiteral(" - ") + a.subsemn;
}

QString updateActionText(const Application& a) {
    return QStringLiteral("Modificare Cerere ") + QString::number(a.nrCere) + QStringLiteral(" - ") +
           a.subsemn;
}

namespace {

// The save check again, inside the change that writes: refused when it no longer finds what the
// clerk met.
void checkAgain(const AppContext& ctx, const PassedSaveCheck* passed) {
    if (!passed) return;
    const QString changed = changedSinceChecked(*passed, *ctx.db, ctx.settings);
    if (!changed.isEmpty()) throw SaveCheckChanged(changed);
}

} // namespace

qint64 insertApplication(const AppContext& ctx, const Application& typed, const QString& scratchMembersPath,
                         bool* rowWritten, const PassedSaveCheck* passed) {
    if (rowWritten) *rowWritten = false;
    Application a = withAmounts(cleanedApplication(typed), ctx.settings);
    a.lunacrt = ctx.workingMonthCode();
    a.nrDisp.clear();
    a.dataDisp = {};

    // everything that could be refused is looked at before the first write
    const QString cereri = ctx.tablePath(QStringLiteral("Cereri"));
    a.nrcrt = 0;
    requireFits(cereri, a.toValues());
    QList<Member> members;
    const bool withMembers = !scratchMembersPath.isEmpty() && QFileInfo::exists(scratchMembersPath);
    if (withMembers) {
        dbf::DbfTable scratch = dbf::DbfTable::open(scratchMembersPath);
        for (qint64 r = 1, n = scratch.recordCount(); r <= n; ++r) {
            if (scratch.isDeleted(r)) continue;
            Member m;
            m.nrom = scratch.value(r, u"NROM").toLongLong();
            m.titular = scratch.value(r, u"TITULAR").toString();
            m.cnp = scratch.value(r, u"CNP").toString();
            m.venit = scratch.value(r, u"VENIT").toDouble();
            m.calitate = scratch.value(r, u"CALITATE").toString();
            members << m;
        }
    }

    // the application and its members, both or neither; the save check made again and the
    // numbers taken while the tables' write locks are held, so that another computer's
    // application saved meanwhile is seen, and the numbers are in the tables before another
    // program takes any
    dbf::Transaction tx(ctx.folders.data, insertActionText(a));
    tx.table(cereri);
    const QString oameni = ctx.tablePath(QStringLiteral("Oameni"));
    if (passed) tx.table(oameni); // the check reads the members too
    checkAgain(ctx, passed);
    Counters counters = ctx.counters();
    a.nrcrt = counters.next(Counters::kNrCrt);
    // The members keep the numbers they got as they were typed, unless one is no longer above
    // every number of Oameni.dbf: a start on another computer meanwhile re-based the counters on
    // the tables, which did not hold these yet, and that computer gave them again.
    qint64 renumberFrom = 0;
    if (!members.isEmpty()) {
        tx.table(oameni);
        qint64 lowest = members.first().nrom;
        for (const Member& m : members)
            lowest = qMin(lowest, m.nrom);
        if (lowest <= greatestNumber(oameni, Counters::kNrOm, NumberRows::WithDeleted))
            renumberFrom = counters.take(Counters::kNrOm, members.size());
    }
    const QVariantMap values = a.toValues();
    QStringList names, marks;
    QVariantList params;
    for (const ApplicationColumn& c : applicationColumns()) {
        names << c.field.name;
        marks << QStringLiteral("?");
        params << values.value(c.field.name);
    }
    ctx.db->exec(QStringLiteral("INSERT INTO Cereri (") + names.join(u',') + QStringLiteral(") VALUES (") +
                     marks.join(u',') + u')',
                 params);
    if (!members.isEmpty()) {
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            rows.append({renumberFrom > 0 ? renumberFrom + i : m.nrom, a.nrcrt, m.titular, m.cnp, m.venit,
                         m.calitate});
        }
        tx.table(oameni).appendRows(rows);
    }
    tx.commit();
    if (rowWritten) *rowWritten = true;
    if (withMembers) QFile::remove(scratchMembersPath);
    ctx.writeAction(insertActionText(a));
    return a.nrcrt;
}

bool updateApplication(const AppContext& ctx, const Application& typed, const QStringList& deleteFirst,
                       const PassedSaveCheck* passed) {
    // the row found, checked again and rewritten under the tables' write locks
    dbf::Transaction tx(ctx.folders.data, updateActionText(typed));
    tx.table(ctx.tablePath(QStringLiteral("Cereri")));
    if (passed) tx.table(ctx.tablePath(QStringLiteral("Oameni")));
    std::optional<Application> stored = loadApplication(*ctx.db, typed.nrcrt);
    if (!stored) return false;
    checkAgain(ctx, passed);
    Application a = withAmounts(cleanedApplication(typed), ctx.settings);
    a.lunacrt = stored->lunacrt;
    a.nrDisp = stored->nrDisp;
    a.dataDisp = stored->dataDisp;
    const QVariantMap values = a.toValues();
    requireFits(ctx.tablePath(QStringLiteral("Cereri")), values);
    deleteDocuments(deleteFirst);

    static const QStringList kept{QStringLiteral("NRCRT"), QStringLiteral("LUNACRT"),
                                  QStringLiteral("NR_DISP"), QStringLiteral("DATADISP")};
    QStringList sets;
    QVariantList params;
    for (const ApplicationColumn& c : applicationColumns()) {
        if (kept.contains(c.field.name)) continue;
        sets << c.field.name + QStringLiteral(" = ?");
        params << values.value(c.field.name);
    }
    params << a.nrcrt;
    ctx.db->exec(QStringLiteral("UPDATE Cereri SET ") + sets.join(u',') + QStringLiteral(" WHERE NRCRT = ?"),
                 params);
    tx.commit();
    ctx.writeAction(updateActionText(a));
    return true;
}

// For number 12 the forms looked for are C12.rtf, CS12.rtf and A12.rtf, and those found are listed
// in that order. The previous document is named by C and the CNP; a blank CNP is skipped, as it
// would lead to a search for C.rtf.
ApplicationDocuments existingDocuments(const QString& dataFolder, qint64 nrcrt, const QString& storedCnp) {
    ApplicationDocuments d;
    const QString n = QString::number(nrcrt);
    for (const QString& prefix : {QStringLiteral("C"), QStringLiteral("CS"), QStringLiteral("A")}) {
        const QString f = findFileNoCase(dataFolder, prefix + n + QStringLiteral(".rtf"));
        if (!f.isEmpty()) d.forms << f;
    }
    if (!storedCnp.trimmed().isEmpty())
        d.previous =
            findFileNoCase(dataFolder, QStringLiteral("C") + storedCnp.trimmed() + QStringLiteral(".rtf"));
    return d;
}

// The CNP is read from the table, so one that was changed on screen but not yet saved does not
// affect which document is found.
ApplicationDocuments existingDocuments(const AppContext& ctx, qint64 nrcrt) {
    const QString cnp =
        ctx.db->scalar(QStringLiteral("SELECT CNP FROM Cereri WHERE NRCRT = ? LIMIT 1"), {nrcrt}).toString();
    return existingDocuments(ctx.folders.data, nrcrt, cnp);
}

// Returns the paths that are still there afterwards. A file that was already gone is not a
// failure, which is why existence is tested after remove() fails.
QStringList deleteDocuments(const QStringList& paths) {
    QStringList left;
    for (const QString& p : paths)
        if (!QFile::remove(p) && QFileInfo::exists(p)) left << p;
    return left;
}

// Gives the NRCRT of an application of the month with SUMAE above zero, a filled FURNG and at
// least three rows in Oameni. When several qualify, the query does not fix which one is returned.
// Zero means that there is none or that the query failed; a caller cannot tell the two apart.
qint64 fullApplicationOf(sql::Database& db, int monthCode) {
    try {
        return db
            .scalar(
                QStringLiteral("SELECT c.NRCRT FROM Cereri c WHERE c.LUNACRT = ? AND c.SUMAE > 0 AND "
                               "c.FURNG <> '' AND (SELECT COUNT(*) FROM Oameni o WHERE o.NRCRT = c.NRCRT) "
                               ">= 3 LIMIT 1"),
                {monthCode})
            .toLongLong();
    } catch (const Error&) {
        return 0;
    }
}

} // namespace fx
