// fornixa-cli rollover --from MM.YYYY | unroll --from MM.YYYY
//
//   rollover --from MM.YYYY   the applications still in force of that month, with their members,
//                             copied into the working month with one month of aid used up (the
//                             list's "Adau&ga cereri din alta luna"); refused, with the program's
//                             message and nothing copied, when an applicant is there already
//   unroll --from MM.YYYY     the working month's applications whose applicant also has one in
//                             that month deleted, with every member left without an application
//                             (the list's "Sterge cereri din alta luna"); no question is asked

#include "cli/CliContext.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "register/RollOver.h"

namespace fx::cli {

namespace {

// The month of "--from MM.YYYY"; no month when the arguments are not that.
Month fromMonth(const QStringList& args) {
    if (args.size() != 2 || args[0] != QLatin1String("--from")) return {};
    return Month::parse(args[1]);
}

int withMonths(Env& env, const QStringList& args, const QString& command,
               const std::function<int(AppContext&, const Month&)>& body) {
    const Month month = fromMonth(args);
    if (!month) return usage(env, command);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    if (ctx.workingMonthCode() == 0) return refuse(env, kNoMonthText);
    if (month == ctx.month())
        return refuse(env, QStringLiteral("the month given is the working month ") + month.text());
    return guarded(env, [&] { return body(ctx, month); });
}

int rollover(Env& env, const QStringList& args) {
    return withMonths(env, args, QStringLiteral("rollover"), [&](AppContext& ctx, const Month& month) {
        NullProgress progress;
        const RollOverResult r = rollOver(ctx, month, progress);
        if (r.outcome == RollOverResult::Outcome::Duplicates) return refuse(env, r.message());
        if (r.outcome == RollOverResult::Outcome::NoMonth) return refuse(env, kNoMonthText);
        env.out << "copied " << r.applications << " applications with " << r.members << " members from "
                << month.text() << " into " << ctx.workingMonth() << Qt::endl;
        return 0;
    });
}

int unrollCommand(Env& env, const QStringList& args) {
    return withMonths(env, args, QStringLiteral("unroll"), [&](AppContext& ctx, const Month& month) {
        NullProgress progress;
        const UnrollResult r = unroll(ctx, month, progress);
        if (r.noMonth) return refuse(env, kNoMonthText);
        env.out << "deleted " << r.applications << " applications of " << ctx.workingMonth() << " also in "
                << month.text() << " and " << r.members << " members without an application" << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("rollover", "--from MM.YYYY", rollover);
FX_CLI_COMMAND("unroll", "--from MM.YYYY", unrollCommand);

} // namespace fx::cli
