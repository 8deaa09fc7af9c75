/*
 * Builds a supplier's three workbooks for the working month: the heating aid, the gas supplements
 * and the electricity supplements. The window first takes a name from supplierNames and the
 * localities' codes from postalCodes; firstMissingCode and storePostalCodes check and keep what
 * the clerk typed. makeEonReport then prepares the report folder and, for each workbook, queries
 * Cereri, fills a scratch copy of the built-in template and delivers the result to the folder. The
 * codes reach it only as its argument; it does not read the settings files itself.
 */
#include "reports/EonReport.h"

#include "base/Progress.h"
#include "context/AppContext.h"
#include "register/DistinctValues.h"
#include "register/RomanianOrder.h"
#include "reports/ReportFolder.h"
#include "reports/ReportRows.h"
#include "reports/SupplierReport.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/XlsError.h"
#include "store/ProgramFolders.h"
#include "store/SettingsFiles.h"
#include "store/sql/Database.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace fx {

namespace eon {

namespace {
const QString kSection = QStringLiteral("CODURIP");
}

// TOTAL > 0 and SUMAG > 0 are the row conditions of the first two workbooks, joined here by OR. A
// null FURNG is dropped along with a blank one, because the comparison with '' is then not true.
QStringList supplierNames(AppContext& ctx) {
    return distinctValues(*ctx.db, QStringLiteral("Cereri"),
                          QStringLiteral("LUNACRT = ? AND STATUT IN ('APROBAT', 'MODIFICAT') AND "
                                         "(TOTAL > 0 OR SUMAG > 0) AND TRIM(FURNG) <> ''"),
                          QStringLiteral("FURNG"), {ctx.workingMonthCode()});
}

// Gives applications without a locality a usable key in the settings file. Reading and storing
// both go through here, so a code is found again under the name it was saved with; other names are
// passed on untrimmed.
QString shownLocality(const QString& locality) {
    return locality.trimmed().isEmpty() ? kNoLocality : locality;
}

// Each entry keeps the locality exactly as Cereri holds it, even when blank; only the settings key
// uses the shown name. makeEonReport relies on this, since it finds the code by the raw LOCALIT of
// the row.
QList<PostalCode> postalCodes(AppContext& ctx) {
    QStringList localities = distinctValues(*ctx.db, QStringLiteral("Cereri"), QStringLiteral("LUNACRT = ?"),
                                            QStringLiteral("LOCALIT"), {ctx.workingMonthCode()});
    std::stable_sort(localities.begin(), localities.end(),
                     [](const QString& a, const QString& b) { return compareRomanian(a, b) < 0; });
    QList<PostalCode> codes;
    for (const QString& locality : localities)
        codes.append({locality, ctx.files.readDataText(kSection, shownLocality(locality))});
    return codes;
}

// Gives the index of the entry to complete, or -1 when all have a code. A code of blanks counts as
// missing: "600100", " " gives 1.
int firstMissingCode(const QList<PostalCode>& codes) {
    for (int i = 0; i < codes.size(); ++i)
        if (codes[i].code.trimmed().isEmpty()) return i;
    return -1;
}

void storePostalCodes(SettingsFiles& files, const QList<PostalCode>& codes) {
    for (const PostalCode& c : codes)
        files.writeDataText(kSection, shownLocality(c.locality), c.code);
}

// "POP ION VASILE" gives "POP" and "ION VASILE". The name is not trimmed, so a leading blank makes
// the first part empty.
std::pair<QString, QString> splitName(const QString& name) {
    const int blank = int(name.indexOf(QLatin1Char(' ')));
    if (blank < 0) return {name, QString()};
    return {name.left(blank), name.mid(blank + 1)};
}

// The order must match the kinds array in makeEonReport, which picks its file by the same index.
const QList<File>& files() {
    static const QList<File> list{
        {QStringLiteral("Ajutoare_Gaz.xlsx"), QStringLiteral("Creez Raport ajutoare Gaz...")},
        {QStringLiteral("Suplimente_Gaz.xlsx"), QStringLiteral("Creez Raport Suplimente Gaz...")},
        {QStringLiteral("Suplimente_Electrica.xlsx"), QStringLiteral("Creez Raport Suplimente Electrica...")},
    };
    return list;
}

} // namespace eon

