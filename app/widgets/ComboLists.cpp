#include "app/widgets/ComboLists.h"

#include "register/DistinctValues.h"

#include <QComboBox>

namespace fx {

void selectByText(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void fillWithDistinct(QComboBox* combo, const QStringList& values) {
    QStringList added;
    for (const QString& v : values) {
        if (v.trimmed().isEmpty() || added.contains(v)) continue;
        added.append(v);
        combo->addItem(v);
    }
    if (combo->count() > 0) combo->setCurrentIndex(0);
}

void fillWithDistinct(QComboBox* combo, sql::Database& db, const QString& table, const QString& condition,
                      const QString& column, const QVariantList& params) {
    fillWithDistinct(combo, distinctValues(db, table, condition, column, params));
}

} // namespace fx
