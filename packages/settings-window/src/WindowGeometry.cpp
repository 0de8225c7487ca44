#include "WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowGeometry {

QRect fitted(const QRect &geometry, const QMargins &frame, const QRect &available, const QSize &minimum)
{
    if (!available.isValid())
        return geometry;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // What room the client area has once the frame is counted; a minimum larger than the
    // screen cannot be kept.
    const int roomWidth = std::max(1, available.width() - frameWidth);
    const int roomHeight = std::max(1, available.height() - frameHeight);
    const int width = std::min(geometry.width(), roomWidth);
    const int height = std::min(geometry.height(), roomHeight);
    const QSize size(std::min(std::max(width, minimum.width()), roomWidth),
                     std::min(std::max(height, minimum.height()), roomHeight));

    // The framed window's top-left, moved in only as far as it must.
    const int left = std::clamp(geometry.x() - frame.left(), available.left(),
                                available.left() + available.width() - (size.width() + frameWidth));
    const int top = std::clamp(geometry.y() - frame.top(), available.top(),
                               available.top() + available.height() - (size.height() + frameHeight));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

void fitInsideScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect client = window->geometry();
    const QRect framed = window->frameGeometry();
    const QMargins frame(client.left() - framed.left(), client.top() - framed.top(),
                         framed.right() - client.right(), framed.bottom() - client.bottom());
    const QRect target = fitted(client, frame, screen->availableGeometry(), window->minimumSize());
    if (target.size() != client.size())
        window->resize(target.size());
    // A window not yet placed is left to the window manager's placement. move() places the
    // frame's top-left.
    const bool placed = window->isVisible() || window->testAttribute(Qt::WA_Moved);
    if (placed && target.topLeft() != client.topLeft())
        window->move(target.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace WindowGeometry