// Refusals about the folder come back as an outcome, while a template or workbook that can't be
// written throws XlsError. A query without rows still delivers its workbook, with no application
// rows filled in.
DocumentOutcome makeEonReport(AppContext& ctx, const QString& supplier, const QList<PostalCode>& codes,
                              const QString& chosenFolder, bool replace, Progress& progress) {
    using namespace eon;
    const SettingsRecord& s = ctx.settings;
    ReportFolder folder(chosenFolder, kFolderName, ctx.folders);
    if (auto refused = folder.refusalBefore(ctx, replace, kTitle, suppliers::existsText)) return *refused;
    if (!folder.make())
        return DocumentOutcome::refused(kTitle, folder.notMadeText(suppliers::cannotReplaceText));

    QHash<QString, QString> codeOf;
    for (const PostalCode& c : codes)
        codeOf.insert(c.locality, c.code);
    const QString month = ctx.workingMonth();
    // Turns the month into year first: the four characters from position 3, then the first two, so
    // "11.2023" becomes "202311".
    const QString ajutorMonth = month.mid(3, 4) + month.left(2);
    const ProgressScope shown(progress, files().first().progressText, 1);

    // amount, supplier column, its client code, consumption place and holder, client type
    struct Kind {
        const char *amount, *supplier, *client, *place, *holder;
        int clientType;
    };
    // The two gas rows differ only in the amount column. These names are pasted into the SQL text,
    // which is acceptable only because they are constants; the month and supplier are bound as
    // parameters.
    const Kind kinds[] = {{"CUANTUM", "FURNG", "CODCLG", "PODG", "TITG", 1010},
                          {"SUMAG", "FURNG", "CODCLG", "PODG", "TITG", 1010},
                          {"SUMAE", "FURNE", "CODCLE", "PODE", "TITE", 8010}};
    int written = 0;
    for (int k = 0; k < 3; ++k) {
        const Kind& kind = kinds[k];
        const File& file = files().at(k);
        const QString condition =
            k == 0 ? QStringLiteral("TOTAL > 0") : QString::fromLatin1(kind.amount) + " > 0";
        // The cells below read this row by position, so changing the SELECT list shifts them: 1 is
        // the amount, 2 the client code, 3 the holder, 4 the consumption place. Holder comes
        // before place here, unlike in Kind.
        xls::TableRows rows = xls::queryRows(
            *ctx.db,
            QStringLiteral(
                "SELECT NR_DISP, %1, %2, %3, %4, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM FROM "
                "Cereri "
                "WHERE LUNACRT = ? AND STATUT NOT IN ('RESPINS', 'INCETAT') AND %5 AND %6 = ? ORDER BY NRCRT")
                .arg(QLatin1String(kind.amount), QLatin1String(kind.client), QLatin1String(kind.holder),
                     QLatin1String(kind.place), condition, QLatin1String(kind.supplier)),
            {ctx.workingMonthCode(), supplier});
        sortByName(rows, QStringLiteral("SUBSEMN"));
        progress.setText(file.progressText);
        // One step stands for 50 rows, rounded up: 120 rows give (120 + 49) / 50 = 3.
        progress.setMaximum((rows.rowCount() + 49) / 50);
        progress.setPosition(0);

        const QString templatePath =
            scratchFile(ctx.folders.scratchRoot, QStringLiteral("EON"), QStringLiteral(".xlsx"));
        if (templatePath.isEmpty() ||
            !extractResource(QStringLiteral("EONGAZ"), QStringLiteral("MODEL"), templatePath))
            throw xls::XlsError(kCannotWriteText.mid(1));
        TExpXLSOLE filler(ctx.folders.scratchRoot);
        filler.OpenTemplate(templatePath, true);
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QVariantList r = rows.row(i);
            // Applications start in row 2; row 1 stays as the template has it.
            const int row = i + 2;
            const auto [holderFirst, holderRest] = splitName(r.value(3).toString());
            const auto [first, rest] = splitName(r.value(5).toString());
            const QVariant amount = r.value(1).toDouble();
            const QList<std::pair<int, QVariant>> cells{
                {2, s.localit},
                {3, r.value(0).toString()},
                {4, amount},
                {5, amount},
                {6, 0},
                {7, r.value(2).toString()},
                {8, holderFirst},
                {9, holderRest},
                {10, kind.clientType},
                {11, first},
                {12, rest},
                {13, r.value(6).toString()},
                {14, s.judetName()},
                {15, codeOf.value(r.value(7).toString())},
                {16, r.value(7).toString()},
                {18, r.value(8).toString()},
                {23, r.value(4).toString()},
                {25, r.value(9).toLongLong()},
                {26, r.value(10).toDouble()},
                {27, ajutorMonth},
            };
            // Empty texts are skipped, leaving the template's cell as it is, so a locality without
            // a code gets nothing in column 15. Numbers are written even when 0.
            for (const auto& [col, value] : cells)
                if (value.metaType().id() != QMetaType::QString || !value.toString().isEmpty())
                    filler.SetCell(row, col, value);
            if ((i + 1) % 50 == 0) progress.step();
        }
        if (!filler.Finish() ||
            !deliverFile(filler.outputFileName(), folder.path() + QLatin1Char('/') + file.name))
            throw xls::XlsError(kCannotWriteText.mid(1));
        QFile::remove(templatePath);
        // Counts rows over all three workbooks, so an application present in each adds three to
        // the total shown at the end.
        written += rows.rowCount();
    }
    return folder.done(kDoneTitle, written);
}

} // namespace fx
