// fornixa-cli check: the data store steps of the start-up, in their order, one line each.
//
// FORNIXA_NOW (yyyy-MM-ddTHH:mm:ss) stands for the clock, so that tests can start the program
// in a given week.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/DataFolderInUse.h"

#include "base/Error.h"
#include "base/Progress.h"
#include "store/DataFolders.h"
#include "store/DataStore.h"
#include "store/IniFile.h"

#include <QDateTime>

namespace fx::cli {

namespace {

QString joined(const QStringList& list) {
    return list.join(QStringLiteral(", "));
}

// Works on a DataStore directly instead of through CliContext::open, which would do the recovery
// and the counters itself before they could be reported here. Results and warnings alike go to
// env.out, and a warning does not change the exit code: only arguments (2) or an exception (1) do.
int check(Env& env, const QStringList& args) {
    if (!args.isEmpty()) return usage(env, QStringLiteral("check"));
    QTextStream& out = env.out;

    // Failing to get a private folder is only a warning here, since none of the steps below uses
    // it.
    const QString privateFolder = takePrivateFolder(env.programDir);
    if (privateFolder.isEmpty())
        out << "warning: no private folder free under " << env.programDir << Qt::endl;
    else
        out << "private folder: " << privateFolder << Qt::endl;

    const DataFolderChoice choice = dataFolderInUse(env);
    if (choice.serverRefused) {
        QString text = serverRefusedText(choice.server);
        // The window's text breaks lines with "\r"; spaces keep this warning on one line of
        // output.
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        out << "warning: " << kServerRefusedTitle << ": " << text << Qt::endl;
    }
    out << (choice.network ? "data folder (network): " : "data folder: ") << choice.folder << Qt::endl;

    DataStore store(env.programDir, choice.folder);
    // commandClock falls back to the current time when the value is set but cannot be read as an
    // ISO date.
    if (qEnvironmentVariableIsSet("FORNIXA_NOW")) store.setClock(commandClock);
    try {
        // Must stay ahead of the other steps: they read and change the tables that an interrupted
        // change may have left half written.
        const dbf::Transaction::Recovery recovery = store.recoverInterruptedChange();
        if (recovery.undone || recovery.finished)
            out << "interrupted change " << (recovery.undone ? "undone" : "finished") << ": " << recovery.what
                << " (" << joined(recovery.files) << ")" << Qt::endl;
        for (const QString& p : recovery.problems)
            out << "warning: " << p << Qt::endl;
        if (!recovery.keptAs.isEmpty()) out << "journal set aside as " << recovery.keptAs << Qt::endl;
        if (recovery.linkRemoved) out << "journal link removed" << Qt::endl;
        const QStringList created = store.ensureCoreTables();
        for (const QString& f : created)
            out << "created " << f << Qt::endl;
        if (created.isEmpty()) out << "core tables: present" << Qt::endl;

        const LogTrim trim = store.trimActionLog();
        if (trim.trimmed())
            out << "log trimmed: " << trim.removed << " rows removed" << Qt::endl;
        else
            out << "log: " << trim.rows << " rows, not trimmed" << Qt::endl;

        const SchemaUpgrade schema = store.upgradeSchema();
        // With laterVersion, toVersion is printed as the data set's own version; otherwise the
        // line shows the step from fromVersion to toVersion, which may be the same number.
        if (schema.laterVersion)
            out << "schema: the data set is of a later version than "
                << IniFile::formatNumber(schema.toVersion) << "; left as it is" << Qt::endl;
        else
            out << "schema: version " << IniFile::formatNumber(schema.fromVersion) << " -> "
                << IniFile::formatNumber(schema.toVersion) << Qt::endl;
        for (const QString& line : schema.done)
            out << line << Qt::endl;
        for (const QString& line : schema.ignored)
            out << "ignored: " << line << Qt::endl;

        NullProgress progress;
        const WeeklyPack pack = store.weeklyPack(progress);
        // A pack that was due but has no entry in packed prints nothing at all, so the absence of
        // "not this week" is what tells that it was due.
        if (!pack.due()) out << "pack: not this week" << Qt::endl;
        for (const PackedTable& p : pack.packed)
            out << "packed " << p.fileName << ": " << p.removed << " rows removed" << Qt::endl;

        QStringList counters;
        // Each counter becomes name=value, and all go on one line: A with 12 and B with 7 give
        // "counters: A=12 B=7".
        for (const auto& [name, value] : store.rebaseCounters())
            counters << name + QLatin1Char('=') + QString::number(value);
        out << "counters: " << counters.join(QLatin1Char(' ')) << Qt::endl;

        const QStringList templates = store.writeMissingTemplates();
        if (templates.isEmpty())
            out << "templates: none missing" << Qt::endl;
        else
            out << "templates written: " << joined(templates) << Qt::endl;
    } catch (const std::exception& e) {
        // The first step that throws ends the run with 1; the later steps are skipped, and the
        // lines already printed still tell which steps were done.
        return refuse(env, errorText(e));
    }
    return 0;
}

} // namespace

// The usage text is empty because check refuses any argument.
FX_CLI_COMMAND("check", "", check);

} // namespace fx::cli
