/*
 * Runs one refresh at a time on a single-shot precise timer. request() restarts the timer for the
 * computed wait and stores the reason. fire() runs the action when the timer expires. Both fire()
 * and noteRefreshStarted() restart the clock that the minimum interval is measured from.
 */
#include "services/scanning/SpacedRefreshScheduler.h"

#include "services/scanning/TimerInterval.h"

#include <QTimer>

#include <algorithm>

SpacedRefreshScheduler::SpacedRefreshScheduler(double settleSeconds, double minimumIntervalSeconds,
                                               Action action, QObject *parent)
    : QObject(parent)
    , m_settleSeconds(std::max(0.0, settleSeconds))
    , m_minimumIntervalSeconds(std::max(0.0, minimumIntervalSeconds))
    , m_action(std::move(action))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SpacedRefreshScheduler::fire);
}

double SpacedRefreshScheduler::request(const QString &reason)
{
    double wait = m_settleSeconds;
    // Before any refresh has started, only the settle delay counts. Example: with settle 2,
    // minimum 5 and the last start 1.5 s ago, the wait is max(2, 3.5) = 3.5 s.
    if (m_lastStarted)
        wait = std::max(wait, m_minimumIntervalSeconds - double(m_lastStarted->elapsed()) / 1000.0);
    m_reason = reason;
    // Starting an active single-shot timer restarts it, so each new request moves the pending
    // refresh instead of adding a second one.
    m_timer->start(TimerInterval::milliseconds(wait));
    return wait;
}

bool SpacedRefreshScheduler::noteRefreshStarted()
{
    m_lastStarted.emplace();
    m_lastStarted->start();
    const bool wasPending = m_timer->isActive();
    m_timer->stop();
    return wasPending;
}

bool SpacedRefreshScheduler::isPending() const
{
    return m_timer->isActive();
}

void SpacedRefreshScheduler::fire()
{
    m_lastStarted.emplace();
    m_lastStarted->start();
    m_action(m_reason);
}
