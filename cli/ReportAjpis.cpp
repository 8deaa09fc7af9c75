// fornixa-cli report ajpis --from DD.MM.YYYY --to DD.MM.YYYY --out DIR [--replace] [--bacau]
//
// The package of "Raport AJPIS" for the period from --from to --to (the period dialog's "de la"
// and "pana la"), in DIR/GAZ_AJPIS:
//   --replace  an existing GAZ_AJPIS is replaced (the window asks first)
//   --bacau    a town hall of the county BACAU goes on all the same (the window asks first)
// The workbooks written are printed on stdout. A refusal prints the program's message and exits
// 1; so does a package in which the data folder's templates of some annexes were missing (the
// rest is written).

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "base/Progress.h"
#include "reports/AjpisReport.h"
#include "reports/ReportPeriod.h"

namespace fx::cli {

namespace {

int reportAjpis(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("report ajpis");
    CommandOptions o(args, {"--from", "--to", "--out"}, {"--replace", "--bacau"});
    if (!o.ok() || !o.words().isEmpty() || !o.has("--from") || !o.has("--to") || o.text("--out").isEmpty())
        return usage(env, name);
    AjpisRequest r;
    r.from = o.date("--from", {});
    r.to = o.date("--to", {});
    r.replace = o.has("--replace");
    r.chosenFolder = o.text("--out");
    if (!o.ok()) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    if (const QString failed = ctx.settings.checkMessage(ctx.workingMonth()); !failed.isEmpty())
        return refuse(env, failed);
    if (ctx.settings.judet == SettingsRecord::kBacau && !o.has("--bacau"))
        return refuse(env, AjpisReport::bacauQuestion());
    if (!isValidPeriod(r.from, r.to)) return refuse(env, QStringLiteral("Perioada incorecta!"));
    return guarded(env, [&] {
        NullProgress progress;
        const AjpisReport done = writeAjpisReport(ctx, r, progress);
        if (done.outcome == AjpisReport::Outcome::FolderExists)
            return refuse(env, AjpisReport::existsQuestion(done.folder));
        if (done.outcome == AjpisReport::Outcome::FolderNotReplaced)
            return refuse(env, AjpisReport::cannotReplaceText(done.folder));
        for (const QString& f : done.files)
            env.out << f << Qt::endl;
        if (!done.missing.isEmpty()) return refuse(env, AjpisReport::missingText(done.missing));
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("report ajpis", "--from DD.MM.YYYY --to DD.MM.YYYY --out DIR [--replace] [--bacau]",
               reportAjpis);

} // namespace fx::cli
