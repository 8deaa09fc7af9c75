#include "register/Recalculation.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "store/SettingsRecord.h"
#include "store/sql/Database.h"

#include <cmath>

namespace fx {

namespace {

int wholeNumber(const QVariant& v) {
    return v.isNull() ? 0 : int(std::trunc(v.toDouble()));
}

} // namespace

RecalculatedAmounts recalculatedAmounts(const StoredApplication& row, const SettingsRecord& settings) {
    RecalculatedAmounts r;
    const int aid = CuantumDupaVenit(row.nrMembri, carriesAid(row.statut), row.tvenit, settings);
    // Any aid the table gives counts, one leu included; and the recalculation never turns the
    // heating aid on for a row the clerk saved without it.
    r.cuAjut = row.cuAjut && aid > 0 && row.nrLuni != 0;
    r.cuantum = r.cuAjut ? aid : 0;
    r.total = qint64(row.nrLuni) * r.cuantum;
    r.supplements = supplementsAtCurrentAmounts(row.supplements, settings);
    return r;
}

RecalculationOutcome recalculateApplications(const SettingsRecord& settings, const QString& workingMonth,
                                             sql::Database& db, Progress& progress,
                                             const std::function<void(const QString&)>& writeAction) {
    RecalculationOutcome outcome;
    if (workingMonth.size() < 7) {
        outcome.status = RecalculationOutcome::Status::NoWorkingMonth;
        return outcome;
    }

    const sql::Result rows = db.query(
        QStringLiteral("SELECT rowid, STATUT, NR_MEMBRI, TVENIT, NR_LUNI, CUAJUT, SUMAL, SUMAG, SUMAE, SUMAT "
                       "FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"),
        {monthCode(workingMonth)});

    {
        const ProgressScope scope(progress, QStringLiteral("Recalculez cererile..."),
                                  int(rows.rows.size() / 100));
        qint64 position = 0;
        for (const QVariantList& v : rows.rows) {
            StoredApplication row;
            row.statut = v[1].toString().trimmed();
            row.nrMembri = wholeNumber(v[2]);
            row.tvenit = v[3].toDouble();
            row.nrLuni = wholeNumber(v[4]);
            row.cuAjut = v[5].toString().trimmed() == QLatin1String("X");
            row.supplements = {v[6].toDouble(), v[7].toDouble(), v[8].toDouble(), v[9].toDouble()};
            const RecalculatedAmounts r = recalculatedAmounts(row, settings);
            db.exec(
                QStringLiteral("UPDATE Cereri SET CUAJUT = ?, CUANTUM = ?, TOTAL = ?, SUMAL = ?, SUMAG = ?, "
                               "SUMAE = ?, SUMAT = ? WHERE rowid = ?"),
                {r.cuAjut ? QStringLiteral("X") : QString(), r.cuantum, r.total, r.supplements.sumaL,
                 r.supplements.sumaG, r.supplements.sumaE, r.supplements.sumaT, v[0]});
            ++outcome.rows;
            if (++position % 100 == 0) progress.step();
        }
    }
    writeAction(recalculationAction());
    return outcome;
}

} // namespace fx
