/*
 * Fills the template Referat.rtf once for each approved application in a range of registration
 * numbers and joins the filled copies into one document. makeReferate reads the rows first, so an
 * empty range is refused before a target is chosen. It then drives the RTF filler in a fixed
 * order: source and destination, BeginDocument, pairs and AppendBody for each row, EndDocument.
 * referatPairs turns one row into placeholders and their values. Checking the request with
 * ReferateRequest::check is left to the caller.
 */
#include "reports/Referate.h"

#include "context/AppContext.h"
#include "reports/DocumentTexts.h"
#include "reports/ReportRows.h"
#include "reports/rtf/TRTFReplace.h"
#include "store/DataFolders.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"
#include "store/sql/Database.h"

#include <QFile>

namespace fx {

namespace {

const QString kTitle = QStringLiteral("Listare Referate");

// Rows are read by column name further down, so a placeholder that needs another column of Cereri
// needs it listed here too.
const QString kColumns = QStringLiteral(
    "NR_CERE, DATACERE, SUBSEMN, CNP, ADRESA, LOCALIT, CUANTUM, TOTAL, SUMAL, SUMAG, SUMAT, SUMAE");

} // namespace

ReferateRequest::Refusal ReferateRequest::check() const {
    // firstNumber counts only when new numbers are given; without them its default 0 passes.
    if (newNumbers && firstNumber < 1) return Refusal::FirstNumber;
    // Both ends are included, so from 7 to 7 is a valid range of one number.
    if (to < from) return Refusal::Range;
    return Refusal::None;
}

QString ReferateRequest::refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::FirstNumber:
        return QStringLiteral("Numar incorect!");
    case Refusal::Range:
        return QStringLiteral("Interval incorect!");
    }
    // Reached only by a value outside the enumeration; every listed refusal returns from the
    // switch.
    return {};
}

// The number and date come from the caller because they may be new ones instead of the
// application's own. [LOCALIT] is the locality of the settings; the applicant's goes into
// [Domiciliu] with the address.
QList<QPair<QString, QString>> referatPairs(const sql::Row& a, const SettingsRecord& settings,
                                            const QString& number, const QString& date) {
    const QString cnp = a.value(u"CNP").toString().trimmed();
    return {
        {QStringLiteral("[JUDET]"), settings.judetName()},
        {QStringLiteral("[Dlui]"), docs::addressee(cnp) + QLatin1Char(' ')},
        {QStringLiteral("[NUME]"), a.value(u"SUBSEMN").toString().trimmed()},
        {QStringLiteral("[NRREF]"), number},
        {QStringLiteral("[DATAREF]"), date},
        {QStringLiteral("[NRCERERE]"), docs::wholeNumber(a.value(u"NR_CERE"))},
        {QStringLiteral("[DATACERERE]"), docs::dateText(a.value(u"DATACERE"))},
        {QStringLiteral("[Domiciliu]"),
         docs::homeAddress(a.value(u"ADRESA").toString(), a.value(u"LOCALIT").toString())},
        {QStringLiteral("[CNP]"), cnp},
        {QStringLiteral("[SUMA]"), docs::wholeNumber(a.value(u"CUANTUM"))},
        {QStringLiteral("[TOTAL]"), docs::wholeNumber(a.value(u"TOTAL"))},
        {QStringLiteral("[INTOCMIT]"), settings.intocmit},
        {QStringLiteral("[SECRETAR]"), settings.secretar},
        {QStringLiteral("[DIRECTOR]"), settings.director},
        {QStringLiteral("[LOCALIT]"), settings.localit},
        {QStringLiteral("[SUPL]"), docs::truncatedNumber(a.value(u"SUMAL"))},
        {QStringLiteral("[SUPG]"), docs::truncatedNumber(a.value(u"SUMAG"))},
        {QStringLiteral("[SUPT]"), docs::truncatedNumber(a.value(u"SUMAT"))},
        {QStringLiteral("[SUPE]"), docs::truncatedNumber(a.value(u"SUMAE"))},
    };
}

DocumentOutcome makeReferate(AppContext& ctx, const ReferateRequest& request, const QString& destination) {
    // Applications with the same NR_CERE follow one another by NRCRT, so repeated runs keep the
    // same order and the same new numbers.
    const sql::Result rows =
        ctx.db->query(QStringLiteral("SELECT ") + kColumns +
                          QStringLiteral(" FROM Cereri WHERE LUNACRT = ? AND NR_CERE BETWEEN ? AND ? AND "
                                         "STATUT = 'APROBAT' ORDER BY NR_CERE, NRCRT"),
                      {ctx.workingMonthCode(), request.from, request.to});
    if (rows.rows.isEmpty())
        return DocumentOutcome::refused(kTitle, QStringLiteral("Nu exista nici o cerere in intervalul ") +
                                                    QString::number(request.from) + QStringLiteral(" - ") +
                                                    QString::number(request.to) + QStringLiteral(" !"));

    const DocumentOutcome cannotWrite =
        DocumentOutcome::refused(kTitle, QStringLiteral("Nu pot scrie pe harddisk!"));
    rtf::TRTFReplace rtf;
    const QString templateName = QStringLiteral("Referat.rtf");
    const QString target =
        destination.isEmpty()
            ? scratchFile(ctx.folders.scratchRoot, QStringLiteral("Referat"), QStringLiteral(".rtf"))
            : destination;
    if (target.isEmpty()) return cannotWrite;
    // Asked before the filler gets the target, so a refused path is never handed to it.
    if (const QString no = ctx.destinationRefusal(target, {dataFolderTemplatePath(ctx, templateName)});
        !no.isEmpty())
        return DocumentOutcome::refused(kTitle, no);
    rtf.setRTFSursa(dataFolderTemplate(ctx, templateName));
    rtf.setRTFDest(target);
    rtf.setDurable(!destination.isEmpty()); // a scratch document is made anew whenever it is asked for
    if (!rtf.BeginDocument(false)) {
        // a template that is there but cannot be filled says why
        using Failure = rtf::TRTFReplace::Failure;
        if (rtf.failure() == Failure::NotTemplate || rtf.failure() == Failure::Unbalanced)
            return DocumentOutcome::refused(kTitle, rtf.failureMessage());
        return cannotWrite; // also when the template is missing
    }

    const QString today = docs::dateText(ctx.today());
    // New numbers follow the rows, not the gaps between registration numbers: with firstNumber
    // 100, applications 5, 9 and 12 get 100, 101 and 102.
    qint64 counter = request.firstNumber;
    bool written = true;
    for (qsizetype i = 0; i < rows.rows.size() && written; ++i) {
        const sql::Row row(rows.columns, rows.rows.at(i));
        QString number, date;
        if (request.newNumbers) {
            number = QString::number(counter++);
            date = today;
        } else {
            number = docs::wholeNumber(row.value(u"NR_CERE"));
            date = docs::dateText(row.value(u"DATACERE"));
        }
        // The pairs carry this row's values, so they have to be set before its body is appended.
        for (const auto& [key, value] : referatPairs(row, ctx.settings, number, date))
            rtf.AddPair(key, value);
        written = rtf.AppendBody();
        // Breaks go only between bodies: three applications get two breaks, and no empty page
        // follows the last.
        if (written && i + 1 < rows.rows.size()) written = rtf.AppendPageBreak();
    }
    // After a failed append the loop has stopped and EndDocument is not called; a failure of
    // EndDocument itself gives the same refusal.
    if (!written || !rtf.EndDocument()) return cannotWrite;
    DocumentOutcome o;
    o.path = target;
    o.records = int(rows.rows.size());
    return o;
}

} // namespace fx
