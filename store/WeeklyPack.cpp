#include "store/WeeklyPack.h"

#include "base/Progress.h"
#include "store/DataFolders.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"

#include <QFileInfo>

namespace fx {

namespace {
const QString kSection = QStringLiteral("CONST");
const QString kKey = QStringLiteral("LASTPACK");
} // namespace

qint64 weekNumber(const QDateTime& moment) {
    // days as a fraction divided by 7 with the fraction dropped: the time of day never reaches the
    // next whole week, so the date alone decides
    const qint64 days = QDate(1899, 12, 30).daysTo(moment.date());
    return days >= 0 ? days / 7 : -((-days + 6) / 7);
}

qint64 packTable(const QString& path) {
    return dbf::DbfTable::packFile(path);
}

WeeklyPack weeklyPack(const QString& dataFolder, const QString& dataSetFile, const QDateTime& now,
                      Progress& progress) {
    IniFile settings(dataSetFile);
    WeeklyPack r;
    r.week = weekNumber(now);
    r.lastWeek = settings.readNumber(kSection, kKey) / 10000;
    progress.setMaximum(6);
    bool packing = r.due();
    int position = 0;
    for (const QString& table : {QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")}) {
        if (packing) {
            const QString path = tablePath(dataFolder, table);
            try {
                r.packed.append({QFileInfo(path).fileName(), packTable(path)});
            } catch (const dbf::Error& e) {
                if (e.reason() != dbf::Error::Reason::InUse) {
                    // a pack that ran and failed is not tried again this week
                    settings.writeNumber(kSection, kKey, r.week * 10000);
                    throw;
                }
                // another computer has the tables open: no pack now, the next start tries again
                r.inUse = true;
                packing = false;
            }
        }
        progress.setPosition(++position);
    }
    if (packing) settings.writeNumber(kSection, kKey, r.week * 10000);
    return r;
}

} // namespace fx
