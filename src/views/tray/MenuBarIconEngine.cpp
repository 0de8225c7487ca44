/*
 * Draws the tray icon's picture for one fixed render state and foreground colour as a Qt icon
 * engine. Each request is reduced to a square side in device pixels. That side is rendered once by
 * MenuBarIconRenderer::renderSlot, cached in m_drawn, and returned as a pixmap carrying the device
 * pixel ratio. paint() centres that square in its target. clone() copies the state and colour but
 * starts with an empty cache.
 */
#include "views/tray/MenuBarIconEngine.h"

#include "views/tray/MenuBarIconRenderer.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

MenuBarIconEngine::MenuBarIconEngine(const MenuBarIconRenderState &state, const QColor &foreground)
    : m_state(state)
    , m_foreground(foreground)
{ }

// The picture is square: the largest square the size holds.
QSize MenuBarIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = std::max(0, std::min(size.width(), size.height()));
    return QSize(side, side);
}

QPixmap MenuBarIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap MenuBarIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // A scale below 1 counts as 1. For example, a 22 x 16 request at scale 2 gives a 16-pixel
    // square, drawn at 32 device pixels with ratio 2, so it still lays out as 16.
    const int side = int(std::round(actualSize(size, mode, state).width() * std::max(scale, 1.0)));
    if (side <= 0)
        return QPixmap();
    // Keyed by device side only; m_state and m_foreground never change, so a cached image stays
    // valid.
    auto drawn = m_drawn.constFind(side);
    if (drawn == m_drawn.cend())
        drawn = m_drawn.insert(side, MenuBarIconRenderer::renderSlot(m_state, side, m_foreground));
    QPixmap result = QPixmap::fromImage(*drawn);
    result.setDevicePixelRatio(std::max(scale, 1.0));
    return result;
}

void MenuBarIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const QSize side = actualSize(rect.size(), mode, state);
    if (side.isEmpty())
        return;
    // In device pixels, so that a scaled screen gets a sharp picture too.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = scaledPixmap(side, mode, state, scale);
    // For example, a 22 x 16 rect with a 16-pixel side shifts right by 3 and not down.
    const QRect target(rect.x() + (rect.width() - side.width()) / 2,
                       rect.y() + (rect.height() - side.height()) / 2, side.width(), side.height());
    painter->drawPixmap(target, picture);
}

QList<QSize> MenuBarIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // Any size can be drawn; these are what a tray that picks from a list chooses among.
    QList<QSize> sizes;
    for (const int size : MenuBarIconRenderer::slotSizes())
        sizes.append(QSize(size, size));
    return sizes;
}

QString MenuBarIconEngine::key() const
{
    return QStringLiteral("MenuBarIconEngine");
}

QIconEngine *MenuBarIconEngine::clone() const
{
    return new MenuBarIconEngine(m_state, m_foreground);
}
