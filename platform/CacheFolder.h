#pragma once
// The user's own cache folder of the program, where what can always be worked out again is kept
// between runs (the tables' greatest numbers, the SQL module's indexes):
//
//   const QString folder = platform::cacheFolder(QStringLiteral("indexes")); // empty: none
//   platform::pruneCache(folder, 64);
//
// Linux: $XDG_CACHE_HOME/fornixa/NAME (~/.cache/fornixa/NAME); Windows: the user's local
// application data, fornixa\NAME. Not made here.

#include <QString>

namespace fx::platform {

QString cacheFolder(const QString& name);

// The oldest half of the folder's files goes when it holds more than most (files of tables or
// data sets long gone).
void pruneCache(const QString& folder, int most);

} // namespace fx::platform
