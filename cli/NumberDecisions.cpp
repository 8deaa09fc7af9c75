// fornixa-cli number-decisions --from A --to B --start N [--date DD.MM.YYYY]
//     [--only all|approved|approved-modified|modified|ceased|rejected] [--same-number] [--clear-others]
//
// The numbering dialog of the application list ("&Numeroteaza dispozitiile") without the window:
//   --from            NumericEdit1 "incepand cu cererea nr."
//   --to              NumericEdit2 "terminand cu cererea nr."
//   --start           NumericEdit3 "dispozitii incepand cu numarul"
//   --date            DataDisp "din data" (default: today)
//   --only            DoarDispozitiile: all "Toate cererile" (default), approved "Aprobate",
//                     approved-modified "Aprobate cu modificare", modified "Modificate",
//                     ceased "Incetate", rejected "Respinse"
//   --same-number     NrFix "Da acelasi numar de dispozitie la toate cererile" (the dialog ticks it
//                     when "Aprobate" is chosen; here it is only what the option says)
//   --clear-others    DelDisp "Sterge numarul de dispozitii la celelalte cereri"
// A refused number prints the balloon's text and exits 1, as does a working month without
// applications. The action log gets "Numerotare Dispozitii.".

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "base/Progress.h"
#include "register/DecisionNumbering.h"
#include "store/sql/Database.h"

namespace fx::cli {

namespace {

const QStringList kOnly{
    QStringLiteral("all"),      QStringLiteral("approved"), QStringLiteral("approved-modified"),
    QStringLiteral("modified"), QStringLiteral("ceased"),   QStringLiteral("rejected")};

int numberDecisions(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("number-decisions");
    CommandOptions o(args, {"--from", "--to", "--start", "--date", "--only"},
                     {"--same-number", "--clear-others"});
    if (!o.ok() || !o.words().isEmpty() || !o.has("--from") || !o.has("--to") || !o.has("--start"))
        return usage(env, name);
    const int only = kOnly.indexOf(o.text("--only", QStringLiteral("all")));
    if (only < 0) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;

    DecisionNumbering n;
    n.from = o.number("--from");
    n.to = o.number("--to");
    n.start = o.number("--start");
    n.date = o.date("--date", ctx.today());
    n.only = DecisionNumbering::Only(only);
    n.sameNumber = o.has("--same-number");
    n.clearOthers = o.has("--clear-others");
    if (!o.ok()) return usage(env, name);

    return guarded(env, [&] {
        const qint64 shown = ctx.db
                                 ->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?"),
                                          {ctx.workingMonthCode()})
                                 .toLongLong();
        if (shown == 0) return refuse(env, QStringLiteral("Nu aveti afisata nici o cerere!"));
        if (const auto refusal = n.check(); refusal != DecisionNumbering::Refusal::None)
            return refuse(env, DecisionNumbering::refusalText(refusal));
        NullProgress progress;
        const int numbered = n.run(*ctx.db, ctx.workingMonthCode(), progress);
        ctx.writeAction(DecisionNumbering::logText());
        env.out << DecisionNumbering::doneText().mid(1) << Qt::endl
                << "applications numbered: " << numbered << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND(
    "number-decisions",
    "--from A --to B --start N [--date DD.MM.YYYY] "
    "[--only all|approved|approved-modified|modified|ceased|rejected] [--same-number] [--clear-others]",
    numberDecisions);

} // namespace fx::cli
