/*
 * Fetches a web address into a local file while a local event loop keeps the program's events
 * running. The download first waits for the head of the answer, and only then opens the file and
 * copies the body block by block. Network signals and a timer merely wake the loop; what happens
 * next is decided by looking again at the reply and the stop flag. Once the file is open, each
 * failure or stop on the way removes it, so that only Done leaves one.
 */
#include "platform/WebDownload.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace fx::platform {

namespace {
constexpr qint64 kBlock = 1024;

// An answer without an HTTP status does not count as an error here; the caller looks at
// reply->error() for that.
bool isErrorAnswer(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 400;
}
} // namespace

DownloadResult download(const QString& url, const QString& file, const DownloadOptions& options) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) return DownloadResult::CannotOpenAddress;

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, options.clientName);
    // When no byte moves for this long, Qt aborts the request and the reply finishes with an
    // error, which ends both waiting loops below.
    request.setTransferTimeout(options.idleTimeoutMs);

    // Declared after the manager, so the reply is destroyed before the manager that made it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer poll; // the stop request is a plain flag: look at it while waiting
    poll.setInterval(50);
    // Without this timer a stop request would go unseen for as long as the network is silent,
    // since loop.exec() returns only on quit.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (options.stop && *options.stop) loop.quit();
    });
    poll.start();
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // the address is open once the answer's head is there
    while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        if (options.stop && *options.stop) {
            reply->abort();
            return DownloadResult::Stopped;
        }
        loop.exec();
    }
    // Checked before the file is opened, so a refused address leaves a file already standing at
    // that name untouched.
    if ((reply->isFinished() && reply->error() != QNetworkReply::NoError) || isErrorAnswer(reply.get()))
        return DownloadResult::CannotOpenAddress;

    QFile out(file);
    if (!out.open(options.newFile ? QIODevice::WriteOnly | QIODevice::NewOnly
                                  : QIODevice::WriteOnly | QIODevice::Truncate)) {
        reply->abort();
        return DownloadResult::CannotCreateFile;
    }
    qint64 blocks = 0, written = 0;
    char buffer[kBlock];
    for (;;) {
        while (reply->bytesAvailable() > 0) {
            if (options.stop && *options.stop) break;
            const qint64 n = reply->read(buffer, kBlock);
            if (n <= 0) break;
            written += n;
            // The block is counted before it is written, so the file never grows past the limit:
            // with maxBytes 2000 and full blocks, the first brings 1024 and is written, the second
            // brings 2048 and ends the transfer.
            if (options.maxBytes > 0 && written > options.maxBytes) {
                reply->abort();
                out.remove();
                return DownloadResult::CannotOpenAddress;
            }
            if (out.write(buffer, n) != n) {
                reply->abort();
                out.remove();
                return DownloadResult::CannotCreateFile;
            }
            ++blocks;
            if (options.onBlock) options.onBlock(blocks);
        }
        // A stop seen in the inner loop only breaks out of it; the cleaning up is done here.
        if (options.stop && *options.stop) {
            reply->abort();
            out.remove();
            return DownloadResult::Stopped;
        }
        // A finished reply can still hold unread bytes, so both conditions are needed before
        // leaving.
        if (reply->isFinished() && reply->bytesAvailable() == 0) break;
        loop.exec();
    }
    // A transfer that broke off after its head shows its error only here. The flush pushes out
    // what QFile still buffers, so that Done is not returned before those bytes are handed to the
    // system.
    if (reply->error() != QNetworkReply::NoError || !out.flush()) {
        out.remove();
        return DownloadResult::CannotOpenAddress;
    }
    out.close();
    return DownloadResult::Done;
}

} // namespace fx::platform
