/*
 * Builds one annex out of several in two phases: add() admits workbooks to the list, and sum()
 * works through the list. Every file but the first is read into a grid of totals, then a scratch
 * copy of the first is opened, added to the same grid and overwritten with the totals. The copy is
 * saved and handed over last, so the listed workbooks are only ever read.
 */
#include "reports/AnnexSum.h"

#include "reports/ReportRows.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/XlsError.h"
#include "store/ProgramFolders.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace fx {

namespace {

// The grid is 24 rows by 11 columns and starts at 0, so a cell's place is its row less kFirstRow
// and its column less kFirstCol: D9 is [0][0], N32 is [23][10].
constexpr int kFirstRow = 9, kLastRow = 32, kFirstCol = 4, kLastCol = 14; // D9:N32
using Sums = std::array<std::array<qint64, kLastCol - kFirstCol + 1>, kLastRow - kFirstRow + 1>;

// A cell's content as a whole number; 0 when it is none.
qint64 wholeNumber(const QString& text) {
    bool ok = false;
    // The whole text must be an integer: " 12 " gives 12, while "12.5" or "12 lei" gives 0.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QString samePath(const QString& path) {
    const QFileInfo info(path);
    // Two spellings of one file, through a link or "..", resolve to one canonical path. That path
    // is empty for a file that does not exist, hence the absolute path instead.
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? info.absoluteFilePath() : c;
}

} // namespace

int AnnexList::annexNumberOf(const QString& scratchRoot, const QString& path) {
    try {
        TExpXLSOLE filler(scratchRoot);
        if (!filler.OpenTemplate(path)) return 0;
        // Row 1, column 15 is O1. Trimming lets a one-digit number pass: "Anexa 5" ends in " 5"
        // and gives 5.
        const QString o1 = filler.CellText(1, 15);
        return int(wholeNumber(o1.right(2)));
    } catch (const xls::XlsError&) {
        return 0;
    }
}

QString AnnexList::add(const QString& scratchRoot, const QString& path) {
    // An unreadable workbook yields 0 here, so it gets the same refusal as one of another annex.
    if (annexNumberOf(scratchRoot, path) != annex_)
        return QStringLiteral("Anexa aleasa NU este o Anexa %1!").arg(annex_);
    for (const QString& f : files_)
        if (samePath(f) == samePath(path)) return QStringLiteral("Ati mai adaugat odata aceasta Anexa!");
    files_.append(path);
    return {};
}

DocumentOutcome AnnexList::sum(const QString& scratchRoot, const QString& destination) const {
    const QString title = QStringLiteral("Adunare Anexe");
    if (!canSum()) return DocumentOutcome::refused(title, QStringLiteral("\rAlegeti cel putin doua Anexe!"));
    Sums sums{};
    const auto addUp = [&](TExpXLSOLE& filler) {
        for (int r = kFirstRow; r <= kLastRow; ++r)
            for (int c = kFirstCol; c <= kLastCol; ++c)
                sums[r - kFirstRow][c - kFirstCol] += wholeNumber(filler.CellText(r, c));
    };
    // Starts at 1 because the first file is counted later, through its copy; starting at 0 would
    // count it twice.
    for (int i = 1; i < files_.size(); ++i) {
        TExpXLSOLE filler(scratchRoot);
        if (!filler.OpenTemplate(files_[i]))
            throw xls::XlsError(QStringLiteral("Nu exista fisierul ") + files_[i] + QStringLiteral("!"));
        addUp(filler);
    }
    const QString copy =
        scratchFile(scratchRoot, QStringLiteral("Anexa%1").arg(annex_), QStringLiteral(".xls"));
    if (copy.isEmpty() || !QFile::copy(files_.first(), copy))
        return DocumentOutcome::refused(title, kCannotWriteText);
    TExpXLSOLE filler(scratchRoot);
    filler.OpenTemplate(copy);
    // The copy's own numbers must be added before the loop below overwrites them. With 3 in the
    // first file, 4 in the second and "x" in the third, the cell becomes 7. A cell that is blank
    // in the first file stays blank, which keeps the form's layout.
    addUp(filler);
    for (int r = kFirstRow; r <= kLastRow; ++r)
        for (int c = kFirstCol; c <= kLastCol; ++c)
            if (!filler.CellText(r, c).trimmed().isEmpty())
                filler.SetCell(r, c, double(sums[r - kFirstRow][c - kFirstCol]));
    const bool saved = filler.Finish();
    if (!saved || !deliverFile(filler.outputFileName(), destination.isEmpty() ? copy : destination)) {
        // A failed save or delivery takes the scratch copy away again; after success it goes only
        // when the result was delivered elsewhere, since otherwise the copy is the result.
        QFile::remove(copy);
        return DocumentOutcome::refused(title, kCannotWriteText);
    }
    if (!destination.isEmpty()) QFile::remove(copy);
    DocumentOutcome o;
    o.title = title;
    o.path = destination.isEmpty() ? copy : destination;
    o.records = int(files_.size());
    return o;
}

} // namespace fx
