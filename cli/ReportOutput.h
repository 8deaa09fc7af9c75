#pragma once
// Where fornixa-cli's reports may write: never over a file of the data set.

#include <QString>

namespace fx {
class AppContext;
}

namespace fx::cli {

// The refusal of a destination file that is one of the data folder's own files (a table, the
// settings file, a template: any file there, or below it, of that name in any letter case);
// empty when the destination may be written.
QString destinationRefusal(const AppContext& ctx, const QString& path);

} // namespace fx::cli
