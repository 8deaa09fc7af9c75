/*
 * Writes one workbook per supplier and kind of aid into a folder tree made for the working month.
 * What can be refused for the settings, an existing folder or the clerk's templates is checked
 * first, then the report folder is made, and only then are the annexes filled: gas heating aid,
 * electricity supplement, gas supplement. For each kind a first query lists the distinct suppliers
 * and annexRows then reads the rows of one supplier at a time. SupplierFolders is shared by the
 * three passes, so that a supplier met again gets the folder it already has.
 */
#include "reports/SupplierReport.h"

#include "base/Progress.h"
#include "context/AppContext.h"
#include "register/DecisionNumberTable.h"
#include "reports/AjpisAnnexes.h"
#include "reports/ReportFolder.h"
#include "reports/ReportRows.h"
#include "store/ProgramFolders.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace fx {

QString supplierFolderName(const QString& supplier) {
    QString name;
    // Characters are replaced one for one, before the ends are trimmed: " A/B. " becomes " A_B. ",
    // then " A_B", then "A_B".
    for (const QChar ch : supplier)
        name += ch.unicode() < 0x20 || ch.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(ch)
                    ? QLatin1Char('_')
                    : ch;
    // Dots and blanks are taken off in one loop, as they can alternate: "GAZ. ." must end as
    // "GAZ".
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    // Tested after the trimming, since a name of blanks or dots alone is empty only by now.
    if (name.isEmpty()) return QStringLiteral("FARA FURNIZOR");
    // Tested on the finished name, because trimming can uncover a device name: "con " becomes
    // "con" and then "con_". The pattern covers the whole name, so "CONEL" is left as it is.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch()) name += QLatin1Char('_');
    return name;
}

namespace suppliers {
QString existsText(const QString& path) {
    return QStringLiteral("\rDirectorul ") + path + QStringLiteral(" exista deja!\rIl inlocuim?");
}
QString cannotReplaceText(const QString& path) {
    return QStringLiteral("Directorul ") + path +
           QStringLiteral(
               " nu poate fi inlocuit!\rInchideti toate fisierele deschise din el si reincercati!");
}
} // namespace suppliers

namespace {

// The sub-folders of the report: a supplier keeps its own for every annex, and two suppliers
// whose names give the same folder name never share one ("NAME (2)" for the second).
class SupplierFolders {
public:
    explicit SupplierFolders(QString root) : root_(std::move(root)) {}
    QString of(const QString& supplier) {
        // The key is the supplier's name as stored, not the folder name, so that two names with
        // the same folder name remain two suppliers.
        const auto known = bySupplier_.constFind(supplier);
        if (known != bySupplier_.constEnd()) return *known;
        const QString base = supplierFolderName(supplier);
        QString name = base;
        // "A/B" and "A:B" both give "A_B"; the one met second gets "A_B (2)", a third "A_B (3)".
        // The number goes on the base name each time, so the suffixes do not pile up.
        for (int n = 2; taken_.contains(name.toUpper()); ++n)
            name = base + QStringLiteral(" (%1)").arg(n);
        taken_.insert(name.toUpper());
        const QString path = root_ + QLatin1Char('/') + name;
        // Made on the first request, so a supplier without an annex leaves no empty folder.
        QDir().mkpath(path);
        bySupplier_.insert(supplier, path);
        return path;
    }

private:
    QString root_;
    QHash<QString, QString> bySupplier_;
    QSet<QString> taken_; // upper case: Windows folder names ignore letter case
};

} // namespace

