// fornixa-cli single-decision --number N [--start DD.MM.YYYY] [--period TEXT] [--payment-date TEXT]
//     [--court TEXT] [--locality NAME] --out FILE.xls
//
// "Dispozitie Unica de Stabilire" of the application list without its dialog:
//   --number        NrDisp "Numarul Dispozitiei" (at least 1)
//   --start         Data0 "se stabileste incepand cu" (default: today)
//   --period, --payment-date, --court   Perioada, DataPlatii, Tribunal (default: the texts typed
//                   last, DISPCUM of the data-set settings; the texts used are remembered again once
//                   the decision is made)
//   --locality      Localit (default "* TOATE *": every locality)
// The workbook is written to --out instead of being shown.

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "store/OutputFile.h"

#include "reports/SingleDecision.h"

namespace fx::cli {

namespace {

int singleDecision(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("single-decision");
    CommandOptions o(args,
                     {"--number", "--start", "--period", "--payment-date", "--court", "--locality", "--out"});
    if (!o.ok() || !o.words().isEmpty() || !o.has("--number") || o.text("--out").isEmpty())
        return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;

    SingleDecisionInput in;
    loadDecisionTexts(ctx.files, in);
    in.number = o.number("--number");
    in.start = o.date("--start", ctx.today());
    in.period = o.text("--period", in.period);
    in.paymentDate = o.text("--payment-date", in.paymentDate);
    in.court = o.text("--court", in.court);
    in.locality = o.text("--locality");
    if (in.locality == kEveryLocality) in.locality.clear();
    if (!o.ok()) return usage(env, name);
    if (in.number < 1)
        return refuse(env,
                      QStringLiteral("De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!"));
    const QString out = o.text("--out");
    if (const QString no = ctx.destinationRefusal(out); !no.isEmpty()) return refuse(env, no);

    return guarded(env, [&] {
        const DocumentOutcome d = makeSingleDecision(ctx, in, out);
        if (!d.ok()) return refuse(env, d.message);
        saveDecisionTexts(ctx.files, in); // once the decision is made: a refusal changes nothing
        env.out << d.path << Qt::endl << "rows: " << d.records << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("single-decision",
               "--number N [--start DD.MM.YYYY] [--period TEXT] [--payment-date TEXT] [--court TEXT] "
               "[--locality NAME] --out FILE.xls",
               singleDecision);

} // namespace fx::cli
