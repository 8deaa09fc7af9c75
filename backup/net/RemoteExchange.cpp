#include "backup/net/RemoteExchange.h"

#include "base/Progress.h"
#include "store/ProgramFolders.h"

#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>

#include <climits>

namespace fx {

namespace {
// the bar counts bytes; a stream over 2 GB is shown in kilobytes
int barValue(qint64 bytes, qint64 total) {
    return total > INT_MAX ? int(bytes / 1024) : int(bytes);
}

// A text the server sent, fit for a message: one line, at most a few hundred characters.
QString oneLine(const QString& text, int length) {
    QString t = text.left(length);
    for (QChar& c : t)
        if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char(' ');
    return t.simplified();
}

// "CN=127.0.0.1, O=Primaria" of a certificate's subject or issuer.
QString names(const QSslCertificate& c, bool issuer) {
    QStringList parts;
    const QList<QByteArray> attributes = issuer ? c.issuerInfoAttributes() : c.subjectInfoAttributes();
    for (const QByteArray& a : attributes)
        parts << QString::fromLatin1(a) + QLatin1Char('=') +
                     (issuer ? c.issuerInfo(a) : c.subjectInfo(a)).join(QLatin1Char('+'));
    return parts.join(QStringLiteral(", "));
}
} // namespace

QString RemoteExchange::certificateReason(const QList<QSslError>& errors) {
    bool authority = false, dates = false, name = false;
    for (const QSslError& e : errors) {
        switch (e.error()) {
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::UnableToDecryptCertificateSignature:
        case QSslError::UnableToDecodeIssuerPublicKey:
        case QSslError::CertificateSignatureFailed:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateRejected:
        case QSslError::InvalidCaCertificate:
        case QSslError::PathLengthExceeded:
        case QSslError::SubjectIssuerMismatch:
        case QSslError::AuthorityIssuerSerialNumberMismatch:
            authority = true;
            break;
        case QSslError::CertificateNotYetValid:
        case QSslError::CertificateExpired:
        case QSslError::InvalidNotBeforeField:
        case QSslError::InvalidNotAfterField:
            dates = true;
            break;
        case QSslError::HostNameMismatch:
            name = true;
            break;
        default:
            break;
        }
    }
    if (authority) return kOtherAuthority;
    if (dates) return kCertificateExpired;
    if (name) return kWrongHostName;
    return kCertificateRefused;
}

RemoteExchange::RemoteExchange(Progress& progress) : progress_(progress) {
    asteptare_.setSingleShot(true);
    ping_.setSingleShot(true);
    connect(&asteptare_, &QTimer::timeout, this, &RemoteExchange::onAsteptare);
    // the server has gone silent: as if the line had dropped
    connect(&ping_, &QTimer::timeout, this, &RemoteExchange::drop);
}

RemoteExchange::~RemoteExchange() {
    if (socket_) {
        // The handlers are cut off first, because abort() can emit disconnected at once and would
        // call back into an object being destroyed.
        socket_->disconnect(this);
        socket_->abort();
    }
}

void RemoteExchange::wakeUp() {
    if (loop_) loop_->quit();
}

void RemoteExchange::stop() {
    stopRequested_ = true;
    if (socket_) socket_->abort();
    wakeUp();
}

ExchangeResult RemoteExchange::run(const ExchangeOptions& options, const QString& requestFile,
                                   const QString& scratchRoot, ConnectionIdentity identity) {
    ExchangeResult result;
    options_ = options;
    running_ = true;
    reason_.clear();
    refusedCertificate_.clear();
    stopRequested_ = false;
    letIn_ = false;
    replyComplete_ = false;
    sent_ = received_ = replySize_ = 0;
    unacknowledged_ = 0;
    in_ = wire::FrameBuffer();
    replyPath_.clear();
    request_.setFileName(requestFile);
    scratchRoot_ = scratchRoot;
    QEventLoop loop;
    loop_ = &loop;

    progress_.begin(kChecking, 1);
    auto fail = [&](const QString& reason) {
        replyComplete_ = false; // a reply that came out of turn is no answer either
        dropFiles();
        QFile::remove(requestFile);
        if (socket_) {
            socket_->disconnect(this);
            socket_->abort();
            socket_.reset();
        }
        asteptare_.stop();
        ping_.stop();
        progress_.end();
        loop_ = nullptr;
        running_ = false;
        result.reason = reason;
        result.refusedCertificate = refusedCertificate_;
        return result;
    };

    if (options_.address) {
        const std::optional<QString> address = options_.address();
        if (!address) return fail(kNoInternet);
        identity.host = *address;
    }
    if (stopRequested_) return fail(kStopped);

    progress_.setText(kConnecting);
    socket_ = std::make_unique<QSslSocket>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // only the program's own authorities when it has any: a certificate of any other is refused
    if (options_.authorities) tls.setCaCertificates(*options_.authorities);
    socket_->setSslConfiguration(tls);
    connect(socket_.get(), &QSslSocket::encrypted, this, [this] {
        socket_->write(wire::frame(wire::Frame::Hello, wire::helloPayload(helloUser_, helloRoom_)));
    });
    connect(socket_.get(), &QSslSocket::readyRead, this, &RemoteExchange::onReadable);
    connect(socket_.get(), &QSslSocket::disconnected, this, &RemoteExchange::onDisconnected);
    connect(socket_.get(), &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // bytes that are no TLS where the handshake should be: a server without a secure connection
        if (e == QAbstractSocket::SslHandshakeFailedError && state_ == State::Waiting && reason_.isEmpty())
            reason_ = kNotSecure;
        drop();
    });
    connect(socket_.get(), &QSslSocket::sslErrors, this, &RemoteExchange::onCertificateRefused);
    helloUser_ = identity.userName;
    helloRoom_ = identity.room;
    state_ = State::Waiting;
    // until the server lets the client in only the wait counts: a server that holds the line
    // without letting the client in has made it wait too long
    asteptare_.start(options_.waitMs);
    socket_->connectToHostEncrypted(identity.host, quint16(identity.port));

