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
    const bool due = r.due();
    if (due) settings.writeNumber(kSection, kKey, r.week * 10000);
    int position = 0;
    for (const QString& table : {QStringLiteral("Cereri"), QStringLiteral("Oameni"), QStringLiteral("Log")}) {
        if (due) {
            const QString path = tablePath(dataFolder, table);
            r.packed.append({QFileInfo(path).fileName(), packTable(path)});
        }
        progress.setPosition(++position);
    }
    return r;
}

} // namespace fx
