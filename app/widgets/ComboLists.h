#pragma once
// The two drop-down operations every window uses.

#include <QStringList>
#include <QVariantList>

class QComboBox;

namespace fx::sql {
class Database;
}

namespace fx {

// Selects the item whose text equals `text` (letter case counts); no item is selected when none is.
void selectByText(QComboBox* combo, const QString& text);

// Selects the item whose data is the stored code. A code the list does not hold is kept: an item
// showing the code itself is added for it, so that saving without an edit writes it back and the
// clerk sees it; she may still pick another. An empty code selects no item. Items added so are
// taken away again by removeKeptCodes().
void selectStoredCode(QComboBox* combo, const QString& code);
void removeKeptCodes(QComboBox* combo);

// Appends each value whose trimmed text is not empty, once, in the order given (the list is not
// cleared first: callers clear it), then selects the first item.
void fillWithDistinct(QComboBox* combo, const QStringList& values);

// The same with the distinct values of a column of a table (register/DistinctValues.h): the
// condition is the caller's fixed text, values from the clerk in it are "?" bound from params.
void fillWithDistinct(QComboBox* combo, sql::Database& db, const QString& table, const QString& condition,
                      const QString& column, const QVariantList& params = {});

} // namespace fx
