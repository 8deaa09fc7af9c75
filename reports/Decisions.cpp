/*
 * Prints the decisions of one status as a single RTF document, a page for each application chosen
 * from Cereri. makeDecisions looks up the status's STATUT text and template through decisionKind,
 * queries the working month, and refuses before opening any document when no row fits. It then
 * turns each row into placeholder pairs with decisionPairs and has TRTFReplace append the
 * template's body filled with them. The writer's calls have a fixed order: destination, source,
 * BeginDocument, then pairs and body per row, and EndDocument last, which puts the finished
 * document in place.
 */
#include "reports/Decisions.h"

#include "context/AppContext.h"
#include "reports/DocumentTexts.h"
#include "reports/ReportRows.h"
#include "reports/rtf/TRTFReplace.h"
#include "store/DataFolders.h"
#include "store/OutputFile.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace fx {

namespace {

const QString kTitle = QStringLiteral("Listare Dispozitii");
const QString kEmptyTitle = QStringLiteral("Listare dispozitii");

// decisionPairs reads its row by column name, so a column it starts to use has to be added here as
// well.
const QString kColumns = QStringLiteral(
    "NR_DISP, DATADISP, SUBSEMN, NR_CERE, DATACERE, ADRESA, LOCALIT, CNP, MOTIVR, CUANTUM, NR_LUNI, TOTAL, "
    "CUAJUT, SUMAL, SUMAG, SUMAE, SUMAT");

// "[SL]", "[SUMAL]": "X" and the amount when there is one, else a blank and "0".
void addSupplement(QList<QPair<QString, QString>>& pairs, const QString& mark, const QString& sum,
                   const QVariant& value) {
    // A null or blank sum converts to 0 and so takes the unmarked branch, as does a negative one;
    // 12.5 gives "X" and "12.5".
    const double v = value.toDouble();
    pairs.append({mark, v > 0 ? QStringLiteral("X") : QStringLiteral(" ")});
    pairs.append({sum, v > 0 ? docs::plainNumber(v) : QStringLiteral("0")});
}

} // namespace

// The enum's value is the index into the table, so the entries must stay in the order in which
// DecisionStatus declares them. The table is static, which keeps the returned reference valid
// after the call.
const DecisionKind& decisionKind(DecisionStatus status) {
    static const DecisionKind kinds[] = {
        {QStringLiteral("APROBAT"), QStringLiteral("Stabilire.rtf"),
         QStringLiteral("Dispozitie de Stabilire Separata")},
        {QStringLiteral("MODIFICAT"), QStringLiteral("Modificare.rtf"),
         QStringLiteral("Dispozitie de Modificare")},
        {QStringLiteral("INCETAT"), QStringLiteral("Incetare.rtf"), QStringLiteral("Dispozitie de Incetare")},
        {QStringLiteral("RESPINS"), QStringLiteral("Respingere.rtf"),
         QStringLiteral("Dispozitie de Respingere")},
    };
    return kinds[int(status)];
}

// Tries each status against the STATUT text in decisionKind's table, so the spelling is kept in
// one place. Blanks around the argument are ignored. A status added to the enum must be added to
// this list too, or its text gives nullopt.
std::optional<DecisionStatus> decisionStatusOf(const QString& statut) {
    for (const DecisionStatus s : {DecisionStatus::Approved, DecisionStatus::Modified, DecisionStatus::Ceased,
                                   DecisionStatus::Rejected})
        if (decisionKind(s).status.compare(statut.trimmed(), Qt::CaseInsensitive) == 0) return s;
    return std::nullopt;
}

