#pragma once

#include "models/MenuBarIconRenderState.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QIconEngine>

// The tray icon's picture, drawn afresh at whatever size it is asked for. A tray slot can be 14,
// 20 or any other number of pixels high; a picture drawn for another size and scaled to it
// blurs the badge's digits and the glyph's thin lines.
class MenuBarIconEngine : public QIconEngine
{
public:
    MenuBarIconEngine(const MenuBarIconRenderState &state, const QColor &foreground);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override { return false; }

private:
    MenuBarIconRenderState m_state;
    QColor m_foreground;
    // Pictures drawn so far, by side in device pixels: the tray asks again at every repaint, and
    // an engine draws one state only, so a picture never goes stale.
    QHash<int, QImage> m_drawn;
};
