#pragma once
// Windows that open on the town hall's smaller screens (1024 x 768 and up): a window asks for its
// size and gets it bounded by the screen's free area, with room left for the title bar.

#include <QSize>

class QWidget;

namespace fx {

// wanted, made no larger than the free area of the screen the window opens on, less its title bar.
QSize sizeOnScreen(const QWidget& window, QSize wanted);

} // namespace fx
