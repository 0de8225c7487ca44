/*
 * Calls a release function once work has gone quiet. Two single-shot timers both lead to
 * releaseNow: a quiet timer restarted by every noteWork, and a longest timer started only by the
 * first noteWork after a release.
 */
#include "app/IdleMemoryRelease.h"

#include "platform/FreeMemoryRelease.h"

IdleMemoryRelease::IdleMemoryRelease(QObject *parent)
    : IdleMemoryRelease([] { FreeMemoryRelease::release(); }, defaultQuietMilliseconds,
                        defaultLongestMilliseconds, parent)
{ }

IdleMemoryRelease::IdleMemoryRelease(std::function<void()> release, int quietMilliseconds,
                                     int longestMilliseconds, QObject *parent)
    : QObject(parent)
    , m_release(std::move(release))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMilliseconds);
    m_longest.setSingleShot(true);
    m_longest.setInterval(longestMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, &IdleMemoryRelease::releaseNow);
    connect(&m_longest, &QTimer::timeout, this, &IdleMemoryRelease::releaseNow);
}

void IdleMemoryRelease::noteWork()
{
    m_quiet.start();
    // Not restarted while it runs, so steady work still releases no later than the longest wait
    // after it began.
    if (!m_longest.isActive())
        m_longest.start();
}

void IdleMemoryRelease::releaseNow()
{
    // Both timers stop, whichever one fired, so the next noteWork starts a fresh cycle.
    m_quiet.stop();
    m_longest.stop();
    m_release();
}
