/*
 * Shows an error balloon whose tail points at a control. showAt() closes the previous balloon,
 * builds the new one, lets placeAt() choose its side and tail, and starts the fade and the closing
 * timer. placeAt() leaves its decision in tailOnTop_ and tip_, which paintEvent() draws from, so
 * it has to run before the first paint. No parent owns the widget: closing deletes it, and the
 * QPointer members become null when their objects are gone.
 */
#include "app/widgets/BalloonHint.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace fx {

namespace {
constexpr int Margin = 10;
constexpr int TailHeight = 14;
constexpr int TailWidth = 16;
constexpr int TailInset = 20; // the tip's usual distance from the balloon's left edge
constexpr int Radius = 8;
constexpr int IconSize = 16;
const QColor Fill(0xFF, 0xFF, 0xE1);
const QColor Edge(0x76, 0x76, 0x76);
} // namespace

QPointer<BalloonHint> BalloonHint::current_;

BalloonHint* BalloonHint::showAt(const QString& text, QWidget* control) {
    // Deletion after close() waits for the event loop, so the old balloon may still exist while
    // current_ moves on to the new one.
    if (current_) current_->close();
    auto* b = new BalloonHint(text, control);
    current_ = b;
    // Without a control the tail points at the mouse cursor.
    const QPoint anchor = control ? control->mapToGlobal(QPoint(10, 10)) : QCursor::pos();
    b->placeAt(anchor);
    // fades in where windows can be translucent (not on the offscreen test platform)
    const QString platform = QGuiApplication::platformName();
    const bool fades = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (fades) b->setWindowOpacity(0.0);
    b->show();
    if (fades) {
        auto* fade = new QPropertyAnimation(b, "windowOpacity", b);
        fade->setDuration(200);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The animation frees itself when done; as a child of b it also goes if the balloon closes
        // first.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // b is the receiver, so the timer does nothing if a click has already closed and deleted the
    // balloon.
    QTimer::singleShot(ShowMs, b, &QWidget::close);
    return b;
}

BalloonHint* BalloonHint::current() {
    return current_.data();
}

BalloonHint::BalloonHint(const QString& text, QWidget* control)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), control_(control) {
    setObjectName(QStringLiteral("BalloonHint"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // Keyboard focus stays where the user was typing.
    setAttribute(Qt::WA_ShowWithoutActivating);

    QPalette pal = palette();
    // The fill is a fixed light colour, so the text colour is fixed too; a dark theme's light text
    // would be hard to read on it.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("BalloonIcon"));
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(IconSize, IconSize));
    icon_->resize(IconSize, IconSize);

    title_ = new QLabel(QStringLiteral("Problema !"), this);
    title_->setObjectName(QStringLiteral("BalloonTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->adjustSize();

    // A label breaks lines at "\n". "\r\n" is replaced first, as otherwise each pair would become
    // two breaks.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    text_ = new QLabel(lines, this);
    text_->setObjectName(QStringLiteral("BalloonText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // No layout is used: the wrapped height is fixed here, and placeAt() relies on it.
    text_->resize(TextWidth, text_->heightForWidth(TextWidth));
}

QString BalloonHint::text() const {
    return text_->text();
}

void BalloonHint::placeAt(const QPoint& anchor) {
    // With a title row of 16 and a text 30 high, the body is 320 by 10 + 16 + 6 + 30 + 10 = 72,
    // and the tail makes the widget 86 high.
    const int titleHeight = qMax(IconSize, title_->height());
    const int bodyWidth = TextWidth + 2 * Margin;
    const int bodyHeight = Margin + titleHeight + 6 + text_->height() + Margin;
    const int w = bodyWidth, h = bodyHeight + TailHeight;
    resize(w, h);

    QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    if (QScreen* s = QGuiApplication::screenAt(anchor)) screen = s->availableGeometry();

    // below the anchor unless it would leave the screen; then above it
    tailOnTop_ = !screen.isValid() || anchor.y() + h <= screen.bottom() || anchor.y() - h < screen.top();
    // Near the right edge the tip slides along the balloon, so the body shifts left while the tip
    // stays on the anchor. With screen.right() 1919, anchor x 1800 and w 320, tipX is min(300,
    // 200) = 200 and the balloon covers 1600 to 1919.
    int tipX = TailInset;
    if (screen.isValid() && anchor.x() - tipX + w > screen.right() + 1)
        tipX = qMin(w - TailInset, anchor.x() + w - screen.right() - 1);
    tip_ = QPoint(tipX, tailOnTop_ ? 0 : h - 1);

    const int bodyTop = tailOnTop_ ? TailHeight : 0;
    icon_->move(Margin, bodyTop + Margin + (titleHeight - IconSize) / 2);
    title_->move(Margin + IconSize + 6, bodyTop + Margin + (titleHeight - title_->height()) / 2);
    text_->move(Margin, bodyTop + Margin + titleHeight + 6);
    move(anchor - tip_);
}

void BalloonHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = tailOnTop_ ? QRectF(0.5, TailHeight + 0.5, width() - 1, height() - TailHeight - 1)
                                   : QRectF(0.5, 0.5, width() - 1, height() - TailHeight - 1);
    QPainterPath path;
    path.addRoundedRect(body, Radius, Radius);
    // the tail leans towards the balloon's middle from a tip near one end
    const qreal x = tip_.x() + 0.5;
    // The tail's base lies one pixel inside the body, so united() merges both into one outline
    // with no line between them.
    const qreal baseY = tailOnTop_ ? body.top() + 1 : body.bottom() - 1;
    // For a width of 320, a tip at 20 has its base running right to 36, and a tip at 300 has it
    // running left to 284.
    const bool leanRight = tip_.x() < width() / 2;
    QPainterPath tail;
    tail.moveTo(x, tip_.y() + 0.5);
    tail.lineTo(leanRight ? x : x - TailWidth, baseY);
    tail.lineTo(leanRight ? x + TailWidth : x, baseY);
    tail.closeSubpath();
    path = path.united(tail);
    p.setPen(QPen(Edge, 1));
    p.setBrush(Fill);
    p.drawPath(path);
}

void BalloonHint::mousePressEvent(QMouseEvent*) {
    close();
}

} // namespace fx
