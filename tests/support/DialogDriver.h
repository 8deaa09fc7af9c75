#pragma once
// Driving the program's windows and dialogs in a test, as the clerk would: a step runs once the
// dialog is the active modal window, the controls are found by their names; whatever a step
// leaves open is closed, so that a wrong step fails the test instead of hanging it.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace fx::test {

// The action runs as soon as the dialog is the active modal widget; a dialog still open after a
// few seconds is closed with the result -1.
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

// The step runs once the active modal window is the one of that objectName (polling stops after
// giveUpMs). The callers close a window the step left open.
inline void whenShown(const char* objectName, std::function<void(QWidget*)> step, int giveUpMs = 10000) {
    const QString wanted = QString::fromLatin1(objectName);
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, step, waited, giveUpMs] {
        *waited += 5;
        QWidget* modal = QApplication::activeModalWidget();
        if (*waited > giveUpMs) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!modal || modal->objectName() != wanted) return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

// Closes a dialog the step left open (result -1).
inline void closeIfOpen(QWidget* w) {
    if (w->isVisible()) static_cast<QDialog*>(w)->done(-1);
}

// The control of that name below w; the test ends when there is none.
template <class W> W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// The control of that name in the window itself (not in a dialog the window holds).
template <class T = QWidget> T* part(QWidget& w, const char* name) {
    for (T* c : w.findChildren<T*>(QString::fromLatin1(name)))
        if (c->window() == &w) return c;
    qFatal("no control %s", name);
    return nullptr;
}

// Opens the window with open(), plays clerk() inside it and returns what open() returned.
inline bool drive(QDialog& w, const std::function<bool()>& open, const std::function<void()>& clerk) {
    whenModal(&w, [&w, clerk] {
        clerk();
        if (w.isVisible()) w.reject();
    });
    return open();
}

// The same for a dialog opened by a click inside the running window.
inline void whenOpened(QDialog& dialog, const std::function<void()>& clerk) {
    whenModal(&dialog, [&dialog, clerk] {
        clerk();
        if (dialog.isVisible()) dialog.reject();
    });
}

inline void click(QWidget& w, const char* name) {
    QTest::mouseClick(part<QAbstractButton>(w, name), Qt::LeftButton);
}
inline void setText(QWidget& w, const char* name, const QString& text) {
    if (auto* c = qobject_cast<QComboBox*>(part(w, name)))
        c->setEditText(text);
    else
        part<QLineEdit>(w, name)->setText(text);
}
inline QString text(QWidget& w, const char* name) {
    QWidget* c = part(w, name);
    if (auto* b = qobject_cast<QComboBox*>(c)) return b->currentText();
    if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
    return part<QLineEdit>(w, name)->text();
}
inline void tick(QWidget& w, const char* name, bool on) {
    auto* b = part<QCheckBox>(w, name);
    if (b->isChecked() != on) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}
inline bool ticked(QWidget& w, const char* name) {
    return part<QCheckBox>(w, name)->isChecked();
}

// Every field of the window as "name=value", for comparing before and after.
inline QStringList snapshot(QWidget& w) {
    QStringList out;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        const QString name = c->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_") || c->window() != &w) continue;
        if (auto* e = qobject_cast<QLineEdit*>(c))
            out << name + u'=' + e->text();
        else if (auto* b = qobject_cast<QComboBox*>(c))
            out << name + u'=' + b->currentText();
        else if (auto* k = qobject_cast<QCheckBox*>(c))
            out << name + u'=' + (k->isChecked() ? u'1' : u'0');
        else if (auto* d = qobject_cast<QDateEdit*>(c))
            out << name + u'=' + d->date().toString(Qt::ISODate);
        else if (auto* l = qobject_cast<QLabel*>(c); l && name.startsWith(u"Suma"))
            out << name + u'=' + l->text();
    }
    out.sort();
    return out;
}

} // namespace fx::test
