/*
 * A status window that grows upwards from the bottom right of the screen. slideIn sets the
 * starting height and starts a timer; each tick raises height_ and calls place, which keeps the
 * lower edge fixed, until full height stops the timer.
 */
#include "upgrade/ui/TViewUp.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace fx::upgrade {

TViewUp::TViewUp(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TViewUp"));
    setWindowTitle(QStringLiteral("Actualizare"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    descr_ = new QLabel(this);
    descr_->setObjectName(QStringLiteral("Descr"));
    descr_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(14);
    tip_ = new QLabel(this);
    tip_->setObjectName(QStringLiteral("Tip"));
    tip_->hide();
    layout->addWidget(descr_);
    layout->addWidget(bar_);
    layout->addWidget(tip_);
    grow_ = new QTimer(this);
    grow_->setInterval(10);
    connect(grow_, &QTimer::timeout, this, [this] {
        // From 1 in steps of 5, the height reaches 76 after 15 ticks, about 150 ms.
        height_ = qMin(kHeight + (tip_->isVisible() ? 20 : 0), height_ + 5);
        place(height_);
        if (height_ >= kHeight) grow_->stop();
    });
}

void TViewUp::setStatus(const QString& text) {
    descr_->setText(text);
}

void TViewUp::setBar(int position, int maximum) {
    // A maximum of 0 would turn the bar into a busy indicator, so it is at least 1. The maximum
    // goes first because setValue ignores values outside the range: setBar(5, 0) gives 1 of 1.
    bar_->setMaximum(qMax(1, maximum));
    bar_->setValue(qBound(0, position, qMax(1, maximum)));
}

void TViewUp::setTip(const QString& text) {
    tip_->setText(text);
    setToolTip(text);
}

void TViewUp::place(int height) {
    // the available area ends where the taskbar begins (at the screen's bottom when there is none)
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // With an area of 1920 by 1040 at the origin, height 76 gives x 1638 and y 962; y plus height
    // is 1038 at every step.
    setGeometry(area.right() - kWidth - 1, area.bottom() - height - 1, kWidth, height);
}

void TViewUp::slideIn() {
    // A window already showing continues from its present height instead of shrinking to 1. It is
    // placed before show() so that it does not appear at an old position.
    height_ = isVisible() ? height() : 1;
    place(height_);
    show();
    raise();
    grow_->start();
}

void TViewUp::setStandsForTray(QMenu* menu) {
    menu_ = menu;
    tip_->setVisible(menu != nullptr);
}

void TViewUp::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, so the agent's work goes on while the menu is open.
    if (menu_) menu_->popup(event->globalPos());
}

} // namespace fx::upgrade
