#pragma once

#include <QColor>
#include <QMargins>
#include <QRectF>

class QPainter;

// The capsule behind badge texts: the content inset by 6 left and right and 2 above and
// below, on a rounded rectangle (radius 5) filled with the badge's fill and outlined in white at
// opacity 0.06, 0.5 wide.
namespace BadgeChrome {

QMargins contentMargins();
void paint(QPainter &painter, const QRectF &rect, const QColor &fill);

} // namespace BadgeChrome
