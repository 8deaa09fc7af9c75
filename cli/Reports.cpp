// fornixa-cli report stat|suppliers|treasury|eon|persons|members|control|bacau: the monthly reports
// of the working month without their windows. --out is the folder the clerk would choose (the
// report's own folder is made inside it) or, for the workbooks that the program only shows, the
// file to write. A report folder that exists is replaced only with --replace; without it the
// question the window would ask is printed and the command exits 1.
//
//   report stat [--period TEXT] [--locality NAME] [--letters A-Z] --out FILE.xls
//       "Situatie Plati": the period (default: the one typed last, CONST/PERSTAT, remembered again
//       once the report is made), the locality and the initial letters of the selection dialog
//       "Selectare cereri"
//   report suppliers --out DIR [--replace]                          "Raport Furnizori" / "Format AJPIS"
//   report treasury --date DD.MM.YYYY [--locality NAME] [--letters A-Z] --out DIR [--replace]
//       "Raport Trezorerie - Suplimente Lemne", --date the transfer date "Data virarii"
//   report eon --supplier NAME [--postal LOCALITY=CODE]... --out DIR [--replace]   ("=CODE": no locality)
//       "Format E-On Gaz Tg.Mures": the supplier's name as given in the applications, the postal code
//       of each locality (codes typed before are remembered; the given ones are remembered too, once
//       the report is made)
//   report persons|members --out FILE.xls   "Lista persoanelor si varsta", "Situatia membrilor"
//   report control --month MM --year YYYY --out FILE.xls   "Control bazat pe profilul de risc"
//   report bacau --month-name NAME --year YYYY --out DIR [--replace]    "Raport AJPIS - BACAU"

#include "cli/CliContext.h"
#include "cli/CommandOptions.h"

#include "store/OutputFile.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "reports/BacauReport.h"
#include "reports/EonReport.h"
#include "reports/PaymentSituation.h"
#include "reports/StatisticalLists.h"
#include "reports/SupplierReport.h"
#include "reports/TreasuryReport.h"

#include <QDir>

