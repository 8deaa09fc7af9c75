/*
 * Reads and writes household members as rows of a table chosen by name, so the same calls serve
 * Oameni and an attached scratch table. Typed values pass through cleanedMember before addMember
 * or changeMember stores them, and table names pass through quoted before they enter a statement.
 * A scratch table must come from attachScratchMembers first, since the name it returns is what the
 * other calls take. countHousehold and proposedMember work on values in memory alone.
 */
#include "register/Members.h"

#include "base/Cp1250.h"
#include "base/TextTools.h"
#include "register/InputChecks.h"
#include "store/CoreTables.h"
#include "store/Counters.h"
#include "store/sql/Database.h"

#include <QFileInfo>

#include <cmath>

namespace fx {

namespace {

// Table names come from this program (Oameni, or the scratch table's name), never from the clerk;
// anything else is refused so that nothing but a name reaches a statement.
QString quoted(const QString& table) {
    // Letters, digits and the underscore leave no quote mark in the name, so it needs no escaping
    // below.
    for (QChar c : table)
        if (!(c.isLetterOrNumber() || c == u'_'))
            throw sql::Error(1, QStringLiteral("not a table name: ") + table);
    return u'"' + table + u'"';
}

double twoDecimals(double v) {
    return std::round(v * 100.0) / 100.0;
}

} // namespace

const QStringList& memberRoles() {
    // proposedMember takes the first entry as its default, so the order matters beyond the list
    // display.
    static const QStringList roles{QStringLiteral("beneficiar"), QStringLiteral("partener"),
                                   QStringLiteral("adult"), QStringLiteral("copil")};
    return roles;
}

// Works on its own copy; nrom and nrcrt pass through untouched.
Member cleanedMember(Member m) {
    m.titular = cp1250::foldCommaBelow(cleanText(m.titular).toUpper());
    m.cnp = m.cnp.trimmed();
    m.venit = twoDecimals(m.venit);
    m.calitate = m.calitate.trimmed();
    return m;
}

QString attachScratchMembers(sql::Database& db, const QString& path) {
    createMembersTable(path);
    QString name = QFileInfo(path).completeBaseName();
    // Reduces the file name to characters that quoted accepts: FOm-12.dbf becomes Scratch_FOm_12.
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == u'_')) c = u'_';
    name = QStringLiteral("Scratch_") + name;
    db.attach(name, path);
    return name;
}

QList<Member> membersOf(sql::Database& db, const QString& table, qint64 nrcrt) {
    QList<Member> out;
    db.forEach(QStringLiteral("SELECT NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE FROM ") + quoted(table) +
                   QStringLiteral(" WHERE NRCRT = ? ORDER BY NROM"),
               {nrcrt}, [&](const sql::Row& r) {
                   Member m;
                   m.nrom = r.value(0).toLongLong();
                   m.nrcrt = r.value(1).toLongLong();
                   m.titular = r.value(2).toString();
                   m.cnp = r.value(3).toString();
                   m.venit = r.value(4).toDouble();
                   m.calitate = r.value(5).toString();
                   out << m;
                   return true;
               });
    return out;
}

qint64 addMember(sql::Database& db, const QString& table, Counters& counters, qint64 nrcrt,
                 const Member& typed) {
    const Member m = cleanedMember(typed);
    // The insert runs inside nextRow, which hands it the number; the nrom and nrcrt held in typed
    // are ignored.
    return counters.nextRow(Counters::kNrOm, db.attachedPath(table), [&](qint64 nrom) {
        db.exec(QStringLiteral("INSERT INTO ") + quoted(table) +
                    QStringLiteral(" (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?, ?, ?, ?, ?, ?)"),
                {nrom, nrcrt, m.titular, m.cnp, m.venit, m.calitate});
    });
}

