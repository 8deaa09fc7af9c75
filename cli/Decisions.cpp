// fornixa-cli decisions --status APROBAT|MODIFICAT|INCETAT|RESPINS --from N --to M
//     [--aid-from DD.MM.YYYY] --out FILE.rtf
//
// The separate decisions of the application list's "Listeaza Dispozitii" menu, written to --out
// instead of being opened:
//   --status     the menu entry: APROBAT "Dispozitie de Stabilire Separata" (Stabilire.rtf),
//                MODIFICAT "Dispozitie de Modificare", INCETAT "Dispozitie de Incetare",
//                RESPINS "Dispozitie de Respingere"
//   --from, --to the range dialog's Disp0 "incepand cu Dispozitia nr." and Disp1 "terminand cu
//                Dispozitia nr."; 0 and 0 take the applications not yet numbered
//   --aid-from   DataA "Ajutorul se acorda incepand cu" (default: the first day of next month)
// A refusal (range, no decision in it, no template, no document) prints the program's message and
// exits 1.

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "reports/Decisions.h"

namespace fx::cli {

namespace {

int decisions(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("decisions");
    CommandOptions o(args, {"--status", "--from", "--to", "--aid-from", "--out"});
    if (!o.ok() || !o.words().isEmpty() || !o.has("--status") || !o.has("--from") || !o.has("--to") ||
        o.text("--out").isEmpty())
        return usage(env, name);
    const auto status = decisionStatusOf(o.text("--status"));
    if (!status) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;

    const QDate next = ctx.today().addMonths(1);
    DecisionRange range;
    range.from = o.number("--from");
    range.to = o.number("--to");
    range.aidFrom = o.date("--aid-from", QDate(next.year(), next.month(), 1));
    if (!o.ok()) return usage(env, name);
    if (range.to < range.from) return refuse(env, QStringLiteral("Intervalul ales este incorect!"));

    return guarded(env, [&] {
        const DocumentOutcome d = makeDecisions(ctx, *status, range, o.text("--out"));
        if (!d.ok()) return refuse(env, d.message);
        env.out << d.path << Qt::endl << "decisions: " << d.records << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND(
    "decisions",
    "--status APROBAT|MODIFICAT|INCETAT|RESPINS --from N --to M [--aid-from DD.MM.YYYY] --out FILE.rtf",
    decisions);

} // namespace fx::cli
