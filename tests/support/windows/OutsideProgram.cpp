/*
 * Starts Linux programs for the tests through the helper that FORNIXA_OUTSIDE_RUN names, and looks
 * in two Linux folders to tell whether a program is installed.
 */
#include "support/OutsideProgram.h"

#include <QFileInfo>

namespace fx::test {

void startOutside(QProcess& process, const QString& program, const QStringList& arguments) {
    process.start(QStringLiteral(FORNIXA_OUTSIDE_RUN), QStringList{program} + arguments);
}

bool outsideProgramExists(const QString& name) {
    // Wine's drive Z: is the Linux root
    for (const char* folder : {"Z:/usr/bin/", "Z:/bin/"})
        if (QFileInfo(QString::fromLatin1(folder) + name).isFile()) return true;
    return false;
}

} // namespace fx::test
