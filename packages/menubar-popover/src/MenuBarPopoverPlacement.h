#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

// Where the popover goes: next to its anchor (the tray icon's rectangle, or a point at the
// cursor when the tray reports none), centred on it horizontally, on the preferred side when
// it fits there, else on the other side when that fits, else on the roomier side; always
// pushed inside the screen's available area as far as its size allows.
namespace MenuBarPopoverPlacement {

// Space between the anchor and the popover.
inline constexpr int gap = 4;

// `preferredEdge` is the anchor's edge the popover opens from: Qt::BottomEdge (below it, as
// under a top panel) or Qt::TopEdge (above it); other edges count as Qt::BottomEdge.
QPoint topLeft(const QRect &anchor, const QSize &size, const QRect &available,
               Qt::Edge preferredEdge = Qt::BottomEdge);

// The anchor itself, or a 1 x 1 rectangle at the cursor when it is empty.
QRect effectiveAnchor(const QRect &anchor, const QPoint &cursor);

} // namespace MenuBarPopoverPlacement