QList<QPair<QString, QString>> decisionPairs(const sql::Row& a, const SettingsRecord& settings,
                                             const QDate& aidFrom) {
    // Indexed by the same tipLocalitate as the locality types, so both lists must keep the same
    // order. The index is checked against each list below, and a value outside it prints as empty
    // text.
    static const QString articles[] = {QStringLiteral("comunei "), QStringLiteral("orasului "),
                                       QStringLiteral("municipiului ")};
    const QStringList& types = SettingsRecord::localityTypes();
    const int type = settings.tipLocalitate;
    // "0" counts as not numbered, as it does in the query of makeDecisions, and the decision then
    // prints with an empty number.
    QString number = a.value(u"NR_DISP").toString().trimmed();
    if (number == QLatin1String("0")) number.clear();
    const QString cnp = a.value(u"CNP").toString().trimmed();
    // The letter is looked up by exact amount while [SUMA] is rounded: 225 looks up 225, but 225.4
    // looks up -1 and still prints as "225".
    const double cuantum = a.value(u"CUANTUM").toDouble();
    // only a whole amount can be one of the bracket table's
    const qint64 amount = std::trunc(cuantum) == cuantum ? qint64(cuantum) : -1;
    const QString nrCere = docs::wholeNumber(a.value(u"NR_CERE"));
    const QString dataCere = docs::dateText(a.value(u"DATACERE"));

    QList<QPair<QString, QString>> p{
        {QStringLiteral("[JUDET]"), settings.judetName()},
        {QStringLiteral("[TIPLOC]"), type >= 0 && type < types.size() ? types.at(type) : QString()},
        {QStringLiteral("[LOC]"), settings.localit},
        {QStringLiteral("[NR]"), number},
        {QStringLiteral("[DATA]"), docs::dateText(a.value(u"DATADISP"))},
        {QStringLiteral("[DATA01]"), docs::dateText(aidFrom)},
        {QStringLiteral("[DLUI]"), docs::addressee(cnp)},
        {QStringLiteral("[NUME]"), a.value(u"SUBSEMN").toString().trimmed()},
        {QStringLiteral("[NRCERERE]"), nrCere},
        {QStringLiteral("[DATACERERE]"), dataCere},
        {QStringLiteral("[NRDATACERE]"), nrCere + QLatin1Char('/') + dataCere},
        {QStringLiteral("[PRIMAR]"), settings.primar},
        {QStringLiteral("[LOCART]"), type >= 0 && type < 3 ? articles[type] : QString()},
        {QStringLiteral("[Domiciliu]"),
         docs::homeAddress(a.value(u"ADRESA").toString(), a.value(u"LOCALIT").toString())},
        {QStringLiteral("[CNP]"), cnp},
        {QStringLiteral("[Motiv]"), a.value(u"MOTIVR").toString().trimmed()},
        {QStringLiteral("[SECRETAR]"), settings.secretar},
        {QStringLiteral("[CONTABIL]"), settings.contabil},
        {QStringLiteral("[SUMA]"), docs::wholeNumber(cuantum)},
        {QStringLiteral("[LITERA]"), settings.letterOfAmount(amount)},
        {QStringLiteral("[PERIOADA]"), docs::wholeNumber(a.value(u"NR_LUNI"))},
        {QStringLiteral("[TOTAL]"), docs::wholeNumber(a.value(u"TOTAL"))},
        {QStringLiteral("[CUAJUT]"), a.value(u"CUAJUT").toString().trimmed()},
    };
    addSupplement(p, QStringLiteral("[SL]"), QStringLiteral("[SUMAL]"), a.value(u"SUMAL"));
    addSupplement(p, QStringLiteral("[SG]"), QStringLiteral("[SUMAG]"), a.value(u"SUMAG"));
    addSupplement(p, QStringLiteral("[SE]"), QStringLiteral("[SUMAE]"), a.value(u"SUMAE"));
    addSupplement(p, QStringLiteral("[ST]"), QStringLiteral("[SUMAT]"), a.value(u"SUMAT"));
    return p;
}

