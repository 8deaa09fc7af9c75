/*
 * Turns the applications of the working month into workbooks. A list is read with one query that
 * leaves out the RESPINS and INCETAT applications, shaped into a row source whose column names go
 * with the values by position, and handed to fillList, which unpacks a built-in template, fills it
 * and removes the scratch copy. The lists helpers derive what the database does not hold: birth
 * date, age and the two parts of a name. Nothing is written back to the database.
 */
#include "reports/StatisticalLists.h"

#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/RomanianOrder.h"
#include "reports/ReportRows.h"
#include "reports/xls/QueryRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/XlsError.h"
#include "store/ProgramFolders.h"
#include "store/sql/Database.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace fx {

namespace lists {

QDate birthDate(const QString& cnp) {
    // Only the first seven characters are looked at, so a longer code is accepted whatever follows
    // them.
    if (cnp.size() < 7) return {};
    for (int i = 0; i < 7; ++i)
        if (!cnp[i].isDigit()) return {};
    const int first = cnp[0].digitValue();
    // First digit 1 with 85 gives 1985; first digit 5 with 04 gives 2004.
    const int year = (first < 3 ? 1900 : 2000) + cnp.mid(1, 2).toInt();
    const int month = cnp.mid(3, 2).toInt(), day = cnp.mid(5, 2).toInt();
    // Built by steps from 1 January because QDate(year, month, day) would be invalid for parts out
    // of range. "1850231" goes 1985-01-01, 1985-02-01, then 30 days on to 1985-03-03; month 13
    // becomes January of the next year.
    return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
}

int age(const QDate& birth, const QDate& today) {
    // 366 days / 365.25 gives 1 and 365 days gives 0. floor, unlike a plain cast, makes a birth
    // date after today negative instead of 0.
    return int(std::floor(birth.daysTo(today) / 365.25));
}

std::pair<QString, QString> splitSurname(const QString& name) {
    // Only the first blank splits, so a double surname written with a blank leaves its second part
    // with the given names.
    const int blank = int(name.indexOf(QLatin1Char(' ')));
    if (blank < 0) return {QString(), name};
    return {name.left(blank), name.mid(blank + 1)};
}

} // namespace lists

namespace {

const QString kTitle = QStringLiteral("Liste");

// A template the program carries, filled with rows on its first sheet.
DocumentOutcome fillList(AppContext& ctx, const QString& resource, const QString& base,
                         const xls::RowSource& rows, const QList<std::pair<QString, QVariant>>& placeholders,
                         const QString& destination, bool zeroPrinted = false) {
    const QString templatePath = scratchFile(ctx.folders.scratchRoot, base, QStringLiteral(".xls"));
    if (templatePath.isEmpty() || !extractResource(resource, QStringLiteral("MODEL"), templatePath))
        return DocumentOutcome::refused(kTitle, kCannotWriteText);
    TExpXLSOLE filler(ctx.folders.scratchRoot);
    filler.OpenTemplate(templatePath);
    // Set before the rows are filled in; lists that do not ask for it keep the filler's own
    // treatment of zero.
    if (zeroPrinted) filler.setZeroValue(0.0);
    for (const auto& [placeholder, value] : placeholders)
        filler.ReplacePlaceholder(placeholder, value);
    filler.FillRows(rows);
    DocumentOutcome o = finishWorkbook(filler, kTitle, destination);
    QFile::remove(templatePath);
    // The outcome comes from finishWorkbook, so the count can only be added afterwards.
    o.records = rows.rowCount();
    return o;
}

} // namespace

DocumentOutcome makePersonsList(AppContext& ctx, const QString& destination) {
    // the month's applications drive the join, so that only their members are read
    const sql::Result members = ctx.db->query(
        QStringLiteral("SELECT o.TITULAR, o.CNP, o.VENIT, o.CALITATE, o.NROM, c.NRCRT FROM Cereri c "
                       "CROSS JOIN Oameni o ON o.NRCRT = c.NRCRT WHERE c.LUNACRT = ? AND "
                       "c.STATUT NOT IN ('RESPINS', 'INCETAT') AND c.CUAJUT = 'X' ORDER BY o.rowid"),
        {ctx.workingMonthCode()});
    const QDate today = ctx.today();
    // The two added columns come last, in the order in which the loop appends their values; the
    // names and the values must be changed together.
    xls::TableRows rows(members.columns + QStringList{QStringLiteral("VARSTA"), QStringLiteral("DATAN")}, {});
    for (QVariantList r : members.rows) {
        // an age of 0 prints as 0, as the template's formula showed it; no income stays empty
        if (r.value(2).toDouble() == 0) r[2] = QString();
        const QDate birth = lists::birthDate(r.value(1).toString());
        // Without a usable birth date both cells stay empty but are still appended, so that the
        // row keeps as many values as there are columns.
        r << (birth.isValid() ? QVariant(lists::age(birth, today)) : QVariant())
          << (birth.isValid() ? QVariant(birth) : QVariant());
        rows.append(std::move(r));
    }
    return fillList(ctx, QStringLiteral("LISTAPERS"), QStringLiteral("ListP"), rows,
                    {{QStringLiteral("[DATA]"), today}}, destination, true);
}

