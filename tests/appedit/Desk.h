#pragma once
// The clerk's desk for the tests: a program folder with an empty data set (the three core tables
// and Fornixa.set) in a temporary folder, an AppContext over it with a fixed clock, the working
// month 01.2026 and the scripted Prompts; and a few ways of putting applications on it.

#include "context/AppContext.h"
#include "register/Application.h"
#include "register/Members.h"
#include "store/CoreTables.h"
#include "store/Counters.h"
#include "store/DataSetGenerator.h"
#include "store/ProgramFolders.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace fx::test {

// A valid personal code of someone born on that day.
inline QString cnpBorn(int year, int month, int day, int serial = 1, bool male = true) {
    return DataSetGenerator::cnp(year, month, day, male, 12, serial);
}

class Desk {
public:
    // demo: the made-up data set of a commune (two working months, 12.2026 in use) instead of
    // empty tables.
    explicit Desk(const QString& workingMonth = QStringLiteral("01.2026"), bool demo = false)
        : t(dir.path(), prompts,
            {.tables = demo ? TestContext::Tables::Demo : TestContext::Tables::Empty,
             .workingMonth = demo ? QString() : workingMonth,
             .now = QDateTime(QDate(2026, 1, 15), QTime(10, 30)),
             .operatorText = QStringLiteral("BIROU - test")}),
          ctx(t.ctx), program(ctx.folders.program), data(ctx.folders.data) {}

    Counters counters() const { return ctx.counters(); }

    // A complete application of the working month that passes every check.
    Application sample(const QString& cnp, qint64 nrCere) const {
        Application a;
        a.lunadec = 2025 * 12 + 10;
        a.subsemn = QStringLiteral("POPESCU ION");
        a.cnp = cnp;
        a.localit = QStringLiteral("SATU MIC");
        a.adresa = QStringLiteral("STR. MORII NR. 3");
        a.nrMembri = 2;
        a.tvenit = 640;
        a.cuajut = true;
        a.titg = a.subsemn;
        a.cnpg = cnp;
        a.furng = QStringLiteral("GAZ EST SA");
        a.codclg = QStringLiteral("CL-1001");
        a.podg = QStringLiteral("POD-77");
        a.sumag = ctx.settings.indG;
        a.nrLuni = 5;
        a.nrCere = nrCere;
        a.dataCere = QDate(2026, 1, 10);
        a.statut = QStringLiteral("APROBAT");
        a.stciv = QStringLiteral("C");
        a.sitscol = QStringLiteral("M");
        return a;
    }

    // Inserts an application with its members as the list would after the window saved;
    // returns its NRCRT. monthCode (when given) is written over the working month afterwards.
    qint64 put(const Application& a, const QList<Member>& members = {}, int monthCode = 0) {
        const QString scratch =
            scratchFile(ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
        const QString table = attachScratchMembers(*ctx.db, scratch);
        Counters c = counters();
        for (const Member& m : members)
            addMember(*ctx.db, table, c, kNewApplication, m);
        ctx.db->detach(table);
        const qint64 nrcrt = insertApplication(ctx, a, scratch);
        if (monthCode)
            ctx.db->exec(QStringLiteral("UPDATE Cereri SET LUNACRT = ? WHERE NRCRT = ?"), {monthCode, nrcrt});
        return nrcrt;
    }

    qint64 count(const QString& sql, const QVariantList& params = {}) const {
        return ctx.db->scalar(sql, params).toLongLong();
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TestContext t;
    AppContext& ctx;
    QString program, data;
};

inline Member member(const QString& name, const QString& cnp, double venit, const QString& role) {
    Member m;
    m.titular = name;
    m.cnp = cnp;
    m.venit = venit;
    m.calitate = role;
    return m;
}

} // namespace fx::test
