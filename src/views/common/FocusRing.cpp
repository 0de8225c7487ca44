/*
 * Shared focus-ring helpers. The key tests ignore auto-repeat, so holding a key presses only once.
 * The two painters stroke a highlight-coloured pen of lineWidth along the inside of a rounded
 * rectangle or an ellipse, saving and restoring the painter around each stroke.
 */
#include "views/common/FocusRing.h"

#include "views/common/KeyboardFocusTracker.h"
#include "views/common/QuorvaneAppearance.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace FocusRing {

namespace {

QPen ringPen(const QPalette &palette)
{
    return QPen(palette.color(QPalette::Highlight), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// Moving each edge in by half the pen width keeps the 2-wide stroke, which is centred on the path,
// wholly within rect.
QRectF inset(const QRectF &rect)
{
    const qreal half = lineWidth / 2;
    return rect.adjusted(half, half, -half, -half);
}

} // namespace

bool shows(const QWidget *widget)
{
    return KeyboardFocusTracker::hasKeyboardFocus(widget);
}

bool isReturnKey(const QKeyEvent *event)
{
    return !event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

bool isPressKey(const QKeyEvent *event)
{
    return isReturnKey(event)
        || (!event->isAutoRepeat() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier);
}

void paint(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ringPen(palette));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        QuorvaneAppearance::roundedShape(inset(rect), std::max<qreal>(0, radius - lineWidth / 2)));
    painter.restore();
}

void paintEllipse(QPainter &painter, const QRectF &rect, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ringPen(palette));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(inset(rect));
    painter.restore();
}

} // namespace FocusRing
