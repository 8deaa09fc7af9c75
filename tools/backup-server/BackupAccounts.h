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
// reads). It e-mails nothing: the confirmation code and a forgotten password's new one go to the
// log, which stands for the mail.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace fx::server {

class BackupAccounts {
public:
    BackupAccounts(QString root, std::function<void(const QString&)> log);

    // The reply to one request from the user (program id and e-mail address) with the room
    // (password padded to 40, then the town hall).
    QByteArray answer(const QString& userName, const QString& room, const QByteArray& request);

    // The clock of the saves (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

private:
    QString root_;
    std::function<void(const QString&)> log_;
};

} // namespace fx::server
