#pragma once
// A small data set in a temporary folder with a context over it, for the application list's
// tests: the core tables, a working month, counters past the rows written, and the scripted
// Prompts.

#include "base/Months.h"
#include "context/AppContext.h"
#include "store/CoreTables.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/sql/Database.h"
#include "support/Files.h"
#include "support/OutsideProgram.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace fx::test {

struct Person {
    QString name;
    QString cnp{};
    QString role = QStringLiteral("beneficiar");
    double income = 0;
};

struct App {
    QString month = QStringLiteral("12.2026"); // LUNACRT
    QString name{};                            // SUBSEMN
    QString cnp{};
    QString statut = QStringLiteral("APROBAT");
    int nrLuni = 3;
    double cuantum = 100;
    bool cuajut = true;
    qint64 nrCere = 0; // 0: the same as NRCRT
    QDate dataCere = QDate(2026, 11, 5);
    QList<Person> members{}; // empty: the applicant alone
};

class ListFixture {
public:
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TestContext t;
    AppContext& ctx;

    explicit ListFixture(const QString& workingMonth = QStringLiteral("12.2026"))
        : t(dir.path(), prompts,
            {.programFolder = {},
             .tables = TestContext::Tables::Empty,
             .workingMonth = workingMonth,
             .now = QDateTime(QDate(2026, 12, 20), QTime(10, 30)),
             .operatorText = QStringLiteral("PC1 - clerk")}),
          ctx(t.ctx) {}

    QString table(const char* name) const { return ctx.tablePath(QString::fromLatin1(name)); }

    // Appends the application with its members (the applicant alone when none are given); the
    // counters move past the numbers used. Returns its NRCRT.
    qint64 add(const App& a) {
        const qint64 nrcrt = ++lastNrcrt_;
        dbf::DbfTable cereri = dbf::DbfTable::open(table("Cereri"), dbf::DbfTable::Mode::ReadWrite);
        const int code = monthCode(a.month);
        QVariantMap row{{QStringLiteral("NRCRT"), nrcrt},
                        {QStringLiteral("LUNADEC"), code - 1},
                        {QStringLiteral("LUNACRT"), code},
                        {QStringLiteral("SUBSEMN"), a.name},
                        {QStringLiteral("CNP"), a.cnp},
                        {QStringLiteral("LOCALIT"), QStringLiteral("PADURENI")},
                        {QStringLiteral("NR_MEMBRI"), qMax(1, int(a.members.size()))},
                        {QStringLiteral("CUAJUT"), a.cuajut ? QStringLiteral("X") : QString()},
                        {QStringLiteral("CUANTUM"), a.cuantum},
                        {QStringLiteral("NR_LUNI"), a.nrLuni},
                        {QStringLiteral("TOTAL"), a.cuantum * a.nrLuni},
                        {QStringLiteral("NR_CERE"), a.nrCere ? a.nrCere : nrcrt},
                        {QStringLiteral("DATACERE"), a.dataCere},
                        {QStringLiteral("STATUT"), a.statut}};
        cereri.append(row);
        dbf::DbfTable oameni = dbf::DbfTable::open(table("Oameni"), dbf::DbfTable::Mode::ReadWrite);
        const QList<Person> people = a.members.isEmpty() ? QList<Person>{{a.name, a.cnp}} : a.members;
        for (const Person& p : people)
            oameni.append(QVariantList{++lastNrom_, nrcrt, p.name, p.cnp, p.income, p.role});
        Counters c = ctx.counters();
        c.set(Counters::kNrCrt, lastNrcrt_ + 1);
        c.set(Counters::kNrOm, lastNrom_ + 1);
        return nrcrt;
    }
    // A member row of no application.
    void addOrphan(qint64 nrcrt, const QString& name) {
        dbf::DbfTable oameni = dbf::DbfTable::open(table("Oameni"), dbf::DbfTable::Mode::ReadWrite);
        oameni.append(QVariantList{++lastNrom_, nrcrt, name, QStringLiteral("1900101000001"), 0,
                                   QStringLiteral("adult")});
        ctx.counters().set(Counters::kNrOm, lastNrom_ + 1);
    }

    sql::Result query(const QString& sql, const QVariantList& params = {}) {
        return ctx.db->query(sql, params);
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return ctx.db->scalar(sql, params);
    }
    qint64 count(const QString& where, const QVariantList& params = {},
                 const QString& from = QStringLiteral("Cereri")) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + from + QStringLiteral(" WHERE ") + where,
                      params)
            .toLongLong();
    }
    // The action log's texts, oldest first.
    QStringList actions() {
        QStringList out;
        for (const QVariantList& r : query(QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG")).rows)
            out << r[0].toString();
        return out;
    }
    QStringList scratchFiles() const {
        return QDir(ctx.folders.scratchRoot + QStringLiteral("/TmpFornixa")).entryList(QDir::Files);
    }

private:
    qint64 lastNrcrt_ = 0;
    qint64 lastNrom_ = 0;
};

// The live rows of a dBase table as python3-dbf reads them: a list of lists of text (numbers as
// Python prints them, blanks stripped). Fails the test when Python or its module fails.
inline QJsonArray readWithPythonDbf(const QString& path) {
    static const char* code = R"PY(
import dbf, json, sys
t = dbf.Table(sys.argv[1], codepage='cp1250')
t.open(dbf.READ_ONLY)
rows = []
for r in t:
    if dbf.is_deleted(r):
        continue
    rows.append([str(v).strip() if v is not None else '' for v in r])
t.close()
print(json.dumps(rows))
)PY";
    QProcess p;
    fx::test::startOutside(p, qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
                           {QStringLiteral("-c"), QString::fromLatin1(code), path});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    [&] { QVERIFY2(ok, qPrintable(QString::fromUtf8(p.readAllStandardError()))); }();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

} // namespace fx::test
