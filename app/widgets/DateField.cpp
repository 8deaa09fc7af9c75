/*
 * Gives a date picker Romanian names and lets Tab leave it.
 */
#include "app/widgets/DateField.h"

#include <QCalendarWidget>

namespace fx {

void useRomanianCalendar(QDateEdit& edit) {
    const QLocale romanian(QLocale::Romanian, QLocale::Romania);
    edit.setLocale(romanian);
    // The popup comes first: calendarWidget() is null while it is off.
    edit.setCalendarPopup(true);
    edit.calendarWidget()->setLocale(romanian);
    edit.calendarWidget()->setFirstDayOfWeek(Qt::Monday);
}

DateField::DateField(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useRomanianCalendar(*this);
}

bool DateField::focusNextPrevChild(bool next) {
    // Bypasses QDateTimeEdit's override, which would step through day, month and year.
    return QWidget::focusNextPrevChild(next);
}

} // namespace fx
