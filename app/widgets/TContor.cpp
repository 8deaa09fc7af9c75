/*
 * Shows a long operation's progress and blocks the window it started from. The work calls
 * showProgress(), then step() for each unit, then hideProgress(), and each of these ends by
 * handling the pending events, since the caller keeps the thread busy. The active window and its
 * focused control are held from the moment this window appears until it is hidden.
 */
#include "app/widgets/TContor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace fx {

TContor::TContor(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("TContor"));
    setFixedSize(FixedWidth, FixedHeight);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);

    descr_ = new QLabel(this);
    descr_->setObjectName(QStringLiteral("Descr"));
    descr_->setGeometry(10, 8, FixedWidth - 20, 20);
    descr_->setTextFormat(Qt::PlainText);
    QFont bold = descr_->font();
    bold.setBold(true);
    descr_->setFont(bold);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setGeometry(10, 34, FixedWidth - 20, 20);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setAlignment(Qt::AlignCenter);
    setMaximum(100);
}

void TContor::paintEvent(QPaintEvent*) {
    // a borderless window needs an edge of its own
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // A one pixel pen draws past the right and bottom edge of its rectangle, hence the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TContor::setText(const QString& text) {
    descr_->setText(text);
    if (isVisible()) letWindowsRepaint();
}
QString TContor::text() const {
    return descr_->text();
}

void TContor::setMaximum(int maximum) {
    maximum_ = qMax(0, maximum);
    // a range of 0..0 would turn the bar into a busy indicator; nothing to do shows 0 %
    bar_->setRange(0, qMax(1, maximum_));
    // Clamps the position again: 80 with a new maximum of 50 becomes 50.
    setPosition(position_);
}

void TContor::setPosition(int position) {
    position_ = qBound(0, position, maximum_);
    bar_->setValue(position_);
}

void TContor::showProgress() {
    setPosition(0);
    // A second call while visible only resets the bar; remembering again would lose the disabled
    // window.
    if (!isVisible()) {
        QWidget* active = QApplication::activeWindow();
        if (active == this) active = nullptr;
        remembered_ = active;
        QRect over = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                      : QRect();
        if (active) {
            // disabling the window takes the focus from its control: remember which one had it
            rememberedFocus_ = active->focusWidget();
            active->setEnabled(false);
            active->setCursor(Qt::WaitCursor);
            over = active->frameGeometry();
        }
        if (over.isValid()) move(over.center() - QPoint(FixedWidth / 2, FixedHeight / 2));
        show();
        raise();
    }
    letWindowsRepaint();
}

void TContor::step() {
    if (position_ < maximum_) setPosition(position_ + 1);
    letWindowsRepaint();
}

void TContor::hideProgress() {
    if (isVisible()) {
        hide();
        // Null when the window was destroyed during the operation.
        if (QWidget* w = remembered_.data()) {
            // Enabled before the focus is given, since a disabled widget cannot take it.
            w->setEnabled(true);
            w->unsetCursor();
            if (w->isVisible()) {
                w->activateWindow();
                // The control may be gone or belong to another window by now; then the window
                // itself gets the focus.
                QWidget* focus = rememberedFocus_.data();
                (focus && focus->window() == w ? focus : w)->setFocus(Qt::OtherFocusReason);
            }
        }
        remembered_.clear();
        rememberedFocus_.clear();
    }
    letWindowsRepaint();
}

void TContor::letWindowsRepaint() {
    // Handles queued input and timers as well as painting, so other slots can run inside this
    // call.
    QCoreApplication::processEvents();
}

} // namespace fx
