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
} // namespace

RemoteExchange::RemoteExchange(Progress& progress) : progress_(progress) {
    asteptare_.setSingleShot(true);
    ping_.setSingleShot(true);
    connect(&asteptare_, &QTimer::timeout, this, &RemoteExchange::onAsteptare);
    connect(&ping_, &QTimer::timeout, this, [this] {
        // the server has gone silent: as if the line had dropped
        if (socket_) socket_->abort();
        onDisconnected();
    });
}

RemoteExchange::~RemoteExchange() {
    if (socket_) {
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
    connect(socket_.get(), &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        socket_->abort();
        onDisconnected();
    });
    connect(socket_.get(), &QSslSocket::sslErrors, this, [this](const QList<QSslError>&) {
        // never ignored: nothing goes to a server whose certificate is not from the authority
        socket_->abort();
        onDisconnected();
    });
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
    if (!letIn_) return fail(kNoAnswer);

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
    while (socket_) {
        std::optional<wire::FrameBuffer::Item> f = in_.next();
        if (!f) break;
        handle(f->type, f->payload);
    }
    if (in_.bad() && socket_) socket_->abort();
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
            socket_->abort();
            return;
        }
        asteptare_.stop();
        replyPath_ = scratchFile(scratchRoot_, QStringLiteral("Primit"), QStringLiteral(".cmd"));
        reply_.setFileName(replyPath_);
        if (replyPath_.isEmpty() || !reply_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reason_ = kBroken;
            replyPath_.clear();
            socket_->abort();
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
            socket_->abort();
            return;
        }
        received_ += payload.size();
        progress_.setPosition(barValue(received_, replySize_));
        if (received_ < replySize_)
            socket_->write(wire::frame(Frame::Next));
        else
            finishReplyFile();
        break;
    case Frame::Refused:
    default:
        socket_->abort();
        break;
    }
}

void RemoteExchange::sendBlocks(int count) {
    static thread_local QByteArray block;
    for (int i = 0; i < count && sent_ < requestSize_ && unacknowledged_ < wire::kWindow; ++i) {
        block.resize(int(qMin<qint64>(wire::kMaxBlock, requestSize_ - sent_)));
        if (request_.read(block.data(), block.size()) != block.size()) {
            socket_->abort();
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
    replyComplete_ = reply_.error() == QFileDevice::NoError;
    state_ = State::Done;
    // the server ends the connection after the reply; there is no need to wait for it
    if (socket_) socket_->disconnectFromHost();
}

void RemoteExchange::dropFiles() {
    if (reply_.isOpen()) reply_.close();
    if (!replyPath_.isEmpty() && !replyComplete_) {
        QFile::remove(replyPath_);
        replyPath_.clear();
    }
}

void RemoteExchange::onDisconnected() {
    if (state_ == State::Disconnected || !running_) return;
    if (state_ == State::Sending || state_ == State::Receiving) {
        // the request or the reply broke off: nothing half-written stays
        if (request_.isOpen()) request_.close();
        QFile::remove(request_.fileName());
        dropFiles();
        if (reason_.isEmpty()) reason_ = kBroken;
    }
    state_ = State::Disconnected;
    asteptare_.stop();
    ping_.stop();
    wakeUp();
}

void RemoteExchange::onAsteptare() {
    if (reason_.isEmpty()) reason_ = state_ == State::Waiting && !letIn_ ? kWaitedTooLong : kNoAnswer;
    stopRequested_ = true;
    if (socket_) socket_->abort();
    onDisconnected();
}

} // namespace fx
