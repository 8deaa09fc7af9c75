// fornixa-cli update-list FILE --version V: what the update agent concludes from a list file, one
// "key: value" line each, in this order:
//   newer: yes|no
//   version: 1.0061      the newest version read ("0.0000"; the running one when none is newer)
//   file: URL            the last FILE= address read (empty when none)
//   name: UpFornixa      the download file name taken from the address (empty when none)
//   size: 10000          the bar's maximum in kilobytes (10000 when not a whole number, 2 when absent)
//   change: text         one line per change line read, in order
// An answer that is a web error page prints "error: web page" on stderr and exits 1.

#include "cli/CliCommand.h"
#include "cli/CommandOptions.h"

#include "store/ProgramConstants.h"
#include "upgrade/agent/UpdateList.h"

#include "platform/SharedFile.h"

namespace fx::cli {

namespace {

constexpr qint64 kMostListBytes = 1 << 20;

int updateList(Env& env, const QStringList& args) {
    CommandOptions o(args, {QStringLiteral("--version")});
    if (!o.ok() || o.words().size() != 1 || !o.has(QStringLiteral("--version")))
        return usage(env, QStringLiteral("update-list"));
    // a list is a small text file: nothing else is read, and never more than a list can hold (a
    // pipe would wait for ever, a device never end)
    platform::SharedFile f;
    if (!f.open(o.words().first(), platform::SharedFile::Access::Read))
        return refuse(env, QStringLiteral("Nu pot citi ") + o.words().first() + u'!');
    if (f.size() > kMostListBytes)
        return refuse(env,
                      QStringLiteral("Fisierul ") + o.words().first() + QStringLiteral(" este prea mare!"));
    QByteArray list(int(f.size()), Qt::Uninitialized);
    const qint64 n = f.readAt(0, list.data(), list.size());
    if (n < 0) return refuse(env, QStringLiteral("Nu pot citi ") + o.words().first() + u'!');
    list.resize(int(n));
    const qint64 running = upgrade::versionNumber(o.text(QStringLiteral("--version")));
    const upgrade::UpdateInfo info = upgrade::readUpdateList(list, program::kIdText, running);
    if (info.webPage) {
        env.err << "error: web page" << Qt::endl;
        return 1;
    }
    env.out << "newer: " << (info.newer ? "yes" : "no") << Qt::endl;
    env.out << "version: " << upgrade::versionText(info.newest) << Qt::endl;
    env.out << "file: " << info.file << Qt::endl;
    env.out << "name: " << upgrade::downloadFileName(info.file) << Qt::endl;
    env.out << "size: " << info.sizeKb << Qt::endl;
    for (const QString& c : info.changes)
        env.out << "change: " << c << Qt::endl;
    return 0;
}

} // namespace

FX_CLI_COMMAND("update-list", "FILE --version V", updateList);

} // namespace fx::cli
