/*
 * Fills drop-downs and sets their selection. A stored code missing from the list becomes an extra
 * item marked under a private data role, and that mark is what later lets removeKeptCodes() take
 * the extras out and leave the regular items alone.
 */
#include "app/widgets/ComboLists.h"

#include "register/DistinctValues.h"

#include <QComboBox>

namespace fx {

void selectByText(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

namespace {
constexpr int kKeptRole = Qt::UserRole + 1; // marks an item added for a stored code
} // namespace

void selectStoredCode(QComboBox* combo, const QString& code) {
    const QString c = code.trimmed();
    int i = c.isEmpty() ? -1 : combo->findData(c);
    if (i < 0 && !c.isEmpty()) {
        combo->addItem(c, c);
        i = combo->count() - 1;
        combo->setItemData(i, true, kKeptRole);
    }
    combo->setCurrentIndex(i);
}

void removeKeptCodes(QComboBox* combo) {
    // Goes from the last item down, since a removal shifts the items after it.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i, kKeptRole).toBool()) combo->removeItem(i);
}

void fillWithDistinct(QComboBox* combo, const QStringList& values) {
    QStringList added;
    for (const QString& v : values) {
        // Duplicates are compared untrimmed: "A" and "A " are both added, a second "A" is not.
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
