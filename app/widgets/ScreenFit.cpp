#include "app/widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace fx {

namespace {
constexpr int kTitleBar = 32; // what a desktop's title bar and frame take
} // namespace

QSize sizeOnScreen(const QWidget& window, QSize wanted) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return wanted;
    const QRect free = screen->availableGeometry();
    return {qMin(wanted.width(), free.width()), qMin(wanted.height(), free.height() - kTitleBar)};
}

} // namespace fx