bool changeMember(sql::Database& db, const QString& table, qint64 nrom, const Member& typed) {
    const Member m = cleanedMember(typed);
    // NRCRT is not set, so a change cannot move a member to another application.
    return db.exec(QStringLiteral("UPDATE ") + quoted(table) +
                       QStringLiteral(" SET TITULAR = ?, CNP = ?, VENIT = ?, CALITATE = ? WHERE NROM = ?"),
                   {m.titular, m.cnp, m.venit, m.calitate, nrom}) > 0;
}

bool deleteMember(sql::Database& db, const QString& table, qint64 nrom) {
    return db.exec(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE NROM = ?"),
                   {nrom}) > 0;
}

qint64 deleteMembersOf(sql::Database& db, const QString& table, qint64 nrcrt) {
    return db.exec(QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE NRCRT = ?"),
                   {nrcrt});
}

int copyMembers(sql::Database& db, qint64 fromNrcrt, const QString& table, qint64 toNrcrt,
                Counters& counters) {
    // Read in full before the deletion, so the copy holds even if source and target are the same
    // rows.
    const QList<Member> earlier = membersOf(db, QStringLiteral("Oameni"), fromNrcrt);
    deleteMembersOf(db, table, toNrcrt);
    for (const Member& m : earlier)
        addMember(db, table, counters, toNrcrt, m);
    return int(earlier.size());
}

std::optional<MemberClash> memberCodeInUse(sql::Database& db, int monthCode, const QString& cnp,
                                           qint64 exceptNrom) {
    std::optional<MemberClash> clash;
    // The code is trimmed like the stored ones, and one hit is enough, hence LIMIT 1.
    db.forEach(
        QStringLiteral("SELECT c.NR_CERE, c.DATACERE FROM Oameni o CROSS JOIN Cereri c ON c.NRCRT = o.NRCRT "
                       "WHERE o.CNP = ? AND c.LUNACRT = ? AND o.NROM <> ? LIMIT 1"),
        {cnp.trimmed(), monthCode, exceptNrom}, [&](const sql::Row& r) {
            clash =
                MemberClash{r.value(0).toLongLong(), QDate::fromString(r.value(1).toString(), Qt::ISODate)};
            return false;
        });
    return clash;
}

QString memberClashText(const MemberClash& c) {
    return QStringLiteral("CNP existent la Membru, cererea nr.") + QString::number(c.nrCere) + u'/' +
           c.dataCere.toString(QStringLiteral("dd.MM.yyyy"));
}

HouseholdCount countHousehold(const QList<Member>& members, const QDate& applicationDate) {
    HouseholdCount c;
    qint64 tenThousandths = 0;
    // 216 months are 18 years and 168 are 14. For an application of 05.01.2026 the bounds are
    // 05.01.2008 and 05.01.2012: born 04.01.2008 is an adult, 05.01.2008 and 05.01.2012 count in
    // copii18, 06.01.2012 in copii14.
    const QDate adultBefore = applicationDate.addMonths(-216);
    const QDate olderChildUpTo = applicationDate.addMonths(-168);
    for (const Member& m : members) {
        ++c.members;
        // Added as integers, so that many small fractions cannot drift as doubles would.
        tenThousandths += std::llround(m.venit * 10000.0);
        const QDate born = cnpBirthDate(m.cnp);
        // Without a valid date on both sides no age can be told, so the member stays an adult;
        // digits that form no real date give 1900 and end the same way.
        if (!born.isValid() || !applicationDate.isValid() || born < adultBefore) continue;
        if (born <= olderChildUpTo)
            ++c.copii18;
        else
            ++c.copii14;
    }
    c.income = double(tenThousandths) / 10000.0;
    return c;
}

Member proposedMember(const QString& applicantName, const QString& applicantCnp, bool listIsEmpty) {
    Member m;
    m.calitate = memberRoles().first();
    const QString name = cleanText(applicantName);
    if (listIsEmpty) {
        m.titular = name;
        m.cnp = applicantCnp;
    } else {
        const qsizetype blank = name.indexOf(u' ');
        // POP ION has its blank at 3, so left(4) gives POP with the blank kept.
        m.titular = blank < 0 ? QString() : name.left(blank + 1);
    }
    return m;
}

} // namespace fx
