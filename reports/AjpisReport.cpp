/*
 * Writes the package of annexes for a period into one report folder. writeAjpisReport settles the
 * folder first, then reads the applications with SQL, sorts or counts them in memory and fills one
 * workbook after another, each through its own Annex object, which also records the file or the
 * missing template in the AjpisReport. Annexes 2, 21 to 24 follow the requested period, annexes 14
 * to 17 and 25 the working month. The decision-number table has to live as long as the queries
 * that join it, and the folder is kept only after the last workbook.
 */
#include "reports/AjpisReport.h"

#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "register/DecisionNumberTable.h"
#include "register/RomanianOrder.h"
#include "reports/AjpisAnnexes.h"
#include "reports/ExportError.h"
#include "reports/ReportFolder.h"
#include "reports/ReportRows.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"
#include "store/ProgramFolders.h"
#include "store/ScratchTable.h"
#include "store/dbf/DbfError.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace fx {

namespace {

// Spliced into queries that read Cereri without an alias. In SQL a NULL STATUT satisfies neither
// comparison, so such a row is left out too.
const QString kInForce = QStringLiteral("STATUT <> 'RESPINS' AND STATUT <> 'INCETAT'");

// The income brackets of the settings record: lower bound (exclusive) and upper (inclusive).
struct Brackets {
    double lower[SettingsRecord::kBrackets];
    double upper[SettingsRecord::kBrackets];

    explicit Brackets(const SettingsRecord& s) {
        for (int n = 1; n <= SettingsRecord::kBrackets; ++n) {
            // Bracket 1 starts at -1 so that an income of 0 falls into it. Bracket 2 starts at
            // lim[0], the upper bound of bracket 1, and so on; std::min makes bracket 11 start at
            // lim[8], where bracket 10 starts.
            lower[n - 1] = n == 1 ? -1 : s.lim[std::min(n, 10) - 2];
            upper[n - 1] = s.lim[n - 1];
        }
        lower[10] = s.lim[8]; // bracket 11, single persons: above Lim9 like bracket 10
    }
    // An empty income is in no bracket.
    bool takes(int n, bool hasIncome, double income) const {
        // With a first limit of 300, an income of 300 is in bracket 1 and 300.01 in bracket 2, so
        // no income is counted in two neighbouring brackets.
        return hasIncome && income > lower[n - 1] && income <= upper[n - 1];
    }
    // Families for brackets 1 to 10, single persons for 1 to 9 and 11.
    static bool forHousehold(int n, bool single) { return single ? n != 10 : n != 11; }
};

// A household column of annex 21: families of 2, 3, 4, 5 and more than 5 members, single persons.
bool inColumn(int c, qint64 members) {
    // Columns 1 to 4 take the default case: column 1 means 2 members and column 4 means 5. A
    // household with 0 members is in no column.
    switch (c) {
    case 5:
        return members > 5;
    case 6:
        return members == 1;
    default:
        return members == c + 1;
    }
}

// What the counts of a row need, read once.
struct Household {
    qint64 left;    // NR_LUNI, or the month code for annexes 23 and 24
    qint64 members; // NR_MEMBRI
    bool hasIncome; // VENITM, income per member, not empty
    double income;
    double amount = 0;

    Household(qint64 left, qint64 members, const QVariant& venitm, double amount = 0)
        : left(left), members(members), hasIncome(!venitm.isNull()), income(venitm.toDouble()),
          amount(amount) {}
};

// Amounts are compared as whole hundredths, since two doubles for the same sum may differ in their
// last digits: 245.5 becomes 24550. An empty value gives 0.
qint64 cents(const QVariant& v) {
    return std::llround(v.toDouble() * 100);
}

// One workbook filled from a template and copied into the report folder.
class Annex {
public:
    // The calls go in this order: one of the open functions, then replace() and the filling
    // through filler(), then finish(). An object dropped before finish() puts no file into the
    // report folder and no entry into out.files. It holds references to ctx and out, which must
    // outlive it.
    Annex(AppContext& ctx, const QString& folder, AjpisReport& out)
        : ctx_(ctx), folder_(folder), out_(out), filler_(ctx.folders.scratchRoot) {}

