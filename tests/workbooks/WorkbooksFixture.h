/*
 * Builds the data folder of a small town hall in a temporary directory and hands tests an
 * AppContext opened on it. The constructor writes tables and templates, reopens the context, fixes
 * clock, month and settings, then inserts the households. Each application goes through add(),
 * whose returned number ties member() rows to it. The private helpers fill a map of columns step
 * by step before it is inserted, so a household is a base record plus the aid, gas and power parts
 * it needs. Tests may afterwards change the rows with set() or add more, and write their files
 * under out().
 */
#pragma once
// A town hall of eight households in the working month 11.2023, made by hand so that each report's
// rows can be worked out on paper: every status, heating aid with and without the mark CUAJUT,
// each supplement, two gas suppliers, an electricity-only supplier, a supplier whose name a folder
// cannot hold, a name in Ş, one in G, a comma and quotes in an address, a household without
// members, an application of the month before. Clock: 20.11.2023.

#include "base/Months.h"
#include "context/AppContext.h"
#include "store/CoreTables.h"
#include "store/Templates.h"
#include "support/InsertRow.h"
#include "support/TestContext.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace fx::test {

// Months are counted as year * 12 + (month - 1), so November 2023 is 24276 + 10 = 24286.
// Subtracting 1 gives the month before, also across a new year.
inline constexpr int kMonth = 2023 * 12 + 10; // 11.2023

class WorkbooksFixture {
public:
    // The order matters: tables and templates have to be on disk before reopen(), so that the
    // context opens on a complete folder. Settings and households come after it, because they go
    // into the reopened context and database.
    explicit WorkbooksFixture(Prompts& prompts) : t(dir.path(), prompts), ctx(t.ctx) {
        ensureCoreTables(ctx.folders.data);
        writeMissingTemplates(ctx.folders.program, ctx.folders.data);
        t.reopen();
        // A fixed clock keeps whatever is derived from the current time equal on every day the
        // tests run.
        ctx.now = [] { return QDateTime(QDate(2023, 11, 20), QTime(10, 0)); };
        ctx.setWorkingMonth(monthText(kMonth));
        SettingsRecord& s = ctx.settings;
        s.uat = QStringLiteral("Orasul");
        s.localit = QStringLiteral("TARGU OCNA");
        s.tipLocalitate = 1;
        s.codFiscal = QStringLiteral("4353711");
        s.judet = SettingsRecord::kBacau;
        s.codJud = QStringLiteral("4");
        s.primar = QStringLiteral("ION PRIMARU");
        s.secretar = QStringLiteral("ANA SECRETARU");
        // Emptied explicitly, as is the director below, so the expected files do not depend on
        // what the settings held before.
        s.contabil.clear();
        s.intocmit = QStringLiteral("IOANA INTOCMITU");
        s.director.clear();
        addHouseholds();
    }

    // Creates the folder if needed; mkpath() also succeeds when it exists, so repeated calls are
    // fine. With a name it returns the path below the folder, without creating that file.
    QString out(const QString& name = {}) const {
        const QString folder = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
    }

    // One application; columns not given stay blank.
    qint64 add(QVariantMap v, int month = kMonth) {
        // Numbers run from 1 in the order of insertion: POPESCU is 1, ENACHE 8, the October
        // application 9. The map is a copy, so the caller's is left unchanged, and an NRCRT or
        // month already in it is replaced.
        v.insert(QStringLiteral("NRCRT"), ++lastNrcrt_);
        v.insert(QStringLiteral("LUNACRT"), month);
        v.insert(QStringLiteral("LUNADEC"), month);
        insert(QStringLiteral("Cereri"), v);
        return lastNrcrt_;
    }
    // nrcrt has to be the number returned by add() for the household. Members take their own
    // numbers from a second counter that runs on across households.
    void member(qint64 nrcrt, const QString& name, const QString& cnp, const QString& role, double income) {
        insertMember(*ctx.db, ++lastNrom_, nrcrt, name, cnp, role, income);
    }
    void insert(const QString& table, const QVariantMap& values) { insertRow(*ctx.db, table, values); }
    // The column name is pasted into the statement, since SQL cannot bind a name; pass a literal
    // column of Cereri. Value and applicant are bound. The update reaches every row with that
    // name, so for "POPESCU ION VASILE" it changes both the November and the October application.
    void set(const QString& name, const QString& column, const QVariant& value) {
        ctx.db->exec(QStringLiteral("UPDATE Cereri SET %1 = ? WHERE SUBSEMN = ?").arg(column), {value, name});
    }

