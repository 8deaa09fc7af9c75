// bench_appedit: saving one new application on the large data set, as the add/modify window and
// the application list do it: the save check's queries (same applicant in the month, same
// registration number, applicant listed as a member elsewhere), the registration counter, and
// the insert with four members and the log row. Over the dBase tables, against the same
// statements on native SQLite tables holding the same rows (without and with indexes).
// Also: saving one member in the member dialog (its duplicate-code query and the insert).
//
//   bench_appedit --data DIR [--runs N]
// DIR holds Cereri.dbf, Oameni.dbf and Log.dbf (e.g. fornixa-gen --months 40 --per-month 5000 DIR);
// they are copied into a scratch folder first, so DIR itself is never changed.

#include "context/AppContext.h"
#include "register/Application.h"
#include "register/Members.h"
#include "register/SaveCheck.h"
#include "store/Counters.h"
#include "store/DataSetGenerator.h"
#include "store/ProgramFolders.h"
#include "store/sql/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace fx;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

Application newApplication(int i, const SettingsRecord& s) {
    Application a;
    a.lunadec = 2026 * 12 + 10;
    a.subsemn = QStringLiteral("BENCHMARK ION %1").arg(i);
    a.cnp = DataSetGenerator::cnp(1950 + i % 50, 1 + i % 12, 1 + i % 28, true, 40, 900 + i % 99);
    a.localit = QStringLiteral("PĂDURENI");
    a.adresa = QStringLiteral("STR. MORII NR. %1").arg(i);
    a.nrMembri = 4;
    a.tvenit = 1200;
    a.cuajut = true;
    a.titg = a.subsemn;
    a.cnpg = a.cnp;
    a.furng = QStringLiteral("ENGIE ROMANIA SA");
    a.codclg = QStringLiteral("CL%1").arg(i);
    a.podg = QStringLiteral("POD%1").arg(i);
    a.sumag = s.indG;
    a.nrLuni = 5;
    a.nrCere = 900000 + i;
    a.dataCere = QDate(2026, 12, 1);
    a.statut = QStringLiteral("APROBAT");
    a.stciv = QStringLiteral("C");
    a.sitscol = QStringLiteral("M");
    return a;
}

QList<Member> household(const Application& a, int i) {
    QList<Member> ms;
    const QStringList roles{"beneficiar", "partener", "copil", "copil"};
    for (int k = 0; k < 4; ++k) {
        Member m;
        m.titular = QStringLiteral("BENCHMARK %1 %2").arg(i).arg(k);
        m.cnp = k == 0 ? a.cnp : DataSetGenerator::cnp(1980 + k * 8, 2 + k, 3 + k, k % 2, 41, 100 + i % 800);
        m.venit = k < 2 ? 600 : 0;
        m.calitate = roles[k];
        ms << m;
    }
    return ms;
}

// The save check's queries as the window runs them; true when all passed.
bool saveCheck(sql::Database& db, const Application& a, int month, const SettingsRecord& s) {
    SaveCheckInput in;
    in.app = a;
    in.anulDec = a.lunadec / 12;
    in.supG = true;
    in.workingMonthCode = month;
    if (firstInputRefusal(in)) return false;
    if (applicantInMonth(db, month, a.cnp, kNewApplication)) return false;
    if (registrationNumberInMonth(db, month, a.nrCere, kNewApplication)) return false;
    if (applicantAsMember(db, month, a.cnp)) return false;
    return !outsideBrackets(a, s);
}

