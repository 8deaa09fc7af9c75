/*
 * Picks and orders report rows, and moves a finished workbook out of the scratch folder. The range
 * test and the sort both compare romanianSortKey() values, so a letter selection cuts the list
 * exactly where the sorted order does. The row functions find their column through columnOf() and
 * rebuild the table instead of editing it in place. Delivery copies the workbook to its target and
 * then deletes the scratch file even when the copy failed, so a caller can't retry from the same
 * scratch file.
 */
#include "reports/ReportRows.h"

#include "context/AppContext.h"
#include "platform/SystemReason.h"
#include "register/RomanianOrder.h"
#include "reports/ExportError.h"
#include "reports/xls/TExpXLSOLE.h"
#include "store/DataFolders.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace fx {

const QStringList& nameLetters() {
    static const QStringList letters = [] {
        QStringList l;
        for (char c = 'A'; c <= 'Z'; ++c)
            if (c != 'Q' && c != 'W' && c != 'X' && c != 'Y') l << QString(QLatin1Char(c));
        return l;
    }();
    return letters;
}

// With "C" to "F" the bounds are the keys of "C" and "FZZ", so FLOREA passes because it sorts
// before "FZZ", and a bare "F" passes too.
bool NameRange::takes(const QString& name) const {
    const QString key = romanianSortKey(name);
    if (key < romanianSortKey(first)) return false;
    // Z has no upper bound, so a name that sorts after "ZZZ" is not lost. The lower bound has
    // already been checked.
    if (last.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) return true;
    return key <= romanianSortKey(last + QStringLiteral("ZZ"));
}

// " c-f " gives C and F. "C - F" is refused, because the inner blanks stay on the parts. On false
// the range keeps its old letters.
bool NameRange::parse(const QString& text, NameRange* range) {
    const QStringList parts = text.trimmed().toUpper().split(QLatin1Char('-'));
    if (parts.size() != 2 || !nameLetters().contains(parts[0]) || !nameLetters().contains(parts[1]))
        return false;
    range->first = parts[0];
    range->last = parts[1];
    return true;
}

int columnOf(const xls::TableRows& rows, const QString& column) {
    const QStringList cols = rows.columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void sortByName(xls::TableRows& rows, const QString& column) {
    const int c = columnOf(rows, column);
    if (c < 0) return;
    QList<std::pair<QString, QVariantList>> keyed;
    keyed.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i) {
        QVariantList r = rows.row(i);
        // The key is read before the row is moved: a braced list is evaluated left to right.
        keyed.append({romanianSortKey(r.value(c).toString()), std::move(r)});
    }
    // Stable, so rows with equal names keep the order the query gave them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    xls::TableRows sorted(rows.columns(), {});
    for (auto& k : keyed)
        sorted.append(std::move(k.second));
    rows = std::move(sorted);
}

xls::TableRows keepRows(const xls::TableRows& rows, const std::function<bool(const QVariantList&)>& keep) {
    xls::TableRows kept(rows.columns(), {});
    for (int i = 0; i < rows.rowCount(); ++i) {
        QVariantList r = rows.row(i);
        if (keep(r)) kept.append(std::move(r));
    }
    return kept;
}

xls::TableRows keepNames(const xls::TableRows& rows, const QString& column, const NameRange& range) {
    const int c = columnOf(rows, column);
    // When the column is missing, c is -1 and value() yields an empty text, so each row is judged
    // as a row without a name.
    return keepRows(rows, [&](const QVariantList& r) { return range.takes(r.value(c).toString()); });
}

QString missingTemplateText(const QString& path) {
    return QStringLiteral("\rNu exista modelul ") + QDir::toNativeSeparators(path) + QStringLiteral("!");
}

DocumentOutcome finishWorkbook(TExpXLSOLE& filler, const QString& title, const QString& destination) {
    if (!filler.Finish()) return DocumentOutcome::refused(title, kCannotWriteText);
    DocumentOutcome o;
    o.title = title;
    o.path = filler.outputFileName();
    // Without a destination the scratch output is itself the result, so it must not be deleted
    // here.
    if (destination.isEmpty()) return o;
    if (!deliverFile(o.path, destination)) {
        QFile::remove(o.path);
        return DocumentOutcome::refused(title, kCannotWriteText);
    }
    o.path = destination;
    return o;
}

bool deliverFile(const QString& scratch, const QString& target) {
    const bool copied = replaceWithCopy(scratch, target);
    QFile::remove(scratch);
    return copied;
}

void deliverFileOrThrow(const QString& scratch, const QString& target) {
    QString why;
    const bool copied = replaceWithCopy(scratch, target, &why);
    QFile::remove(scratch);
    if (!copied)
        throw ExportError(QStringLiteral("Fisierul %1 nu poate fi scris: %2")
                              .arg(QDir::toNativeSeparators(target), clerkReason(why)));
}

} // namespace fx