DocumentOutcome makeMembersSituation(AppContext& ctx, const QString& destination) {
    // The LEFT JOIN keeps an applicant without members: the member columns are then null, read as
    // empty texts, and give one row with the applicant alone.
    const sql::Result found = ctx.db->query(
        QStringLiteral(
            "SELECT c.SUBSEMN, c.CNP, c.LOCALIT, o.TITULAR, o.CNP FROM Cereri c LEFT JOIN Oameni o ON "
            "o.NRCRT = c.NRCRT WHERE c.LUNACRT = ? AND c.STATUT NOT IN ('RESPINS', 'INCETAT') "
            "ORDER BY c.NRCRT, o.rowid"),
        {ctx.workingMonthCode()});
    struct Line {
        QVariantList values; // NUMET, PRENUMET, CNPT, NUMEM, PRENUMEM, CNPM, LOC
        QString key;
    };
    QList<Line> lines;
    for (const QVariantList& r : found.rows) {
        const auto [surname, given] = lists::splitSurname(r.value(0).toString());
        const auto [memberSurname, memberGiven] = lists::splitSurname(r.value(3).toString());
        Line l{{surname, given, r.value(1).toString(), memberSurname, memberGiven, r.value(4).toString(),
                r.value(2).toString()},
               {}};
        // Compares by applicant's surname, given names and CNP, then by member's surname and given
        // names; with the CNP, the members of two applicants of the same name do not mix. The zero
        // character ends each part: without it POP + ZOE and POPA + ANA would be compared as
        // POPZOE and POPAANA, and the longer surname could come first.
        for (const int i : {0, 1, 2, 3, 4})
            l.key += romanianSortKey(l.values[i].toString()) + QChar(0);
        lines.append(std::move(l));
    }
    // Stable, so that lines with equal keys keep the query's order, by application and then by
    // member.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
    xls::TableRows rows({QStringLiteral("NUMET"), QStringLiteral("PRENUMET"), QStringLiteral("CNPT"),
                         QStringLiteral("NUMEM"), QStringLiteral("PRENUMEM"), QStringLiteral("CNPM"),
                         QStringLiteral("LOC")},
                        {});
    for (Line& l : lines)
        rows.append(std::move(l.values));
    return fillList(ctx, QStringLiteral("SITMEM"), QStringLiteral("SitMem"), rows, {}, destination);
}

DocumentOutcome makeControlList(AppContext& ctx, const QString& month, int year, const QString& destination) {
    const SettingsRecord& s = ctx.settings;
    if (s.judet == SettingsRecord::kNoCounty)
        return DocumentOutcome::refused(lists::kControlTitle, lists::kNoCounty);
    // The parameters follow the order of the question marks: three texts of the settings, the
    // chosen month and year, then the working month. The chosen month and year are only printed in
    // LUNA and AN; the rows are picked by the working month.
    const xls::TableRows rows = xls::queryRows(
        *ctx.db,
        QStringLiteral(
            "SELECT NR_CERE, SUBSEMN AS TITULAR, CNP, ADRESA || ' ' || LOCALIT || ' JUD ' || ? AS ADRESA, "
            "'' AS CODTIT, NR_MEMBRI, VENITM, NR_DISP, CUANTUM, ? AS JUD, ? AS PRIMARIE, ? AS LUNA, "
            "? AS AN, STCIV, SITSCOL, TVENIT, NRCAM FROM Cereri WHERE LUNACRT = ? AND "
            "STATUT NOT IN ('RESPINS', 'INCETAT') ORDER BY NR_CERE, NRCRT"),
        {s.judetName(), s.judetAbbreviation(), cleanText(s.localit), month, year, ctx.workingMonthCode()});
    return fillList(ctx, QStringLiteral("CONTROL"), QStringLiteral("CBPR"), rows, {}, destination);
}

} // namespace fx
