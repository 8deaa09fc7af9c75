#pragma once
// The failures of file operations the system reports, as numbers and texts of this system, each
// with the kind of failure the clerk is told about (platform/SystemReason.cpp words them).

#include <QList>
#include <QString>

namespace fx::platform {

enum class FailureKind {
    NoRight,
    DiskFull,
    QuotaUsed,
    ReadOnlyDisk,
    TooBig,
    Missing,
    NoFolder,
    DiskFault,
    InUse,
    NameTooLong
};

struct SystemFailure {
    int errorNumber; // the C library's errno for it; 0 for a failure only the system's own texts name
    QString systemText;
    FailureKind kind;
};

// The failures this system reports, with the texts it reports them by.
const QList<SystemFailure>& systemFailures();

} // namespace fx::platform
