#pragma once
// Small text and number helpers used by every window: the clean-up every typed text passes through
// before it is stored or compared, replace-all, the rounding of amounts and the value of a numeric
// field's text.

#include <QString>

namespace fx {

// Double quotes become blanks, every run of blanks becomes one blank, and the text is trimmed at
// both ends: `  Ion   "Pop"  ` gives `Ion Pop`.
QString cleanText(const QString& text);

// While `searched` occurs in the text, its first occurrence is replaced by `replacement` and the
// search starts again from the beginning ("aab", "ab", "b" gives "b"). A replacement that holds the
// searched text would never end: then one pass from left to right, the text inserted not searched
// again. An empty `searched` gives the text unchanged.
QString replaceAll(const QString& text, const QString& searched, const QString& replacement);

// Rounds half up to a whole number: 2.5 -> 3, 2.49 -> 2, -2.5 -> -2.
double roundHalfUp(double value);

// The number in a numeric field's text: "." is the decimal separator; ".5" and "-.5" are read
// as "0.5" and "-0.5"; a text that is not a number ("", "-", "1.2.3") gives 0.
double decimalValue(const QString& text);

} // namespace fx
