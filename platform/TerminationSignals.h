#pragma once
// The operating system asking the program to end (the session closes, the computer shuts down,
// kill): SIGTERM, SIGINT and SIGHUP become the signal requested() in the event loop, so that the
// program closes its window as the clerk would and tidies up, instead of dying where it stands.

#include <QObject>

class QSocketNotifier;

namespace fx::platform {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One object per program; it takes the three signals over until it is destroyed.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void requested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace fx::platform
