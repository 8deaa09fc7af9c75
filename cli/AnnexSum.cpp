// fornixa-cli annex-sum 23|24 FILE.xls FILE.xls... --out FILE.xls
//
// "Adunare Anexe" -> "Anexa 23" / "Anexa 24" without the window: the files are added to the list in
// the order given (each refused as the window refuses it: not that annex, listed twice), then
// added up into --out.

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "store/OutputFile.h"

#include "reports/AnnexSum.h"

namespace fx::cli {

namespace {

int annexSum(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("annex-sum");
    CommandOptions o(args, {"--out"});
    if (!o.ok() || o.words().size() < 3 || o.text("--out").isEmpty()) return usage(env, name);
    const QString number = o.words().first();
    if (number != QLatin1String("23") && number != QLatin1String("24")) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    const QString out = o.text("--out");
    // neither a file of the data set nor one of the annexes added up
    if (const QString no = ctx.destinationRefusal(out, o.words().mid(1)); !no.isEmpty())
        return refuse(env, no);
    AnnexList list(number.toInt());
    for (const QString& file : o.words().mid(1))
        if (const QString refusal = list.add(ctx.folders.scratchRoot, file); !refusal.isEmpty())
            return refuse(env, file + QLatin1Char('\r') + refusal);
    return guarded(env, [&] {
        const DocumentOutcome d = list.sum(ctx.folders.scratchRoot, out);
        if (!d.ok()) return refuse(env, d.message);
        env.out << d.path << Qt::endl << "files: " << d.records << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("annex-sum", "23|24 FILE.xls FILE.xls... --out FILE.xls", annexSum);

} // namespace fx::cli
