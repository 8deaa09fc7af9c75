#include "register/Recalculation.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "store/ApplicationRecord.h"
#include "store/SettingsRecord.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QFileInfo>

namespace fx {

RecalculatedAmounts recalculatedAmounts(const StoredApplication& row, const SettingsRecord& settings) {
    RecalculatedAmounts r;
    const int aid = CuantumDupaVenit(row.nrMembri, carriesAid(row.statut), row.tvenit, settings);
    // Any aid the table gives counts, one leu included; and the recalculation never turns the
    // heating aid on for a row the clerk saved without it.
    r.cuAjut = row.cuAjut && aid > 0 && row.nrLuni != 0;
    // Without the aid both the monthly amount and the total become 0. For example, 3 months at an
    // aid of 250 give a total of 750, while 0 months give 0 and 0 whatever the table says.
    r.cuantum = r.cuAjut ? aid : 0;
    r.total = qint64(row.nrLuni) * r.cuantum;
    // Worked out apart from cuAjut, so a row without the heating aid still gets its supplements
    // updated.
    r.supplements = supplementsAtCurrentAmounts(row.supplements, settings);
    return r;
}

RecalculationOutcome recalculateApplications(const SettingsRecord& settings, const Month& workingMonth,
                                             sql::Database& db, Progress& progress,
                                             const std::function<void(const QString&)>& writeAction) {
    RecalculationOutcome outcome;
    if (!workingMonth) {
        outcome.status = RecalculationOutcome::Status::NoWorkingMonth;
        return outcome;
    }

    {
        // every row of the month or none, read under the table's write lock: another computer's
        // change of an application (or a month copied in) comes wholly before or after
        const QString cereri = db.attachedPath(QStringLiteral("Cereri"));
        dbf::Transaction tx(QFileInfo(cereri).absolutePath(), recalculationAction());
        dbf::DbfTable& table = tx.table(cereri);
        // the columns by name, through the application record
        const sql::Result rows = db.query(
            QStringLiteral("SELECT rowid, STATUT, NR_MEMBRI, TVENIT, NR_LUNI, CUAJUT, SUMAL, SUMAG, SUMAE, "
                           "SUMAT FROM Cereri WHERE LUNACRT = ? ORDER BY rowid"),
            {workingMonth.code()});
        QList<qint64> recNos;
        recNos.reserve(rows.rows.size());
        for (const QVariantList& v : rows.rows)
            recNos.append(v[0].toLongLong());
        tx.keep(table, recNos);
        const ProgressScope scope(progress, QStringLiteral("Recalculez cererile..."),
                                  int(rows.rows.size() / 100));
        qint64 position = 0;
        for (const QVariantList& v : rows.rows) {
            const Application a = Application::fromRow(sql::Row(rows.columns, v));
            StoredApplication row;
            row.statut = a.statut;
            row.nrMembri = a.nrMembri;
            row.tvenit = a.tvenit;
            row.nrLuni = a.nrLuni;
            row.cuAjut = a.cuajut;
            row.supplements = a.supplements();
            const RecalculatedAmounts r = recalculatedAmounts(row, settings);
            db.exec(
                QStringLiteral("UPDATE Cereri SET CUAJUT = ?, CUANTUM = ?, TOTAL = ?, SUMAL = ?, SUMAG = ?, "
                               "SUMAE = ?, SUMAT = ? WHERE rowid = ?"),
                {r.cuAjut ? QStringLiteral("X") : QString(), r.cuantum, r.total, r.supplements.sumaL,
                 r.supplements.sumaG, r.supplements.sumaE, r.supplements.sumaT, v[0]});
            ++outcome.rows;
            if (++position % 100 == 0) progress.step();
        }
        tx.commit();
    }
    writeAction(recalculationAction());
    return outcome;
}

} // namespace fx
