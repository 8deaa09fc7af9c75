/*
 * Starts programs directly through QProcess and looks them up in PATH; waiting is left to the
 * caller.
 */
#include "support/OutsideProgram.h"

#include <QStandardPaths>

namespace fx::test {

void startOutside(QProcess& process, const QString& program, const QStringList& arguments) {
    process.start(program, arguments);
}

bool outsideProgramExists(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace fx::test
