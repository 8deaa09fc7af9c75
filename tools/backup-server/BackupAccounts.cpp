/*
 * Turns one request of the backup protocol into one reply, with an account's state in an INI file
 * and its saves as plain files. answer() parses the bytes, takes the address and password from the
 * user name and room, then passes through gates in a fixed order: valid address, forgotten
 * password, unconfirmed account, password check, and only then the commands on saves. Each gate
 * relies on the ones before it, so a new command's place decides who can reach it. Account state
 * is read from and written to the INI file during the request, while the helpers above answer()
 * keep no state of their own.
 */
#include "BackupAccounts.h"

#include "backup/net/RemoteFiles.h"
#include "base/Cp1250.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

namespace fx::server {

namespace {

// These spellings are the stored format of an account's section, so changing one loses sight of
// the values already written under it. HASH together with CONFIRMAT=DA makes an account; COD and
// INCERCARI matter only while a code is pending; RESETARE holds the hash of a mailed password not
// used yet.
const QString kHash = QStringLiteral("HASH");
const QString kConfirmed = QStringLiteral("CONFIRMAT");
const QString kCode = QStringLiteral("COD");
const QString kCreated = QStringLiteral("CREAT");
const QString kLastSave = QStringLiteral("ULTIMA");
const QString kAttempts = QStringLiteral("INCERCARI");
const QString kReset = QStringLiteral("RESETARE");
constexpr int kMaxAttempts = 5;

// When ok is false, attachments is empty and lines may hold only part of the command, so check ok
// before using either.
struct Request {
    QStringList lines;                             // the command lines, trimmed
    QList<QPair<QString, QByteArray>> attachments; // name, bytes
    bool ok = true;
};

// The request: lines up to "/END", "#ATTACH" lines, the attached bytes from the tail.
Request parse(const QByteArray& bytes) {
    Request r;
    qsizetype pos = 0;
    QList<QPair<QString, qint64>> announced;
    bool ended = false;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        // A last line without a line feed ends at the end of the bytes, which leaves pos one past
        // the size.
        if (end < 0) end = bytes.size();
        QString line = cp1250::decode(bytes.mid(pos, end - pos)).trimmed();
        pos = end + 1;
        if (line.toUpper() == QLatin1String("/END")) {
            ended = true;
            break;
        }
        if (line.startsWith(QLatin1String("#ATTACH "), Qt::CaseInsensitive)) {
            const QString v = line.mid(8);
            // The last colon splits name from size, so a name may itself contain colons: "a:b :
            // 120" gives "a:b" and 120. Without a colon, ok stays false and the request is
            // refused.
            const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            const qint64 size = colon < 0 ? -1 : v.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok || size < 0) r.ok = false;
            announced << qMakePair(v.left(qMax<qsizetype>(colon, 0)).trimmed(), size);
        } else if (!line.isEmpty()) {
            r.lines << line;
        }
    }
    qint64 total = 0;
    for (const auto& a : announced)
        total += a.second;
    // The qMin serves a request that ends in "/END" with no line feed: pos is then size + 1, and
    // the plain difference of -1 would refuse it even with nothing attached.
    if (!ended || !r.ok || total > bytes.size() - qMin<qsizetype>(pos, bytes.size())) {
        r.ok = false;
        return r;
    }
    // Attachments are counted back from the end, not forward from "/END". With 100 bytes and
    // announced sizes 3 and 5, at starts at 92: the first takes bytes 92 to 94, the second 95 to
    // 99. Extra bytes between "/END" and the first attachment are passed over.
    qint64 at = bytes.size() - total;
    for (const auto& a : announced) {
        r.attachments << qMakePair(a.first, bytes.mid(at, a.second));
        at += a.second;
    }
    return r;
}

// Writes the layout parse() reads: lines, attachment headers, "/END", then the attached bytes in
// the order of their headers. With no lines and no files it is just "/END", which serves as the
// plain success reply.
QByteArray reply(const QStringList& lines, const QList<QPair<QString, QByteArray>>& files = {}) {
    QByteArray out;
    for (const QString& l : lines)
        out += cp1250::encode(l) + "\r\n";
    for (const auto& f : files)
        out += "#ATTACH " + cp1250::encode(f.first) + " : " + QByteArray::number(f.second.size()) + "\r\n";
    out += "/END\r\n";
    for (const auto& f : files)
        out += f.second;
    return out;
}