    // The declaration order is also the order of construction: t is built from dir's path and ctx
    // refers to a part of t, so these three must stay in this sequence. On destruction the context
    // goes first and the folder after it.
    QTemporaryDir dir;
    TestContext t;
    AppContext& ctx;

private:
    // Base record of an application. The date follows from the number, so request 1 is of 2.11 and
    // request 8 of 9.11. TVENIT is income times members: POPESCU's 850.5 * 3 = 2551.5. Name,
    // locality and address are decoded as UTF-8 because of letters such as Ş; the other texts are
    // plain ASCII.
    static QVariantMap household(const char* name, const char* cnp, const char* locality, const char* address,
                                 const char* status, int nrCere, int members, double income) {
        return {{QStringLiteral("SUBSEMN"), QString::fromUtf8(name)},
                {QStringLiteral("CNP"), QLatin1String(cnp)},
                {QStringLiteral("LOCALIT"), QString::fromUtf8(locality)},
                {QStringLiteral("ADRESA"), QString::fromUtf8(address)},
                {QStringLiteral("STATUT"), QLatin1String(status)},
                {QStringLiteral("NR_CERE"), nrCere},
                {QStringLiteral("DATACERE"), QDate(2023, 11, nrCere + 1)},
                {QStringLiteral("NR_MEMBRI"), members},
                {QStringLiteral("VENITM"), income},
                {QStringLiteral("TVENIT"), income * members},
                {QStringLiteral("STCIV"), QStringLiteral("02")},
                {QStringLiteral("SITSCOL"), QStringLiteral("04")},
                {QStringLiteral("NRCAM"), 2}};
    }
    // Sets the CUAJUT mark together with the amounts and the decision, so a household that must
    // lack the mark cannot use it. TOTAL is derived: 125 for 5 months gives 625.
    static void aid(QVariantMap& v, double cuantum, int months, const char* nrDisp, const QDate& date) {
        v.insert(QStringLiteral("CUAJUT"), QStringLiteral("X"));
        v.insert(QStringLiteral("CUANTUM"), cuantum);
        v.insert(QStringLiteral("NR_LUNI"), months);
        v.insert(QStringLiteral("TOTAL"), cuantum * months);
        v.insert(QStringLiteral("NR_DISP"), QLatin1String(nrDisp));
        v.insert(QStringLiteral("DATADISP"), date);
    }
    // Records just the contract. A gas supplement, SUMAG, is inserted separately, unlike in
    // power(), which takes its sum as a parameter.
    static void gas(QVariantMap& v, const char* supplier, const char* client, const char* place,
                    const char* holder) {
        v.insert(QStringLiteral("FURNG"), QString::fromUtf8(supplier));
        v.insert(QStringLiteral("CODCLG"), QLatin1String(client));
        v.insert(QStringLiteral("PODG"), QLatin1String(place));
        v.insert(QStringLiteral("TITG"), QString::fromUtf8(holder));
    }
    static void power(QVariantMap& v, const char* supplier, const char* client, const char* place,
                      const char* holder, double sum) {
        v.insert(QStringLiteral("FURNE"), QString::fromUtf8(supplier));
        v.insert(QStringLiteral("CODCLE"), QLatin1String(client));
        v.insert(QStringLiteral("PODE"), QLatin1String(place));
        v.insert(QStringLiteral("TITE"), QString::fromUtf8(holder));
        v.insert(QStringLiteral("SUMAE"), sum);
    }

