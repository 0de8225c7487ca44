/*
 * Publishes snapshots of the first full scan in batches while that scan runs: a single-shot timer
 * rearmed on each tick hands the whole ready list on, if anything new arrived. scanStarted begins
 * collecting only before anything was published, scanFinished drops the batch, and published()
 * logs the first publication once.
 */
#include "services/scanning/FirstPicturePublisher.h"

#include "services/core/ScanLog.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

FirstPicturePublisher::FirstPicturePublisher(double intervalSeconds, Publish publish, QObject *parent)
    : QObject(parent)
    , m_publish(std::move(publish))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    // Seconds become whole milliseconds, rounded up and held between 1 ms and one hour: 0.25 gives
    // 250, and 0 gives 1.
    m_timer->setInterval(int(std::clamp(std::ceil(intervalSeconds * 1000.0), 1.0, 3600000.0)));
    connect(m_timer, &QTimer::timeout, this, &FirstPicturePublisher::flush);
}

bool FirstPicturePublisher::scanStarted()
{
    if (m_anythingPublished || m_sinceFirstScan.isValid())
        return false;
    m_sinceFirstScan.start();
    m_collecting = true;
    m_timer->start();
    return true;
}

void FirstPicturePublisher::add(const GitRepository &snapshot)
{
    if (!m_collecting)
        return;
    m_ready.append(snapshot);
    m_hasNew = true;
}

void FirstPicturePublisher::scanFinished()
{
    m_collecting = false;
    m_hasNew = false;
    m_ready.clear();
    m_timer->stop();
}

void FirstPicturePublisher::published(qsizetype count)
{
    if (m_anythingPublished)
        return;
    m_anythingPublished = true;
    const qint64 elapsed = m_sinceFirstScan.isValid() ? m_sinceFirstScan.elapsed() : 0;
    ScanLog::write(QStringLiteral("SCAN first picture: %1 repositories after %2 ms").arg(count).arg(elapsed));
}

void FirstPicturePublisher::flush()
{
    if (!m_collecting)
        return;
    // Rearmed before the check so ticks continue through quiet spells; each publish passes the
    // full list so far, not only the new snapshots.
    m_timer->start();
    if (!m_hasNew)
        return;
    m_hasNew = false;
    m_publish(m_ready);
}
