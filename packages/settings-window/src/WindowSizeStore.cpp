/*
 * Reads and writes a window size through WindowStoreValues, using either the given QSettings or
 * the standard one on each call. Both load and save pass through clamped, so a size read back
 * always lies within the limits given at construction, even if the stored values were edited by
 * hand.
 */
#include "WindowSizeStore.h"

#include "WindowStoreValues.h"

WindowSizeStore::WindowSizeStore(QSettings *defaults, const QString &widthKey, const QString &heightKey,
                                 qreal minWidth, qreal maxWidth, qreal minHeight, qreal maxHeight)
    : m_defaults(defaults)
    , m_widthKey(widthKey)
    , m_heightKey(heightKey)
    , m_minWidth(minWidth)
    , m_maxWidth(maxWidth)
    , m_minHeight(minHeight)
    , m_maxHeight(maxHeight)
{ }

QSizeF WindowSizeStore::load(const QSizeF &defaultSize) const
{
    // Width and height fall back to the default independently. Take limits 400–1600 × 300–1000 and
    // a default of 900×200, with only a height of 2000 stored: load gives 900×1000.
    return WindowStoreValues::withSettings(m_defaults, [&](const QSettings &settings) {
        const qreal width = WindowStoreValues::number(settings, m_widthKey).value_or(defaultSize.width());
        const qreal height = WindowStoreValues::number(settings, m_heightKey).value_or(defaultSize.height());
        return clamped(QSizeF(width, height));
    });
}

QSizeF WindowSizeStore::clamped(const QSizeF &size) const
{
    return QSizeF(WindowStoreValues::clamp(size.width(), m_minWidth, m_maxWidth),
                  WindowStoreValues::clamp(size.height(), m_minHeight, m_maxHeight));
}

void WindowSizeStore::save(const QSizeF &size) const
{
    const QSizeF stored = clamped(size);
    WindowStoreValues::withSettings(m_defaults, [&](QSettings &settings) {
        settings.setValue(m_widthKey, stored.width());
        settings.setValue(m_heightKey, stored.height());
    });
}