    // The order of the add() calls sets the NRCRT numbers. A household added at the end leaves the
    // earlier numbers as they are, but may still change the expected files of the reports.
    void addHouseholds() {
        const QDate decided(2023, 11, 15);
        QVariantMap popescu = household("POPESCU ION VASILE", "1070504429315", "TARGU OCNA",
                                        "Str. Pacii nr. 3", "APROBAT", 1, 3, 850.5);
        aid(popescu, 125, 5, "101", decided);
        gas(popescu, "E.ON ENERGIE ROMANIA SA", "1001", "DEG01", "POPESCU ION VASILE");
        power(popescu, "E.ON ENERGIE ROMANIA SA", "E1", "RO01", "POPESCU", 30);
        // The gas supplement, next to the 30 for electricity, both with the same supplier; that is
        // why this supplier's folder holds annexes 2, 15 and 16.
        popescu.insert(QStringLiteral("SUMAG"), 10);
        const qint64 p = add(popescu);
        member(p, QStringLiteral("POPESCU ION VASILE"), QStringLiteral("1070504429315"),
               QStringLiteral("beneficiar"), 1500);
        // The incomes 1500 + 1051.5 + 0 add up to 2551.5, the TVENIT that household() works out
        // from 850.5 for three persons.
        member(p, QStringLiteral("POPESCU MARIA"), QStringLiteral("2700116065277"),
               QStringLiteral("partener"), 1051.5);
        member(p, QStringLiteral("POPESCU ANDREI"), QStringLiteral("5231118400010"), QStringLiteral("copil"),
               0);

        // The comma and the quotes in the address make a CSV writer quote the field and double the
        // quotes inside it.
        QVariantMap ciobanu = household("CIOBANU MARIA", "2700116065277", "POIANA",
                                        "Str. Mare, nr. 7 \"bis\"", "APROBAT", 2, 1, 0);
        aid(ciobanu, 250, 5, "101", decided);
        gas(ciobanu, "ENGIE ROMANIA SA", "2002", "DEG02", "CIOBANU MARIA");
        ciobanu.insert(QStringLiteral("SUMAL"), 20);
        add(ciobanu);

        QVariantMap florea = household("FLOREA DAN", "1920822296090", "TARGU OCNA", "Str. Lunca nr. 9",
                                       "MODIFICAT", 3, 2, 700);
        // Carries the mark with amount and months both 0, so TOTAL is 0 as well: a row that has
        // CUAJUT but no money except its supplement of 10.40. Its decision is 7, of the following
        // day.
        aid(florea, 0, 0, "7", QDate(2023, 11, 16));
        florea.insert(QStringLiteral("SUMAL"), 10.40);
        gas(florea, "ENGIE ROMANIA SA", "2003", "DEG03", "FLOREA");
        florea.insert(QStringLiteral("CUMODIF"), QStringLiteral("X"));
        const qint64 f = add(florea);
        member(f, QStringLiteral("FLOREA DAN"), QStringLiteral("1920822296090"), QStringLiteral("beneficiar"),
               900);

        QVariantMap gheorghe =
            household("GHEORGHE ANA", "2850315120013", "TARGU OCNA", "Str. Noua nr. 1", "APROBAT", 4, 2, 300);
        aid(gheorghe, 225, 5, "101", decided);
        gas(gheorghe, "ENGIE ROMANIA SA", "2004", "DEG04", "GHEORGHE ANA");
        // With CIOBANU's 20 and FLOREA's 10.40 the supplements paid through the treasury come to
        // 50.95.
        gheorghe.insert(QStringLiteral("SUMAL"), 20.55);
        const qint64 g = add(gheorghe);
        member(g, QStringLiteral("GHEORGHE ANA"), QStringLiteral("2850315120013"),
               QStringLiteral("beneficiar"), 600);

        QVariantMap stefan =
            household("ŞTEFAN ELENA", "6010224700019", "POIANA", "Str. Lacului nr. 2", "APROBAT", 5, 1, 1200);
        // The decision is inserted by hand because aid() would also set the mark and an amount,
        // and this household has neither.
        stefan.insert(QStringLiteral("NR_DISP"), QStringLiteral("101"));
        stefan.insert(QStringLiteral("DATADISP"), decided);
        power(stefan, "ENEL ENERGIE SA", "E5", "RO05", "ŞTEFAN ELENA", 30);
        stefan.insert(QStringLiteral("SUMAT"), 10);
        stefan.insert(QStringLiteral("CODCLT"), QStringLiteral("T9"));
        add(stefan);

        QVariantMap dumitru =
            household("DUMITRU ION", "1790917411179", "TARGU OCNA", "Str. Veche nr. 4", "INCETAT", 6, 1, 100);
        aid(dumitru, 100, 5, "90", decided);
        // A supplement and a marked aid that the status INCETAT has to keep out of the payments;
        // the payment table has three records without this one.
        dumitru.insert(QStringLiteral("SUMAL"), 20);
        gas(dumitru, "ENGIE ROMANIA SA", "2006", "DEG06", "DUMITRU ION");
        add(dumitru);

        // Has the base record alone: no decision, supplier or amount, so those columns stay blank.
        QVariantMap bratu =
            household("BRATU VASILE", "1851231400018", "POIANA", "Str. Morii nr. 8", "RESPINS", 7, 1, 3000);
        add(bratu);

        QVariantMap enache = household("ENACHE GEORGE", "5010101701235", "TARGU OCNA", "Str. Scurta nr. 5",
                                       "APROBAT", 8, 4, 1100);
        // Amount, months and total (100 * 3 = 300) are inserted without aid(), so there is neither
        // a mark nor a decision number.
        enache.insert(QStringLiteral("CUANTUM"), 100);
        enache.insert(QStringLiteral("NR_LUNI"), 3);
        enache.insert(QStringLiteral("TOTAL"), 300);
        // Holds '/' and ':' and ends in a dot, so it cannot serve as a folder name unchanged on
        // every platform.
        gas(enache, "FURNIZOR/TEST: SRL.", "3008", "DEG08", "ENACHE");
        add(enache);

        // the month before: in the decision table, in no report of this month
        QVariantMap old = household("POPESCU ION VASILE", "1070504429315", "TARGU OCNA", "Str. Pacii nr. 3",
                                    "APROBAT", 1, 3, 850.5);
        aid(old, 125, 5, "55", QDate(2023, 10, 10));
        gas(old, "E.ON ENERGIE ROMANIA SA", "1001", "DEG01", "POPESCU ION VASILE");
        // Stored as month 24285. Name, CNP and contract equal the November application's, so a
        // report that forgets to filter by month would show POPESCU twice.
        add(old, kMonth - 1);
    }

    qint64 lastNrcrt_ = 0;
    qint64 lastNrom_ = 0;
};

} // namespace fx::test
