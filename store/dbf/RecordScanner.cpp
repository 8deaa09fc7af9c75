/*
 * Walks a range of records in order through one buffer of whole records, refilled once the scan
 * steps past its last one. nextLive filters next; the scan ends at the limit taken at
 * construction, or earlier where the file proves shorter.
 */
#include "store/dbf/RecordScanner.h"

namespace fx::dbf {

RecordScanner::RecordScanner(DbfTable& table, qint64 chunkBytes) : RecordScanner(table, 1, -1, chunkBytes) {}

// recNo_ starts one before the first record, so that the first next() lands on it.
RecordScanner::RecordScanner(DbfTable& table, qint64 first, qint64 last, qint64 chunkBytes)
    : table_(table), last_(last < 0 ? table.recordCount() : qMin(last, table.knownRecordCount())),
      recNo_(qMax<qint64>(first, 1) - 1), length_(table.recordLength()),
      perChunk_(qMax<qint64>(1, chunkBytes / table.recordLength())) {}

bool RecordScanner::next() {
    if (recNo_ >= last_) return false;
    ++recNo_;
    if (recNo_ >= bufferFirst_ + bufferCount_) {
        const qint64 n = qMin(perChunk_, last_ - recNo_ + 1);
        buffer_.resize(n * length_);
        bufferFirst_ = recNo_;
        bufferCount_ = table_.readRecords(recNo_, n, buffer_.data());
        if (bufferCount_ < 1) {
            // the file was cut short under us: the scan ends here
            last_ = recNo_ - 1;
            bufferCount_ = 0;
            return false;
        }
    }
    return true;
}

bool RecordScanner::nextLive() {
    while (next())
        if (!isDeleted()) return true;
    return false;
}

} // namespace fx::dbf
