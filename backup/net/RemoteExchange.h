#pragma once
// One exchange with the backup server: the request file goes to the server as one stream over
// TLS, the server's reply stream comes back into a reply file (backup/net/Wire.h is the wire).
//
//   RemoteExchange x(progress);
//   ExchangeResult r = x.run(options, requestFile, scratchRoot, identity);
//   if (!r.ok) show "Transmitere date" with "\r" + r.reason; else read r.replyFile
//
// It waits while the event loop runs, so the windows repaint, the close button works (stop()) and
// the time-outs fire. A reply that does not arrive whole leaves no reply file; the request file is
// deleted whatever the outcome.

#include "backup/net/Wire.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSslSocket;
class QEventLoop;

namespace fx {

class Progress;

struct ConnectionIdentity {
    QString host; // the server's name or IPv4 address
    int port = 1235;
    QString userName; // "093" + the e-mail address
    QString room;     // the password padded to 40, the UAT name, "/", the county, padded to 140
};

struct ExchangeOptions {
    // The authorities the server's certificate must come from; nothing: the system's. An empty
    // list trusts no server at all (an authority was set that cannot be read).
    std::optional<QList<QSslCertificate>> authorities;
    int pingMs = wire::kPingMs;                      // silence of the server that ends the connection
    int waitMs = 60000;                              // from the connection to the beginning of the reply
    std::function<std::optional<QString>()> address; // the server's address (the address file);
                                                     // nullopt: no internet
};

struct ExchangeResult {
    bool ok = false;
    QString reason;    // why it failed, in the clerk's words
    QString replyFile; // the reply, when ok
    // A certificate that was refused: its subject and its issuer, for the log ("CN=...").
    QString refusedCertificate;
};

class RemoteExchange : public QObject {
    Q_OBJECT
public:
    // Texts of the progress panel and the reasons of a failure.
    static inline const QString kChecking = QStringLiteral("Verific conexiunea...");
    static inline const QString kConnecting = QStringLiteral("Conectare Server...");
    static inline const QString kSending = QStringLiteral("Transmit comanda...");
    static inline const QString kWaiting = QStringLiteral("Astept raspuns...");
    static inline const QString kReceiving = QStringLiteral("Primesc raspunsul...");
    static inline const QString kNoInternet = QStringLiteral("Nu aveti internet!");
    static inline const QString kWaitedTooLong = QStringLiteral("Timp de asteptare prea mare!");
    static inline const QString kNoAnswer = QStringLiteral("Serverul nu raspunde!");
    static inline const QString kStopped = QStringLiteral("Oprire fortata.");
    static inline const QString kBroken = QStringLiteral("Eroare la transmisie.");
    // A server whose certificate is refused is not an outage: what is wrong, and where to look.
    static inline const QString kOtherAuthority =
        QStringLiteral("Certificatul serverului nu este semnat de autoritatea asteptata!\r"
                       "Verificati setarea CA a calculatorului (GMT.dII).");
    static inline const QString kCertificateExpired =
        QStringLiteral("Certificatul serverului a expirat sau nu este inca valabil!\r"
                       "Verificati data calculatorului si setarea CA (GMT.dII).");
    static inline const QString kWrongHostName =
        QStringLiteral("Certificatul serverului este pentru alt nume decat adresa serverului!\r"
                       "Verificati adresa serverului si setarea CA (GMT.dII).");
    static inline const QString kCertificateRefused =
        QStringLiteral("Certificatul serverului nu poate fi verificat!\r"
                       "Verificati setarea CA a calculatorului (GMT.dII).");
    static inline const QString kNotSecure =
        QStringLiteral("Serverul nu a raspuns printr-o conexiune securizata!\r"
                       "Verificati adresa serverului si setarea CA (GMT.dII).");

    // The reason of a refused certificate: the first of another authority, a certificate out of its
    // dates, a certificate for another name.
    static QString certificateReason(const QList<QSslError>& errors);

    explicit RemoteExchange(Progress& progress);
    ~RemoteExchange() override;

    // The whole exchange: the server's address (from options.address when set, otherwise the
    // identity's host), the connection, the request, the reply into a scratch file "Primit<n>.cmd".
    ExchangeResult run(const ExchangeOptions& options, const QString& requestFile, const QString& scratchRoot,
                       ConnectionIdentity identity);

    // The clerk closed the window: the connection goes, the exchange ends with "Oprire fortata.".
    void stop();
    bool running() const { return running_; }

private:
    enum class State { Waiting, Sending, Receiving, Done, Disconnected };

    void onReadable();
    void handle(wire::Frame type, const QByteArray& payload);
    void sendBlocks(int count);
    void onDisconnected();
    void drop();
    void onCertificateRefused(const QList<QSslError>& errors);
    void onAsteptare();
    void finishReplyFile();
    void dropFiles();
    void wakeUp();

    ExchangeOptions options_;
    Progress& progress_;
    std::unique_ptr<QSslSocket> socket_;
    QTimer asteptare_;
    QTimer ping_;
    QEventLoop* loop_ = nullptr;
    wire::FrameBuffer in_;
    State state_ = State::Disconnected;
    bool letIn_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    QString reason_;
    QString refusedCertificate_;
    QFile request_;
    QFile reply_;
    QString replyPath_;
    QString scratchRoot_;
    QString helloUser_;
    QString helloRoom_;
    qint64 requestSize_ = 0;
    qint64 sent_ = 0;
    int unacknowledged_ = 0;
    qint64 replySize_ = 0;
    qint64 received_ = 0;
    bool replyComplete_ = false;
};

} // namespace fx