DocumentOutcome makeSupplierReport(AppContext& ctx, const QString& chosenFolder, bool replace,
                                   Progress& progress) {
    using namespace suppliers;
    ReportFolder folder(chosenFolder, kFolderName, ctx.folders);
    if (auto refused = folder.refusalBefore(ctx, replace, kTitle, existsText)) return *refused;
    // the clerk's annex templates are needed before anything is replaced
    const ajpis::SupplementKind& electricity = ajpis::supplementKind(16);
    const ajpis::SupplementKind& gas = ajpis::supplementKind(15);
    const QString electricityTemplate = dataFolderTemplate(ctx, electricity.templateName);
    const QString gasTemplate = dataFolderTemplate(ctx, gas.templateName);
    // Both templates must be there even when the month has no supplement of one kind, as the
    // suppliers are not known yet.
    for (const QString& t : {electricityTemplate, gasTemplate})
        if (!QFileInfo::exists(t)) return DocumentOutcome::refused(kTitle, missingTemplateText(t));
    if (!folder.make()) return DocumentOutcome::refused(kTitle, folder.notMadeText(cannotReplaceText));

    // Three steps: the gas aid and the two supplements, however many suppliers each has.
    const ProgressScope shown(progress, kProgressText, 3);
    // Made once, ahead of the loops; its name goes to every annexRows call below, so it has to
    // outlive them.
    DecisionNumberTable numbers(*ctx.db, ctx.folders.scratchRoot);
    SupplierFolders subFolders(folder.path());
    const int month = ctx.workingMonthCode();
    const QString monthText = ctx.workingMonth();
    int files = 0;

    // heating aid for gas: the suppliers with at least one aid marked on the application
    const QString annex2Template =
        scratchFile(ctx.folders.scratchRoot, QStringLiteral("RapFur"), QStringLiteral(".xls"));
    if (annex2Template.isEmpty() ||
        !extractResource(QStringLiteral("ANEXA2"), QStringLiteral("MODEL"), annex2Template))
        return DocumentOutcome::refused(kTitle, kCannotWriteText);
    // The names are read to the end before the first annex is filled. An empty name stays in the
    // list, and its annex goes to "FARA FURNIZOR".
    const QStringList gasSuppliers = [&] {
        QStringList l;
        for (const QVariantList& r :
             ctx.db
                 ->query(QStringLiteral(
                             "SELECT DISTINCT FURNG FROM Cereri WHERE LUNACRT = ? AND CUAJUT = 'X' AND "
                             "STATUT NOT IN ('RESPINS', 'INCETAT') AND TOTAL > 0 ORDER BY FURNG"),
                         {month})
                 .rows)
            l << r.value(0).toString();
        return l;
    }();
    for (const QString& supplier : gasSuppliers) {
        // Repeats the TOTAL > 0 test of the supplier query; if one of the two changes, the other
        // must follow, or a supplier could get an annex without rows.
        const xls::TableRows rows = ajpis::annexRows(ctx, numbers.name(), ajpis::annex2Columns(),
                                                     QStringLiteral("c.TOTAL > 0 AND c.FURNG = ?"),
                                                     {supplier}, QStringLiteral("SUBSEMN"));
        ajpis::fillAnnex(ctx.folders.scratchRoot, annex2Template, false,
                         ajpis::annex2Placeholders(ctx.settings, monthText), rows,
                         subFolders.of(supplier) + QStringLiteral("/Anexa2.xls"));
        ++files;
    }
    // Only this template is removed: it is a scratch copy, while the supplement templates are the
    // clerk's own files.
    QFile::remove(annex2Template);
    progress.step();

    // the supplements, electricity first
    for (const ajpis::SupplementKind* kind : {&electricity, &gas}) {
        // Column names cannot be bound as parameters, so those of the SupplementKind go into the
        // SQL text; the month and the supplier's name stay bound values.
        const QString amount = QStringLiteral("c.") + kind->amount + QStringLiteral(" > 0");
        QStringList names;
        for (const QVariantList& r :
             ctx.db
                 ->query(QStringLiteral("SELECT DISTINCT c.%1 FROM Cereri c WHERE c.LUNACRT = ? AND "
                                        "c.STATUT NOT IN ('RESPINS', 'INCETAT') AND %2 ORDER BY c.%1")
                             .arg(kind->supplier, amount),
                         {month})
                 .rows)
            names << r.value(0).toString();
        for (const QString& supplier : names) {
            const xls::TableRows rows =
                ajpis::annexRows(ctx, numbers.name(), ajpis::supplementColumns(*kind),
                                 amount + QStringLiteral(" AND c.") + kind->supplier + QStringLiteral(" = ?"),
                                 {supplier}, QStringLiteral("TITULAR"));
            // Comparing addresses is enough here, as the loop runs over the addresses of these two
            // references. The annex number in the file name keeps the two supplements of one
            // supplier apart in their common folder.
            ajpis::fillAnnex(ctx.folders.scratchRoot, kind == &gas ? gasTemplate : electricityTemplate, true,
                             ajpis::supplementPlaceholders(ctx.settings, monthText), rows,
                             subFolders.of(supplier) + QStringLiteral("/Anexa%1.xls").arg(kind->annex));
            ++files;
        }
        // Counted per kind, outside the supplier loop, so that the bar also reaches its end when a
        // kind has no suppliers.
        progress.step();
    }
    // Reached only when all the annexes are written; an exception on the way skips it. The count
    // is of workbooks, not of suppliers.
    return folder.done(kTitle, files);
}

} // namespace fx
