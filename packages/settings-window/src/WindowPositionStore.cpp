/*
 * Reads and writes a window origin as two numbers under caller-given keys, through
 * WindowStoreValues::withSettings with the given or standard settings. load reads both numbers and
 * passes them through clamped.
 */
#include "WindowPositionStore.h"

#include "WindowStoreValues.h"

#include <algorithm>

WindowPositionStore::WindowPositionStore(QSettings *defaults, const QString &xKey, const QString &topYKey)
    : m_defaults(defaults)
    , m_xKey(xKey)
    , m_topYKey(topYKey)
{ }

std::optional<WindowPositionStore::SavedValues> WindowPositionStore::savedValues() const
{
    return WindowStoreValues::withSettings(
        m_defaults, [&](const QSettings &settings) -> std::optional<SavedValues> {
            const std::optional<qreal> x = WindowStoreValues::number(settings, m_xKey);
            const std::optional<qreal> topY = WindowStoreValues::number(settings, m_topYKey);
            // If either key is missing, there is no position, so one stored number alone is never
            // used.
            if (!x || !topY)
                return std::nullopt;
            return SavedValues { *x, *topY };
        });
}

std::optional<QPointF> WindowPositionStore::load(const QSizeF &windowSize, const QRectF &visibleFrame) const
{
    const std::optional<SavedValues> saved = savedValues();
    if (!saved)
        return std::nullopt;
    return clamped(QPointF(saved->x, saved->topY), windowSize, visibleFrame);
}

QPointF WindowPositionStore::clamped(const QPointF &origin, const QSizeF &windowSize,
                                     const QRectF &visibleFrame) const
{
    // For a visible frame (0, 0, 1000, 800) and a window 300 wide, maxX is 1000 - 300 = 700. A
    // window 1200 wide gives max(0, -200) = 0, so it is placed at the left edge.
    const qreal maxX = std::max(visibleFrame.left(), visibleFrame.right() - windowSize.width());
    const qreal maxY = std::max(visibleFrame.top(), visibleFrame.bottom() - windowSize.height());
    return QPointF(WindowStoreValues::clamp(origin.x(), visibleFrame.left(), maxX),
                   WindowStoreValues::clamp(origin.y(), visibleFrame.top(), maxY));
}

void WindowPositionStore::save(const QRectF &frame) const
{
    WindowStoreValues::withSettings(m_defaults, [&](QSettings &settings) {
        settings.setValue(m_xKey, frame.x());
        settings.setValue(m_topYKey, frame.top());
    });
}
