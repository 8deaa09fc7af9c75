#pragma once
// The household members of an application: rows of Oameni.dbf linked by NRCRT, or, while a new
// application is typed, rows of a scratch table with the same six columns and NRCRT = -2.
//
// Both live behind the program's SQL connection under a table name: "Oameni", or the name the
// scratch table was attached under (attachScratchMembers). Values from the clerk are bound.
//
//   const QString t = attachScratchMembers(db, scratchFile(root, "FOm", ".dbf"));
//   const qint64 nrom = addMember(db, t, counters, kNewApplication, {.titular = "POP ION", ...});
//   HouseholdCount c = countHousehold(membersOf(db, t, kNewApplication), dataCere);

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fx {

class Counters;

namespace sql {
class Database;
}

// NRCRT of the members of an application that is still being typed.
inline constexpr qint64 kNewApplication = -2;

// The roles, in the order the member dialog lists them.
const QStringList& memberRoles(); // "beneficiar", "partener", "adult", "copil"

struct Member {
    qint64 nrom = 0;  // NROM
    qint64 nrcrt = 0; // NRCRT
    QString titular;  // TITULAR, cleaned, capitals
    QString cnp;      // CNP
    double venit = 0; // VENIT
    QString calitate; // CALITATE: one of memberRoles()
    bool operator==(const Member&) const = default;
};

// The stored form of a typed member: the name cleaned and in capitals (Romanian letters
// included), the income with two decimals.
Member cleanedMember(Member m);

// Creates the scratch members table at path (six columns of Oameni.dbf) and attaches it to the
// connection; returns the table name it is known by there. Throws fx::dbf::Error /
// fx::sql::Error when it cannot be made.
QString attachScratchMembers(sql::Database& db, const QString& path);

// The members of application nrcrt in table, in NROM order.
QList<Member> membersOf(sql::Database& db, const QString& table, qint64 nrcrt);

// A new member row: NROM from its counter (taken under the write lock of Oameni.dbf when the row
// goes there: Counters::nextRow), NRCRT = nrcrt, the member's cleaned values. Returns the NROM.
qint64 addMember(sql::Database& db, const QString& table, Counters& counters, qint64 nrcrt, const Member& m);
// The row NROM = nrom gets the member's cleaned name, code, income and role; false when it is gone.
bool changeMember(sql::Database& db, const QString& table, qint64 nrom, const Member& m);
// Deletes the row NROM = nrom; false when it is gone.
bool deleteMember(sql::Database& db, const QString& table, qint64 nrom);
// Deletes every member of application nrcrt; returns how many.
qint64 deleteMembersOf(sql::Database& db, const QString& table, qint64 nrcrt);

// The members of application fromNrcrt of Oameni.dbf appended to table under toNrcrt, each with a
// new NROM; the members table is emptied of toNrcrt's rows first. Returns the members copied.
int copyMembers(sql::Database& db, qint64 fromNrcrt, const QString& table, qint64 toNrcrt,
                Counters& counters);

// A member of an application of the working month that already has this code.
struct MemberClash {
    qint64 nrCere = 0; // NR_CERE of its application
    QDate dataCere;    // DATACERE of its application
};
// The first member of Oameni.dbf with this CNP whose application (Cereri.dbf) belongs to the
// working month monthCode, leaving out the member exceptNrom (0: none).
std::optional<MemberClash> memberCodeInUse(sql::Database& db, int monthCode, const QString& cnp,
                                           qint64 exceptNrom = 0);
// The balloon: "CNP existent la Membru, cererea nr.12/05.01.2026".
QString memberClashText(const MemberClash& clash);

// The household as counted from its members.
struct HouseholdCount {
    int members = 0;   // NrMembri
    double income = 0; // VenitTotal: the incomes added with 4 decimals
    int copii14 = 0;   // children under 14 at the application date
    int copii18 = 0;   // children from 14 (exactly 14 included) up to 18 (exactly 18 included)
    bool operator==(const HouseholdCount&) const = default;
};
// A member born on or after the day 18 years before the application date is a child; a child
// born on or before the day 14 years before it counts in copii18, any other in copii14. A member
// whose code gives no birth date counts as an adult; the role plays no part.
HouseholdCount countHousehold(const QList<Member>& members, const QDate& applicationDate);

// What "Adauga membru" proposes: the first member of an empty list is the applicant (name and
// code); the next ones get the applicant's family name followed by a blank (up to and including
// the first blank; empty when the name has none) and no code. Income "0", role "beneficiar".
Member proposedMember(const QString& applicantName, const QString& applicantCnp, bool listIsEmpty);

} // namespace fx
