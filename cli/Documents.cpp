// fornixa-cli documents form|short-form|inquiry --nrcrt N --out FILE.rtf
//
// The papers of one application, as the application list makes them for the selected row:
//   form         "Listeaza cerere" / "Anexa 26"                    (C<n>.rtf from ModCerere.rtf)
//   short-form   "Listeaza cerere" / "Anexa 2 - Forma prescurtata" (CS<n>.rtf from ModCerereS.rtf)
//   inquiry      "Anchete" / "Adauga"                              (A<n>.rtf from ModelAncheta2.rtf)
//   --nrcrt      the selected application's NRCRT
//   --out        where the paper is copied instead of being opened
// As in the program, the paper is kept in the data folder: one made earlier (and perhaps edited by
// the clerk) is copied as it is; otherwise it is made there first. The warnings about more than four
// children or adults go to stderr; a refusal prints its message and exits 1.

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "platform/Platform.h"
#include "reports/ApplicationDocuments.h"
#include "store/OutputFile.h"

namespace fx::cli {

namespace {

int documents(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("documents");
    CommandOptions o(args, {"--nrcrt", "--out"});
    static const QStringList kinds{QStringLiteral("form"), QStringLiteral("short-form"),
                                   QStringLiteral("inquiry")};
    if (!o.ok() || o.words().size() != 1 || !kinds.contains(o.words().first()) || !o.has("--nrcrt") ||
        o.text("--out").isEmpty())
        return usage(env, name);
    const auto paper = ApplicationPaper(kinds.indexOf(o.words().first()));
    const qint64 nrcrt = o.number("--nrcrt");
    if (!o.ok()) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    AppContext& ctx = cli->ctx;

    const QString out = o.text("--out");
    // the paper is copied out of the data folder, never over one of its files
    if (const QString no = ctx.destinationRefusal(out); !no.isEmpty()) return refuse(env, no);

    return guarded(env, [&] {
        const DocumentOutcome d = makeApplicationDocument(ctx, paper, nrcrt);
        for (const QString& w : d.warnings)
            ctx.ask().warning(d.title, w);
        if (!d.ok()) return refuse(env, d.message);
        if (platform::isFileInUse(out))
            return refuse(env, QStringLiteral("\rFisierul ales este in utilizare!"));
        if (!replaceWithCopy(d.path, out)) return refuse(env, QStringLiteral("\rNu pot scrie pe harddisk!"));
        env.out << out << Qt::endl << (d.existed ? "kept: " : "made: ") << d.path << Qt::endl;
        return 0;
    });
}

} // namespace

FX_CLI_COMMAND("documents", "form|short-form|inquiry --nrcrt N --out FILE.rtf", documents);

} // namespace fx::cli