    while (!letIn_ && state_ != State::Disconnected && !stopRequested_)
        loop.exec();
    if (stopRequested_) return fail(reason_.isEmpty() ? kWaitedTooLong : reason_);
    // let in and dropped in the same breath (a refusal, or a frame no server sends, right behind
    // the let-in): the line is gone, its timers with it, and nothing more will come; a reply begun
    // before the request went is no reply to it
    if (!letIn_ || state_ != State::Done || !replyPath_.isEmpty())
        return fail(reason_.isEmpty() ? kNoAnswer : reason_);

    progress_.setText(kSending);
    if (!request_.open(QIODevice::ReadOnly)) return fail(kBroken);
    requestSize_ = request_.size();
    progress_.setMaximum(barValue(requestSize_, requestSize_));
    progress_.setPosition(0);
    state_ = State::Sending;
    socket_->write(wire::frame(wire::Frame::Offer,
                               wire::sizePayload(quint64(requestSize_), QStringLiteral("\"trimit\""))));

    while (state_ != State::Disconnected && !stopRequested_)
        loop.exec();
    asteptare_.stop();
    ping_.stop();
    if (stopRequested_ && reason_.isEmpty()) reason_ = kStopped;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.reset();
    }
    request_.close();
    QFile::remove(requestFile);
    progress_.end();
    loop_ = nullptr;
    running_ = false;

    if (!replyComplete_ || replyPath_.isEmpty() || !QFile::exists(replyPath_)) {
        dropFiles();
        // a server that went silent after taking the request has not answered either
        result.reason = reason_.isEmpty() ? kNoAnswer : reason_;
        return result;
    }
    // a reply that came whole counts, even when the window was closed afterwards
    result.ok = true;
    result.replyFile = replyPath_;
    return result;
}

void RemoteExchange::onReadable() {
    if (letIn_) ping_.start(options_.pingMs);
    in_.append(socket_->readAll());
    while (socket_ && state_ != State::Disconnected) {
        std::optional<wire::FrameBuffer::Item> f = in_.next();
        if (!f) break;
        handle(f->type, f->payload);
    }
    if (in_.bad() && socket_) drop();
}

