#pragma once
// Motive.lst of the program folder: the reasons of cessation or rejection the clerk has typed,
// one a line, in Windows-1250. A missing file is an empty list; the first reason saved creates it.

#include <QString>
#include <QStringList>

namespace fx {

// <programFolder>/Motive.lst (the existing file's letter case when one matches).
QString reasonsFilePath(const QString& programFolder);

// The non-empty lines of the file (blanks at both ends and line ends removed); empty when the file
// is missing or unreadable.
QStringList loadReasons(const QString& programFolder);

// Writes the whole list, one reason a line ("\r\n" line ends), replacing the file in one step so
// that a failed write leaves the old list. False when it cannot be written.
bool saveReasons(const QString& programFolder, const QStringList& reasons);

} // namespace fx
