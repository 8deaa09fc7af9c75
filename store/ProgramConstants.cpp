/*
 * Formats kVersion as text.
 */
#include "store/ProgramConstants.h"

#include "store/IniFile.h"

namespace fx::program {

QString versionText() {
    return IniFile::formatNumber(kVersion);
}

QString versionFourDecimals() {
    // The remainder 61 becomes 0061; unpadded, 10061 would read 1.61.
    return QString::number(kVersion / 10000) + QLatin1Char('.') +
           QString::number(kVersion % 10000).rightJustified(4, QLatin1Char('0'));
}

} // namespace fx::program
