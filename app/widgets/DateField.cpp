/*
 * Sends Tab straight to QWidget, past QDateTimeEdit's own handling, which would step between the
 * sections.
 */
#include "app/widgets/DateField.h"

namespace fx {

DateField::DateField(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
}

bool DateField::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

} // namespace fx
