#pragma once
// fornixa-cli's commands. Each command lives in its own cli/<Name>.cpp and registers itself with
// FX_CLI_COMMAND (a name of two words, "export anpis", is a command of its own); main.cpp parses
// the global options and dispatches.
//
// Exit codes: 0 success; 1 a refusal (the program's message on stderr, its "\r" as line breaks);
// 2 a usage error.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace fx::cli {

struct Env {
    QString programDir; // --program (default: the folder of the binary)
    QString dataDir;    // --data (default: programDir/Data)
    QString machineDir; // --machine-dir (default: the platform's)
    QTextStream& out;
    QTextStream& err;
    bool dataGiven = false; // --data was given: it replaces the choice of the data folder
};

using Handler = std::function<int(Env&, const QStringList& args)>;

struct Registrar {
    Registrar(const char* name, const char* usage, Handler handler);
};

// The registered commands, by name.
struct Command {
    QString name;
    QString usage;
    Handler handler;
};
const QList<Command>& commands();

// Prints a refusal the way the program words it ("\r" becomes a line break) and returns 1.
int refuse(Env& env, const QString& message);
// Prints "usage: ..." for the command and returns 2.
int usage(Env& env, const QString& command);

} // namespace fx::cli

#define FX_CLI_CONCAT2(a, b) a##b
#define FX_CLI_CONCAT(a, b) FX_CLI_CONCAT2(a, b)
#define FX_CLI_COMMAND(name, usageText, handler)                                                             \
    static const ::fx::cli::Registrar FX_CLI_CONCAT(fxCliRegistrar, __LINE__)(name, usageText, handler)
