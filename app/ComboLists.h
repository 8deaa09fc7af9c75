#pragma once
// The two drop-down operations every window uses.

#include <QStringList>

class QComboBox;

namespace fx {

// Selects the item whose text equals `text` (letter case counts); no item is selected when none is.
void selectByText(QComboBox* combo, const QString& text);

// Appends each value whose trimmed text is not empty, once, in the order given (the list is not
// cleared first: callers clear it), then selects the first item.
void fillWithDistinct(QComboBox* combo, const QStringList& values);

} // namespace fx
