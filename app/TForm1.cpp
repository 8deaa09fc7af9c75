/*
 * Shows a small white start-up window and the progress of the start-up work in it. The first
 * showing arms a 50 ms timer whose tick emits started(); from then on setStep() and bar() report
 * into the same label and bar. Each report is painted at once through letWindowsRepaint(), and
 * done() takes the window away.
 */
#include "app/TForm1.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace fx {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Start..."));
    // a fixed border without system buttons, above the other windows
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::WaitCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    QIcon logo;
    logo.addFile(QStringLiteral(":/ICONS/fornixa-64.png"));
    logo.addFile(QStringLiteral(":/ICONS/fornixa-128.png"));
    picture->setPixmap(logo.pixmap(64, 64));
    picture->setAlignment(Qt::AlignCenter);

    auto* heading = new QLabel(QStringLiteral("Fornixa"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 2.2);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #1e50a0;"));

    ver1_ = new QLabel(startWindowVersion(), this);
    ver1_->setObjectName(QStringLiteral("Ver1"));
    ver1_->setAlignment(Qt::AlignCenter);

    label5_ = new QLabel(StartUp::kLoadingStep, this);
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->setAlignment(Qt::AlignCenter);

    bar1_ = new QProgressBar(this);
    bar1_->setObjectName(QStringLiteral("Bar1"));
    bar1_->setRange(0, 100);
    bar1_->setValue(0);
    bar1_->setTextVisible(false);
    bar1_->setFixedHeight(14);

    // The short wait lets the event loop paint the window before the receivers of started() occupy
    // the interface thread.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(50);
    connect(timer1_, &QTimer::timeout, this, [this] {
        timer1_->stop(); // once
        emit started();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(6);
    layout->addWidget(picture);
    layout->addWidget(heading);
    layout->addWidget(ver1_);
    layout->addSpacing(8);
    layout->addWidget(label5_);
    layout->addWidget(bar1_);
    setFixedSize(320, sizeHint().height());
}

// A spontaneous show comes from the window system, such as a restore, and leaves position and
// timer alone.
void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous()) return;
    // On a free area of 1920 by 1040 at 0,0 the centre is x 959; the window, 320 wide, has its own
    // at 159, so it starts at x 800 with 800 pixels free on either side.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // the sequence runs once, whatever shows the window again later
    if (!timerArmed_) {
        timerArmed_ = true;
        timer1_->start();
    }
}

void TForm1::setStep(const QString& text) {
    label5_->setText(text);
    letWindowsRepaint();
}

QString TForm1::step() const {
    return label5_->text();
}

void TForm1::done() {
    unsetCursor();
    hide();
}

// Keys and clicks stay queued meanwhile, so the user cannot start anything halfway through the
// sequence; timers and other events are still delivered.
void TForm1::letWindowsRepaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A maximum of 0 gives the range 0 to 0, which QProgressBar draws as a busy indicator.
void TForm1::BarProgress::begin(const QString& text, int maximum) {
    form_.label5_->setText(text);
    form_.bar1_->setRange(0, maximum);
    form_.bar1_->setValue(0);
    letWindowsRepaint();
}

void TForm1::BarProgress::setMaximum(int maximum) {
    form_.bar1_->setMaximum(maximum);
    letWindowsRepaint();
}

// QProgressBar ignores a value outside its range, hence the clamp: 120 in a range of 0 to 100
// shows a full bar.
void TForm1::BarProgress::setPosition(int position) {
    form_.bar1_->setValue(qBound(form_.bar1_->minimum(), position, form_.bar1_->maximum()));
    letWindowsRepaint();
}

void TForm1::BarProgress::step() {
    if (form_.bar1_->value() < form_.bar1_->maximum()) form_.bar1_->setValue(form_.bar1_->value() + 1);
    letWindowsRepaint();
}

} // namespace fx
