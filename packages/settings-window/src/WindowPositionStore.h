#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QSettings;

// Keeps a window's position in QSettings as its left edge and its top edge, so a window whose
// height changed since it was saved keeps its top edge. Screen coordinates are Qt's: y grows
// downwards, an origin is a frame's top-left corner and the top edge is the frame's top().
// `defaults` is not owned; null means the application's standard QSettings.
class WindowPositionStore
{
public:
    struct SavedValues
    {
        qreal x = 0;
        qreal topY = 0;
        bool operator==(const SavedValues &) const = default;
    };

    WindowPositionStore(QSettings *defaults, const QString &xKey, const QString &topYKey);

    QSettings *defaults() const { return m_defaults; }
    QString xKey() const { return m_xKey; }
    QString topYKey() const { return m_topYKey; }

    // Both stored numbers, or nothing when either is missing.
    std::optional<SavedValues> savedValues() const;
    // The saved origin moved into `visibleFrame` as clamped() does, or nothing.
    std::optional<QPointF> load(const QSizeF &windowSize, const QRectF &visibleFrame) const;
    // Keeps a window that fits wholly inside `visibleFrame`; a window wider or taller than it
    // is placed at its left or top edge.
    QPointF clamped(const QPointF &origin, const QSizeF &windowSize, const QRectF &visibleFrame) const;
    void save(const QRectF &frame) const;

private:
    QSettings *m_defaults;
    QString m_xKey;
    QString m_topYKey;
};
