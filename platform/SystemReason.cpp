/*
 * Turns a failed file operation, given as an errno number or as a text of the system, into a
 * Romanian sentence for the clerk. Both forms of clerkReason walk the table of
 * platform::systemFailures() from its front, stop at the first entry that fits and word its kind
 * through clerkText.
 */
#include "platform/SystemReason.h"

#include "platform/SystemFailures.h"

namespace fx {

namespace {

using platform::FailureKind;

// the failures a clerk meets when a file is written to a disk, a stick or a shared folder
const char* clerkText(FailureKind kind) {
    switch (kind) {
    case FailureKind::NoRight:
        return "nu aveti dreptul sa scrieti acolo; alegeti alt dosar sau cereti acest drept";
    case FailureKind::DiskFull:
        return "discul este plin; faceti loc pe el sau alegeti alt disc";
    case FailureKind::QuotaUsed:
        return "ati folosit tot locul dat pe acest disc; faceti loc sau alegeti alt disc";
    case FailureKind::ReadOnlyDisk:
        return "discul nu primeste fisiere (este protejat la scriere)";
    case FailureKind::TooBig:
        return "fisierul este prea mare pentru acest disc";
    case FailureKind::Missing:
        return "fisierul sau dosarul nu exista";
    case FailureKind::NoFolder:
        return "dosarul nu exista";
    case FailureKind::DiskFault:
        return "discul nu a putut fi citit sau scris; verificati discul sau legatura cu serverul";
    case FailureKind::InUse:
        return "fisierul este folosit de alt program; inchideti-l si incercati din nou";
    case FailureKind::NameTooLong:
        return "numele fisierului este prea lung";
    }
    return "";
}

} // namespace

QString clerkReason(int errorNumber) {
    // Entries numbered 0 are known by their text alone, so a call with 0 must match none of them
    // and gets the empty string.
    for (const platform::SystemFailure& f : platform::systemFailures())
        if (f.errorNumber != 0 && f.errorNumber == errorNumber) return QString::fromLatin1(clerkText(f.kind));
    return {};
}

QString clerkReason(const QString& systemText) {
    // The known text may stand anywhere in systemText, as after "write: ". An entry with an empty
    // text is passed over, because every string contains the empty one and it would match any
    // reason.
    for (const platform::SystemFailure& f : platform::systemFailures())
        if (!f.systemText.isEmpty() && systemText.contains(f.systemText, Qt::CaseInsensitive))
            return QString::fromLatin1(clerkText(f.kind));
    return systemText;
}

} // namespace fx
