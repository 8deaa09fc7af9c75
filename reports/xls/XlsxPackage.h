#pragma once
// Cell edits in an Office Open XML workbook (.xlsx): the package is read whole, only the edited
// sheet parts, the shared strings and the workbook part (recalculation on load) are rewritten,
// every other entry is copied unchanged. Errors throw XlsError.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace fx::xls {

// A cell holding text, 0-based.
struct TextCell {
    int row = 0, col = 0;
    QString text;
};

class XlsxPackage {
public:
    static bool looksLikeXlsx(const QByteArray& bytes);
    static XlsxPackage load(const QString& path);

    int sheetCount() const { return int(sheets_.size()); }
    QString sheetName(int index) const;

    // 0-based row and column; the cell keeps its style; numbers in <v>, texts as shared strings
    // when the package has a shared-strings part, inline otherwise.
    void setNumber(int sheet, int row, int col, double value);
    void setText(int sheet, int row, int col, const QString& text);
    void setBlank(int sheet, int row, int col);

    // The cells of the sheet that hold a text (shared, inline or rich), as they stand now.
    QList<TextCell> textCells(int sheet) const;

    // Writes the package to path (a copy of the original with the edited parts replaced).
    void save(const QString& path) const;

    // "B4" for (3, 1).
    static QString cellName(int row, int col);

private:
    XlsxPackage();
    static XlsxPackage read(const QString& path);
    QStringList droppedParts() const;
    struct Edits;
    struct SheetPart {
        QString name;
        QString path; // entry name inside the package
    };
    void setCell(int sheet, int row, int col, const QString& type, const QString& inner);
    struct SheetData& sheetData(int sheet) const;
    static void expandSharedFormula(struct SheetData& sd, int row, int col, const QString& raw);
    const QStringList& sharedStrings() const;
    QMap<QString, QByteArray> changedParts() const;

    QString source_;
    QList<SheetPart> sheets_;
    QMap<QString, QByteArray> original_; // the XML parts as read
    QString sharedStringsPath_;
    std::shared_ptr<Edits> edits_;
};

} // namespace fx::xls
