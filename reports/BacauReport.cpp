/*
 * Writes the report folder of the Bacau variant: each annex goes out as a workbook and as a
 * comma-separated text, both from the same TableRows. makeBacauReport settles the refusals first,
 * creates the folders, makes annex 2, then goes through annexes 14 to 17 and skips those without
 * rows. kAnnexes gives the heading lines of the texts and lineFields the columns under them, so
 * the two tables must agree. The functions in bacau shape the file names and the text fields.
 */
#include "reports/BacauReport.h"

#include "base/Progress.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/DecisionNumberTable.h"
#include "reports/AjpisAnnexes.h"
#include "reports/ReportFolder.h"
#include "reports/ReportRows.h"
#include "reports/SupplierReport.h"
#include "reports/xls/XlsError.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace fx {

namespace bacau {

namespace {

// Capitals with the Romanian letters (and any other accented one) as their plain letter.
QString plainCapitals(const QString& text) {
    // Form D splits an accented letter into its base letter and a combining mark, and the mark is
    // then dropped: "ș" becomes "s" plus a comma below, and ends as "S". A letter that has no such
    // split stays as it is, and the callers filter it out.
    QString out;
    for (const QChar ch : text.normalized(QString::NormalizationForm_D))
        if (ch.category() != QChar::Mark_NonSpacing) out += ch.toUpper();
    return out;
}

} // namespace

// Blanks and hyphens are dropped without a replacement, so "Târgu-Ocna" and "Targu Ocna" both give
// TARGUOCNA. A text without a usable character gives an empty part.
QString namePart(const QString& text) {
    QString out;
    for (const QChar ch : plainCapitals(text))
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_') out += ch;
    return out;
}

// The arg() call with two texts fills %2 and %3 in one pass and leaves %4 for the year. The month
// name is put in capitals but not filtered as the UAT is.
QString annexBaseName(int annex, const QString& uat, const QString& monthName, int year) {
    return QStringLiteral("ANEXA_%1_%2_%3_%4").arg(annex).arg(namePart(uat), monthName.toUpper()).arg(year);
}

// The UAT keeps its own letter case here, unlike in the file names; only the month is put in
// capitals.
QString textFolderName(const QString& uat, const QString& monthName, int year) {
    return supplierFolderName(uat + QStringLiteral(" AJUTOARE INCALZIRE ") + monthName.toUpper() +
                              QStringLiteral(" ") + QString::number(year));
}

// Unwanted characters turn into blanks instead of vanishing, so words don't run together:
// "Florilor,nr-5" becomes "FLORILOR NR 5". Commas and quotes go the same way, which is why the
// text files need no quoting, and what is left fits Latin-1.
QString cleanField(const QString& text) {
    QString out = plainCapitals(text);
    for (QChar& ch : out)
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'.')) ch = u' ';
    return cleanText(out);
}

// Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is written as "0.3".
// Trailing zeros are left off, and a whole number of 13 digits still comes out in full, without an
// exponent.
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

// Rounding comes before the division, so the level is that of the whole amount; an aid of 250
// gives "100.00".
QString compensationLevel(double cuantum) {
    return QString::number(roundHalfUp(cuantum) / 250 * 100, 'f', 2);
}

} // namespace bacau

