#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

// Keeps one refresh pending at a time. A request runs it the settle delay after the latest
// request, so requests close together become one that carries the last reason; but never sooner
// than the minimum interval after the last refresh that started, so a request inside that
// interval is deferred to its end, not dropped. A refresh started by other means while one is
// pending covers it.
class SpacedRefreshScheduler : public QObject
{
public:
    using Action = std::function<void(const QString &reason)>;

    SpacedRefreshScheduler(double settleSeconds, double minimumIntervalSeconds, Action action,
                           QObject *parent = nullptr);

    // Schedules the refresh, or moves the pending one; returns the seconds until it runs.
    double request(const QString &reason);
    // A refresh started just now by other means: the interval counts from here, and a pending
    // refresh is dropped. Returns whether one was pending.
    bool noteRefreshStarted();
    bool isPending() const;

private:
    void fire();

    const double m_settleSeconds;
    const double m_minimumIntervalSeconds;
    const Action m_action;
    QTimer *m_timer = nullptr;
    QString m_reason;
    std::optional<QElapsedTimer> m_lastStarted;
};
