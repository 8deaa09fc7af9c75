/*
 * Sorts key, mouse and menu events for line edits that insert their text themselves. A key for
 * which both key tests answer false, such as a plain letter, is left to the calling control.
 */
#include "app/widgets/EditGuards.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace fx::editguard {

void install(QLineEdit* edit) {
    edit->setAcceptDrops(false);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool isHarmlessKey(const QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) return true;
    // Alt with an arrow belongs to the window; isWindowKey() answers true for it.
    if (e->modifiers() & Qt::AltModifier) return false;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool isWindowKey(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return true;
    const int k = e->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return true;
    switch (k) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

void contextMenu(QLineEdit* edit, QContextMenuEvent* event) {
    QMenu* menu = edit->createStandardContextMenu();
    // actions() returns its list by value, so removing from the menu does not disturb the loop.
    for (QAction* a : menu->actions()) {
        const QString name = a->objectName();
        if (name != QLatin1String("edit-copy") && name != QLatin1String("select-all") && !a->isSeparator())
            menu->removeAction(a);
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool isSelectionPaste(const QMouseEvent* event) {
    return event->button() == Qt::MiddleButton;
}

} // namespace fx::editguard