// The statements of the insert on native tables: the row, the members and the log row.
void nativeInsert(sql::Database& db, const Application& typed, const QList<Member>& ms, qint64 nrcrt,
                  qint64 nrom, qint64 idlog, int month, const SettingsRecord& s) {
    Application a = withAmounts(cleanedApplication(typed), s);
    a.nrcrt = nrcrt;
    a.lunacrt = month;
    const QVariantMap v = a.toValues();
    QStringList names, marks;
    QVariantList params;
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO Cereri (") + names.join(u',') + QStringLiteral(") VALUES (") +
                marks.join(u',') + u')',
            params);
    for (const Member& m : ms)
        db.exec(
            QStringLiteral(
                "INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?, ?, ?, ?, ?, ?)"),
            {nrom++, nrcrt, m.titular, m.cnp, m.venit, m.calitate});
    db.exec(QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?, ?, ?, ?, ?)"),
            {idlog, QDate(2026, 12, 1), QStringLiteral("10:00:00"), insertActionText(a),
             QStringLiteral("BENCH")});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString source;
    int runs = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--data" && i + 1 < args.size())
            source = args[++i];
        else if (args[i] == u"--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
    }
    if (source.isEmpty()) {
        std::fprintf(stderr, "usage: bench_appedit --data DIR [--runs N]\n");
        return 2;
    }

    QTemporaryDir work;
    const QString program = work.path() + QStringLiteral("/prog");
    const QString data = program + QStringLiteral("/Data");
    QDir().mkpath(data);
    for (const QString t : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
        if (!QFile::copy(QDir(source).filePath(t), data + u'/' + t)) {
            std::fprintf(stderr, "cannot copy %s from %s\n", qPrintable(t), qPrintable(source));
            return 1;
        }

    AppContext ctx;
    ctx.folders.program = program;
    ctx.folders.data = data;
    ctx.folders.localData = data;
    ctx.folders.scratchRoot = program + QStringLiteral("/Temp");
    ctx.folders.machine = work.path();
    ctx.files = SettingsFiles(work.path(), data, program);
    ctx.db = std::make_unique<sql::Database>();
    ctx.db->attachFolder(data);
    ctx.operatorText = QStringLiteral("BENCH - bench");
    ctx.setWorkingMonth(QStringLiteral("12.2026"));
    ctx.dataStore().rebaseCounters();
    const int month = ctx.workingMonthCode();
    const qint64 rows = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong();
    const qint64 members = ctx.db->scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni")).toLongLong();
    std::printf("data set: %lld applications, %lld members; working month %s\n", rows, members,
                qPrintable(ctx.workingMonth()));

    // ---- over the dBase tables
    std::vector<double> save, check, member;
    for (int i = 0; i < runs; ++i) {
        const Application a = newApplication(i, ctx.settings);
        const QList<Member> ms = household(a, i);
        const QString scratch =
            scratchFile(ctx.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
        const QString table = attachScratchMembers(*ctx.db, scratch);
        Counters counters = ctx.counters();
        for (int k = 0; k < ms.size(); ++k) {
            QElapsedTimer t;
            t.start();
            if (memberCodeInUse(*ctx.db, month, ms[k].cnp)) std::printf("member code in use?\n");
            addMember(*ctx.db, table, counters, kNewApplication, ms[k]);
            if (k == 1) member.push_back(msSince(t));
        }
        ctx.db->detach(table);

        QElapsedTimer t;
        t.start();
        if (!saveCheck(*ctx.db, a, month, ctx.settings)) {
            std::fprintf(stderr, "the save check refused run %d\n", i);
            return 1;
        }
        check.push_back(msSince(t));
        ctx.counters().set(Counters::kNrCere, a.nrCere + 1);
        insertApplication(ctx, a, scratch);
        save.push_back(msSince(t));
    }
    std::printf("dBase tables:  save one application: median %.1f ms (check %.1f ms, slowest %.1f ms); "
                "save one member: median %.1f ms\n",
                median(save), median(check), *std::max_element(save.begin(), save.end()), median(member));

    // ---- the same rows in native SQLite tables
    sql::Database native;
    for (const QString t : {"Cereri", "Oameni", "Log"}) {
        native.attach(t + QStringLiteral("D"), ctx.tablePath(t));
        native.exec(QStringLiteral("CREATE TABLE main.") + t + QStringLiteral(" AS SELECT * FROM ") + t +
                    QStringLiteral("D"));
        native.detach(t + QStringLiteral("D"));
    }
    auto runNative = [&](const char* label, int offset) {
        std::vector<double> nsave, ncheck, nmember;
        qint64 nrcrt = 10'000'000 + offset, nrom = 20'000'000 + offset * 10, idlog = 30'000'000 + offset;
        for (int i = 0; i < runs; ++i) {
            const Application a = newApplication(offset + i, ctx.settings);
            const QList<Member> ms = household(a, offset + i);
            QElapsedTimer m;
            m.start();
            native.scalar(
                QStringLiteral(
                    "SELECT c.NR_CERE, c.DATACERE FROM Oameni o CROSS JOIN Cereri c ON c.NRCRT = o.NRCRT "
                    "WHERE o.CNP = ? AND c.LUNACRT = ? AND o.NROM <> ? LIMIT 1"),
                {ms[1].cnp, month, 0});
            nmember.push_back(msSince(m));
            QElapsedTimer t;
            t.start();
            if (!saveCheck(native, a, month, ctx.settings)) {
                std::fprintf(stderr, "the save check refused native run %d\n", i);
                std::exit(1);
            }
            ncheck.push_back(msSince(t));
            nativeInsert(native, a, ms, nrcrt++, nrom, idlog++, month, ctx.settings);
            nrom += 4;
            nsave.push_back(msSince(t));
        }
        std::printf("%s save one application: median %.2f ms (check %.2f ms); member check: median %.2f ms; "
                    "ratio dBase/native %.1f\n",
                    label, median(nsave), median(ncheck), median(nmember),
                    median(save) / std::max(median(nsave), 1e-6));
    };
    runNative("native SQLite, no index:", 1000);
    native.exec(QStringLiteral("CREATE INDEX c_cnp ON Cereri(CNP)"));
    native.exec(QStringLiteral("CREATE INDEX c_nrcere ON Cereri(NR_CERE)"));
    native.exec(QStringLiteral("CREATE INDEX c_nrcrt ON Cereri(NRCRT)"));
    native.exec(QStringLiteral("CREATE INDEX o_cnp ON Oameni(CNP)"));
    runNative("native SQLite, indexed: ", 2000);
    return 0;
}
