#pragma once
// Enter in a field moves the focus on to the next field, as in every window of the program; in a
// window's last field it may run that window's action instead (usually its main button). A
// drop-down whose list is open keeps its Enter, and Alt or Ctrl with Enter is left to the window.

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace fx {

class EnterMovesOn : public QObject {
    Q_OBJECT
public:
    // Watches the fields of window (the object lives as long as the window).
    EnterMovesOn(QWidget* window, const QList<QWidget*>& fields);

    // Enter in field runs action instead of moving on.
    EnterMovesOn& last(QWidget* field, std::function<void()> action);
    void watch(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveOn(QWidget* from) const;

    QWidget* window_;
    QWidget* last_ = nullptr;
    std::function<void()> action_;
};

} // namespace fx
