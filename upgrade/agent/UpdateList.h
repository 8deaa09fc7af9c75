#pragma once
// What the update agent reads from the maker's web server: the update list, and the names and
// numbers it works with.
//
// The list holds sections; this program's starts with a line "[93]". Inside it, in order, until
// the next line beginning with "[" or the end of the file (each line trimmed):
//   VER=1.0061     a released version, newest first; the reading stops at the first version that
//                  is not newer than the running one
//   // text        a line of the change list
//   FILE=address   the file to download (a later line replaces an earlier one)
//   SIZE=n         its size in kilobytes, the progress bar's maximum (10000 when not a number)
// An answer whose first line begins with "<!" is a web error page, not a list.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fx::upgrade {

// A version text as a whole number of ten-thousandths: "1.0061" -> 10061; a missing or
// non-numeric text is 0.
qint64 versionNumber(const QString& text);
// "1.0061" from 10061 (the dialog's "0.0000").
QString versionText(qint64 tenThousandths);

struct UpdateInfo {
    bool webPage = false; // the answer was an error page
    bool newer = false;   // a version newer than the running one was read
    qint64 newest = 0;    // the newest version read (the running one when none is newer)
    QStringList changes;  // the change lines read, in order
    QString file;         // the last FILE= address read
    int sizeKb = 2;       // the bar's maximum: SIZE=, 10000 when not a whole number, 2 when absent
};

UpdateInfo readUpdateList(const QByteArray& bytes, const QString& programId, qint64 runningVersion);

// The name of the downloaded file: the part of the address after its last "/" searched from the
// fifth-last character back to the tenth; empty when there is none, or when what follows it
// still names a folder (a slash among the last four characters: "http://x.ro/a/../b").
QString downloadFileName(const QString& address);

// The list request's path and query: "/demo/UpList.php?pr=93&nj=5&lc=VALEA%20MARE&ver=1.0061", the
// values as given, with what an address cannot hold percent-encoded.
QString updateListPath(const QString& programId, const QString& county, const QString& uat,
                       const QString& version);

} // namespace fx::upgrade
