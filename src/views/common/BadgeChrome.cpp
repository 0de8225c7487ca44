/*
 * Paints the badge capsule in two passes that share one corner radius: a fill of the whole
 * rectangle with no pen, then a thin translucent white outline traced just inside it.
 */
#include "views/common/BadgeChrome.h"

#include "views/common/QuorvaneAppearance.h"

#include <QPainter>

namespace BadgeChrome {

QMargins contentMargins()
{
    return QMargins(6, 2, 6, 2);
}

void paint(QPainter &painter, const QRectF &rect, const QColor &fill)
{
    constexpr qreal radius = 5;
    constexpr qreal outlineWidth = 0.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(QuorvaneAppearance::roundedShape(rect, radius));
    // Inset by half the line width so the whole outline shows inside the rectangle.
    const qreal inset = outlineWidth / 2;
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.06f), outlineWidth));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same inset, so 5 minus 0.25 gives 4.75 and the outline's corners
    // stay parallel to the fill's edge.
    painter.drawPath(
        QuorvaneAppearance::roundedShape(rect.adjusted(inset, inset, -inset, -inset), radius - inset));
    painter.restore();
}

} // namespace BadgeChrome
