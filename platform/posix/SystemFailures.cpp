/*
 * Builds the table that pairs errno numbers with the system's own wording and a kind of failure.
 * It is made once, on the first call, and the same list is returned afterwards.
 */
#include "platform/SystemFailures.h"

#include <cerrno>
#include <cstring>

namespace fx::platform {

const QList<SystemFailure>& systemFailures() {
    static const QList<SystemFailure> failures = [] {
        const std::pair<int, FailureKind> numbers[] = {
            {EACCES, FailureKind::NoRight},     {EPERM, FailureKind::NoRight},
            {ENOSPC, FailureKind::DiskFull},    {EDQUOT, FailureKind::QuotaUsed},
            {EROFS, FailureKind::ReadOnlyDisk}, {EFBIG, FailureKind::TooBig},
            {ENOENT, FailureKind::Missing},     {ENOTDIR, FailureKind::NoFolder},
            {EIO, FailureKind::DiskFault},      {EBUSY, FailureKind::InUse},
            {ETXTBSY, FailureKind::InUse},      {ENAMETOOLONG, FailureKind::NameTooLong},
        };
        QList<SystemFailure> list;
        // The texts come from strerror, as those of SharedFile::setError do, so a message built
        // there can be found again by its text.
        for (const auto& [number, kind] : numbers)
            list.push_back({number, QString::fromLocal8Bit(std::strerror(number)), kind});
        return list;
    }();
    return failures;
}

} // namespace fx::platform
