#pragma once
// Names in the order of the Romanian alphabet, as a clerk looks them up: a ă â b c d e f g h i î j
// k l m n o p q r s ș t ț u v w x y z, without regard to letter case. The comma-below and the
// cedilla forms of ș and ț are the same letter; other accented letters go with their plain letter;
// blanks come first, then other signs, then digits, then letters.

#include <QString>

namespace fx {

// A key whose plain (code unit) order is that order.
QString romanianSortKey(const QString& text);

// <0, 0, >0 in that order; texts with the same key are ordered by their characters.
int compareRomanian(const QString& a, const QString& b);

} // namespace fx
