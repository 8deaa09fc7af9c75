/*
 * Builds the treasury folder for the month's paid supplements: a DBF payment file, annex 2 as a
 * workbook, annex 3 as RTF and a text summary. Checks that can refuse run first, while an earlier
 * folder is still intact; after folder.make() failures are thrown, and the ReportFolder destructor
 * removes what was begun. The payment file is filled from the database, then attached as a table
 * and read back, so the annexes and the summary count what was really written. Two totals come
 * from those rows: the exact one goes to the summary, the one rounded per person to annex 3.
 */
#include "reports/TreasuryReport.h"

#include "base/Cp1250.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "reports/ReportFolder.h"
#include "reports/ReportRows.h"
#include "reports/rtf/TRTFReplace.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/XlsError.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"
#include "store/SettingsFiles.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace fx {

namespace treasury {

QString existsText(const QString& path) {
    return QStringLiteral("\rDirectorul ") + path + QStringLiteral(" exista!\rIl inlocuim?");
}

QString inUseText(const QString& path) {
    return QStringLiteral("Directorul ") + path +
           QStringLiteral(
               " este in utilizare!\rInchideti fisierele deschise sau stergeti-l manual si reinncercati!");
}

// A one-digit county code is padded to two: county "7", fiscal code "1234567" and 5 November 2026
// give "071234567_05-11-2026.dbf". The summary's file name is derived from this one.
QString paymentFileName(const SettingsRecord& s, const QDate& transferDate) {
    const QString county = s.codJud.size() < 2 ? QStringLiteral("0") + s.codJud : s.codJud;
    return county + s.codFiscal + QLatin1Char('_') + transferDate.toString(QStringLiteral("dd-MM-yyyy")) +
           QStringLiteral(".dbf");
}

// Rounds to whole lei, with an exact half going to the even neighbour: 2.50 gives 2, 3.50 gives 4,
// 2.51 gives 3.
qint64 roundToEven(double amount) {
    // Working in whole cents makes the test for a half exact; in binary, 0.29 * 100 falls just
    // under 29.
    const qint64 cents = std::llround(amount * 100);
    qint64 whole = cents / 100, rest = cents % 100;
    // Division truncates toward zero, so -2.30 splits into -2 and -30. This turns it into -3 and
    // 70, which the rule below rounds up to -2.
    if (rest < 0) { // amounts are never negative; keep the rule symmetric all the same
        whole -= 1;
        rest += 100;
    }
    if (rest > 50 || (rest == 50 && whole % 2 != 0)) ++whole;
    return whole;
}

QStringList summaryLines(const SettingsRecord& s, const QDate& transferDate, int count, double total) {
    // The total is rounded to cents and then loses its cents: 1234.99 is printed as "1234.00".
    // Rounding first keeps a sum that lands just under a whole number from dropping a leu.
    const qint64 wholeLei = std::llround(total * 100) / 100;
    const QString totalText = QString::number(double(wholeLei), 'f', 2);
    const QString rule(70, QLatin1Char('_'));
    return {QStringLiteral(" ") + s.codJud + QStringLiteral(" ") + s.codFiscal + QStringLiteral("    ") +
                SettingsRecord::localityTypes().value(s.tipLocalitate) + QStringLiteral(" ") +
                s.localit.toUpper(),
            QStringLiteral(" Data Trezor:  ") + transferDate.toString(QStringLiteral("dd-MM-yyyy")),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral("   Cod      Nr      Suma totala"),
            QStringLiteral(" Ajutor  titulari    / ajutor          Denumire ajutor"),
            rule,
            QStringLiteral(" ") + kAidCode + QString::number(count).rightJustified(12) +
                totalText.rightJustified(15) + QStringLiteral("   -") + kAidName + QStringLiteral(" ") +
                kLegalBasis,
            rule,
            QStringLiteral(" Total:") + QString::number(count).rightJustified(9) +
                totalText.rightJustified(15)};
}

// Returns the text of the first value that does not fit, or an empty string when all fit. The two
// codes from the settings are tested before the payments because they go into every record.
QString paymentFileRefusal(const SettingsRecord& s, const QList<Payment>& payments) {
    const auto town = [](const QString& what, const QString& value, const QString& column, int width) {
        return QStringLiteral("\r%1 \"%2\" nu incape in fisierul de plati: coloana %3 are %4 caractere!\r"
                              "Corectati-l la Administrare.")
            .arg(what, value, column)
            .arg(width);
    };
    if (s.codJud.trimmed().size() > 2) return town(QStringLiteral("Codul judetului"), s.codJud, "CODJUD", 2);
    if (s.codFiscal.trimmed().size() > 10)
        return town(QStringLiteral("Codul fiscal"), s.codFiscal, QStringLiteral("CODFISC"), 10);
    for (const Payment& p : payments) {
        QString why;
        // A missing number of members becomes an empty text, which passes the width check.
        const QString members = p.members.isNull() ? QString() : QString::number(p.members.toLongLong());
        // Measured as text with two decimals, as the column's width counts the point as well:
        // 9999999.99 takes 10 characters and fits, 10000000.00 takes 11 and does not.
        const QString amount = QString::number(p.amount.toDouble(), 'f', 2);
        if (p.cnp.trimmed().size() > 13)
            why = QStringLiteral("CNP-ul %1 are mai mult de 13 cifre (coloana CNP)").arg(p.cnp.trimmed());
        else if (p.name.trimmed().size() > 60)
            why = QStringLiteral("numele are mai mult de 60 de caractere (coloana NUMEPREN)");
        else if (members.size() > 2)
            why =
                QStringLiteral("numarul de membri %1 are mai mult de 2 cifre (coloana NRPERS)").arg(members);
        else if (amount.size() > 10)
            why = QStringLiteral("suplimentul de %1 lei trece de 9999999.99 lei (coloana SUMA)").arg(amount);
        // The name and the reason are put in by one arg() call, so a "%3" inside a name is not
        // taken for a placeholder.
        if (!why.isEmpty())
            return QStringLiteral("\rCererea nr. %1 (%2) nu incape in fisierul de plati: %3!\r"
                                  "Corectati cererea si refaceti raportul.")
                .arg(p.nrCere)
                .arg(p.name.trimmed(), why);
    }
    return {};
}

} // namespace treasury

