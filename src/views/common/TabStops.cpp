/*
 * Helpers that let a view build its own Tab order. isStop filters the candidates.
 * sortInReadingOrder orders them by their rectangles in one shared frame, using the pairwise
 * readsBefore test and an insertion sort. focus moves the focus and scrolls it into view.
 */
#include "views/common/TabStops.h"

#include <QRect>
#include <QScrollArea>
#include <QWidget>

namespace TabStops {

namespace {

// Whether `a` reads before `b`, both given in one frame's coordinates.
bool readsBefore(const QRect &a, const QRect &b)
{
    // Example: rects at y 0..19 and y 5..34 have middles 9 and 19. Since 19 lies within 0..19,
    // they share a line and their left edges decide.
    const int middleA = a.center().y();
    const int middleB = b.center().y();
    const bool sameLine
        = (middleA >= b.top() && middleA <= b.bottom()) || (middleB >= a.top() && middleB <= a.bottom());
    if (sameLine)
        return a.left() < b.left();
    return middleA < middleB;
}

} // namespace

bool isStop(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled()
        && widget->isVisible() && !widget->focusProxy() && widget->width() > 0 && widget->height() > 0;
}

void sortInReadingOrder(QList<QWidget *> &widgets, const QWidget *frame)
{
    QList<QRect> rects;
    rects.reserve(widgets.size());
    // Each rect is mapped into frame coordinates, so widgets under different parents compare on
    // one grid.
    for (const QWidget *widget : std::as_const(widgets))
        rects.append(QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size()));
    // An insertion sort: stable, and safe where the line rule is not transitive.
    for (qsizetype i = 1; i < widgets.size(); ++i) {
        for (qsizetype j = i; j > 0 && readsBefore(rects.at(j), rects.at(j - 1)); --j) {
            rects.swapItemsAt(j, j - 1);
            widgets.swapItemsAt(j, j - 1);
        }
    }
}

void focus(QWidget *widget, bool next)
{
    widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Walks all ancestors, so each enclosing scroll area scrolls in turn, innermost first, with an
    // 8-pixel margin.
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(widget, 8, 8);
    }
}

} // namespace TabStops
