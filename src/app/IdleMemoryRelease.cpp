#include "app/IdleMemoryRelease.h"

#include "platform/FreeMemoryRelease.h"

IdleMemoryRelease::IdleMemoryRelease(QObject *parent)
    : IdleMemoryRelease([] { FreeMemoryRelease::release(); }, defaultQuietMilliseconds, parent)
{ }

IdleMemoryRelease::IdleMemoryRelease(std::function<void()> release, int quietMilliseconds, QObject *parent)
    : QObject(parent)
    , m_release(std::move(release))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, [this] { m_release(); });
}

void IdleMemoryRelease::noteWork()
{
    m_quiet.start();
}
