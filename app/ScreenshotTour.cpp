/*
 * Keeps a list of named entries, opens each in turn and hands its window to a callback; run() uses
 * a callback that saves a PNG per window. Ordinary entries return an open widget, while modal ones
 * block and are caught by a timer. Both wait for the window to be exposed and process events
 * meanwhile, so this belongs on the GUI thread.
 */
#include "app/ScreenshotTour.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace fx {

QString ScreenshotTour::folderFromEnvironment() {
    return qEnvironmentVariable("FORNIXA_SCREENSHOTS");
}

void ScreenshotTour::add(const QString& name, Open open, Close close) {
    entries_.append({name, std::move(open), std::move(close), {}});
}

void ScreenshotTour::addModal(const QString& name, std::function<void()> start) {
    entries_.append({name, {}, {}, std::move(start)});
}

void ScreenshotTour::visitModal(const Entry& e, const std::function<void(const QString&, QWidget&)>& look) {
    bool looked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // Tried every 20 ms from inside the dialog's own event loop, as e.modal() below blocks
        // until the dialog closes. The flag keeps the look to one per entry.
        if (looked || !w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) return;
        looked = true;
        poll.stop();
        waitUntilShown(w);
        look(e.name, *w);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->done(-1);
        else
            w->hide();
    });
    poll.start();
    e.modal();
    poll.stop();
    if (!looked) qWarning("screenshots: %s did not open", qPrintable(e.name));
}

QStringList ScreenshotTour::names() const {
    QStringList list;
    for (const Entry& e : entries_)
        list << e.name;
    return list;
}

bool ScreenshotTour::waitUntilShown(QWidget* w, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) break;
        QThread::msleep(10);
    }
    // a few more rounds for the layout and the first paint
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return w->isVisible();
}

QImage ScreenshotTour::picture(QWidget& w) {
    const QImage body = w.grab().toImage();
    // grab() leaves out the desktop's frame, so a caption is drawn for windows that would have
    // one.
    const bool captioned = w.isWindow() && w.windowType() != Qt::Popup && w.windowType() != Qt::ToolTip &&
                           !(w.windowFlags() & Qt::FramelessWindowHint);
    if (!captioned) return body;
    const int bar = 24;
    // A 400 x 300 body gives a 400 x 324 picture, with the body starting at y = 24.
    QImage img(body.width(), body.height() + bar, QImage::Format_ARGB32);
    img.fill(QColor(0xD6, 0xD3, 0xCE));
    QPainter p(&img);
    QFont f = w.font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(8, 0, img.width() - 48, bar), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
    if (w.windowFlags() & Qt::WindowCloseButtonHint)
        p.drawText(QRect(img.width() - 24, 0, 20, bar), Qt::AlignCenter, QStringLiteral("x"));
    p.drawImage(0, bar, body);
    return img;
}

void ScreenshotTour::visit(const std::function<void(const QString& name, QWidget& window)>& look) {
    for (const Entry& e : entries_) {
        if (e.modal) {
            visitModal(e, look);
            continue;
        }
        QWidget* w = e.open ? e.open() : nullptr;
        // Nothing was opened, so there is nothing to put away either.
        if (!w) continue;
        waitUntilShown(w);
        look(e.name, *w);
        if (e.close)
            e.close(w);
        else
            w->hide();
        QCoreApplication::processEvents();
    }
}

QStringList ScreenshotTour::run() {
    QStringList written;
    if (!isOn()) return written;
    QDir().mkpath(folder_);
    visit([&](const QString& name, QWidget& w) {
        const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
        // A failed save is logged and left out of the result; the tour goes on.
        if (picture(w).save(file))
            written << file;
        else
            qWarning("screenshots: cannot write %s", qPrintable(file));
    });
    return written;
}

} // namespace fx
