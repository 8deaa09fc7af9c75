// fornixa-cli export anpis --out DIR [--replace]
// fornixa-cli export f2201 --out DIR
// fornixa-cli export check [FILE...]
//
// The files for the agencies of "Liste/ Formulare", written into --out (the folder the clerk
// would choose) for the working month:
//   export anpis   "Date_<fiscal code>v2.xml"; an existing file is replaced only with --replace
//   export f2201   "F2201_1.xml", "F2201_2.xml", ... (existing ones are replaced)
//   export check   the applications an agency would refuse, one line each; changes nothing
//   export check FILE...   each file about to be sent, whatever its name: which file it is (the
//                  ANPIS file or an F2201 file), its encoding, the program's schema of it and the
//                  rules a schema cannot state; one line "FILE: linia N: ..." per problem, or
//                  "FILE: <kind>, fara probleme"
// The written files are printed on stdout; after an export, the applications an agency would
// refuse go to stderr as the program's message. A refusal prints the program's message and
// exits 1. The check exits 1 when it lists a problem, 0 when there is none, and 2 when a file
// cannot be read or is of no known kind.

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "base/Progress.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/ExportFileCheck.h"
#include "reports/F2201Export.h"
#include "store/OutputFile.h"

#include <QDir>
#include <QFileInfo>

namespace fx::cli {

namespace {

// The settings check that the program runs before either export; a refusal when it fails.
std::optional<int> refusedSettings(Env& env, const AppContext& ctx) {
    const QString failed = ctx.settings.checkMessage(ctx.workingMonth());
    if (failed.isEmpty()) return std::nullopt;
    return refuse(env, failed);
}

// The applications an agency would refuse, on stderr under the title of the program's message.
void reportProblems(Env& env, AppContext& ctx) {
    const QList<ExportProblem> problems = checkBeforeSending(ctx);
    if (problems.isEmpty()) return;
    env.err << ExportCheckMessage::title() << ':' << Qt::endl;
    for (const ExportProblem& p : problems)
        env.err << ExportCheckMessage::line(p) << Qt::endl;
}

int exportAnpis(Env& env, const QStringList& args) {
    CommandOptions o(args, {"--out"}, {"--replace"});
    if (!o.ok() || !o.words().isEmpty() || o.text("--out").isEmpty()) return usage(env, "export anpis");
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    if (const auto refused = refusedSettings(env, ctx)) return *refused;
    const QString folder = QDir::cleanPath(QFileInfo(o.text("--out")).absoluteFilePath());
    const QString code = ctx.settings.codFiscal;
    if (const QString no = ctx.destinationRefusal(QDir(folder).filePath(AnpisExport::fileName(code)));
        !no.isEmpty())
        return refuse(env, no);
    if (QFileInfo::exists(QDir(folder).filePath(AnpisExport::fileName(code))) && !o.has("--replace"))
        return refuse(env, AnpisExport::replaceQuestion(code));
    return guarded(env, [&] {
        NullProgress progress;
        const AnpisExport done = writeAnpisXml(ctx, folder, progress);
        if (done.outcome == AnpisExport::Outcome::NoApplications)
            return refuse(env, AnpisExport::noApplicationsText());
        if (done.outcome == AnpisExport::Outcome::DataSetDestination) return refuse(env, done.refusal);
        env.out << done.path << Qt::endl << "cereri: " << done.applications << Qt::endl;
        reportProblems(env, ctx);
        return 0;
    });
}

int exportF2201(Env& env, const QStringList& args) {
    CommandOptions o(args, {"--out"});
    if (!o.ok() || !o.words().isEmpty() || o.text("--out").isEmpty()) return usage(env, "export f2201");
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    if (const auto refused = refusedSettings(env, ctx)) return *refused;
    return guarded(env, [&] {
        const QList<F2201Person> persons = f2201Persons(ctx);
        if (persons.isEmpty()) return refuse(env, F2201Export::noPersonsText());
        NullProgress progress;
        const QString folder = QDir::cleanPath(QFileInfo(o.text("--out")).absoluteFilePath());
        const F2201Export done = writeF2201Xml(ctx, persons, folder, progress);
        if (done.outcome == F2201Export::Outcome::DataSetDestination) return refuse(env, done.refusal);
        for (const QString& f : done.files)
            env.out << f << Qt::endl;
        env.out << "persoane: " << done.written << Qt::endl;
        reportProblems(env, ctx);
        return 0;
    });
}

// The files as an agency would take them; needs no data folder.
int checkFiles(Env& env, const QStringList& files) {
    int code = 0;
    for (const QString& file : files) {
        const ExportFileCheck c = checkExportFile(file);
        if (c.kind == ExportFileCheck::Kind::Unreadable || c.kind == ExportFileCheck::Kind::Unknown) {
            env.err << file << ": " << c.reason << Qt::endl;
            code = 2;
            continue;
        }
        if (c.problems.isEmpty()) env.out << file << ": " << c.kindText() << ", fara probleme" << Qt::endl;
        for (const XmlProblem& p : c.problems)
            env.out << file << ": linia " << p.line << ": " << p.text << Qt::endl;
        if (!c.problems.isEmpty() && code == 0) code = 1;
    }
    return code;
}

int exportCheck(Env& env, const QStringList& args) {
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--"))) return usage(env, "export check");
    if (!args.isEmpty()) return checkFiles(env, args);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    // it needs only the month, not the town hall's identity
    if (ctx.workingMonthCode() == 0) return refuse(env, SettingsRecord().checkMessage(QString()));
    return guarded(env, [&] {
        const QList<ExportProblem> problems = checkBeforeSending(ctx);
        for (const ExportProblem& p : problems)
            env.out << ExportCheckMessage::line(p) << Qt::endl;
        return problems.isEmpty() ? 0 : 1;
    });
}

} // namespace

FX_CLI_COMMAND("export anpis", "--out DIR [--replace]", exportAnpis);
FX_CLI_COMMAND("export f2201", "--out DIR", exportF2201);
FX_CLI_COMMAND("export check", "[FILE...]", exportCheck);

} // namespace fx::cli
