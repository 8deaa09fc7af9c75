/*
 * Finds the Romanian reason for a failed file operation in one table, either by error number or by
 * searching a message for the system's own wording of each number. The first matching row wins.
 */
#include "base/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace fx {

namespace {

struct Reason {
    int number;
    const char* text;
};

// the failures a clerk meets when a file is written to a disk, a stick or a shared folder
constexpr Reason kReasons[] = {
    {EACCES, "nu aveti dreptul sa scrieti acolo; alegeti alt dosar sau cereti acest drept"},
    {EPERM, "nu aveti dreptul sa scrieti acolo; alegeti alt dosar sau cereti acest drept"},
    {ENOSPC, "discul este plin; faceti loc pe el sau alegeti alt disc"},
    {EDQUOT, "ati folosit tot locul dat pe acest disc; faceti loc sau alegeti alt disc"},
    {EROFS, "discul nu primeste fisiere (este protejat la scriere)"},
    {EFBIG, "fisierul este prea mare pentru acest disc"},
    {ENOENT, "fisierul sau dosarul nu exista"},
    {ENOTDIR, "dosarul nu exista"},
    {EIO, "discul nu a putut fi citit sau scris; verificati discul sau legatura cu serverul"},
    {EBUSY, "fisierul este folosit de alt program; inchideti-l si incercati din nou"},
    {ETXTBSY, "fisierul este folosit de alt program; inchideti-l si incercati din nou"},
    {ENAMETOOLONG, "numele fisierului este prea lung"},
};

} // namespace

QString clerkReason(int errorNumber) {
    // Numbers are compared exactly; an unlisted one gives an empty string, so the caller must
    // supply its own text.
    for (const Reason& r : kReasons)
        if (r.number == errorNumber) return QString::fromLatin1(r.text);
    return {};
}

QString clerkReason(const QString& systemText) {
    // The wording is asked from strerror at run time and may stand anywhere in the message, so a
    // prefix such as "write: " does no harm.
    for (const Reason& r : kReasons)
        if (systemText.contains(QString::fromLocal8Bit(std::strerror(r.number)), Qt::CaseInsensitive))
            return QString::fromLatin1(r.text);
    return systemText;
}

} // namespace fx
