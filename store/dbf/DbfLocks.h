#pragma once
// The byte-range locks by which programs sharing one data folder coordinate their use of a table.
// All lie past the data of any table (a share's server enforces byte-range locks, so a lock over
// the data would block other programs' reads):
//
//   write byte  0xEFFFFFFE  exclusive around every append, update and deletion: the header and
//                           the file size are read again under it, so concurrent appenders never
//                           write to the same place (the header byte of the dBase family)
//   presence    0xF0000000  shared while a program has the table open; exclusive for pack and
//                           restructure, which are thus refused while anyone else has it open
//
// and on the folder's journal Fornixa.jnl (Transaction):
//
//   journal     0xF0000000  exclusive while a change of several writes is under way; shared by a
//                           reader that needs the data set of one moment (DataSetPause)
//
// The locks belong to the open file, not to the process: a second open of the same table in the
// same program counts as another program. platform::isFileInUse sees an open table as in use.

#include "platform/SharedFile.h"

namespace fx::dbf {

class DbfLocks {
public:
    static constexpr qint64 kWriteByte = 0xEFFFFFFELL;
    static constexpr qint64 kPresenceByte = 0xF0000000LL;
    static constexpr qint64 kJournalByte = 0xF0000000LL;

    static constexpr int kOpenWaitMs = 5000;     // a pack or restructure elsewhere takes a moment
    static constexpr int kWriteWaitMs = 10000;   // other writers hold the byte for one write each
    static constexpr int kExclusiveWaitMs = 200; // exclusive use is refused, not waited for

    static bool holdPresence(platform::SharedFile& f, bool exclusive, int waitMs) {
        return f.lock(kPresenceByte, 1,
                      exclusive ? platform::SharedFile::LockKind::Exclusive
                                : platform::SharedFile::LockKind::Shared,
                      waitMs);
    }
    static bool lockWrite(platform::SharedFile& f, int waitMs = kWriteWaitMs) {
        return f.lock(kWriteByte, 1, platform::SharedFile::LockKind::Exclusive, waitMs);
    }
    static void unlockWrite(platform::SharedFile& f) { f.unlock(kWriteByte, 1); }
};

} // namespace fx::dbf
