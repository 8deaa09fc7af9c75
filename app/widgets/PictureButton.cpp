/*
 * Paints a flat button that gains a panel only while hovered, focused or pressed. The enter and
 * leave events just set hovered_ and ask for a repaint; paintEvent() draws the panel first, then
 * the picture and the caption as one block centred in height.
 */
#include "app/widgets/PictureButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace fx {

PictureButton::PictureButton(const QString& caption, const QIcon& picture, QWidget* parent)
    : QAbstractButton(parent) {
    setText(caption);
    setIcon(picture);
    setIconSize(QSize(kIconSize, kIconSize));
    // Tab reaches the button, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_Hover);
}

QSize PictureButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Room for two caption lines: with a font height of 15 this is 6 + 32 + 4 + 30 + 4 = 76.
    return QSize(kWidth, 6 + kIconSize + 4 + 2 * fm.height() + 4);
}

void PictureButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void PictureButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const bool down = isDown();
    if (down || hovered_ || hasFocus()) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        if (hovered_) opt.state |= QStyle::State_MouseOver;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
    const int shift = down ? 1 : 0;
    const QFontMetrics fm = fontMetrics();
    // Measured 4 pixels narrower than it is drawn, so the drawn caption does not wrap into more
    // lines than were counted.
    const int textHeight =
        fm.boundingRect(r.adjusted(4, 0, -4, 0), Qt::AlignHCenter | Qt::TextWordWrap, text()).height();
    const int total = kIconSize + 3 + textHeight;
    // With r 74 high and a caption of 30, total is 65 and the block starts 4 below r.top(). A
    // block too tall for the button still starts 2 below it and runs over at the bottom.
    const int top = r.top() + qMax(2, (r.height() - total) / 2) + shift;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&p, QRect(r.left() + (r.width() - kIconSize) / 2 + shift, top, kIconSize, kIconSize),
                 Qt::AlignCenter, mode);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(r.left() + 2 + shift, top + kIconSize + 3, r.width() - 4, textHeight),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
}

} // namespace fx