void RemoteExchange::handle(wire::Frame type, const QByteArray& payload) {
    using wire::Frame;
    switch (type) {
    case Frame::LetIn:
        if (state_ == State::Waiting) {
            letIn_ = true;
            state_ = State::Done;
            ping_.start(options_.pingMs);
            wakeUp();
        }
        break;
    case Frame::Accepted:
        if (state_ == State::Sending) sendBlocks(wire::kWindow);
        break;
    case Frame::More:
        if (state_ == State::Sending) {
            --unacknowledged_;
            sendBlocks(1);
        }
        break;
    case Frame::Received:
        if (state_ == State::Sending) {
            request_.close();
            QFile::remove(request_.fileName());
            progress_.setText(kWaiting);
            progress_.setPosition(0);
            state_ = State::Done;
        }
        break;
    case Frame::ReplyBegins: {
        wire::PayloadReader r(payload);
        const quint64 size = r.size();
        if (!r.ok() || state_ != State::Done || !replyPath_.isEmpty() || size > quint64(LLONG_MAX)) {
            drop();
            return;
        }
        asteptare_.stop();
        replyPath_ = scratchFile(scratchRoot_, QStringLiteral("Primit"), QStringLiteral(".cmd"));
        reply_.setFileName(replyPath_);
        if (replyPath_.isEmpty() || !reply_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reason_ = kBroken;
            replyPath_.clear();
            drop();
            return;
        }
        replySize_ = qint64(size);
        state_ = State::Receiving;
        progress_.setText(kReceiving);
        progress_.setMaximum(barValue(replySize_, replySize_));
        progress_.setPosition(0);
        socket_->write(wire::frame(Frame::Accept));
        if (replySize_ == 0) finishReplyFile();
        break;
    }
    case Frame::ReplyBlock:
        if (state_ != State::Receiving || received_ + payload.size() > replySize_ ||
            reply_.write(payload) != payload.size()) {
            drop();
            return;
        }
        received_ += payload.size();
        progress_.setPosition(barValue(received_, replySize_));
        if (received_ < replySize_)
            socket_->write(wire::frame(Frame::Next));
        else
            finishReplyFile();
        break;
    case Frame::Refused: {
        // the server's reason, when it gives one, is what the clerk reads
        wire::PayloadReader r(payload);
        const QString text = oneLine(r.text(), 300);
        if (r.ok() && !text.isEmpty() && reason_.isEmpty()) reason_ = text;
        drop();
        break;
    }
    default:
        drop();
        break;
    }
}

void RemoteExchange::sendBlocks(int count) {
    static thread_local QByteArray block;
    for (int i = 0; i < count && sent_ < requestSize_ && unacknowledged_ < wire::kWindow; ++i) {
        block.resize(int(qMin<qint64>(wire::kMaxBlock, requestSize_ - sent_)));
        if (request_.read(block.data(), block.size()) != block.size()) {
            drop();
            return;
        }
        socket_->write(wire::frame(wire::Frame::Block, block));
        sent_ += block.size();
        ++unacknowledged_;
        progress_.setPosition(barValue(sent_, requestSize_));
    }
}

void RemoteExchange::finishReplyFile() {
    reply_.close();
    // The error is read after close(), because closing writes out what is still buffered and a
    // full disk may show only then.
    replyComplete_ = reply_.error() == QFileDevice::NoError;
    state_ = State::Done;
    // the server ends the connection after the reply; there is no need to wait for it
    if (socket_) socket_->disconnectFromHost();
}

// May be called repeatedly: the path is cleared with the file, and a complete reply is left alone.
void RemoteExchange::dropFiles() {
    if (reply_.isOpen()) reply_.close();
    if (!replyPath_.isEmpty() && !replyComplete_) {
        QFile::remove(replyPath_);
        replyPath_.clear();
    }
}

void RemoteExchange::onDisconnected() {
    // One loss can arrive through the error, the disconnected signal and a timer; only the first
    // call acts.
    if (state_ == State::Disconnected || !running_) return;
    if (state_ == State::Sending || state_ == State::Receiving) {
        // the request or the reply broke off: nothing half-written stays
        if (request_.isOpen()) request_.close();
        QFile::remove(request_.fileName());
        dropFiles();
        if (reason_.isEmpty()) reason_ = kBroken;
    }
    // Changed only after the tests above, which need the old state to tell a broken transfer from
    // a quiet end.
    state_ = State::Disconnected;
    asteptare_.stop();
    ping_.stop();
    wakeUp();
}

void RemoteExchange::drop() {
    if (socket_) socket_->abort();
    onDisconnected(); // once: a second call finds the state disconnected
}

void RemoteExchange::onCertificateRefused(const QList<QSslError>& errors) {
    // never ignored: nothing goes to a server whose certificate is not from the authority
    if (reason_.isEmpty()) reason_ = certificateReason(errors);
    QSslCertificate c = socket_ ? socket_->peerCertificate() : QSslCertificate();
    for (const QSslError& e : errors)
        if (c.isNull()) c = e.certificate();
    if (!c.isNull())
        refusedCertificate_ = oneLine(names(c, false) + QStringLiteral("; emis de ") + names(c, true), 400);
    drop();
}

void RemoteExchange::onAsteptare() {
    // Set before the abort, since onDisconnected() fills an empty reason with kBroken during a
    // transfer.
    if (reason_.isEmpty()) reason_ = state_ == State::Waiting && !letIn_ ? kWaitedTooLong : kNoAnswer;
    stopRequested_ = true;
    if (socket_) socket_->abort();
    onDisconnected();
}

} // namespace fx
