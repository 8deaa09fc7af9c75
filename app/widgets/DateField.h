#pragma once
// The date picker of the application windows: dd.MM.yyyy with a calendar drop-down. Tab leaves
// the field as it does every other field (the day, month and year are chosen with the arrow
// keys), so the tab order stays the reading order of the window.

#include <QDateEdit>

namespace fx {

// A date picker's month and day names in Romanian ("decembrie", "lu"), for that picker alone: the
// program's own number and date formats stay as they are everywhere else (a Romanian default
// locale would turn the decimal point of the number fields into a comma). The dates keep the
// format dd.MM.yyyy.
void useRomanianCalendar(QDateEdit& edit);

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace fx
