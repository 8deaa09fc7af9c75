/*
 * Finds a free name for the automatic save and decides whether that save is offered.
 */
#include "backup/ExitSave.h"

#include "store/ProgramConstants.h"

#include <QFileInfo>

namespace fx {

QString automaticSavePath(const QString& folder, const QDate& day) {
    const QString stem =
        folder + QLatin1Char('/') + day.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_');
    // With _0 and _2 on disk the result is _1, since gaps are filled.
    for (int n = 0;; ++n) {
        const QString path = stem + QString::number(n) + QLatin1Char('.') + program::kSaveExtension;
        if (!QFileInfo::exists(path)) return path;
    }
}

bool automaticSaveOffered(bool networkMode, const QString& caleSalvari) {
    // An empty or blank folder turns the offer off just as "-" does.
    return !networkMode && caleSalvari.trimmed() != QLatin1String("-") && !caleSalvari.trimmed().isEmpty();
}

} // namespace fx
