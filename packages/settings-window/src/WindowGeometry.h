#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a top-level window (the main window, the settings window) inside its screen's available
// geometry (the screen less panels and docks). Window managers here place a window as asked: one
// taller than a laptop screen (1280 × 720 logical pixels, also a 1920 × 1080 panel at 150 %)
// hides its bottom, the status bar or the Done button, below the screen's edge.
namespace WindowGeometry {

// The client geometry of a window whose client area is `geometry` and whose frame adds
// `frame` around it, shrunk so that the framed window fits `available` (never below `minimum`
// unless `available` is smaller still) and moved as little as needed to lie inside it.
QRect fitted(const QRect &geometry, const QMargins &frame, const QRect &available, const QSize &minimum = {});

// Fits `window` into the available geometry of its screen (the primary one when it has none),
// with its frame as far as the window system has reported it. A window never shown nor moved
// is only resized: where it opens is the window manager's choice.
void fitInsideScreen(QWidget *window);

} // namespace WindowGeometry
