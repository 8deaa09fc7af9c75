/*
 * A line edit that takes only the digits 0 to 9 from the keyboard, 13 at most, and answers
 * questions about the number through the register's checks. keyPressEvent() tries digits,
 * deletion, harmless keys and Enter in that order; a key it ignores travels on to the parent
 * widget.
 */
#include "app/widgets/TCNPEdit.h"

#include "app/widgets/EditGuards.h"
#include "register/InputChecks.h"

#include <QKeyEvent>

namespace fx {

TCNPEdit::TCNPEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(13);
    editguard::install(this);
}

bool TCNPEdit::corect() const {
    return isCnpCorrect(text(), acceptGol_);
}
QString TCNPEdit::sex() const {
    return cnpSex(text());
}
QDate TCNPEdit::nascutLa() const {
    return cnpBirthDate(text());
}

void TCNPEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && typed.size() == 1 && typed.at(0) >= u'0' && typed.at(0) <= u'9') {
        // The selection goes first, so a digit typed over marked text in a full field finds room.
        if (hasSelectedText()) del();
        // A lone "0" gives way to the digit: "0" then "5" gives "5".
        if (text() == QLatin1String("0")) clear();
        if (text().size() < 13) insert(typed);
        event->accept();
    } else if (event->key() == Qt::Key_Backspace && plain) {
        backspace();
        event->accept();
    } else if (event->key() == Qt::Key_Delete && plain) {
        del();
        event->accept();
    } else if (editguard::isHarmlessKey(event)) {
        QLineEdit::keyPressEvent(event);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event); // returnPressed, then on to the dialog's default button
    } else {
        event->ignore(); // the window's key (Tab, Escape, Alt+letter) or nothing at all
    }
}

void TCNPEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Returns before QLineEdit sees the release, since its handler would paste.
    if (editguard::isSelectionPaste(event)) return;
    QLineEdit::mouseReleaseEvent(event);
}

void TCNPEdit::contextMenuEvent(QContextMenuEvent* event) {
    editguard::contextMenu(this, event);
}

} // namespace fx
