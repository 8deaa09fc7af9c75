// fornixa-cli month list | month add MM.YYYY | month set MM.YYYY | month delete MM.YYYY --yes
//
//   list [--working]   the month list in its order, one a line, the working month marked " *";
//                      with --working only the working month (an empty line when none)
//   add MM.YYYY        the month goes on top of the list, the list is written and the month becomes
//                      the working month (the window's "&Adauga luna" then "&Memoreaza si inchide")
//   set MM.YYYY        a month of the list becomes the working month
//   delete MM.YYYY --yes
//                      the month's applications and their members are deleted, the month leaves
//                      the list and the first month left becomes the working month; the two
//                      questions of the window are answered by --yes, without which nothing happens

#include "cli/CliContext.h"

#include "register/MonthList.h"
#include "store/dbf/DbfError.h"

namespace fx::cli {

namespace {

QString notListed(const QString& month) {
    return QStringLiteral("Luna ") + month + QStringLiteral(" nu este in lista lunilor!");
}

int list(Env& env, AppContext& ctx, const QStringList& args) {
    if (args == QStringList{QStringLiteral("--working")}) {
        env.out << ctx.workingMonth() << Qt::endl;
        return 0;
    }
    if (!args.isEmpty()) return usage(env, QStringLiteral("month"));
    for (const QString& m : readMonthList(ctx.folders.data).value_or(QStringList()))
        env.out << m << (m == ctx.workingMonth() ? " *" : "") << Qt::endl;
    return 0;
}

int add(Env& env, AppContext& ctx, const QString& month) {
    if (!isNewMonthYear(month.mid(3).toInt(), ctx.today().year()))
        return refuse(env, QStringLiteral("Anul este scris gresit!"));
    AddMonthResult added;
    try {
        added = addMonthToList(ctx.folders.data, month);
    } catch (const dbf::Error& e) {
        if (e.reason() == dbf::Error::Reason::InUse) throw;
        return refuse(env, QStringLiteral("Nu pot scrie ") + monthListPath(ctx.folders.data) + u'!');
    }
    if (added == AddMonthResult::AlreadyListed)
        return refuse(env, QStringLiteral("Luna aleasa exista deja!"));
    ctx.setWorkingMonth(month);
    env.out << "working month: " << month << Qt::endl;
    return 0;
}

int set(Env& env, AppContext& ctx, const QString& month) {
    const QStringList months = readMonthList(ctx.folders.data).value_or(QStringList());
    if (!months.contains(month)) return refuse(env, notListed(month));
    ctx.setWorkingMonth(month);
    env.out << "working month: " << month << Qt::endl;
    return 0;
}

int remove(Env& env, AppContext& ctx, const QString& month) {
    const QStringList months = readMonthList(ctx.folders.data).value_or(QStringList());
    if (months.isEmpty()) return refuse(env, QStringLiteral("Nu mai aveti ce sterge!"));
    if (!months.contains(month)) return refuse(env, notListed(month));
    const MonthDeletion d = deleteMonth(
        months, month, ctx.folders.data, *ctx.db, [&](const QString& t) { ctx.writeAction(t); }, &months);
    if (d.notListed) return refuse(env, notListed(month)); // deleted meanwhile by another computer
    ctx.setWorkingMonth(d.workingMonth);
    env.out << "deleted " << month << ": " << d.applications << " applications, " << d.members
            << " members; working month: " << d.workingMonth << Qt::endl;
    return 0;
}

int month(Env& env, const QStringList& arguments) {
    QStringList args = arguments;
    if (args.isEmpty()) return usage(env, QStringLiteral("month"));
    const QString what = args.takeFirst();
    const bool yes = args.removeAll(QStringLiteral("--yes")) > 0;
    if (what != QLatin1String("list")) {
        if (args.size() != 1 || !Month::parse(args.first()) || (yes && what != QLatin1String("delete")))
            return usage(env, QStringLiteral("month"));
        if (what == QLatin1String("delete") && !yes) {
            env.err
                << "month delete deletes every application of the month and their members: confirm with --yes"
                << Qt::endl;
            return 2;
        }
    }
    if (what != QLatin1String("list") && what != QLatin1String("add") && what != QLatin1String("set") &&
        what != QLatin1String("delete"))
        return usage(env, QStringLiteral("month"));

    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;
    return guarded(env, [&] {
        if (what == QLatin1String("list")) return list(env, ctx, args);
        if (what == QLatin1String("add")) return add(env, ctx, args.first());
        if (what == QLatin1String("set")) return set(env, ctx, args.first());
        return remove(env, ctx, args.first());
    });
}

} // namespace

FX_CLI_COMMAND("month", "list [--working] | add MM.YYYY | set MM.YYYY | delete MM.YYYY --yes", month);

} // namespace fx::cli