namespace {

using namespace treasury;

// A template the program carries, written to a scratch file; throws when it cannot be.
QString scratchTemplate(const AppContext& ctx, const QString& resource, const QString& base,
                        const QString& ext) {
    const QString path = scratchFile(ctx.folders.scratchRoot, base, ext);
    // mid(1) drops the leading "\r" that the text carries for refusals; the thrown errors go
    // without it.
    if (path.isEmpty() || !extractResource(resource, QStringLiteral("MODEL"), path))
        throw xls::XlsError(kCannotWriteText.mid(1));
    return path;
}

void writeText(const QString& path, const QStringList& lines) {
    // Lines end in CR LF, the last one included, and the text is encoded in code page 1250.
    if (!replaceWithBytes(path, cp1250::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))))
        throw xls::XlsError(QStringLiteral("Nu pot scrie fisierul ") + QDir::toNativeSeparators(path) +
                            QStringLiteral("!"));
}

} // namespace

DocumentOutcome makeTreasuryReport(AppContext& ctx, const TreasuryInput& in, const QString& chosenFolder,
                                   bool replace, Progress& progress) {
    const SettingsRecord& s = ctx.settings;
    ReportFolder folder(chosenFolder, kFolderName, ctx.folders);
    if (auto refused = folder.refusalBefore(ctx, replace, kTitle, existsText)) return *refused;

    QVariantList params;
    // params goes in empty and is passed on with the condition. What the query adds after it holds
    // no placeholders, so the order of binding is not disturbed.
    const QString where = inForceCondition(in.selection, ctx.workingMonthCode(), params);
    // Rows with a zero or NULL SUMAL are dropped by the query. The letter range is applied
    // afterwards in memory, by the same keys as the sort.
    xls::TableRows paid = keepNames(
        xls::queryRows(*ctx.db,
                       QStringLiteral("SELECT CNP, SUBSEMN, NR_MEMBRI, SUMAL, NR_CERE FROM Cereri WHERE ") +
                           where + QStringLiteral(" AND SUMAL > 0 ORDER BY NRCRT"),
                       params),
        QStringLiteral("SUBSEMN"), in.selection.names);
    // Beneficiaries with the same name stay in NRCRT order, since the sort is stable.
    sortByName(paid, QStringLiteral("SUBSEMN"));
    // what the payment file's columns cannot hold is told before anything is made
    QList<Payment> beneficiaries;
    for (int i = 0; i < paid.rowCount(); ++i) {
        const QVariantList r = paid.row(i);
        // The indexes follow the SELECT list: 0 CNP, 1 SUBSEMN, 2 NR_MEMBRI, 3 SUMAL, 4 NR_CERE.
        // The records appended to the payment file below use the same indexes, so a change in the
        // SELECT must be carried to both places.
        beneficiaries.append(
            {r.value(4).toLongLong(), r.value(1).toString(), r.value(0).toString(), r.value(2), r.value(3)});
    }
    if (const QString refusal = paymentFileRefusal(s, beneficiaries); !refusal.isEmpty())
        return DocumentOutcome::refused(kTitle, refusal);

    // This deletes an existing folder, so each check that can still refuse must stay above it.
    if (!folder.make()) return DocumentOutcome::refused(kTitle, folder.notMadeText(inUseText));
    // Stored only once the report is really under way. It is not undone if a later step throws.
    ctx.files.writeDataText(QStringLiteral("CONST"), QStringLiteral("DATAV"),
                            in.transferDate.toString(QStringLiteral("dd.MM.yyyy")));

    // the payment file, one record per paid beneficiary
    const QString paymentName = paymentFileName(s, in.transferDate);
    const QString paymentPath = folder.path() + QLatin1Char('/') + paymentName;
    // The payment file starts as a copy of the built-in model, which supplies the table's
    // structure; the records are appended to it.
    if (!extractResource(QStringLiteral("MODELTRZ"), QStringLiteral("MODEL"), paymentPath))
        throw xls::XlsError(kCannotWriteText.mid(1));
    {
        // One step per block of 50, rounded up: 120 rows give 169 / 50 = 3 steps, for blocks of
        // 50, 50 and 20. With no rows there are no steps and the loop does not run.
        const ProgressScope shown(progress, kProgressText, (paid.rowCount() + 49) / 50);
        // The table lives only in this block, so it is closed before the same file is attached for
        // reading.
        dbf::DbfTable table = dbf::DbfTable::open(paymentPath, dbf::DbfTable::Mode::ReadWrite);
        QList<QVariantList> block;
        for (int i = 0; i < paid.rowCount(); ++i) {
            const QVariantList r = paid.row(i);
            // Values go in by position, not by column name, so their order must match the model's
            // columns. The transfer date fills the last two.
            block.append({s.codJud, s.codFiscal, r.value(0), kAidCode, r.value(1), r.value(2), r.value(3),
                          in.transferDate, in.transferDate});
            // The second condition writes out the last block when it is shorter than 50.
            if (block.size() == 50 || i + 1 == paid.rowCount()) {
                table.appendRows(block);
                block.clear();
                progress.step();
            }
        }
    }

    // what the annexes and the summary count is read back from the payment file itself
    const QString table = QStringLiteral("PlataTrz");
    ctx.db->attach(table, paymentPath);
    // Detaches on every way out, a throw included. It is declared after folder and so destroyed
    // before it: the payment file is released before the folder may be removed.
    struct Detach {
        sql::Database& db;
        QString name;
        ~Detach() { db.detach(name); }
    } detach{*ctx.db, table};
    xls::TableRows payments = xls::queryRows(
        *ctx.db,
        QStringLiteral("SELECT NUMEPREN, NRPERS, CNP, SUMA FROM %1 WHERE CODAJUT = ? ORDER BY rowid")
            .arg(table),
        {kAidCode});
    sortByName(payments, QStringLiteral("NUMEPREN"));
    double total = 0;
    qint64 roundedTotal = 0;
    // The two totals can differ: two payments of 10.60 add up to 21.20, shown as 21.00 in the
    // summary, while annex 3 gets 11 + 11 = 22.
    for (int i = 0; i < payments.rowCount(); ++i) {
        const double amount = payments.row(i).value(3).toDouble();
        total += amount;
        roundedTotal += roundToEven(amount);
    }
    const int count = payments.rowCount();
    const QDate& date = in.transferDate;
    const QString uatName = s.localit.toUpper();

    // annex 2
    const QString annex2Template =
        scratchTemplate(ctx, QStringLiteral("TREZANX2"), QStringLiteral("Anx2"), QStringLiteral(".xls"));
    TExpXLSOLE filler(ctx.folders.scratchRoot);
    filler.OpenTemplate(annex2Template);
    // [NRPERS] receives the number of payment records, not the sum of the household members.
    const QList<std::pair<QString, QVariant>> annex2{
        {QStringLiteral("#JUDETUL"),
         QStringLiteral("JUDETUL: ") + s.codFiscal + QStringLiteral("  JUDETUL ") + s.judetName()},
        {QStringLiteral("#UAT"), s.codFiscal + QStringLiteral("  ") + s.uat + QStringLiteral("  ") + uatName},
        {QStringLiteral("[SITUATIA]"),
         QStringLiteral("SITUATIA ") + kAidName + QStringLiteral(" ") + kLegalBasis},
        {QStringLiteral("[PRIMAR]"), s.primar},
        {QStringLiteral("[NRPERS]"), count},
        {QStringLiteral("[DATA]"), QStringLiteral("in ziua ") + date.toString(QStringLiteral("dd")) +
                                       QStringLiteral(" luna ") + date.toString(QStringLiteral("MM")) +
                                       QStringLiteral(" anul ") + date.toString(QStringLiteral("yyyy"))},
    };
    for (const auto& [placeholder, value] : annex2)
        filler.ReplacePlaceholder(placeholder, value);
    filler.FillRows(payments);
    // The output's name is used only after Finish() has succeeded. deliverFile() also deletes the
    // filler's scratch output, so only the template is left to remove.
    if (!filler.Finish() ||
        !deliverFile(filler.outputFileName(), folder.path() + QLatin1Char('/') + kAnnex2File))
        throw xls::XlsError(kCannotWriteText.mid(1));
    QFile::remove(annex2Template);

    // annex 3
    const QString annex3Template =
        scratchTemplate(ctx, QStringLiteral("TREZANX3"), QStringLiteral("Anx3"), QStringLiteral(".rtf"));
    rtf::TRTFReplace rtf;
    rtf.setRTFSursa(annex3Template);
    // Annex 3 is written straight into the report folder, unlike annex 2, which is copied there
    // from scratch. Source and destination are both set before BeginDocument().
    rtf.setRTFDest(folder.path() + QLatin1Char('/') + kAnnex3File);
    if (!rtf.BeginDocument()) throw xls::XlsError(kCannotWriteText.mid(1));
    const QString sum = QString::number(roundedTotal);
    // The second line of the annex is fixed at 0, so the general totals [NR] and [SUMA] repeat the
    // first line's values. kAidName goes in without its first six characters.
    for (const auto& [key, value] : QList<std::pair<QString, QString>>{
             {QStringLiteral("[CODJUD]"), s.codJud},
             {QStringLiteral("[DENUMJUD]"), s.judetName()},
             {QStringLiteral("[CODUNIT]"), s.codFiscal},
             {QStringLiteral("[DENUMUNIT]"), s.uat + QStringLiteral(" ") + uatName},
             {QStringLiteral("[CODAJUTOR]"), kAidCode},
             {QStringLiteral("[DENUMIREAJUTOR]"), kAidName.mid(6) + QStringLiteral(" ") + kLegalBasis},
             {QStringLiteral("[Primar]"), s.primar},
             {QStringLiteral("[NR1]"), QString::number(count)},
             {QStringLiteral("[SUMA1]"), sum},
             {QStringLiteral("[NR2]"), QStringLiteral("0")},
             {QStringLiteral("[SUMA2]"), QStringLiteral("0")},
             {QStringLiteral("[NR]"), QString::number(count)},
             {QStringLiteral("[SUMA]"), sum},
             {QStringLiteral("[DATA]"), date.toString(QStringLiteral("dd.MM.yyyy"))},
         })
        rtf.AddPair(key, value);
    if (!rtf.AppendBody() || !rtf.EndDocument()) throw xls::XlsError(kCannotWriteText.mid(1));
    QFile::remove(annex3Template);

    // the summary
    QString summaryName = paymentName;
    // Cuts "dbf" but leaves the dot, so the result is, for example,
    // "StatTo_071234567_05-11-2026.txt".
    summaryName.chop(3);
    writeText(folder.path() + QStringLiteral("/StatTo_") + summaryName + QStringLiteral("txt"),
              summaryLines(s, date, count, total));

    // Must stay the last step: done() marks the folder to be kept, and a failure after it would
    // leave an incomplete report behind.
    return folder.done(kTitle, count);
}

} // namespace fx
