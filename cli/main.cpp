// fornixa-cli: the program's operations without windows, for scripting and tests.

#include "cli/CliCommand.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef FORNIXA_CLI_HANDS_ON
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>
#endif

namespace fx::cli {

namespace {
// A static inside the function exists from the first call on. Registrars in other source files can
// therefore add to it during start-up, in whatever order those files are initialised.
QList<Command>& registry() {
    static QList<Command> list;
    return list;
}
} // namespace

Registrar::Registrar(const char* name, const char* usageText, Handler handler) {
    registry().append({QString::fromUtf8(name), QString::fromUtf8(usageText), std::move(handler)});
}

const QList<Command>& commands() {
    return registry();
}

// The messages use CR as a line break, some with one in front: "\rNu exista modelul x!" prints
// without an empty first line. It returns 1 so that a handler can end with "return refuse(...)".
int refuse(Env& env, const QString& message) {
    QString text = message;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    env.err << text << Qt::endl;
    return 1;
}

int usage(Env& env, const QString& command) {
    for (const Command& c : registry())
        if (c.name == command) {
            env.err << "usage: fornixa-cli [--program DIR] [--data DIR] [--machine-dir DIR] " << c.name << ' '
                    << c.usage << Qt::endl;
            return 2;
        }
    env.err << "unknown command: " << command << Qt::endl;
    return 2;
}

#ifdef FORNIXA_CLI_HANDS_ON
// The commands this program has not (those that need the network or libzip, see CMakeLists.txt),
// the list of commands and an unknown command's message are fornixa-cli-full's: it is found beside
// this program, or in ../libexec/fornixa as installed, and runs in this process's place with the
// same arguments, after this program's folder (its own would be another when installed; a
// --program given still comes after it and wins). Returns only when it cannot be started.
int handOn(int argc, char** argv, const QString& programDir, QTextStream& err) {
    const QString dir = QCoreApplication::applicationDirPath();
    QString full;
    for (const QString& candidate :
         {dir + QStringLiteral("/") + QStringLiteral(FORNIXA_CLI_HANDS_ON),
          dir + QStringLiteral("/../libexec/fornixa/") + QStringLiteral(FORNIXA_CLI_HANDS_ON)})
        if (QFileInfo(candidate).isExecutable()) {
            full = QDir::cleanPath(candidate);
            break;
        }
    if (full.isEmpty()) {
        err << "cannot find " << FORNIXA_CLI_HANDS_ON << " beside " << QCoreApplication::applicationFilePath()
            << Qt::endl;
        return 1;
    }
    QByteArray path = QFile::encodeName(full), option("--program"), folder = QFile::encodeName(programDir);
    std::vector<char*> args{path.data(), option.data(), folder.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    err.flush();
    ::execv(path.constData(), args.data());
    err << "cannot start " << full << ": " << std::strerror(errno) << Qt::endl;
    return 1;
}
#endif

} // namespace fx::cli

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fx::platform::setUpConsoleStreams();
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = app.arguments().mid(1);
    fx::cli::Env env{fx::platform::programFolderFor(QCoreApplication::applicationDirPath()),
                     QString(),
                     QString(),
                     out,
                     err,
                     false};
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString opt = args.takeFirst();
        if (args.isEmpty()) {
            err << "missing value after " << opt << Qt::endl;
            return 2;
        }
        const QString value = QDir::cleanPath(QFileInfo(args.takeFirst()).absoluteFilePath());
        if (opt == QStringLiteral("--program"))
            env.programDir = value;
        else if (opt == QStringLiteral("--data")) {
            env.dataDir = value;
            env.dataGiven = true;
        } else if (opt == QStringLiteral("--machine-dir"))
            env.machineDir = value;
        else {
            err << "unknown option " << opt << Qt::endl;
            return 2;
        }
    }
    if (env.dataDir.isEmpty()) env.dataDir = env.programDir + QStringLiteral("/Data");
    if (!env.machineDir.isEmpty()) fx::platform::setMachineDirOverride(env.machineDir);

    auto list = fx::cli::commands();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
#ifdef FORNIXA_CLI_HANDS_ON
    const auto known = [&](const QString& name) {
        return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.name == name; });
    };
    if (args.isEmpty() ||
        !(known(args[0]) || (args.size() >= 2 && known(args[0] + QLatin1Char(' ') + args[1]))))
        return fx::cli::handOn(argc, argv, env.programDir, err);
#endif
    if (args.isEmpty()) {
        err << "usage: fornixa-cli [--program DIR] [--data DIR] [--machine-dir DIR] COMMAND ...\ncommands:\n";
        for (const auto& c : list)
            err << "  " << c.name << ' ' << c.usage << '\n';
        err.flush();
        return 2;
    }
    // a command of two words ("export anpis") before one of the first word alone
    if (args.size() >= 2)
        for (const auto& c : list)
            if (c.name == args[0] + QLatin1Char(' ') + args[1]) return c.handler(env, args.mid(2));
    const QString name = args.takeFirst();
    for (const auto& c : list)
        if (c.name == name) return c.handler(env, args);
    err << "unknown command: " << name << Qt::endl;
    return 2;
}
