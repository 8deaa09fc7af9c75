#include "platform/TerminationSignals.h"

#include <QMetaObject>
#include <QPointer>

#include <windows.h>

namespace fx::platform {

namespace {
QPointer<TerminationSignals> receiver;

// the system calls this on a thread of its own: the request is queued to the event loop
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (TerminationSignals* r = receiver.data()) {
            QMetaObject::invokeMethod(r, &TerminationSignals::requested, Qt::QueuedConnection);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

// Windows: the console's Ctrl+C, its closing, the end of the session and the shutdown. A program
// with windows hears the end of the session through its windows (Qt closes them).
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    receiver = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

TerminationSignals::~TerminationSignals() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    receiver = nullptr;
}

} // namespace fx::platform