namespace {

using namespace bacau;

// The two heading lines of one text file; header and numbers must name the same count of columns.
struct Annex {
    int number;
    QString header;
    QString numbers; // the line of column numbers
};

// The order matters: makeBacauReport takes the first entry as annex 2 and the other four as the
// supplements.
const Annex kAnnexes[] = {
    {2,
     QStringLiteral("Nr,Titular,CNP,Adresa,Cod_furnizor_client,CLC,Nr_membrii,Venit_lunar_membru,DISPOZITIE,"
                    "Nivel _compensare,Cuantum_luna"),
     QStringLiteral("1,2,3,4,5,6,7,8,9,10,11")},
    {14,
     QStringLiteral(
         "Nr,Titular,CNP,Adresa,Cod_furnizor_client,Venit_lunar_membru,Cuantum_max_luna,DISPOZITIE"),
     QStringLiteral("1,2,3,4,5,6,7,8")},
    {15,
     QStringLiteral("Nr,Titular,CNP,Adresa,Cod_furnizor_client,CLC,Nr_membrii,Venit_lunar_membru,DISPOZITIE,"
                    "Cuantum_max_luna"),
     QStringLiteral("1,2,3,4,5,6,7,8,9,10")},
    {16,
     QStringLiteral("Nr,Titular,CNP,Adresa,Cod_furnizor_client,POD,Nr_membrii,Venit_lunar_membru,Dispozitie,"
                    "Cuantum_max_luna"),
     QStringLiteral("1,2,3,4,5,6,7,8,9,10")},
    {17, QStringLiteral("Nr,Titular,CNP,Adresa,Dispozitie,Nr_membrii,Venit_lunar_membru,Cuantum_luna"),
     QStringLiteral("1,2,3,4,5,6,7,8")},
};

// The fields of a text line after the row number, by column name, in the header's order.
const QStringList& lineFields(int annex) {
    // Each list is one shorter than its header, because writeTextFile puts the row number in
    // front: annex 14 has 8 headings and 7 names. The empty name in annex 2 stands for the
    // compensation level, which is computed and not read. The number asked for must be in this
    // table, as the result of find() is used without a check.
    static const QHash<int, QStringList> fields{
        {2, {"SUBSEMN", "CNP", "ADRESA", "CODCLG", "PODG", "NR_MEMBRI", "VENITM", "NR_DISP", "", "CUANTUM"}},
        {14, {"TITULAR", "CNP", "ADRESA", "CODCLT", "VENITM", "SUMAT", "NR_DISP"}},
        {15, {"TITULAR", "CNP", "ADRESA", "CODCLG", "PODG", "NR_MEMBRI", "VENITM", "NR_DISP", "SUMAG"}},
        {16, {"TITULAR", "CNP", "ADRESA", "CODCLE", "PODE", "NR_MEMBRI", "VENITM", "NR_DISP", "SUMAE"}},
        {17, {"TITULAR", "CNP", "ADRESA", "NR_DISP", "NR_MEMBRI", "VENITM", "SUMAL"}},
    };
    return *fields.find(annex);
}

// Numbers go through numberText, so a whole amount stored as a double is written "125", the same
// as one stored as an integer. Null gives an empty field.
QString fieldText(const QVariant& v) {
    if (v.isNull()) return {};
    const int t = v.metaType().id();
    if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
        return numberText(v.toDouble());
    return v.toString();
}

// Writes the two heading lines, then one line for each row, numbered from 1. Without rows the file
// holds the headings alone.
void writeTextFile(const QString& path, const Annex& annex, const xls::TableRows& rows) {
    QStringList lines{annex.header, annex.numbers};
    const QStringList& fields = lineFields(annex.number);
    // The names are resolved to positions once, ahead of the rows; -1 marks the computed field.
    QList<int> columns;
    for (const QString& f : fields)
        columns << (f.isEmpty() ? -1 : columnOf(rows, f));
    // Used for the computed field, which annex 2 alone has.
    const int cuantum = columnOf(rows, QStringLiteral("CUANTUM"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QVariantList r = rows.row(i);
        QStringList line{QString::number(i + 1)};
        // The level is already in its final form and skips cleanField. In the other fields
        // cleanField keeps the point, so an amount such as 394.15 comes through whole.
        for (const int c : columns)
            line << (c < 0 ? compensationLevel(r.value(cuantum).toDouble())
                           : cleanField(fieldText(r.value(c))));
        lines << line.join(QLatin1Char(','));
    }
    // The last line ends with CR LF too. A failed write is thrown as the same error type the
    // folder and template steps of makeBacauReport use.
    if (!replaceWithBytes(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1()))
        throw xls::XlsError(QStringLiteral("Nu pot scrie fisierul ") + QDir::toNativeSeparators(path) +
                            QStringLiteral("!"));
}

} // namespace

DocumentOutcome makeBacauReport(AppContext& ctx, const QString& monthName, int year,
                                const QString& chosenFolder, bool replace, Progress& progress) {
    const SettingsRecord& s = ctx.settings;
    ReportFolder folder(chosenFolder, kFolderName, ctx.folders);
    if (auto refused = folder.refusalBefore(ctx, replace, kTitle, suppliers::existsText)) return *refused;
    QHash<int, QString> templates;
    // All four supplement templates are checked before folder.make(), even though some annexes may
    // turn out empty, so a missing one ends the call before the new report folder is made.
    for (const int annex : {14, 15, 16, 17}) {
        templates[annex] = dataFolderTemplate(ctx, ajpis::supplementKind(annex).templateName);
        if (!QFileInfo::exists(templates[annex]))
            return DocumentOutcome::refused(kTitle, missingTemplateText(templates[annex]));
    }
    if (!folder.make())
        return DocumentOutcome::refused(kTitle, folder.notMadeText(suppliers::cannotReplaceText));
    const QString textFolder = folder.path() + QLatin1Char('/') + textFolderName(s.localit, monthName, year);
    // From this point on a failure is thrown and no longer returned as a refusal.
    if (!QDir().mkpath(textFolder)) throw xls::XlsError(kCannotWriteText.mid(1));

    const ProgressScope shown(progress, kProgressText, 8);
    // Its name goes into the query of each annex, so the object has to live until the last
    // annexRows call.
    DecisionNumberTable numbers(*ctx.db, ctx.folders.scratchRoot);
    const QString monthText = ctx.workingMonth();
    // Gives the two paths of an annex: the same base name, ".xls" in the report folder and ".csv"
    // in the sub-folder.
    const auto files = [&](int annex) {
        const QString base = annexBaseName(annex, s.localit, monthName, year);
        return std::pair{folder.path() + QLatin1Char('/') + base + QStringLiteral(".xls"),
                         textFolder + QLatin1Char('/') + base + QStringLiteral(".csv")};
    };
    // Counts files, not annexes: 2 for annex 2 and 2 for each supplement with rows, so 10 at the
    // most.
    int made = 0;

    // annex 2, always made
    const QString annex2Template =
        scratchFile(ctx.folders.scratchRoot, QStringLiteral("Anexa2BC"), QStringLiteral(".xls"));
    // Annex 2 takes its template from the program's resources, not from the data folder, so it is
    // unpacked to a scratch file first. The test for an empty name comes first, so nothing is
    // unpacked without a path.
    if (annex2Template.isEmpty() ||
        !extractResource(QStringLiteral("ANEXA2BC"), QStringLiteral("MODEL"), annex2Template))
        throw xls::XlsError(kCannotWriteText.mid(1));
    // Any application with a total above 0 is listed, with no condition on STATUT in this call,
    // unlike the supplements below.
    const xls::TableRows aid = ajpis::annexRows(ctx, numbers.name(), ajpis::annex2Columns(),
                                                QStringLiteral("c.TOTAL > 0"), {}, QStringLiteral("SUBSEMN"));
    const auto [workbook2, text2] = files(2);
    ajpis::fillAnnex(ctx.folders.scratchRoot, annex2Template, false, ajpis::annex2Placeholders(s, monthText),
                     aid, workbook2);
    writeTextFile(text2, kAnnexes[0], aid);
    QFile::remove(annex2Template);
    made += 2;
    progress.step();

    for (int i = 1; i < 5; ++i) {
        const Annex& annex = kAnnexes[i];
        const ajpis::SupplementKind& kind = ajpis::supplementKind(annex.number);
        progress.setText(QStringLiteral(" Generez Anexa %1...").arg(annex.number));
        progress.step();
        // The amount column differs from one supplement to the next. A column name can't be a
        // bound parameter, so it is joined into the condition from the fixed table of kinds.
        const xls::TableRows rows =
            ajpis::annexRows(ctx, numbers.name(), ajpis::supplementColumns(kind),
                             QStringLiteral("c.STATUT IN ('APROBAT', 'MODIFICAT') AND c.") + kind.amount +
                                 QStringLiteral(" > 0"),
                             {}, QStringLiteral("TITULAR"));
        // A supplement nobody received leaves neither a workbook nor a text file.
        if (rows.rowCount() > 0) {
            const auto [workbook, text] = files(annex.number);
            // The flag is set for annexes 15 and 16, the two supplements whose lists carry a CLC
            // or POD column.
            ajpis::fillAnnex(ctx.folders.scratchRoot, templates[annex.number],
                             annex.number == 15 || annex.number == 16,
                             ajpis::supplementPlaceholders(s, monthText), rows, workbook);
            writeTextFile(text, annex, rows);
            made += 2;
        }
        progress.step();
    }
    return folder.done(kTitle, made);
}

} // namespace fx
