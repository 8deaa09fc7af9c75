#pragma once
// Steps of the clerk in the month windows, each run once the modal window named is showing.

#include "context/AppContext.h"
#include "register/ui/TPerioadaF.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace fx::test::steps {

template <class W> W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// Runs the step once the modal window named is showing (the callers close a window the step left
// open, so that a wrong step fails instead of hanging).
inline void whenShown(const char* name, std::function<void(QWidget*)> step) {
    const QString wanted = QString::fromLatin1(name);
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != wanted) return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

inline void closeIfOpen(QWidget* w) {
    if (w->isVisible()) static_cast<QDialog*>(w)->done(-1);
}

// Opens the working-period window and lets the clerk act in it.
inline void inPeriodWindow(AppContext& ctx, std::function<void(QWidget*)> clerk) {
    TPerioadaF w(ctx);
    whenShown("TPerioadaF", [clerk](QWidget* window) {
        clerk(window);
        closeIfOpen(window);
    });
    w.execute();
}

// "&Adauga luna", choosing the month in the new-month dialog.
inline void addMonthThrough(QWidget* period, const QString& mm) {
    whenShown("TAdaugaF", [mm](QWidget* dialog) {
        child<QComboBox>(dialog, "ComboBox1")->setCurrentText(mm);
        child<QPushButton>(dialog, "BitBtn1")->click();
        closeIfOpen(dialog);
    });
    child<QPushButton>(period, "BitBtn1")->click();
}

} // namespace fx::test::steps
