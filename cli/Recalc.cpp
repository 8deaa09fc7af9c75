// fornixa-cli recalc: the amounts of every application of the working month computed again with
// the bracket table and supplements of the settings (the administration window's
// "&Recalculeaza cererile"); prints how many applications were stored again.

#include "cli/CliContext.h"

#include "base/Progress.h"
#include "register/Recalculation.h"

namespace fx::cli {

namespace {

int recalc(Env& env, const QStringList& args) {
    if (!args.isEmpty()) return usage(env, QStringLiteral("recalc"));
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    return guarded(env, [&] {
        NullProgress progress;
        const RecalculationOutcome r = recalculateApplications(ctx.settings, ctx.month(), *ctx.db, progress,
                                                               [&](const QString& t) { ctx.writeAction(t); });
        if (r.status == RecalculationOutcome::Status::NoWorkingMonth)
            return refuse(env, recalculationNoMonthText());
        QString done = recalculationDoneText();
        done.remove(QLatin1Char('\r'));
        env.out << done << Qt::endl << "applications of " << ctx.workingMonth() << ": " << r.rows << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("recalc", "", recalc);

} // namespace fx::cli
