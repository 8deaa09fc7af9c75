#pragma once
// Adding up annexes 23 or 24 that several workbooks hold (one per locality or per month, say): the
// whole numbers of D9:N32 of every file are added cell by cell into a copy of the first file.
//
//   AnnexList list(23);
//   if (auto refusal = list.add(scratchRoot, path); !refusal.isEmpty()) prompts.error(list.title(), refusal);
//   if (list.canSum()) { DocumentOutcome o = list.sum(scratchRoot); ... }

#include "reports/DocumentOutcome.h"

#include <QString>
#include <QStringList>

namespace fx {

class AnnexList {
public:
    explicit AnnexList(int annex) : annex_(annex) {}

    int annex() const { return annex_; }
    // "ANEXA 23", the window's label.
    QString label() const { return QStringLiteral("ANEXA %1").arg(annex_); }
    // "Adaugare ANEXA 23", the title of the refusals of add().
    QString title() const { return QStringLiteral("Adaugare ") + label(); }

    const QStringList& files() const { return files_; }
    void clear() { files_.clear(); }
    // Adds a workbook when its cell O1 ends with the annex number and it is not listed yet;
    // otherwise the refusal's text, the list unchanged.
    QString add(const QString& scratchRoot, const QString& path);
    bool canSum() const { return files_.size() >= 2; }

    // The sum, in a scratch workbook "Anexa<n><k>.xls" (or destination when given): the first file
    // with each of its non-empty cells of D9:N32 replaced by the whole number that adds up that cell
    // of every file; a cell that is empty, not a whole number or unreadable counts 0. Throws
    // fx::xls::XlsError when a file cannot be read.
    DocumentOutcome sum(const QString& scratchRoot, const QString& destination = {}) const;

    // The number a workbook declares in O1: its last two characters, trimmed, as a whole number;
    // 0 when they are not one or the file cannot be read.
    static int annexNumberOf(const QString& scratchRoot, const QString& path);

private:
    int annex_;
    QStringList files_;
};

} // namespace fx
