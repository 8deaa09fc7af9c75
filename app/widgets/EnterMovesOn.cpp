#include "app/widgets/EnterMovesOn.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

namespace fx {

EnterMovesOn::EnterMovesOn(QWidget* window, const QList<QWidget*>& fields)
    : QObject(window), window_(window) {
    for (QWidget* f : fields)
        watch(f);
}

EnterMovesOn& EnterMovesOn::last(QWidget* field, std::function<void()> action) {
    last_ = field;
    action_ = std::move(action);
    watch(field);
    return *this;
}

void EnterMovesOn::watch(QWidget* field) {
    if (field) field->installEventFilter(this);
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // the line of an editable drop-down, or the drop-down itself, with its list open: the list's Enter
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!combo) combo = qobject_cast<QComboBox*>(widget->parentWidget());
    if (combo && combo->view()->isVisible()) return false;
    if (widget == last_ || (last_ && widget->parentWidget() == last_)) {
        if (action_) action_();
    } else {
        moveOn(widget);
    }
    return true;
}

// The next widget of the window's focus chain that takes the focus by Tab, as Tab would choose it.
void EnterMovesOn::moveOn(QWidget* from) const {
    QWidget* w = from;
    while ((w = w->nextInFocusChain()) && w != from) {
        if (w->window() == window_->window() && (w->focusPolicy() & Qt::TabFocus) &&
            w->isVisibleTo(window_) && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace fx
