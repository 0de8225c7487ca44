#pragma once

#include <QRectF>

class QKeyEvent;
class QPainter;
class QPalette;
class QWidget;

// The keyboard focus mark of the app's self-drawn controls, and the keys that press them. The
// ring is a 2 wide line in the palette's highlight colour drawn just inside the control's shape,
// which stands out on the dark chrome as on the highlighted selection.
namespace FocusRing {

constexpr qreal lineWidth = 2;

// Whether `widget` shows the ring: it has the focus and the keyboard brought it there, not a
// click (see KeyboardFocusTracker).
bool shows(const QWidget *widget);

// Space, Enter or Return without auto-repeat: what presses a focused control like a click.
bool isPressKey(const QKeyEvent *event);
// Enter or Return without auto-repeat (QAbstractButton handles Space itself).
bool isReturnKey(const QKeyEvent *event);

// Paints the ring along the inside of the rounded rectangle `rect` of corner `radius`.
void paint(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette);
// Paints the ring along the inside of the ellipse filling `rect`.
void paintEllipse(QPainter &painter, const QRectF &rect, const QPalette &palette);

} // namespace FocusRing
