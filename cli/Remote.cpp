// fornixa-cli remote ACTION --email E [--host HOST] [--port N] [--ca FILE]: the remote copy's
// operations against a backup server, as the window TNetF does them.
//
//   login                      the account's state: "code: needed|confirmed", "created: DATE"
//   code N                     the e-mailed code checked
//   forgot                     the server mails a new password
//   password --new-password-file FILE
//                              the account's password changed
//   send [FILE] [--remark R]   a save sent: FILE, or the data set saved without dialogs
//   list                       the saves kept: "IDSTOC<TAB>dd.MM.yyyy<TAB>HH:mm:ss<TAB>OBS"
//   fetch ID --out FILE.G21    a save fetched into FILE (the attachment named by the save's id;
//                              FILE is replaced only when it came, never by a data-set file)
//   delete ID                  a save deleted
//
// The password never goes on the command line, where every user of the computer could read it:
// it comes from --password-file FILE or from FORNIXA_REMOTE_PASSWORD. Without --host the server's
// address comes from the address file on the maker's web server, as in the program; the port
// defaults to the setting of Local.set, the authority to the program's own and the machine
// settings file's (store/TrustAnchors.h). The server's messages go to stdout as
// "server: TEXT"; a failed exchange or a refused login is a refusal (exit 1).

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "backup/DataSetSave.h"
#include "backup/net/RemoteCopy.h"
#include "base/Progress.h"
#include "store/OutputFile.h"

#include <QDir>
#include <QFile>

namespace fx::cli {

namespace {

std::optional<QString> readSecret(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readLine(200)).trimmed();
}

int remote(Env& env, const QStringList& args) {
    CommandOptions o(args,
                     {QStringLiteral("--email"), QStringLiteral("--password-file"), QStringLiteral("--host"),
                      QStringLiteral("--port"), QStringLiteral("--ca"), QStringLiteral("--remark"),
                      QStringLiteral("--out"), QStringLiteral("--new-password-file")});
    const QStringList words = o.words();
    const QString action = words.value(0);
    static const QStringList actions{"login", "code", "forgot", "password",
                                     "send",  "list", "fetch",  "delete"};
    const bool needsId = action == QLatin1String("code") || action == QLatin1String("fetch") ||
                         action == QLatin1String("delete");
    if (!o.ok() || !actions.contains(action) || !o.has(QStringLiteral("--email")) ||
        words.size() > (needsId || action == QLatin1String("send") ? 2 : 1) ||
        (needsId && words.size() != 2) ||
        (action == QLatin1String("fetch") && !o.has(QStringLiteral("--out"))) ||
        (action == QLatin1String("password") && !o.has(QStringLiteral("--new-password-file"))))
        return usage(env, QStringLiteral("remote"));
    const qint64 port = o.number(QStringLiteral("--port"), 0);
    bool idOk = true;
    const qint64 id = needsId ? words[1].toLongLong(&idOk) : 0;
    if (!o.ok() || !idOk) return usage(env, QStringLiteral("remote"));

    RemoteAccount account{o.text(QStringLiteral("--email")), qEnvironmentVariable("FORNIXA_REMOTE_PASSWORD")};
    if (o.has(QStringLiteral("--password-file"))) {
        const std::optional<QString> p = readSecret(o.text(QStringLiteral("--password-file")));
        if (!p)
            return refuse(env,
                          QStringLiteral("Nu pot citi ") + o.text(QStringLiteral("--password-file")) + u'!');
        account.password = *p;
    }
    if (account.password.isEmpty() && action != QLatin1String("forgot"))
        return refuse(env, QStringLiteral("Lipseste parola!!"));

    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    // the fetched save goes where any destination may go, and only once it came whole
    const QString out = o.text(QStringLiteral("--out"));
    if (action == QLatin1String("fetch"))
        if (const QString no = ctx.destinationRefusal(out); !no.isEmpty()) return refuse(env, no);
    QDir().mkpath(ctx.folders.scratchRoot);
    NullProgress progress;
    RemoteCopy copy(ctx, progress);
    if (o.has(QStringLiteral("--host"))) {
        const QString host = o.text(QStringLiteral("--host"));
        copy.options().address = [host]() -> std::optional<QString> { return host; };
    }
    if (port > 0) copy.setPort(int(port));
    if (o.has(QStringLiteral("--ca")))
        copy.options().authorities = QSslCertificate::fromPath(o.text(QStringLiteral("--ca")), QSsl::Pem);

    return guarded(env, [&] {
        RemoteOutcome r;
        if (action == QLatin1String("login"))
            r = copy.login(account);
        else if (action == QLatin1String("code"))
            r = copy.checkCode(account, id);
        else if (action == QLatin1String("forgot"))
            r = copy.emailPassword(account);
        else if (action == QLatin1String("password")) {
            const std::optional<QString> fresh = readSecret(o.text(QStringLiteral("--new-password-file")));
            if (!fresh || fresh->isEmpty()) return refuse(env, QStringLiteral("Nu ati scris nicio parola!"));
            r = copy.setPassword(account, *fresh);
        } else if (action == QLatin1String("send")) {
            QString file = words.value(1);
            if (file.isEmpty()) {
                file = copy.sendFile();
                QFile::remove(file);
                if (!saveDataSet(ctx.folders.data, ctx.folders.scratchRoot, file, progress).written())
                    return refuse(env, QStringLiteral("Salvarea nu s-a facut!"));
            } else if (!QFile::exists(file)) {
                return refuse(env, QStringLiteral("Nu pot citi ") + file + u'!');
            }
            const QString remark = o.text(QStringLiteral("--remark"), QStringLiteral("***"));
            r = copy.sendSave(account, remark.isEmpty() ? QStringLiteral("***") : remark, file);
            QFile::remove(copy.sendFile());
        } else if (action == QLatin1String("list"))
            r = copy.listSaves(account);
        else if (action == QLatin1String("fetch"))
            r = copy.fetchSave(account, id);
        else
            r = copy.deleteSave(account, id);

        if (!r.ok) return refuse(env, r.reason);
        for (const QString& m : r.reply.serverMessages)
            env.out << "server: " << m << Qt::endl;
        if (r.reply.loginRefused) return refuse(env, QStringLiteral("Parola este incorecta!"));
        if (r.reply.codeNeeded)
            env.out << "code: " << (*r.reply.codeNeeded ? "needed" : "confirmed") << Qt::endl;
        if (r.reply.created) env.out << "created: " << *r.reply.created << Qt::endl;
        if (action == QLatin1String("list")) {
            for (const RemoteSave& s : copy.saves())
                env.out << s.id << '\t' << s.dateText() << '\t' << s.timeText() << '\t' << s.obs << Qt::endl;
            QFile::remove(copy.listFile());
        } else if (action == QLatin1String("fetch")) {
            // the file named stays as it was until a save came, and is then replaced whole
            if (r.attachedFile.isEmpty())
                return refuse(env, QStringLiteral("Salvarea nu a venit de la server!"));
            const bool written = replaceWithCopy(r.attachedFile, out);
            QFile::remove(r.attachedFile);
            if (!written) return refuse(env, QStringLiteral("Nu pot scrie ") + out + u'!');
            env.out << "fetched: " << out << Qt::endl;
        } else if (action == QLatin1String("send")) {
            env.out << "sent" << Qt::endl;
        }
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND(
    "remote",
    "login|code N|forgot|password|send [FILE]|list|fetch ID|delete ID --email E [--password-file F] "
    "[--host H] [--port N] [--ca FILE] [--remark R] [--out FILE] [--new-password-file F]",
    remote);

} // namespace fx::cli