namespace fx::cli {

namespace {

// The report's outcome: the folder or file and what was written; a refusal with its message.
int finish(Env& env, const DocumentOutcome& d) {
    if (!d.ok()) return refuse(env, d.message);
    env.out << QDir::toNativeSeparators(d.path) << Qt::endl << "rows: " << d.records << Qt::endl;
    return 0;
}

// --locality and --letters of the selection dialog.
bool selection(CommandOptions& o, ApplicationSelection& s) {
    s.locality = o.text("--locality");
    if (s.locality == kAllLocalities) s.locality.clear();
    return !o.has("--letters") || NameRange::parse(o.text("--letters"), &s.names);
}

// A workbook the program only shows: written to --out.
template <class Make>
int workbook(Env& env, const QString& name, const QStringList& args, const QStringList& valued, Make&& make) {
    CommandOptions o(args, QStringList(valued) << QStringLiteral("--out"));
    if (!o.ok() || !o.words().isEmpty() || o.text("--out").isEmpty()) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    const QString out = o.text("--out");
    if (const QString no = cli->ctx.destinationRefusal(out); !no.isEmpty()) return refuse(env, no);
    return guarded(env, [&] { return make(cli->ctx, o, out); });
}

int stat(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("report stat");
    return workbook(env, name, args, {"--period", "--locality", "--letters"},
                    [&](AppContext& ctx, CommandOptions& o, const QString& out) {
                        ApplicationSelection s;
                        if (!selection(o, s)) return usage(env, name);
                        const QString period = o.text("--period", rememberedPeriod(ctx.files));
                        const DocumentOutcome made = makePaymentSituation(ctx, s, period, out);
                        // remembered once the report is made: a refusal leaves the settings as they were
                        if (made.ok()) rememberPeriod(ctx.files, period);
                        return finish(env, made);
                    });
}

int persons(Env& env, const QStringList& args) {
    return workbook(env, QStringLiteral("report persons"), args, {},
                    [&](AppContext& ctx, CommandOptions&, const QString& out) {
                        return finish(env, makePersonsList(ctx, out));
                    });
}

int members(Env& env, const QStringList& args) {
    return workbook(env, QStringLiteral("report members"), args, {},
                    [&](AppContext& ctx, CommandOptions&, const QString& out) {
                        return finish(env, makeMembersSituation(ctx, out));
                    });
}

int control(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("report control");
    return workbook(
        env, name, args, {"--month", "--year"}, [&](AppContext& ctx, CommandOptions& o, const QString& out) {
            const qint64 month = o.number("--month");
            const qint64 year = o.number("--year");
            if (!o.ok() || !o.has("--month") || !o.has("--year") ||
                !QList<qint64>{11, 12, 1, 2, 3}.contains(month))
                return usage(env, name);
            if (year < 2010 || year > ctx.today().year()) return refuse(env, QStringLiteral("An incorect!"));
            return finish(env, makeControlList(ctx, QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')),
                                               int(year), out));
        });
}

// A report that makes its own folder inside --out.
template <class Make>
int folderReport(Env& env, const QString& name, const QStringList& args, const QStringList& valued,
                 Make&& make) {
    CommandOptions o(args, QStringList(valued) << QStringLiteral("--out"), {QStringLiteral("--replace")});
    if (!o.ok() || !o.words().isEmpty() || o.text("--out").isEmpty()) return usage(env, name);
    auto cli = CliContext::open(env);
    if (!cli) return 1;
    NullProgress progress;
    return guarded(env, [&] { return make(cli->ctx, o, o.text("--out"), o.has("--replace"), progress); });
}

int suppliersReport(Env& env, const QStringList& args) {
    return folderReport(env, QStringLiteral("report suppliers"), args, {},
                        [&](AppContext& ctx, CommandOptions&, const QString& out, bool replace, Progress& p) {
                            return finish(env, makeSupplierReport(ctx, out, replace, p));
                        });
}

int treasuryReport(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("report treasury");
    return folderReport(
        env, name, args, {"--date", "--locality", "--letters"},
        [&](AppContext& ctx, CommandOptions& o, const QString& out, bool replace, Progress& p) {
            TreasuryInput in;
            in.transferDate = o.date("--date", QDate());
            if (!o.ok() || !in.transferDate.isValid() || !selection(o, in.selection)) return usage(env, name);
            return finish(env, makeTreasuryReport(ctx, in, out, replace, p));
        });
}

int eonReport(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("report eon");
    // --postal may come many times: taken out before the other options are read
    QStringList rest;
    QList<PostalCode> given;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--postal")) {
            rest << args[i];
            continue;
        }
        // "=CODE" is the code of the applications without a locality
        const QString pair = i + 1 < args.size() ? args[++i] : QString();
        const int eq = int(pair.indexOf(QLatin1Char('=')));
        if (eq < 0) return usage(env, name);
        given.append({pair.left(eq), pair.mid(eq + 1).trimmed()});
    }
    return folderReport(
        env, name, rest, {"--supplier"},
        [&](AppContext& ctx, CommandOptions& o, const QString& out, bool replace, Progress& p) {
            // as the window does it: the settings first, then the dialog's choices
            const QString failed = ctx.settings.checkMessage(ctx.workingMonth());
            if (!failed.isEmpty()) return refuse(env, failed);
            const QString supplier = o.text("--supplier");
            if (!eon::supplierNames(ctx).contains(supplier)) return refuse(env, eon::kNoSupplier);
            QList<PostalCode> codes = eon::postalCodes(ctx);
            for (PostalCode& c : codes)
                for (const PostalCode& g : given)
                    if (g.locality.trimmed() == c.locality.trimmed()) c.code = g.code.left(eon::kCodeLength);
            if (const int missing = eon::firstMissingCode(codes); missing >= 0)
                return refuse(env, eon::kNoPostalCode + QLatin1Char('\r') +
                                       eon::shownLocality(codes[missing].locality));
            const DocumentOutcome made = makeEonReport(ctx, supplier, codes, out, replace, p);
            if (made.ok()) eon::storePostalCodes(ctx.files, codes);
            return finish(env, made);
        });
}

int bacauReport(Env& env, const QStringList& args) {
    const QString name = QStringLiteral("report bacau");
    return folderReport(
        env, name, args, {"--month-name", "--year"},
        [&](AppContext& ctx, CommandOptions& o, const QString& out, bool replace, Progress& p) {
            const QString month = o.text("--month-name");
            const qint64 year = o.number("--year");
            bool known = false;
            for (int m = 1; m <= 12; ++m)
                known = known || monthName(m).compare(month, Qt::CaseInsensitive) == 0;
            if (!o.ok() || !known || !o.has("--year")) return usage(env, name);
            if (year < 2010 || year > ctx.today().year()) return refuse(env, QStringLiteral("An incorect!"));
            return finish(env, makeBacauReport(ctx, month, int(year), out, replace, p));
        });
}

} // namespace

FX_CLI_COMMAND("report stat", "[--period TEXT] [--locality NAME] [--letters A-Z] --out FILE.xls", stat);
FX_CLI_COMMAND("report suppliers", "--out DIR [--replace]", suppliersReport);
FX_CLI_COMMAND("report treasury", "--date DD.MM.YYYY [--locality NAME] [--letters A-Z] --out DIR [--replace]",
               treasuryReport);
FX_CLI_COMMAND("report eon", "--supplier NAME [--postal LOCALITY=CODE]... --out DIR [--replace]", eonReport);
FX_CLI_COMMAND("report persons", "--out FILE.xls", persons);
FX_CLI_COMMAND("report members", "--out FILE.xls", members);
FX_CLI_COMMAND("report control", "--month MM --year YYYY --out FILE.xls", control);
FX_CLI_COMMAND("report bacau", "--month-name NAME --year YYYY --out DIR [--replace]", bacauReport);

} // namespace fx::cli
