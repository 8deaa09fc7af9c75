#pragma once
// Independent readers the workbook tests check files with: python3-xlrd (strict, cached values)
// and LibreOffice headless (recalculates every formula on load).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace oracle {

// Every cell xlrd sees, one line each: "sheet<TAB>row<TAB>col<TAB>type<TAB>value<TAB>xf" (0-based,
// xlrd's type numbers, value as Python's repr), then "merged<TAB>sheet<TAB>r1,r2,c1,c2" lines, then
// "sheets<TAB>name|name..." and "selected<TAB>i" for sheets shown selected. Fails the calling test
// (returns {} and sets *error) when xlrd refuses the file or writes a warning.
QStringList xlrdDump(const QString& path, QString* error);

// LibreOffice converts each file to one CSV per sheet (recalculated values; with formulas, the
// formula text instead). Result: file -> sheet name -> CSV text. One LibreOffice start for all.
QMap<QString, QMap<QString, QString>> libreOfficeCsv(const QStringList& files, bool formulas = false);

// LibreOffice converts each file with the filter ("xls:MS Excel 97", "xlsx:Calc MS Excel 2007 XML")
// into outDir; the converted paths in the order given (empty where it failed).
QStringList libreOfficeConvert(const QStringList& files, const QString& filter, const QString& outDir);

// Gnumeric's ssconvert reads each file (into CSV, thrown away); what it printed on stderr, per
// file (empty: read without a warning). Null when ssconvert is not installed.
std::optional<QStringList> gnumericWarnings(const QStringList& files);

QString fixture(const QString& name);

} // namespace oracle
