// fornixa-cli import vmg|asf FILE
//
//   the households of another aid register's save (VMG: *.416, ASF: *.as2) imported into the
//   working month, replacing that register's earlier imports there; a damaged or incomplete save,
//   or one without a qualifying case, changes nothing and exits 1 with the program's message

#include "cli/CliCommand.h"
#include "cli/CliContext.h"

#include "backup/RegisterImport.h"
#include "base/Progress.h"

namespace fx::cli {

namespace {

int importCommand(Env& env, const QStringList& args) {
    if (args.size() != 2 || (args[0] != QLatin1String("vmg") && args[0] != QLatin1String("asf")))
        return usage(env, QStringLiteral("import"));
    const ImportSource source = args[0] == QLatin1String("vmg") ? ImportSource::Vmg : ImportSource::Asf;
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    return guarded(env, [&] {
        NullProgress progress;
        const ImportResult r = importRegister(cli->ctx, source, args[1], progress);
        if (r.outcome != ImportResult::Outcome::Imported) {
            if (!r.problem.isEmpty()) env.err << r.problem << Qt::endl;
            return refuse(env, r.message(source));
        }
        env.out << "imported " << r.applications << " applications with " << r.members << " members into "
                << cli->ctx.workingMonth() << "; " << r.removed << " earlier imports removed" << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("import", "vmg|asf FILE", importCommand);

} // namespace fx::cli