DocumentOutcome makeDecisions(AppContext& ctx, DecisionStatus status, const DecisionRange& range,
                              const QString& destination) {
    const DecisionKind& kind = decisionKind(status);
    // The conditions and params grow together: the values are bound by position, so each "?" added
    // needs its value appended in the same order.
    QString where = QStringLiteral("LUNACRT = ? AND STATUT = ?");
    QVariantList params{ctx.workingMonthCode(), kind.status};
    if (range.from == 0 && range.to == 0) {
        where += QStringLiteral(" AND (NR_DISP IS NULL OR TRIM(NR_DISP) IN ('', '0'))");
    } else {
        where += QStringLiteral(" AND CAST(NR_DISP AS INTEGER) BETWEEN ? AND ?");
        // The numbers are stored as text, hence the cast: compared as text, "10" would sort before
        // "2" and fall outside 2 to 12. A null number is never between the bounds, so such rows
        // appear only with the range 0 to 0.
        params << range.from << range.to;
    }
    const sql::Result rows =
        ctx.db->query(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM Cereri WHERE ") + where +
                          QStringLiteral(" ORDER BY NR_DISP, NR_CERE, NRCRT"),
                      params);
    if (rows.rows.isEmpty())
        return DocumentOutcome::refused(
            kEmptyTitle, QStringLiteral("\rNu exista nici un numar de dipozitie in intervalul ") +
                             QString::number(range.from) + QStringLiteral(" - ") + QString::number(range.to) +
                             QStringLiteral(" !"));

    rtf::TRTFReplace rtf;
    // Only works out where the template is, without creating it, so that the destination can be
    // checked against it first. dataFolderTemplate further down may write missing templates, and
    // that happens only once the destination has been accepted.
    const QString templatePath = dataFolderTemplatePath(ctx, kind.templateName);
    // Prepared once because a failed scratch destination, a failed page and a failed EndDocument
    // all give the same refusal.
    const DocumentOutcome cannotWrite =
        DocumentOutcome::refused(kTitle, QStringLiteral("\rNu pot scrie pe harddisk!"));
    if (destination.isEmpty()) {
        QDir().mkpath(ctx.folders.scratchRoot);
        if (!rtf.SetDestination(ctx.folders.scratchRoot + QStringLiteral("/Dispozitie"))) return cannotWrite;
        rtf.setDurable(false); // a scratch document, made anew whenever it is asked for
    } else {
        // a document is never written over a table, a template or another file of the data set
        if (const QString no = ctx.destinationRefusal(destination, {templatePath}); !no.isEmpty())
            return DocumentOutcome::refused(kTitle, no);
        rtf.setRTFDest(destination);
    }
    rtf.setRTFSursa(dataFolderTemplate(ctx, kind.templateName));
    if (!QFile::exists(rtf.RTFSursa()))
        return DocumentOutcome::refused(kTitle, QStringLiteral("\rNu exista modelul ") + rtf.RTFSursa() +
                                                    QLatin1Char('!'));
    if (!rtf.BeginDocument(false)) return DocumentOutcome::refused(kTitle, rtf.failureMessage());

    bool written = true;
    // The first failed write ends the loop through the written flag. Page breaks go between
    // applications and not after the last, so three rows get two breaks and no empty page follows.
    for (qsizetype i = 0; i < rows.rows.size() && written; ++i) {
        const sql::Row row(rows.columns, rows.rows.at(i));
        for (const auto& [key, value] : decisionPairs(row, ctx.settings, range.aidFrom))
            rtf.AddPair(key, value);
        written = rtf.AppendBody();
        if (written && i + 1 < rows.rows.size()) written = rtf.AppendPageBreak();
    }
    // a half-written document is no document: EndDocument puts only a whole one in place
    if (!written || !rtf.EndDocument()) return cannotWrite;
    DocumentOutcome o;
    // Taken from the writer, since for a scratch document the caller passed no name and the writer
    // chose it.
    o.path = rtf.RTFDest();
    o.records = int(rows.rows.size());
    return o;
}

} // namespace fx