// The result carries its own random salt and cost settings, so hashing the same password twice
// gives different strings; compare with matches(), never with ==. Empty when the hashing fails,
// for instance for want of memory.
QString hashOf(const QString& password) {
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), p.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

// An empty hash, as read for a key that is not set, matches no password.
bool matches(const QString& hash, const QString& password) {
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    return !h.isEmpty() && crypto_pwhash_str_verify(h.constData(), p.constData(), p.size()) == 0;
}

// Zero-padded to six digits, so 42 becomes "000042". The code is later compared as text, so the
// leading zeros count.
QString randomCode() {
    return QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
}

// Eight characters out of 32, with I, O, 0 and 1 left out because they are easily misread when
// copied from a mail. The "sizeof letters - 1" keeps the string's closing zero byte out of the
// draw.
QString randomPassword() {
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    for (int i = 0; i < 8; ++i)
        p += QLatin1Char(letters[randombytes_uniform(sizeof letters - 1)]);
    return p;
}

// An address a message can go to: nothing that would end a mail's header line or add another
// recipient.
bool mailable(const QString& address) {
    // Expects a trimmed address, as answer() passes it: "$" also matches just before a final line
    // feed.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
    return address.size() <= 254 && re.match(address).hasMatch();
}

// Days since 30 December 1899, with the time of day as the fraction.
double dayCount(const QDateTime& t) {
    // Noon on 1 January 1900 gives 2 whole days plus 43200000 / 86400000, that is 2.5.
    const qint64 days = QDate(1899, 12, 30).daysTo(t.date());
    return double(days) + double(t.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace

BackupAccounts::BackupAccounts(QString root, Log log, Mail mail)
    : root_(std::move(root)), log_(std::move(log)), mail_(std::move(mail)) {
    // Creates the root folder too when it is missing, so the INI file has a place to go.
    QDir().mkpath(root_ + QStringLiteral("/salvari"));
    // Has to run before the hashing and random calls above. It returns 1 when the library was
    // already initialised, so only a negative result is a failure.
    if (sodium_init() < 0) log_(QStringLiteral("libsodium nu porneste"));
}

// Line breaks in the body become " / " to keep each message on one log line. It returns true, so
// account steps that wait for a delivered mail go on as usual.
BackupAccounts::Mail BackupAccounts::testMail(Log log) {
    return [log](const QString& to, const QString& subject, const QString& body) {
        QString text = body;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
        log(kTestModeMark + QStringLiteral(", e-mail catre %1 (%2): %3").arg(to, subject, text));
        return true;
    };
}

BackupAccounts::Mail BackupAccounts::commandMail(const QString& program, const QStringList& arguments) {
    // Program and arguments are captured by value because the returned function outlives this
    // call. Each message blocks the caller until the program ends or a time limit runs out.
    return [program, arguments](const QString& to, const QString& subject, const QString& body) {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForStarted(10000)) return false;
        p.write(("To: " + to + "\r\nSubject: " + subject +
                 "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + body + "\r\n")
                    .toUtf8());
        // Signals end of input once the message is written; a program that reads to the end would
        // otherwise wait until the time limit.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) {
            p.kill();
            // Gives the killed process a moment to end before p is destroyed.
            p.waitForFinished(1000);
            return false;
        }
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
}

QByteArray BackupAccounts::answer(const QString& userName, const QString& room, const QByteArray& bytes) {
    const Request req = parse(bytes);
    if (!req.ok || !userName.startsWith(QLatin1String("093")))
        return reply({QStringLiteral("/MSG_DLG Cerere nerecunoscuta.")});
    const QString email = userName.mid(3).trimmed().toLower();
    // The first 40 characters are the password with its padding, so blanks at either end of a
    // password do not count.
    const QString password = room.left(40).trimmed();
    IniFile accounts(root_ + QStringLiteral("/conturi.ini"));
    // 32 hex digits of the address's SHA-256 make a folder name free of the address's own
    // characters. Existing saves are found only through this value, so changing how it is made
    // would orphan them.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    const QString saves = root_ + QStringLiteral("/salvari/") + key;
    // Only the first line is the command: "/PUT_FILE before closing" gives command "/PUT_FILE" and
    // argument "before closing". A request without lines gives an empty command, which no branch
    // accepts.
    const QString first = req.lines.value(0);
    const QString command = first.section(QLatin1Char(' '), 0, 0).toUpper();
    const QString argument = first.section(QLatin1Char(' '), 1).trimmed();
    // Comes before the address is logged, used as an INI section or mailed to.
    if (!mailable(email)) return reply({QStringLiteral("/MSG_DLG Adresa de e-mail nu este valida.")});
    // The argument stays out of the log because it can be a confirmation code or a new password.
    log_(QStringLiteral("cerere %1 de la %2 (%3)").arg(command.left(20), email, room.mid(40).trimmed()));

    // an address is an account only once the code mailed to it came back
    const bool confirmed = !accounts.readText(email, kHash).isEmpty() &&
                           accounts.readText(email, kConfirmed) == QLatin1String("DA");

    // Sits ahead of the password check, since whoever asks has forgotten the password.
    if (command == QLatin1String("/EMAIL_PASS")) {
        if (!confirmed) return reply({QStringLiteral("/MSG_DLG Contul nu exista.")});
        // the new password is the owner's only once it reached the account's address; the old one
        // stays until the new one is used, so a stranger who asks locks nobody out
        const QString fresh = randomPassword();
        if (!mail_(email, QStringLiteral("Fornixa - parola noua"),
                   QStringLiteral("Ati cerut o parola noua pentru contul de copii la distanta.\r\n"
                                  "Parola veche ramane valabila pana va conectati cu cea noua.\r\n"
                                  "Conectati-va cu parola noua ") +
                       fresh)) {
            log_(QStringLiteral("e-mailul cu parola catre %1 nu a plecat").arg(email));
            return reply({QStringLiteral("/MSG_DLG Parola nu poate fi trimisa acum. Incercati mai tarziu.")});
        }
        // Stored only after the mail went out, so a failed mail leaves an earlier mailed password
        // usable. A second request overwrites the first, and only the latest mailed password
        // works.
        accounts.writeText(email, kReset, hashOf(fresh));
        log_(QStringLiteral("e-mail cu parola trimis catre %1").arg(email));
        return reply({QStringLiteral("/MSG_DLG Parola a fost trimisa pe adresa de e-mail.")});
    }
    if (!confirmed) {
        if (password.isEmpty()) return reply({QStringLiteral("/PASS NO")});
        const QString code = accounts.readText(email, kCode);
        if (command == QLatin1String("/CHECKCOD")) {
            // Without the isEmpty test, "/CHECKCOD" with no argument would equal a missing code
            // and confirm the address.
            if (!code.isEmpty() && argument == code) {
                // the code came back from the address: the account is made, with this password
                accounts.writeText(email, kHash, hashOf(password));
                accounts.writeText(email, kConfirmed, QStringLiteral("DA"));
                accounts.removeKey(email, kCode);
                accounts.removeKey(email, kAttempts);
                log_(QStringLiteral("cont nou %1").arg(email));
            } else if (!code.isEmpty()) {
                // The count starts at "0" when a code is mailed, so the fifth wrong code reaches
                // kMaxAttempts and drops it. A right code is tested first and still works after
                // four wrong ones.
                const int attempts = accounts.readText(email, kAttempts).toInt() + 1;
                accounts.writeText(email, kAttempts, QString::number(attempts));
                log_(QStringLiteral("cod gresit pentru %1 (%2)").arg(email).arg(attempts));
                if (attempts >= kMaxAttempts)
                    accounts.removeKey(email, kCode); // the next /INFO mails another
            }
        } else if (command == QLatin1String("/INFO")) {
            // While a code is pending, another "/INFO" mails nothing and leaves the count of wrong
            // attempts alone, so asking again does not buy more tries.
            if (code.isEmpty()) {
                const QString fresh = randomCode();
                if (!mail_(email, QStringLiteral("Fornixa - confirmarea adresei"),
                           QStringLiteral("Ati cerut un cont de copii la distanta pentru aceasta adresa.\r\n"
                                          "Scrieti in program codul de confirmare ") +
                               fresh)) {
                    log_(QStringLiteral("e-mailul de confirmare catre %1 nu a plecat").arg(email));
                    return reply({QStringLiteral(
                        "/MSG_DLG Codul de confirmare nu poate fi trimis acum. Incercati mai tarziu.")});
                }
                // Written only after the mail was taken; on failure no code is kept and the next
                // "/INFO" tries again.
                accounts.writeText(email, kCode, fresh);
                accounts.writeText(email, kAttempts, QStringLiteral("0"));
                accounts.writeText(email, kConfirmed, QStringLiteral("NU"));
                // Kept from the first mailed code, so later codes do not move the creation date.
                if (accounts.readText(email, kCreated).isEmpty())
                    accounts.writeText(email, kCreated, now().toString(QStringLiteral("dd.MM.yyyy")));
                log_(QStringLiteral("e-mail de confirmare trimis catre %1").arg(email));
            }
        } else {
            return reply({QStringLiteral("/PASS NO")});
        }
        // Read again because "/CHECKCOD" may have just confirmed the address. A wrong code gets no
        // error of its own, only "/CODCONF NO".
        const bool nowConfirmed = accounts.readText(email, kConfirmed) == QLatin1String("DA");
        return reply(
            {QStringLiteral("/CODCONF ") + (nowConfirmed ? QStringLiteral("OK") : QStringLiteral("NO")),
             QStringLiteral("/DATAIN ") + accounts.readText(email, kCreated)});
    }
    // The current password is tried first, and logging in with it leaves a pending mailed one in
    // place. When the mailed one matches, its hash is moved over as it is, and the old password
    // stops working.
    if (!matches(accounts.readText(email, kHash), password)) {
        const QString reset = accounts.readText(email, kReset);
        if (reset.isEmpty() || !matches(reset, password)) {
            log_(QStringLiteral("parola gresita pentru %1").arg(email));
            return reply({QStringLiteral("/PASS NO")});
        }
        // the owner came with the mailed password: from now on it is the account's
        accounts.writeText(email, kHash, reset);
        accounts.removeKey(email, kReset);
        log_(QStringLiteral("parola din e-mail folosita pentru %1").arg(email));
    }
    const auto info = [&] {
        const bool confirmed = accounts.readText(email, kConfirmed) == QLatin1String("DA");
        return QStringList{QStringLiteral("/CODCONF ") +
                               (confirmed ? QStringLiteral("OK") : QStringLiteral("NO")),
                           QStringLiteral("/DATAIN ") + accounts.readText(email, kCreated)};
    };
    // A repeated "/CHECKCOD" on a confirmed account gets the account's state, whatever code it
    // carries.
    if (command == QLatin1String("/INFO") || command == QLatin1String("/CHECKCOD")) return reply(info());
    if (command == QLatin1String("/SET_PASS")) {
        if (argument.isEmpty()) return reply({QStringLiteral("/MSG_DLG Parola noua lipseste.")});
        // Cut to 40 because a login carries no more than 40 characters of password; a longer one
        // would never match again.
        accounts.writeText(email, kHash, hashOf(argument.left(40)));
        // A mailed password still pending would otherwise be able to replace the one just chosen.
        accounts.removeKey(email, kReset);
        log_(QStringLiteral("parola schimbata pentru %1").arg(email));
        return reply({QStringLiteral("/MSG_DLG Parola a fost schimbata.")});
    }
    // Reached only after the password check, so an unconfirmed address gets no folder.
    QDir().mkpath(saves);
    if (command == QLatin1String("/PUT_FILE")) {
        if (req.attachments.size() != 1) return reply({QStringLiteral("/MSG_DLG Salvarea lipseste.")});
        // Numbers only grow: after save 7 is deleted, the next one is still 8.
        const qint64 id = accounts.readText(email, kLastSave).toLongLong() + 1;
        QSaveFile file(saves + QLatin1Char('/') + QString::number(id));
        QSaveFile about(saves + QLatin1Char('/') + QString::number(id) + QStringLiteral(".txt"));
        // First line the day count, then the remark, which "/GET_STOC" splits at the first line
        // feed. The 8 decimals and 120 characters match the DATAORA and OBS fields there.
        const QByteArray remark =
            (QString::number(dayCount(now()), 'f', 8) + QLatin1Char('\n') + argument.left(120)).toUtf8();
        // QSaveFile puts a file under its real name only at commit, so a failed write leaves no
        // partial save. ULTIMA moves on only after both commits; after a failure the next upload
        // takes the same number again.
        if (!file.open(QIODevice::WriteOnly) || file.write(req.attachments.first().second) < 0 ||
            !about.open(QIODevice::WriteOnly) || about.write(remark) < 0 || !about.commit() || !file.commit())
            return reply({QStringLiteral("/MSG_DLG Serverul nu poate pastra salvarea.")});
        accounts.writeText(email, kLastSave, QString::number(id));
        log_(QStringLiteral("salvarea %1 pentru %2, %3 octeti")
                 .arg(id)
                 .arg(email)
                 .arg(req.attachments.first().second.size()));
        return reply({});
    }
    bool isNumber = false;
    // The path is built from the parsed number, not from the text sent. Text that is no number
    // gives id 0 with isNumber false, which "/DEL" and "/GET_FILE" refuse.
    const qint64 id = argument.toLongLong(&isNumber);
    const QString save = saves + QLatin1Char('/') + QString::number(id);
    if (command == QLatin1String("/GET_STOC")) {
        const QString table = root_ + QStringLiteral("/Stoc-") + key + QStringLiteral(".dbf");
        QFile::remove(table);
        QList<qint64> ids;
        // The remark files drive the listing; chopped(4) takes off ".txt" to leave the number.
        for (const QString& name : QDir(saves).entryList({QStringLiteral("*.txt")}, QDir::Files))
            ids << name.chopped(4).toLongLong();
        // Sorted as numbers, since by name 10 would come before 9.
        std::sort(ids.begin(), ids.end());
        {
            // The enclosing block ends the table object's life before the file is read back below.
            auto t = dbf::DbfTable::create(table, {dbf::FieldDef::numeric(QStringLiteral("IDSTOC"), 10),
                                                   dbf::FieldDef::numeric(QStringLiteral("DATAORA"), 18, 8),
                                                   dbf::FieldDef::text(QStringLiteral("OBS"), 120)});
            for (const qint64 n : ids) {
                QFile about(saves + QLatin1Char('/') + QString::number(n) + QStringLiteral(".txt"));
                // A remark file that cannot be opened drops its row, not the whole listing.
                if (!about.open(QIODevice::ReadOnly)) continue;
                const QString text = QString::fromUtf8(about.readAll());
                t.append({n, text.section(QLatin1Char('\n'), 0, 0).toDouble(),
                          cp1250::foldCommaBelow(text.section(QLatin1Char('\n'), 1))});
            }
        }
        QFile f(table);
        f.open(QIODevice::ReadOnly);
        const QByteArray stoc = f.readAll();
        f.close();
        // The table exists only for this reply: it is read into memory, deleted, and sent as
        // "Stoc.dbf" without the account key in its disk name.
        QFile::remove(table);
        return reply({}, {{QStringLiteral("Stoc.dbf"), stoc}});
    }
    if (command == QLatin1String("/DEL")) {
        if (!isNumber || !QFile::exists(save)) return reply({QStringLiteral("/MSG_DLG Salvarea nu exista.")});
        QFile::remove(save);
        QFile::remove(save + QStringLiteral(".txt"));
        log_(QStringLiteral("salvarea %1 stearsa pentru %2").arg(id).arg(email));
        return reply({});
    }
    if (command == QLatin1String("/GET_FILE")) {
        QFile f(save);
        if (!isNumber || !f.open(QIODevice::ReadOnly))
            return reply({QStringLiteral("/MSG_DLG Salvarea nu exista.")});
        return reply({}, {{QString::number(id), f.readAll()}});
    }
    // Only a logged-in user gets this answer; for an unconfirmed address an unknown command ends
    // in "/PASS NO".
    return reply({QStringLiteral("/MSG_DLG Comanda necunoscuta.")});
}

} // namespace fx::server
