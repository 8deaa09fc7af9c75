#pragma once
// Driving the add/modify window and its dialogs in a test: the clerk's part runs once the window
// is the active modal one; whatever it leaves open is closed (not saved) so a test never hangs.

#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "register/ui/TAddCerereF.h"
#include "widgets/DialogDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace fx::test {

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
