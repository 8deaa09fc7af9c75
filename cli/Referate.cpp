// fornixa-cli referate --from A --to B [--numbers-from N] --out FILE.rtf
//
// The referate of the application list's "Listeaza Re&ferate", written to --out instead of being
// opened:
//   --from, --to     the dialog's Cere0 "incepand cu cererea nr." and Cere1 "terminand cu cererea nr."
//   --numbers-from   chooses NumNoua "Numere incepand cu" with Nr0 = N (the referate numbered from N,
//                    dated today); without it NumCerere "Acelasi numar cu cererea"
// A refusal prints the program's message and exits 1.

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "reports/Referate.h"

namespace fx::cli {

namespace {

int referate(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("referate");
    CommandOptions o(args, {"--from", "--to", "--numbers-from", "--out"});
    if (!o.ok() || !o.words().isEmpty() || !o.has("--from") || !o.has("--to") || o.text("--out").isEmpty())
        return usage(env, name);
    ReferateRequest r;
    r.from = o.number("--from");
    r.to = o.number("--to");
    r.newNumbers = o.has("--numbers-from");
    r.firstNumber = o.number("--numbers-from");
    if (!o.ok()) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    if (const auto refusal = r.check(); refusal != ReferateRequest::Refusal::None)
        return refuse(env, ReferateRequest::refusalText(refusal));

    return guarded(env, [&] {
        const DocumentOutcome d = makeReferate(ctx, r, o.text("--out"));
        if (!d.ok()) return refuse(env, d.message);
        env.out << d.path << Qt::endl << "referate: " << d.records << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("referate", "--from A --to B [--numbers-from N] --out FILE.rtf", referate);

} // namespace fx::cli
