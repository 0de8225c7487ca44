#pragma once

#include <QSizeF>
#include <QString>

class QSettings;

// Keeps a window's size in QSettings under the caller's two keys, within fixed limits that
// apply on every load and save. `defaults` is not owned; null means the application's
// standard QSettings.
class WindowSizeStore
{
public:
    WindowSizeStore(QSettings *defaults, const QString &widthKey, const QString &heightKey, qreal minWidth,
                    qreal maxWidth, qreal minHeight, qreal maxHeight);

    QSettings *defaults() const { return m_defaults; }
    QString widthKey() const { return m_widthKey; }
    QString heightKey() const { return m_heightKey; }
    qreal minWidth() const { return m_minWidth; }
    qreal maxWidth() const { return m_maxWidth; }
    qreal minHeight() const { return m_minHeight; }
    qreal maxHeight() const { return m_maxHeight; }

    // The stored width and height, each falling back to `defaultSize` on its own, clamped.
    QSizeF load(const QSizeF &defaultSize) const;
    QSizeF clamped(const QSizeF &size) const;
    // Stores the clamped size.
    void save(const QSizeF &size) const;

private:
    QSettings *m_defaults;
    QString m_widthKey;
    QString m_heightKey;
    qreal m_minWidth;
    qreal m_maxWidth;
    qreal m_minHeight;
    qreal m_maxHeight;
};
