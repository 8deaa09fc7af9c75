#pragma once
// A web GET request into a local file, as the program's three web requests make it (the backup
// server's address file, a suggestion, the update list and the new version): the system's proxy
// settings, caches always bypassed, a client name, the answer read in blocks of at most 1024 bytes
// while the event loop runs (the windows stay responsive), and a stop request between blocks.
//
//   bool stop = false;
//   DownloadOptions o;  o.clientName = QStringLiteral("Sugestii");  o.stop = &stop;
//   if (download(url, path, o) == DownloadResult::Done) ...
//
// A transfer that breaks off, or an answer the server marks as an error (an HTTP status of 400 or
// more), is a failure and leaves no file: a half-written answer is never taken for a whole one.

#include <QString>

#include <functional>

namespace fx::platform {

enum class DownloadResult {
    Done = 0,              // the whole answer is in the file
    CannotCreateFile = 1,  // the local file cannot be created
    CannotOpenAddress = 2, // no connection, a malformed address, an error answer or a broken transfer
    Stopped = 3,           // a stop request came during the transfer; the file is deleted
};

struct DownloadOptions {
    QString clientName;                         // the User-Agent of the request
    std::function<void(qint64 blocks)> onBlock; // after each block read, with the count so far
    const bool* stop = nullptr;                 // a stop request, looked at between blocks
    int idleTimeoutMs = 30000;                  // no byte for this long: the transfer broke off
    // The file is made anew and must not exist: anything standing at its name (a file, a link
    // that would lead the write elsewhere) makes the download fail with CannotCreateFile.
    bool newFile = false;
    // An answer longer than this is no answer of the kind asked for: the transfer stops, the file
    // goes, and the result is CannotOpenAddress. 0: any length.
    qint64 maxBytes = 0;
};

// Downloads url into file (created anew; an existing file is replaced).
DownloadResult download(const QString& url, const QString& file, const DownloadOptions& options);

} // namespace fx::platform
