#pragma once
// Files of a data set as the saves and the restores handle them: which of the folder's files a
// save carries, and a copy that is on the disk whole before it takes its name.

#include <QString>
#include <QStringList>

namespace fx {

// Whether a file of the data folder stays out of every save and every restore: the journal of a
// change under way (Fornixa.jnl, and the files it keeps, "*.jnl-old"), which belongs to the
// computer that wrote it. Letter case ignored.
bool staysOutOfSaves(const QString& name);

// The files of a data folder a save carries: the regular files directly in it (no links, no
// folders) that are not empty and do not stay out of saves, in listing order; of names that differ
// only in letter case, the one the program's lookups find (the other could never be read, and a
// save with both could not be restored).
QStringList savedDataSetFiles(const QString& folder);

// Copies from to to: written beside to under a scratch name, flushed to the disk and renamed over
// it (a link at to is replaced, never followed). Throws fx::Error naming the file that failed;
// to is then as it was.
void copyFileFlushed(const QString& from, const QString& to);
// Copies from to the new file to of a scratch folder, as fast as the disk goes (nothing flushed).
// Throws fx::Error naming the file that failed.
void copyFileToScratch(const QString& from, const QString& to);

} // namespace fx
