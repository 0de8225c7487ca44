/*
 * Keeps one single-shot timer per pending key. Each request restarts it with the quiet interval,
 * shortened so it never runs past the batch's maximum delay. The timeout removes the batch before
 * running the action.
 */
#include "services/scanning/KeyedDebouncer.h"

#include "services/scanning/TimerInterval.h"

#include <QTimer>

#include <algorithm>

KeyedDebouncer::KeyedDebouncer(double quietSeconds, double maximumDelaySeconds, Action action,
                               QObject *parent)
    : QObject(parent)
    , m_quietMs(TimerInterval::milliseconds(quietSeconds))
    , m_maximumDelayMs(TimerInterval::milliseconds(maximumDelaySeconds))
    , m_action(std::move(action))
{ }

KeyedDebouncer::~KeyedDebouncer()
{
    for (const Batch &batch : std::as_const(m_pending))
        delete batch.timer;
}

void KeyedDebouncer::request(const QString &key)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end()) {
        Batch batch;
        batch.timer = new QTimer(this);
        batch.timer->setSingleShot(true);
        batch.timer->setTimerType(Qt::PreciseTimer);
        connect(batch.timer, &QTimer::timeout, this, [this, key] { fire(key); });
        batch.since.start();
        it = m_pending.insert(key, batch);
    }
    // Example: quiet 500 ms, maximum 2000 ms, first request 1800 ms ago gives min(500, 200) = 200
    // ms. Past the cap the interval is 0, so it fires on the next pass of the event loop.
    const qint64 untilCap = std::max<qint64>(0, m_maximumDelayMs - it->since.elapsed());
    it->timer->start(int(std::min<qint64>(m_quietMs, untilCap)));
}

void KeyedDebouncer::fire(const QString &key)
{
    // Taken out before the action runs, so a request made from inside the action starts a new
    // batch with a fresh elapsed timer.
    const Batch batch = m_pending.take(key);
    // The timer may be the sender of the running signal.
    batch.timer->deleteLater();
    m_action(key);
}
