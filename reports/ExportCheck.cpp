#include "reports/ExportCheck.h"

#include "app/core/AppContext.h"
#include "register/InputChecks.h"
#include "register/TextTools.h"

#include <QHash>

namespace fx {

namespace {

struct Household {
    int members = 0;
    bool hasApplicant = false;
    QStringList wrongCodes;
};

QString codeProblem(const QString& cnp, const QString& whose) {
    return cnp.trimmed().isEmpty() ? QStringLiteral("CNP necompletat ") + whose
                                   : QStringLiteral("CNP gresit ") + whose + QStringLiteral(": ") + cnp;
}

} // namespace

QList<ExportProblem> checkBeforeSending(const AppContext& ctx) {
    const QString inForce = QStringLiteral("LUNACRT = ? AND STATUT <> 'RESPINS' AND STATUT <> 'INCETAT'");
    const QVariantList month{ctx.workingMonthCode()};

    QHash<qint64, Household> households;
    ctx.db->forEach(QStringLiteral("SELECT NRCRT, TITULAR, CNP, CALITATE FROM Oameni WHERE NRCRT IN (SELECT "
                                   "NRCRT FROM Cereri WHERE ") +
                        inForce + QStringLiteral(") ORDER BY NRCRT, NROM"),
                    month, [&](const sql::Row& r) {
                        Household& h = households[r.value(0).toLongLong()];
                        ++h.members;
                        if (r.value(3).toString() == QLatin1String("beneficiar")) h.hasApplicant = true;
                        if (!isCnpCorrect(r.value(2).toString()))
                            h.wrongCodes.append(
                                codeProblem(r.value(2).toString(),
                                            QStringLiteral("la membrul ") + r.value(1).toString()));
                        return true;
                    });

    QList<ExportProblem> problems;
    ctx.db->forEach(
        QStringLiteral(
            "SELECT NRCRT, NR_CERE, CNP, NR_MEMBRI, LOCALIT, ADRESA, SUMAE, CNPE, SUMAG, CNPG, SUMAT, "
            "CNPT FROM Cereri WHERE ") +
            inForce + QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
        month, [&](const sql::Row& r) {
            const qint64 nrCere = r.value(1).toLongLong();
            auto add = [&](const QString& text) { problems.append({nrCere, text}); };
            const Household h = households.value(r.value(0).toLongLong());
            if (!isCnpCorrect(r.value(2).toString()))
                add(codeProblem(r.value(2).toString(), QStringLiteral("al solicitantului")));
            // the holders of the supplements that the file carries
            static const char* const kHolders[] = {"electric", "gaz", "termica"};
            for (int k = 0; k < 3; ++k) {
                const int amount = 6 + 2 * k;
                if (roundHalfUp(r.value(amount).toDouble()) > 0 &&
                    !isCnpCorrect(r.value(amount + 1).toString()))
                    add(codeProblem(r.value(amount + 1).toString(),
                                    QStringLiteral("la suplimentul ") + QString::fromLatin1(kHolders[k])));
            }
            for (const QString& text : h.wrongCodes)
                add(text);
            if (!h.hasApplicant) add(QStringLiteral("nu are membrul beneficiar"));
            const qint64 declared = r.value(3).toLongLong();
            if (declared != h.members)
                add(QStringLiteral("are %1 membri in lista si %2 in cerere").arg(h.members).arg(declared));
            if (r.value(5).toString().trimmed().isEmpty()) add(QStringLiteral("adresa necompletata"));
            if (r.value(4).toString().trimmed().isEmpty()) add(QStringLiteral("localitatea necompletata"));
            return true;
        });
    return problems;
}

QString ExportCheckMessage::line(const ExportProblem& p) {
    return QStringLiteral("Cererea nr. %1: %2").arg(p.nrCere).arg(p.text);
}

QString ExportCheckMessage::text(const QList<ExportProblem>& problems) {
    if (problems.isEmpty()) return {};
    QString text = QStringLiteral("\rAgentia ar refuza aceste cereri:");
    for (qsizetype i = 0; i < problems.size() && i < kShown; ++i)
        text += QLatin1Char('\r') + line(problems[i]);
    if (problems.size() > kShown)
        text += QStringLiteral("\r... si inca %1 probleme.").arg(problems.size() - kShown);
    return text;
}

} // namespace fx
