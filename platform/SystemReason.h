#pragma once
// The operating system's reason for a failed file operation, in the clerk's words. The system
// gives its reasons in English ("Permission denied", "No space left on device", "Access is
// denied."); the messages that name a file put this Romanian text in their place and say what to
// do. A reason the table does not know is kept as the system gave it.

#include <QString>

namespace fx {

// The Romanian reason for the C library's error number (errno), or "" when there is none for it.
QString clerkReason(int errorNumber);

// systemText as the system or Qt wrote it ("write: No space left on device", a QFile's
// errorString()): the Romanian reason when it holds a known system text, else systemText itself.
QString clerkReason(const QString& systemText);

} // namespace fx
