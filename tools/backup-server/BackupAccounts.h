#pragma once
// The reference backup server's accounts and saves, kept in one folder:
//
//   <root>/conturi.ini           one section per account (the e-mail address in lower case): the
//                                password's Argon2id hash, whether the address is confirmed, the
//                                confirmation code, the creation date, the last save number
//   <root>/salvari/<key>/<id>    the saves of an account (key: a hash of the address), each with
//   <root>/salvari/<key>/<id>.txt  its time (a day count with fraction) and its remark
//
// It answers one request (the program's request file) with one reply (the reply file the program
// reads).
//
// An account is made only when the code mailed to its address comes back: the first "/INFO" of an
// unknown address mails a confirmation code and keeps only that code; "/CHECKCOD" with it makes
// the account, with the password of that request. A forgotten password ("/EMAIL_PASS") is not
// reset for whoever asks: a new one is mailed to the account's address, and it replaces the old
// one only when the owner logs in with it (until then the old one still opens the account). Five
// wrong codes drop the code; the next "/INFO" mails another.
//
// The mail goes through the Mail given (a mail program of the maker's, commandMail); only in the
// test mode (testMail) does it go to the log, which then says so. Otherwise the log never holds
// a password or a code.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace fx::server {

class BackupAccounts {
public:
    using Log = std::function<void(const QString&)>;
    // Hands a message to the owner of the address; true when it was taken for delivery.
    using Mail = std::function<bool(const QString& to, const QString& subject, const QString& body)>;

    BackupAccounts(QString root, Log log, Mail mail);

    // The mail of the test mode: each message as one line of the log, marked as such.
    static Mail testMail(Log log);
    // The maker's mail program (such as "/usr/sbin/sendmail -t -i"), given the whole message on
    // its standard input (To:, Subject:, a blank line, the text); nothing of the request ever
    // becomes one of its arguments. Taken when it ends with 0 within 30 s.
    static Mail commandMail(const QString& program, const QStringList& arguments);
    static inline const QString kTestModeMark = QStringLiteral("MOD DE TEST");

    // The reply to one request from the user (program id and e-mail address) with the room
    // (password padded to 40, then the town hall).
    QByteArray answer(const QString& userName, const QString& room, const QByteArray& request);

    // The clock of the saves (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

private:
    QString root_;
    Log log_;
    Mail mail_;
};

} // namespace fx::server
