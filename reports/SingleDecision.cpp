/*
 * Makes the workbook of one decision number: a decision sheet and two annexes. One query reads the
 * approvals of the month with that number, and filters then split them into the heating-aid rows
 * and the supplement rows. The counts on the decision sheet are mostly taken before the locality
 * filter, the annexes after it. Only when the rows are known to exist is the template opened,
 * filled sheet by sheet and handed to finishWorkbook. The texts the clerk types are loaded and
 * saved separately, so making the document doesn't store them.
 */
#include "reports/SingleDecision.h"

#include "base/Months.h"
#include "context/AppContext.h"
#include "reports/ReportRows.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "store/SettingsFiles.h"
#include "store/sql/Database.h"

#include <algorithm>

namespace fx {

namespace {

const QString kTemplate = QStringLiteral("StabilireU.xls");
const QString kSection = QStringLiteral("DISPCUM");

// The annex columns, and what the counts need besides them.
const QString kColumns =
    QStringLiteral("SUBSEMN AS TITULAR, CNP, 'loc.' || LOCALIT || ', ' || ADRESA AS ADRESA, NR_MEMBRI, "
                   "CUANTUM, NR_LUNI, SUMAL, "
                   "SUMAG, SUMAE, SUMAT, DATADISP, DATACERE, NR_CERE, CUAJUT, CUMODIF, LOCALIT AS LOC_");

// A null or unreadable date becomes an empty text, so its placeholder is blanked.
QString dateText(const QVariant& v) {
    return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

// Fills only these three texts; number, locality and start stay as the caller set them. The keys
// must match those in saveDecisionTexts.
void loadDecisionTexts(const SettingsFiles& files, SingleDecisionInput& input) {
    input.period = files.readDataText(kSection, QStringLiteral("PERIOADA"));
    input.paymentDate = files.readDataText(kSection, QStringLiteral("DATAP"));
    input.court = files.readDataText(kSection, QStringLiteral("TRIBUNAL"));
}

void saveDecisionTexts(SettingsFiles& files, const SingleDecisionInput& input) {
    files.writeDataText(kSection, QStringLiteral("PERIOADA"), input.period);
    files.writeDataText(kSection, QStringLiteral("DATAP"), input.paymentDate);
    files.writeDataText(kSection, QStringLiteral("TRIBUNAL"), input.court);
}

DocumentOutcome makeSingleDecision(AppContext& ctx, const SingleDecisionInput& in,
                                   const QString& destination) {
    // every approval of the month with that decision number, by the applicant's name
    xls::TableRows decided =
        xls::queryRows(*ctx.db,
                       QStringLiteral("SELECT ") + kColumns +
                           QStringLiteral(" FROM Cereri WHERE LUNACRT = ? AND STATUT = 'APROBAT' AND "
                                          "CAST(NR_DISP AS INTEGER) = ? ORDER BY NR_CERE, NRCRT"),
                       {ctx.workingMonthCode(), in.number});
    // The sort is stable, so two applications under the same name stay in NR_CERE order, as
    // queried.
    sortByName(decided, QStringLiteral("TITULAR"));
    // The positions are looked up once and also hold for the tables filtered below, since keepRows
    // copies the columns unchanged.
    const auto col = [&](const char* name) { return columnOf(decided, QLatin1String(name)); };
    const int cuajut = col("CUAJUT"), cumodif = col("CUMODIF"), loc = col("LOC_"), nrCere = col("NR_CERE"),
              nrLuni = col("NR_LUNI"), sumal = col("SUMAL"), datadisp = col("DATADISP"),
              datacere = col("DATACERE");
    const auto unmodified = [&](const QVariantList& r) {
        return r.value(cumodif).toString().trimmed() != "X";
    };
    // An empty locality takes all rows; otherwise the text must match exactly, letter case and
    // spaces included.
    const auto ofLocality = [&](const QVariantList& r) {
        return in.locality.isEmpty() || r.value(loc).toString() == in.locality;
    };
    // Adds four neighbouring columns starting at SUMAL, so SUMAL, SUMAG, SUMAE and SUMAT must stay
    // side by side in kColumns. Amounts of 0, 0, 50 and 0 give 50, and the row counts as
    // supplemented.
    const auto supplemented = [&](const QVariantList& r) {
        double sum = 0;
        for (int c = sumal; c < sumal + 4; ++c)
            sum += r.value(c).toDouble();
        return sum > 0;
    };

    // Rows marked "X" in CUMODIF drop out here, so a number carried only by such rows is refused
    // although the query found them. They remain in decided for the supplements.
    const xls::TableRows approved = keepRows(decided, unmodified);
    if (approved.rowCount() == 0)
        return DocumentOutcome::refused(kSingleDecisionTitle,
                                        QStringLiteral("\rNu exista Dipozitia Aprobata cu nr.") +
                                            QString::number(in.number) + QStringLiteral(" !"));
    const xls::TableRows aided = keepRows(
        approved, [&](const QVariantList& r) { return r.value(cuajut).toString().trimmed() == "X"; });
    qint64 highest = 0, lowest = 0, months = 0;
    for (int i = 0; i < aided.rowCount(); ++i) {
        const QVariantList r = aided.row(i);
        const qint64 n = r.value(nrCere).toLongLong();
        // The first row sets both ends, because a lowest starting at 0 would stay 0. Applications
        // 14, 9 and 31 give highest 31 and lowest 9; with no aided row both remain 0, as does
        // months.
        highest = i == 0 ? n : std::max(highest, n);
        lowest = i == 0 ? n : std::min(lowest, n);
        months = std::max(months, r.value(nrLuni).toLongLong());
    }
    // Counted over decided, so it takes in rows marked as modified and those of other localities.
    const int withSupplements = keepRows(decided, supplemented).rowCount();
    // The locality narrows the annexes only. With 10 aided rows, 4 of them in the chosen locality,
    // [NRCERERI] shows 10 and [NRAPROB] shows 4.
    const xls::TableRows aidAnnex = keepRows(aided, ofLocality);
    const xls::TableRows supplementAnnex =
        keepRows(decided, [&](const QVariantList& r) { return supplemented(r) && ofLocality(r); });

    const QString templatePath = dataFolderTemplate(ctx, kTemplate);
    TExpXLSOLE filler(ctx.folders.scratchRoot);
    if (!filler.OpenTemplate(templatePath))
        return DocumentOutcome::refused(kSingleDecisionTitle, missingTemplateText(templatePath));

    // Sheet 1 takes the decision's date and month from the first heating-aid row; without one, from
    // the first approval of the decision, which carries the same decision date.
    const QVariantList first = aidAnnex.rowCount() ? aidAnnex.row(0) : approved.row(0);
    // The year and month printed are those of the application date, not of the decision date; an
    // invalid date leaves both empty.
    const QDate requested = first.value(datacere).toDate();
    const SettingsRecord& s = ctx.settings;
    const QString number = QString::number(in.number);
    const QList<std::pair<QString, QVariant>> decision{
        {QStringLiteral("[JUDET]"), s.judetName()},
        {QStringLiteral("[PRIMAR]"), s.primar},
        {QStringLiteral("[SECRETAR]"), s.secretar},
        {QStringLiteral("[TIPLOC]"), SettingsRecord::localityTypes().value(s.tipLocalitate)},
        {QStringLiteral("[LOC]"), s.localit},
        {QStringLiteral("[DISPNR]"), number},
        {QStringLiteral("[DISPDATA]"), dateText(first.value(datadisp))},
        {QStringLiteral("[ANUL]"), requested.isValid() ? QString::number(requested.year()) : QString()},
        {QStringLiteral("[LUNA]"), requested.isValid() ? monthName(requested.month()) : QString()},
        {QStringLiteral("[NR0]"), QString::number(highest)},
        {QStringLiteral("[NR1]"), QString::number(lowest)},
        {QStringLiteral("[NRLUNI]"), QString::number(months)},
        {QStringLiteral("[NRSUP]"), QString::number(withSupplements)},
        {QStringLiteral("[NRCERERI]"), QString::number(aided.rowCount())},
        {QStringLiteral("[DATASTART]"), in.start.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("[PERIOADA]"), in.period},
        {QStringLiteral("[NRAPROB]"), QString::number(aidAnnex.rowCount())},
        {QStringLiteral("[DATAPLATII]"), in.paymentDate},
        {QStringLiteral("[TRIBUNAL]"), in.court},
    };
    // Done before annex() selects another sheet, since replacements go to the sheet selected at
    // the time.
    for (const auto& [placeholder, value] : decision)
        filler.ReplacePlaceholder(placeholder, value);

    // Fills one annex sheet. A template with fewer sheets is accepted, and the annex it lacks is
    // left out.
    const auto annex = [&](int sheet, const xls::TableRows& rows) {
        if (sheet > filler.SheetCount()) return;
        filler.SelectSheet(sheet);
        filler.ReplacePlaceholder(QStringLiteral("[DISPNR]"), number);
        // The date comes from the annex's own first row; an empty annex borrows the row used for
        // sheet 1, so its heading is still complete.
        filler.ReplacePlaceholder(QStringLiteral("[DISPDATA]"),
                                  dateText((rows.rowCount() ? rows.row(0) : first).value(datadisp)));
        filler.ReplacePlaceholder(QStringLiteral("[INTOCMIT]"), s.intocmit);
        filler.FillRows(rows);
    };
    annex(2, aidAnnex);
    annex(3, supplementAnnex);
    // Goes back to the decision sheet before saving, so that the workbook isn't saved with an
    // annex selected.
    filler.SelectSheet(1);
    DocumentOutcome o = finishWorkbook(filler, kSingleDecisionTitle, destination);
    // Counts annex rows, not households: one with both heating aid and supplements stands in both
    // annexes and counts twice, so 3 and 2 rows give 5.
    o.records = aidAnnex.rowCount() + supplementAnnex.rowCount();
    return o;
}

} // namespace fx
