#pragma once
// Drives a modal dialog in a test: the action runs as soon as the dialog is the active modal
// widget; a dialog still open after a few seconds is closed with the result -1 so that a test
// never hangs on it.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace fx::test {

inline void whenModal(QDialog* dialog, std::function<void()> action, int giveUpMs = 5000) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QPointer<QDialog> d(dialog);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [=] {
        *waited += 5;
        if (d && d->isVisible() && QApplication::activeModalWidget() == d) {
            poll->deleteLater();
            poll->stop();
            action();
        } else if (*waited > giveUpMs) {
            poll->deleteLater();
            poll->stop();
        }
    });
    poll->start();
    QTimer::singleShot(giveUpMs, dialog, [d] {
        if (d && d->isVisible()) d->done(-1);
    });
}

} // namespace fx::test
