#pragma once
// The context of a fornixa-cli command, made as the program's start-up makes its own: the folders
// (the data folder chosen as at start-up, or --data), the operator text, the three settings files,
// the SQL connection with every table of the data folder attached, the settings record, the
// working month, the clock and a Prompts that asks nothing.
//
//   int myCommand(Env& env, const QStringList& args) {
//       auto cli = CliContext::open(env);
//       if (!cli) return 1;                       // the reason is on stderr already
//       AppContext& ctx = cli->ctx;
//       return guarded(env, [&] { ...; return 0; });
//   }
//
// A command turns each question of the window into an option; its prompts never answer "&Da".
// FORNIXA_NOW (yyyy-MM-ddTHH:mm:ss) stands for the clock, so that tests can fix "today".

#include "cli/CliCommand.h"
#include "context/AppContext.h"

#include <functional>
#include <memory>

namespace fx::cli {

// Messages go to stderr as "title: text" (the "\r" as line breaks); every question is answered
// "&Nu" (or as Escape when it has no "&Nu"), choices and input boxes are cancelled, balloons go to
// stderr, nothing opens on the desktop.
class CliPrompts final : public Prompts {
public:
    explicit CliPrompts(QTextStream& err) : err_(err) {}
    int message(const QString& title, const QString& text, int buttons, int kind) override;
    void balloon(const QString& text, QWidget* at) override;
    QString chooseFolder(const QString& caption, const QString& startFolder) override;
    QString openFile(const QString& caption, const QString& startPath, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& startPath, const QString& filter) override;
    std::optional<QString> inputBox(const QString& title, const QString& label, const QString& initial,
                                    bool password = false) override;
    bool openInDesktop(const QString& path) override;

private:
    QTextStream& err_;
};

class CliContext {
public:
    // The context for the command, or null after printing why there is none (the data folder
    // cannot be made, a settings file cannot be read...).
    static std::unique_ptr<CliContext> open(Env& env);

    AppContext ctx;

private:
    explicit CliContext(Env& env) : prompts_(env.err) {}
    CliPrompts prompts_;
};

// The time of day: FORNIXA_NOW (yyyy-MM-ddTHH:mm:ss) where set, so that tests can fix the
// clock, else the computer's.
QDateTime commandClock();

// Undoes what a program that died left half done in the data folder (the start-up's first step)
// and tells on stderr, in the clerk's words, what was undone or set aside.
void recoverDataFolder(Env& env, const QString& dataFolder);

// Runs the command's body; a failure of the data store (fx::dbf::Error, fx::sql::Error or another
// std::exception) becomes a refusal with its message.
int guarded(Env& env, const std::function<int()>& body);

} // namespace fx::cli
