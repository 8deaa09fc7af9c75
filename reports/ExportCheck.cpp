/*
 * Two queries feed the check: the applications in force in the working month and their members,
 * which are joined in memory. Each application then goes through the same series of tests, and one
 * application can add several problems to the list. The message functions build the dialog text,
 * the question and the text file from that list without reading the database again, so all three
 * agree with each other.
 */
#include "reports/ExportCheck.h"

#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/InputChecks.h"
#include "reports/ExportRows.h"
#include "store/ProgramFolders.h"

#include <QFile>
#include <QHash>

#include <utility>

namespace fx {

namespace {

// Expects a code that has already failed the check and only picks the wording: blanks alone give
// "CNP necompletat al solicitantului", while "123" gives "CNP gresit al solicitantului: 123".
QString codeProblem(const QString& cnp, const QString& whose) {
    return cnp.trimmed().isEmpty() ? QStringLiteral("CNP necompletat ") + whose
                                   : QStringLiteral("CNP gresit ") + whose + QStringLiteral(": ") + cnp;
}

} // namespace

QList<ExportProblem> checkBeforeSending(const AppContext& ctx) {
    // The columns are read by position below, so a change in the SELECT order must be followed in
    // every a[...] index.
    const int month = ctx.workingMonthCode();
    const sql::Result apps = ctx.db->query(
        QStringLiteral(
            "SELECT NRCRT, NR_CERE, CNP, NR_MEMBRI, LOCALIT, ADRESA, SUMAE, CNPE, SUMAG, CNPG, SUMAT, "
            "CNPT FROM Cereri WHERE ") +
            inForceCondition() + QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
        {month});
    const QHash<qint64, QList<MemberRow>> members = membersInForce(*ctx.db, month);

    // the applications of each applicant's code: one person applies once a month
    QHash<QString, QList<qint64>> byApplicant;
    // Blank codes stay out, otherwise all applications without a code would count as duplicates of
    // each other.
    for (const QVariantList& a : apps.rows)
        if (const QString cnp = a[2].toString().trimmed(); !cnp.isEmpty())
            byApplicant[cnp].append(a[1].toLongLong());

    QList<ExportProblem> problems;
    for (const QVariantList& a : apps.rows) {
        const qint64 nrCere = a[1].toLongLong();
        auto add = [&](const QString& text) { problems.append({nrCere, text}); };
        if (!isCnpCorrect(a[2].toString()))
            add(codeProblem(a[2].toString(), QStringLiteral("al solicitantului")));
        const QList<qint64>& same = byApplicant.value(a[2].toString().trimmed());
        if (same.size() > 1) {
            QStringList others;
            // With numbers 5, 5, 9 and nrCere 5, the first 5 is skipped, the second is kept
            // because exchange now returns true, and the text names "5, 9".
            bool self = false; // the application's own number once, the others all
            for (const qint64 n : same)
                if (n != nrCere || std::exchange(self, true)) others << QString::number(n);
            add(QStringLiteral("acelasi CNP al solicitantului ca la cererea nr. ") +
                others.join(QStringLiteral(", ")));
        }
        // the holders of the supplements that the file carries
        static const char* const kHolders[] = {"electric", "gaz", "termica"};
        // k = 0, 1, 2 gives the amount columns 6, 8, 10 (SUMAE, SUMAG, SUMAT), each followed by
        // its holder's code.
        for (int k = 0; k < 3; ++k) {
            const int amount = 6 + 2 * k;
            // An amount that rounds to zero needs no holder, so its code is not looked at.
            if (roundHalfUp(a[amount].toDouble()) > 0 && !isCnpCorrect(a[amount + 1].toString()))
                add(codeProblem(a[amount + 1].toString(),
                                QStringLiteral("la suplimentul ") + QString::fromLatin1(kHolders[k])));
        }
        const QList<MemberRow> household = members.value(a[0].toLongLong());
        bool applicant = false;
        for (const MemberRow& m : household) {
            if (m.calitate == QLatin1String("beneficiar")) applicant = true;
            if (!isCnpCorrect(m.cnp)) add(codeProblem(m.cnp, QStringLiteral("la membrul ") + m.titular));
        }
        if (!applicant) add(QStringLiteral("nu are membrul beneficiar"));
        const qint64 declared = a[3].toLongLong();
        // An application without member rows has an empty household, so it is also reported here
        // unless it declares 0.
        if (declared != household.size())
            add(QStringLiteral("are %1 membri in lista si %2 in cerere").arg(household.size()).arg(declared));
        if (a[5].toString().trimmed().isEmpty()) add(QStringLiteral("adresa necompletata"));
        if (a[4].toString().trimmed().isEmpty()) add(QStringLiteral("localitatea necompletata"));
    }
    return problems;
}

QString ExportCheckMessage::line(const ExportProblem& p) {
    return QStringLiteral("Cererea nr. %1: %2").arg(p.nrCere).arg(p.text);
}

QString ExportCheckMessage::text(const QList<ExportProblem>& problems) {
    if (problems.isEmpty()) return {};
    // Counts applications, not problems: three problems of application 7 add one number.
    QList<qint64> numbers;
    for (const ExportProblem& p : problems)
        if (!numbers.contains(p.nrCere)) numbers.append(p.nrCere);
    QStringList named;
    for (qsizetype i = 0; i < numbers.size() && i < kNumbers; ++i)
        named << QString::number(numbers[i]);
    // With 9 applications the first 8 are named and the sentence ends in " si altele."; with 8 it
    // ends in a plain full stop.
    return QStringLiteral("\rAgentia ar refuza %1 %2, nr. %3%4\rLe vedeti in lista care se deschide.")
        .arg(numbers.size())
        .arg(numbers.size() == 1 ? QStringLiteral("cerere") : QStringLiteral("cereri"))
        .arg(named.join(QStringLiteral(", ")))
        .arg(numbers.size() > kNumbers ? QStringLiteral(" si altele.") : QStringLiteral("."));
}

QString ExportCheckMessage::question(const QList<ExportProblem>& problems) {
    return text(problems) + QStringLiteral("\rScriem fisierul totusi?");
}

QByteArray ExportCheckMessage::list(const QList<ExportProblem>& problems, const QString& monthText) {
    QString text = QStringLiteral("Cererile din luna %1 pe care agentia le-ar refuza\r\n\r\n").arg(monthText);
    for (const ExportProblem& p : problems)
        text += line(p) + QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString writeExportCheckList(const AppContext& ctx, const QList<ExportProblem>& problems) {
    const QString path =
        scratchFile(ctx.folders.scratchRoot, QStringLiteral("Verificare"), QStringLiteral(".txt"));
    if (path.isEmpty()) return {};
    QFile f(path);
    const QByteArray bytes = ExportCheckMessage::list(problems, ctx.workingMonth());
    // The flush is part of the test because write() may only fill the buffer, and a full disk can
    // show up only when it is emptied.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return {};
    return path;
}

} // namespace fx
