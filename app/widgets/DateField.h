#pragma once
// The date picker of the application windows: dd.MM.yyyy with a calendar drop-down. Tab leaves
// the field as it does every other field (the day, month and year are chosen with the arrow
// keys), so the tab order stays the reading order of the window.

#include <QDateEdit>

namespace fx {

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace fx
