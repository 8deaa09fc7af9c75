/*
 * Turns each remote backup operation into a list of text commands, sends it as one request file
 * over one connection and hands back the parsed reply. The operations all go through exchange(),
 * which writes the request, runs the connection with the account's identity, then reads and
 * removes the reply file. Files the server attaches land in the scratch root, and that folder
 * links the calls: listSaves() must succeed before saves() has rows to read, and forgetSave()
 * edits that same local list. The free functions convert the address file, the check code and the
 * remembered account to and from their stored text.
 */
#include "backup/net/RemoteCopy.h"

#include "base/Cp1250.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "platform/UserSecret.h"
#include "platform/WebDownload.h"
#include "store/NetworkSettings.h"
#include "store/ProgramFolders.h"
#include "store/TrustAnchors.h"
#include "store/dbf/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace fx {

namespace {
const QString kConst = QStringLiteral("CONST");
const QString kMemoPass = QStringLiteral("MEMOPASS");
const QString kEm = QStringLiteral("EM");
const QString kPs = QStringLiteral("PS");
} // namespace

QDateTime RemoteSave::when() const {
    const double days = std::floor(dataOra);
    const qint64 ms = qint64(std::llround((dataOra - days) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}
QString RemoteSave::dateText() const {
    return when().toString(QStringLiteral("dd.MM.yyyy"));
}
QString RemoteSave::timeText() const {
    return when().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> serverAddressFromFile(const QByteArray& bytes) {
    // blanks and line breaks go from both ends
    const QString text = cp1250::decode(bytes).trimmed();
    if (text.size() < 5 || text.size() > 18) return std::nullopt;
    const QString first = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
    if (first.isEmpty()) return std::nullopt;
    return first;
}

// Six is the least width, not a limit: 12345 becomes "012345", while a seven-digit code keeps all
// its digits.
QString checkCodeText(qint64 code) {
    return QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
}

QString decimalCodes(const QString& text) {
    QString out;
    // The cast to uchar matters: where char is signed, bytes above 127 would come out as negative
    // numbers and break the three-digit groups. "Az" becomes "065122".
    for (const char c : cp1250::encode(text))
        out += QStringLiteral("%1").arg(int(uchar(c)), 3, 10, QLatin1Char('0'));
    return out;
}

// Damaged text (a length not divisible by three, a group that is no number or is above 255) gives
// an empty result, which callers cannot tell from an empty stored value.
QString fromDecimalCodes(const QString& codes) {
    if (codes.size() % 3 != 0) return {};
    QByteArray bytes;
    for (qsizetype i = 0; i < codes.size(); i += 3) {
        bool ok = false;
        const int c = codes.mid(i, 3).toInt(&ok);
        if (!ok || c < 0 || c > 255) return {};
        bytes += char(c);
    }
    return cp1250::decode(bytes);
}

void storeCredentials(SettingsFiles& files, bool remember, const RemoteAccount& account) {
    // The yes or no goes to the data-set file, the address and password to the local one, so a
    // data set can say "DA" on a computer that holds neither.
    files.writeDataText(kConst, kMemoPass, remember ? QStringLiteral("DA") : QStringLiteral("NU"));
    if (!remember) {
        // forgotten: no address and no sealed password stay behind on this computer
        files.writeLocalText(kConst, kEm, QString());
        files.writeLocalText(kConst, kPs, QString());
        return;
    }
    files.writeLocalText(kConst, kEm, decimalCodes(account.email));
    // never in the clear: sealed for the signed-in user; when that cannot be done, nothing is kept
    files.writeLocalText(kConst, kPs, platform::protectForUser(account.password.toUtf8()));
}

// A returned account can still have an empty address or password, for example when the sealed
// password cannot be opened by this user; only a MEMOPASS other than "DA" gives no account.
std::optional<RemoteAccount> rememberedCredentials(const SettingsFiles& files) {
    if (files.readDataText(kConst, kMemoPass).trimmed() != QLatin1String("DA")) return std::nullopt;
    RemoteAccount a;
    a.email = fromDecimalCodes(files.readLocalText(kConst, kEm).trimmed());
    const QString ps = files.readLocalText(kConst, kPs).trimmed();
    if (platform::isProtectedText(ps)) {
        if (const std::optional<QByteArray> p = platform::unprotectForUser(ps))
            a.password = QString::fromUtf8(*p);
    } else {
        a.password = fromDecimalCodes(ps); // as older versions kept it
    }
    return a;
}

RemoteCopy::RemoteCopy(AppContext& ctx, Progress& progress)
    : ctx_(ctx), port_(NetworkSettings::kDefaultPort), exchange_(progress) {
    const NetworkSettings net = NetworkSettings::load(ctx.files.local());
    port_ = net.backupPort;
    const TrustAnchors trust = TrustAnchors::load(ctx.files.machine());
    // Without own authorities the option stays unset and RemoteExchange keeps the default TLS
    // configuration's authorities.
    if (trust.ownAuthorities) options_.authorities = QSslCertificate::fromData(trust.authorities, QSsl::Pem);
    const QString url = net.webAddress(kAddressPath);
    const QString scratch = ctx.folders.scratchRoot;
    // Called by RemoteExchange::run() before it connects; no value ends the exchange with the
    // no-internet reason. The two strings are captured by value, so the function does not depend
    // on this object.
    options_.address = [url, scratch]() -> std::optional<QString> {
        const QString file = scratchFile(scratch, QStringLiteral("Down"), QStringLiteral(".txt"));
        if (file.isEmpty()) return std::nullopt;
        platform::DownloadOptions o;
        o.clientName = QStringLiteral("Sugestii");
        const bool fetched = platform::download(url, file, o) == platform::DownloadResult::Done;
        QFile f(file);
        const QByteArray bytes = fetched && f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
        f.close();
        QFile::remove(file);
        return fetched ? serverAddressFromFile(bytes) : std::nullopt;
    };
}

RemoteCopy::~RemoteCopy() = default;

// The host is not set here; run() fills it in from the address function.
ConnectionIdentity RemoteCopy::identity(const RemoteAccount& account) const {
    ConnectionIdentity id;
    id.port = port_;
    id.userName = kProgramUser + account.email;
    // The password fills the first 40 columns, so the place name starts at the 41st.
    // leftJustified() only pads: longer text is kept whole.
    id.room = (account.password.leftJustified(40, QLatin1Char(' ')) + cleanText(ctx_.settings.localit) +
               QLatin1Char('/') + ctx_.settings.judetName())
                  .leftJustified(140, QLatin1Char(' '));
    return id;
}

QString RemoteCopy::sendFile() const {
    return ctx_.folders.scratchRoot + QLatin1Char('/') + kSendFileName;
}
QString RemoteCopy::listFile() const {
    return ctx_.folders.scratchRoot + QLatin1Char('/') + kListFileName;
}

// run() waits in an event loop, so this can be called while an operation is still pending; that
// operation then returns with a reason, unless its reply had already arrived whole.
void RemoteCopy::stop() {
    exchange_.stop();
}

// An ok outcome means only that a reply came and could be read; a refused login is also ok and
// shows in the reply itself. run() removes the request file whichever way it ends.
RemoteOutcome RemoteCopy::exchange(const RemoteAccount& account, const QStringList& commands,
                                   const QList<Attachment>& attached) {
    RemoteOutcome o;
    const QString request =
        scratchFile(ctx_.folders.scratchRoot, QStringLiteral("Trimis"), QStringLiteral(".cmd"));
    if (request.isEmpty() || !writeRequestFile(request, commands, attached)) {
        o.reason = RemoteExchange::kBroken;
        return o;
    }
    const ExchangeResult x = exchange_.run(options_, request, ctx_.folders.scratchRoot, identity(account));
    if (!x.refusedCertificate.isEmpty()) logRefusedCertificate(x.refusedCertificate);
    if (!x.ok) {
        o.reason = x.reason;
        return o;
    }
    std::optional<Reply> reply = readReplyFile(x.replyFile, ctx_.folders.scratchRoot);
    // After a successful run the reply file is the caller's to remove, and it goes whether or not
    // it could be parsed.
    QFile::remove(x.replyFile);
    if (!reply) {
        o.reason = RemoteExchange::kBroken; // a reply that does not hold what it announces
        return o;
    }
    o.ok = true;
    o.reply = std::move(*reply);
    return o;
}

void RemoteCopy::logRefusedCertificate(const QString& certificate) const {
    // whoever looks into a refused connection later finds whose certificate it was
    try {
        // The limit covers the prefix too: its 39 characters leave 81 for the certificate's names.
        ctx_.writeAction((kRefusedCertificateLog + certificate).left(120));
    } catch (const std::exception&) {
        // a data set that cannot be written to does not change the clerk's message
    }
}

RemoteOutcome RemoteCopy::login(const RemoteAccount& account) {
    return exchange(account, {QStringLiteral("/INFO")});
}

RemoteOutcome RemoteCopy::checkCode(const RemoteAccount& account, qint64 code) {
    // The request that login() makes goes along, so one connection serves both.
    return exchange(account, {QStringLiteral("/CHECKCOD ") + checkCodeText(code), QStringLiteral("/INFO")});
}

RemoteOutcome RemoteCopy::emailPassword(const RemoteAccount& account) {
    return exchange(account, {QStringLiteral("/EMAIL_PASS")});
}

RemoteOutcome RemoteCopy::setPassword(const RemoteAccount& account, const QString& newPassword) {
    return exchange(account, {QStringLiteral("/SET_PASS ") + newPassword});
}

RemoteOutcome RemoteCopy::sendSave(const RemoteAccount& account, const QString& remark, const QString& file) {
    // the save goes into the request under the send file's name, read from where it lies
    if (!QFileInfo(file).isFile()) {
        RemoteOutcome o;
        o.reason = RemoteExchange::kBroken;
        return o;
    }
    return exchange(account, {QStringLiteral("/PUT_FILE ") + remark.left(120)}, {{file, kSendFileName}});
}

RemoteOutcome RemoteCopy::listSaves(const RemoteAccount& account) {
    return exchange(account, {QStringLiteral("/GET_STOC")});
}

RemoteOutcome RemoteCopy::deleteSave(const RemoteAccount& account, qint64 id) {
    return exchange(account, {QStringLiteral("/DEL ") + QString::number(id)});
}

RemoteOutcome RemoteCopy::fetchSave(const RemoteAccount& account, qint64 id) {
    RemoteOutcome o = exchange(account, {QStringLiteral("/GET_FILE ") + QString::number(id)});
    // the save comes under the name of its id; anything else attached is not it
    const QString name = QString::number(id);
    // A failed exchange leaves attachedFile empty. So does a successful one without a matching
    // file, so callers must test attachedFile as well as ok. For id 57 only an attachment named
    // "57" counts.
    for (const ReplyAttachment& a : o.reply.attachments)
        if (o.ok && attachmentFileName(a.name) == name) {
            const QString path = ctx_.folders.scratchRoot + QLatin1Char('/') + name;
            if (QFileInfo(path).isFile()) o.attachedFile = path;
            break;
        }
    return o;
}

QList<RemoteSave> RemoteCopy::saves() const {
    QList<RemoteSave> rows;
    if (!QFileInfo::exists(listFile())) return rows;
    try {
        dbf::DbfTable t = dbf::DbfTable::open(listFile());
        // Records are numbered from 1. Deleted ones are skipped, which is how a row marked by
        // forgetSave() leaves the list.
        for (qint64 i = 1, n = t.recordCount(); i <= n; ++i) {
            if (t.isDeleted(i)) continue;
            RemoteSave s;
            s.id = t.value(i, u"IDSTOC").toLongLong();
            s.dataOra = t.value(i, u"DATAORA").toDouble();
            s.obs = t.value(i, u"OBS").toString().trimmed();
            rows << s;
        }
    } catch (const std::exception&) {
        rows.clear(); // a list the server sent damaged shows empty
    }
    return rows;
}

// Rows are only marked as deleted, so record numbers do not shift during the loop, and each row
// with the id is marked. A list that is missing or cannot be opened is passed over silently.
void RemoteCopy::forgetSave(qint64 id) const {
    try {
        dbf::DbfTable t = dbf::DbfTable::open(listFile(), dbf::DbfTable::Mode::ReadWrite);
        for (qint64 i = 1, n = t.recordCount(); i <= n; ++i)
            if (!t.isDeleted(i) && t.value(i, u"IDSTOC").toLongLong() == id) t.markDeleted(i);
    } catch (const std::exception&) {
    }
}

} // namespace fx
