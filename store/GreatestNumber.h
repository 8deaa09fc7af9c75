#pragma once
// The greatest number of a number column of a table (the row numbers NRCRT, NROM, IDLOG), found
// by reading only that column of the records appended since it was last found:
//
//   qint64 top = greatestNumber(tablePath(dataFolder, "Cereri"), "NRCRT");  // 0 for no row
//
// What was found is kept, for this program and in the user's cache folder for the next start,
// with the count of records it covers and the column's bytes at three of them; a table replaced,
// packed or cut reads whole again. So the counters' re-base at every start and the check of every
// insert read the new tail only, whatever the size of the table. Live: records deleted count
// while they are read live; WithDeleted: records marked deleted count too (until a pack they are
// there, with whatever hangs on their numbers). A number raised in place in a record read before
// is not seen (the program never does that). A missing table gives 0. Throws fx::dbf::Error when
// the table cannot be read.

#include <QString>

namespace fx {

enum class NumberRows { Live, WithDeleted };

qint64 greatestNumber(const QString& tablePath, const QString& column, NumberRows rows = NumberRows::Live);

} // namespace fx
