/*
 * Computes the popover's top-left corner from the anchor, the popover size and the screen's
 * available area. The vertical side is chosen by fit and then by room, the horizontal position is
 * centred on the anchor, and both are clamped into the area.
 */
#include "MenuBarPopoverPlacement.h"

#include <algorithm>
#include <cmath>

namespace MenuBarPopoverPlacement {

namespace {

// Keeps [start, start + length) inside [low, high); the low end wins when it cannot fit.
int clampInto(int start, int length, int low, int high)
{
    // For example, start 1900, length 300 and range [0, 1920) give min(1900, 1620) = 1620. A
    // length larger than the range gives low.
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint topLeft(const QRect &anchor, const QSize &size, const QRect &available, Qt::Edge preferredEdge)
{
    const int width = size.width();
    const int height = size.height();
    const int screenTop = available.top();
    // One past the last row: the exclusive end that clampInto expects.
    const int screenBottom = available.top() + available.height();

    const int belowY = anchor.top() + anchor.height() + gap;
    const int aboveY = anchor.top() - gap - height;
    const bool fitsBelow = belowY + height <= screenBottom;
    const bool fitsAbove = aboveY >= screenTop;
    const int spaceBelow = screenBottom - belowY;
    const int spaceAbove = anchor.top() - gap - screenTop;

    int y;
    if (preferredEdge == Qt::TopEdge)
        y = fitsAbove ? aboveY : fitsBelow ? belowY : (spaceAbove >= spaceBelow ? aboveY : belowY);
    else
        y = fitsBelow ? belowY : fitsAbove ? aboveY : (spaceBelow >= spaceAbove ? belowY : aboveY);
    y = clampInto(y, height, screenTop, screenBottom);

    // Centred on the anchor; a half pixel goes to the left.
    int x = int(std::floor(anchor.left() + (anchor.width() - width) / 2.0));
    x = clampInto(x, width, available.left(), available.left() + available.width());
    return QPoint(x, y);
}

QRect effectiveAnchor(const QRect &anchor, const QPoint &cursor)
{
    if (anchor.isEmpty())
        return QRect(cursor, QSize(1, 1));
    return anchor;
}

} // namespace MenuBarPopoverPlacement
