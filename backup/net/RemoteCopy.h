#pragma once
// The remote copy's operations: each is one exchange with the backup server (RemoteExchange) of a
// request (RemoteFiles) and the reading of its reply, returning what the window shows. The window
// TNetF and `fornixa-cli remote` call them.
//
//   RemoteCopy copy(ctx, progress);
//   RemoteOutcome o = copy.login({email, password});
//   if (!o.ok) "Transmitere date" with "\r" + o.reason
//   else if (o.reply.loginRefused) "\rParola este incorecta!"
//
// The server's address comes from the address file on the maker's web server, before every
// connection; the port and the web server are settings (store/NetworkSettings.h), the authority of
// its certificate is the program's own (store/TrustAnchors.h). The password travels only inside
// the TLS connection.

#include "backup/net/RemoteExchange.h"
#include "backup/net/RemoteFiles.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace fx {

class AppContext;
class Progress;
class SettingsFiles;
struct NetworkSettings;

struct RemoteAccount {
    QString email;
    QString password;
};

struct RemoteOutcome {
    bool ok = false; // the exchange succeeded and the reply was read
    QString reason;  // why not, in the clerk's words
    Reply reply;
    QString attachedFile; // fetch: the save the server attached (in the Temp folder)
};

// One row of the saves list Stoc.dbf.
struct RemoteSave {
    qint64 id = 0;      // IDSTOC
    double dataOra = 0; // DATAORA: days since 30.12.1899 with the time as fraction
    QString obs;        // OBS
    QDateTime when() const;
    QString dateText() const; // "dd.MM.yyyy"
    QString timeText() const; // "HH:mm:ss"
};

class RemoteCopy {
public:
    static inline const QString kAddressPath = QStringLiteral("/demo/BackUpS/adr.txt");
    static inline const QString kProgramUser = QStringLiteral("093");
    static inline const QString kSendFileName = QStringLiteral("Srv");
    static inline const QString kListFileName = QStringLiteral("Stoc.dbf");
    static inline const QString kExitRemark = QStringLiteral("Salvare la inchiderea programului.");
    // The action log's text of a server certificate refused, followed by its subject and issuer.
    static inline const QString kRefusedCertificateLog =
        QStringLiteral("Certificat refuzat, copie la distanta: ");

    RemoteCopy(AppContext& ctx, Progress& progress);
    ~RemoteCopy();

    // The settings the exchange uses; tests and the command line replace the server's address.
    ExchangeOptions& options() { return options_; }
    int port() const { return port_; }
    void setPort(int port) { port_ = port; }

    // The connection identity of an account: user name "093" + e-mail address; room: the
    // password padded with blanks to 40 characters, the UAT name cleaned up, "/", the county,
    // all padded to 140.
    ConnectionIdentity identity(const RemoteAccount& account) const;

    RemoteOutcome login(const RemoteAccount& account);                  // "/INFO"
    RemoteOutcome checkCode(const RemoteAccount& account, qint64 code); // "/CHECKCOD nnnnnn", "/INFO"
    RemoteOutcome emailPassword(const RemoteAccount& account);          // "/EMAIL_PASS"
    RemoteOutcome setPassword(const RemoteAccount& account, const QString& newPassword); // "/SET_PASS"
    // "/PUT_FILE remark" with the file copied to Temp/Srv attached (the remark cut to 120).
    RemoteOutcome sendSave(const RemoteAccount& account, const QString& remark, const QString& file);
    // "/GET_STOC": Stoc.dbf written into the Temp folder; saves() reads it.
    RemoteOutcome listSaves(const RemoteAccount& account);
    RemoteOutcome deleteSave(const RemoteAccount& account, qint64 id); // "/DEL id"
    // "/GET_FILE id": the save attached under the name of its id, in the Temp folder; attachedFile
    // stays empty when the reply holds no attachment of that name.
    RemoteOutcome fetchSave(const RemoteAccount& account, qint64 id);

    // The clerk closed the window during an exchange.
    void stop();
    bool busy() const { return exchange_.running(); }

    // Temp folder paths: the save sent, the saves list.
    QString sendFile() const;
    QString listFile() const;
    // The rows of Stoc.dbf in the Temp folder, in the table's order; empty when it is missing.
    QList<RemoteSave> saves() const;
    // Deletes the row with the id from the local Stoc.dbf (after the server deleted the save).
    void forgetSave(qint64 id) const;

private:
    RemoteOutcome exchange(const RemoteAccount& account, const QStringList& commands,
                           const QList<Attachment>& attached = {});
    void logRefusedCertificate(const QString& certificate) const;

    AppContext& ctx_;
    ExchangeOptions options_;
    int port_;
    RemoteExchange exchange_;
};

// The server's address from the address file's bytes: the text without leading and trailing
// blanks and line breaks must be 5 to 18 characters long; its first line is the address.
std::optional<QString> serverAddressFromFile(const QByteArray& bytes);

// The code of the e-mail check: six digits with leading zeros ("012345").
QString checkCodeText(qint64 code);

// Remembered credentials: MEMOPASS of the data-set file, EM (decimal codes) and PS (protected for
// the signed-in user) of Local.set. store() with remember false writes MEMOPASS "NU" only.
void storeCredentials(SettingsFiles& files, bool remember, const RemoteAccount& account);
// The remembered account when MEMOPASS is "DA"; a PS in decimal-code text is read too.
std::optional<RemoteAccount> rememberedCredentials(const SettingsFiles& files);
QString decimalCodes(const QString& text); // "A" -> "065"
QString fromDecimalCodes(const QString& codes);

} // namespace fx