    // The template of a resource, written afresh to a scratch file of that base name.
    bool openResource(const QString& resource, const QString& scratchBase) {
        const QString path = scratchFile(ctx_.folders.scratchRoot, scratchBase, QStringLiteral(".xls"));
        if (path.isEmpty() || !extractResource(resource, QStringLiteral("MODEL"), path))
            throw xls::XlsError(QStringLiteral("Modelul ") + resource +
                                QStringLiteral(" nu poate fi scris in ") +
                                QDir::toNativeSeparators(ctx_.folders.scratchRoot));
        // Set only once the file is written; from here on the destructor removes it.
        scratch_ = path;
        return open(path);
    }
    // The town hall's copy in the data folder; a missing one is told to the clerk at the end.
    bool openDataFolderTemplate(const QString& fileName) {
        // A missing template is no error here: its path is noted and the caller goes on with the
        // next annex.
        const QString path = dataFolderTemplate(ctx_, fileName);
        if (!QFileInfo::exists(path)) {
            out_.missing.append(QDir::toNativeSeparators(path));
            return false;
        }
        return open(path);
    }
    TExpXLSOLE& filler() { return filler_; }
    void replace(const ajpis::Placeholders& placeholders) {
        for (const auto& [placeholder, value] : placeholders)
            filler_.ReplacePlaceholder(placeholder, value);
    }
    void finish(const QString& fileName) {
        const QString target = QDir(folder_).filePath(fileName);
        // The workbook is finished before it is copied, and it is listed only after the copy
        // succeeded, so out.files names no file that could not be delivered.
        filler_.Finish();
        deliverFileOrThrow(filler_.outputFileName(), target);
        out_.files.append(target);
    }
    ~Annex() {
        // Runs after an exception as well. A template from the data folder never gets into
        // scratch_, so the town hall's own copy is not deleted.
        if (!scratch_.isEmpty()) QFile::remove(scratch_);
    }

private:
    bool open(const QString& path) {
        if (!filler_.OpenTemplate(path)) return false;
        filler_.setZeroValue(0.0); // zero amounts show as 0
        return true;
    }
    AppContext& ctx_;
    QString folder_;
    AjpisReport& out_;
    TExpXLSOLE filler_;
    QString scratch_;
};

// Whether a sheet of the open workbook has a data row ("#DBF"): a form to fill, not a note.
bool hasDataRow(TExpXLSOLE& x, int sheet) {
    const xls::Workbook* book = x.workbook();
    // Sheets are numbered from 1 here and in the filler, but from 0 in the workbook, hence the
    // sheet - 1 below.
    if (!book || sheet < 1 || sheet > book->sheetCount()) return false;
    const xls::Sheet& s = book->sheet(sheet - 1);
    const std::optional<xls::Range> used = s.usedRange();
    if (!used) return false;
    // The mark must be the whole text of a cell, apart from blanks around it and upper or lower
    // case: " #dbf " counts, "#DBF 1" does not.
    for (int r = used->firstRow; r <= used->lastRow; ++r)
        for (int c = used->firstCol; c <= used->lastCol; ++c)
            if (s.text(r, c).trimmed().compare(QLatin1String("#DBF"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Rows of a query, kept in memory, narrowed by a condition on their values.
xls::TableRows narrowed(const xls::TableRows& rows, const std::function<bool(const QVariantList&)>& keep) {
    return keepRows(rows, keep);
}

// The four supplement kinds, in the order of the package.
struct Kind {
    // Serves as the column name in the SQL of annexes 23 and 24; suffix goes into the file name
    // and text into the "[TIPS]" placeholder.
    const char* amount;
    const char* suffix;
    const char* text;
};
constexpr Kind kKinds[] = {
    {"SUMAL", "Lemne", "Combustibili solizi/petrolieri"},
    {"SUMAG", "Gaz", "Gaze naturale"},
    {"SUMAE", "Electrica", "Energie electrica"},
    {"SUMAT", "Termica", "Energie termica"},
};

} // namespace

QString AjpisReport::missingText(const QStringList& missing) {
    QString text;
    for (const QString& path : missing)
        text += missingTemplateText(path);
    return text;
}

// Replaces control characters and the characters Windows forbids in file names by "_", so
// different suppliers can get the same name; writeAjpisReport tells those apart with a number. An
// empty supplier gives "Anexa25_.xls".
QString annex25FileName(const QString& supplier) {
    QString safe = supplier;
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
    return QStringLiteral("Anexa25_") + safe + QStringLiteral(".xls");
}

// An existing folder without leave to replace it, or one that could not be replaced, comes back as
// an outcome with no workbook written. Failures in the later steps leave as exceptions, before
// folder.keep() is reached.
AjpisReport writeAjpisReport(AppContext& ctx, const AjpisRequest& request, Progress& progress) {
    AjpisReport out;
    const SettingsRecord& s = ctx.settings;
    sql::Database& db = *ctx.db;
    // Months are counted through the years, as in LUNACRT: November 2023 is 2023 * 12 + 10 = 24286
    // and March 2024 is 24290. A period across New Year is thus one unbroken range, and BETWEEN
    // includes both its ends.
    const int start = request.from.year() * 12 + request.from.month() - 1;
    const int end = request.to.year() * 12 + request.to.month() - 1;
    const QVariantList period{start, end};
    const Brackets brackets(s);

    ReportFolder folder(request.chosenFolder, QStringLiteral("GAZ_AJPIS"), ctx.folders);
    out.folder = folder.shownPath();
    if (folder.exists() && !request.replace) {
        out.outcome = AjpisReport::Outcome::FolderExists;
        return out;
    }
    if (!folder.make()) {
        // a folder that was never there (a place that takes no new folder) has no open files to close
        if (!folder.wasThere()) throw ExportError(folder.notMadeText(nullptr));
        out.outcome = AjpisReport::Outcome::FolderNotReplaced;
        return out;
    }
    const QString dir = folder.path();
    // step() is called once for annex 22, once for each of annexes 14 to 17, 23 and 24, and once
    // for annex 25, eight times in all. In the loops it comes before any continue, so a skipped
    // workbook does not hold the display back. An annex added here needs its own step.
    progress.begin(QStringLiteral("Fac Anexele 2 si 21..."), AjpisReport::kSteps);

    {
        // Annexes 2 and 14 to 17 join this table by name, so their queries have to stay inside the
        // block.
        DecisionNumberTable numbers(db, ctx.folders.scratchRoot);

        // annexes 2 and 21: one row per application and month of the period
        {
            // The code below reads these columns by position: r[4] is NR_MEMBRI, r[5] VENITM and
            // r[6] NR_LUNI. Moving a column in the SELECT means changing those indexes.
            xls::TableRows rows = xls::queryRows(
                db,
                QStringLiteral(
                    "SELECT c.SUBSEMN, c.CNP, c.LOCALIT || ' ' || c.ADRESA AS ADRESA, d.NR_DISP, "
                    "c.NR_MEMBRI, c.VENITM, c.NR_LUNI, c.CODCLG, c.PODG, c.CUANTUM FROM Cereri c LEFT "
                    "JOIN %1 d ON d.NRCRT = c.NRCRT WHERE c.STATUT <> 'RESPINS' AND c.STATUT <> "
                    "'INCETAT' AND c.TOTAL > 0 AND c.LUNACRT BETWEEN ? AND ? ORDER BY c.NRCRT")
                    .arg(numbers.name()),
                period);
            sortByName(rows, QStringLiteral("SUBSEMN"));
            Annex annex(ctx, dir, out);
            annex.openResource(QStringLiteral("AJPIS"), QStringLiteral("AJPIS"));
            TExpXLSOLE& x = annex.filler();
            annex.replace({{QStringLiteral("[JUDET]"), s.judetName()},
                           {QStringLiteral("[UAT]"), s.localit},
                           {QStringLiteral("[CIF]"), s.codFiscal},
                           {QStringLiteral("[PRIMAR]"), s.primar}});
            // Sheet 1 takes the applications with 5 months left, sheet 5 those with 1. A row with
            // any other NR_LUNI appears on none of them.
            for (int sheet = 1; sheet <= 5; ++sheet) {
                x.SelectSheet(sheet);
                x.FillRows(
                    narrowed(rows, [&](const QVariantList& r) { return r[6].toLongLong() == 6 - sheet; }));
            }
            x.SelectSheet(6);
            x.ReplacePlaceholder(QStringLiteral("[INTOCMIT]"), s.intocmit);
            // Sheet 6 holds annex 21, counted from the same rows as the lists. Only the three
            // values the counts need are converted, once, because the loops below go through all
            // households for each cell.
            std::vector<Household> households;
            households.reserve(rows.rowCount());
            for (int i = 0; i < rows.rowCount(); ++i) {
                const QVariantList r = rows.row(i);
                households.emplace_back(r[6].toLongLong(), r[4].toLongLong(), r[5]);
            }
            for (int left = 5; left >= 1; --left)
                for (int n = 1; n <= SettingsRecord::kBrackets; ++n)
                    for (int c = 1; c <= 6; ++c) {
                        // Families have no bracket 11 and single persons no bracket 10; those
                        // cells keep what the template has.
                        if (!Brackets::forHousehold(n, c == 6)) continue;
                        int count = 0;
                        for (const Household& h : households)
                            if (h.left == left && brackets.takes(n, h.hasIncome, h.income) &&
                                inColumn(c, h.members))
                                ++count;
                        // Each bracket takes five places in the first coordinate, from 5 months
                        // left down to 1: bracket 1 goes from 7 to 11, bracket 2 starts at 5 * 2 -
                        // 5 + 7 = 12. The second runs from 5 for two members to 10 for single
                        // persons.
                        x.SetCell(5 * n - left + 7, c + 4, count);
                    }
            x.SelectSheet(1);
            annex.finish(QStringLiteral("Anexa2_21.xls"));
        }

        // annex 22: the heating aid approved, by amount, months left and household
        progress.setText(QStringLiteral(" Generez Anexa 22..."));
        progress.step();
        {
            const sql::Result rows = db.query(
                QStringLiteral("SELECT CUANTUM, NR_LUNI, NR_MEMBRI, VENITM FROM Cereri WHERE STATUT = "
                               "'APROBAT' AND TOTAL > 0 AND LUNACRT BETWEEN ? AND ?"),
                period);
            Annex annex(ctx, dir, out);
            annex.openResource(QStringLiteral("ANEXA22"), QStringLiteral("Anx22"));
            annex.replace({{QStringLiteral("[INTOCMIT]"), s.intocmit},
                           {QStringLiteral("[UAT]"), s.uat + QLatin1Char(' ') + s.localit}});
            for (int p = 1; p <= SettingsRecord::kBrackets; ++p)
                for (int left = 5; left >= 1; --left) {
                    const int k = 5 - left;
                    // Annex 22 places an application by its approved amount, not by its income:
                    // CUANTUM has to equal the bracket's amount from the settings to the
                    // hundredth.
                    const qint64 amount = std::llround(s.cu[p - 1] * 100);
                    double families = 0, singles = 0;
                    for (const QVariantList& r : rows.rows) {
                        if (cents(r[0]) != amount || r[1].toLongLong() != left) continue;
                        const qint64 members = r[2].toLongLong();
                        // Households of more than one member and single persons are summed apart;
                        // one with 0 members adds to neither sum.
                        if (members > 1) families += r[0].toDouble();
                        if (members == 1) singles += r[0].toDouble();
                    }
                    // Each number of months left has its own pair of places. For p = 2 and left =
                    // 3, k is 2, so families go to (15, 9) and single persons to (15, 10). Amount
                    // 11 is for single persons only and amount 10 for families only.
                    if (p != 11) annex.filler().SetCell(5 * p - left + 8, 2 * k + 5, families);
                    if (p != 10) annex.filler().SetCell(5 * p - left + 8, 2 * k + 6, singles);
                }
            annex.finish(QStringLiteral("Anexa22.xls"));
        }

        // annexes 14 to 17: the working month's beneficiaries of each supplement
        const ajpis::Placeholders placeholders = ajpis::supplementPlaceholders(s, ctx.workingMonth());
        for (const int number : {14, 17, 16, 15}) {
            progress.setText(QStringLiteral("Fac Anexa %1...").arg(number));
            progress.step();
            const ajpis::SupplementKind& kind = ajpis::supplementKind(number);
            // Read once for the kind and used for each of its sheets. An empty amount fails "> 0"
            // just as 0 does. The sorting names TITULAR, the alias that supplementColumns gives to
            // SUBSEMN.
            const xls::TableRows rows = ajpis::annexRows(
                ctx, numbers.name(), ajpis::supplementColumns(kind),
                QStringLiteral("c.") + kind.amount + QStringLiteral(" > 0"), {}, QStringLiteral("TITULAR"));
            Annex annex(ctx, dir, out);
            if (!annex.openDataFolderTemplate(kind.templateName)) continue;
            // The sheets are gone through from the last to the first, so deleting one does not
            // change the numbers of those still to be looked at. The last remaining sheet stays
            // even without a data row.
            TExpXLSOLE& x = annex.filler();
            // the town hall's copy may hold notes beside the form: they stay at the town hall
            for (int sheet = x.SheetCount(); sheet >= 1 && x.SheetCount() > 1; --sheet)
                if (!hasDataRow(x, sheet)) x.DeleteSheet(sheet);
            // the lists of gas and electricity may hold a form per supplier: each is filled
            const int sheets = number == 15 || number == 16 ? x.SheetCount() : 1;
            // Each form gets the full list of beneficiaries; the rows are not divided by supplier
            // here.
            for (int sheet = 1; sheet <= sheets; ++sheet) {
                x.SelectSheet(sheet);
                annex.replace(placeholders);
                x.FillRows(rows);
            }
            x.SelectSheet(1);
            annex.finish(kind.templateName);
        }

        // annexes 23 and 24: the beneficiaries of each supplement and their amounts, by month
        const sql::Result months = db.query(
            QStringLiteral(
                "SELECT DISTINCT LUNACRT FROM Cereri WHERE LUNACRT BETWEEN ? AND ? ORDER BY LUNACRT"),
            period);
        // The first pass counts households for annex 23, the second adds up their amounts for
        // annex 24; the two differ only in template, month and value.
        for (const bool amounts : {false, true}) {
            progress.setText(amounts ? QStringLiteral("Fac Anexa 24...") : QStringLiteral("Fac Anexa 23..."));
            progress.step();
            for (const Kind& kind : kKinds) {
                // A column name cannot be bound as a parameter, so it goes into the SQL text; it
                // comes from the constants in kKinds.
                const QString field = QString::fromLatin1(kind.amount);
                // a kind without any beneficiary, in any month, has no workbook
                if (db.scalar(QStringLiteral("SELECT 1 FROM Cereri WHERE ") + kInForce +
                              QStringLiteral(" AND ") + field + QStringLiteral(" > 0 LIMIT 1"))
                        .isNull())
                    continue;
                // May be empty although the check above passed, since that check looks at all
                // months. The workbook is then still written, with 0 for the months found in the
                // period.
                const sql::Result rows = db.query(
                    QStringLiteral("SELECT LUNACRT, NR_MEMBRI, VENITM, %1 FROM Cereri WHERE %2 AND %1 > 0 "
                                   "AND LUNACRT BETWEEN ? AND ?")
                        .arg(field, kInForce),
                    period);
                Annex annex(ctx, dir, out);
                annex.openResource(amounts ? QStringLiteral("ANEXA24") : QStringLiteral("ANEXA23"),
                                   amounts ? QStringLiteral("Anx24") : QStringLiteral("Anx23"));
                annex.replace({{QStringLiteral("[UAT]"), s.localit},
                               {QStringLiteral("[INTOCMIT]"), s.intocmit},
                               {QStringLiteral("[TIPS]"), QString::fromLatin1(kind.text)}});
                std::vector<Household> households;
                households.reserve(rows.rows.size());
                for (const QVariantList& r : rows.rows)
                    households.emplace_back(r[0].toLongLong(), r[1].toLongLong(), r[2], r[3].toDouble());
                for (const QVariantList& m : months.rows) {
                    // The code modulo 12 is 0 for January. For November 2023, 24286 % 12 is 10, so
                    // q is 11 in annex 23 and 12 in annex 24; for December, 24288 % 12 is 0 and
                    // the payment falls to month 1.
                    const int code = m[0].toInt();
                    // the month of the aid, or for the amounts the month of payment, one later
                    const int q = ((amounts ? code + 1 : code) % 12) + 1;
                    for (int n = 1; n <= SettingsRecord::kBrackets; ++n)
                        for (const bool single : {false, true}) {
                            if (!Brackets::forHousehold(n, single)) continue;
                            double value = 0;
                            for (const Household& h : households)
                                if (h.left == code && brackets.takes(n, h.hasIncome, h.income) &&
                                    (single ? h.members == 1 : h.members > 1))
                                    value += amounts ? h.amount : 1;
                            // Each month has two places, families first: month 11 puts families at
                            // 2 * 11 + 7 = 29 and single persons at 30. Bracket 1 stands at 4 in
                            // the second coordinate.
                            annex.filler().SetCell(2 * q + (single ? 8 : 7), n + 3, value);
                        }
                }
                annex.finish((amounts ? QStringLiteral("Anexa24_") : QStringLiteral("Anexa23_")) +
                             QString::fromLatin1(kind.suffix) + QStringLiteral(".xls"));
            }
        }
    } // the decision-number table goes

    // annex 25: what each supplier is to be paid for the working month
    progress.setText(QStringLiteral("Fac Anexa 25..."));
    progress.step();
    {
        // Collects the four kinds of payment in one shape, so that a single GROUP BY can add them
        // up. A person with an aid of 250 and a gas supplement of 20 from the same supplier ends
        // as one row of 270.
        ScratchTable table(db, ctx.folders.scratchRoot, QStringLiteral("A25"),
                           {dbf::FieldDef::text(QStringLiteral("FURN"), 60),
                            dbf::FieldDef::text(QStringLiteral("SUBSEMN"), 32),
                            dbf::FieldDef::text(QStringLiteral("CNP"), 13),
                            dbf::FieldDef::numeric(QStringLiteral("SUMA"), 10, 2)});
        {
            const QVariantList month{ctx.workingMonthCode()};
            // Each text gives supplier, name, CNP and amount in the order of the table's fields,
            // with %1 for the condition on month and status. The heating aid and the gas
            // supplement both go to the supplier in FURNG.
            for (const QString& source : {
                     QStringLiteral("FURNG, SUBSEMN, CNP, CUANTUM FROM Cereri WHERE %1 AND CUAJUT = 'X'"),
                     QStringLiteral("FURNG, SUBSEMN, CNP, SUMAG FROM Cereri WHERE %1 AND SUMAG > 0"),
                     QStringLiteral("FURNE, SUBSEMN, CNP, SUMAE FROM Cereri WHERE %1 AND SUMAE > 0"),
                     QStringLiteral("FURNT, SUBSEMN, CNP, SUMAT FROM Cereri WHERE %1 AND SUMAT > 0"),
                 }) {
                const sql::Result rows = db.query(
                    QStringLiteral("SELECT ") + source.arg(QStringLiteral("LUNACRT = ? AND ") + kInForce),
                    month);
                // The aid's query sets no condition on CUANTUM, so empty and zero amounts arrive
                // here; cents() makes both 0. Without this a supplier with nothing to receive
                // would get a workbook.
                QList<QVariantList> kept;
                // nothing to settle: an amount of 0, or none
                for (const QVariantList& r : rows.rows)
                    if (cents(r[3]) != 0) kept.append(r);
                table.append(kept);
            }
        }
        const QString name = table.attach();
        xls::TableRows grouped = xls::queryRows(
            db, QStringLiteral(
                    "SELECT FURN, SUBSEMN, CNP, SUM(SUMA) AS SUMAT FROM %1 GROUP BY FURN, SUBSEMN, CNP")
                    .arg(name));
        // Names first, suppliers second: the second sort relies on equal suppliers keeping their
        // order, which leaves the names sorted within each supplier. With the calls swapped, the
        // rows of one supplier would be scattered.
        sortByName(grouped, QStringLiteral("SUBSEMN"));
        sortByName(grouped, QStringLiteral("FURN"));
        QStringList suppliers;
        // Compares only with the supplier added last, so it needs the rows sorted by FURN;
        // otherwise a supplier would come up twice and get two workbooks.
        for (int i = 0; i < grouped.rowCount(); ++i) {
            const QString supplier = grouped.row(i).value(0).toString();
            if (suppliers.isEmpty() || suppliers.last() != supplier) suppliers.append(supplier);
        }
        QStringList written;
        for (const QString& supplier : suppliers) {
            Annex annex(ctx, dir, out);
            annex.openResource(QStringLiteral("ANEXA25"), QStringLiteral("Anx25"));
            annex.replace({{QStringLiteral("[JUDET]"), s.codJud + QStringLiteral("   ") + s.judetName()},
                           {QStringLiteral("[LOCALIT]"), s.localit},
                           {QStringLiteral("[LUNA]"), ctx.workingMonth()},
                           {QStringLiteral("[FURNIZOR]"), supplier}});
            // Matches the supplier's exact text, the same comparison that built the list, so each
            // row goes into one workbook.
            annex.filler().FillRows(
                narrowed(grouped, [&](const QVariantList& r) { return r[0].toString() == supplier; }));
            // two names that a file name cannot tell apart ("A/B", "A_B") get their own files
            QString file = annex25FileName(supplier);
            // After "A/B" has taken "Anexa25_A_B.xls", the supplier "A_B" gets "Anexa25_A_B
            // (2).xls", and the number rises until the name is free. Case is ignored because
            // Windows takes names that differ only in case for the same file, and the later
            // workbook would replace the earlier one.
            for (int n = 2; written.contains(file, Qt::CaseInsensitive); ++n)
                file = annex25FileName(supplier + QStringLiteral(" (%1)").arg(n));
            written.append(file);
            annex.finish(file);
        }
    }
    // Reached only when each workbook has been delivered; an exception on the way passes it by.
    folder.keep();
    progress.end();
    return out;
}

} // namespace fx
